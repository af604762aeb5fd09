#pragma once
// The AR scan's per-frame state machine: searching through candidate
// windows, matching and narrowing around a voted target, confirming a raw
// then a refined homography, and tracking.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/ar_scan/src/common/MsTimer.h"
#include "vision/modules/ar_scan/src/core/ObjectTracker.h"
#include "vision/modules/ar_scan/src/core/TemplateMatcher.h"

namespace vorpa {
namespace grid {

class GridManagement {
public:
    static constexpr int kMaxTrackingSteps = 300;
    static constexpr int kTrackedCount = 666;

    explicit GridManagement(const TemplateMatcher& matcher);

    void SetMatSize();
    void BuildCandidatesGrid();
    void SetObjectTracker(const ObjectTracker& tracker);
    void InitSearchState();
    void ResetSearchState();
    cv::Rect GetNextCandidates();
    void UpdateSearchRect(const cv::Rect& rect);

    MatcherResult GridMatch(const cv::Mat& image);

    bool IsTrack() const { return track_; }
    bool IsMatch() const { return match_; }
    bool IsRefine() const { return refine_; }
    cv::Rect GetPrevRect() const { return prev_rect_; }
    cv::Rect GetSearchRect() const { return search_rect_; }
    std::vector<cv::Point2f> GetObjectPosition() const { return tracker_.GetObjectPosition(); }
    bool IsCurentGridValid() const;

    cv::Rect GetCropRect(const cv::Rect& rect) const;
    cv::Rect GetFocusRect(int count) const;
    cv::Rect GetFocusRect(const MatcherResult& result) const;
    cv::Point2f GetPointsFromRect(const cv::Point2f& point) const;
    std::vector<cv::KeyPoint> GetKeyPointsFromCurRect(std::vector<cv::KeyPoint>& keypoints) const;
    static std::vector<cv::Point2f> GetBoundary(const cv::Mat& H, const cv::Size& size);
    static cv::Rect GetRectFromBoundary(const std::vector<cv::Point2f>& points, float scale);
    static bool IsHomographyValid(const std::vector<cv::Point2f>& points);
    void ZoomInInliersPoints(const std::vector<cv::Point2f>& points);
    void ZoomInInliersPoints(const std::vector<cv::Point2f>& points, float scale);
    void ZoomInGrid(const MatcherResult& result);

    void ClearTimeRecorder();
    const std::map<std::string, float>& TimeRecorder() const { return time_recorder_; }
    TemplateMatcher& Matcher() { return *matcher_; }
    ObjectTracker& Tracker() { return tracker_; }
    const std::vector<cv::Rect>& Candidates() const { return candidates_; }
    int InvalidOutlineCount() const { return invalid_count_; }
    const cv::Mat& LastHomography() const { return homography_; }

private:
    std::unique_ptr<TemplateMatcher> matcher_;
    ObjectTracker tracker_;
    bool match_ = false;
    bool track_ = false;
    bool refine_ = false;
    cv::Rect search_rect_;
    cv::Rect prev_rect_;
    int W_ = 360;
    int H_ = 480;
    int min_area_ = 0;
    std::vector<cv::Rect> candidates_;
    int candidate_index_ = 0;
    int start_match_threshold_ = 5;
    int keep_match_threshold_ = 8;
    int homography_threshold_ = 12;
    int last_raw_index_ = -1;
    int invalid_count_ = 0;
    cv::Mat homography_;
    arscan_common::MsTimer timer_;
    bool timer_first_ = true;
    std::map<std::string, float> time_recorder_;
};

}  // namespace grid
}  // namespace vorpa
