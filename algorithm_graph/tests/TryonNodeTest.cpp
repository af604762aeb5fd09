#include <gtest/gtest.h>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Nail/AlgorithmNail.h"
#include "algorithm_graph/Algorithm/Nail/NailBuffer.h"
#include "algorithm_graph/Algorithm/WatchTryon/AlgorithmWatchTryon.h"
#include "algorithm_graph/Algorithm/WatchTryon/WatchTryonBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "foundation/tests/EngineLogCapture.h"
#include "vision/api/testing/ScriptedTryonModules.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

constexpr uint32_t kOk = NODE_STATUS_SUCCESS;

class TryonNodeFixture : public ::testing::Test {
protected:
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

    vt::ScriptedNailModule nail;
    vt::ScriptedWatchTryonModule watchModule;
    facetest::NodeWorld world;  // 720 x 1280
    facetest::ExecuteWatch watch;
};

}  // namespace

TEST_F(TryonNodeFixture, NailBoxesPointsAndTheCountOfNailsWithKeyPoints) {
    nail.scripted.boxes[0] = {100, 200, 140, 260};
    nail.scripted.key_points[0][3] = {360.0f, 640.0f, 0.0f, 1};
    nail.scripted.key_points[2][7] = {0.0f, 0.0f, 0.0f, 2};
    nail.scripted.key_points[4][0] = {0.0f, 0.0f, 0.0f, 0};
    nail.scripted.classes[1] = 3;
    nail.alpha.assign(16 * 8, 7);
    nail.scripted.alpha_width = 16;
    nail.scripted.alpha_height = 8;
    auto node = make<AlgorithmNail>();
    ASSERT_EQ(run(*node), kOk);
    EXPECT_EQ(nail.count("Nail_LoadModelFromBuff(handle=h1, kind=1, model=zv_nail_seg_v4.0)"), 1);
    EXPECT_EQ(nail.count("Nail_LoadModelFromBuff(handle=h1, kind=2, model=zv_nail_kpts_v3.0)"), 1);
    EXPECT_EQ(nail.count("Nail_PredictKpts(handle=h1, enable=0)"), 1);
    NailBuffer* buffer = out<NailBuffer>();
    ASSERT_EQ(buffer->keyPoints.size(), 5u);
    const NailKeyPointInfo& first = *buffer->keyPoints[0];
    EXPECT_NEAR(first.nailRect[0], 0.1389f, 5e-5);
    EXPECT_NEAR(first.nailRect[1], 0.2031f, 5e-5);
    EXPECT_NEAR(first.nailRect[2], 0.0556f, 5e-5);
    EXPECT_NEAR(first.nailRect[3], 0.0469f, 5e-5);
    ASSERT_EQ(first.kpts.size(), 8u);
    EXPECT_FLOAT_EQ(first.kpts[3].x, 0.5f);
    EXPECT_FLOAT_EQ(first.kpts[3].y, 0.5f);
    EXPECT_EQ(buffer->keyPoints[1]->cls, 3);
    EXPECT_EQ(buffer->info->nailRtNum, 2);
    EXPECT_EQ(buffer->info->width, 16);
    EXPECT_EQ(buffer->info->alpha.size(), 128u);
    node->destroy();
    EXPECT_EQ(nail.liveHandles(), 0);
    EXPECT_EQ(nail.liveResults, 0);
}

TEST_F(TryonNodeFixture, NailAlphaSizeAlwaysDescribesTheHeldBytes) {
    nail.alpha.assign(16 * 8, 7);
    nail.scripted.alpha_width = 16;
    nail.scripted.alpha_height = 8;
    auto node = make<AlgorithmNail>();
    ASSERT_EQ(run(*node), kOk);

    struct Case {
        int32_t width, height;
        bool withMap;
    };
    const Case outside[] = {{449, 300, true}, {0, 8, true}, {16, 449, true}, {16, 8, false}};
    for (const Case& c : outside) {
        nail.scripted.alpha_width = c.width;
        nail.scripted.alpha_height = c.height;
        nail.alpha.assign(c.withMap ? size_t(c.width) * size_t(c.height) : 0, 9);
        ASSERT_EQ(run(*node), kOk);
        const NailInfo& info = *out<NailBuffer>()->info;
        EXPECT_EQ(info.width, 16) << c.width << "x" << c.height;
        EXPECT_EQ(info.height, 8);
        ASSERT_EQ(info.alpha.size(), 128u);
        EXPECT_EQ(info.alpha[0], 7);
    }
    nail.scripted.alpha_width = 448;
    nail.scripted.alpha_height = 448;
    nail.alpha.assign(448 * 448, 5);
    ASSERT_EQ(run(*node), kOk);
    EXPECT_EQ(out<NailBuffer>()->info->width, 448);
    EXPECT_EQ(out<NailBuffer>()->info->alpha.size(), size_t(448 * 448));

    // A failed prediction drops the alpha record and the key points.
    nail.answers["Nail_DoPredict"] = -1;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_EQ(out<NailBuffer>()->info.get(), nullptr);
    EXPECT_TRUE(out<NailBuffer>()->keyPoints.empty());
    node->destroy();
}

