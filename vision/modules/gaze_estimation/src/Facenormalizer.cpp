#include "vision/modules/gaze_estimation/src/Facenormalizer.h"

#include <algorithm>
#include <cmath>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace module {
namespace gaze_estimation {

namespace {

float Norm(const cv::Point3f& v) { return std::sqrt(v.dot(v)); }
float Norm(const cv::Point2f& v) { return std::sqrt(v.dot(v)); }

cv::Point3f Column(const cv::Mat& m, int c) {
    return {m.at<float>(0, c), m.at<float>(1, c), m.at<float>(2, c)};
}

bool Inside(const cv::Point2f& p, float W, float H) { return p.x >= 0 && p.x <= W && p.y >= 0 && p.y <= H; }

}  // namespace

cv::Point2f gaze_vec2ang(const cv::Point3f& v) {
    return {static_cast<float>(std::atan2(-v.x, -v.z)), static_cast<float>(std::asin(-v.y))};
}

cv::Point3f gaze_ang2vec(const cv::Point2f& a) {
    const float yaw = a.x, pitch = a.y;
    return {-std::cos(pitch) * std::sin(yaw), -std::sin(pitch), -std::cos(pitch) * std::cos(yaw)};
}

float anglesloss(const cv::Point2f& p, const cv::Point2f& q) {
    const float d = gaze_ang2vec(p).dot(gaze_ang2vec(q));
    return std::acos(std::min(std::sqrt(std::max(d, 0.0f)), 1.0f));
}

float smoothing_weight(float change) {
    float w = 1.0f / (std::exp(5.0f - change * 57.29582790879778f) + 1.0f);
    if (std::isnan(w)) {
        VorpaLog("anan w\n");
        w = 0.0f;
    }
    return w;
}

cv::Vec3f rotationMatrixToEulerAngles(const cv::Mat& Rin) {
    cv::Mat R;
    Rin.convertTo(R, CV_64F);
    auto r = [&](int i, int j) { return R.at<double>(i, j); };
    const double sy = std::sqrt(r(0, 0) * r(0, 0) + r(1, 0) * r(1, 0));
    if (sy >= 1e-6)
        return cv::Vec3f(float(std::atan2(r(2, 1), r(2, 2))), float(std::atan2(-r(2, 0), sy)),
                         float(std::atan2(r(1, 0), r(0, 0))));
    return cv::Vec3f(float(std::atan2(-r(1, 2), r(1, 1))), float(std::atan2(-r(2, 0), sy)), 0.0f);
}

cv::Point3f intersect_gaze(const cv::Point3f& m, const cv::Point3f& g) { return m + g * std::fabs(m.z / g.z); }

cv::Point3f transfer_gaze(cv::Point3f& v, cv::Point3f& g, float x) {
    v = v / (Norm(v) + 1e-6f);
    g = g / (Norm(g) + 1e-6f);
    const cv::Point3f r = (1.0f - x) * v + x * g;
    return r / (Norm(r) + 1e-6f);
}

cv::Point2f project2d(const cv::Mat& K, const cv::Point3f& p) {
    const cv::Matx33f k(K);
    const cv::Vec3f h = k * cv::Vec3f(p.x, p.y, p.z);
    return {h[0] / h[2], h[1] / h[2]};
}

cv::Point2f get_edge_point_from_ref(const cv::Point2f& P, const cv::Point2f& Q, const cv::Point2f& R, float W,
                                    float H) {
    if (P.x == Q.x) return P.y > Q.y ? cv::Point2f(R.x, 0) : cv::Point2f(R.x, H);
    if (P.y == Q.y) return P.x > Q.x ? cv::Point2f(0, R.y) : cv::Point2f(W, R.y);
    const float k = (P.y - Q.y) / (P.x - Q.x);
    const float o = R.y - k * R.x;
    const cv::Point2f candidates[4] = {{0, o}, {R.x - R.y / k, 0}, {W, k * W + o}, {(H - o) / k, H}};
    const cv::Point2f dir = Q - P;
    for (const cv::Point2f& c : candidates)
        if (Inside(c, W, H) && dir.dot(c - R) > 0) return c;
    return R;
}

cv::Point2f get_end_point_from_ref(const cv::Point2f& ref, const cv::Point2f& end, const cv::Point2f& start, float W,
                                   float H) {
    const cv::Point2f p = end + start - ref;
    if (p.x >= 0 && p.x < W && p.y >= 0 && p.y <= H) return p;
    return get_edge_point_from_ref(ref, end, start, W, H);
}

void get_edge_2point_from_ref(const cv::Point2f& u, const cv::Point2f& p, const cv::Point2f& t, const cv::Point2f& m,
                              float W, float H, cv::Point2f& left, cv::Point2f& right) {
    const float k = 1.0f + 3.0f * std::tanh(1.2f * Norm(u - p) / ((W + H) / 2.0f));
    left = p + k * (t - u);
    right = p + k * (m - u);
    left = get_edge_point_from_ref(t, left, left, W, H);
    right = get_edge_point_from_ref(m, right, right, W, H);
}

void point2array(const cv::Point2f& p, float* out) {
    out[0] = p.x;
    out[1] = p.y;
}

void point2array(const cv::Point3f& p, float* out) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

Facenormalizer::Facenormalizer() {
    m_model_points = {{-45.0967681f, -0.483773045f, 2.39702984f}, {-21.3128582f, 0.483773045f, -2.39702984f},
                      {21.3128582f, 0.483773045f, -2.39702984f},  {45.0967681f, -0.483773045f, 2.39702984f},
                      {-26.2995769f, 68.5950353f, 0.0f},          {26.2995769f, 68.5950353f, 0.0f}};
    m_model_t = cv::Mat(3, 6, CV_32F);
    for (int i = 0; i < 6; ++i) {
        m_model_t.at<float>(0, i) = m_model_points[i].x;
        m_model_t.at<float>(1, i) = m_model_points[i].y;
        m_model_t.at<float>(2, i) = m_model_points[i].z;
    }
}

int Facenormalizer::set_camera_instric(float fov, int width, int height) {
    if (!m_camera.empty()) return 0;
    const float angle = fov * 0.0027777778f * 3.1415f;
    const float f = static_cast<float>(static_cast<float>(std::max(width, height)) * 0.5f / std::tan(double(angle)));
    m_camera = (cv::Mat_<float>(3, 3) << f, 0, width / 2.0f, 0, f, height / 2.0f, 0, 0, 1);
    return 0;
}

int Facenormalizer::obtain_eyes(const cv::Mat& frame, const std::vector<cv::Point2f>& points, bool closed,
                                EYESTRUCT& eye) {
    for (const cv::Point2f& p : points) {
        if (!(p.x >= 0 && p.x < frame.cols && p.y >= 0 && p.y < frame.rows)) {
            eye.valid = false;
            return 0;
        }
    }
    // A face is estimated through short blinks: it takes 20 frames in a row
    // to change the state either way.
    if (closed) {
        eye.open_count = std::max(eye.open_count - 1, -10);
        if (eye.open_count == -10) eye.eyes_open = false;
    } else {
        eye.open_count = std::min(eye.open_count + 1, 10);
        if (eye.open_count == 10) eye.eyes_open = true;
    }
    eye.valid = eye.eyes_open;
    if (!eye.valid) return 0;
    if (m_camera.empty() || points.size() != m_model_points.size()) {
        eye.valid = false;
        return VORPA_ERR_NOT_INITED;
    }
    try {
        cv::solvePnP(m_model_points, points, m_camera, m_dist_coeffs, m_rvec, m_tvec, false, cv::SOLVEPNP_EPNP);
    } catch (const cv::Exception& e) {
        // Degenerate landmarks give no pose: the face is skipped this frame.
        VorpaLog("gaze: no head pose for these landmarks: %s\n", e.what());
        eye.valid = false;
        return VORPA_ERR_INVALID_ARG;
    }
    m_rvec.convertTo(eye.head_r, CV_32F);
    m_tvec.convertTo(eye.head_t, CV_32F);
    return get_normalized_data(frame, eye);
}

int Facenormalizer::get_normalized_data(const cv::Mat& frame, EYESTRUCT& eye) {
    cv::Mat R;
    cv::Rodrigues(eye.head_r, R);
    R.convertTo(R, CV_32F);
    cv::Mat F = R * m_model_t;
    for (int c = 0; c < F.cols; ++c)
        for (int r = 0; r < 3; ++r) F.at<float>(r, c) += eye.head_t.at<float>(r);
    eye.leye_pos = (Column(F, 0) + Column(F, 1)) / 2.0f;
    eye.reye_pos = (Column(F, 2) + Column(F, 3)) / 2.0f;
    get_normalized_eye(frame, eye.leye_pos, R, eye.leye_img, eye.leye_headpose, eye.leye_conv);
    get_normalized_eye(frame, eye.reye_pos, R, eye.reye_img, eye.reye_headpose, eye.reye_conv);
    return 0;
}

int Facenormalizer::get_normalized_eye(const cv::Mat& frame, const cv::Point3f& c, const cv::Mat& R, cv::Mat& image,
                                       cv::Mat& headpose, cv::Mat& conv) {
    const float d = Norm(c);
    const cv::Matx33f camN(960, 0, 48, 0, 960, 35, 0, 0, 1);
    const cv::Matx33f S(1, 0, 0, 0, 1, 0, 0, 0, 360.0f / d);
    const cv::Vec3f z(c.x / d, c.y / d, c.z / d);
    const cv::Vec3f xHead(R.at<float>(0, 0), R.at<float>(1, 0), R.at<float>(2, 0));
    const cv::Vec3f down = cv::normalize(z.cross(xHead));
    const cv::Vec3f right = cv::normalize(down.cross(z));
    const cv::Matx33f Rn(right[0], right[1], right[2], down[0], down[1], down[2], z[0], z[1], z[2]);
    const cv::Matx33f M = S * Rn;
    const cv::Matx33f W = camN * M * cv::Matx33f(m_camera).inv();
    cv::warpPerspective(frame, image, cv::Mat(W), cv::Size(96, 70), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                        cv::Scalar::all(0));
    const cv::Vec3f euler = rotationMatrixToEulerAngles(cv::Mat(M * cv::Matx33f(R)));
    headpose = (cv::Mat_<float>(1, 2) << euler[0], euler[1]);
    conv = cv::Mat(M).clone();
    return 0;
}

int Facenormalizer::convert_gaze(const cv::Point2f& angles, const cv::Mat& conv, cv::Point3f& out, bool mirror) {
    cv::Point3f g = gaze_ang2vec(angles);
    if (mirror) g.x = -g.x;
    const cv::Vec3f v = cv::Matx33f(conv).inv() * cv::Vec3f(g.x, g.y, g.z);
    const float n = static_cast<float>(cv::norm(v));
    out = cv::Point3f(v[0] / n, v[1] / n, v[2] / n);
    return 0;
}

cv::Point3f Facenormalizer::smooth_gaze(EYESTRUCT& eye) {
    const cv::Point2f a = (gaze_vec2ang(eye.leye_gaze) + gaze_vec2ang(eye.reye_gaze)) / 2.0f;
    if (eye.smooth_ang.x > 100 || std::isnan(eye.smooth_ang.x)) {
        eye.smooth_ang = a;
    } else {
        const float w = smoothing_weight(anglesloss(a, eye.smooth_ang));
        eye.smooth_ang = w * a + (1.0f - w) * eye.smooth_ang;
    }
    return gaze_ang2vec(eye.smooth_ang);
}

int Facenormalizer::converge_gaze(EYESTRUCT& eye, cv::Point3f& g, float divergence) {
    const cv::Point3f m = (eye.leye_pos + eye.reye_pos) / 2.0f;
    const cv::Point3f target = intersect_gaze(m, g);
    cv::Point3f toLeft = target - eye.leye_pos, toRight = target - eye.reye_pos;
    eye.leye_gaze = transfer_gaze(toLeft, g, divergence);
    eye.reye_gaze = transfer_gaze(toRight, g, divergence);
    return 0;
}

cv::Point2f Facenormalizer::get_gaze_end2d(const cv::Point3f& start, const cv::Point3f& g, float gazeLength) const {
    const float L = gazeLength > 0 ? gazeLength : 400.0f;
    const float s = std::min((std::fabs(start.z) - 10.0f) / (std::fabs(g.z) + 1e-6f), L);
    return project2d(m_camera, start + s * g);
}

int Facenormalizer::get_gaze_end(const std::vector<cv::Point2f>& pts, EYESTRUCT& eye, AIGazeInfoBase& entry,
                                 int width, int height, float gazeLength) {
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    const bool edgeMode = !(gazeLength > 0);
    const cv::Point3f start = (eye.leye_pos + eye.reye_pos) / 2.0f;
    const cv::Point3f g(entry.mid_gaze[0], entry.mid_gaze[1], entry.mid_gaze[2]);
    const cv::Point2f t = (pts[0] + pts[1]) / 2.0f, m = (pts[2] + pts[3]) / 2.0f, u = (t + m) / 2.0f;
    cv::Point2f p = get_gaze_end2d(start, g, gazeLength);
    if (start.z == 0.0f || !std::isfinite(p.x) || !std::isfinite(p.y)) {
        // A midpoint at depth 0 has no projection: the previous end holds
        // for this frame.
        p = eye.prev_end2d;
    } else {
        if (!(p.x >= 0 && p.x < W && p.y >= 0 && p.y < H)) p = get_edge_point_from_ref(u, p, u, W, H);
        if (edgeMode) p = get_edge_point_from_ref(u, p, u, W, H);
        const float d1 = Norm(p - u), d2 = Norm(p - eye.prev_end2d);
        float w = 1.0f / (std::exp(0.015f * d1 - 0.1f * d2) + 1.0f);
        if (std::isnan(w)) {
            VorpaLog("anan w\n");
            w = 0.0f;
        }
        p = w * p + (1.0f - w) * eye.prev_end2d;
        eye.prev_end2d = p;
    }
    cv::Point2f left, right;
    if (!edgeMode) {
        left = get_end_point_from_ref(u, p, t, W, H);
        right = get_end_point_from_ref(u, p, m, W, H);
    } else {
        get_edge_2point_from_ref(u, p, t, m, W, H, left, right);
    }
    // Every end the caller gets lies on a pixel of the frame: the forms
    // above may leave one on the far edge (x = W or y = H) or, when nothing
    // lies ahead, at a reference outside the frame.
    for (cv::Point2f* end : {&left, &right}) {
        end->x = std::clamp(std::isfinite(end->x) ? end->x : 0.0f, 0.0f, std::max(W - 1.0f, 0.0f));
        end->y = std::clamp(std::isfinite(end->y) ? end->y : 0.0f, 0.0f, std::max(H - 1.0f, 0.0f));
    }
    point2array(t, entry.leye_pos2d);
    point2array(m, entry.reye_pos2d);
    point2array(left, entry.leye_gaze2d);
    point2array(right, entry.reye_gaze2d);
    return 0;
}

}  // namespace gaze_estimation
}  // namespace module
}  // namespace vorpa
