#pragma once
// Float convolutions that are one matrix product (1x1 kernel, stride 1,
// dilation 1, no pads, one group): out = act(in * W^T + bias) with the input
// read in place, M = images x output pixels rows of K = channel_in_ values,
// N = channel_out_ columns.  The weights are laid out once for one of five
// kernels (GemmFloatKernels.h), chosen in this order:
//   N 8 with 3 input channels: the 3 x 8 layout, forward_float_k3n8
//   K a multiple of 4 and N of 16 / 8: panels, forward_float_n16x / n8x_k4x
//   other float inputs:         padded panels, forward_float_n16x_padded
//                               (the weight blob is then N rounded up to 16
//                               rows of K rounded up to 4)
//   otherwise:                  plain, forward_float_default
// (n4x_k4x and the plain kernel served the other shapes before the padded
// panels: four-column tiles and dot products run a fraction of the speed.)
// Every forward pass is one call of the threaded GEMM driver.
#include <memory>

#include "inference/cpu/conv/Conv2D.h"
#include "inference/cpu/conv/GemmDriver.h"

namespace brevalto {

class Conv2DGemmFloatArm : public Conv2D {
public:
    enum class Layout { kPlain, kK3N8, kPanels16, kPanels8, kPanels4, kPanels16Padded };

    Conv2DGemmFloatArm(const ConvParam& conv_param, const LayerParam& layer_param);

    static bool Optimization(const ConvParam& c, const LayerParam& l);
    // kernel_h_ * kernel_w_ * channel_in_, not rounded.
    virtual int alignChannel() const;

    void forward() override;
    int buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) override;
    int bindSharedWeight() override;
    const char* layoutName() const override { return "gemm-float"; }

    Layout layout() const { return m_layout; }

    GemmKernel<float, float> m_runtime;

private:
    Layout ChooseLayout() const;
    void Bind(Layout layout);

    Layout m_layout = Layout::kPlain;
    bool m_bound = false;
};

}  // namespace brevalto
