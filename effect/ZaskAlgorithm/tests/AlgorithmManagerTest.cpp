#include <gtest/gtest.h>

#include <string>

#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Source/ZaskAlgorithmTextureBlitter.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/ZaskAlgorithm/tests/ScriptedAdapter.h"
#include "effect/base/SlamCameraFactory.h"
#include "effect/effect_framework/algorithm/AlgorithmSystem.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/testing/LogCapture.h"
#include "scene_engine/testing/OwnedAlgorithms.h"

using namespace VQE;
using calv_test::AdapterJournal;
using calv_test::AdapterScript;
using calv_test::BufferFrame;
using calv_test::FaceModels;
using calv_test::makeManager;
using calv_test::maskOf;
using calv_test::requirementOf;
using calv_test::ScopedAdapter;
using Zask::testing::AlgorithmScript;
using Zask::testing::ScopedScriptedType;

namespace {

// The face adapter links the face node to the blit; its record holds the
// number of faces in the face node's buffer (-1 without one).
AdapterScript faceAdapterScript() {
    AdapterScript script;
    script.nodeName = DEFAUT_FACE_NODE_NAME;
    script.resultType = Zask::RESULT_FACE;
    // The face node reads the blitted frame.
    script.update = [](Zask::GraphNode* node, RequirementUpdateContext&) {
        Zask::Graph* graph = node->getGraph();
        Zask::GraphNode* blit = graph->getNode(DEFAUT_BLIT_NODE_NAME);
        if (blit && node->getInputNodes().empty()) graph->linkNode(blit, 0, node, 0);
    };
    script.convert = [](ConversionContext& context) {
        auto* faces = dynamic_cast<const Zask::FaceBuffer*>(context.leResult->getResult(Zask::FACE));
        static_cast<calv_test::ScriptedRecord*>(context.target)->value =
            faces ? static_cast<int>(faces->faces.size()) : -1;
        return true;
    };
    return script;
}

// A scripted node that reads the blit (for types the factory does not build).
AlgorithmScript blitReaderScript() {
    AlgorithmScript script;
    script.inputs = {{0, Zask::RESULT_BLIT_IMAGE}};
    script.outputs = {{0, Zask::RESULT_ARRAY}};
    return script;
}

Zask::ZaskAlgorithmTextureBlitter::PixelReadParams blitParams(AlgorithmManager& manager) {
    auto* node = manager.getDefaultGraph()->getNode(DEFAUT_BLIT_NODE_NAME);
    EXPECT_NE(node, nullptr);
    auto* params = node ? dynamic_cast<const Zask::ZaskAlgorithmTextureBlitter::PixelReadParams*>(node->getStructParam())
                        : nullptr;
    return params ? *params : Zask::ZaskAlgorithmTextureBlitter::PixelReadParams();
}

}  // namespace

TEST(AlgorithmManager, NothingRunsBeforeABridgeIsAttached) {
    auto manager = makeManager();
    BufferFrame frame(64, 64);
    ZaskProcessInfo info = manager->getProcessInfo(requirementOf({0}), VqeAlgorithmArrayExtParam());
    EXPECT_EQ(manager->prepare(info, frame.runtime), AlgorithmManager::kErrorNoEngine);
    EXPECT_EQ(manager->processAlgorithmTexture(info, frame.runtime), AlgorithmManager::kErrorNoEngine);
    // The default graph is as init left it.
    EXPECT_TRUE(manager->getDefaultGraph()->getNodes().empty());
    calv_testing::OwnedAlgorithmManager bridgeOwner;
    LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
    manager->attachAlgorithmManager(&bridge);
    EXPECT_EQ(manager->prepare(info, frame.runtime), 0);
    // No source: -36 even with a bridge.
    ZaskRuntimeInfo noSource = frame.runtime;
    noSource.srcTexture = nullptr;
    EXPECT_EQ(manager->processAlgorithmTexture(info, noSource), AlgorithmManager::kErrorNoEngine);
}

