#include <gtest/gtest.h>

#include <cmath>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceAttr/FaceAttributeBuffer.h"
#include "algorithm_graph/Algorithm/FacePetDetect/FacePetDetectBuffer.h"
#include "algorithm_graph/Algorithm/Manga/AlgorithmManga.h"
#include "algorithm_graph/Algorithm/Manga/MangaBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithmConfig.h"
#include "algorithm_graph/Base/ZaskAlgorithmRegistration.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/testing/ScriptedMangaModule.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

class MangaNodeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        faces = SharePtr<FaceMidBuffer>(new FaceMidBuffer());
        attrs = SharePtr<FaceAttrMidBuffer>(new FaceAttrMidBuffer());
        pets = SharePtr<FacePetDetectBuffer>(new FacePetDetectBuffer());
        world.context.inputMidBuffers[1] = faces.get();
        world.context.inputMidBuffers[2] = attrs.get();
        world.context.inputBuffers[3] = pets.get();
    }
    void setFaces(int32_t n) {
        faces->faceInfo.face_count = n;
        for (int32_t i = 0; i < n; ++i) {
            AIFaceInfoBase& face = faces->faceInfo.base_infos[i];
            face.id = i;
            face.rect = {10 * i, 20, 10 * i + 8, 30};
            face.roll = float(i);
        }
    }
    // Pet k: box (0.25, 0.75, 0.5, 0.25) normalised from the bottom, roll
    // pi / 2, type 1 for even k.
    void setPets(int32_t n) {
        pets->pets.clear();
        for (int32_t k = 0; k < n; ++k) {
            SharePtr<FacePetInfo> pet(new FacePetInfo());
            pet->rect[0] = 0.25f;
            pet->rect[1] = 0.75f;
            pet->rect[2] = 0.5f;
            pet->rect[3] = 0.25f;
            pet->roll = float(M_PI / 2);
            pet->face_pet_type = k % 2 == 0 ? 1 : 2;
            pets->pets.push_back(pet);
        }
    }
    SharePtr<AlgorithmManga> make() {
        auto node = facetest::makeNode<AlgorithmManga>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    MangaBuffer* out() { return dynamic_cast<MangaBuffer*>(world.container->getBuffer(world.context.nodeId, 0)); }
    ZaskGanImageArray* gan() {
        return dynamic_cast<ZaskGanImageArray*>(world.container->getBuffer(world.context.nodeId, 1));
    }

    vt::ScriptedMangaModule module;
    facetest::NodeWorld world{100, 200};
    facetest::ExecuteWatch watch;
    SharePtr<FaceMidBuffer> faces;
    SharePtr<FaceAttrMidBuffer> attrs;
    SharePtr<FacePetDetectBuffer> pets;
};

}  // namespace

TEST(MangaSplitTest, RunsOfCommasAreOneSeparator) {
    EXPECT_EQ(AlgorithmManga::splitFloats("1,,2.5,,,3"), (std::vector<float>{1.0f, 2.5f, 3.0f}));
    EXPECT_EQ(AlgorithmManga::splitFloats(",4,"), (std::vector<float>{4.0f}));
    EXPECT_TRUE(AlgorithmManga::splitFloats("").empty());
}

