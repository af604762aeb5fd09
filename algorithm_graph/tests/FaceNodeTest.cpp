#include <gtest/gtest.h>

#include <cmath>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/ZaskHandleInfos.h"
#include "algorithm_graph/Algorithm/Common/ZaskSharedHandle.h"
#include "algorithm_graph/Algorithm/Face/AlgorithmFace.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithmHandleManager.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "foundation/tests/EngineLogCapture.h"
#include "vision/api/testing/ScriptedFaceModules.h"

using namespace Zask;
using facetest::NodeWorld;
using LustrinEngine::SharePtr;
using vision::testing::ScriptedFaceModule;


namespace {

const char* kBase = "zvfacemodel/zv_face_v10.0.model";
const char* kFast = "zvfacemodel/zv_face_extra_fast_v13.0.model";
const char* kMask = "zvfacemodel/zv_face_mask_v1.0.model";

class FaceNodeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        registerZaskHandleInfoCreators();
        module.setFaces(1);
    }
    SharePtr<AlgorithmFace> makeFace() {
        auto node = facetest::makeNode<AlgorithmFace>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    FaceBuffer* faces() { return dynamic_cast<FaceBuffer*>(world.container->getBuffer(world.context.nodeId, 0)); }
    FaceMidBuffer* mid() { return dynamic_cast<FaceMidBuffer*>(world.container->getMidBuffer(world.context.nodeId, 0)); }
    uint32_t run(AlgorithmFace& node) { return facetest::runFrame(node, world.context, watch); }

    facetest::ExecuteWatch watch;
    ScriptedFaceModule module;
    NodeWorld world;
};

}  // namespace

TEST_F(FaceNodeFixture, MissingModelFailsInitWithoutHandleAndRetriesNextFrame) {
    world.finder.hidden.insert(kBase);
    auto node = makeFace();
    run(*node);
    EXPECT_EQ(node->getProfiler()->getInitStatus(), static_cast<uint32_t>(NODE_STATUS_NO_MODULE));
    EXPECT_FALSE(node->isInit());
    EXPECT_EQ(node->getModuleHandle(), nullptr);
    EXPECT_EQ(facetest::profilerDetail(*node, PROFILER_INIT_ERROR), -1000);
    EXPECT_EQ(module.predictCount, 0);

    world.finder.hidden.clear();
    run(*node);
    EXPECT_EQ(world.finder.count(kBase), 2);
    EXPECT_TRUE(node->isInit());
    EXPECT_EQ(node->getProfiler()->getExecuteStatus(), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.liveHandles(), 1);
}

TEST_F(FaceNodeFixture, ModelKeyOutsideTheModelFolderCountsAsMissing) {
    // Graphs come from packages: the finder refuses a name that leaves its folder.
    auto node = makeFace();
    node->updateStringParam({{"face_base_model_key", "../../../../etc/passwd"}});
    run(*node);
    EXPECT_EQ(node->getProfiler()->getInitStatus(), static_cast<uint32_t>(NODE_STATUS_NO_MODULE));
    EXPECT_EQ(facetest::profilerDetail(*node, PROFILER_INIT_ERROR), -1000);
    EXPECT_EQ(module.createdHandles(), 0);
}

TEST_F(FaceNodeFixture, NoFinderGivesTheFinderAssertionAndCode998) {
    calv_testing::EngineLogCapture log;
    world.app->setResourceFinder(nullptr);
    auto node = makeFace();
    run(*node);
    EXPECT_EQ(node->getProfiler()->getInitStatus(), static_cast<uint32_t>(NODE_STATUS_NO_MODULE));
    EXPECT_EQ(facetest::profilerDetail(*node, PROFILER_INIT_ERROR), -998);
    EXPECT_EQ(log.count("LEAssert_Return failed:finder"), 1);
}

TEST_F(FaceNodeFixture, ModuleTableMissingFailsLikeAModuleError) {
    auto node = makeFace();
    {
        // The module is registered only inside this scope.
        ScriptedFaceModule* current = ScriptedFaceModule::current();
        vision::ModuleRegistry<vision::FaceApi>::set(nullptr);
        run(*node);
        EXPECT_EQ(node->getProfiler()->getInitStatus(), static_cast<uint32_t>(NODE_STATUS_NO_MODULE));
        EXPECT_EQ(facetest::profilerDetail(*node, PROFILER_INIT_ERROR), vision::kVisionNoModule);
        EXPECT_EQ(current->createdHandles(), 0);
    }
}

