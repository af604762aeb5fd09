#pragma once
// Votes which trained target a search window shows (bag-of-words database)
// and fits the winner's homography into the algorithm image.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>


namespace vorpa {
namespace arscan_common {
class Feature2DPackage;
}
namespace DBoW3 {
class Vocabulary;
class Database;
struct query_result_instance;
}  // namespace DBoW3

namespace grid {

struct MatcherResult {
    std::vector<cv::KeyPoint> query_keypoints;
    std::vector<cv::KeyPoint> matched_keypoints;
    cv::Mat query_descriptors;
    std::vector<std::vector<cv::DMatch>> good_matches;
    int32_t matched_max_idx = -1;
    // -1: no winner; 666: the result of a tracking step.
    int32_t matched_count = -1;
    cv::Rect target_rect;
};

class TemplateMatcher {
public:
    static constexpr int kMinKeypoints = 51;
    static constexpr int kGoodDistance = 80;

    TemplateMatcher();
    TemplateMatcher(const TemplateMatcher&) = default;
    TemplateMatcher& operator=(const TemplateMatcher&) = default;
    virtual ~TemplateMatcher();

    // A copy of this matcher (sharing the vocabulary and the database).
    virtual std::unique_ptr<TemplateMatcher> Clone() const;

    // False without a model buffer.  Throws std::runtime_error for a model or
    // vocabulary that cannot be read or whose descriptors are not the 32-byte
    // binary rows the matcher's ORB produces.
    bool BuildModel(const char* model, unsigned int model_size, const char* voc, unsigned int voc_size,
                    std::vector<std::string>& names);

    virtual MatcherResult Match(const cv::Mat& window);
    // The vote over already computed query features (steps after detection).
    MatcherResult MatchDescriptors(const std::vector<cv::KeyPoint>& keypoints, const cv::Mat& descriptors);
    // Target picture to algorithm image, or empty.
    virtual cv::Mat GetHomography(const cv::Rect& window, const cv::Size& size, bool refine);

    static cv::Point2f ConvertPointFromRectToScreen(const cv::Point2f& point, const cv::Rect& window,
                                                    const cv::Size& size);
    // The ratio test of GetHomography: pairs with two neighbours, d1 <= 100
    // and d1 / d2 < 0.9, best ratio first, at most 50.
    static std::vector<cv::DMatch> SelectPairs(const std::vector<std::vector<cv::DMatch>>& knn);

    const cv::Mat& GetTrainDescriptor(int index) const;
    const std::vector<cv::KeyPoint>& GetTrainKeypoints(int index) const;
    virtual cv::Size GetTrainSizes(int index) const;
    int TargetCount() const { return int(train_sizes_.size()); }

    void ClearTimeRecorder() { time_recorder_.clear(); }
    const std::map<std::string, float>& TimeRecorder() const { return time_recorder_; }

    const MatcherResult& LastResult() const { return last_result_; }
    void SetLastResult(const MatcherResult& result) { last_result_ = result; }
    // Replaces the trained lists (tests, and models built in memory).
    void SetTrainData(const std::vector<cv::Mat>& descriptors, const std::vector<std::vector<cv::KeyPoint>>& keypoints,
                      const std::vector<cv::Size>& sizes);
    const DBoW3::Vocabulary* Vocabulary() const { return vocabulary_.get(); }

private:
    void BuildDatabase();

    // Shared by copies, like the ORB object inside it.
    std::shared_ptr<const arscan_common::Feature2DPackage> features_;
    std::vector<cv::Mat> train_despritors_;
    std::vector<std::vector<cv::KeyPoint>> train_keypoints_;
    std::vector<cv::Size> train_sizes_;
    std::vector<std::string> names_;
    MatcherResult last_result_;
    std::shared_ptr<DBoW3::Vocabulary> vocabulary_;
    std::shared_ptr<DBoW3::Database> database_;
    std::map<std::string, float> time_recorder_;
};

}  // namespace grid
}  // namespace vorpa
