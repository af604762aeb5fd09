#include "vision/modules/foot/src/ShoeMask.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/modules/foot/src/FootPose.h"

namespace vorpa {
namespace module {
namespace foot {

namespace {

constexpr int kMaskSide = 160;

cv::Point3f Transform(const float t[12], const cv::Point3f& p) {
    return {t[0] * p.x + t[1] * p.y + t[2] * p.z + t[3], t[4] * p.x + t[5] * p.y + t[6] * p.z + t[7],
            t[8] * p.x + t[9] * p.y + t[10] * p.z + t[11]};
}

cv::Point3f Away(const cv::Point3f& p, const cv::Point3f& from, float factor) { return from + (p - from) * factor; }

// The record's 160 x 160 mask, thresholded and stretched over the segment
// box, OR-ed into the frame-size mask where the box lies in the frame.
void Place(const uint8_t* src, double threshold, const cv::Rect& segment, const cv::Rect& clipped, cv::Mat& dst) {
    if (!src || segment.width < 1 || segment.height < 1 || clipped.area() <= 0) return;
    cv::Mat bin;
    cv::threshold(cv::Mat(kMaskSide, kMaskSide, CV_8UC1, const_cast<uint8_t*>(src)), bin, threshold, 255,
                  cv::THRESH_BINARY);
    cv::Mat sized;
    cv::resize(bin, sized, segment.size(), 0, 0, cv::INTER_LINEAR);
    const cv::Rect from(clipped.x - segment.x, clipped.y - segment.y, clipped.width, clipped.height);
    cv::Mat target = dst(clipped);
    cv::bitwise_or(target, sized(from), target);
}

void FillHull(const std::vector<cv::Point2f>& pts, cv::Mat& m) {
    std::vector<cv::Point> ip;
    for (const auto& p : pts) {
        if (std::isfinite(p.x) && std::isfinite(p.y)) ip.emplace_back(cvRound(p.x), cvRound(p.y));
    }
    if (ip.size() < 3) return;
    std::vector<cv::Point> hull;
    cv::convexHull(ip, hull);
    cv::fillConvexPoly(m, hull, cv::Scalar(255));
}

}  // namespace

void ShoeMask::getTransPoint2d(const float trans[12], const ZVKeyPoint3D* points, int count, const float u[3],
                               bool useShank, int width, int height, cv::Point2f& centre, cv::Point2f& top,
                               std::vector<cv::Point2f>& outline, std::vector<cv::Point2f>& raised) {
    std::vector<cv::Point3f> pts;
    cv::Point3f c(0, 0, 0);
    for (int i = 0; i < count; ++i) {
        pts.emplace_back(points[i].x, points[i].y, points[i].z);
        c += pts.back();
    }
    c *= 1.0f / float(count);
    pts.push_back(c);
    pts.push_back(c + cv::Point3f(0, 0, 4));
    if (!useShank) {
        const cv::Point3f from(c.x, c.y + 12, c.z + 12);
        for (int i = 0; i < count; ++i) {
            const int m = int(pts.size());
            cv::Point3f p = pts[size_t(i)] + cv::Point3f(0, 12, 12);
            if (m >= count + 7 && m <= 2 * count - 18) p = Away(p, from, 6.5f);
            pts.push_back(p);
        }
    }
    for (auto& p : pts) p = Transform(trans, p);
    if (useShank) {
        const cv::Point3f du(12 * u[0], 12 * u[1], 12 * u[2]);
        const cv::Point3f from = pts[size_t(count)] + du;
        for (int i = 0; i < count; ++i) pts.push_back(Away(pts[size_t(i)] + du, from, 2.0f));
    }
    std::vector<Joint3d> j3;
    for (const auto& p : pts) j3.push_back({p.x, p.y, p.z});
    std::vector<Joint2d> j2;
    project3DToImage(j3, j2, 5.0f, width, height);
    outline.clear();
    raised.clear();
    for (int i = 0; i < count; ++i) outline.emplace_back(j2[size_t(i)].x, j2[size_t(i)].y);
    centre = cv::Point2f(j2[size_t(count)].x, j2[size_t(count)].y);
    top = cv::Point2f(j2[size_t(count + 1)].x, j2[size_t(count + 1)].y);
    for (size_t i = size_t(count) + 2; i < j2.size(); ++i) raised.emplace_back(j2[i].x, j2[i].y);
}

void ShoeMask::calcMergedMaskes(const std::vector<cv::Point2f>& outline, std::vector<cv::Point2f> raised,
                                const FootInfo& info, const cv::Rect& box, cv::Point2f centre, bool twoFeet,
                                cv::Mat& out) {
    const cv::Size size = out.size();
    cv::Mat outlineMask = cv::Mat::zeros(size, CV_8UC1), hull = cv::Mat::zeros(size, CV_8UC1);
    std::vector<cv::Point> poly;
    for (const auto& p : outline) poly.emplace_back(cvRound(p.x), cvRound(p.y));
    if (!poly.empty()) cv::fillPoly(outlineMask, std::vector<std::vector<cv::Point>>{poly}, cv::Scalar(255));
    std::vector<cv::Point2f> withPoints = outline;
    for (const auto& k : info.key_points) withPoints.emplace_back(k.x, k.y);
    FillHull(withPoints, hull);
    if (box.area() <= 0) return;
    cv::Mat rest;
    cv::bitwise_and(m_leg(box), ~hull(box), rest);
    const int restCount = cv::countNonZero(rest), hullCount = cv::countNonZero(hull);
    if (restCount > 0 && hullCount > 0 && double(restCount) / hullCount > 0.12 && !raised.empty()) {
        cv::Point2f rc(0, 0);
        for (const auto& p : raised) rc += p;
        rc *= 1.0f / float(raised.size());
        const cv::Moments mo = cv::moments(rest >= 129, true);
        if (mo.m00 > 0) {
            const cv::Point2f g(float(mo.m10 / mo.m00) + box.x, float(mo.m01 / mo.m00) + box.y);
            const cv::Point2f dir = g - centre;
            const float len = std::hypot(dir.x, dir.y);
            if (len > 0) {
                const float dist = std::hypot(rc.x - centre.x, rc.y - centre.y);
                const cv::Point2f shift = centre + dir * (dist / len) - rc;
                for (auto& p : raised) p += shift;
            }
        }
    }
    cv::Mat work = cv::Mat::zeros(size, CV_8UC1);
    std::vector<cv::Point2f> both = outline;
    both.insert(both.end(), raised.begin(), raised.end());
    FillHull(both, work);
    cv::Mat merged;
    cv::bitwise_and(m_leg(box), work(box), merged);
    cv::bitwise_or(merged, outlineMask(box), merged);
    if (twoFeet) cv::bitwise_or(merged, m_second(box), merged);
    merged.copyTo(out(box));
}

int ShoeMask::getMask(const FootInfo& info, const ZVKeyPoint3D* points, int count, bool useShank, bool twoFeet,
                      int width, int height, uint8_t* out) {
    cv::Mat output(height, width, CV_8UC1, out);
    const cv::Rect segment(info.segment_box[0], info.segment_box[1], info.segment_box[2] - info.segment_box[0],
                           info.segment_box[3] - info.segment_box[1]);
    const cv::Rect clipped = segment & cv::Rect(0, 0, width, height);
    cv::Point2f centre, top;
    std::vector<cv::Point2f> outline, raised;
    getTransPoint2d(info.transMat, points, count, info.u_model, useShank, width, height, centre, top, outline,
                    raised);
    if (useShank) {
        std::vector<cv::Point2f> both = outline;
        both.insert(both.end(), raised.begin(), raised.end());
        FillHull(both, output);
        return VORPA_OK;
    }
    m_leg.create(height, width, CV_8UC1);
    m_second.create(height, width, CV_8UC1);
    m_leg.setTo(0);
    m_second.setTo(0);
    Place(info.segment, 105, segment, clipped, m_leg);
    Place(info.mask2, 140, segment, clipped, m_second);
    calcMergedMaskes(outline, raised, info, clipped, centre, twoFeet, output);
    return VORPA_OK;
}

}  // namespace foot
}  // namespace module
}  // namespace vorpa
