#include "render_core/core/Vec3.h"

#include "render_core/core/Mat4.h"
#include "render_core/core/Math.h"
#include "render_core/core/Quat.h"

namespace VRC {

Vec3 Vec3::perpendicular() const {
    Vec3 p = crossProduct(UNIT_X);
    if (p.squaredLength() < 1e-12f) {
        p = crossProduct(UNIT_Y);
    }
    p.normalize();
    return p;
}

Vec3 Vec3::randomDeviat(float angle, const Vec3& up) const {
    Vec3 base = (up == ZERO) ? perpendicular() : up;
    Mat4 spin(Quat(Math::veRandomUnitization() * Math::TWO_PI, *this));
    base = spin * base;
    Mat4 tilt(Quat(angle, base));
    return tilt * *this;
}

void Vec3::orthoNormalize(Vec3& a, Vec3& b) {
    if (a.squaredLength() < 1e-12f) {
        a = UNIT_Z;
    }
    if (b.squaredLength() < 1e-12f) {
        b = UNIT_Y;
    }
    a.normalize();
    b -= a * b.dotProduct(a);
    if (b.squaredLength() < 1e-12f) {
        // b was parallel to a: any unit vector orthogonal to a will do.
        b = a.perpendicular();
    }
    b.normalize();
}

}  // namespace VRC
