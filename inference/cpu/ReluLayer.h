#pragma once
// "Relu <name> <bottom> <top> [max] [in_place]": max(x, 0) for int8, int16
// and float; a non-zero max bounds the float results (fixed-point inputs
// ignore it).  In place by default; a shape-inference layer on a usage-1
// input.
#include "inference/cpu/ActivationLayer.h"

namespace brevalto {

class ReluLayer : public ActivationLayer {
public:
    void VerifyParameter() override;

    int32_t max_ = 0;
    int32_t in_place_ = 1;

protected:
    void ParseNumbers(StringParser& p) override;
    int32_t OutputType() const override { return bottom_blob_->data_type_; }
    int32_t OutputFl() const override { return bottom_blob_->fl_; }
    bool FollowsInputUsage() const override { return true; }
    bool WantsInPlace() const override { return in_place_ != 0; }
    bool NamesLayerWhenInputMissing() const override { return true; }
    int Compute() override;
};

}  // namespace brevalto
