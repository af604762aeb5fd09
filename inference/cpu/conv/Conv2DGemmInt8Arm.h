#pragma once
// Int8 convolutions that are one matrix product (1x1 kernel, stride 1,
// dilation 1, no pads), as the int16 strategy (Conv2DGemmInt16Arm.h) with
// the int8 kernels of GemmFixedKernels.h; Choose picks the kernel from K and
// N by the first rule that holds:
//   K 8 / N 8, K 8 / N 16, K 16 / N 16        the whole-matrix kernels
//   K 24: N 8 forward_int8_k8xn8x, N%8 = 0 forward_int8_n8x_k24_asm
//   K 16, N%8 = 0                             forward_int8_n8x_k16
//   K%16 = 0, N%8 = 0 (grouped layout)        forward_int8_n8x_k16x
//   K 8, N%8 = 0                              forward_int8_n8x_k8
//   K 72, N%8 = 0                             forward_int8_n8x_k72
//   K%8 = 0, N%8 = 0                          forward_int8_k8xn8x
//   K 144, N%4 = 0                            forward_int8_n4x_k144
//   K 16                                      forward_int8_k16
//   K 72, N%4 = 0                             forward_int8_n4x_k72
//   otherwise                                 forward_int8_default
// Row layout everywhere but the grouped one.  The same refusals as int16.
//
// Where the processor has the vector kernels, binding also packs the weights
// once for the int8 pair product (Int8PairKernels.h) and runs that instead:
// the same bits as the chosen kernel, several times faster.  kernelName()
// still names the chosen kernel (the weight layout), pairPacked() tells
// which one runs.
#include <memory>
#include <vector>

#include "inference/cpu/conv/Conv2D.h"
#include "inference/cpu/conv/GemmDriver.h"

namespace brevalto {

class Conv2DGemmInt8Arm : public Conv2D {
public:
    enum class Layout { kRow, kGrouped };
    struct Choice {
        Layout layout;
        const char* name;
        void (*kernel)(const signed char*, signed char*, const signed char*, const int*, int, int, int, int, int, int,
                       int, int);
    };
    static Choice Choose(int K, int N);

    Conv2DGemmInt8Arm(const ConvParam& conv_param, const LayerParam& layer_param);

    static bool Optimization(const ConvParam& c, const LayerParam& l);
    virtual int alignChannel() const;

    void forward() override;
    int buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) override;
    int bindSharedWeight() override;
    const char* layoutName() const override { return "gemm-int8"; }

    const char* kernelName() const { return m_bound ? m_choice.name : ""; }
    Layout layout() const { return m_choice.layout; }
    bool pairPacked() const { return !m_pairs.empty(); }

    GemmKernel<signed char, int> m_runtime;

private:
    int Bind();

    Choice m_choice{Layout::kRow, "", nullptr};
    bool m_bound = false;
    std::vector<short> m_pairs;
};

}  // namespace brevalto
