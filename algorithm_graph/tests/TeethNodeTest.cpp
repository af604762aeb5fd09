#include <gtest/gtest.h>

#include <cmath>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/Teeth/AlgorithmTeeth.h"
#include "algorithm_graph/Algorithm/Teeth/TeethBuffer.h"
#include "algorithm_graph/Algorithm/Teeth/TeethGeometry.h"
#include "algorithm_graph/Base/ZaskAlgorithmConfig.h"
#include "algorithm_graph/Base/ZaskAlgorithmRegistration.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "foundation/tests/EngineLogCapture.h"
#include "vision/api/testing/ScriptedTeethModule.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

// The mean face itself: the similarity onto the mean shape is the identity.
void meanFace(AIFaceInfoBase& face) {
    for (int i = 0; i < vision::AI_FACE_POINT_NUM; ++i) face.points_array[i] = {MeanTeeth[2 * i], MeanTeeth[2 * i + 1]};
}

// A face whose mouth is 10 wide (points 87, 93) and `open` high (98, 102).
void mouthFace(AIFaceInfoBase& face, float open) {
    face.points_array[87] = {0.0f, 0.0f};
    face.points_array[93] = {10.0f, 0.0f};
    face.points_array[98] = {5.0f, 0.0f};
    face.points_array[102] = {5.0f, open};
}

// Teeth points 0 and 1 at x 40 and 70, `below` under the lip line of the
// mean face's points 97 and 98 (y about 61.7); the other six with them.
void teethBelowLip(AIPoint teeth[8], float below) {
    const float lipY0 = MeanTeeth[2 * 97 + 1];
    teeth[0] = {40.0f, lipY0 + below};
    teeth[1] = {70.0f, lipY0 + below};
    for (int k = 2; k < 8; ++k) teeth[k] = teeth[k % 2];
}

}  // namespace

TEST(TeethGeometryTest, SimilarityBringsAScaledTurnedMovedMeanFaceBack) {
    AIPoint face[vision::AI_FACE_POINT_NUM];
    const double angle = M_PI / 6.0;
    for (int i = 0; i < vision::AI_FACE_POINT_NUM; ++i) {
        const double x = MeanTeeth[2 * i], y = MeanTeeth[2 * i + 1];
        face[i] = {float(2.0 * (x * std::cos(angle) - y * std::sin(angle)) + 300.0),
                   float(2.0 * (x * std::sin(angle) + y * std::cos(angle)) - 120.0)};
    }
    float m[6];
    similarityToMean(face, MeanTeeth, m);
    for (int i = 0; i < vision::AI_FACE_POINT_NUM; ++i) {
        EXPECT_NEAR(m[0] * face[i].x + m[1] * face[i].y + m[2], MeanTeeth[2 * i], 1e-3) << i;
        EXPECT_NEAR(m[3] * face[i].x + m[4] * face[i].y + m[5], MeanTeeth[2 * i + 1], 1e-3) << i;
    }
}

TEST(TeethGeometryTest, MouthHysteresis) {
    struct Row {
        int32_t previous;
        float ratio;
        int32_t expected;
    };
    // Threshold 0.2: 0.19 while open, 0.21 while closed.
    for (const Row& row : {Row{-1, 0.21f, 1}, Row{-1, 0.195f, 0}, Row{1, 0.195f, 1}, Row{1, 0.185f, 0},
                           Row{0, 0.205f, 0}, Row{0, 0.215f, 1}}) {
        MouthTeethInfo history;
        history.previousStatus[3] = row.previous;
        history.referenceRatio[3] = row.ratio;
        AIFaceInfoBase face{};
        mouthFace(face, row.ratio * 10.0f);
        EXPECT_EQ(mouthTest(history, 3, face, 0.2f), row.expected) << row.previous << " " << row.ratio;
        EXPECT_EQ(history.previousStatus[3], row.expected);
    }
}

