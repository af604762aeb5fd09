#pragma once
// Plain-loop references of the layers' results, written for clarity: the
// optimised paths are checked against them element by element.
#include <cstdint>
#include <vector>

namespace brevalto::testing {

// The fixed-point sum of a * 2^-fa and b * 2^-fb in exact arithmetic,
// requantised to fo (halves up) and clamped to the element's output range
// (int8: -128..127; int16: -2047..2047; relu raises the low end to 0).
int64_t ReferenceFixedSum(int64_t a, int64_t b, int fa, int fb, int fo, bool relu, int type);

// The softmax over c channels of values x (already scaled to float), with
// the block/tail split the layer uses for an input of element type `type`.
std::vector<float> ReferenceSoftmax(const std::vector<float>& x, int c, int type);

}  // namespace brevalto::testing
