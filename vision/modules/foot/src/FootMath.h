#pragma once
// Matrix and quaternion helpers of the foot pose smoothing.

#include <opencv2/core.hpp>

namespace vorpa {
namespace module {
namespace foot {

struct Quaternion {
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Quaternion inverse() const { return {w, -x, -y, -z}; }
    // The Hamilton product other x this.
    Quaternion operator-(const Quaternion& other) const;
};

// Upper-left 3 x 3 of a 4 x 4 float transform into `rotation`, its column 3
// into `translation` (with (3, 3) = 1); only those entries are written.
void splitTransAndRot(const cv::Mat& trans, cv::Mat& rotation, cv::Mat& translation);
void mergeTransAndRot(cv::Mat& out, const cv::Mat& rotation, const cv::Mat& translation);
Quaternion matToQuat(const cv::Mat& rotation);
// 4 x 4 float rotation of the normalised quaternion.
cv::Mat quatToMat(const Quaternion& q);
Quaternion Slerp(const Quaternion& a, Quaternion b, float t);
// (X^T X + lambda)^-1 X^T for X with column j = t^j, t = 0 .. n - 1.  An
// empty lambda is 0.01 x identity.
cv::Mat calPseudoInverse(int n, int cols, int degree, cv::Mat lambda, cv::Mat weights);
// rows x (degree + 1): the powers of end - start - 1.
cv::Mat calT(int rows, int start, int end, int degree);

}  // namespace foot
}  // namespace module
}  // namespace vorpa
