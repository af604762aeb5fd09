#pragma once
// Geometry shared by the face fitting models and solvers: the SE(3) pose
// update, the PnP start pose, vertex normals and tangent frames, Catmull-Rom
// densification of a point chain and the rotation conversions.  Matrices are
// 32-bit float cv::Mat unless a double is named.  No state.

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/facefitting/src/TrackingObject.h"

namespace vorpa {
namespace fitting {

// 3 x 3 skew-symmetric matrix of w: skew(w) * x = w x x.
cv::Mat skew(const float* w);

// Left-multiplied exponential update T <- exp(step) * T.  step: 6 floats,
// rotation part then translation part; R: the rotation matrix of pose[0..2];
// pose: rotation vector and translation, updated in place.
void se3Plus2(const cv::Mat& step, const cv::Mat& R, double* pose);

// Start pose by iterative PnP (no extrinsic guess).  pose is written only
// when the solve succeeds with finite values.
bool initPoseBySolvePnp(const cv::Mat& observed, const cv::Mat& modelPoints, const CameraParamters* camera,
                        double* pose);

// Per-vertex unit normals: averaged face normals of the triangles around each
// vertex.  shape holds x, y, z per vertex (1 x 3V or 3V x 1); a vertex used by
// no triangle keeps a zero normal.
void calVertexNormal(const cv::Mat& shape, const std::vector<uint16_t>& triangles, std::vector<cv::Point3f>& out);

// Normals as calVertexNormal, tangents along the second texture coordinate's
// gradient, bitangents = normal x tangent, all unit length.
void calBTNVector(const cv::Mat& shape, const std::vector<uint16_t>& triangles, const std::vector<float>& uv,
                  std::vector<cv::Point3f>& normals, std::vector<cv::Point3f>& tangents,
                  std::vector<cv::Point3f>& bitangents);

// k points per segment of the uniform Catmull-Rom spline through points
// (mirrored end control points), then the last point: (n - 1) * k + 1
// points.  -1 with out untouched below three points, else 0.
int32_t catmullromInterpolate(const std::vector<cv::Point3f>& points, int k, std::vector<cv::Point3f>& out);

// Render matrices of a pinhole pose (rotation R, translation t[3]) in the
// solvers' camera frame (y up, looking along +z), for a W x H frame whose
// principal point is its centre and whose focal length is `focal`.
// mvp maps a model point to clip space with x and y in device coordinates
// of the frame as stored (row 0 at y = -1), w = the point's depth and depth
// inside [-1, 1] between the near plane 1 and the far plane 1000.  model is
// [R | t] with rows 0 and 1 negated.
void pinholeRenderMatrices(const cv::Mat& R, const float* t, float W, float H, float focal, cv::Mat& mvp,
                           cv::Mat& model);

// Ry(c) * Rz(b) * Rx(a), computed in double.
cv::Mat euler2rot(double a, double b, double c);
// Rz(z) * Ry(y) * Rx(x).
cv::Mat eulerAnglesToRotationMatrix(const cv::Vec3f& angles);
// The inverse of eulerAnglesToRotationMatrix; z = 0 near the singular pose.
cv::Vec3f rotationMatrixToEulerAngles(const cv::Mat& R);
// Euler angles of the rotation vector in the first three floats of a row;
// a negative z is moved up by 6.283.
cv::Vec3f toAngles(const cv::Mat& row);

}  // namespace fitting
}  // namespace vorpa
