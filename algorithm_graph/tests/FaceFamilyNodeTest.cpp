#include <gtest/gtest.h>

#include <cmath>

#include "algorithm_graph/Algorithm/AvatarDrive/AlgorithmAvatarDrive.h"
#include "algorithm_graph/Algorithm/AvatarDrive/AvatarDriveBuffer.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceNewLandmark/AlgorithmFaceNewLandmark.h"
#include "algorithm_graph/Algorithm/FaceNewLandmark/FaceNewLandmarkBuffer.h"
#include "algorithm_graph/Algorithm/FacePetDetect/AlgorithmFacePetDetect.h"
#include "algorithm_graph/Algorithm/FacePetDetect/FacePetDetectBuffer.h"
#include "algorithm_graph/Algorithm/GazeEstimation/AlgorithmGazeEstimation.h"
#include "algorithm_graph/Algorithm/GazeEstimation/GazeEstimationBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "foundation/tests/EngineLogCapture.h"
#include "vision/api/testing/ScriptedFaceFamilyModules.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

// A 720 x 1280 CPU copy of a 1440 x 2560 frame, with faces from the face node.
class FamilyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        faces = SharePtr<FaceMidBuffer>(new FaceMidBuffer());
        setFaces(1);
        world.context.inputMidBuffers[1] = faces.get();
        SharePtr<ZaskImage> source(new ZaskImage());
        source->setWidth(1440);
        source->setHeight(2560);
        source->setPixelFormat(LE_PIXEL_FORMAT_RGBA8);
        world.image->setSrcImage(source.get());
    }
    void setFaces(int32_t n) {
        faces->faceInfo.face_count = n;
        for (int32_t i = 0; i < n; ++i) faces->faceInfo.base_infos[i].id = 100 + i;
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

    facetest::NodeWorld world;
    SharePtr<FaceMidBuffer> faces;
    facetest::ExecuteWatch watch;
};

}  // namespace

TEST_F(FamilyFixture, NewLandmarksNormaliseOutlinesPerFace) {
    vt::ScriptedNewLandmarkModule module;
    setFaces(2);
    auto node = make<AlgorithmFaceNewLandmark>();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.calls[1],
              "FaceNewLandmark_LoadModelFromBuff(handle=h1, kind=1, model=zv_face_new_landmark_v2.0)");
    auto* buffer = out<FaceNewLandmarkBuffer>();
    ASSERT_EQ(buffer->landmarks.size(), 2u);
    EXPECT_EQ(buffer->landmarks[1]->faceID, 101);
    ASSERT_EQ(buffer->landmarks[0]->points.size(), 92u);
    EXPECT_FLOAT_EQ(buffer->landmarks[0]->points[0].y, 1.0f);
    EXPECT_FLOAT_EQ(buffer->landmarks[0]->points[90].x, 90.0f / 720.0f);
    auto* mid = dynamic_cast<FaceNewLandmarkMidBuffer*>(world.container->getMidBuffer(world.context.nodeId, 0));
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(mid->outline->count, 2);

    // Faces, but the module finds none: 256 and no records.
    module.resultCount = 0;
    calv_testing::EngineLogCapture log;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_TRUE(buffer->landmarks.empty());
    EXPECT_EQ(mid->outline->count, 0);
    EXPECT_EQ(log.count("FaceNewLandmark_DO failed"), 1);

    setFaces(0);
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_NO_RESULT));

    node->destroy();
    // The outline memory goes with its buffer.
    world.context.container = nullptr;
    world.app->destroyBufferContainer(world.container.get());
    world.container = nullptr;
    EXPECT_EQ(module.liveMemory, 0);
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(FamilyFixture, NewLandmarkModelLoadFailureIsStatus4WithTheCodeAsDetail) {
    vt::ScriptedNewLandmarkModule module;
    module.answers["FaceNewLandmark_LoadModelFromBuff"] = -3;
    auto node = make<AlgorithmFaceNewLandmark>();
    node->init();
    EXPECT_EQ(node->getProfiler()->getInitStatus(), static_cast<uint32_t>(NODE_STATUS_NO_MODULE));
    EXPECT_FALSE(node->isInit());
    EXPECT_EQ(facetest::profilerDetail(*node, 1), -1000);
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.liveMemory, 0);
}

TEST_F(FamilyFixture, AvatarDriveOneFaceInSourcePixelsTwoFacesCountANewFace) {
    vt::ScriptedAvatarDriveModule module;
    module.output.count = 1;
    module.output.landmarks[0] = {100.0f, 200.0f};
    module.output.alpha[74] = 0.5f;
    auto node = make<AlgorithmAvatarDrive>();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    auto* buffer = out<AvatarDriveBuffer>();
    ASSERT_EQ(buffer->infos.size(), 1u);
    const AvatarDriveInfo& info = *buffer->infos[0];
    EXPECT_EQ(info.succ, 1);
    EXPECT_EQ(info.ID, 0);
    EXPECT_EQ(info.width, 1440);
    EXPECT_EQ(info.height, 2560);
    EXPECT_FLOAT_EQ(info.landmarks[0].x, 200.0f);
    EXPECT_FLOAT_EQ(info.landmarks[0].y, 400.0f);
    EXPECT_FLOAT_EQ(info.alpha[74], 0.5f);
    EXPECT_EQ(module.last("ADM_FaceDetectAndDoPreditWOFD"),
              "ADM_FaceDetectAndDoPreditWOFD(handle=h2, format=0, width=720, height=1280, rotation=0, faces=1, "
              "firstId=100)");
    // h2: the unseen model key counted as changed once, so the module was made again.
    EXPECT_EQ(module.count("ADM_CreateHandler"), 2);

    setFaces(2);
    module.output.count = 2;
    for (int frame = 1; frame <= 2; ++frame) {
        EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
        EXPECT_TRUE(buffer->infos.empty());
        EXPECT_EQ(node->getNewFaceCount(), frame);
    }
    setFaces(1);
    module.output.count = 1;
    run(*node);
    EXPECT_EQ(buffer->infos[0]->ID, 2);

    module.output.count = 0;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_NO_RESULT));
    EXPECT_EQ(buffer->infos[0]->succ, 0);

    setFaces(0);
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_INPUT_MISSING));
    world.image->setPixelFormat(LE_PIXEL_FORMAT_GRAY8);
    setFaces(1);
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_BAD_FORMAT));
}

