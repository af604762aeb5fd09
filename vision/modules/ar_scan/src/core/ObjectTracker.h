#pragma once
// Follows a found target from frame to frame: forward-backward pyramidal
// optical flow of up to 100 corners and one homography per frame.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>


namespace vorpa {
namespace arscan_common {
class Feature2DPackage;
}

namespace grid {

// 3 by N doubles: x, y and 1.
cv::Mat TransPointVecToMatHom(const std::vector<cv::Point2f>& points);
// Each point through the homography, divided by its third component.
std::vector<cv::Point2f> CalcAffineTransformPoints(const std::vector<cv::Point2f>& points, const cv::Mat& H);

class ObjectTracker {
public:
    static constexpr int kMaxCorners = 100;
    static constexpr double kMinDistance = 5.0;
    static constexpr double kMaxBackwardError = 10.0;
    static constexpr double kMaxMove = 100.0;

    ObjectTracker();
    // Copies copy every member, the feature package included.
    ObjectTracker(const ObjectTracker& other);
    ObjectTracker& operator=(const ObjectTracker& other);
    ObjectTracker(ObjectTracker&&) noexcept;
    ObjectTracker& operator=(ObjectTracker&&) noexcept;
    ~ObjectTracker();

    // Outline: top-left, bottom-left, bottom-right, top-right.
    void StartTracking(const cv::Mat& image, const std::vector<cv::Point2f>& outline);
    bool OnTracking(const cv::Mat& image);

    void SetImgIdx(int index) { target_index_ = index; }
    int GetImgIdx() const { return target_index_; }
    void SetGlobalHomography(const cv::Mat& H) { global_homography_ = H.clone(); }
    const cv::Mat& GetGlobalHomography() const { return global_homography_; }
    std::vector<cv::Point2f> GetObjectPosition() const { return outline_; }
    const cv::Mat& GetHomographyMat() const { return frame_homography_; }
    void ClearTimeRecorder() { time_recorder_.clear(); }
    const std::map<std::string, float>& TimeRecorder() const { return time_recorder_; }

    int StepCount() const { return step_count_; }
    int MinPointCount() const { return min_point_count_; }
    const std::vector<cv::Point2f>& TrackedPoints() const { return points_; }

    // The survivors of a forward-backward flow: indices i with both status
    // bytes set, |back - start| <= 10 and |next - start| <= 100.
    static std::vector<int> KeptPoints(const std::vector<cv::Point2f>& start, const std::vector<cv::Point2f>& next,
                                       const std::vector<cv::Point2f>& back, const std::vector<uchar>& forward_status,
                                       const std::vector<uchar>& backward_status);

private:
    void AppendCorners(const cv::Mat& image);
    static void BuildPyramid(const cv::Mat& image, std::vector<cv::Mat>& pyramid);

    int step_count_ = 0;
    std::unique_ptr<arscan_common::Feature2DPackage> features_;
    int max_corners_ = kMaxCorners;
    double min_distance_ = kMinDistance;
    cv::Mat previous_image_;
    std::vector<cv::Point2f> points_;
    std::vector<cv::Point2f> outline_;
    std::vector<uchar> status_;
    std::vector<cv::Mat> previous_pyramid_;
    std::vector<cv::Mat> current_pyramid_;
    cv::Mat frame_homography_;
    cv::Mat global_homography_;
    int target_index_ = -1;
    int min_point_count_ = 0;
    std::map<std::string, float> time_recorder_;
};

}  // namespace grid
}  // namespace vorpa