TEST(AlgorithmManager, DefaultGraphNodesByMode) {
    for (bool imageMode : {false, true}) {
        SCOPED_TRACE(imageMode ? "image mode" : "frame mode");
        auto manager = makeManager(imageMode);
        calv_testing::OwnedAlgorithmManager bridgeOwner;
        LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
        manager->attachAlgorithmManager(&bridge);
        BufferFrame frame(64, 64);
        ZaskProcessInfo info = manager->getProcessInfo(VqeRequirement(), VqeAlgorithmArrayExtParam());
        ASSERT_EQ(manager->prepare(info, frame.runtime), 0);
        Zask::Graph* graph = manager->getDefaultGraph();
        Zask::GraphNode* blit = graph->getNode(DEFAUT_BLIT_NODE_NAME);
        ASSERT_NE(blit, nullptr);
        Zask::GraphNode* input = graph->getNode(DEFAUT_INPUT_NODE_NAME);
        if (imageMode) {
            EXPECT_EQ(input, nullptr);
            EXPECT_EQ(blit->getType(), Zask::RAW_IMAGE_PRODUCER);
            EXPECT_TRUE(blit->getInputNodes().empty());
            EXPECT_NE(dynamic_cast<const Zask::AlgorithmInputInfo*>(blit->getStructParam()), nullptr);
        } else {
            ASSERT_NE(input, nullptr);
            EXPECT_EQ(input->getType(), Zask::EXT_TEXTURE_PRODUCER);
            EXPECT_EQ(blit->getType(), Zask::TEXTURE_BLIT);
            ASSERT_EQ(blit->getInputNodes().count(0), 1u);
            EXPECT_EQ(blit->getInputNodes().at(0).second, input);
        }
        EXPECT_EQ(blit->getSubGraph()->getName(), DEFAUT_SUBGRAPH_NAME);
    }
}

