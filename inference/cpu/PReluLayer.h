#pragma once
// "PReLU <name> <bottom> <top> <channels>" followed in the weight buffer by
// <channels> float32 slopes (raw, whatever the buffer's weight encoding):
// the parametric ReLU of a float input, out = x where x > 0, otherwise the
// one rounded product slope[c] * x of the value's channel c (NaN inputs and
// slopes give NaN, as the product does).  The slope count must equal the
// input's channels; other element types are refused when the weights are
// read.  Never in place: the input may have other readers.  Work that pays
// for the network's workers is split over them.
#include <cstdint>
#include <memory>
#include <vector>

#include "inference/cpu/ActivationLayer.h"

namespace brevalto {

class PReluLayer : public ActivationLayer {
public:
    int SetParam(const signed char* weights, int& offset, std::shared_ptr<MemStore>& store);

    int32_t channels_ = 0;
    std::vector<float> slopes_;

protected:
    void ParseNumbers(StringParser& p) override;
    const char* ShapeProblem() const override;
    int Compute() override;
};

}  // namespace brevalto
