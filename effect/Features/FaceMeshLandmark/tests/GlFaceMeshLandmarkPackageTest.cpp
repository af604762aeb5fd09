// The example face-mesh package: built through the whole effect manager, and
// its own program drawn on a synthetic kind-2 mesh.
#include <gtest/gtest.h>
#include <cjson/cJSON.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "effect/Features/FaceMeshLandmark/filter/FaceMeshLandmarkFilter.h"
#include "effect/Features/FaceMeshLandmark/parser/FaceMeshLandmarkParser.h"
#include "effect/Features/FaceMeshLandmark/tests/FaceMeshLandmarkTestSupport.h"
#include "effect/base/RCResultTexture.h"
#include "effect/base/RenderCache.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEEffect.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"

namespace {

const std::string kPackage = std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMeshLandmark/resources/face_mesh_landmark";

class GlFaceMeshLandmarkEffectTest : public em_test::GlEffectManagerFixture {};

TEST_F(GlFaceMeshLandmarkEffectTest, ThePackageBuildsItsOverlayAndPassesFramesWithoutAMesh) {
    ASSERT_EQ(manager->renderManager()->setEffect(kPackage, 0, 1, false, "", nullptr), 1);
    // The effect is built on the frame that follows.
    for (int i = 1; i <= 2; ++i) ASSERT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 0.04 * i), 0);
    VQE::VQEEffect* effect = manager->renderManager()->getActiveEffect();
    ASSERT_NE(effect, nullptr);
    VQE::VQEBaseFeature* feature = effect->getFeatureByType("FaceMeshLandmark");
    ASSERT_NE(feature, nullptr);
    auto* filter = dynamic_cast<VQE::FaceMeshLandmarkFilter*>(feature->getRenderProtocol());
    ASSERT_NE(filter, nullptr);
    EXPECT_NE(filter->config().fragSource.find("inputImageTexture1"), std::string::npos);
    EXPECT_EQ(filter->config().FaceId.size(), 5u);
    // No producer gives a kind-2 mesh here: the frame passes unchanged.
    const std::vector<unsigned char> out = output();
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], input[i], 1) << i;
    manager->renderManager()->setEffect("", 0, 1, false, "", nullptr);
}

class GlFaceMeshLandmarkPackageTest : public chain_test::GlEngineTest {};

TEST_F(GlFaceMeshLandmarkPackageTest, ThePackagesProgramTintsTheSampledTextureWhereTheMeshIsDrawn) {
    std::ifstream file(kPackage + "/mesh/content.json");
    std::stringstream text;
    text << file.rdbuf();
    cJSON* json = cJSON_Parse(text.str().c_str());
    ASSERT_NE(json, nullptr);
    VQE::FaceMeshLandmarkParser parser;
    parser.setResourceDir(kPackage + "/mesh");
    auto* record = static_cast<VQE::vqe_filter_FaceMeshLandmark_st*>(parser.createProtocol());
    const bool parsed = parser.parseContent(cJSON_GetObjectItem(json, "content"), record);
    cJSON_Delete(json);
    ASSERT_TRUE(parsed);

    constexpr unsigned kW = 40, kH = 20;
    face_mesh_test::CacheOwner owner;
    auto grey = upload(std::vector<unsigned char>(kW * kH * 4, 100), kW, kH);
    VRC::SharePtr<VQE::RCResultTexture> result(new VQE::RCResultTexture("face_mesh_source", {0, 0, 1, 1}, kW, kH));
    result->setTexture(grey.get(), VRC::PF_RGBA8);
    owner.cache.setRenderResult("face_mesh_source", result);

    auto filter = std::make_unique<VQE::FaceMeshLandmarkFilter>();
    filter->setParam(record);
    filter->setEffectInterface(&owner);
    prepare(*filter, "face_mesh_package", kW, kH);
    const auto frame = chain_test::pattern(kW, kH);
    auto input = upload(frame, kW, kH);
    face_mesh_test::SyntheticMesh synthetic(1);
    filter->setInputTexture(input.get(), 0);
    VRC::CBundle bundle;
    synthetic.put(bundle);
    filter->processNewFrame(bundle, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const auto out = read(filter->getOutputTexture());
    EXPECT_EQ(filter->drawnFaces(), (std::vector<int32_t>{0}));

    // Grey 100 mixed 0.35 towards (0.2, 0.6, 1.0): the mesh's inner vertices
    // are not pulled, so the middle of the grid shows the tint.
    const float tint[3] = {0.2f, 0.6f, 1.f};
    size_t tinted = 0;
    for (unsigned y = 0; y < kH; ++y)
        for (unsigned x = 0; x < kW; ++x) {
            const unsigned char* px = &out[(y * kW + x) * 4];
            bool all = px[3] == 255;
            for (int c = 0; c < 3; ++c) all = all && std::abs(px[c] - (0.65f * 100.f + 0.35f * 255.f * tint[c])) <= 2.f;
            tinted += all;
        }
    EXPECT_GT(tinted, 20u);
    // The frame's far corner lies off the mesh.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(out[((kH - 1) * kW + kW - 1) * 4 + c], frame[((kH - 1) * kW + kW - 1) * 4 + c], 1);

    filter.reset();
    owner.cache.removeRenderResult("face_mesh_source");
    result = nullptr;
    grey = nullptr;
}

}  // namespace
