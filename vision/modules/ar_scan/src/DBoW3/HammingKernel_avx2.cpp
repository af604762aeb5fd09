#include <cstring>

#include "vision/modules/ar_scan/src/DBoW3/HammingKernel.h"

namespace vorpa {
namespace DBoW3 {
namespace kernels {

uint64_t HammingWordsAvx2(const uint8_t* a, const uint8_t* b, size_t words) {
    uint64_t total = 0;
    for (size_t i = 0; i < words; ++i) {
        uint64_t x, y;
        std::memcpy(&x, a + 8 * i, 8);
        std::memcpy(&y, b + 8 * i, 8);
        total += static_cast<uint64_t>(__builtin_popcountll(x ^ y));
    }
    return total;
}

}  // namespace kernels
}  // namespace DBoW3
}  // namespace vorpa
