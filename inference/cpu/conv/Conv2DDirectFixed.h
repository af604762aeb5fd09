#pragma once
// Direct int8 3x3 convolutions with pads 1, straight from the input:
//   3 input channels, stride 2, outputs a multiple of 8 (exactly 8: the
//   eight-output kernel); weight rows of 27 values padded to 32 bytes;
//   8 to 8 channels, stride 1; weights in the chunk layout.
// Kernels in DirectInt8Kernels.h.  A batch runs image by image on the
// calling thread.  Grouped layers and weights other than int8 fail the
// build with 2 and a line naming the layer.
//
// The int16 counterpart takes no layer: its predicate is always false.
#include <memory>

#include "inference/cpu/conv/Conv2D.h"
#include "inference/cpu/conv/DirectInt8Kernels.h"

namespace brevalto {

class Conv2DDirectInt8Arm : public Conv2D {
public:
    Conv2DDirectInt8Arm(const ConvParam& conv_param, const LayerParam& layer_param);

    static bool Optimization(const ConvParam& c, const LayerParam& l);

    void forward() override;
    int buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) override;
    int bindSharedWeight() override;
    const char* layoutName() const override { return "direct-int8"; }

    // The bound kernel's name; empty until the weights are laid out.
    const char* kernelName() const { return m_name; }

    DirectInt8Kernel m_runtime;

private:
    int Bind();

    const char* m_name = "";
};

class Conv2DDirectInt16Arm : public Conv2D {
public:
    using Conv2D::Conv2D;
    static bool Optimization(const ConvParam&, const LayerParam&) { return false; }
    const char* layoutName() const override { return "direct-int16"; }
};

}  // namespace brevalto
