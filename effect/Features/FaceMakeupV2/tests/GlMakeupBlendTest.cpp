// The makeup blend layer through the makeup filter on the demo photo: its
// mask keeps the makeup drawn before it (white) or brings back the chain's
// input frame (black), on every face.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/MakeupMeshPartFilter.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupMeshTestSupport.h"
#include "render_core/core/TextureManager.h"

namespace {

using makeup_test::MeshPackageImage;
using makeup_test::solidImage;

std::string entry(const char* type, int z, const char* folder) {
    return std::string(R"({"filterType": ")") + type + R"(", "zPosition": )" + std::to_string(z) +
           R"(, "intensity": 1, "blendMode": 0, "rect": {"x": 0, "y": 0, "width": 512, "height": 512}, )" +
           R"("2d_sequence_resources": {"imageCount": 1, "path": ")" + folder +
           R"(/", "name": "m", "imageInterval": 0}})";
}

class GlMakeupBlendTest : public makeup_test::GlMakeupMeshTest {
protected:
    void SetUp() override {
        makeup_test::GlMakeupMeshTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The chain's input frame, as the render manager keeps it.
        src = VRC::SharePtr<VRC::Texture>(m_engine->getTextureManager()->createTexture(
            "src_texture", VRC::TT_2D, kSize, kSize, 0, VRC::PF_RGBA8, photo.data(), false));
        ASSERT_TRUE(src);
        // The layer finds the chain input by name in the engine's registry.
        m_engine->getTextureManager()->addTexture(src);
    }
    void TearDown() override {
        if (m_engine) m_engine->getTextureManager()->removeTexture("src_texture");
        src.reset();
        makeup_test::GlMakeupMeshTest::TearDown();
    }

    // The photo through the parts; the images are red and blue materials and the blend mask.
    std::vector<unsigned char> run(const std::string& name, const std::vector<std::string>& parts,
                                   const MeshPackageImage& mask, int faces = 1) {
        loadWith(name, parts,
                 {solidImage("red/m000.png", 16, 16, 220, 30, 30), solidImage("blue/m000.png", 16, 16, 30, 30, 220),
                  mask});
        return drawPhoto(faces);
    }

    VRC::SharePtr<VRC::Texture> src;
};

TEST_F(GlMakeupBlendTest, WhiteKeepsTheMakeupBlackRestoresTheChainInput) {
    const MeshPackageImage white = solidImage("blend/m000.png", 16, 16, 255, 255, 255);
    const MeshPackageImage black = solidImage("blend/m000.png", 16, 16, 0, 0, 0);
    const std::vector<unsigned char> red = run("red", {entry("mask", 1, "red")}, white);
    const std::vector<unsigned char> blue = run("blue", {entry("mask", 3, "blue")}, white);
    ASSERT_NE(red, photo);
    expectImage(run("white", {entry("mask", 1, "red"), entry("makeup_blend", 2, "blend")}, white), red, kSize, kSize, 1,
                "blend_white");
    // Parts before a black mask vanish; parts after it stay.
    expectImage(run("black_alone", {entry("mask", 1, "red"), entry("makeup_blend", 2, "blend")}, black), photo, kSize,
                kSize, 1, "blend_black_alone");
    expectImage(run("black", {entry("mask", 1, "red"), entry("makeup_blend", 2, "blend"), entry("mask", 3, "blue")},
                    black),
                blue, kSize, kSize, 1, "blend_black");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlMakeupBlendTest, EveryFaceKeepsItsMakeup) {
    // Black at the quad's material corner, white elsewhere.
    MeshPackageImage mask = solidImage("blend/m000.png", 16, 16, 255, 255, 255);
    for (int c = 0; c < 3; ++c) mask.rgba[static_cast<size_t>(c)] = 0;
    detections.reset(new makeup_test::Detections(makeup_test::astronautLandmarks(), 2, kSize, kSize));
    for (int i = 0; i < 106; ++i) detections->faces.face_info.base_infos[1].points_array[i].x += 150.f;
    const std::vector<unsigned char> red = run("red2", {entry("mask", 1, "red")}, mask, 2);
    const std::vector<unsigned char> out =
        run("faces2", {entry("mask", 1, "red"), entry("makeup_blend", 2, "blend")}, mask, 2);
    for (int f = 0; f < 2; ++f) {
        const VRC::Vec2 nose = (*filter->getFaceParams().at(static_cast<size_t>(f))->getFaceVertex(106))[46];
        const size_t i = (static_cast<size_t>(nose.y) * kSize + static_cast<size_t>(nose.x)) * 4;
        ASSERT_NE(red[i], photo[i]) << "face " << f << " is made up";
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(out[i + c], red[i + c], 1) << "face " << f;
    }
    // Outside the faces the black corner brings the frame back.
    EXPECT_EQ(out[0], photo[0]);
}

TEST_F(GlMakeupBlendTest, OnlyItsOwnKeyReachesIt) {
    const MeshPackageImage black = solidImage("blend/m000.png", 16, 16, 0, 0, 0);
    const std::vector<unsigned char> red = run("red", {entry("mask", 1, "red")}, black);
    run("keys", {entry("mask", 1, "red"), entry("makeup_blend", 2, "blend")}, black);
    VQE::MakeupBaseV2Filter& layer = *filter->getParts().at(1);
    layer.setActiveIntensity("MaskIntensity2", 0.f);
    EXPECT_FALSE(layer.getIntensityIsZeroFlag(2, 1)) << "another prefix leaves the layer on";
    layer.setActiveIntensity("MaskV3Intensity2", 0.f);
    EXPECT_TRUE(layer.getIntensityIsZeroFlag(2, 1));
    expectImage(drawPhoto(), red, kSize, kSize, 1, "blend_skipped");
}

TEST(MakeupRectMatrixTest, RectMapsStandardFacePointsToMaterialCoordinates) {
    struct Case {
        double x, y;
        int w, h;
        float u, v, wantU, wantV;
    };
    const Case cases[] = {
        {0, 0, 512, 512, 256, 128, 0.5f, 0.25f},
        {100.5, 20, 200, 100, 200.5, 70, 0.5f, 0.5f},
        {0, 0, 0, 0, 3, 4, 3, 4},  // no rect: no division by zero
    };
    for (const Case& c : cases) {
        const VRC::Vec4 p = VQE::MakeupMeshPartFilter::rectMatrix(c.x, c.y, c.w, c.h) * VRC::Vec4(c.u, c.v, 0, 1);
        EXPECT_FLOAT_EQ(p.x, c.wantU);
        EXPECT_FLOAT_EQ(p.y, c.wantV);
    }
}

}  // namespace
