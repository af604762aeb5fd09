#include <gtest/gtest.h>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceGan/AlgorithmFaceGan.h"
#include "algorithm_graph/Algorithm/FaceGan/FaceGanBuffer.h"
#include "algorithm_graph/Algorithm/LaughGan/AlgorithmLaughGan.h"
#include "algorithm_graph/Algorithm/LaughGan/LaughGanBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithmConfig.h"
#include "algorithm_graph/Base/ZaskAlgorithmRegistration.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "foundation/tests/EngineLogCapture.h"
#include "vision/api/testing/ScriptedFaceAttributeModules.h"
#include "vision/api/testing/ScriptedLaughGanModule.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

class GanNodeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        faces = SharePtr<FaceMidBuffer>(new FaceMidBuffer());
        world.context.inputMidBuffers[1] = faces.get();
        world.context.intParams = &ints;
        world.context.floatParams = &floats;
    }
    void setFaces(int32_t n) {
        faces->faceInfo.face_count = n;
        for (int32_t i = 0; i < n; ++i) faces->faceInfo.base_infos[i].id = 100 + i;
    }
    // n face-GAN results; result k has object type `type`, a 2 x 1 x 3 patch
    // of k + 1, affine values k + 1 … k + 6 and the box (k, 2k, k + 4, 2k + 6).
    void setGanResults(int32_t n, int32_t type = 3) {
        patch.assign(6, 0);
        gan.output = vision::FaceGanOutput{};
        gan.output.count = n;
        for (int32_t k = 0; k < n; ++k) {
            vision::FaceGanResult& r = gan.output.results[k];
            r.face_id = 100 + k / 2;
            r.pixels = patch.data();
            r.double_rate = 0.25f;
            r.plump_rate = 0.5f;
            r.object_type = type;
            r.width = 2;
            r.height = 1;
            r.channels = 3;
            for (int i = 0; i < 6; ++i) r.affine[i] = float(k + 1 + i);
            r.box[0] = k;
            r.box[1] = 2 * k;
            r.box[2] = k + 4;
            r.box[3] = 2 * k + 6;
        }
    }
    template <class Node>
    SharePtr<Node> make() {
        auto node = facetest::makeNode<Node>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    template <class Buffer>
    Buffer* out() {
        return dynamic_cast<Buffer*>(world.container->getBuffer(world.context.nodeId, 0));
    }

    vt::ScriptedFaceGanModule gan;
    vt::ScriptedLaughGanModule laugh;
    facetest::NodeWorld world{64, 32};
    facetest::ExecuteWatch watch;
    SharePtr<FaceMidBuffer> faces;
    CommonIntParams ints;
    CommonFloatParams floats;
    std::vector<uint8_t> patch;
};

}  // namespace

