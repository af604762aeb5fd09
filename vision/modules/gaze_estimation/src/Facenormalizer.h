#pragma once
// The camera and head model of the gaze module.  From six face landmarks it
// solves the head pose against a fixed 3D face model, puts each eye into a
// normalised virtual camera, turns network angles back into camera-space
// gaze vectors, smooths them, makes both eyes converge on one target and
// projects the gaze into 2D end points.  Millimetres, radians, frame pixels;
// the camera looks along +z and image y grows downwards.

#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/gaze_estimation/src/EyeStruct.h"
#include "vision/modules/gaze_estimation/src/GazeEstimation.h"

namespace vorpa {
namespace module {
namespace gaze_estimation {

// The six landmarks of the 106-point layout the face model pairs with.
constexpr int kGazeLandmarks[6] = {52, 55, 58, 61, 84, 90};

// (yaw, pitch) <-> unit gaze vector.
cv::Point2f gaze_vec2ang(const cv::Point3f& v);
cv::Point3f gaze_ang2vec(const cv::Point2f& angles);
// The angle between two (yaw, pitch) pairs, as the smoothing measures it.
float anglesloss(const cv::Point2f& p, const cv::Point2f& q);
// The smoothing weight of an angular change: a logistic step at 5 degrees.
float smoothing_weight(float change);
cv::Vec3f rotationMatrixToEulerAngles(const cv::Mat& R);
// Where a gaze from m meets the camera plane.
cv::Point3f intersect_gaze(const cv::Point3f& m, const cv::Point3f& g);
// Normalises v and g in place and blends them by x (0: v, 1: g).
cv::Point3f transfer_gaze(cv::Point3f& v, cv::Point3f& g, float x);
cv::Point2f project2d(const cv::Mat& camera, const cv::Point3f& p);
// The point where the line through R in the direction P -> Q leaves the
// [0, W] x [0, H] rectangle ahead of R; R when there is none.
cv::Point2f get_edge_point_from_ref(const cv::Point2f& P, const cv::Point2f& Q, const cv::Point2f& R, float W,
                                    float H);
cv::Point2f get_end_point_from_ref(const cv::Point2f& ref, const cv::Point2f& end, const cv::Point2f& start, float W,
                                   float H);
void get_edge_2point_from_ref(const cv::Point2f& u, const cv::Point2f& p, const cv::Point2f& t, const cv::Point2f& m,
                              float W, float H, cv::Point2f& left, cv::Point2f& right);
void point2array(const cv::Point2f& p, float* out);
void point2array(const cv::Point3f& p, float* out);

class Facenormalizer {
public:
    Facenormalizer();

    // Fixes the camera from the first call on; later calls change nothing.
    int set_camera_instric(float fov, int width, int height);
    // Eye-state hysteresis, head pose and eye normalisation of one slot.
    int obtain_eyes(const cv::Mat& frame, const std::vector<cv::Point2f>& points, bool eyesClosed, EYESTRUCT& eye);
    int get_normalized_data(const cv::Mat& frame, EYESTRUCT& eye);
    int get_normalized_eye(const cv::Mat& frame, const cv::Point3f& centre, const cv::Mat& R, cv::Mat& image,
                           cv::Mat& headpose, cv::Mat& conv);
    int convert_gaze(const cv::Point2f& angles, const cv::Mat& conv, cv::Point3f& out, bool mirror);
    cv::Point3f smooth_gaze(EYESTRUCT& eye);
    int converge_gaze(EYESTRUCT& eye, cv::Point3f& midGaze, float divergence);
    int get_gaze_end(const std::vector<cv::Point2f>& points, EYESTRUCT& eye, AIGazeInfoBase& entry, int width,
                     int height, float gazeLength);

    const cv::Mat& camera() const { return m_camera; }

private:
    cv::Point2f get_gaze_end2d(const cv::Point3f& start, const cv::Point3f& g, float gazeLength) const;

    cv::Mat m_camera;
    cv::Mat m_dist_coeffs;
    cv::Mat m_model_t;  // 3 x 6
    std::vector<cv::Point3f> m_model_points;
    cv::Mat m_rvec;
    cv::Mat m_tvec;
};

}  // namespace gaze_estimation
}  // namespace module
}  // namespace vorpa