TEST_F(FaceNodeFixture, InputFaultsAnswer32Or16AndKeepThePreviousResult) {
    auto node = makeFace();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    ASSERT_EQ(faces()->faces.size(), 1u);

    struct Case {
        const char* name;
        std::function<void(NodeWorld&)> spoil;
        uint32_t status;
        const char* assertion;
    };
    const Case cases[] = {
        {"no slot", [](NodeWorld& w) { w.context.inputBuffers.clear(); }, 32, "ret != nodeContext.inputBuffers.end()"},
        {"null image", [](NodeWorld& w) { w.context.inputBuffers[0] = nullptr; }, 32, "input"},
        {"no pixels", [](NodeWorld& w) { w.image->setData(nullptr); }, 32, "input->getData()"},
        {"format 255", [](NodeWorld& w) { w.image->setPixelFormat(static_cast<LEPixelFormat>(9)); }, 16,
         "imageArgs.pixel_fmt != kPixelFormat_Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.context.inputBuffers[0] = world.image.get();
        world.image->setData(world.pixels.data());
        world.image->setPixelFormat(LE_PIXEL_FORMAT_RGBA8);
        c.spoil(world);
        calv_testing::EngineLogCapture log;
        const int before = module.predictCount;
        EXPECT_EQ(run(*node), c.status);
        EXPECT_EQ(log.count(std::string("LEAssert_Return failed:") + c.assertion + ","), 1);
        EXPECT_EQ(module.predictCount, before);
        EXPECT_EQ(faces()->faces.size(), 1u);  // the previous frame's result stays
    }
}

TEST_F(FaceNodeFixture, NoFacesClearsEveryRecordVectorAndAnswers129) {
    module.setFaces(2);
    auto node = makeFace();
    node->updateIntParam({{"face_detect_ability", 0x701}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    ASSERT_EQ(faces()->faceMasks.size(), 2u);

    module.setFaces(0);
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_NO_RESULT));
    FaceBuffer* buffer = faces();
    EXPECT_TRUE(buffer->faces.empty() && buffer->extras.empty() && buffer->mouthMasks.empty() &&
                buffer->teethMasks.empty() && buffer->faceMasks.empty() && buffer->occlusions.empty());
    EXPECT_EQ(mid()->faceInfo.face_count, 0);
}

TEST_F(FaceNodeFixture, ModuleErrorAnswers256WithDetail2AndKeepsRecords) {
    auto node = makeFace();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    module.answers["FS_DoPredict"] = -12;
    calv_testing::EngineLogCapture log;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_EQ(facetest::profilerDetail(*node, PROFILER_EXECUTE_ERROR), -12);
    EXPECT_EQ(log.count("LEAlgorithmFace FS_DoPredict fail:-12"), 1);
    EXPECT_EQ(faces()->faces.size(), 1u);
}

TEST_F(FaceNodeFixture, SkipFramesRunTheModuleOnFrames1_4_7WhileApplyRunsEveryFrame) {
    auto node = makeFace();
    node->updateIntParam({{"base_skip_frames", 2}});
    std::vector<int> ran;
    int applied = 0;
    for (int frame = 1; frame <= 8; ++frame) {
        // A new value each frame: apply hands it to the module on every frame.
        node->updateIntParam({{"face_max_num", frame}});
        const int predictions = module.predictCount;
        const int params = module.count("FS_SetParam(handle=h1, id=2,");
        run(*node);
        if (module.predictCount > predictions) ran.push_back(frame);
        applied += module.count("FS_SetParam(handle=h1, id=2,") > params ? 1 : 0;
    }
    EXPECT_EQ(ran, (std::vector<int>{1, 4, 7}));
    EXPECT_EQ(applied, 8);
}

TEST_F(FaceNodeFixture, SteadyFramesOfFiveFacesAllocateNothing) {
    module.setFaces(5);
    auto node = makeFace();
    node->updateIntParam({{"face_detect_ability", 0x701}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    module.logging = false;
    const uint64_t before = facetest::allocationCount();
    for (int frame = 0; frame < 100; ++frame) run(*node);
    EXPECT_EQ(facetest::allocationCount() - before, 0u);
    EXPECT_EQ(node->getProfiler()->getExecuteStatus(), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(faces()->faces.size(), 5u);
    EXPECT_EQ(module.predictCount, 101);
}

TEST_F(FaceNodeFixture, DetectionConfigurationRows) {
    struct Row {
        int64_t mode, fast, force, ability;
        uint64_t config;
    };
    const Row rows[] = {
        {0x20000, 0, 0, 1, 0x20001},
        {0x20000, 1, 0, 1, 0x320001},
        {0x20000, 0, 1, 1, 0x21001},
        {0x21000, 0, 0, 1, 0x20001},    // the mode's own force bit goes without the setting
        {0x41000, 0, 0, 1, 0x41001},    // image mode keeps it
        {0x80000, 0, 1, 0x101, 0x80101},  // and does not gain it
        {0x20000, 0, 0, 0x501, 0x20501},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.config);
        auto node = makeFace();
        node->updateIntParam(
            {{"face_detect_mode", row.mode}, {"face_fast_mode", row.fast}, {"face_force_detect", row.force},
             {"face_detect_ability", row.ability}});
        run(*node);
        EXPECT_EQ(node->getDetectionConfig(), row.config);
        EXPECT_EQ(module.lastPredictConfig, row.config);
        node->destroy();
    }
    // The base model is created with the mode and the fixed creation bits.
    EXPECT_EQ(module.calls.front(), "FS_CreateHandlerFromBuf(config=0x22007f, model=zv_face_v10.0)");
}

TEST_F(FaceNodeFixture, AbilitiesOfMergedGraphsAreOred) {
    auto node = makeFace();
    int64_t out = 0;
    node->mergeIntParam("face_detect_ability", {0x1, 0x100}, out);
    EXPECT_EQ(out, 0x101);
    node->mergeIntParam("face_max_num", {3, 9}, out);
    EXPECT_EQ(out, 3);
}

TEST_F(FaceNodeFixture, AbilityBitsChooseExtrasAndMasks) {
    struct Row {
        int64_t ability;
        bool extras, mouth, teeth, face;
    };
    const Row rows[] = {
        {0x1, false, false, false, false},
        {0x101, true, false, false, false},
        {0x301, true, true, true, false},
        {0x501, true, false, false, true},
        {0x601, false, false, false, false},  // masks need the extra landmarks
    };
    module.setFaces(2);
    auto node = makeFace();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ability);
        node->updateIntParam({{"face_detect_ability", 0x701}});
        ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));  // everything filled first
        module.clearCalls();
        node->updateIntParam({{"face_detect_ability", row.ability}});
        EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
        FaceBuffer* buffer = faces();
        EXPECT_EQ(buffer->extras.size(), row.extras ? 2u : 0u);
        EXPECT_EQ(buffer->mouthMasks.size(), row.mouth ? 2u : 0u);
        EXPECT_EQ(buffer->teethMasks.size(), row.teeth ? 2u : 0u);
        EXPECT_EQ(buffer->faceMasks.size(), row.face ? 2u : 0u);
        EXPECT_EQ(module.count("FS_GetMouthMaskResult"), row.mouth ? 1 : 0);
        EXPECT_EQ(module.count("FS_GetFaceMaskResult"), row.face ? 1 : 0);
        EXPECT_EQ(buffer->occlusions.size(), 2u);
    }
    // The extra smoothing level goes to parameter 4 when the extras are asked for.
    node->updateIntParam({{"face_detect_ability", 0x1}});
    run(*node);
    module.clearCalls();
    node->updateIntParam({{"face_detect_ability", 0x101}});
    run(*node);
    EXPECT_EQ(module.count("FS_SetParam(handle=h1, id=4, value=1.5)"), 1);
}