TEST_F(FamilyFixture, GazeWithoutFacesIsSuccessAndRecordsFollowTheModule) {
    vt::ScriptedGazeModule module;
    vision::GazeInfo info{};
    info.face_id = 100;
    info.valid = 1;
    info.mid_gaze[2] = -1.0f;
    info.reye_gaze2d[1] = 0.25f;
    module.infos = {info, info};
    auto node = make<AlgorithmGazeEstimation>();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.count("GazeEstimation_SetParamF(handle=h1, id=2, value=60)"), 1);
    EXPECT_EQ(module.count("GazeEstimation_SetParamF(handle=h1, id=1, value=0)"), 1);
    EXPECT_EQ(module.count("GazeEstimation_CreateHandle"), 1);  // its built-in key is not a change
    auto* buffer = out<GazeEstimationBuffer>();
    ASSERT_EQ(buffer->infos.size(), 2u);
    EXPECT_TRUE(buffer->infos[0]->valid);
    EXPECT_FLOAT_EQ(buffer->infos[0]->mid_gaze[2], -1.0f);
    EXPECT_FLOAT_EQ(buffer->infos[1]->reye_gaze2d[1], 0.25f);

    setFaces(0);
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_TRUE(buffer->infos.empty());

    setFaces(1);
    module.answers["GazeEstimation_DO"] = -2;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_TRUE(buffer->infos.empty());

    world.context.inputMidBuffers.erase(1);
    calv_testing::EngineLogCapture log;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_INPUT_MISSING));
    EXPECT_EQ(log.count("AlgorithmGazestimation cannot find input face mid buffer!!!"), 1);
}

TEST_F(FamilyFixture, GazeModelFailureIsStatus256) {
    vt::ScriptedGazeModule module;
    world.finder.hidden.insert("gazeestimationmodel/zv_gaze_v3.0.model");
    auto node = make<AlgorithmGazeEstimation>();
    node->init();
    EXPECT_EQ(node->getProfiler()->getInitStatus(), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(FamilyFixture, PetFacesNormaliseAndTurnRollByTheImageRotation) {
    vt::ScriptedPetFaceModule module;
    module.result.face_count = 1;
    vision::PetFaceInfo& pet = module.result.p_faces[0];
    pet.face_pet_type = 2;
    pet.rect = {0, 0, 360, 640};
    pet.points_array[0] = {0.0f, 0.0f};
    pet.roll = 10.0f;
    pet.yaw = 90.0f;
    pet.id = 4;

    struct Row {
        LERotateMode rotation;
        float rollDegrees;
    };
    const Row rows[] = {{LE_ROTATE_0, 10.0f}, {static_cast<LERotateMode>(1), 280.0f},
                        {static_cast<LERotateMode>(2), 190.0f}, {static_cast<LERotateMode>(3), 100.0f}};
    auto node = make<AlgorithmFacePetDetect>();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rollDegrees);
        world.image->setRotateMode(row.rotation);
        ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
        const FacePetInfo& info = *out<FacePetDetectBuffer>()->pets[0];
        EXPECT_NEAR(info.roll, row.rollDegrees * M_PI / 180.0, 1e-5);
        EXPECT_NEAR(info.yaw, M_PI / 2, 1e-6);
        EXPECT_EQ(info.face_pet_type, 2);
        EXPECT_FLOAT_EQ(info.rect[1], 0.5f);
        EXPECT_FLOAT_EQ(info.points_array[0].y, 1.0f);
        EXPECT_EQ(info.Id, 4);
    }
    EXPECT_EQ(module.calls[0], "PF_CreateHandlerFromBuf(model=zv_petface_v5.0, max=10, config=3)");
    EXPECT_EQ(module.count("PF_CreateHandlerFromBuf"), 1);

    module.answers["PF_DoPredict"] = -8;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_TRUE(out<FacePetDetectBuffer>()->pets.empty());

    // A new configuration type re-creates the module.
    module.answers.clear();
    node->updateIntParam({{"face_pet_detect_config_type", 5}});
    run(*node);
    EXPECT_EQ(module.last("PF_CreateHandlerFromBuf"), "PF_CreateHandlerFromBuf(model=zv_petface_v5.0, max=10, config=5)");
    EXPECT_EQ(module.liveHandles(), 1);
}
