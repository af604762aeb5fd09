#include <gtest/gtest.h>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/ZaskHandleInfos.h"
#include "algorithm_graph/Algorithm/Common/ZaskSharedHandle.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceFitting/AlgorithmFaceFitting.h"
#include "algorithm_graph/Algorithm/FaceFitting/FaceFittingBuffer.h"
#include "algorithm_graph/Algorithm/FaceNewLandmark/FaceNewLandmarkBuffer.h"
#include "algorithm_graph/Algorithm/HeadFitting/AlgorithmHeadFitting.h"
#include "algorithm_graph/Algorithm/HeadFitting/HeadFittingBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithmHandleManager.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "foundation/tests/EngineLogCapture.h"
#include "vision/api/testing/ScriptedFaceFamilyModules.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

class FittingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        registerZaskHandleInfoCreators();
        faces = SharePtr<FaceMidBuffer>(new FaceMidBuffer());
        setFaces(1);
        world.context.inputMidBuffers[1] = faces.get();
    }
    void setFaces(int32_t n) {
        faces->faceInfo.face_count = n;
        for (int32_t i = 0; i < n; ++i) {
            faces->faceInfo.base_infos[i].id = 100 + i;
            faces->faceInfo.extra_infos[i].eye_count = i % 2 ? 0 : 22;
        }
    }
    SharePtr<AlgorithmFaceFitting> makeFitting(int64_t maxFaces = -1, int64_t modelType = -1) {
        auto node = facetest::makeNode<AlgorithmFaceFitting>(world.app.get());
        facetest::watchExecute(*node, watch);
        ZaskAlgorithmConfig config;
        config.type = FACE_FITTING;
        if (maxFaces >= 0) config.intParams["ff_max_face_num"] = maxFaces;
        if (modelType >= 0) config.intParams["ff_modeltype"] = modelType;
        node->preConfig(config);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    template <class Buffer>
    Buffer* out() {
        return dynamic_cast<Buffer*>(world.container->getBuffer(world.context.nodeId, 0));
    }

    facetest::NodeWorld world;
    SharePtr<FaceMidBuffer> faces;
    facetest::ExecuteWatch watch;
};

}  // namespace

TEST_F(FittingFixture, PreConfigReadsTheFaceLimitAndRefusesOtherTypes) {
    EXPECT_EQ(makeFitting()->getMaxFaceNum(), 6);
    EXPECT_EQ(makeFitting(3)->getMaxFaceNum(), 3);
    calv_testing::EngineLogCapture log;
    auto node = facetest::makeNode<AlgorithmFaceFitting>(world.app.get());
    ZaskAlgorithmConfig config;
    config.type = HAND;
    node->preConfig(config);
    EXPECT_EQ(node->getProfiler()->getPreConfigStatus(), static_cast<uint32_t>(NODE_STATUS_DISABLED));
    EXPECT_EQ(log.count("LEAssert_Return failed:config.type == AlgorithmType::FACE_FITTING"), 1);
}