TEST_F(FaceNodeFixture, FailedMaskQueryClearsOnlyThatMaskAndAnswers256) {
    module.setFaces(1);
    auto node = makeFace();
    node->updateIntParam({{"face_detect_ability", 0x701}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    module.answers["FS_GetTeenMaskResult"] = -3;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));  // the last query, face mask, succeeded
    EXPECT_TRUE(faces()->teethMasks.empty());
    EXPECT_EQ(faces()->mouthMasks.size(), 1u);
    module.answers["FS_GetFaceMaskResult"] = -4;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_TRUE(faces()->faceMasks.empty());
}

TEST_F(FaceNodeFixture, MissingFastModelGives2048AndSwitchesFastModeOff) {
    world.finder.hidden.insert(kFast);
    auto node = makeFace();
    node->updateIntParam({{"face_fast_mode", 1}});
    run(*node);
    EXPECT_EQ(node->getProfiler()->getInitStatus(), static_cast<uint32_t>(NODE_STATUS_INIT_FAILED));
    EXPECT_EQ(node->getIntParams().at("face_fast_mode"), 0);
    EXPECT_EQ(facetest::profilerDetail(*node, PROFILER_INIT_ERROR), -1000);
    EXPECT_EQ(module.liveHandles(), 0);  // the half-loaded module is not kept

    run(*node);
    EXPECT_TRUE(node->isInit());
    EXPECT_EQ(world.finder.count(kFast), 1);
    EXPECT_EQ(module.liveHandles(), 1);
    EXPECT_EQ(node->getDetectionConfig() & 0x300000, 0u);
}

