#pragma once
// Float 3x3 convolutions with stride 1, padding 1, dilation 1 and one group
// for the channel pairs (1, 1), (1, 12), (4, 4) and (8, 4), each with its own
// kernel (DirectFloatKernels.h).  The weights are packed once for the
// kernels; every image of the batch is computed.
#include <memory>

#include "inference/cpu/conv/Conv2D.h"
#include "inference/cpu/conv/DirectFloatKernels.h"

namespace brevalto {

class Conv2DDirectFloatArm : public Conv2D {
public:
    Conv2DDirectFloatArm(const ConvParam& conv_param, const LayerParam& layer_param);

    static bool Optimization(const ConvParam& c, const LayerParam& l);

    void forward() override;
    int buildWeight(const signed char* data, std::shared_ptr<MemStore>& store) override;
    int bindSharedWeight() override;
    const char* layoutName() const override { return "direct-float"; }

    DirectFloatKernel m_runtime = nullptr;  // null: prints " NOT_IMPLEMENTED"

private:
    // The kernel of the layer's channel pair.
    DirectFloatKernel KernelOfPair() const;
};

}  // namespace brevalto
