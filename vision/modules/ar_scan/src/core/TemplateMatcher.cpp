#include "vision/modules/ar_scan/src/core/TemplateMatcher.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <opencv2/calib3d.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/modules/ar_scan/src/DBoW3/Database.h"
#include "vision/modules/ar_scan/src/DBoW3/Vocabulary.h"
#include "vision/modules/ar_scan/src/common/Feature2DPackage.h"
#include "vision/modules/ar_scan/src/common/MsTimer.h"
#include "vision/modules/ar_scan/src/core/Serialization.h"

namespace vorpa {
namespace grid {

namespace {

// What the matcher's ORB computes: one row of 32 bytes per feature.
constexpr int kDescriptorBytes = 32;

bool isMatcherDescriptor(const cv::Mat& m) { return m.cols == kDescriptorBytes && m.type() == CV_8UC1; }

void verbose(const char* line) {
    if (IsVisionVerbose()) std::printf("%s", line);
}

}  // namespace

namespace {

std::shared_ptr<const arscan_common::Feature2DPackage> matcherFeatures() {
    auto features = std::make_shared<arscan_common::Feature2DPackage>();
    features->SetDetector("ORB", 400, 20);
    features->SetExtractor("ORB");
    return features;
}

}  // namespace

TemplateMatcher::TemplateMatcher()
    : features_(matcherFeatures()),
      vocabulary_(std::make_shared<DBoW3::Vocabulary>(10, 4, DBoW3::TF_IDF, DBoW3::L1_NORM)) {}

TemplateMatcher::~TemplateMatcher() = default;

std::unique_ptr<TemplateMatcher> TemplateMatcher::Clone() const { return std::make_unique<TemplateMatcher>(*this); }

bool TemplateMatcher::BuildModel(const char* model, unsigned int model_size, const char* voc, unsigned int voc_size,
                                 std::vector<std::string>& names) {
    train_despritors_.clear();
    train_keypoints_.clear();
    train_sizes_.clear();
    names_.clear();
    if (model == nullptr || model_size == 0) {
        std::printf("no model file, please check the model buffer");
        return false;
    }
    verbose("read raw data from buffer");
    Serialization::LoadFromBuffer(model, model_size, train_despritors_, train_keypoints_, train_sizes_, names_,
                                  false);
    verbose("read raw data from buffer finish");
    // The vote and the homography compare these rows with the matcher's own
    // 32-byte descriptors; rows of another size would be read past their end.
    for (const cv::Mat& d : train_despritors_) {
        if (!isMatcherDescriptor(d))
            throw std::runtime_error("TemplateMatcher::BuildModel: model descriptors are not 32-byte binary rows");
    }
    names = names_;
    if (voc != nullptr && voc_size > 0) {
        verbose("read raw voc data from buffer");
        vocabulary_->load(voc, voc_size);
        verbose("read raw voc data from buffer finish");
        for (const DBoW3::Vocabulary::Node& node : vocabulary_->getNodes()) {
            if (node.id != 0 && !isMatcherDescriptor(node.descriptor))
                throw std::runtime_error("TemplateMatcher::BuildModel: vocabulary centres are not 32-byte binary rows");
        }
    } else {
        vocabulary_->create(train_despritors_);
    }
    BuildDatabase();
    return true;
}

void TemplateMatcher::BuildDatabase() {
    database_ = std::make_shared<DBoW3::Database>(*vocabulary_, false, 0);
    for (const cv::Mat& d : train_despritors_) database_->add(d);
    for (const auto& k : train_keypoints_) database_->addKeypoints(k);
    for (const cv::Size& s : train_sizes_) database_->addSizes(s);
}

void TemplateMatcher::SetTrainData(const std::vector<cv::Mat>& descriptors,
                                   const std::vector<std::vector<cv::KeyPoint>>& keypoints,
                                   const std::vector<cv::Size>& sizes) {
    for (const cv::Mat& d : descriptors) {
        if (!isMatcherDescriptor(d))
            throw std::runtime_error("TemplateMatcher::SetTrainData: descriptors are not 32-byte binary rows");
    }
    train_despritors_ = descriptors;
    train_keypoints_ = keypoints;
    train_sizes_ = sizes;
    vocabulary_ = std::make_shared<DBoW3::Vocabulary>(10, 4, DBoW3::TF_IDF, DBoW3::L1_NORM);
    vocabulary_->create(train_despritors_);
    BuildDatabase();
}

MatcherResult TemplateMatcher::Match(const cv::Mat& window) {
    MatcherResult result;
    arscan_common::MsTimer timer;
    features_->Detect(window, result.query_keypoints);
    time_recorder_["KeyPoints detect"] = timer.Stop();
    if (int(result.query_keypoints.size()) < kMinKeypoints) {
        result.matched_max_idx = -1;
        result.matched_count = -1;
        last_result_ = result;
        return result;
    }
    timer.Restart();
    features_->Extract(window, result.query_keypoints, result.query_descriptors);
    time_recorder_["Descriptors compute"] = timer.Stop();
    return MatchDescriptors(result.query_keypoints, result.query_descriptors);
}

MatcherResult TemplateMatcher::MatchDescriptors(const std::vector<cv::KeyPoint>& keypoints,
                                                const cv::Mat& descriptors) {
    MatcherResult result;
    result.query_keypoints = keypoints;
    result.query_descriptors = descriptors;
    std::vector<std::vector<DBoW3::query_result_instance>> hits;
    arscan_common::MsTimer timer;
    // The database compares with 32-byte rows; other query rows find nothing.
    if (database_ && isMatcherDescriptor(descriptors)) database_->query_match(descriptors, hits);
    time_recorder_["bow match"] = timer.Stop();

    std::map<int, int> votes;
    for (const auto& list : hits) {
        if (list.empty()) continue;
        const int target = int(list.front().entry_id);
        auto it = votes.find(target);
        if (it == votes.end()) {
            votes[target] = 1;
        } else {
            it->second += 2;
        }
    }
    if (votes.empty()) {
        verbose("Not excepted situation:vvtMap.size() == 0");
        result.matched_max_idx = -1;
        result.matched_count = -1;
        last_result_ = result;
        return result;
    }
    std::vector<std::pair<int, int>> ranked(votes.begin(), votes.end());
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.second > b.second; });
    result.matched_max_idx = ranked.front().first;
    result.matched_count = ranked.front().second;
    for (size_t i = 0; i < hits.size() && i < keypoints.size(); ++i) {
        if (hits[i].empty() || int(hits[i].front().entry_id) != result.matched_max_idx) continue;
        const DBoW3::query_result_instance& best = hits[i].front();
        const float distance = best.distance + 1.0f;
        if (distance <= float(kGoodDistance)) {
            result.good_matches.push_back(
                {cv::DMatch(int(i), best.descriptor_index, result.matched_max_idx, distance)});
        }
        result.matched_keypoints.push_back(keypoints[i]);
    }
    last_result_ = result;
    return result;
}

