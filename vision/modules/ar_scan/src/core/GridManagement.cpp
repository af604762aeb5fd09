#include "vision/modules/ar_scan/src/core/GridManagement.h"

#include <algorithm>
#include <cstdio>

#include <opencv2/core.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/modules/ar_scan/src/common/HomographyFunction.h"
#include "vision/modules/ar_scan/src/core/ImageHandler.h"

namespace vorpa {
namespace grid {

GridManagement::GridManagement(const TemplateMatcher& matcher) : matcher_(matcher.Clone()) {}

void GridManagement::SetMatSize() {
    W_ = ImageHandler::kAlgorithmWidth;
    H_ = ImageHandler::kAlgorithmHeight;
    min_area_ = 0;
}

void GridManagement::BuildCandidatesGrid() {
    const int W = W_, H = H_;
    candidates_ = {cv::Rect(0, 0, W, H),
                   cv::Rect(W / 4, H / 4, W / 2, H / 2),
                   cv::Rect(W / 3, H / 3, W / 3, H / 3),
                   cv::Rect(3 * W / 8, 3 * H / 8, W / 4, H / 4),
                   cv::Rect(W / 4, H / 4, W / 3, H / 3),
                   cv::Rect(5 * W / 12, H / 4, W / 3, H / 3),
                   cv::Rect(W / 4, 5 * H / 12, W / 3, H / 3),
                   cv::Rect(5 * W / 12, 5 * H / 12, W / 3, H / 3)};
    candidate_index_ = 0;
}

void GridManagement::SetObjectTracker(const ObjectTracker& tracker) { tracker_ = tracker; }

void GridManagement::InitSearchState() {
    ResetSearchState();
    candidate_index_ = 0;
    timer_.Restart();
    timer_first_ = true;
}

void GridManagement::ResetSearchState() {
    search_rect_ = cv::Rect(0, 0, W_, H_);
    match_ = false;
    track_ = false;
    refine_ = false;
}

cv::Rect GridManagement::GetNextCandidates() {
    if (candidates_.empty()) BuildCandidatesGrid();
    candidate_index_ = (candidate_index_ + 1) % int(candidates_.size());
    return candidates_[size_t(candidate_index_)];
}

void GridManagement::UpdateSearchRect(const cv::Rect& r) {
    prev_rect_ = search_rect_;
    const int x = std::max(r.x, 0);
    const int y = std::max(r.y, 0);
    const int right = r.x + r.width < W_ ? r.x + r.width : W_ - 1;
    const int bottom = r.y + r.height < H_ ? r.y + r.height : H_ - 1;
    search_rect_ = cv::Rect(x, y, right - x, bottom - y);
}

bool GridManagement::IsCurentGridValid() const {
    return search_rect_.x >= 0 && search_rect_.y >= 0 && search_rect_.height > 0 && search_rect_.width > 0;
}

cv::Rect GridManagement::GetCropRect(const cv::Rect& r) const {
    const int x = std::max(r.x, 0);
    const int y = std::max(r.y, 0);
    return cv::Rect(x, y, std::min(W_ - x, r.width), std::min(H_ - y, r.height));
}

cv::Point2f GridManagement::GetPointsFromRect(const cv::Point2f& point) const {
    return TemplateMatcher::ConvertPointFromRectToScreen(point, search_rect_, cv::Size(W_, H_));
}

std::vector<cv::KeyPoint> GridManagement::GetKeyPointsFromCurRect(std::vector<cv::KeyPoint>& keypoints) const {
    for (cv::KeyPoint& k : keypoints) k.pt = GetPointsFromRect(k.pt);
    return keypoints;
}

std::vector<cv::Point2f> GridManagement::GetBoundary(const cv::Mat& H, const cv::Size& size) {
    std::vector<cv::Point2f> out;
    if (H.empty()) return out;
    const float w = float(size.width - 1);
    const float h = float(size.height - 1);
    const std::vector<cv::Point2f> corners = {{0, 0}, {0, h}, {w, h}, {w, 0}};
    cv::perspectiveTransform(corners, out, H);
    return out;
}

cv::Rect GridManagement::GetRectFromBoundary(const std::vector<cv::Point2f>& points, float scale) {
    CV_Assert(points.size() == 4);
    float min_x = points[0].x, max_x = points[0].x, min_y = points[0].y, max_y = points[0].y;
    for (const cv::Point2f& p : points) {
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    const int x0 = int(min_x), x1 = int(max_x), y0 = int(min_y), y1 = int(max_y);
    const int cx = (x1 + x0) / 2;
    const int cy = (y1 + y0) / 2;
    const int w = int(float(x1 - x0) * scale);
    const int h = int(float(y1 - y0) * scale);
    return cv::Rect(cx - w / 2, cy - h / 2, w, h);
}

bool GridManagement::IsHomographyValid(const std::vector<cv::Point2f>& points) {
    if (points.size() != 4) return false;
    return arscan_common::HomographyFunction::checkRectShape(points) &&
           arscan_common::HomographyFunction::checkRectSharpCorner(points, 40.0f);
}

void GridManagement::ZoomInInliersPoints(const std::vector<cv::Point2f>& points, float scale) {
    const cv::Rect r = GetRectFromBoundary(points, scale);
    if (int64_t(r.width) * r.height > min_area_) UpdateSearchRect(GetCropRect(r));
}

void GridManagement::ZoomInInliersPoints(const std::vector<cv::Point2f>& points) { ZoomInInliersPoints(points, 1.1f); }

cv::Rect GridManagement::GetFocusRect(int count) const {
    const int m = count < 8 ? 4 : (count < 10 ? 3 : 2);
    const cv::Rect& r = search_rect_;
    const int w = std::min(r.width - 2 * m, W_ - r.x - m);
    const int h = std::min(int(int64_t(H_) * (r.width - 2 * m) / W_), H_ - m - r.y);
    return cv::Rect(r.x + m, r.y + m, w, h);
}

cv::Rect GridManagement::GetFocusRect(const MatcherResult& result) const {
    int min_x = 9999, min_y = 9999, max_x = -1, max_y = -1;
    for (const auto& list : result.good_matches) {
        if (list.empty()) continue;
        const int q = list.front().queryIdx;
        if (q < 0 || size_t(q) >= result.query_keypoints.size()) continue;
        const cv::Point2f p = GetPointsFromRect(result.query_keypoints[size_t(q)].pt);
        min_x = std::min(min_x, int(p.x));
        min_y = std::min(min_y, int(p.y));
        max_x = std::max(max_x, int(p.x));
        max_y = std::max(max_y, int(p.y));
    }
    const cv::Rect& r = search_rect_;
    const int dx = (max_x - min_x) / 4;
    const int dy = (max_y - min_y) / 4;
    const int x0 = std::max({min_x - dx, 0, r.x});
    const int x1 = std::min({max_x + dx, W_, r.x + r.width});
    const int y0 = std::max({min_y - dy, 0, r.y});
    const int y1 = std::min({max_y + dy, H_, r.y + r.height});
    return cv::Rect(x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
}

void GridManagement::ZoomInGrid(const MatcherResult& result) {
    const cv::Rect f1 = GetFocusRect(result.matched_count);
    if (int64_t(f1.width) * f1.height >= min_area_) {
        UpdateSearchRect(f1);
        const cv::Rect f2 = GetFocusRect(result);
        if (int64_t(f2.width) * f2.height >= min_area_) {
            UpdateSearchRect(f2);
            return;
        }
    }
    ResetSearchState();
    UpdateSearchRect(GetNextCandidates());
}

void GridManagement::ClearTimeRecorder() {
    time_recorder_.clear();
    matcher_->ClearTimeRecorder();
    tracker_.ClearTimeRecorder();
}

MatcherResult GridManagement::GridMatch(const cv::Mat& image) {
    MatcherResult R;
    if (!IsCurentGridValid()) {
        ResetSearchState();
        UpdateSearchRect(GetNextCandidates());
        if (IsVisionVerbose())
            std::printf("!IsCurentGridValid, ResetSearchState and UpdateSearchRect to GetNextCandidates");
        return R;
    }
    const cv::Mat window = ImageHandler::ImageMinLengthResize(image(search_rect_ & cv::Rect(0, 0, image.cols, image.rows)), W_);
    if (timer_first_) {
        timer_ = arscan_common::MsTimer();
        timer_first_ = false;
    } else {
        timer_.StartFromPause();
    }

    if (track_) {
        arscan_common::MsTimer stage;
        const bool followed = tracker_.OnTracking(image);
        homography_ = tracker_.GetHomographyMat();
        time_recorder_["tracking"] = stage.Stop();
        if (tracker_.StepCount() > kMaxTrackingSteps || !followed) {
            track_ = false;
            refine_ = false;
        } else {
            const std::vector<cv::Point2f> corners = tracker_.GetObjectPosition();
            if (IsHomographyValid(corners)) {
                ZoomInInliersPoints(corners, 1.4f);
                R.matched_max_idx = tracker_.GetImgIdx();
                R.matched_count = kTrackedCount;
            } else {
                track_ = false;
                refine_ = false;
            }
        }
        if (!track_) {
            time_recorder_.erase("All matching time");
            timer_.Restart();
        }
    } else if (match_) {
        arscan_common::MsTimer stage;
        R = matcher_->Match(window);
        GetKeyPointsFromCurRect(R.matched_keypoints);
        time_recorder_["matching"] = stage.Stop();
        if (R.matched_count < keep_match_threshold_) {
            ResetSearchState();
            UpdateSearchRect(GetNextCandidates());
        } else if (R.matched_count > homography_threshold_) {
            if (refine_) R.matched_max_idx = last_raw_index_;
            stage.Restart();
            const cv::Mat H = matcher_->GetHomography(search_rect_, cv::Size(W_, H_), refine_);
            if (refine_) {
                time_recorder_["get better homography"] = stage.Stop();
            } else {
                time_recorder_["get raw homography"] = stage.Stop();
                last_raw_index_ = R.matched_max_idx;
            }
            homography_ = H;
            if (H.empty()) {
                refine_ = false;
            } else {
                const std::vector<cv::Point2f> outline = GetBoundary(H, matcher_->GetTrainSizes(R.matched_max_idx));
                if (IsHomographyValid(outline)) {
                    R.target_rect = GetRectFromBoundary(outline, 1.1f);
                    ZoomInInliersPoints(outline);
                    if (!refine_) {
                        refine_ = true;
                        time_recorder_["All matching time"] = timer_.Stop();
                    } else {
                        tracker_.StartTracking(image, outline);
                        tracker_.SetImgIdx(R.matched_max_idx);
                        tracker_.SetGlobalHomography(H);
                        track_ = true;
                    }
                } else {
                    refine_ = false;
                    if (++invalid_count_ >= 2) {
                        invalid_count_ = 0;
                        ResetSearchState();
                        UpdateSearchRect(GetNextCandidates());
                    }
                    ZoomInGrid(R);
                }
            }
        } else {
            ZoomInGrid(R);
        }
    } else {
        R = matcher_->Match(window);
        if (R.matched_count < start_match_threshold_) {
            UpdateSearchRect(GetNextCandidates());
        } else {
            ZoomInGrid(R);
            match_ = true;
        }
    }
    timer_.Pause();
    return R;
}

}  // namespace grid
}  // namespace vorpa