TEST(AlgorithmManager, BlitMinimumsFollowTheFaceRequirement) {
    struct Row {
        const char* what;
        VqeRequirement requirement;
        uint32_t width, height;
        uint32_t dstWidth, dstHeight;
    };
    const std::vector<Row> rows = {
        {"face, large landmarks, portrait", requirementOf({0}, 1ull << 28), 100, 200, 360, 640},
        {"face, bit 31, landscape", requirementOf({0}, 1ull << 31), 200, 100, 640, 360},
        {"face only, portrait", requirementOf({0}), 100, 200, 128, 224},
        {"face only, landscape", requirementOf({0}), 300, 100, 300, 128},
        {"face, frame above the minimum", requirementOf({0}, 1ull << 28), 720, 1280, 720, 1280},
        {"no face", requirementOf({10}), 100, 200, 100, 200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto manager = makeManager();
        calv_testing::OwnedAlgorithmManager bridgeOwner;
        LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
        manager->attachAlgorithmManager(&bridge);
        BufferFrame frame(row.width, row.height);
        ZaskProcessInfo info = manager->getProcessInfo(row.requirement, VqeAlgorithmArrayExtParam());
        ASSERT_EQ(manager->prepare(info, frame.runtime), 0);
        auto params = blitParams(*manager);
        EXPECT_EQ(params.dstWidth, row.dstWidth);
        EXPECT_EQ(params.dstHeight, row.dstHeight);
        EXPECT_EQ(params.regionWidth, static_cast<int32_t>(row.width));
        EXPECT_EQ(params.regionHeight, static_cast<int32_t>(row.height));
        EXPECT_TRUE(params.syncRead);
        EXPECT_EQ(params.readOption, 1u);
    }
}

TEST(AlgorithmManager, GraphRequirementTable) {
    auto manager = makeManager();
    struct Row {
        VqeRequirement requirement;
        std::bitset<128> expected;
    };
    const std::vector<Row> rows = {
        {requirementOf({18}), {}},
        {requirementOf({11}), maskOf({11})},
        {requirementOf({11, 18}), maskOf({11, 18})},
        {requirementOf({11, 18, 57}), maskOf({11, 18, 57})},
        {requirementOf({0, 99}, 5), maskOf({0})},
    };
    for (const Row& row : rows) EXPECT_EQ(manager->getZaskRequirement(row.requirement).algorithmReq, row.expected);
    EXPECT_EQ(manager->getZaskRequirement(requirementOf({0}, 5)).algorithmParam, 5u);
    EXPECT_EQ(manager->getZaskRequirement(requirementOf({99}, 5)).algorithmParam, 0u);
    EXPECT_EQ(manager->getAlgorithmTypeFromReq(maskOf({11, 18})), Zask::ACTION_DETECT);
    EXPECT_EQ(manager->getAlgorithmTypeFromReq(maskOf({11})), Zask::SKELETON);
    EXPECT_EQ(manager->getAlgorithmTypeFromReq(maskOf({99})), -1);
    // Without the scene engine nothing is routed to the graph.
    AlgorithmManager idle(nullptr);
    EXPECT_TRUE(idle.getZaskRequirement(requirementOf({11})).empty());
    EXPECT_FALSE(idle.isActivated());
}

TEST(AlgorithmManager, PlatformTrackingTakesTheSlamPlaneBit) {
    auto manager = makeManager();
    manager->getZaskABConfig()->setZaskConfigAlgorithmTypes({{Zask::SLAM_TARN, true}});
    const VqeRequirement requirement = requirementOf({17});
    EXPECT_TRUE(manager->getProcessInfo(requirement, {}).zaskRequirement.hasAlgorithm(17));
    SlamCameraFactory::supportChecker = []() { return 1; };
    ZaskProcessInfo info = manager->getProcessInfo(requirement, {});
    SlamCameraFactory::supportChecker = nullptr;
    EXPECT_FALSE(info.zaskRequirement.hasAlgorithm(17));
    EXPECT_TRUE(info.requirement.hasAlgorithm(17));
}

TEST(AlgorithmManager, FrameCycleOnTheCpuPath) {
    AdapterJournal journal;
    ScopedAdapter faceAdapter(Zask::FACE, faceAdapterScript(), &journal);
    ScopedAdapter handAdapter(Zask::HAND, [] {
        AdapterScript script;
        script.nodeName = DEFAUT_HAND_NODE_NAME;
        return script;
    }(), &journal);
    FaceModels models;
    auto manager = makeManager(true, true, nullptr, &models.finder);
    calv_testing::OwnedAlgorithmManager bridgeOwner;
    LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
    manager->attachAlgorithmManager(&bridge);
    BufferFrame frame(64, 48);
    frame.runtime.pipelineIndex = 1;

    ZaskProcessInfo info = manager->getProcessInfo(requirementOf({0}), VqeAlgorithmArrayExtParam());
    ASSERT_EQ(manager->prepare(info, frame.runtime), 0);
    ASSERT_EQ(manager->processAlgorithmTexture(info, frame.runtime), 0);
    // The face node ran its module once, on the blitted frame.
    EXPECT_EQ(models.module.predictCount, 1);
    auto* blit = static_cast<Zask::ZaskBlitImage*>(manager->getAlgorithmMidResultBundle().GetHandle("blit"));
    ASSERT_NE(blit, nullptr);
    EXPECT_NE(models.module.last("FS_DoPredict").find("width=" + std::to_string(blit->getWidth()) +
                                                      ", height=" + std::to_string(blit->getHeight())),
              std::string::npos)
        << models.module.last("FS_DoPredict");
    LustrinEngine::LEAlgorithmResult* result = bridge.getLEAlgorithmResultByIndex(1);
    EXPECT_TRUE(result->hasResult(Zask::TEXTURE_BLIT));
    EXPECT_TRUE(result->hasResult(Zask::FACE));
    EXPECT_TRUE(manager->isZaskAlgorithmExecuted(Zask::FACE, 1));
    EXPECT_FALSE(manager->isZaskAlgorithmExecuted(Zask::FACE, 0));
    EXPECT_GE(manager->getAlgorithmExecuteTime(1, Zask::FACE), 0.0f);
    EXPECT_EQ(manager->getAlgorithmExecuteTime(1, Zask::HAND), -1.0f);
    EXPECT_EQ(manager->getAlgorithmExecuteTime(7, Zask::FACE), -1.0f);
    // The record was converted from the face node's buffer: the module's one face.
    auto* face = static_cast<calv_test::ScriptedRecord*>(manager->getAlgorithmResult(1, 0, Zask::FACE));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->value, 1);
    EXPECT_EQ(manager->getAlgorithmResult(1, 0, Zask::HAND), nullptr);
    {
        calv_testing::EngineLogCapture log;
        EXPECT_FALSE(manager->isZaskAlgorithmExecuted(Zask::FACE, 3));
        EXPECT_EQ(log.count("pipelineIndex < ImpUPtr_->m_frameInfos.size()"), 1);
    }

    // A reset keeps the FACE record, cleared.
    manager->resetAlgorithmResultByPipeIndex(1);
    face = static_cast<calv_test::ScriptedRecord*>(manager->getAlgorithmResult(1, 0, Zask::FACE));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->value, 0);
    EXPECT_FALSE(manager->isZaskAlgorithmExecuted(Zask::FACE, 1));

    // The scene-engine reset clears the pipeline's results and the blit.
    manager->resetZaskAlgorithmResult(1);
    EXPECT_FALSE(result->hasResult(Zask::FACE));
    EXPECT_EQ(manager->getAlgorithmMidResultBundle().GetHandle("blit"), nullptr);
    {
        calv_testing::EngineLogCapture log;
        manager->resetZaskAlgorithmResult(5);
        manager->resetAlgorithmResultByPipeIndex(5);
        EXPECT_EQ(log.count("pipeIndex < imp_.m_frameInfos.size()"), 2);
    }

    // The manager gives the face module back when it goes.
    EXPECT_EQ(models.module.liveHandles(), 1);
    manager.reset();
    EXPECT_EQ(models.module.liveHandles(), 0);
    EXPECT_EQ(models.module.badReleases(), 0);
}