TEST_F(FaceNodeFixture, NormalisesPointsAnglesAndDividesWarpByTheScales) {
    module.setFaces(1);
    module.faces.base_infos[0].points_array[0] = {0.0f, 0.0f};
    module.faces.base_infos[0].points_array[1] = {360.0f, 320.0f};
    world.image->setXScale(2.0f);
    world.image->setYScale(4.0f);
    auto node = makeFace();
    node->updateIntParam({{"face_detect_ability", 0x501}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    const Face106& face = *faces()->faces[0];
    EXPECT_FLOAT_EQ(face.points_array[0].x, 0.0f);
    EXPECT_FLOAT_EQ(face.points_array[0].y, 1.0f);
    EXPECT_FLOAT_EQ(face.points_array[1].x, 0.5f);
    EXPECT_FLOAT_EQ(face.points_array[1].y, 0.75f);
    // Rectangle (0, 20, 100, 220) of a 720 x 1280 frame, bottom-left origin.
    EXPECT_FLOAT_EQ(face.rect[0], 0.0f);
    EXPECT_FLOAT_EQ(face.rect[1], (1280.0f - 220.0f) / 1280.0f);
    EXPECT_FLOAT_EQ(face.rect[2], 100.0f / 720.0f);
    EXPECT_FLOAT_EQ(face.rect[3], 200.0f / 1280.0f);
    EXPECT_FLOAT_EQ(face.yaw, static_cast<float>(M_PI / 2));
    EXPECT_FLOAT_EQ(face.roll, static_cast<float>(-M_PI / 2));
    EXPECT_FLOAT_EQ(face.eye_dist, 0.1f);
    EXPECT_EQ(face.ID, 100);
    const FaceFaceMask& mask = *faces()->faceMasks[0];
    EXPECT_EQ(mask.face_mask, (std::vector<uint8_t>{1, 2, 3, 4}));
    const float expected[6] = {1, 2, 1, 1.5f, 2, 1};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(mask.warp_mat[i], expected[i]) << i;
}

TEST_F(FaceNodeFixture, OversizedModuleCountsAreClampedToTheRecord) {
    module.setFaces(2);
    module.faces.face_count = 4000;
    module.maskSize = 100000;  // not trusted either
    auto node = makeFace();
    node->updateIntParam({{"face_detect_ability", 0x501}});
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(faces()->faces.size(), 10u);
    EXPECT_EQ(faces()->faceMasks[0]->face_mask_size, 0);
    EXPECT_TRUE(faces()->faceMasks[0]->face_mask.empty());
}

namespace {

// Stands in for the face detection task: the other participant of the shared
// face module.
struct TaskParticipant {
    ZaskSharedHandle shared{FACE};
    void* module = nullptr;

    void createAndRegister(ZaskAlgorithmHandleManager& manager) {
        ASSERT_EQ(shared.obtain(&manager, module), ZaskSharedHandle::Obtain::None);
        const char model[] = "task model";
        vision::callModule(&vision::FaceApi::FS_CreateHandlerFromBuf, vision::kVisionNoModule, int64_t(0x20007f),
                           model, int64_t(sizeof(model)), &module);
        ASSERT_NE(shared.retain(&manager, module), nullptr);
    }
};

}  // namespace

TEST_F(FaceNodeFixture, GraphFirstCreatesTheSharedModuleAndTheTaskAdoptsIt) {
    ZaskAlgorithmHandleManager manager;
    auto node = makeFace();
    node->attachZaskAlgorithmHandleManager(&manager);
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    ZaskHandleInfo* info = manager.getHandle(FACE);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getHandle(), node->getModuleHandle());
    EXPECT_EQ(info->getUseCount(), 1);
    EXPECT_EQ(static_cast<ZaskFaceHandleInfo*>(info)->getAlgorithmFace(), node.get());

    TaskParticipant task;
    EXPECT_EQ(task.shared.obtain(&manager, task.module), ZaskSharedHandle::Obtain::Adopted);
    EXPECT_EQ(task.module, node->getModuleHandle());
    EXPECT_EQ(info->getUseCount(), 2);
    EXPECT_EQ(module.createdHandles(), 1);

    // Both let go: the module lives until the frame's clean-up.
    node->destroy();
    EXPECT_TRUE(task.shared.release(&manager, task.module));
    EXPECT_EQ(info->getUseCount(), 0);
    EXPECT_EQ(module.liveHandles(), 1);
    manager.cleanUnusedHandle();
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.badReleases(), 0);
    EXPECT_EQ(manager.getHandle(FACE), nullptr);
}