TEST_F(TryonNodeFixture, NailInitialisationFailures) {
    struct Case {
        const char* function;
        uint32_t status;
        const char* line;
    };
    const Case cases[] = {
        {"Nail_CreateHandle", NODE_STATUS_NO_MODULE, "Nail init handle error"},
        {"Nail_LoadModelFromBuff", NODE_STATUS_INIT_FAILED, nullptr},
        {"Nail_MallocResultMemory", NODE_STATUS_NO_MODULE, "Malloc nail result memory failed!"},
        {"Nail_PredictKpts", NODE_STATUS_NO_MODULE, "Nail_PredictKpts failed!"},
    };
    for (const Case& c : cases) {
        nail.answers.clear();
        nail.answers[c.function] = -1;
        calv_testing::EngineLogCapture log;
        auto node = make<AlgorithmNail>();
        node->init();
        EXPECT_FALSE(node->isInit()) << c.function;
        EXPECT_EQ(node->getProfiler()->getInitStatus(), c.status) << c.function;
        if (c.line) {
            EXPECT_EQ(log.count(c.line), 1) << c.function;
        }
        EXPECT_EQ(nail.liveHandles(), 0) << c.function;
        EXPECT_EQ(nail.liveResults, 0) << c.function;
    }
}

TEST_F(TryonNodeFixture, WatchWristsCarryPoseSideAndMesh) {
    vt::ScriptedWatchTryonModule::Wrist wrist{};
    for (int i = 0; i < 12; ++i) wrist.pose[i] = float(i + 1);
    wrist.vertices.resize(500, {1.0f, 2.0f, 3.0f});
    wrist.triangles.resize(2700, 4);
    wrist.isLeft = 1;
    watchModule.wrists = {wrist};
    auto node = make<AlgorithmWatchTryon>();
    node->updateFloatParam({{"watch_tryon_fast_mode", 1.0f}});
    ASSERT_EQ(run(*node), kOk);
    EXPECT_EQ(watchModule.count("WatchTryon_SetParamF(handle=h1, id=1003, value=1)"), 1);
    EXPECT_EQ(watchModule.count("WatchTryon_LoadModelFromBuff(handle=h1, kind=1, model=zv_watch_tryon_v1.0)"), 1);
    EXPECT_EQ(watchModule.lastMode, 2);
    WatchTryonBuffer* buffer = out<WatchTryonBuffer>();
    ASSERT_EQ(buffer->wrists.size(), 1u);
    const WatchTryonInfo& info = *buffer->wrists[0];
    EXPECT_TRUE(info.isLeft);
    EXPECT_EQ(info.vertices.size(), 500u);
    EXPECT_FLOAT_EQ(info.vertices[499].z, 3.0f);
    EXPECT_EQ(info.triangles.size(), 2700u);
    EXPECT_FLOAT_EQ(info.modelViewMatrix.Get(0, 3), 4.0f);
    EXPECT_FLOAT_EQ(info.modelViewMatrix.Get(2, 0), 9.0f);
    EXPECT_FLOAT_EQ(info.modelViewMatrix.Get(3, 3), 1.0f);

    // No wrist: an empty list and success.
    watchModule.wrists.clear();
    EXPECT_EQ(run(*node), kOk);
    EXPECT_TRUE(out<WatchTryonBuffer>()->wrists.empty());

    // A failed run keeps the records.
    watchModule.wrists = {wrist};
    ASSERT_EQ(run(*node), kOk);
    calv_testing::EngineLogCapture log;
    watchModule.answers["WatchTryon_DO"] = -3;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_EQ(log.count("WatchTryon: Do Error!!!"), 1);
    EXPECT_EQ(out<WatchTryonBuffer>()->wrists.size(), 1u);
    node->destroy();
    EXPECT_EQ(watchModule.liveHandles(), 0);
    EXPECT_EQ(watchModule.liveResults, 0);
}
