#include "vision/core/RotationUtils.h"

#include <cmath>

namespace vorpa {
namespace utils {

void rotmat_to_quat(const float* R, float* q) {
    auto r = [R](int row, int col) { return R[3 * row + col]; };
    const float t = r(0, 0) + r(1, 1) + r(2, 2);
    float w, v[3];
    if (t > 0.0f) {
        w = std::sqrt(t + 1.0f) / 2.0f;
        const float f = 1.0f / (4.0f * w);
        v[0] = (r(2, 1) - r(1, 2)) * f;
        v[1] = (r(0, 2) - r(2, 0)) * f;
        v[2] = (r(1, 0) - r(0, 1)) * f;
    } else {
        int i = r(1, 1) > r(0, 0) ? 1 : 0;
        if (r(2, 2) > r(i, i)) i = 2;
        const int j = (i + 1) % 3;
        const int k = (i + 2) % 3;
        const float s = std::sqrt(r(i, i) - r(j, j) - r(k, k) + 1.0f);
        v[i] = s / 2.0f;
        const float f = 1.0f / (2.0f * s);
        w = (r(k, j) - r(j, k)) * f;
        v[j] = (r(i, j) + r(j, i)) * f;
        v[k] = (r(i, k) + r(k, i)) * f;
    }
    if (w < 0.0f) {
        w = -w;
        v[0] = -v[0];
        v[1] = -v[1];
        v[2] = -v[2];
    }
    q[0] = w;
    q[1] = v[0];
    q[2] = v[1];
    q[3] = v[2];
}

void quat_to_rotmat(const float* q, float* R) {
    const float w = q[0], x = q[1], y = q[2], z = q[3];
    R[0] = 1 - 2 * (y * y + z * z);
    R[1] = 2 * (x * y - w * z);
    R[2] = 2 * (x * z + w * y);
    R[3] = 2 * (x * y + w * z);
    R[4] = 1 - 2 * (x * x + z * z);
    R[5] = 2 * (y * z - w * x);
    R[6] = 2 * (x * z - w * y);
    R[7] = 2 * (y * z + w * x);
    R[8] = 1 - 2 * (x * x + y * y);
}

void quat_mul(const float* a, const float* b, float* out) {
    const float w1 = a[0], x1 = a[1], y1 = a[2], z1 = a[3];
    const float w2 = b[0], x2 = b[1], y2 = b[2], z2 = b[3];
    out[0] = w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2;
    out[1] = w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2;
    out[2] = w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2;
    out[3] = w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2;
}

void euler_to_quat(const float* e, float* q) {
    const float cr = std::cos(e[0] / 2), sr = std::sin(e[0] / 2);
    const float cp = std::cos(e[1] / 2), sp = std::sin(e[1] / 2);
    const float cy = std::cos(e[2] / 2), sy = std::sin(e[2] / 2);
    q[0] = cr * cp * cy + sr * sp * sy;
    q[1] = sr * cp * cy - cr * sp * sy;
    q[2] = cr * sp * cy + sr * cp * sy;
    q[3] = cr * cp * sy - sr * sp * cy;
}

void quat_to_euler(const float* q, float* e) {
    const float w = q[0], x = q[1], y = q[2], z = q[3];
    const float c = w * y - x * z;
    constexpr float LIMIT = 0.4990234375f;
    if (c >= -LIMIT && c <= LIMIT) {
        e[0] = std::atan2(2 * (w * x + y * z), w * w - x * x - y * y + z * z);
        e[1] = std::asin(2 * (w * y - x * z));
        e[2] = std::atan2(2 * (w * z + x * y), w * w + x * x - y * y - z * z);
    } else {
        const float s = c > 0 ? 1.0f : -1.0f;
        e[0] = 0.0f;
        e[1] = s * 1.5707963f;
        e[2] = -2.0f * s * std::atan2(x, w);
    }
}

}  // namespace utils
}  // namespace vorpa
