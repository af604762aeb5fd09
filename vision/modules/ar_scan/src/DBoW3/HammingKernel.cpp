#include "vision/modules/ar_scan/src/DBoW3/HammingKernel.h"

#include <cstring>

#include "inference/core/CpuFeatures.h"

namespace vorpa {
namespace DBoW3 {

namespace kernels {

uint64_t HammingWordsPortable(const uint8_t* a, const uint8_t* b, size_t words) {
    uint64_t total = 0;
    for (size_t i = 0; i < words; ++i) {
        uint64_t x, y;
        std::memcpy(&x, a + 8 * i, 8);
        std::memcpy(&y, b + 8 * i, 8);
        uint64_t v = x ^ y;
        v = v - ((v >> 1) & 0x5555555555555555ULL);
        v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
        v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        total += (v * 0x0101010101010101ULL) >> 56;
    }
    return total;
}

}  // namespace kernels

namespace {
#ifdef CALV_X86_KERNELS
const auto kHammingFast = brevalto::CpuHasAvx2Fma() ? &kernels::HammingWordsAvx2 : nullptr;
#else
const decltype(&kernels::HammingWordsPortable) kHammingFast = nullptr;
#endif
}  // namespace

uint64_t hammingWords(const uint8_t* a, const uint8_t* b, size_t words) {
    return brevalto::pickKernel(kHammingFast, &kernels::HammingWordsPortable)(a, b, words);
}

}  // namespace DBoW3
}  // namespace vorpa