TEST_F(FaceNodeFixture, TaskFirstTheNodeAdoptsLoadsNothingAndPassesItsParameters) {
    ZaskAlgorithmHandleManager manager;
    TaskParticipant task;
    task.createAndRegister(manager);
    module.clearCalls();

    auto node = makeFace();
    node->attachZaskAlgorithmHandleManager(&manager);
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(node->getModuleHandle(), task.module);
    EXPECT_EQ(manager.getHandle(FACE)->getUseCount(), 2);
    EXPECT_EQ(module.count("FS_CreateHandlerFromBuf"), 0);
    EXPECT_EQ(world.finder.lookups.size(), 0u);
    EXPECT_EQ(module.count("FS_SetParam(handle=h1, id=2, value=5)"), 1);
    node->destroy();
    EXPECT_EQ(manager.getHandle(FACE)->getUseCount(), 1);
    EXPECT_EQ(module.liveHandles(), 1);
}

TEST_F(FaceNodeFixture, NodeWithoutManagerKeepsAPrivateModule) {
    ZaskAlgorithmHandleManager manager;
    TaskParticipant task;
    task.createAndRegister(manager);
    auto node = makeFace();  // like "face_1": the algorithm manager attaches nothing
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_NE(node->getModuleHandle(), task.module);
    EXPECT_EQ(manager.getHandle(FACE)->getUseCount(), 1);
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 1);  // its own module went with it
    EXPECT_EQ(module.count("FS_ReleaseHandle(handle=h2)"), 1);
}

