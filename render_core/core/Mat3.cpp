#include "render_core/core/Mat3.h"

#include <utility>

#include "render_core/core/Quat.h"

namespace VRC {

void Mat3::transpose() {
    std::swap(m[1], m[3]);
    std::swap(m[2], m[6]);
    std::swap(m[5], m[7]);
}

float Mat3::determinant() const {
    return m[0] * (m[4] * m[8] - m[7] * m[5]) - m[3] * (m[1] * m[8] - m[7] * m[2]) +
           m[6] * (m[1] * m[5] - m[4] * m[2]);
}

void Mat3::inverse() {
    // Cofactors of the stored (column-major) layout; the inverse of the
    // transpose is the transpose of the inverse, so this works on storage directly.
    float c0 = m[4] * m[8] - m[5] * m[7];
    float c1 = m[2] * m[7] - m[1] * m[8];
    float c2 = m[1] * m[5] - m[2] * m[4];
    float c3 = m[5] * m[6] - m[3] * m[8];
    float c4 = m[0] * m[8] - m[2] * m[6];
    float c5 = m[2] * m[3] - m[0] * m[5];
    float c6 = m[3] * m[7] - m[4] * m[6];
    float c7 = m[1] * m[6] - m[0] * m[7];
    float c8 = m[0] * m[4] - m[1] * m[3];
    float det = m[0] * c0 + m[3] * c1 + m[6] * c2;
    float inv = 1.0f / det;
    m[0] = c0 * inv;
    m[1] = c1 * inv;
    m[2] = c2 * inv;
    m[3] = c3 * inv;
    m[4] = c4 * inv;
    m[5] = c5 * inv;
    m[6] = c6 * inv;
    m[7] = c7 * inv;
    m[8] = c8 * inv;
}

void Mat3::makeRotation(const Quat& q) {
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    set(1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y),  //
        2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x),  //
        2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y));
}

Mat3 Mat3::operator*(const Mat3& o) const {
    Mat3 r;
    for (int c = 0; c < 3; ++c) {
        for (int row = 0; row < 3; ++row) {
            r.m[3 * c + row] = m[row] * o.m[3 * c] + m[3 + row] * o.m[3 * c + 1] +
                               m[6 + row] * o.m[3 * c + 2];
        }
    }
    return r;
}

Mat3 Mat3::operator+(const Mat3& o) const {
    Mat3 r;
    for (int i = 0; i < 9; ++i) r.m[i] = m[i] + o.m[i];
    return r;
}

Mat3 Mat3::operator-(const Mat3& o) const {
    Mat3 r;
    for (int i = 0; i < 9; ++i) r.m[i] = m[i] - o.m[i];
    return r;
}

Mat3 Mat3::operator*(float s) const {
    Mat3 r;
    for (int i = 0; i < 9; ++i) r.m[i] = m[i] * s;
    return r;
}

bool Mat3::operator==(const Mat3& o) const {
    for (int i = 0; i < 9; ++i) {
        if (m[i] != o.m[i]) return false;
    }
    return true;
}

}  // namespace VRC
