#pragma once
// The two forms of the half-float array kernels (see CpuFeatures.h).
#include <cstdint>

namespace brevalto::kernels {

void floatsDecompressPortable(const uint16_t* src, float* dst, int count);
void floatsCompressPortable(const float* src, uint16_t* dst, int count);
void floatsDecompressAvx2(const uint16_t* src, float* dst, int count);
void floatsCompressAvx2(const float* src, uint16_t* dst, int count);

}  // namespace brevalto::kernels