TEST(TeethGeometryTest, ReferenceIsTheFirstRatioAndAZeroWidthMouthIsClosed) {
    MouthTeethInfo history;
    AIFaceInfoBase face{};
    mouthFace(face, 5.0f);
    EXPECT_EQ(mouthTest(history, 0, face, 0.2f), 1);
    EXPECT_FLOAT_EQ(history.referenceRatio[0], 0.5f);
    mouthFace(face, 1.0f);
    mouthTest(history, 0, face, 0.2f);
    EXPECT_FLOAT_EQ(history.referenceRatio[0], 0.5f);

    AIFaceInfoBase flat{};
    mouthFace(flat, 5.0f);
    flat.points_array[93] = flat.points_array[87];
    MouthTeethInfo fresh;
    fresh.previousStatus[1] = 1;
    EXPECT_EQ(mouthTest(fresh, 1, flat, 0.2f), 0);
    EXPECT_EQ(fresh.previousStatus[1], 0);
}

TEST(TeethGeometryTest, TeethShowWhenTheGapExceedsAThirdOfTheirWidth) {
    struct Row {
        float below;
        int32_t lipsCount;
        int32_t expected;
    };
    // Width 30: a gap above 10 shows the teeth.
    for (const Row& row : {Row{12.0f, 0, 1}, Row{8.0f, 0, 0}, Row{12.0f, 64, 1}, Row{8.0f, 64, 0}}) {
        AIFaceInfoBase face{};
        meanFace(face);
        AIFaceInfoExtra extra{};
        extra.lips_count = row.lipsCount;
        // A lip contour whose points 18 to 20 lie on the same line.
        extra.lips[18] = face.points_array[97];
        extra.lips[19] = face.points_array[98];
        extra.lips[20] = face.points_array[97];
        AIPoint teeth[8];
        teethBelowLip(teeth, row.below);
        EXPECT_EQ(teethTest(face, extra, teeth), row.expected) << row.below << " " << row.lipsCount;
    }
}

namespace {

class TeethNodeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        faces = SharePtr<FaceMidBuffer>(new FaceMidBuffer());
        world.context.inputMidBuffers[1] = faces.get();
    }
    // n faces with IDs 100 + i, mean-face shaped with an open mouth.
    void setFaces(int32_t n) {
        faces->faceInfo.face_count = n;
        for (int32_t i = 0; i < n; ++i) {
            meanFace(faces->faceInfo.base_infos[i]);
            faces->faceInfo.base_infos[i].id = 100 + i;
        }
    }
    // Results for the given face IDs, teeth 12 (showing) or 2 (hidden) below the lip.
    void setResults(std::initializer_list<std::pair<int32_t, float>> rows) {
        module.result = vision::TeethResult{};
        for (const auto& row : rows) {
            vision::TeethResultEntry& entry = module.result.results[module.result.count++];
            entry.face_id = row.first;
            teethBelowLip(entry.points, row.second);
        }
    }
    SharePtr<AlgorithmTeeth> make() {
        auto node = facetest::makeNode<AlgorithmTeeth>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    TeethBuffer* out() { return dynamic_cast<TeethBuffer*>(world.container->getBuffer(world.context.nodeId, 0)); }

    vt::ScriptedTeethModule module;
    facetest::NodeWorld world{200, 100};
    facetest::ExecuteWatch watch;
    SharePtr<FaceMidBuffer> faces;
};

}  // namespace

