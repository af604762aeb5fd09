// The points part through the makeup filter on the demo photo with its face
// fixture: opaque green squares at every face-mesh point of the face model,
// against a CPU reference of GL's point squares.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/FaceMakeupV2/FaceMakeupV2Feature.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupFilterSupport.h"
#include "effect/base/FeatureRegisterConfig.h"

namespace {

constexpr int kSize = 512;

class GlMakeupPointsTest : public makeup_test::GlMakeupFilterBase {
protected:
    void SetUp() override {
        makeup_test::GlMakeupFilterBase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        photo = beauty_test::demoFrame(kSize, kSize);
        makeup_test::PackageSpec s = makeup_test::standardSpec();
        s.parts = {R"({"filterType": "points", "zPosition": 7, "intensity": 4})"};
        load("points", s, kSize, kSize, photo);
    }

    // The frame with a square of `size` pixels at every point of face model 0.
    // Pixels within a hundredth of a pixel of a square's edge are GL's to
    // decide and take the drawn value.
    void expectSquares(const std::vector<unsigned char>& out, float size, const std::string& name) {
        const auto* mesh = filter->getFaceParams().at(0)->getFaceVertex(106);
        ASSERT_TRUE(mesh);
        ASSERT_GT(mesh->size(), 106u);
        std::vector<unsigned char> want = photo;
        std::vector<char> undecided(static_cast<size_t>(kSize * kSize), 0);
        const float half = size / 2.f;
        for (const VRC::Vec2& p : *mesh) {
            for (int y = static_cast<int>(std::floor(p.y - half)) - 1; y <= static_cast<int>(p.y + half) + 1; ++y)
                for (int x = static_cast<int>(std::floor(p.x - half)) - 1; x <= static_cast<int>(p.x + half) + 1; ++x) {
                    if (x < 0 || y < 0 || x >= kSize || y >= kSize) continue;
                    const float dx = std::fabs(x + 0.5f - p.x), dy = std::fabs(y + 0.5f - p.y);
                    const size_t i = static_cast<size_t>(y * kSize + x);
                    if (std::fabs(dx - half) < 0.01f || std::fabs(dy - half) < 0.01f) undecided[i] = 1;
                    if (dx < half && dy < half) {
                        want[i * 4 + 0] = 0, want[i * 4 + 1] = 255, want[i * 4 + 2] = 0, want[i * 4 + 3] = 255;
                    }
                }
        }
        long green = 0;
        for (size_t i = 0; i < undecided.size(); ++i) {
            if (undecided[i]) std::copy(&out[i * 4], &out[i * 4 + 4], &want[i * 4]);
            green += want[i * 4] == 0 && want[i * 4 + 1] == 255 && want[i * 4 + 2] == 0;
        }
        EXPECT_GT(green, static_cast<long>(mesh->size() * size * size / 4)) << name;
        expectImage(out, want, kSize, kSize, 0, name);
    }

    std::vector<unsigned char> photo;
};

TEST_F(GlMakeupPointsTest, FirstFrameOnlyPreparesThenPointsAreDrawn) {
    frame(1, false);
    EXPECT_TRUE(filter->isInitialised());
    EXPECT_EQ(read(filter->getOutputTexture()), photo) << "the first frame draws nothing";
    setFrame(photo);
    frame(1, false);
    expectSquares(read(filter->getOutputTexture()), 4.f, "points_intensity");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlMakeupPointsTest, PointsIntensityKeySetsTheSquareSize) {
    frame(1, true);
    filter->setActiveIntensity("points+7", 6.f, false);
    setFrame(photo);
    frame(1, true);
    expectSquares(read(filter->getOutputTexture()), 6.f, "points_six");
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace

namespace {

// The committed demo package, loaded as a feature loads it, draws its makeup
// and the points on top through the makeup filter's ping-pong.
TEST_F(GlMakeupPointsTest, TheDemoPackageLoadsAsAFeatureAndDraws) {
    VQE::FeatureRegisterConfig::registerFeatures();
    VQE::FaceMakeupV2Feature feature;
    ASSERT_EQ(feature.initWithFile(std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/resources/demo"), 0);
    auto* demo = dynamic_cast<VQE::FaceMakeupV2Filter*>(feature.getRenderProtocol());
    ASSERT_TRUE(demo);
    EXPECT_EQ(demo->getTag(), "makeup_demo");
    demo->attachRenderEngine(m_engine.get());
    demo->setViewport(VRC::Viewport(0, 0, kSize, kSize));
    VRC::SharePtr<VRC::Texture> frameTexture = upload(photo, kSize, kSize, "demo_input");
    demo->setInputTexture(frameTexture.get(), 0);
    makeup_test::Detections faces(makeup_test::astronautLandmarks(), 1, kSize, kSize);
    VRC::CBundle bundle;
    faces.publish(bundle, false);
    bundle.SetBool("force_draw", true);
    demo->processNewFrame(bundle, 0);
    ASSERT_TRUE(demo->getOutputTexture());
    const std::vector<unsigned char> out = read(demo->getOutputTexture());
    long green = 0, changed = 0;
    for (size_t i = 0; i < out.size(); i += 4) {
        const bool isGreen = out[i] == 0 && out[i + 1] == 255 && out[i + 2] == 0;
        green += isGreen;
        changed += !isGreen && (out[i] != photo[i] || out[i + 1] != photo[i + 1] || out[i + 2] != photo[i + 2]);
    }
    EXPECT_GT(green, 145 * 4);  // a 4-pixel square per face-mesh point, some overlapping
    EXPECT_GT(changed, 0) << "the makeup parts under the points change the face";
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