// Without a pipeline frame the manager's current pipeline stays -1; the
// algorithm system then reads the graph's records from pipeline 0, where the
// direct path puts them.
TEST(AlgorithmManager, DirectPathResultsReachTheAlgorithmSystem) {
    AdapterJournal journal;
    ScopedAdapter faceAdapter(Zask::FACE, faceAdapterScript(), &journal);
    FaceModels models;
    auto manager = makeManager(true, true, nullptr, &models.finder);
    calv_testing::OwnedAlgorithmManager bridgeOwner;
    LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
    manager->attachAlgorithmManager(&bridge);
    BufferFrame frame(64, 48);
    frame.runtime.pipelineIndex = 0;
    ZaskProcessInfo info = manager->getProcessInfo(requirementOf({0}), VqeAlgorithmArrayExtParam());
    ASSERT_EQ(manager->prepare(info, frame.runtime), 0);
    ASSERT_EQ(manager->processAlgorithmTexture(info, frame.runtime), 0);
    ASSERT_EQ(manager->getCurrentPipelineIndex(), -1);
    algorithm_internal_result_st* record = manager->getAlgorithmResult(0, 0, Zask::FACE);
    ASSERT_NE(record, nullptr);

    AlgorithmSystem system;
    system.attachZaskAlgorithmManager(manager.get());
    std::bitset<128> face;
    face.set(0);
    EXPECT_EQ(system.getAlgorithmResult(face), record);
    EXPECT_GE(system.getExecuteTime(face), 0);
    system.attachZaskAlgorithmManager(nullptr);
}

TEST(AlgorithmManager, ResetDropsEveryRecordButFace) {
    AdapterJournal journal;
    ScopedAdapter faceAdapter(Zask::FACE, faceAdapterScript(), &journal);
    AdapterScript hair = faceAdapterScript();
    hair.nodeName = DEFAUT_HAIR_COLOR_NODE_NAME;
    hair.resultType = Zask::RESULT_ARRAY;
    ScopedAdapter hairAdapter(Zask::HAIR, hair, &journal);
    ScopedScriptedType hairAlgorithm(Zask::HAIR, blitReaderScript());
    FaceModels models;
    auto manager = makeManager(true, false, nullptr, &models.finder);
    calv_testing::OwnedAlgorithmManager bridgeOwner;
    LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
    manager->attachAlgorithmManager(&bridge);
    BufferFrame frame(64, 48);
    ZaskProcessInfo info = manager->getProcessInfo(requirementOf({0, 2}), VqeAlgorithmArrayExtParam());
    ASSERT_EQ(manager->prepare(info, frame.runtime), 0);
    ASSERT_EQ(manager->processAlgorithmTexture(info, frame.runtime), 0);
    auto* face = static_cast<calv_test::ScriptedRecord*>(manager->getAlgorithmResult(0, 0, Zask::FACE));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->value, 1);
    ASSERT_NE(manager->getAlgorithmResult(0, 0, Zask::HAIR), nullptr);
    manager->resetAlgorithmResultByPipeIndex(0);
    // The FACE record is kept (the same record), cleared.
    EXPECT_EQ(manager->getAlgorithmResult(0, 0, Zask::FACE), face);
    EXPECT_EQ(face->value, 0);
    EXPECT_EQ(manager->getAlgorithmResult(0, 0, Zask::HAIR), nullptr);
}

TEST(AlgorithmManager, LegacyConversionNeedsTheBlit) {
    ScopedAdapter faceAdapter(Zask::FACE, faceAdapterScript());
    FaceModels models;
    auto manager = makeManager(true, false, nullptr, &models.finder);
    calv_testing::OwnedAlgorithmManager bridgeOwner;
    LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
    manager->attachAlgorithmManager(&bridge);
    BufferFrame frame(64, 48);
    frame.texture.cpuBuffer = nullptr;  // the producer has nothing to read: no blit image
    ZaskProcessInfo info = manager->getProcessInfo(requirementOf({0}), VqeAlgorithmArrayExtParam());
    ASSERT_EQ(manager->prepare(info, frame.runtime), 0);
    calv_testing::EngineLogCapture log;
    ASSERT_EQ(manager->processAlgorithmTexture(info, frame.runtime), 0);
    EXPECT_EQ(log.count("blit result is nil!"), 1);
    EXPECT_EQ(manager->getAlgorithmResult(0, 0, Zask::FACE), nullptr);
}

