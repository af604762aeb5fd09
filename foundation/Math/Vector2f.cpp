#include "foundation/Math/Vector2f.h"

#include <cmath>

namespace LustrinEngine {

float Magnitude(const Vector2f& v) { return std::sqrt(Dot(v, v)); }
Vector2f Normalize(const Vector2f& v) { return v / Magnitude(v); }

float Angle(const Vector2f& a, const Vector2f& b) {
    const float ratio = Dot(a, b) / (Magnitude(a) * Magnitude(b));
    // fmax/fmin drop a NaN operand, so an undefined ratio ends at -1.
    return std::acos(std::fmin(std::fmax(ratio, -1.0f), 1.0f));
}

}  // namespace LustrinEngine
