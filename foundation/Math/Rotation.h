#pragma once
// Conversions between Euler angles, rotation matrices and quaternions.
// Euler angles (x, y, z) in radians mean Ry(y) x Rx(x) x Rz(z): z first, then x, then y.

#include "foundation/Math/Quaternionf.h"
#include "foundation/Math/Vector3f.h"

namespace LustrinEngine {

class Matrix3x3f;
class Matrix4x4f;

void EulerToMatrix(const Vector3f& angles, Matrix3x3f& out);
// False (with z = 0) at the poles, where x is +-pi/2 and y absorbs z.
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& angles);
// Brings each angle into [-1e-4, 2pi - 1e-4) with one turn added or removed.
void MakePositive(Vector3f& angles);
Quaternionf EulerToQuaternion(const Vector3f& angles);
Vector3f QuaternionToEuler(const Quaternionf& q);
void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& out);
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out);
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q);
void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q);
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* out);
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* out);
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);
Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to);
// v multiplied by the rotation matrix of q, q taken as it is (not
// normalised), so a quaternion of length k scales as well as turns.
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v);

}  // namespace LustrinEngine