TEST_F(TeethNodeFixture, FirstApplyReloadsOnceAndThresholdsWaitForTheGraph) {
    auto node = make();
    setFaces(1);
    setResults({{100, 12.0f}});
    run(*node);
    EXPECT_EQ(module.calls, (std::vector<std::string>{
                                "Teeth_CreateHandle()",
                                "Teeth_LoadModelFromBuff(handle=h1, kind=1, model=zv_teeth_v2.0)",
                                "Teeth_ReleaseHandle(handle=h1)",
                                "Teeth_CreateHandle()",
                                "Teeth_LoadModelFromBuff(handle=h2, kind=1, model=zv_teeth_v2.0)",
                                "Teeth_DoPredict(handle=h2, faces=1)",
                            }));
    module.clearCalls();
    node->updateFloatParam({{"teeth_teeth_param", 3.5f}});
    run(*node);
    EXPECT_EQ(module.calls[0], "Teeth_SetParamF(handle=h2, id=1, value=3.5)");
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(TeethNodeFixture, KeptResultsAreNormalisedAndReportTheModuleCount) {
    auto node = make();
    setFaces(3);
    // Face 100 shows teeth, 101 hides them, 102 shows them: two kept of three.
    setResults({{100, 12.0f}, {101, 2.0f}, {102, 12.0f}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    ASSERT_EQ(out()->faces.size(), 2u);
    EXPECT_EQ(out()->faces[0]->faceId, 100);
    EXPECT_EQ(out()->faces[1]->faceId, 102);
    const TeethInfo& info = *out()->faces[1];
    EXPECT_EQ(info.faceCount, 3);
    EXPECT_EQ(info.imageWidth, 200);
    EXPECT_EQ(info.imageHeight, 100);
    ASSERT_EQ(info.points.size(), 16u);
    EXPECT_FLOAT_EQ(info.points[0], 40.0f / 200.0f);
    EXPECT_FLOAT_EQ(info.points[1], (MeanTeeth[2 * 97 + 1] + 12.0f) / 100.0f);
    node->destroy();
}

TEST_F(TeethNodeFixture, UnmatchedFaceIsDroppedWithoutTouchingItsSlot) {
    auto node = make();
    setFaces(1);
    setResults({{999, 12.0f}, {100, 12.0f}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    ASSERT_EQ(out()->faces.size(), 1u);
    EXPECT_EQ(out()->faces[0]->faceId, 100);
    EXPECT_EQ(node->mouthHistory().previousStatus[0], -1);
    EXPECT_FLOAT_EQ(node->mouthHistory().referenceRatio[0], -1.0f);
    EXPECT_EQ(node->mouthHistory().previousStatus[1], 1);
    node->destroy();
}

TEST_F(TeethNodeFixture, FiltersOffKeepEveryMatchedResult) {
    auto node = make();
    setFaces(2);
    // A closed mouth on face 101 as well.
    faces->faceInfo.base_infos[1].points_array[102] = faces->faceInfo.base_infos[1].points_array[98];
    setResults({{100, 2.0f}, {101, 2.0f}, {7, 12.0f}});
    node->updateFloatParam({{"teeth_use_mouth_filter", 0.0f}, {"teeth_use_teeth_filter", 0.0f}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    ASSERT_EQ(out()->faces.size(), 2u);
    EXPECT_EQ(out()->faces[0]->faceCount, 3);

    node->updateFloatParam({{"teeth_use_mouth_filter", 1.0f}, {"teeth_use_teeth_filter", 1.0f}});
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_TRUE(out()->faces.empty());
    node->destroy();
}

TEST_F(TeethNodeFixture, NoResultsAndFailuresEmptyTheList) {
    auto node = make();
    setFaces(1);
    setResults({{100, 12.0f}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    setResults({});
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_NO_RESULT));
    EXPECT_TRUE(out()->faces.empty());
    setResults({{100, 12.0f}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    module.answers["Teeth_DoPredict"] = -1;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_TRUE(out()->faces.empty());
    module.answers.clear();
    world.context.inputMidBuffers.erase(1);
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_INPUT_MISSING));
    node->destroy();
}

TEST_F(TeethNodeFixture, GraphNameCreatesTheNode) {
    initAlgorithmRegister();
    ZaskAlgorithmConfig config;
    config.type = ZaskAlgorithmTypeMap.at("teeth");
    EXPECT_NE(dynamic_cast<AlgorithmTeeth*>(world.app->createAlgorithm(config).get()), nullptr);
}
