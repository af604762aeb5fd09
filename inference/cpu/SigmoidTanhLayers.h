#pragma once
// "Sigmoid|Tanh <name> <bottom> <top> [top_type] [top_fl]": float output
// (top_type is read and not used) with fraction length top_fl, for int8,
// int16 and float input.
//
// Sigmoid: every element through the accurate sigmoid (FastMath.h, relative
// error below 1e-6), so that a network's probabilities and masks keep the
// precision of its float arithmetic; float input is split over the workers
// when the work pays for them.
//
// Tanh: the first N rounded down to a multiple of 8 elements take the fast
// exponential and the raw reciprocal estimate, the rest the exact formula;
// the float tanh splits its blocks along the cut of the worker threads, each
// piece computing its last 8 elements exactly.
#include "inference/cpu/ActivationLayer.h"

namespace brevalto {

class SigmoidLayer : public ActivationLayer {
public:
    int32_t top_type_ = 4;
    int32_t top_fl_ = 0;

protected:
    void ParseNumbers(StringParser& p) override;
    int32_t OutputFl() const override { return top_fl_; }
    int Compute() override;
};

class TanhLayer : public SigmoidLayer {
protected:
    int Compute() override;
};

}  // namespace brevalto
