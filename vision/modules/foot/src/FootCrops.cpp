#include "vision/modules/foot/src/FootCrops.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace vorpa {
namespace module {
namespace foot {

namespace {

const cv::Scalar kGrey(128, 128, 128);

// Integer bounding box corners of the points, starting from the image size
// and 0 as the crops expect.
void Bounds(const std::vector<Joint2d>& pts, cv::Size image, int& x0, int& y0, int& x1, int& y1) {
    float minx = float(image.width), miny = float(image.height), maxx = 0.0f, maxy = 0.0f;
    for (const Joint2d& p : pts) {
        minx = std::min(minx, p.x);
        miny = std::min(miny, p.y);
        maxx = std::max(maxx, p.x);
        maxy = std::max(maxy, p.y);
    }
    x0 = int(minx);
    y0 = int(miny);
    x1 = int(maxx);
    y1 = int(maxy);
}

cv::Rect Square(const cv::Rect& box, float scale) {
    const float side = float(std::max(box.width, box.height)) * scale;
    const float cx = box.x + box.width / 2.0f, cy = box.y + box.height / 2.0f;
    const int left = int(cx - side / 2), top = int(cy - side / 2);
    const int right = int(cx + side / 2), bottom = int(cy + side / 2);
    return cv::Rect(left, top, right - left, bottom - top);
}

}  // namespace

int getCropFromFoot(const cv::Mat& image, const Foot& foot, int first, int second, cv::Mat& crop, cv::Rect& box,
                    float& angle, int size, float scale) {
    const std::vector<Joint2d>& pts = foot.track_joints.empty() ? foot.joints : foot.track_joints;
    if (first < 0 || second < 0 || size_t(std::max(first, second)) >= pts.size()) return 0;
    int x0, y0, x1, y1;
    Bounds(pts, image.size(), x0, y0, x1, y1);
    const int w = x1 - x0, h = y1 - y0;
    const int side = int(float(std::max(w, h)) * scale);
    const int left = x0 + w / 2 - side / 2, top = y0 + h / 2 - side / 2;

    const float dx = pts[size_t(second)].x - pts[size_t(first)].x;
    const float dy = pts[size_t(second)].y - pts[size_t(first)].y;
    const float len = std::sqrt(dx * dx + dy * dy);
    float theta = 0.0f;
    if (len > 0.0f) {
        const float c = std::acos(std::max(-1.0f, std::min(1.0f, dx / len)));
        theta = pts[size_t(first)].y >= pts[size_t(second)].y ? c : float(2.0 * CV_PI) - c;
    }
    angle = float(90.0 - theta * 180.0 / CV_PI);
    box = cv::Rect(left, top, side, side);

    // translate, scale to the output, then turn about the output centre
    const double s = side > 0 ? double(size) / side : 1.0;
    cv::Mat st = (cv::Mat_<double>(3, 3) << s, 0, -left * s, 0, s, -top * s, 0, 0, 1);
    cv::Mat rot = cv::getRotationMatrix2D(cv::Point2f(float(size / 2), float(size / 2)), angle, 1.0);
    cv::Mat m = rot * st;
    cv::warpAffine(image, crop, m, cv::Size(size, size), cv::INTER_LINEAR, cv::BORDER_CONSTANT, kGrey);
    return 0;
}

int getPadCropFromBox(const cv::Mat& image, const cv::Rect& box, cv::Mat& crop, cv::Rect& square, int size,
                      float scale) {
    square = Square(box, scale);
    const int side = std::max(1, std::max(box.width, box.height));
    cv::Mat canvas(side, side, image.type(), kGrey);
    const cv::Rect inside = box & cv::Rect(0, 0, image.cols, image.rows);
    if (inside.area() > 0) {
        cv::Rect dst(inside.x - square.x, inside.y - square.y, inside.width, inside.height);
        const cv::Rect clipped = dst & cv::Rect(0, 0, side, side);
        if (clipped.area() > 0) {
            const cv::Rect src(inside.x + (clipped.x - dst.x), inside.y + (clipped.y - dst.y), clipped.width,
                               clipped.height);
            image(src).copyTo(canvas(clipped));
        }
    }
    cv::resize(canvas, crop, cv::Size(size, size), 0, 0, cv::INTER_LINEAR);
    return 0;
}

int getCropFromBox(const cv::Mat& image, const cv::Rect& box, cv::Mat& crop, cv::Rect& square, int size,
                   float scale) {
    square = Square(box, scale);
    cv::Mat canvas(std::max(1, square.height), std::max(1, square.width), image.type(), kGrey);
    const cv::Rect inside = square & cv::Rect(0, 0, image.cols, image.rows);
    if (inside.area() > 0) image(inside).copyTo(canvas(cv::Rect(inside.x - square.x, inside.y - square.y,
                                                                inside.width, inside.height)));
    cv::resize(canvas, crop, cv::Size(size, size), 0, 0, cv::INTER_LINEAR);
    return 0;
}

int getExpandCropFromFoot(const cv::Mat& image, const Foot& foot, cv::Mat& crop, cv::Rect& square, int size,
                          float scale) {
    int x0, y0, x1, y1;
    Bounds(foot.joints, image.size(), x0, y0, x1, y1);
    return getCropFromBox(image, cv::Rect(x0, y0, x1 - x0, y1 - y0), crop, square, size, scale);
}

void rotate_joints2d(std::vector<Joint2d>& points, cv::Size cropSize, float angle) {
    const cv::Mat r =
        cv::getRotationMatrix2D(cv::Point2f(float(cropSize.width / 2), float(cropSize.height / 2)), -angle, 1.0);
    for (Joint2d& p : points) {
        const double x = r.at<double>(0, 0) * p.x + r.at<double>(0, 1) * p.y + r.at<double>(0, 2);
        const double y = r.at<double>(1, 0) * p.x + r.at<double>(1, 1) * p.y + r.at<double>(1, 2);
        p.x = float(x);
        p.y = float(y);
    }
}

void map_joints2d_to_img(std::vector<Joint2d>& points, const cv::Rect& box, cv::Size cropSize) {
    for (Joint2d& p : points) {
        p.x = p.x * box.width / cropSize.width + box.x;
        p.y = p.y * box.height / cropSize.height + box.y;
    }
}

cv::Rect get_foot_box(const std::vector<Joint2d>& joints) {
    if (joints.empty()) return cv::Rect();
    float minx = joints[0].x, miny = joints[0].y, maxx = minx, maxy = miny;
    for (const Joint2d& p : joints) {
        minx = std::min(minx, p.x);
        miny = std::min(miny, p.y);
        maxx = std::max(maxx, p.x);
        maxy = std::max(maxy, p.y);
    }
    return cv::Rect(int(minx), int(miny), std::max(0, int(1 + maxx - minx)), std::max(0, int(1 + maxy - miny)));
}

float getConvexHullIoU(const Foot& a, const Foot& b, cv::Size image, int factor) {
    const cv::Size small(std::max(1, image.width / factor), std::max(1, image.height / factor));
    auto draw = [&](const Foot& f) {
        cv::Mat m = cv::Mat::zeros(small, CV_8UC1);
        std::vector<cv::Point> pts;
        for (const Joint2d& p : f.joints) pts.emplace_back(int(p.x / factor), int(p.y / factor));
        if (pts.empty()) return m;
        std::vector<cv::Point> hull;
        cv::convexHull(pts, hull);
        cv::fillConvexPoly(m, hull, cv::Scalar(1));
        return m;
    };
    const cv::Mat ma = draw(a), mb = draw(b);
    const int areaA = cv::countNonZero(ma), areaB = cv::countNonZero(mb);
    const int smaller = std::min(areaA, areaB);
    if (smaller == 0) return 0.0f;
    cv::Mat both;
    cv::bitwise_and(ma, mb, both);
    return float(cv::countNonZero(both)) / float(smaller);
}

}  // namespace foot
}  // namespace module
}  // namespace vorpa
