#pragma once
// Float depthwise convolutions (group == channel_in_ == channel_out_ >= 2):
// every channel convolved with its own kernel, weights kept as stored
// ([kernel row][kernel column][channel]).  One of four kernels
// (DepthwiseFloatKernels.h) is chosen from the geometry, the channel count
// and the input size, first rule that holds:
//   3x3, pads 1 on every side, dilation 1, strides 1 or 2, an input of at
//   least 2 x 2, channels % 8 == 0:            the 8-channel 3x3 kernel
//   the same with channels % 4 == 0:          the 4-channel 3x3 kernel
//   otherwise (unequal pads included):        forward_float, vector forms
// forward_float_c computes what forward_float does in plain loops; tests
// hold the vector forms against it.
// The choice is made when the weights are bound and again at every reshape,
// since the 3x3 kernels need an input of at least 2 x 2.  A forward pass
// computes every image of the batch.
#include <memory>

#include "inference/cpu/conv/Conv2D.h"
#include "inference/cpu/conv/DepthwiseFloatKernels.h"

namespace brevalto {

class Conv2DDepthwiseDirectFloatArm : public Conv2D {
public:
    Conv2DDepthwiseDirectFloatArm(const ConvParam& conv_param, const LayerParam& layer_param);

    // Float depthwise layers.
    static bool Optimization(const ConvParam& c, const LayerParam& l);
    // The kernel for this geometry over an input of in_h x in_w.
    static DepthwiseFloatKernel ChooseKernel(const ConvParam& c, int in_h, int in_w);

    int reshape(std::shared_ptr<MemStore>& store) override;
    void forward() override;
    int buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) override;
    int bindSharedWeight() override;
    const char* layoutName() const override { return "depthwise-float"; }

    DepthwiseFloatKernel m_runtime = nullptr;  // null: prints " NOT_IMPLEMENTED"

private:
    void Choose();
};

}  // namespace brevalto
