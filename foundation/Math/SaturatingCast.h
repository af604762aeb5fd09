#pragma once
// A floating-point number from outside input (a JSON number, say) as an
// integer of type Int: the value toward zero, held at Int's range; NaN is 0.
// A plain cast of a value beyond the range is undefined behaviour.
#include <cmath>
#include <limits>
#include <type_traits>

namespace VQEBasic {

template <class Int>
Int saturatingCast(double v) {
    static_assert(std::is_integral<Int>::value, "an integer type");
    if (std::isnan(v)) return 0;
    // min and max + 1 are 0 or powers of two: exact in double.
    constexpr double kLow = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double kHigh = static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1) * 2.0;
    if (v <= kLow) return std::numeric_limits<Int>::min();
    if (v >= kHigh) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

}  // namespace VQEBasic
