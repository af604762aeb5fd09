#pragma once
// Float constants and small helpers shared by the render core's math values.

namespace VRC {

class Math {
public:
    static constexpr float PI = 3.1415927f;
    static constexpr float TWO_PI = 6.2831855f;
    static constexpr float HALF_PI = 1.5707964f;
    static constexpr float QUARTER_PI = 0.7853982f;
    // Deliberately far below the float maximum: empty bounding boxes use it as
    // their corners and many callers square or sum such values.
    static constexpr float FLOAT_MAX = 3.4028235e10f;
    static constexpr float VQE_EPSILON = 1e-7f;

    // True for -1e-7 <= x <= 1e-7.
    static bool isZero(float x) { return x >= -VQE_EPSILON && x <= VQE_EPSILON; }

    // The process-wide drand48 generator as a float in [0, 1).
    static float veRandomUnitization();
};

}  // namespace VRC
