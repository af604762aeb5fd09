// The sparkle-point node and its corner and highlight detector on synthetic frames.

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <vector>

#include "algorithm_graph/Algorithm/Bling/AlgorithmBling.h"
#include "algorithm_graph/Algorithm/Bling/BlingApi.h"
#include "algorithm_graph/Algorithm/Bling/BlingBuffer.h"
#include "algorithm_graph/Algorithm/Bling/CornerTrack.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"

using namespace Zask;
using vorpa::bling::CornersDetector;
using LustrinEngine::SharePtr;

namespace {

// A dark RGBA frame with bright squares (x, y, side).
cv::Mat squares(int width, int height, const std::vector<cv::Vec3i>& spots, uchar level = 255) {
    cv::Mat frame(height, width, CV_8UC4, cv::Scalar(20, 20, 20, 255));
    for (const cv::Vec3i& s : spots)
        cv::rectangle(frame, cv::Rect(s[0], s[1], s[2], s[2]), cv::Scalar(level, level, level, 255), cv::FILLED);
    return frame;
}

// A textured frame whose corners depend on the seed.
cv::Mat corners(int width, int height, int seed) {
    cv::Mat frame(height, width, CV_8UC4, cv::Scalar(30, 30, 30, 255));
    cv::RNG rng(static_cast<uint64_t>(seed));
    for (int i = 0; i < 25; ++i) {
        const int x = rng.uniform(40, width - 80), y = rng.uniform(40, height - 80), s = rng.uniform(12, 40);
        const int v = rng.uniform(120, 255);
        cv::rectangle(frame, cv::Rect(x, y, s, s), cv::Scalar(v, v, v, 255), cv::FILLED);
    }
    return frame;
}

int cornerCount(CornersDetector& d, const cv::Mat& frame, float out[50][3]) {
    return d.corner_op(frame.data, frame.cols, frame.rows, 0, out, int(frame.step[0]), 50);
}

std::vector<float> highlightScores(const cv::Mat& frame) {
    CornersDetector d;
    float out[50][3];
    const int n = d.bling_highlight_op(frame.data, frame.cols, frame.rows, 0, out, int(frame.step[0]), 50);
    std::vector<float> scores;
    for (int i = 0; i < n; ++i) scores.push_back(out[i][2]);
    return scores;
}

TEST(BlingDetector, LevelQuotas) {
    EXPECT_EQ(vorpa::bling::STABLE_DETECTOR::levelQuotas(80, 1.2, 8), (std::vector<int>{17, 14, 12, 10, 8, 7, 6, 6}));
}

TEST(BlingDetector, HighlightScoresBySizeAndLargeSpotsDropped) {
    // The processed spot of a bright square is about its area.
    const std::vector<float> small = highlightScores(squares(320, 240, {{100, 100, 10}}));
    ASSERT_EQ(small.size(), 1u);
    EXPECT_NEAR(small[0], 0.5f, 0.1f);
    const std::vector<float> full = highlightScores(squares(320, 240, {{100, 100, 15}}));
    ASSERT_EQ(full.size(), 1u);
    EXPECT_FLOAT_EQ(full[0], 1.0f);
    EXPECT_TRUE(highlightScores(squares(320, 240, {{100, 100, 45}})).empty());  // over 1,800 pixels
    EXPECT_TRUE(highlightScores(squares(320, 240, {{100, 100, 10}}, 200)).empty());  // not bright enough
    // Sorted by x.
    CornersDetector d;
    float out[50][3];
    const cv::Mat two = squares(320, 240, {{200, 50, 12}, {40, 150, 12}});
    ASSERT_EQ(d.bling_highlight_op(two.data, 320, 240, 0, out, int(two.step[0]), 50), 2);
    EXPECT_LT(out[0][0], out[1][0]);
}

TEST(BlingDetector, LabellingLeavesTheBorderAndMergesEquivalentLabels) {
    // A U shape: its arms get two labels that the bottom row joins.
    const uchar u[6][7] = {
        {1, 1, 0, 0, 0, 1, 1}, {0, 1, 0, 0, 0, 1, 0}, {0, 1, 0, 0, 0, 1, 0},
        {0, 1, 1, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1},
    };
    cv::Mat binary(6, 7, CV_8U, const_cast<uchar*>(&u[0][0]));
    cv::Mat labels;
    const std::vector<cv::Vec3f> centers = CornersDetector::lm_get_centers(binary, labels);
    ASSERT_EQ(centers.size(), 1u);
    // Rows 1 to 3 and columns 1 to 5 only: 2 + 2 + 5 pixels.
    EXPECT_FLOAT_EQ(centers[0][2], 9.0f);
    EXPECT_FLOAT_EQ(centers[0][0], 3.0f);
    EXPECT_FLOAT_EQ(centers[0][1], 21.0f / 9.0f);
    EXPECT_EQ(labels.at<int>(0, 0), 1);     // the outer rows and columns keep the raw mark
    EXPECT_EQ(labels.at<int>(5, 3), 1);
    EXPECT_EQ(labels.at<int>(1, 1), labels.at<int>(1, 5));
}

TEST(BlingDetector, FirstThreeDetectionsUnfilteredThenStableOnly) {
    CornersDetector d;
    float out[50][3];
    const cv::Mat a = corners(320, 240, 1), b = corners(320, 240, 2), c = corners(320, 240, 3);
    CornersDetector fresh;
    const int aAlone = cornerCount(fresh, a, out);
    ASSERT_GT(aAlone, 5);
    EXPECT_GT(cornerCount(d, b, out), 5);
    EXPECT_GT(cornerCount(d, c, out), 5);
    EXPECT_EQ(cornerCount(d, a, out), aAlone);  // third detection: not filtered
    // Fourth: only corners seen near the same place in all three previous frames.
    EXPECT_LT(cornerCount(d, b, out), aAlone);
    // The same frame again and again: everything is stable.
    CornersDetector same;
    int counts[5];
    for (int& n : counts) n = cornerCount(same, a, out);
    EXPECT_EQ(counts[4], counts[0]);
}

TEST(BlingDetector, DetectorsAndFrameSizesKeepTheirOwnHistory) {
    float out[50][3];
    const cv::Mat a = corners(320, 240, 1), b = corners(320, 240, 2), tall = corners(240, 320, 4);
    CornersDetector first, second, fresh;
    for (int i = 0; i < 3; ++i) cornerCount(first, a, out);
    const int bAlone = cornerCount(fresh, b, out);
    EXPECT_EQ(cornerCount(second, b, out), bAlone);  // another detector: unfiltered
    CornersDetector freshTall;
    const int tallAlone = cornerCount(freshTall, tall, out);
    EXPECT_EQ(cornerCount(first, tall, out), tallAlone);  // new size: history cleared
}

TEST(BlingDetector, ScoresRunFromOneToZeroAndASingleCornerScoresOne) {
    CornersDetector d;
    float out[50][3];
    const int n = cornerCount(d, corners(320, 240, 1), out);
    ASSERT_GT(n, 1);
    EXPECT_FLOAT_EQ(out[0][2], 1.0f);
    EXPECT_FLOAT_EQ(out[n - 1][2], 0.0f);
    // One corner (or equal first and last scores) cannot be spread: it scores 1, not 0 / 0.
    EXPECT_FLOAT_EQ(CornersDetector::spreadScore(0.9f, 0.9f, 0.9f), 1.0f);
    EXPECT_FLOAT_EQ(CornersDetector::spreadScore(0.95f, 1.0f, 0.9f), 0.5f);
}

TEST(BlingDetector, CInterfaceRefusesBadArguments) {
    void* handle = nullptr;
    ASSERT_EQ(BBR_CreateHandler(&handle), 0);
    vorpa::bling::BlingBlingResult result{};
    result.count = 7;
    const cv::Mat frame = squares(32, 32, {});
    EXPECT_EQ(BBR_Corner_OP(nullptr, frame.data, 0, 32, 32, 128, 0, &result), -1);
    EXPECT_EQ(BBR_Corner_OP(handle, frame.data, 0, 32, 32, 64, 0, &result), -1);  // rows too short
    EXPECT_EQ(result.count, 7);
    EXPECT_EQ(BBR_Corner_OP(handle, frame.data, 0, 32, 32, 128, 2, &result), 0);
    EXPECT_EQ(result.count, 0);
    EXPECT_EQ(BBR_ReleaseHandle(handle), 0);
    EXPECT_EQ(BBR_ReleaseHandle(nullptr), 1);
}

TEST(BlingDetector, NarrowFramesAnswerACodeAndNeverThrow) {
    void* handle = nullptr;
    ASSERT_EQ(BBR_CreateHandler(&handle), 0);
    for (int width : {1, 2, 3}) {
        SCOPED_TRACE(width);
        const std::vector<uint8_t> frame(size_t(width) * 64 * 4, 200);
        for (int32_t mode : {0, 1}) {
            vorpa::bling::BlingBlingResult result{};
            int32_t code = 1;
            EXPECT_NO_THROW(code = BBR_Corner_OP(handle, frame.data(), 0, width, 64, width * 4, mode, &result));
            EXPECT_TRUE(code == 0 || code == -1) << code;
            EXPECT_GE(result.count, 0);
        }
    }
    EXPECT_EQ(BBR_ReleaseHandle(handle), 0);
}

TEST(BlingNode, ModesAndFormats) {
    facetest::NodeWorld world(320, 240);
    const cv::Mat frame = squares(320, 240, {{100, 60, 12}});
    std::memcpy(world.pixels.data(), frame.data, world.pixels.size());
    auto node = facetest::makeNode<AlgorithmBling>(world.app.get());
    facetest::ExecuteWatch watch;
    facetest::watchExecute(*node, watch);
    node->updateIntParam({{"bling_detect_mode", 1}});
    ASSERT_EQ(facetest::runFrame(*node, world.context, watch), uint32_t(NODE_STATUS_SUCCESS));
    auto* buffer = dynamic_cast<BlingBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
    ASSERT_TRUE(buffer && buffer->result);
    ASSERT_EQ(buffer->result->points.size(), 1u);
    EXPECT_NEAR(buffer->result->points[0].x, 105.5f / 320, 0.01f);
    EXPECT_NEAR(buffer->result->points[0].y, (240 - 65.5f) / 240, 0.01f);

    node->updateIntParam({{"bling_detect_mode", 2}});
    ASSERT_EQ(facetest::runFrame(*node, world.context, watch), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_TRUE(buffer->result->points.empty());

    // The graph metadata's name for the setting reaches the node; the
    // node's own name wins where both are set.
    auto meta = facetest::makeNode<AlgorithmBling>(world.app.get());
    facetest::watchExecute(*meta, watch);
    meta->updateIntParam({{"bling_highlight_mode", 1}});
    ASSERT_EQ(facetest::runFrame(*meta, world.context, watch), uint32_t(NODE_STATUS_SUCCESS));
    auto* metaBuffer = dynamic_cast<BlingBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
    ASSERT_TRUE(metaBuffer && metaBuffer->result);
    EXPECT_EQ(metaBuffer->result->points.size(), 1u) << "highlights, as mode 1 found above";
    meta->updateIntParam({{"bling_detect_mode", 2}});
    ASSERT_EQ(facetest::runFrame(*meta, world.context, watch), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_TRUE(metaBuffer->result->points.empty());

    world.image->setPixelFormat(static_cast<LEPixelFormat>(2));
    EXPECT_EQ(facetest::runFrame(*node, world.context, watch), uint32_t(NODE_STATUS_BAD_FORMAT));
}

}  // namespace