TEST_F(MangaNodeFixture, DefaultsSendOnlyTheFirstFace) {
    setFaces(3);
    setPets(2);
    attrs->result.face_count = 3;
    attrs->result.attr_info[0].boy_prob = 0.9f;
    auto node = make();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.calls[0], "MangaCreate()");
    EXPECT_EQ(module.calls[1], "MangaLoadModelFromBuff(handle=h1, model=dv_manga_v1.0)");
    EXPECT_EQ(module.lastCacheDir, "./");
    ASSERT_EQ(module.lastTargets.size(), 1u);
    const vision::MangaTarget& face = module.lastTargets[0];
    EXPECT_EQ(face.model_index, 0);
    EXPECT_EQ(face.left, 0);
    EXPECT_EQ(face.bottom, 30);
    EXPECT_EQ(face.landmarks, faces->faceInfo.base_infos[0].points_array);
    // The attribute option is off: no gender score, so a girl's kind.
    EXPECT_FLOAT_EQ(face.gender_score, 0.0f);
    EXPECT_EQ(face.kind, 0);

    ASSERT_EQ(out()->faces.size(), 1u);
    const MangaInfo& info = *out()->faces[0];
    EXPECT_EQ(info.image, std::vector<uint8_t>(16, 10));
    EXPECT_EQ(info.srcWidth, 100);
    EXPECT_EQ(info.affine, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    const float turned[6] = {1, -2, 3, -4, 5, -6};
    const LustrinEngine::Matrix4x4f expected = affineToMatrix(turned);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(info.affineMatrix.Get(r, c), expected.Get(r, c)) << r << c;
    }
    ASSERT_EQ(gan()->images.size(), 1u);
    EXPECT_EQ(gan()->images[0]->getData(), module.images[0].data());
    EXPECT_EQ(gan()->images[0]->getPixelFormat(), LE_PIXEL_FORMAT_RGBA8);
    EXPECT_EQ(gan()->getImageHeight(), 200);

    // With the attribute option the face's gender score decides the kind.
    node->updateIntParam({{"manga_attropt", 1}});
    run(*node);
    EXPECT_FLOAT_EQ(module.lastTargets[0].gender_score, 0.9f);
    EXPECT_EQ(module.lastTargets[0].kind, 1);
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(MangaNodeFixture, PetSupportTwoSendsTheFirstFaceAndThreePets) {
    setFaces(2);
    setPets(3);
    auto node = make();
    node->updateIntParam({{"manga_petsupport", 2}, {"manga_mixedmaxfces", 4}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    ASSERT_EQ(module.lastTargets.size(), 4u);
    EXPECT_EQ(module.lastTargets[0].landmarks, faces->faceInfo.base_infos[0].points_array);
    for (int k = 1; k < 4; ++k) {
        const vision::MangaTarget& pet = module.lastTargets[size_t(k)];
        EXPECT_EQ(pet.landmarks, nullptr);
        EXPECT_EQ(pet.kind, k % 2 == 1 ? 2 : 3) << k;
        EXPECT_EQ(pet.left, 25);
        EXPECT_EQ(pet.bottom, 50);
        EXPECT_EQ(pet.right, 75);
        EXPECT_EQ(pet.top, 0);
        EXPECT_NEAR(pet.angle, -90.0f, 1e-4);
    }
    EXPECT_EQ(node->modelTable()[1], -1);
    EXPECT_EQ(node->modelTable()[4], 0);

    // A frame turned a quarter: the angle takes the turn out.
    world.image->setRotateMode(static_cast<LERotateMode>(1));
    run(*node);
    EXPECT_NEAR(module.lastTargets[1].angle, 180.0f, 1e-4);
    node->destroy();
}

TEST_F(MangaNodeFixture, ScaleStringsNeedExactlyFiveNumbers) {
    setFaces(1);
    auto node = make();
    node->updateStringParam({{"manga_edgescale", "2,3,4,5"}});
    run(*node);
    EXPECT_FLOAT_EQ(node->appliedConfig().param.edgeScale, 1.0f);
    EXPECT_FLOAT_EQ(module.lastConfig.param.edgeScale3, 1.0f);
    node->updateStringParam({{"manga_edgescale", "2,,3,4,5,6"}, {"manga_yminscale", "0.5,0.5"}});
    run(*node);
    EXPECT_FLOAT_EQ(node->appliedConfig().param.edgeScale, 2.0f);
    EXPECT_FLOAT_EQ(node->appliedConfig().param.edgeScale4, 6.0f);
    EXPECT_FLOAT_EQ(node->appliedConfig().param.yminScale2, 0.8f);
    node->destroy();
}

TEST_F(MangaNodeFixture, ThreadCountRecreatesAndValueAlphaOnlyResends) {
    setFaces(1);
    auto node = make();
    run(*node);
    module.clearCalls();
    node->updateFloatParam({{"manga_valpha", 0.5f}});
    run(*node);
    EXPECT_EQ(module.count("MangaCreate"), 0);
    EXPECT_EQ(module.count("MangaSetParam(handle=h1, valpha=0.5)"), 1);
    node->updateIntParam({{"manga_numthread", 2}});
    run(*node);
    EXPECT_EQ(module.count("MangaRelease(handle=h1)"), 1);
    EXPECT_EQ(module.count("MangaCreate"), 1);
    EXPECT_EQ(module.lastConfig.param.numThread, 2);
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(MangaNodeFixture, NoFacesButTheBackground) {
    setFaces(0);
    auto node = make();
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_NO_RESULT));
    EXPECT_EQ(module.count("MangaDO"), 0);

    module.background = true;
    node->updateIntParam({{"manga_modeltype", 1}, {"manga_needbackground", 1}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.count("MangaDO(handle=h2, targets=0)"), 1);
    EXPECT_TRUE(out()->faces.empty());
    ASSERT_TRUE(out()->background);
    EXPECT_EQ(out()->background->image, std::vector<uint8_t>(3, 99));
    EXPECT_EQ(out()->background->kind, 7);

    // A failed run clears the outputs and still counts as processed.
    module.answers["MangaDO"] = -3;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_TRUE(out()->background->image.empty());
    EXPECT_EQ(out()->background->width, 0);
    node->destroy();
}

TEST_F(MangaNodeFixture, TablePositionsPastTwentyAreNeverWritten) {
    setFaces(10);
    setPets(15);
    auto node = make();
    node->updateIntParam({{"manga_petsupport", 1}, {"manga_mixedmaxfces", 3}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    // Persons 3, pets max(3 - 10, 0) = 0.
    ASSERT_EQ(module.lastTargets.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(node->modelTable()[i], 0) << i;
    for (int i = 3; i < 20; ++i) EXPECT_EQ(node->modelTable()[i], -1) << i;
    // What lies behind the table is untouched.
    EXPECT_EQ(node->appliedConfig().param.modelType, 0);
    EXPECT_EQ(node->appliedConfig().param.backend_type, -1);
    node->destroy();
}

TEST_F(MangaNodeFixture, StructuredParameterReplacesTheKeys) {
    setFaces(2);
    auto node = make();
    auto structured = std::make_shared<AlgorithmMangaParam>();
    structured->config.param.paramVer = 2;
    structured->config.param.maxFces = 2;
    structured->config.maxFces = 2;
    structured->list = {-1, 0};
    node->updateStructParam(structured);
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    // Version 2 uses the table as configured: only the second face.
    ASSERT_EQ(module.lastTargets.size(), 1u);
    EXPECT_EQ(module.lastTargets[0].left, 10);
    node->destroy();
}

TEST_F(MangaNodeFixture, GraphNameCreatesTheNode) {
    initAlgorithmRegister();
    ZaskAlgorithmConfig config;
    config.type = ZaskAlgorithmTypeMap.at("manga");
    EXPECT_NE(dynamic_cast<AlgorithmManga*>(world.app->createAlgorithm(config).get()), nullptr);
}