std::vector<cv::DMatch> TemplateMatcher::SelectPairs(const std::vector<std::vector<cv::DMatch>>& knn) {
    std::vector<std::pair<float, cv::DMatch>> kept;
    for (const auto& pair : knn) {
        if (pair.size() < 2) continue;
        const float d1 = pair[0].distance;
        const float d2 = pair[1].distance;
        if (d1 > 100.0f || d2 <= 0.0f) continue;
        const float ratio = d1 / d2;
        if (ratio < 0.9f) kept.emplace_back(ratio, pair[0]);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const std::pair<float, cv::DMatch>& a, const std::pair<float, cv::DMatch>& b) {
                         return a.first < b.first;
                     });
    if (kept.size() > 50) kept.resize(50);
    std::vector<cv::DMatch> out;
    out.reserve(kept.size());
    for (const auto& k : kept) out.push_back(k.second);
    return out;
}

cv::Mat TemplateMatcher::GetHomography(const cv::Rect& window, const cv::Size& size, bool refine) {
    const int target = last_result_.matched_max_idx;
    const cv::Mat& train = GetTrainDescriptor(target);
    const std::vector<cv::KeyPoint>& train_keypoints = GetTrainKeypoints(target);
    const cv::Mat& query = last_result_.query_descriptors;
    if (query.empty() || train.empty() || !isMatcherDescriptor(query)) return cv::Mat();

    arscan_common::MsTimer timer;
    std::vector<std::vector<cv::DMatch>> knn;
    cv::BFMatcher(cv::NORM_HAMMING, false).knnMatch(query, train, knn, 2);
    time_recorder_[refine ? "better homoG match" : "raw homoG match"] = timer.Stop();

    const std::vector<cv::DMatch> pairs = SelectPairs(knn);
    std::vector<cv::Point2f> src, dst;
    for (const cv::DMatch& m : pairs) {
        if (m.queryIdx < 0 || size_t(m.queryIdx) >= last_result_.query_keypoints.size() || m.trainIdx < 0 ||
            size_t(m.trainIdx) >= train_keypoints.size())
            continue;
        src.push_back(train_keypoints[size_t(m.trainIdx)].pt);
        dst.push_back(ConvertPointFromRectToScreen(last_result_.query_keypoints[size_t(m.queryIdx)].pt, window, size));
    }
    if (src.size() < 5) return cv::Mat();
    timer.Restart();
    cv::Mat h = cv::findHomography(src, dst, refine ? cv::LMEDS : cv::RANSAC, 5.0, cv::noArray(), 30, 0.995);
    time_recorder_[refine ? "compute better homoG" : "compute raw homoG"] = timer.Stop();
    return h;
}

cv::Point2f TemplateMatcher::ConvertPointFromRectToScreen(const cv::Point2f& point, const cv::Rect& window,
                                                          const cv::Size& size) {
    const int W = size.width;
    double g, f;
    if (window.width <= 0 || window.height <= 0) return point;
    if (window.width < window.height) {
        g = W;
        f = double(int64_t(W) * window.height / window.width);
    } else {
        f = W;
        g = double(int64_t(W) * window.width / window.height);
    }
    return cv::Point2f(float(window.x + window.width * double(point.x) / g),
                       float(window.y + window.height * double(point.y) / f));
}

const cv::Mat& TemplateMatcher::GetTrainDescriptor(int index) const {
    if (index < 0 || size_t(index) >= train_despritors_.size())
        throw std::runtime_error("\n\tIndex out range for train_despritors_");
    return train_despritors_[size_t(index)];
}

const std::vector<cv::KeyPoint>& TemplateMatcher::GetTrainKeypoints(int index) const {
    if (index < 0 || size_t(index) >= train_keypoints_.size())
        throw std::runtime_error("\n\tIndex out range for train_keypoints_");
    return train_keypoints_[size_t(index)];
}

cv::Size TemplateMatcher::GetTrainSizes(int index) const {
    if (index < 0 || size_t(index) >= train_sizes_.size())
        throw std::runtime_error("\n\tIndex out range for train_sizes_");
    return train_sizes_[size_t(index)];
}

}  // namespace grid
}  // namespace vorpa
