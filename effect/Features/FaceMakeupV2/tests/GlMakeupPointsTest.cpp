// The points part through the makeup filter on the demo photo with its face
// fixture: opaque green squares at every face-mesh point of the face model,
// against a CPU reference of GL's point squares.

#include <gtest/gtest.h>

#include <algorithm>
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
    // The parts change the face, the lips among it; the points stay green on
    // top and nothing changes beyond the face.
    const std::vector<VRC::Vec2> lm = makeup_test::astronautLandmarks();
    float x0 = kSize, y0 = kSize, x1 = 0, y1 = 0;
    for (const VRC::Vec2& p : lm) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    float lx0 = 1e9f, ly0 = 1e9f, lx1 = -1e9f, ly1 = -1e9f;
    for (int k = 84; k <= 95; ++k) {
        lx0 = std::min(lx0, lm[static_cast<size_t>(k)].x), ly0 = std::min(ly0, lm[static_cast<size_t>(k)].y);
        lx1 = std::max(lx1, lm[static_cast<size_t>(k)].x), ly1 = std::max(ly1, lm[static_cast<size_t>(k)].y);
    }
    const float margin = 0.25f * (x1 - x0);
    long green = 0, changedOutside = 0, changedInside = 0, lips = 0;
    for (size_t i = 0; i < out.size(); i += 4) {
        const bool isGreen = out[i] == 0 && out[i + 1] == 255 && out[i + 2] == 0;
        green += isGreen;
        const bool changed = !isGreen && (out[i] != photo[i] || out[i + 1] != photo[i + 1] || out[i + 2] != photo[i + 2]);
        const float x = static_cast<float>((i / 4) % kSize), y = static_cast<float>((i / 4) / kSize);
        const bool near = x > x0 - margin && x < x1 + margin && y > y0 - 2 * margin && y < y1 + margin;
        (near ? changedInside : changedOutside) += changed;
        lips += changed && x + 0.5f > lx0 - 4 && x + 0.5f < lx1 + 4 && y + 0.5f > ly0 - 4 && y + 0.5f < ly1 + 4;
    }
    EXPECT_GT(green, 100 * 4);  // a 4-pixel square per face-mesh point, some overlapping or covered
    EXPECT_GT(changedInside, 300) << "the makeup parts change the face";
    EXPECT_GT(lips, 100) << "the key-point lips colour the mouth";
    EXPECT_EQ(changedOutside, 0) << "nothing changes beyond the face";
    platform::testing::writePng(platform::testing::testOutputDir() + "/makeup_demo.png", out.data(), kSize, kSize);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