TEST_F(GanNodeFixture, ThreeFacesGiveTwoFaceGanResultsAndOneLaughGanResult) {
    setFaces(3);
    setGanResults(2);
    auto faceGan = make<AlgorithmFaceGan>();
    ASSERT_EQ(run(*faceGan), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(gan.lastInput.face_count, 2);
    EXPECT_EQ(gan.lastInput.face_ids[1], 101);
    EXPECT_EQ(gan.lastInput.face_points[1], faces->faceInfo.base_infos[1].points_array);
    EXPECT_EQ(gan.last("Gan_DoFaceGan"), "Gan_DoFaceGan(handle=h2, config=51)");
    auto* ganOut = out<FaceGanBuffer>();
    ASSERT_EQ(ganOut->faces.size(), 2u);
    const FaceGanInfo& second = *ganOut->faces[1];
    EXPECT_EQ(second.faceID, 100);
    EXPECT_EQ(second.objectType, 3);
    EXPECT_EQ(second.data.size(), 6u);
    EXPECT_EQ(second.affine, (std::vector<float>{2, 3, 4, 5, 6, 7}));
    const float affine[6] = {2, 3, 4, 5, 6, 7};
    const LustrinEngine::Matrix4x4f expected = affineToMatrix(affine);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(second.affineMatrix.Get(r, c), expected.Get(r, c)) << r << c;
    }
    EXPECT_FLOAT_EQ(second.x, 1.0f);
    EXPECT_FLOAT_EQ(second.y, 2.0f);
    // Corners (1, 2) and (5, 8), both inside the band.
    EXPECT_FLOAT_EQ(second.width, 5.0f);
    EXPECT_FLOAT_EQ(second.height, 7.0f);
    EXPECT_EQ(second.imageWidth, 64);
    faceGan->destroy();

    world.context.nodeId = ZaskID::of(&laugh);
    auto laughGan = make<AlgorithmLaughGan>();
    ASSERT_EQ(run(*laughGan), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(laugh.lastArgs.face_count, 1);
    EXPECT_EQ(laugh.lastArgs.face_ids[0], 100);
    auto* laughOut = out<LaughGanBuffer>();
    ASSERT_EQ(laughOut->faces.size(), 1u);
    const LaughGanInfo& info = *laughOut->faces[0];
    EXPECT_EQ(info.faceId, 100);
    EXPECT_EQ(info.image, std::vector<uint8_t>(12, 9));
    EXPECT_EQ(info.imageHeight, 32);
    EXPECT_EQ(info.affine, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    laughGan->destroy();
    EXPECT_EQ(gan.liveHandles(), 0);
    EXPECT_EQ(laugh.liveHandles(), 0);
    EXPECT_EQ(laugh.liveResults, 0);
}

TEST_F(GanNodeFixture, FaceGanInitialisesWithItsSettingsAndAppliesTheDetectConfigOnce) {
    setFaces(1);
    setGanResults(1);
    auto node = make<AlgorithmFaceGan>();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    // The constructor's configuration counts as changed on the first apply,
    // which recreates the module once.
    EXPECT_EQ(gan.calls, (std::vector<std::string>{
                             "Gan_CreateHandler()",
                             "Gan_InitModelFromBuf(handle=h1, model=zv_facegan_class_v4.0, 255, 2)",
                             "Gan_SetParam(handle=h1, id=5, value=0)",
                             "Gan_SetParam(handle=h1, id=3, value=2)",
                             "Gan_SetParam(handle=h1, id=0, value=0)",
                             "Gan_ReleaseHandle(handle=h1)",
                             "Gan_CreateHandler()",
                             "Gan_InitModelFromBuf(handle=h2, model=zv_facegan_class_v4.0, 255, 2)",
                             "Gan_SetParam(handle=h2, id=5, value=0)",
                             "Gan_SetParam(handle=h2, id=3, value=2)",
                             "Gan_SetParam(handle=h2, id=0, value=0)",
                             "Gan_DoFaceGan(handle=h2, config=51)",
                         }));
    gan.clearCalls();
    node->updateIntParam({{"face_gan_detect_config", 51}});
    run(*node);
    EXPECT_EQ(gan.count("Gan_CreateHandler"), 0);
    node->updateIntParam({{"face_gan_detect_config", 7}});
    run(*node);
    EXPECT_EQ(gan.count("Gan_CreateHandler"), 1);
    EXPECT_EQ(gan.last("Gan_DoFaceGan"), "Gan_DoFaceGan(handle=h3, config=7)");
    node->destroy();
    EXPECT_EQ(gan.liveHandles(), 0);
}

TEST_F(GanNodeFixture, FaceGanKeepsAKnownObjectTypeAndReportsAFailedRun) {
    setFaces(1);
    setGanResults(1, 4);
    auto node = make<AlgorithmFaceGan>();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    for (int32_t type : {9, -1, 100}) {
        setGanResults(1, type);
        ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
        EXPECT_EQ(out<FaceGanBuffer>()->faces[0]->objectType, 4) << type;
    }
    setGanResults(1, 8);
    run(*node);
    EXPECT_EQ(out<FaceGanBuffer>()->faces[0]->objectType, 8);

    calv_testing::EngineLogCapture log;
    gan.answers["Gan_DoFaceGan"] = -2;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_TRUE(out<FaceGanBuffer>()->faces.empty());
    EXPECT_EQ(log.count("FaceGan: Gan_DoFaceGan fail!!"), 1);
    gan.answers.clear();

    setFaces(0);
    setGanResults(1);
    run(*node);
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_TRUE(out<FaceGanBuffer>()->faces.empty());

    world.context.intParams = nullptr;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_INPUT_MISSING));
    node->destroy();
}

TEST_F(GanNodeFixture, LaughGanFailuresAndModelType) {
    setFaces(1);
    auto node = make<AlgorithmLaughGan>();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(laugh.count("LaughGan_LoadModelFromBuff(handle=h2, kind=1, model=zv_laughgan_v2.0)"), 1);
    EXPECT_EQ(laugh.liveResults, 1);
    {
        calv_testing::EngineLogCapture log;
        laugh.answers["LaughGan_DO"] = -9;
        EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
        EXPECT_TRUE(out<LaughGanBuffer>()->faces.empty());
        EXPECT_EQ(log.count("LaughGan_DO fail:-9 face_id:100"), 1);
    }
    laugh.answers.clear();
    laugh.resultCount = 0;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_TRUE(out<LaughGanBuffer>()->faces.empty());

    node->updateIntParam({{"laugh_gan_model_type", 3}});
    laugh.clearCalls();
    run(*node);
    EXPECT_EQ(laugh.count("LaughGan_LoadModelFromBuff(handle=h3, kind=3"), 1);
    node->destroy();
    EXPECT_EQ(laugh.liveResults, 0);

    // A model the module refuses: status 4 with the finder's code as detail.
    laugh.answers["LaughGan_LoadModelFromBuff"] = -5;
    auto failing = make<AlgorithmLaughGan>();
    failing->init();
    EXPECT_FALSE(failing->isInit());
    EXPECT_EQ(failing->getProfiler()->getInitStatus(), static_cast<uint32_t>(NODE_STATUS_NO_MODULE));
    int32_t detail = 0;
    EXPECT_TRUE(failing->getProfiler()->getIntParam(PROFILER_INIT_ERROR, detail));
    EXPECT_EQ(detail, -1000);
    laugh.answers.clear();
    laugh.failMalloc = true;
    failing->init();
    EXPECT_EQ(failing->getProfiler()->getInitStatus(), static_cast<uint32_t>(NODE_STATUS_NO_MODULE));
    EXPECT_EQ(laugh.liveHandles(), 0);
}

TEST_F(GanNodeFixture, GraphNamesCreateTheNodes) {
    initAlgorithmRegister();
    ZaskAlgorithmConfig config;
    config.type = ZaskAlgorithmTypeMap.at("face_gan");
    EXPECT_NE(dynamic_cast<AlgorithmFaceGan*>(world.app->createAlgorithm(config).get()), nullptr);
    config.type = ZaskAlgorithmTypeMap.at("laugh_gan");
    EXPECT_NE(dynamic_cast<AlgorithmLaughGan*>(world.app->createAlgorithm(config).get()), nullptr);
}
