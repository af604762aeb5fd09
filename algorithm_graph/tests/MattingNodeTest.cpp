#include <gtest/gtest.h>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Matting/AlgorithmMatting.h"
#include "algorithm_graph/Algorithm/Matting/MattingBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithmConfig.h"
#include "algorithm_graph/Base/ZaskAlgorithmRegistration.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "foundation/tests/EngineLogCapture.h"
#include "vision/api/testing/ScriptedMattingModules.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

constexpr uint32_t kOk = NODE_STATUS_SUCCESS;

struct MattingRig {
    explicit MattingRig(uint32_t width = 720, uint32_t height = 1280) : world(width, height) {}
    SharePtr<AlgorithmMatting> make() {
        auto node = facetest::makeNode<AlgorithmMatting>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    MattingResult* result() {
        auto* buffer = dynamic_cast<MattingBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
        return buffer ? buffer->info.get() : nullptr;
    }
    facetest::NodeWorld world;
    facetest::ExecuteWatch watch;
};

class MattingNodeFixture : public ::testing::Test {
protected:
    vt::ScriptedMattingModule module;
    vt::ScriptedSnapShotModule snapshot;
};

}  // namespace

TEST_F(MattingNodeFixture, AlphaSizeComesFromTheModuleOrFromTheShortSideWithTheLongSideOnSixteens) {
    struct Case {
        uint32_t width, height;
        int32_t moduleWidth, moduleHeight, shortSide;
        int32_t alphaWidth, alphaHeight;
    };
    const Case cases[] = {
        {720, 1280, 0, 0, 256, 256, 448},   // 455.1 -> 448
        {1280, 720, 0, 0, 256, 448, 256},   // landscape: the height is the short side
        {640, 648, 0, 0, 160, 160, 160},    // 162 -> 160
        {600, 640, 0, 0, 120, 120, 128},    // 128 stays
        {720, 1280, 100, 0, 256, 256, 448}, // one dimension 0 is enough to derive both
        {720, 1280, 96, 160, 256, 96, 160}, // the module's own size
    };
    for (const Case& c : cases) {
        MattingRig rig(c.width, c.height);
        module.alphaWidth = c.moduleWidth;
        module.alphaHeight = c.moduleHeight;
        module.shortSide = c.shortSide;
        auto node = rig.make();
        ASSERT_EQ(rig.run(*node), kOk) << c.width << "x" << c.height;
        const MattingResult* result = rig.result();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->width, c.alphaWidth) << c.width << "x" << c.height;
        EXPECT_EQ(result->height, c.alphaHeight) << c.width << "x" << c.height;
        ASSERT_EQ(result->mask_data.size(), size_t(c.alphaWidth) * size_t(c.alphaHeight));
        EXPECT_EQ(result->mask_data.back(), module.alphaValue);
        EXPECT_EQ(module.lastAlpha.width, c.alphaWidth);
        node->destroy();
    }
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(MattingNodeFixture, RectangleIsStoredFromItsBottomLeftCorner) {
    MattingRig rig;
    module.rect[0] = 0.1f;  // left
    module.rect[1] = 0.9f;  // right
    module.rect[2] = 0.8f;  // top
    module.rect[3] = 0.2f;  // bottom
    auto node = rig.make();
    ASSERT_EQ(rig.run(*node), kOk);
    const MattingResult& result = *rig.result();
    EXPECT_FLOAT_EQ(result.rect[0], 0.1f);
    EXPECT_FLOAT_EQ(result.rect[1], 0.2f);
    EXPECT_FLOAT_EQ(result.rect[2], 0.8f);
    EXPECT_FLOAT_EQ(result.rect[3], 0.6f);
    EXPECT_EQ(module.count("MP_DoPortraitMattingRect(handle=h1, format=0, width=720, height=1280, stride=2880, "
                           "rotation=0, invert=0, alpha=256x448)"),
              1);

    // A failed run leaves an empty mask, never the last frame's.
    module.answers["MP_DoPortraitMattingRect"] = -104;
    EXPECT_EQ(rig.run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    for (uint8_t byte : rig.result()->mask_data) ASSERT_EQ(byte, 0);
    node->destroy();
}

TEST_F(MattingNodeFixture, ModelTypeChoosesTheModelFile) {
    struct Case {
        int64_t modelType, useGpu;
        const char* model;  // null: nothing is loaded
    };
    const Case cases[] = {
        {0, 0, "zv_matting_v14.0"},         {1, 1, "zv_matting_v14.0"},
        {2, 0, "zv_matting_large_v3.0"},    {3, 1, "zv_matting_subjgpu_v1.0"},
        {3, 0, "zv_matting_subject_v3.0"},  {4, 0, nullptr},
        {-1, 0, nullptr},
    };
    for (const Case& c : cases) {
        MattingRig rig;
        module.clearCalls();
        auto node = rig.make();
        node->updateIntParam({{"matting_mp_modeltype", c.modelType}, {"matting_mp_usegpu", c.useGpu}});
        node->init();
        if (c.model) {
            EXPECT_EQ(module.count("MP_InitModelFromBuf(handle=h" + std::to_string(module.createdHandles()) +
                                   ", kind=" + std::to_string(c.modelType) + ", model=" + c.model + ")"),
                      1)
                << c.modelType;
        } else {
            EXPECT_EQ(module.count("MP_InitModelFromBuf"), 0) << c.modelType;
        }
        node->destroy();
    }
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(MattingNodeFixture, ModelTypeWithoutModelRebuildsAndTheNextFrameFailsAtTheAlphaSize) {
    MattingRig rig;
    auto node = rig.make();
    ASSERT_EQ(rig.run(*node), kOk);
    const std::vector<uint8_t> before = rig.result()->mask_data;
    module.clearCalls();

    node->updateIntParam({{"matting_mp_modeltype", 4}});
    module.answers["MP_GetAlphaSize"] = -102;  // what the module says without a model
    EXPECT_EQ(rig.run(*node), static_cast<uint32_t>(NODE_STATUS_NO_MODULE));
    EXPECT_EQ(module.count("MP_ReleaseHandle(handle=h1)"), 1);
    EXPECT_EQ(module.count("MP_CreateHandler()"), 1);
    EXPECT_EQ(module.count("MP_InitModelFromBuf"), 0);
    EXPECT_EQ(module.count("MP_DoPortraitMattingRect"), 0);
    EXPECT_EQ(rig.result()->mask_data, before);
    EXPECT_EQ(module.liveHandles(), 1);

    // The rebuild sent every parameter again.
    EXPECT_EQ(module.count("MP_SetParam(handle=h2, id=0, value=1)"), 1);
    EXPECT_EQ(module.count("MP_SetParam(handle=h2, id=1, value=15)"), 1);
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(MattingNodeFixture, RebuildTriggersFollowTheModelType) {
    struct Case {
        int64_t modelType;
        const char* key;
        bool rebuilds;
    };
    const Case cases[] = {
        {1, "matting_mp_forwardtype", true}, {1, "matting_mp_usegpu", false}, {3, "matting_mp_usegpu", true},
        {1, "matting_mp_edgemode", false},   {1, "matting_mp_imagemode", false},
    };
    for (const Case& c : cases) {
        MattingRig rig;
        auto node = rig.make();
        node->updateIntParam({{"matting_mp_modeltype", c.modelType}});
        ASSERT_EQ(rig.run(*node), kOk);
        const int created = module.createdHandles();
        node->updateIntParam({{c.key, 7}});
        ASSERT_EQ(rig.run(*node), kOk);
        EXPECT_EQ(module.createdHandles() - created, c.rebuilds ? 1 : 0) << c.key << " type " << c.modelType;
        node->destroy();
    }
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(MattingNodeFixture, ImageModeIsAlwaysZeroForModelTypeTwo) {
    MattingRig rig;
    auto node = rig.make();
    node->updateIntParam({{"matting_mp_modeltype", 2}});
    ASSERT_EQ(rig.run(*node), kOk);
    node->updateIntParam({{"matting_mp_imagemode", 3}});
    ASSERT_EQ(rig.run(*node), kOk);
    ASSERT_EQ(rig.run(*node), kOk);
    EXPECT_EQ(module.count("MP_SetParam(handle=h1, id=5, value=3)"), 0);
    EXPECT_GE(module.count("MP_SetParam(handle=h1, id=5, value=0)"), 3);  // on every apply

    // Any other model type sends the image mode when it changes.
    MattingRig other;
    auto second = other.make();
    ASSERT_EQ(other.run(*second), kOk);
    module.clearCalls();
    second->updateIntParam({{"matting_mp_imagemode", 3}});
    ASSERT_EQ(other.run(*second), kOk);
    ASSERT_EQ(other.run(*second), kOk);
    EXPECT_EQ(module.count("MP_SetParam(handle=h2, id=5, value=3)"), 1);
    node->destroy();
    second->destroy();
}

TEST_F(MattingNodeFixture, SnapshotVerdictCountsOnlyAfterFiveFrames) {
    for (bool verdict : {true, false}) {
        MattingRig rig;
        snapshot.verdict = verdict;
        auto node = rig.make();
        node->updateIntParam({{"matting_use_snapshot", 1}});
        for (int frame = 0; frame < 5; ++frame) {
            ASSERT_EQ(rig.run(*node), kOk);
            EXPECT_EQ(rig.result()->take_this, 0) << frame;
        }
        ASSERT_EQ(rig.run(*node), kOk);
        EXPECT_EQ(rig.result()->take_this, verdict ? 2 : 1);
        EXPECT_EQ(snapshot.count("SnapShot_SetParamF(handle=h" + std::to_string(snapshot.createdHandles()) +
                                 ", 0, 3, 1)"),
                  1);
        EXPECT_EQ(snapshot.lastArgs.values[0], 240);
        EXPECT_EQ(snapshot.lastArgs.values[1], 128);
        EXPECT_EQ(snapshot.lastArgs.values[2], 224);
        EXPECT_EQ(snapshot.lastArgs.values[3], 128);
        EXPECT_EQ(snapshot.lastArgs.alpha, rig.result()->mask_data.data());

        // Turning it off releases the module; the status goes back to none.
        node->updateIntParam({{"matting_use_snapshot", 0}});
        ASSERT_EQ(rig.run(*node), kOk);
        EXPECT_EQ(rig.result()->take_this, 0);
        EXPECT_EQ(snapshot.liveHandles(), 0);
        node->destroy();
    }
}

TEST_F(MattingNodeFixture, FailedSnapshotCallsKeepTheStatusAtNone) {
    MattingRig rig;
    auto node = rig.make();
    node->updateIntParam({{"matting_use_snapshot", 1}});
    snapshot.answers["SnapShot_DO"] = -1;
    for (int frame = 0; frame < 8; ++frame) ASSERT_EQ(rig.run(*node), kOk);
    EXPECT_EQ(rig.result()->take_this, 0);
    node->destroy();
    EXPECT_EQ(snapshot.liveHandles(), 0);
}

namespace {
class CacheFinder : public facetest::FolderResourceFinder {
public:
    std::string getCacheDir() const override { return "/var/cache/calv"; }
};
}  // namespace

TEST_F(MattingNodeFixture, KernelFolderStaysInsideThePackageOrTheCache) {
    struct Case {
        const char* given;
        const char* sent;
        bool logged;
    };
    const Case cases[] = {
        {"kernels/bin", "kernels/bin", false},
        {"./", "./", false},
        {"../outside", "./", true},
        {"kernels/../../up", "./", true},
        {"/etc/kernels", "./", true},
        {"/var/cache/calv/kernels", "/var/cache/calv/kernels", false},
        {"/var/cache/calv/../other", "./", true},
    };
    for (const Case& c : cases) {
        MattingRig rig;
        CacheFinder finder;
        rig.world.app->setResourceFinder(&finder);
        calv_testing::EngineLogCapture log;
        module.clearCalls();
        auto node = rig.make();
        node->updateStringParam({{"matting_mp_oclkernelbinpath", c.given}});
        node->init();
        EXPECT_EQ(module.count(std::string("MP_SetOclKernelBinPath(handle=h") +
                               std::to_string(module.createdHandles()) + ", path=" + c.sent + ")"),
                  1)
            << c.given;
        EXPECT_EQ(log.count("is outside the package") > 0, c.logged) << c.given;
        node->destroy();
    }
}

TEST_F(MattingNodeFixture, VideoMattingIsTheSameNodeUnderItsOwnType) {
    MattingRig rig;
    auto node = facetest::makeNode<AlgorithmVideoMatting>(rig.world.app.get());
    EXPECT_EQ(node->getType(), VIDEO_MATTING);
    EXPECT_EQ(node->getResultType(0), RESULT_MATTING);
    facetest::watchExecute(*node, rig.watch);
    ASSERT_EQ(rig.run(*node), kOk);
    EXPECT_EQ(rig.result()->width, 256);
    node->destroy();
}

TEST_F(MattingNodeFixture, GraphNamesCreateTheMattingNodes) {
    initAlgorithmRegister();
    facetest::NodeWorld world;
    for (const char* name : {"matting", "bg", "video_matting"}) {
        auto found = ZaskAlgorithmTypeMap.find(name);
        ASSERT_NE(found, ZaskAlgorithmTypeMap.end()) << name;
        ZaskAlgorithmConfig config;
        config.type = found->second;
        SharePtr<ZaskAlgorithm> node = world.app->createAlgorithm(config);
        EXPECT_NE(dynamic_cast<AlgorithmMatting*>(node.get()), nullptr) << name;
    }
}
