#pragma once
// Int16 convolutions that are one matrix product (1x1 kernel, stride 1,
// dilation 1, no pads): M = images x output pixels rows of K = channel_in_
// values times N = channel_out_ weight rows, through the threaded GEMM
// driver with one of the int16 kernels of GemmFixedKernels.h.  The weights
// are laid out once, for the kernel the table below picks from K and N alone
// (so a layer reusing another's weights binds the same kernel):
//   K 8, N 16                         depth-major 16  forward_int16_n16k8_asm
//   K 16 or K%4 = 0 <= 512, N 16      depth-major 16  forward_int16_n16_k4x
//   K%4 = 0 <= 512, N%16 = 0          panels of 16    forward_int16_n16x_k4x
//   K%4 = 0 <= 512, N%4 = 0, N >= 5   mixed panels    forward_int16_n4x_k4x
//   N 2 / 4 / 3 with K%8 = 0          plain           forward_int16_n2/n4/n3_k8x
//   K <= 512                          plain           forward_int16_default
//   N%16 = 0                          panels of 16    forward_int16_n8x_k2048_v2
//   N%8 = 0                           plain           forward_int16_n8x_k2048
//   otherwise                         plain           forward_int16_default_64bit
//
// Refused at weight loading with 2 and a line naming the layer: weights of
// another element type (a row holds K int16 values), and grouped layers (the
// buffer holds K * N / group weights; these kernels read K * N).
#include <memory>

#include "inference/cpu/conv/Conv2D.h"
#include "inference/cpu/conv/GemmDriver.h"

namespace brevalto {

class Conv2DGemmInt16Arm : public Conv2D {
public:
    enum class Layout { kPlain, kDepthMajor16, kPanels16, kMixed };
    struct Choice {
        Layout layout;
        const char* name;
        void (*kernel)(const short*, short*, const short*, const int*, int, int, int, int, int, int, int, int);
    };
    static Choice Choose(int K, int N);

    Conv2DGemmInt16Arm(const ConvParam& conv_param, const LayerParam& layer_param);

    static bool Optimization(const ConvParam& c, const LayerParam& l);
    // kernel_h_ * kernel_w_ * channel_in_.
    virtual int alignChannel() const;

    void forward() override;
    int buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) override;
    int bindSharedWeight() override;
    const char* layoutName() const override { return "gemm-int16"; }

    // The bound kernel's name; empty until the weights are laid out.
    const char* kernelName() const { return m_bound ? m_choice.name : ""; }
    Layout layout() const { return m_choice.layout; }

    GemmKernel<short, int> m_runtime;

private:
    int Bind();

    Choice m_choice{Layout::kPlain, "", nullptr};
    bool m_bound = false;
};

}  // namespace brevalto
