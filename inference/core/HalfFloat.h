#pragma once
// IEEE 754 binary16 conversions of the weight reader and the GPU back end.
//
// floatDecompress is exact for every half.  floatCompress truncates (rounds
// towards zero), turns every finite value above 65504 into infinity, keeps
// NaNs NaN (a payload that would vanish becomes the lowest one) and makes
// values below 2^-14 subnormal by truncation; it differs from the hardware
// conversion instruction on purpose, and the vector form matches it bit for bit.
#include <cstdint>

namespace brevalto {

uint16_t floatCompress(float x);
float floatDecompress(uint16_t h);

// count conversions; nothing for count 0 or below.
void floatsDecompress(const uint16_t* src, float* dst, int count);
void floatsCompress(const float* src, uint16_t* dst, int count);

}  // namespace brevalto