TEST(AlgorithmManager, UnchangedRequestsLeaveTheGraphAlone) {
    AdapterJournal journal;
    ScopedAdapter faceAdapter(Zask::FACE, faceAdapterScript(), &journal);
    auto manager = makeManager();
    calv_testing::OwnedAlgorithmManager bridgeOwner;
    LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
    manager->attachAlgorithmManager(&bridge);
    BufferFrame frame(720, 1280);
    ZaskProcessInfo info = manager->getProcessInfo(requirementOf({0}, 1ull << 28), VqeAlgorithmArrayExtParam());
    manager->prepare(info, frame.runtime);
    const int updates = journal.count("update face_0 seq 0");
    manager->prepare(info, frame.runtime);
    EXPECT_EQ(journal.count("update face_0 seq 0"), updates);
    // A new display size rebuilds.
    manager->setDisplayMetric(100, 100);
    manager->prepare(info, frame.runtime);
    EXPECT_EQ(journal.count("update face_0 seq 0"), updates + 1);
    // A frame below the face minimum raises the blit once; the raised size is
    // not taken for a new frame size on the next frames.
    BufferFrame small(100, 200);
    manager->prepare(info, small.runtime);
    const int raised = journal.count("update face_0 seq 0");
    manager->prepare(info, small.runtime);
    manager->prepare(info, small.runtime);
    EXPECT_EQ(journal.count("update face_0 seq 0"), raised);
    EXPECT_EQ(blitParams(*manager).dstWidth, 360u);
}

TEST(AlgorithmManager, CurrentPipelineIndex) {
    AlgorithmManager manager(nullptr);
    EXPECT_EQ(manager.getCurrentPipelineIndex(), -1);
    manager.setCurrentPipelineIndex(2);
    EXPECT_EQ(manager.getCurrentPipelineIndex(), 2);
    manager.setCurrentPipelineIndex(-1);
    EXPECT_EQ(manager.getCurrentPipelineIndex(), -1);
}

TEST(AlgorithmManager, RuntimeSizesRoundTheScaledBuffer) {
    vqe_src_texture_st texture;
    texture.width = 1280;
    texture.height = 720;
    struct Row {
        int32_t bufferMode;
        bool withTexture;
        uint32_t bufferWidth, bufferHeight;
        float scaleX, scaleY;
        int32_t width, height;
    };
    const std::vector<Row> rows = {
        {1, true, 3, 5, 1.5f, 0.5f, 5, 3},      // 4.5 and 2.5: halves away from zero
        {1, false, 640, 360, 2.0f, 2.0f, 1280, 720},
        {0, true, 3, 5, 1.5f, 0.5f, 1280, 720},  // texture input: the texture's size
        {0, false, 3, 5, 1.5f, 0.5f, 0, 0},
    };
    for (const Row& row : rows) {
        ZaskRuntimeInfo info;
        info.bufferMode = row.bufferMode;
        info.srcTexture = row.withTexture ? &texture : nullptr;
        info.bufferWidth = row.bufferWidth;
        info.bufferHeight = row.bufferHeight;
        info.scaleX = row.scaleX;
        info.scaleY = row.scaleY;
        EXPECT_EQ(info.getWidth(), row.width);
        EXPECT_EQ(info.getHeight(), row.height);
    }
}

TEST(AlgorithmManager, AServiceThatCannotPrepareLeavesTheCallerUnchanged) {
    auto manager = makeManager();
    calv_testing::OwnedAlgorithmManager bridgeOwner;
    LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
    manager->attachAlgorithmManager(&bridge);
    BufferFrame frame(64, 64);
    frame.runtime.pipelineIndex = 5;  // one frame slot only
    ZaskProcessInfo info = manager->getProcessInfo(requirementOf({0}), VqeAlgorithmArrayExtParam());
    calv_test::LogCapture log;
    EXPECT_EQ(manager->prepare(info, frame.runtime), 0);
    EXPECT_TRUE(log.contains("could not prepare pipeline 5"));
    calv_testing::EngineLogCapture engineLog;
    EXPECT_EQ(manager->processAlgorithmTexture(info, frame.runtime), 0);
    // No result for a slot the service does not have: the conversions stop.
    EXPECT_EQ(engineLog.count("LEAssert_Return failed:false,"), 1);
    EXPECT_EQ(engineLog.count("blit result is nil!"), 1);
}
