#pragma once
// Aligned allocation behind every owned blob storage, and the rounding used
// wherever a fixed-point path turns a scaled float into an integer.
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace brevalto {

// A block whose address is a multiple of 32, inside a system allocation of
// n + 48 bytes.  The word 16 bytes before the address holds a guard value and
// the word 8 bytes before it the system block's start.  Null on exhaustion.
void* alignMalloc(uint64_t n);

// Frees a block of alignMalloc; null does nothing.  A damaged guard word is
// reported with "MEMORY CORRUPT!" on standard output and the block is still
// freed.
void alignFree(void* p);

// Nearest integer, an exact half going towards positive infinity; NaN gives 0
// and values beyond the int32 range saturate.  Computed in double so that
// x + 0.5 is exact (floor(x + 0.5f) turns 0.49999997 into 1).
inline int32_t align_arm_round_0_5(float x) {
    if (std::isnan(x)) return 0;
    const double r = std::floor(static_cast<double>(x) + 0.5);
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}

}  // namespace brevalto
