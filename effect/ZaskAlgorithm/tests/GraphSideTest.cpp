// The effect manager's algorithm side runs its graph half through the
// algorithm manager.

#include <gtest/gtest.h>

#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/ZaskAlgorithm/tests/ScriptedAdapter.h"
#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "scene_engine/testing/OwnedAlgorithms.h"

using namespace VQE;

namespace {

// Only the task half; the graph half is the interface's own.
struct TasksOnlySide : AlgorithmSystemInterface {
    int init(ResourceFinder*, const std::string&, VQS::VqeEventSystem*) override { return 0; }
    int refreshAlgorithm(const VqeRequirement&) override { return 0; }
    int processWithBuffer(const uint8_t*, int32_t, int32_t, int32_t, int32_t, VRC::CBundle&, float, float) override {
        return 0;
    }
};

}  // namespace

TEST(GraphSide, EffectManagerOwnsTheManagerAndHandsItToItsSide) {
    TasksOnlySide* side = nullptr;
    EffectManager effectManager;
    effectManager.setAlgorithmSystemFactory([&side] {
        auto made = std::make_unique<TasksOnlySide>();
        side = made.get();
        return std::unique_ptr<AlgorithmSystemInterface>(std::move(made));
    });
    effectManager.init(nullptr, &em_test::noFinder, "unit", nullptr);
    ASSERT_NE(side, nullptr);
    ASSERT_NE(effectManager.getAlgorithmManager(), nullptr);
    EXPECT_EQ(side->graphManager(), effectManager.getAlgorithmManager());
    // Without a scene engine the graph stays inactive and serves nothing.
    EXPECT_FALSE(side->graphActivated());
    EXPECT_TRUE(side->graphRequirement(calv_test::requirementOf({11})).empty());
    EXPECT_EQ(side->graphInputConfig().width, 0);
}

TEST(GraphSide, GraphHalfForwardsToTheManager) {
    calv_test::AdapterScript script;
    script.nodeName = DEFAUT_FACE_NODE_NAME;
    calv_test::ScopedAdapter face(Zask::FACE, script);
    auto manager = calv_test::makeManager();
    calv_testing::OwnedAlgorithmManager bridgeOwner;
    LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
    manager->attachAlgorithmManager(&bridge);
    TasksOnlySide side;
    EXPECT_FALSE(side.graphActivated());
    EXPECT_EQ(side.prepareGraph(GraphProcessInfo(), GraphRuntimeInfo()), 0);
    side.setGraphManager(manager.get());
    EXPECT_TRUE(side.graphActivated());
    const VqeRequirement requirement = calv_test::requirementOf({0, 99});
    EXPECT_EQ(side.graphRequirement(requirement).algorithmReq, calv_test::maskOf({0}));
    EXPECT_TRUE(side.graphHasAlgorithms(requirement));
    GraphProcessInfo info = side.getProcessInfo(requirement);
    EXPECT_TRUE(info.servesFrame);
    EXPECT_EQ(info.requirement.algorithmReq, calv_test::maskOf({0}));
    GraphRuntimeInfo runtime;
    runtime.width = 720;
    runtime.height = 1280;
    runtime.preProcess = AlgorithmPreProcessConfig(360, 640);
    EXPECT_EQ(side.prepareGraph(info, runtime), 0);
    EXPECT_NE(manager->getDefaultGraph()->getNode(DEFAUT_FACE_NODE_NAME), nullptr);
    EXPECT_NE(manager->getDefaultGraph()->getNode(DEFAUT_BLIT_NODE_NAME), nullptr);
}

TEST(GraphSide, FrameRequestsCarryTheAppsExtraParameters) {
    int seenMaxFaces = -1;
    calv_test::AdapterScript script;
    script.nodeName = DEFAUT_FACE_NODE_NAME;
    script.update = [&](Zask::GraphNode*, RequirementUpdateContext& context) {
        seenMaxFaces = context.processInfo.extParam.faceDetectExtParam.maxFaceNum;
    };
    calv_test::ScopedAdapter face(Zask::FACE, script);
    auto manager = calv_test::makeManager();
    calv_testing::OwnedAlgorithmManager bridgeOwner;
    LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
    manager->attachAlgorithmManager(&bridge);
    TasksOnlySide side;
    side.setGraphManager(manager.get());
    VqeAlgorithmArrayExtParam ext;
    ext.requirement = calv_test::requirementOf({0});
    ext.faceDetectExtParam.maxFaceNum = 3;
    side.setGraphExtParam(ext);
    ext.faceDetectExtParam.maxFaceNum = 7;  // the side keeps its own copy
    GraphProcessInfo info = side.getProcessInfo(calv_test::requirementOf({0}));
    GraphRuntimeInfo runtime;
    runtime.width = 720;
    runtime.height = 1280;
    runtime.preProcess = AlgorithmPreProcessConfig(360, 640);
    EXPECT_EQ(side.prepareGraph(info, runtime), 0);
    EXPECT_EQ(seenMaxFaces, 3);
}
