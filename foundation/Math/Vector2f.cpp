#include "foundation/Math/Vector2f.h"

#include <cmath>

namespace LustrinEngine {

float Magnitude(const Vector2f& v) { return std::sqrt(Dot(v, v)); }
Vector2f Normalize(const Vector2f& v) { return v / Magnitude(v); }

}  // namespace LustrinEngine
