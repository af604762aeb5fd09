#include "vision/modules/ar_scan/src/core/ObjectTracker.h"

#include <cmath>

#include <opencv2/calib3d.hpp>
#include <opencv2/video/tracking.hpp>

#include "vision/modules/ar_scan/src/common/Feature2DPackage.h"
#include "vision/modules/ar_scan/src/common/MsTimer.h"

namespace vorpa {
namespace grid {

namespace {

const cv::Size kWindow(21, 21);
constexpr int kLevels = 3;

double distance(const cv::Point2f& a, const cv::Point2f& b) {
    const double dx = double(a.x) - double(b.x);
    const double dy = double(a.y) - double(b.y);
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

cv::Mat TransPointVecToMatHom(const std::vector<cv::Point2f>& points) {
    cv::Mat m(3, int(points.size()), CV_64F);
    for (int i = 0; i < m.cols; ++i) {
        m.at<double>(0, i) = points[size_t(i)].x;
        m.at<double>(1, i) = points[size_t(i)].y;
        m.at<double>(2, i) = 1.0;
    }
    return m;
}

std::vector<cv::Point2f> CalcAffineTransformPoints(const std::vector<cv::Point2f>& points, const cv::Mat& H) {
    std::vector<cv::Point2f> out;
    if (points.empty() || H.rows != 3 || H.cols != 3) return out;
    cv::Mat h;
    H.convertTo(h, CV_64F);
    const cv::Mat q = h * TransPointVecToMatHom(points);
    out.reserve(points.size());
    for (int i = 0; i < q.cols; ++i) {
        const double w = q.at<double>(2, i);
        out.emplace_back(float(q.at<double>(0, i) / w), float(q.at<double>(1, i) / w));
    }
    return out;
}

ObjectTracker::ObjectTracker() : features_(std::make_unique<arscan_common::Feature2DPackage>()) {
    features_->SetDetector("FAST", 0, 10);
}

ObjectTracker::ObjectTracker(const ObjectTracker& other)
    : step_count_(other.step_count_),
      features_(std::make_unique<arscan_common::Feature2DPackage>(*other.features_)),
      max_corners_(other.max_corners_),
      min_distance_(other.min_distance_),
      previous_image_(other.previous_image_.clone()),
      points_(other.points_),
      outline_(other.outline_),
      status_(other.status_),
      frame_homography_(other.frame_homography_.clone()),
      global_homography_(other.global_homography_.clone()),
      target_index_(other.target_index_),
      min_point_count_(other.min_point_count_),
      time_recorder_(other.time_recorder_) {
    for (const cv::Mat& m : other.previous_pyramid_) previous_pyramid_.push_back(m.clone());
    for (const cv::Mat& m : other.current_pyramid_) current_pyramid_.push_back(m.clone());
}

ObjectTracker& ObjectTracker::operator=(const ObjectTracker& other) {
    if (this != &other) *this = ObjectTracker(other);
    return *this;
}

ObjectTracker::ObjectTracker(ObjectTracker&&) noexcept = default;
ObjectTracker& ObjectTracker::operator=(ObjectTracker&&) noexcept = default;
ObjectTracker::~ObjectTracker() = default;

void ObjectTracker::BuildPyramid(const cv::Mat& image, std::vector<cv::Mat>& pyramid) {
    cv::buildOpticalFlowPyramid(image, pyramid, kWindow, kLevels, true, cv::BORDER_REFLECT_101, cv::BORDER_CONSTANT,
                                true);
}

void ObjectTracker::AppendCorners(const cv::Mat& image) {
    std::vector<cv::KeyPoint> keypoints;
    features_->Detect(image, keypoints);
    const std::vector<cv::KeyPoint> selected = features_->SelectCorners(
        {}, keypoints, max_corners_, image.cols, image.rows, int(min_distance_));
    for (const cv::KeyPoint& k : selected) points_.push_back(k.pt);
}

void ObjectTracker::StartTracking(const cv::Mat& image, const std::vector<cv::Point2f>& outline) {
    // Points of an earlier, lost run sit at stale positions: start afresh.
    points_.clear();
    AppendCorners(image);
    previous_pyramid_.clear();
    previous_image_ = image.clone();
    outline_ = outline;
    min_point_count_ = int(points_.size()) / 3;
    status_.clear();
    step_count_ = 0;
}

std::vector<int> ObjectTracker::KeptPoints(const std::vector<cv::Point2f>& start, const std::vector<cv::Point2f>& next,
                                           const std::vector<cv::Point2f>& back,
                                           const std::vector<uchar>& forward_status,
                                           const std::vector<uchar>& backward_status) {
    std::vector<int> kept;
    for (size_t i = 0; i < start.size(); ++i) {
        if (i >= next.size() || i >= back.size() || i >= forward_status.size() || i >= backward_status.size())
            break;
        if (!forward_status[i] || !backward_status[i]) continue;
        if (distance(back[i], start[i]) > kMaxBackwardError) continue;
        if (distance(next[i], start[i]) > kMaxMove) continue;
        kept.push_back(int(i));
    }
    return kept;
}

bool ObjectTracker::OnTracking(const cv::Mat& image) {
    ++step_count_;
    if (points_.empty() || image.empty()) return false;
    if (previous_pyramid_.empty()) BuildPyramid(previous_image_, previous_pyramid_);
    if (1.5 * min_point_count_ > double(points_.size())) AppendCorners(image);

    arscan_common::MsTimer timer;
    BuildPyramid(image, current_pyramid_);
    time_recorder_["Build OFP"] = timer.Stop();

    timer.Restart();
    const cv::TermCriteria criteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30, 0.01);
    std::vector<cv::Point2f> next, back;
    std::vector<uchar> back_status;
    std::vector<float> error;
    cv::calcOpticalFlowPyrLK(previous_pyramid_, current_pyramid_, points_, next, status_, error, kWindow, kLevels,
                             criteria, cv::OPTFLOW_LK_GET_MIN_EIGENVALS, 0.001);
    cv::calcOpticalFlowPyrLK(current_pyramid_, previous_pyramid_, next, back, back_status, error, kWindow, kLevels,
                             criteria, cv::OPTFLOW_LK_GET_MIN_EIGENVALS, 0.001);
    const std::vector<int> kept = KeptPoints(points_, next, back, status_, back_status);
    time_recorder_["Track OFP"] = timer.Stop();
    if (int(kept.size()) < min_point_count_ || kept.size() < 4) return false;

    std::vector<cv::Point2f> from, to;
    for (int i : kept) {
        from.push_back(points_[size_t(i)]);
        to.push_back(next[size_t(i)]);
    }
    frame_homography_ = cv::findHomography(from, to, cv::RANSAC, 5.0, cv::noArray(), 300, 0.995);
    if (frame_homography_.empty() || cv::countNonZero(frame_homography_) == 0) return false;

    outline_ = CalcAffineTransformPoints(outline_, frame_homography_);
    previous_image_ = image.clone();
    std::swap(previous_pyramid_, current_pyramid_);
    points_ = to;
    if (global_homography_.rows == 3 && global_homography_.cols == 3) {
        cv::Mat g;
        global_homography_.convertTo(g, CV_64F);
        global_homography_ = frame_homography_ * g;
    } else {
        global_homography_ = frame_homography_.clone();
    }
    return true;
}

}  // namespace grid
}  // namespace vorpa
