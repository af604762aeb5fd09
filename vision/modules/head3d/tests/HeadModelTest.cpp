#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "vision/modules/head3d/src/HeadModel.h"
#include "vision/modules/head3d/tests/HeadFixture.h"

namespace vorpa {
namespace module {
namespace head3d {
namespace testing {
namespace {

bool matEqual(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0.0;
}

TEST(HeadModelFiles, TheHeadShapeFileHasItsExactSize) {
    EXPECT_EQ(static_cast<int64_t>(headBytes().size()), kSmplxFileBytes);
    FittingModelBase model;
    EXPECT_FALSE(model.loadModelFromBuf(headBytes().data(), kSmplxFileBytes - 1));
    EXPECT_FALSE(model.loadModelFromBuf(nullptr, kSmplxFileBytes));
    EXPECT_FALSE(model.headLoaded());
    ASSERT_TRUE(model.loadModelFromBuf(headBytes().data(), kSmplxFileBytes));
    EXPECT_EQ(model.head.embedding[7 + 1], headShape().embedding[7 + 1]);
    EXPECT_EQ(model.head.uv.back(), 65535);
}

TEST(HeadModelFiles, TheExpressionTableEnablesTwentyNineInIndexOrder) {
    FittingModelBase model;
    ASSERT_EQ(model.enabledExpressions.size(), static_cast<size_t>(kExpressionsFitted));
    EXPECT_EQ(model.enabledExpressions.front(), 0);
    EXPECT_EQ(model.enabledExpressions[6], 8);
    EXPECT_EQ(model.enabledExpressions.back(), 50);
    EXPECT_EQ(expressionTable().size(), static_cast<size_t>(kExpressions));
    EXPECT_FALSE(expressionTable().at("22-jawForward"));
}

TEST(HeadModelFiles, TheFittingModelNeedsTheHeadShapeFirst) {
    FittingModelBase model;
    EXPECT_FALSE(model.loadFittingModelFromBuf(fittingBytes().data(), static_cast<int64_t>(fittingBytes().size())));
    EXPECT_FALSE(model.fittingLoaded());
}

TEST(HeadModelFiles, TheSubBasisTakesIdentityAndEnabledExpressionColumns) {
    auto model = loadedModel();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->L, kLandmarks);
    EXPECT_EQ(model->m_contour_num, 17);
    EXPECT_EQ(model->m_VERSION, kFirstCheckCode + 20);
    EXPECT_TRUE(matEqual(model->fullSubBasis.col(30), model->head.basis.col(100)));
    EXPECT_TRUE(matEqual(model->fullSubBasis.col(58), model->head.basis.col(150)));
    EXPECT_TRUE(matEqual(model->fullSubBasis.col(29), model->head.basis.col(29)));
    EXPECT_TRUE(matEqual(model->fullSubBasis.col(36), model->head.basis.col(108)));
}

TEST(HeadModelFiles, SixtyEightLandmarksKeepTheFirstSixtyTwo) {
    const SyntheticFitting fit68 = makeFitting(headShape(), 68);
    const std::vector<char> bytes = serializeFitting(fit68);
    FittingModelBase model;
    ASSERT_TRUE(model.loadModelFromBuf(headBytes().data(), kSmplxFileBytes));
    ASSERT_TRUE(model.loadFittingModelFromBuf(bytes.data(), static_cast<int64_t>(bytes.size())));
    EXPECT_EQ(model.fit.lmkWeights.rows, 62);
    EXPECT_EQ(model.lmkTriMeanS.rows, 186);
    EXPECT_EQ(model.lmkTriBasisS.rows, 558);
    EXPECT_EQ(model.lmkBasisS.rows, 186);
    EXPECT_EQ(model.fit.lmkTriIndex.at<int32_t>(61, 2), fit68.lmkTriIndex[61 * 3 + 2]);
}

TEST(HeadModelFiles, ScalingAlwaysStartsFromTheTablesAsRead) {
    auto model = loadedModel();
    ASSERT_TRUE(model);
    const cv::Mat before = model->faceBasisS.clone(), mean = model->scaledMean.clone();
    model->s = 2.0f;
    model->scale_model();
    EXPECT_FLOAT_EQ(model->meshMeanS.at<float>(3, 1), 2.0f * model->fit.meshMean.at<float>(3, 1));
    model->s = 1.0f;
    model->scale_model();
    EXPECT_TRUE(matEqual(model->faceBasisS, before));
    EXPECT_TRUE(matEqual(model->scaledMean, mean));
}

// Fitting files broken one relation at a time: each is refused and leaves
// the model's tables as the good load left them.
struct BrokenFile {
    const char* name;
    std::function<void(SyntheticFitting&)> breakIt;
    int cutBytes;
};

class HeadModelRefusals : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(HeadModelRefusals, AreRefusedWithoutTouchingTheLoadedTables) {
    auto model = loadedModel();
    ASSERT_TRUE(model);
    const cv::Mat faceBasis = model->faceBasisS.clone();
    const size_t lines = model->fit.contourFaces[3].size();
    SyntheticFitting fit = fitting62();
    GetParam().breakIt(fit);
    std::vector<char> bytes = serializeFitting(fit);
    bytes.resize(bytes.size() - GetParam().cutBytes);
    EXPECT_FALSE(model->loadFittingModelFromBuf(bytes.data(), static_cast<int64_t>(bytes.size())));
    EXPECT_TRUE(model->fittingLoaded());
    EXPECT_TRUE(matEqual(model->faceBasisS, faceBasis));
    EXPECT_EQ(model->fit.contourFaces[3].size(), lines);
}

const BrokenFile kBroken[] = {
    {"WrongCheckCode", [](SyntheticFitting& f) { f.codes[7] += 1; }, 0},
    {"ContourNum16", [](SyntheticFitting& f) { f.contourNum = 16; }, 0},
    {"N61", [](SyntheticFitting& f) {
         f.N = 61;
         f.lmkWeights.resize(61 * 3);
         f.lmkTriIndex.resize(61 * 3);
         f.lmkTriMean.resize(183 * 3);
         f.lmkTriBasis.resize(549 * 151);
         f.lmkBasis.resize(183 * 151);
     }, 0},
    {"NegativeN", [](SyntheticFitting& f) { f.N = -5; }, 0},
    {"HugeN", [](SyntheticFitting& f) { f.N = 0x7fffffff; }, 0},
    {"NegativeK", [](SyntheticFitting& f) { f.K = -1; }, 0},
    {"HugeK", [](SyntheticFitting& f) { f.K = 0x7fffff00; }, 0},
    {"NegativeM", [](SyntheticFitting& f) { f.M = -1; }, 0},
    {"NegativeF", [](SyntheticFitting& f) { f.F = -1; }, 0},
    {"MoreVerticesThanBytes", [](SyntheticFitting& f) { f.M += 1; }, 0},
    {"NegativeOffset", [](SyntheticFitting& f) { f.offsets[0] = -1; }, 0},
    {"DecreasingOffsets", [](SyntheticFitting& f) { std::swap(f.offsets[4], f.offsets[5]); }, 0},
    {"LineOfFiveCandidates", [](SyntheticFitting& f) { f.offsets[4] = f.offsets[3] + 5; }, 0},
    {"CandidateBeyondK", [](SyntheticFitting& f) { f.candidates[9] = f.K; }, 0},
    {"NegativeCandidate", [](SyntheticFitting& f) { f.candidates[9] = -1; }, 0},
    {"LandmarkVertexBeyondHead", [](SyntheticFitting& f) { f.lmkTriIndex[4] = kHeadVertices; }, 0},
    {"FaceVertexBeyondHead", [](SyntheticFitting& f) { f.faceTriIndex[4] = kHeadVertices; }, 0},
    {"MeshFaceVertexBeyondM", [](SyntheticFitting& f) { f.meshFaces[7] = f.M; }, 0},
    {"AdjacencyBeyondF", [](SyntheticFitting& f) { f.adjacency[11] = f.F; }, 0},
    {"AdjacencyBelowMinusOne", [](SyntheticFitting& f) { f.adjacency[11] = -2; }, 0},
    {"LastCheckCodeMissing", [](SyntheticFitting&) {}, 4},
};

INSTANTIATE_TEST_SUITE_P(Table, HeadModelRefusals, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<BrokenFile>& info) { return std::string(info.param.name); });

TEST(HeadModelFiles, AReloadCutAfterTheContourOffsetsKeepsTheOldContourLines) {
    auto model = loadedModel();
    ASSERT_TRUE(model);
    std::vector<size_t> blocks;
    std::vector<char> bytes = serializeFitting(fitting62(), &blocks);
    const std::vector<int32_t> before = model->fit.contourFaces[0];
    bytes.resize(blocks[9]);  // ends after the offsets block
    EXPECT_FALSE(model->loadFittingModelFromBuf(bytes.data(), static_cast<int64_t>(bytes.size())));
    EXPECT_EQ(model->fit.contourFaces.size(), 17u);
    EXPECT_EQ(model->fit.contourFaces[0], before);
}

TEST(HeadModelFiles, AHeadShapeReloadRebuildsTheFullMeshSubBasis) {
    auto model = loadedModel();
    ASSERT_TRUE(model);
    const SyntheticHeadShape other = makeHeadShape(3);
    const std::vector<char> bytes = serializeHeadShape(other);
    ASSERT_TRUE(model->loadModelFromBuf(bytes.data(), static_cast<int64_t>(bytes.size())));
    cv::Mat expected;
    model->extract_sub_dim(model->head.basis, expected);
    EXPECT_TRUE(matEqual(model->fullSubBasisS, expected * model->s));
    EXPECT_FALSE(matEqual(model->fullSubBasis.col(0), loadedModel()->fullSubBasis.col(0)));
}

TEST(HeadModelFiles, FreadbufRefusesToReadPastTheEnd) {
    const char buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int32_t v[2] = {0, 0};
    int64_t offset = 4;
    EXPECT_FALSE(freadbuf(v, 4, 2, buffer, 8, offset));
    EXPECT_EQ(offset, 4);
    EXPECT_TRUE(freadbuf(v, 4, 1, buffer, 8, offset));
    EXPECT_EQ(offset, 8);
    int32_t expected = 0;
    std::memcpy(&expected, buffer + 4, 4);
    EXPECT_EQ(v[0], expected);
}

}  // namespace
}  // namespace testing
}  // namespace head3d
}  // namespace module
}  // namespace vorpa
