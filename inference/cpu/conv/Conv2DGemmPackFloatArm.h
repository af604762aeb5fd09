#pragma once
// Large float 1x1 convolutions (both channel counts at least 256, the input's
// a multiple of 128 and the output's of 64) as a blocked product: depth in
// blocks of 128, output channels in panels of 64, each (panel, block) pair
// one pass over the rows in tiles of 6 rows x 16 channels, spread over the
// network's workers.  Input and output pass through two scratch blobs in
// block order (pack_in_: block-major rows of 128; pack_out_: panel-major
// rows of 64).  Each sum is the same fma chain over increasing depth as the
// float GEMM strategy's 16-column kernel, so both give the same bits.
//
// Packed weights: W[n][k] at p * 64K + b * 8192 + g * 2048 + o * 16 + t with
// p = n / 64, g = (n % 64) / 16, t = n % 16, b = k / 128, o = k % 128.
#include <functional>
#include <memory>

#include "inference/core/Blob.h"
#include "inference/cpu/conv/Conv2D.h"

namespace brevalto {

class Net;

// Copies the first (row_length / block) blocks of each row of a row-major
// matrix into block-major order: values [j * block, j * block + block) of row
// i go to (j * rows + i) * block.  The row_length % block values at each row's
// end are not copied.  Rows are taken row_groups at a time, which changes
// only the order of the copies.
void packed_data(const float* src, float* dst, int rows, int row_length, int block, int row_groups);

using PackedGemmKernel = std::function<void(const float* in, float* pack_in, float* out, float* pack_out,
                                            const float* weights, const float* bias, int relu, int M, int K, int N,
                                            const Net* net)>;

void forward_float_n16x_k4x_group(const float* in, float* pack_in, float* out, float* pack_out, const float* weights,
                                  const float* bias, int relu, int M, int K, int N, const Net* net);

class Conv2DGemmPackFloatArm : public Conv2D {
public:
    Conv2DGemmPackFloatArm(const ConvParam& conv_param, const LayerParam& layer_param);

    static bool Optimization(const ConvParam& c, const LayerParam& l);
    virtual int alignChannel() const;

    // The base's shape, then both scratch blobs; 1 when they cannot be had.
    int reshape(std::shared_ptr<MemStore>& store) override;
    void forward() override;
    int buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) override;
    int bindSharedWeight() override;
    const char* layoutName() const override { return "gemm-float-packed"; }

    PackedGemmKernel m_runtime;
    Blob pack_in_;
    Blob pack_out_;

private:
    bool m_bound = false;
};

}  // namespace brevalto
