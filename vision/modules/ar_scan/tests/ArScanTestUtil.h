#pragma once
// Descriptor sets and comparisons shared by the AR scan tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/ar_scan/src/DBoW3/Vocabulary.h"

namespace vorpa {
namespace arscan_test {

// rows random 32-byte binary descriptors.
inline cv::Mat RandomDescriptors(int rows, uint64_t seed) {
    cv::Mat m(rows, 32, CV_8U);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

inline std::vector<cv::Mat> Rows(const cv::Mat& m) {
    std::vector<cv::Mat> rows;
    for (int r = 0; r < m.rows; ++r) rows.push_back(m.row(r));
    return rows;
}

inline bool SameBytes(const cv::Mat& a, const cv::Mat& b) {
    if (a.type() != b.type() || a.rows != b.rows || a.cols != b.cols) return false;
    for (int r = 0; r < a.rows; ++r)
        if (std::memcmp(a.ptr(r), b.ptr(r), a.cols * a.elemSize()) != 0) return false;
    return true;
}

// Node for node, and word for word.
inline void ExpectSameTree(const DBoW3::Vocabulary& a, const DBoW3::Vocabulary& b) {
    ASSERT_EQ(a.getNodes().size(), b.getNodes().size());
    for (size_t i = 0; i < a.getNodes().size(); ++i) {
        const auto& x = a.getNodes()[i];
        const auto& y = b.getNodes()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(x.id, y.id);
        EXPECT_EQ(x.parent, y.parent);
        EXPECT_EQ(x.children, y.children);
        EXPECT_EQ(x.weight, y.weight);
        EXPECT_EQ(x.word_id, y.word_id);
        if (i > 0) EXPECT_TRUE(SameBytes(x.descriptor, y.descriptor));
    }
    ASSERT_EQ(a.size(), b.size());
    for (uint32_t w = 0; w < a.size(); ++w) EXPECT_EQ(a.getWordNode(w), b.getWordNode(w));
    EXPECT_EQ(a.getBranchingFactor(), b.getBranchingFactor());
    EXPECT_EQ(a.getDepthLevels(), b.getDepthLevels());
    EXPECT_EQ(a.getWeightingType(), b.getWeightingType());
    EXPECT_EQ(a.getScoringType(), b.getScoringType());
}

// What the module prints to standard output while the object lives; text()
// ends the capture.
class CaptureStdout {
public:
    CaptureStdout() { ::testing::internal::CaptureStdout(); }
    ~CaptureStdout() {
        if (!done_) ::testing::internal::GetCapturedStdout();
    }
    std::string text() {
        if (!done_) {
            text_ = ::testing::internal::GetCapturedStdout();
            done_ = true;
        }
        return text_;
    }

private:
    bool done_ = false;
    std::string text_;
};

}  // namespace arscan_test
}  // namespace vorpa