TEST_F(FittingFixture, FitsAtMostSixFacesAndKeepsExactlyTheResultCount) {
    vt::ScriptedFaceFittingModule module;
    auto node = makeFitting(10);
    setFaces(8);
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.lastInputFaces, 6);
    auto* buffer = out<FaceFittingBuffer>();
    EXPECT_EQ(buffer->meshes.size(), 6u);

    setFaces(2);
    run(*node);
    EXPECT_EQ(buffer->meshes.size(), 2u);
    setFaces(1);
    run(*node);
    ASSERT_EQ(buffer->meshes.size(), 1u);

    const FaceMeshInfo& mesh = *buffer->meshes[0];
    EXPECT_EQ(mesh.ID, 100);
    ASSERT_EQ(mesh.vertexes.size(), 2u);
    EXPECT_FLOAT_EQ(mesh.vertexes[1].z, 6.0f);
    EXPECT_EQ(mesh.normals.size(), 2u);
    // x and y of each (x, y, depth) triple.
    ASSERT_EQ(mesh.landmarks.size(), 2u);
    EXPECT_FLOAT_EQ(mesh.landmarks[0].x, 0.5f);
    EXPECT_FLOAT_EQ(mesh.landmarks[1].x, 0.0f);
    EXPECT_FLOAT_EQ(mesh.landmarks[0].y, 0.75f);
    EXPECT_FLOAT_EQ(mesh.landmarks[1].y, 0.0f);
    // mvp row 1 turned over, model matrix as given; both column-major.
    EXPECT_FLOAT_EQ(mesh.mvp.Get(0, 1), 1.0f);
    EXPECT_FLOAT_EQ(mesh.mvp.Get(1, 0), -4.0f);
    EXPECT_FLOAT_EQ(mesh.modelMatrix.Get(1, 0), 104.0f);
    EXPECT_FLOAT_EQ(mesh.tvec[2], 2.0f);
    EXPECT_EQ(mesh.param.size(), 2u);
    ASSERT_TRUE(buffer->config);
    EXPECT_EQ(buffer->config->uvs.size(), 2u);
    EXPECT_EQ(buffer->config->flist.size(), 3u);
    EXPECT_EQ(buffer->config->num_vertex, module.vertexNum);
    EXPECT_EQ(buffer->config->num_flist, module.flistNum);
    EXPECT_EQ(buffer->config->num_landmark_triangle, module.landmarkTriangleNum);
    EXPECT_EQ(buffer->config->mum_landmark, module.landmarkNum);
    EXPECT_EQ(buffer->config->num_param, module.paramNum);
    auto* mid = dynamic_cast<FaceFittingMidBuffer*>(world.container->getMidBuffer(world.context.nodeId, 0));
    ASSERT_NE(mid, nullptr);
    EXPECT_NE(mid->result, nullptr);

    module.resultFaces = 0;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_TRUE(buffer->meshes.empty());

    module.answers["FaceFitting_DoFitting3dMesh2"] = -4;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    node->destroy();
    EXPECT_EQ(mid->result, nullptr);  // the freed memory is not shown any more
    EXPECT_EQ(module.liveMemory, 0);
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(FittingFixture, ModelTypesChooseModelAndSharing) {
    vt::ScriptedFaceFittingModule module;
    ZaskAlgorithmHandleManager manager;
    {
        auto node = makeFitting(6, 0);
        node->attachZaskAlgorithmHandleManager(&manager);
        ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
        EXPECT_EQ(module.calls[1], "FaceFitting_InitModelFromBuf2(handle=h1, model=zv_facefitting845_v2.1, type=0)");
        EXPECT_EQ(manager.getHandle(FACE_FITTING), nullptr);  // never touched
        node->destroy();
        EXPECT_EQ(manager.getHandle(FACE_FITTING), nullptr);
        EXPECT_EQ(module.liveHandles(), 0);
    }
    module.clearCalls();
    auto shared = makeFitting();
    shared->attachZaskAlgorithmHandleManager(&manager);
    ASSERT_EQ(run(*shared), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.calls[1], "FaceFitting_InitModelFromBuf2(handle=h2, model=zv_facefitting1220_v2.0, type=1)");
    ASSERT_NE(manager.getHandle(FACE_FITTING), nullptr);
    EXPECT_EQ(manager.getHandle(FACE_FITTING)->getHandle(), shared->getModuleHandle());
    EXPECT_EQ(manager.getHandle(FACE_FITTING)->getUseCount(), 1);

    // A second 1220 node adopts the module and still gets its own result memory.
    auto second = makeFitting();
    second->attachZaskAlgorithmHandleManager(&manager);
    ASSERT_EQ(run(*second), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(second->getModuleHandle(), shared->getModuleHandle());
    EXPECT_EQ(module.count("FaceFitting_CreateHandle2"), 1);
    EXPECT_EQ(module.count("FaceFitting_MallocResultMemory"), 2);
    EXPECT_EQ(manager.getHandle(FACE_FITTING)->getUseCount(), 2);

    shared->destroy();
    second->destroy();
    EXPECT_EQ(module.liveHandles(), 1);
    manager.cleanUnusedHandle();
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.badReleases(), 0);
    EXPECT_EQ(module.liveMemory, 0);
}

namespace {

class HeadFixture : public FittingFixture {
protected:
    void SetUp() override {
        FittingFixture::SetUp();
        landmarks = SharePtr<FaceNewLandmarkMidBuffer>(new FaceNewLandmarkMidBuffer());
        landmarks->outline = &outline;
        outline.count = 1;
        world.context.inputMidBuffers[2] = landmarks.get();
    }
    void TearDown() override { landmarks->outline = nullptr; }  // not module memory
    SharePtr<AlgorithmHeadFitting> makeHead() {
        auto node = facetest::makeNode<AlgorithmHeadFitting>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }

