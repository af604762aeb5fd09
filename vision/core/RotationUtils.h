#pragma once
// Conversions between rotation matrices (nine floats, row-major, acting on
// column vectors), unit quaternions (w, x, y, z; Hamilton) and Euler angles
// (roll about x, pitch about y, yaw about z, radians; R = yaw * pitch * roll).

namespace vorpa {
namespace utils {

// The quaternion of R, with w >= 0.
void rotmat_to_quat(const float* R, float* q);
void quat_to_rotmat(const float* q, float* R);
// out = a (x) b.
void quat_mul(const float* a, const float* b, float* out);
void euler_to_quat(const float* e, float* q);
// Near straight up or down (|w*y - x*z| > 0.4990234375) roll is 0 and the
// whole turn goes into yaw.
void quat_to_euler(const float* q, float* e);

}  // namespace utils
}  // namespace vorpa
