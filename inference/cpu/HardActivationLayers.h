#pragma once
// Hard sigmoid and hard swish, plain and fused with a bounded ReLU.
//
// "HardSigmoid|HardSwish <name> <bottom> <top> [top_type] [top_fl]":
// clamp(x/6 + 1/2, 0, 1) and x * that, for any of int8, int16, float in and
// out; never in place.
// "ReluHardSigmoid|ReluHardSwish <name> <bottom> <top> [top_type] [top_fl]
// [max] [in_place]": min(max(x + 4, 0), M) / 8 and (x / 8) * min(max(x + 4,
// 0), M); in place (when the output element is no wider than the input's)
// and shape-inference layers like the ReLU.  Fixed-point input with
// fixed-point output computes its blocks of 8 in integers; float input with
// fixed-point output truncates in blocks and rounds in the tail.
//
// An output type other than 1, 2, 4, or a fraction length outside -30..30
// where it scales fixed-point values, fails SetParam.
#include "inference/cpu/ActivationLayer.h"

namespace brevalto {

class HardActivationLayer : public ActivationLayer {
public:
    void VerifyParameter() override { VerifyTypeAndNames(top_type_); }

    int32_t top_type_ = 4;
    int32_t top_fl_ = 0;

protected:
    void ParseNumbers(StringParser& p) override;
    int CheckLine() override;
    const char* ShapeProblem() const override;
    int32_t OutputType() const override { return top_type_; }
    int32_t OutputFl() const override { return top_fl_; }
};

class HardSigmoidLayer : public HardActivationLayer {
protected:
    int Compute() override;
};

class HardSwishLayer : public HardActivationLayer {
protected:
    int Compute() override;
};

class ReluHardActivationLayer : public HardActivationLayer {
public:
    int32_t max_ = 8;
    int32_t in_place_ = 1;

protected:
    void ParseNumbers(StringParser& p) override;
    bool FollowsInputUsage() const override { return true; }
    bool WantsInPlace() const override { return in_place_ != 0; }
    int Compute() override;
    virtual bool Swish() const = 0;
};

class ReluHardSigmoidLayer : public ReluHardActivationLayer {
protected:
    bool Swish() const override { return false; }
};

class ReluHardSwishLayer : public ReluHardActivationLayer {
protected:
    bool Swish() const override { return true; }
};

}  // namespace brevalto