    vision::FaceOutlineResult outline{};
    SharePtr<FaceNewLandmarkMidBuffer> landmarks;
};

}  // namespace

TEST_F(HeadFixture, HeadsFollowTheModuleAndInvalidHeadsAreEmptied) {
    vt::ScriptedHead3dModule module;
    module.heads = {true, false};
    auto node = makeHead();
    node->updateFloatParam({{"hf_fov", 45.0f}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.calls[1], "Head3d_LoadModelFromBuff(handle=h1, kind=3, model=zv_head3d_obj_v2.0)");
    EXPECT_EQ(module.calls[2], "Head3d_LoadModelFromBuff(handle=h1, kind=4, model=zv_head3d_fitting_obj_v1.0)");
    EXPECT_EQ(module.count("Head3d_SetParamF"), 1);  // only the parameter that is set
    EXPECT_EQ(module.count("Head3d_SetParamF(handle=h1, id=1, value=45)"), 1);
    auto* buffer = out<HeadFittingBuffer>();
    ASSERT_EQ(buffer->heads.size(), 2u);
    const HeadFittingInfo& head = *buffer->heads[0];
    EXPECT_TRUE(head.valid);
    EXPECT_EQ(head.ID, 50);
    EXPECT_EQ(head.vertexes.size(), 2u);
    EXPECT_EQ(head.landmarks2D.size(), 79u);
    EXPECT_FLOAT_EQ(head.mvp.Get(1, 0), -4.0f);
    EXPECT_FLOAT_EQ(head.modelMatrix.Get(1, 0), -4.0f);
    EXPECT_FLOAT_EQ(head.viewMatrix.Get(1, 0), 4.0f);
    EXPECT_FALSE(buffer->heads[1]->valid);
    EXPECT_EQ(buffer->heads[1]->ID, 0);
    EXPECT_TRUE(buffer->heads[1]->vertexes.empty());

    // Without new landmarks the previous heads stay.
    outline.count = 0;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_NO_RESULT));
    EXPECT_EQ(buffer->heads.size(), 2u);

    // No head found: 256 and no records.
    outline.count = 1;
    module.heads.clear();
    calv_testing::EngineLogCapture log;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_TRUE(buffer->heads.empty());
    EXPECT_EQ(log.count("head3d process failed. ret 0"), 1);

    world.context.inputMidBuffers.erase(2);
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_INPUT_MISSING));
    node->destroy();
    EXPECT_EQ(module.liveMemory, 0);
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(HeadFixture, SlotsPastTheOutlineCountCarryNoFaceId) {
    vt::ScriptedHead3dModule module;
    auto node = makeHead();
    outline.faces[0].id = 1;
    outline.faces[1].id = 2;
    outline.count = 2;
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    ASSERT_EQ(module.outlineIds.size(), size_t(vision::AI_MAX_FACE_NUM));
    EXPECT_EQ(module.outlineIds[0], 1);
    EXPECT_EQ(module.outlineIds[1], 2);
    EXPECT_EQ(module.outlineIds[2], -1);
    // The outline count drops to one: the stale second record is not passed on.
    outline.count = 1;
    module.outlineIds.clear();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.outlineIds[0], 1);
    EXPECT_EQ(module.outlineIds[1], -1);
    EXPECT_EQ(outline.faces[1].id, 2);
    node->destroy();
}

TEST_F(HeadFixture, FailedSecondModelLeavesNothingBehind) {
    vt::ScriptedHead3dModule module;
    world.finder.hidden.insert("head3d/zv_head3d_fitting_obj_v1.0.model");
    auto node = makeHead();
    node->init();
    EXPECT_EQ(node->getProfiler()->getInitStatus(), static_cast<uint32_t>(NODE_STATUS_NO_MODULE));
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.liveMemory, 0);
}

TEST_F(FittingFixture, LegacyGraphNameCreatesTheFittingNode) {
    ASSERT_TRUE(ZaskAlgorithmTypeMap.count("facefitting"));
    ZaskAlgorithmConfig config;
    config.type = ZaskAlgorithmTypeMap.at("facefitting");
    EXPECT_NE(dynamic_cast<AlgorithmFaceFitting*>(world.app->createAlgorithm(config).get()), nullptr);
    config.type = HEAD_FITTING;
    EXPECT_NE(dynamic_cast<AlgorithmHeadFitting*>(world.app->createAlgorithm(config).get()), nullptr);
}
