// The face wrapper and the graph's face node share one face module through
// the handle manager, whichever of them initialises first.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/ZaskHandleInfos.h"
#include "algorithm_graph/Algorithm/Face/AlgorithmFace.h"
#include "algorithm_graph/Base/ZaskAlgorithmHandleManager.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "effect/algorithm/FaceDetect/FaceDetectAlgorithmZV.h"
#include "effect/algorithm/FaceDetect/tests/FaceModelFiles.h"
#include "effect/base/EffectABConfig.h"
#include "effect/base/ResourceFinder.h"
#include "effect/base/VqeAlgorithmArrayExtParam.h"
#include "render_core/core/CBundle.h"
#include "vision/api/testing/ScriptedFaceModules.h"

using VQE::FaceDetectAlgorithmZV;
using vision::testing::ScriptedFaceModule;
using namespace Zask;

namespace {

struct ModelDir {
    std::string path;
    ModelDir() {
        char name[] = "/tmp/calv_fshare_XXXXXX";
        path = mkdtemp(name);
        face_test::writeFaceModels(path);
    }
    ~ModelDir() { std::system(("rm -rf " + path).c_str()); }
};

class FaceSharingTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerZaskHandleInfoCreators();
        module.setFaces(1);
        finder = std::make_unique<ResourceFinder>(&dir, ResourceFinder::createFromFileDir(&dir, dir.path.c_str()),
                                                  nullptr);
        wrapper.setHandleManager(&manager);
        VqeRequirement req;
        req.setAlgorithm(0);
        wrapper.enableAlgorithm(req);
    }
    void TearDown() override { ResFinder::GetResCollect()->detach(&dir); }

    LustrinEngine::SharePtr<AlgorithmFace> makeFace() {
        auto node = facetest::makeNode<AlgorithmFace>(world.app.get());
        facetest::watchExecute(*node, watch);
        node->attachZaskAlgorithmHandleManager(&manager);
        return node;
    }
    uint32_t run(AlgorithmFace& node) { return facetest::runFrame(node, world.context, watch); }
    void runWrapper() { wrapper.process(pixels.data(), 2, 2, 0, 0, bundle, 1, 1, nullptr); }

    ScriptedFaceModule module;
    ModelDir dir;
    std::unique_ptr<ResourceFinder> finder;
    ZaskAlgorithmHandleManager manager;
    facetest::ExecuteWatch watch;
    facetest::NodeWorld world;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(16, 0);
    VRC::CBundle bundle;
    FaceDetectAlgorithmZV wrapper;
};

TEST_F(FaceSharingTest, GraphFirstTheWrapperAdoptsAndLoadsNothing) {
    auto node = makeFace();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    module.clearCalls();
    EXPECT_EQ(wrapper.init(finder.get()), 0);
    EXPECT_EQ(wrapper.moduleHandle(), node->getModuleHandle());
    EXPECT_TRUE(wrapper.moduleShared());
    EXPECT_EQ(manager.getHandle(FACE)->getUseCount(), 2);
    EXPECT_EQ(module.count("FS_CreateHandlerFromBuf"), 0);
    runWrapper();
    EXPECT_EQ(module.last("FS_DoPredict").find("FS_DoPredict(handle=h1"), 0u);

    // Releasing drops the reference; the module stays for the node.
    wrapper.release();
    EXPECT_EQ(manager.getHandle(FACE)->getUseCount(), 1);
    EXPECT_EQ(module.liveHandles(), 1);
    EXPECT_EQ(module.count("FS_ReleaseHandle"), 0);
    node->destroy();
}

TEST_F(FaceSharingTest, WrapperFirstTheNodeAdopts) {
    ASSERT_EQ(wrapper.init(finder.get()), 0);
    EXPECT_TRUE(wrapper.moduleShared());
    auto node = makeFace();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(node->getModuleHandle(), wrapper.moduleHandle());
    EXPECT_EQ(manager.getHandle(FACE)->getUseCount(), 2);
    EXPECT_EQ(module.createdHandles(), 1);
    node->destroy();
    wrapper.release();
    EXPECT_EQ(manager.getHandle(FACE)->getUseCount(), 0);
    manager.cleanUnusedHandle();
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.badReleases(), 0);
}