TEST_F(FaceNodeFixture, MaskModelNodeGetsAPrivateModuleAndLeavesTheSharedOneAlone) {
    ZaskAlgorithmHandleManager manager;
    TaskParticipant task;
    task.createAndRegister(manager);
    auto node = makeFace();
    node->attachZaskAlgorithmHandleManager(&manager);
    node->updateStringParam({{"face_use_face_mask_model", kMask}});
    for (int frame = 0; frame < 10; ++frame) {
        ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
        // The task's check finds nothing to switch.
        EXPECT_FALSE(task.shared.check(&manager, task.module));
    }
    EXPECT_EQ(module.count("FS_CreateHandlerFromBuf"), 2);  // the task's and the private one
    EXPECT_EQ(module.last("FS_CreateHandlerFromBuf"), "FS_CreateHandlerFromBuf(config=0x22007f, model=zv_face_mask_v1.0)");
    EXPECT_NE(node->getModuleHandle(), task.module);
    EXPECT_FALSE(node->holdsSharedModule());
    EXPECT_EQ(manager.getHandle(FACE)->getHandle(), task.module);
    EXPECT_EQ(manager.getHandle(FACE)->getUseCount(), 1);
    EXPECT_EQ(module.count("FS_ReleaseHandle(handle=h1)"), 0);
    // The private module heard the node's parameters.
    EXPECT_GE(module.count("FS_SetParam(handle=h2, id=2, value=5)"), 1);

    // Back on the standard model: the private module goes, the shared one is adopted.
    node->updateStringParam({{"face_use_face_mask_model", kBase}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(node->getModuleHandle(), task.module);
    EXPECT_TRUE(node->holdsSharedModule());
    EXPECT_EQ(manager.getHandle(FACE)->getUseCount(), 2);
    EXPECT_EQ(module.count("FS_ReleaseHandle(handle=h2)"), 1);
    EXPECT_EQ(module.liveHandles(), 1);
    // Once when it adopted the module at its first frame, once on the way back.
    EXPECT_EQ(module.count("FS_SetParam(handle=h1, id=2, value=5)"), 2);
}

TEST_F(FaceNodeFixture, ReplacedSharedModuleIsPickedUpByTheNextCheck) {
    ZaskAlgorithmHandleManager manager;
    TaskParticipant task;
    task.createAndRegister(manager);
    auto node = makeFace();
    node->attachZaskAlgorithmHandleManager(&manager);
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    // Another module takes the record's place (the task reloaded it).
    void* replacement = nullptr;
    const char model[] = "replacement";
    vision::callModule(&vision::FaceApi::FS_CreateHandlerFromBuf, vision::kVisionNoModule, int64_t(0), model,
                       int64_t(sizeof(model)), &replacement);
    manager.getHandle(FACE)->setHandle(replacement);
    module.clearCalls();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(node->getModuleHandle(), replacement);
    EXPECT_EQ(module.count("FS_SetParam(handle=h2, id=2, value=5)"), 1);
    EXPECT_EQ(module.count("FS_DoPredict(handle=h2"), 1);
    EXPECT_EQ(manager.getHandle(FACE)->getUseCount(), 2);
}

TEST(SharedHandle, InconsistenciesAreAssertionsAndThePrivateModuleStays) {
    registerZaskHandleInfoCreators();
    ScriptedFaceModule module;
    calv_testing::EngineLogCapture log;
    ZaskAlgorithmHandleManager manager;
    int shared = 0, mine = 0;
    manager.getOrCreateHandle(FACE)->setHandle(&shared);
    manager.retainHandle(FACE);

    ZaskSharedHandle participant(FACE);
    void* module_ = &mine;
    EXPECT_EQ(participant.obtain(&manager, module_), ZaskSharedHandle::Obtain::Conflict);
    EXPECT_EQ(log.count("LEAssert_Return failed:false"), 1);
    EXPECT_EQ(participant.retain(&manager, module_), nullptr);
    EXPECT_EQ(log.count("LEAssert_Return failed:handleInfo->getHandle() == nullptr"), 1);
    // Its own module is its own to free: release leaves it and the count alone.
    EXPECT_FALSE(participant.release(&manager, module_));
    EXPECT_EQ(module_, &mine);
    EXPECT_EQ(manager.getHandle(FACE)->getUseCount(), 1);

    ZaskSharedHandle other(SKELETON);
    void* none = nullptr;
    EXPECT_EQ(other.obtain(&manager, none), ZaskSharedHandle::Obtain::None);
    EXPECT_EQ(log.count("LEAssert_Return failed:handleInfo"), 2);  // "handleInfo" and the longer text above
    manager.getHandle(FACE)->setHandle(nullptr);  // not a module of the double
}

TEST(SharedHandle, RecordsFreeTheirModulesThroughTheModuleTablesAndHandResetsItsFlag) {
    registerZaskHandleInfoCreators();
    ScriptedFaceModule face;
    vision::testing::ScriptedFaceAttrModule attr;
    {
        ZaskAlgorithmHandleManager manager;
        void* f = nullptr;
        void* a = nullptr;
        const char model[] = "m";
        vision::callModule(&vision::FaceApi::FS_CreateHandlerFromBuf, vision::kVisionNoModule, int64_t(0), model,
                           int64_t(2), &f);
        vision::callModule(&vision::FaceAttrApi::FS_CreateAttrHandlerFromBuf, vision::kVisionNoModule, 0, model,
                           int64_t(2), &a);
        manager.getOrCreateHandle(FACE)->setHandle(f);
        manager.getOrCreateHandle(EXPRESSION_DETECT)->setHandle(a);
        EXPECT_NE(dynamic_cast<ZaskFaceFittingHandleInfo*>(manager.getOrCreateHandle(FACE_FITTING)), nullptr);
        EXPECT_EQ(manager.getOrCreateHandle(SKELETON), nullptr);

        auto* hand = dynamic_cast<ZaskHandHandleInfo*>(manager.getOrCreateHandle(HAND));
        ASSERT_NE(hand, nullptr);
        hand->setModelFlag(0x5);
        hand->_release();
        EXPECT_EQ(hand->getModelFlag(), 0);
    }
    EXPECT_EQ(face.liveHandles(), 0);
    EXPECT_EQ(attr.liveHandles(), 0);
    EXPECT_EQ(face.badReleases() + attr.badReleases(), 0);
}
