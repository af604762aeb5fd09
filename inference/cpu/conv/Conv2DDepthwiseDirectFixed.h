#pragma once
// Depthwise int16 and int8 convolutions (group == channel_in_ == channel_out_ >= 2),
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
// int8, with the strides fitting when both are 1, or both 2 over an even
// input:
//   asymmetric pads, input below 2x2, or dilation != 1   forward_int8_c
//   pads 1, 3x3, C%16 = 0, strides fit                   forward_int8_neon_16x
//   pads 1, 3x3, C 8, strides 1                          forward_int8_neon_c8
//   pads 1, 3x3, C%8 = 0, strides fit                    forward_int8_neon_c8x_p1
//   pads 0, 3x3, C%16 = 0, strides fit                   forward_int8_neon_16x_no_pad
//   pads 0, 3x3, C%8 = 0, strides fit                    forward_int8_neon_c8x_p0
//   5x5, C%8 = 0                                         forward_int8_c4x
//   C%16 = 0                                             forward_int8_16times
//   otherwise                                            forward_int8_c
// The chosen kernel (DepthwiseFixedKernels.h) is bound and called once per
// image; every kernel computes the exact value.  v3 and v2 spread rows over
// the network's workers from 8192 output values a plane, c4x_overflow from
// 4096, int8 c4x from 8192, the rest stay on the calling thread.  v3 reads
// its own packed copy of the weights, made when it is chosen, so that a
// reshape can move the layer to another kernel and back.
// Every image of the batch is computed.  Weights of another element type fail
// the build with 2.
#include <memory>
#include <vector>

#include "inference/cpu/conv/Conv2D.h"
#include "inference/cpu/conv/DepthwiseFixedKernels.h"

namespace brevalto {

// The mechanism both element types share; the subclass names the kernels.
template <class T>
class Conv2DDepthwiseDirectFixed : public Conv2D {
public:
    using Conv2D::Conv2D;

    int reshape(std::shared_ptr<MemStore>& store) override;
    void forward() override;
    int buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) override;
    int bindSharedWeight() override;

    // The kernel's name for a geometry and input size; its thread threshold
    // in *threaded (0: the calling thread only).
    virtual const char* chooseKernel(int in_h, int in_w, int* threaded) const = 0;
    const char* kernelName() const { return m_name; }

private:
    int Refusal() const;
    void Rechoose();

    const char* m_name = "";
    DepthwiseKernel<T> m_runtime = nullptr;
    std::vector<T> m_packed;  // the weights in the v3 order, while v3 is bound
};

class Conv2DDepthwiseDirectInt16Arm : public Conv2DDepthwiseDirectFixed<short> {
public:
    using Conv2DDepthwiseDirectFixed<short>::Conv2DDepthwiseDirectFixed;
    static const char* ChooseKernel(const ConvParam& c, int in_h, int in_w, int* threaded = nullptr);
    const char* chooseKernel(int in_h, int in_w, int* threaded) const override {
        return ChooseKernel(m_conv_param, in_h, in_w, threaded);
    }
    const char* layoutName() const override { return "depthwise-int16"; }
};

class Conv2DDepthwiseDirectInt8Arm : public Conv2DDepthwiseDirectFixed<signed char> {
public:
    using Conv2DDepthwiseDirectFixed<signed char>::Conv2DDepthwiseDirectFixed;
    static const char* ChooseKernel(const ConvParam& c, int in_h, int in_w, int* threaded = nullptr);
    const char* chooseKernel(int in_h, int in_w, int* threaded) const override {
        return ChooseKernel(m_conv_param, in_h, in_w, threaded);
    }
    const char* layoutName() const override { return "depthwise-int8"; }
};

extern template class Conv2DDepthwiseDirectFixed<short>;
extern template class Conv2DDepthwiseDirectFixed<signed char>;

}  // namespace brevalto
