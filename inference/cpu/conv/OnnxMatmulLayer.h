#pragma once
// "OnnxMatmul <name> <A> <B> <top> [top_type] [top_fl]": the ONNX MatMul of
// two float tensors.  Shapes are read in ONNX order (num, channel, height,
// width) up to each blob's rank; M and K are A's last two dimensions, N is
// B's last, and B's second-last must be K.  Supported batches: B one matrix
// (A's matrices stacked into rows), A one matrix against a B of higher rank,
// or both the same number of matrices with the same batch dimensions.
// Anything else, a rank below 2 or a non-float operand or output is refused
// by Reshape (2).
//
// A constant B (usage 1) in K x N form with K and N multiples of 4, under a
// layout-neutral A of K values per row, is packed at every reshape and
// multiplied by the panel kernels through the threaded GEMM driver.
// Otherwise plain loops multiply, converting operands and result between
// the blobs' NHWC memory and channel-major order where they differ.  With
// both inputs constant the product is computed during Reshape (usage 1).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;

class OnnxMatmulLayer : public TensorLayer {
public:
    using GemmFloatFn = void (*)(const float*, float*, const float*, const float*, int, int, int, int, int, int, int,
                                 int);

    OnnxMatmulLayer();
    ~OnnxMatmulLayer() override;

    int ParseConfig(const std::string& line) override;
    // 3 when an input is not registered.
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void VerifyParameter() override {}

    // Copies source's 32-bit elements into dest in the order of the
    // permutation of source's slots (num, height, width, channel).
    template <class T>
    static void transpose(const Blob& source, Blob& dest, const std::array<int, 4>& permutation);

    int32_t matrix_k_ = 0;
    int32_t matrix_m_ = 0;
    int32_t matrix_n_ = 0;
    int32_t batch_a_ = 0;
    int32_t batch_b_ = 0;
    std::vector<std::string> bottom_blob_names_;
    std::string top_blob_name_;
    std::vector<Blob*> bottom_blobs_;
    std::vector<std::shared_ptr<Blob>> trans_blobs_;  // A, B, result in channel-major order (null: not needed)
    bool packed_ = false;
    GemmFloatFn gemm_kernel_ = nullptr;
    std::shared_ptr<Blob> packed_weight_;
    std::shared_ptr<Blob> zero_bias_;
    Blob top_blob_;
    int32_t top_fl_ = 0;
    int32_t top_type_ = 4;

private:
    // Logical (ONNX-order) dimensions of a blob, 1 past its rank.
    static std::array<int64_t, 4> Dims(const Blob& b);
    static bool LayoutNeutral(const Blob& b) { return b.channel_ == 1 || (b.height_ == 1 && b.width_ == 1); }
    int Pack(const Blob& b);
    // The products of the general path over row-major matrices.
    void Multiply(const float* a, const float* b, float* c) const;
};

}  // namespace brevalto