TEST_F(FaceSharingTest, MaskModelNodeKeepsItsPrivateModuleAndTheWrapperAdoptsAReplacement) {
    ASSERT_EQ(wrapper.init(finder.get()), 0);
    void* shared = wrapper.moduleHandle();
    auto node = makeFace();
    node->updateStringParam({{"face_use_face_mask_model", "zvfacemodel/zv_face_mask_v1.0.model"}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_NE(node->getModuleHandle(), shared);
    runWrapper();
    EXPECT_EQ(wrapper.moduleHandle(), shared);

    // The shared module is replaced behind the wrapper's back: the next run
    // adopts the new one as it is.
    ZaskHandleInfo* info = manager.getHandle(FACE);
    void* replacement = nullptr;
    ASSERT_EQ(vision::callModule(&vision::FaceApi::FS_CreateHandlerFromBuf, vision::kVisionNoModule, int64_t(0x20007F),
                                 "x", int64_t(1), &replacement),
              0);
    info->setHandle(replacement);  // frees the module it held
    module.clearCalls();
    runWrapper();
    EXPECT_EQ(wrapper.moduleHandle(), replacement);
    EXPECT_EQ(module.count("FS_CreateHandlerFromBuf"), 0);
    node->destroy();
    wrapper.release();
    manager.cleanUnusedHandle();
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.badReleases(), 0);
}

// A module that replaced the shared one starts with its own defaults: the
// wrapper passes the detect interval and the face maximum to it on adoption,
// on the per-frame path and on the fallback task path alike.
TEST_F(FaceSharingTest, AdoptedReplacementGetsTheIntervalAndFaceMaximum) {
    VqeAlgorithmArrayExtParam ext;
    ext.requirement.setAlgorithm(0);
    ext.faceDetectExtParam.dectectIntervalTime = 4;
    ext.faceDetectExtParam.multiFace = true;
    wrapper.setAlgorithmExtParam(&ext);
    wrapper.setAlgorithmIntParam("FaceDetectMaxFaceNum", 3);
    ASSERT_EQ(wrapper.init(finder.get()), 0);
    runWrapper();

    auto replace = [&] {
        void* replacement = nullptr;
        EXPECT_EQ(vision::callModule(&vision::FaceApi::FS_CreateHandlerFromBuf, vision::kVisionNoModule,
                                     int64_t(0x24007F), "x", int64_t(1), &replacement),
                  0);
        manager.getHandle(FACE)->setHandle(replacement);
        module.clearCalls();
        return module.name(replacement);
    };
    const std::string first = replace();
    runWrapper();
    EXPECT_EQ(module.count("FS_SetParam(handle=" + first + ", id=1, value=4)"), 1);
    EXPECT_GE(module.count("FS_SetParam(handle=" + first + ", id=2, value=3)"), 1);

    const std::string second = replace();
    std::unique_ptr<VQE::AlgorithmTask> task(
        wrapper.generateTask(pixels.data(), 2, 2, 0, bundle, 0, 1, 1));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(module.name(wrapper.moduleHandle()), second);
    EXPECT_EQ(module.count("FS_SetParam(handle=" + second + ", id=1, value=4)"), 1);
    EXPECT_EQ(module.count("FS_SetParam(handle=" + second + ", id=2, value=3)"), 1);

    // No replacement: nothing is passed again on the fallback path.
    module.clearCalls();
    task.reset(wrapper.generateTask(pixels.data(), 2, 2, 0, bundle, 0, 1, 1));
    EXPECT_EQ(module.count("FS_SetParam"), 0);
    wrapper.release();
    manager.cleanUnusedHandle();
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.badReleases(), 0);
}

}  // namespace
