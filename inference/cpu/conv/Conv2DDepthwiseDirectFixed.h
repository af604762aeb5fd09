#pragma once
// Depthwise int16 convolutions (group == channel_in_ == channel_out_ >= 2),
// any kernel, stride, pad and dilation, weights [tap][channel].
//
// The kernel is named by the first rule that holds for the geometry and the
// input size, chosen when the weights are built and again whenever a
// reshape changes the input size (the fixed-geometry kernels need at least
// 2x2 pixels):
//   asymmetric pads, input below 2x2, or dilation != 1   forward_int16_c
//   pads 1, 3x3, strides 1, C%8 = 0                      forward_int16_neon_8x_v3
//   pads 1, 3x3, strides 2, C%8 = 0                      forward_int16_neon_8x_v2
//   pads 0, 3x3, strides 1 or 2, C%8 = 0                 forward_int16_neon_8x_pad0
//   pads 0, 7x7, C%8 = 0, no relu                        forward_int16_neon_8x_k7p0
//   pads 0, 4x4, C%8 = 0, no relu                        forward_int16_neon_8x_k4p0
//   C%4 = 0                                              forward_int16_c4x_overflow
//   otherwise                                            forward_int16_c
// Every kernel computes the exact value (DepthwiseFixedKernels.h); v3 and
// v2 spread rows over the network's workers from 8192 output values a
// plane, c4x_overflow from 4096, the rest stay on the calling thread.
// Every image of the batch is computed.  Weights other than int16 fail the
// build with 2.
#include <memory>

#include "inference/cpu/conv/Conv2D.h"

namespace brevalto {

class Conv2DDepthwiseDirectInt16Arm : public Conv2D {
public:
    using Conv2D::Conv2D;

    // The kernel's name for a geometry and input size; its thread threshold
    // in *threaded (0: the calling thread only).
    static const char* ChooseKernel(const ConvParam& c, int in_h, int in_w, int* threaded = nullptr);

    int reshape(std::shared_ptr<MemStore>& store) override;
    void forward() override;
    int buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) override;
    int bindSharedWeight() override;
    const char* layoutName() const override { return "depthwise-int16"; }

    const char* kernelName() const { return m_name; }

private:
    int Refusal() const;
    void Rechoose();

    const char* m_name = "";
    int m_threaded = 0;
};

}  // namespace brevalto
