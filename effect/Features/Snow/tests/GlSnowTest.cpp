// The snow filter on a real context: the edge map it reads back against a
// CPU reference of its two passes, flakes settling on a real frame's edge,
// and the flakes it draws against a CPU composite of their quads.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Snow/SnowFilter.h"
#include "effect/Features/Snow/SnowParser.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/CBundle.h"

namespace {

constexpr unsigned kSize = 64;  // output; the edge map is 16 x 16

class GlSnowTest : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        GlEngineTest::SetUp();
        dir = std::filesystem::temp_directory_path() / ("snow_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // A flat flake, so the composite is exact inside its quad (the image
        // is straight alpha on disk and premultiplied when loaded).
        std::vector<unsigned char> flake(4 * 4 * 4);
        for (size_t i = 0; i < flake.size(); i += 4) flake[i] = 100, flake[i + 1] = 150, flake[i + 2] = 200, flake[i + 3] = 200;
        ASSERT_TRUE(platform::testing::writePng((dir / "flake.png").string(), flake.data(), 4, 4));
    }
    void TearDown() override {
        filter.reset();
        textures.clear();
        std::filesystem::remove_all(dir);
        GlEngineTest::TearDown();
    }
    void makeFilter(float velocityY, float mass) {
        filter = std::make_unique<VQE::SnowFilter>();
        auto* record = new VQE::vqe_filter_snow_st();
        record->snowImage = (dir / "flake.png").string();
        record->velocityY = velocityY;
        record->mass = mass;
        record->melt = 100.f;
        filter->setParam(record);
        prepare(*filter, "snow", kSize, kSize);
        filter->seed(7);
        filter->setFixedTimeStep(0.02f);
    }
    // One frame of `rgba` through the filter; the output's pixels.
    std::vector<unsigned char> frame(const std::vector<unsigned char>& rgba) {
        textures.push_back(upload(rgba, kSize, kSize));
        filter->setInputTexture(textures.back().get(), 0);
        VRC::CBundle bundle;
        bundle.SetInt("frameOrient", 0);
        filter->processNewFrame(bundle, 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return read(filter->getOutputTexture());
    }
    // Constant 4 x 4 blocks, so the quarter-size passes sample exactly.
    static std::vector<unsigned char> blocks(unsigned char (*colour)(int bx, int by, int channel)) {
        std::vector<unsigned char> p(kSize * kSize * 4);
        for (unsigned y = 0; y < kSize; ++y)
            for (unsigned x = 0; x < kSize; ++x)
                for (int c = 0; c < 4; ++c) p[(y * kSize + x) * 4 + c] = c == 3 ? 255 : colour(int(x / 4), int(y / 4), c);
        return p;
    }

    std::filesystem::path dir;
    std::unique_ptr<VQE::SnowFilter> filter;
    std::vector<VRC::SharePtr<VRC::Texture>> textures;
};

TEST_F(GlSnowTest, TheEdgeMapMatchesACpuReferenceOfBothPasses) {
    makeFilter(0.f, 0.f);
    const auto input = blocks([](int bx, int by, int c) -> unsigned char {
        const int mul[3][2] = {{37, 91}, {53, 17}, {11, 29}};
        return static_cast<unsigned char>((bx * mul[c][0] + by * mul[c][1] + 13 * c) % 256);
    });
    frame(input);
    const std::vector<uint8_t>& edges = filter->edgeImage();
    ASSERT_EQ(edges.size(), 16u * 16u * 4u);
    // Luminance of each block as the first pass stores it (8 bits).
    auto luma = [&](int i, int j) {
        const unsigned char* p = &input[((j * 4 + 1) * kSize + i * 4 + 1) * 4];
        return std::round((0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2])) / 255.0;
    };
    int worst = 0;
    for (int j = 1; j < 15; ++j)
        for (int i = 1; i < 15; ++i) {
            const double a = (-luma(i - 1, j + 1) - luma(i, j + 1) - luma(i + 1, j + 1) + luma(i - 1, j - 1) +
                              luma(i, j - 1) + luma(i + 1, j - 1)) / 6.0;
            const double b = (luma(i - 1, j + 1) + luma(i - 1, j) + luma(i - 1, j - 1) - luma(i + 1, j + 1) -
                              luma(i + 1, j) - luma(i + 1, j - 1)) / 6.0;
            const int expected[3] = {int(std::lround((a + 0.5) * 255)), int(std::lround((b + 0.5) * 255)),
                                     int(std::lround(std::min(1.0, a * a + b * b) * 255))};
            for (int c = 0; c < 3; ++c) {
                const int diff = std::abs(int(edges[(j * 16 + i) * 4 + c]) - expected[c]);
                worst = std::max(worst, diff);
                ASSERT_LE(diff, 2) << "cell " << i << "," << j << " channel " << c;
            }
        }
    EXPECT_LE(worst, 2);
}

TEST_F(GlSnowTest, FlakesSettleOnARealFramesEdgeAndFallAgainWhenItGoes) {
    makeFilter(6400.f, 0.f);
    // Bright rows before 32, dark after: a strong edge for flakes falling towards +y.
    const auto edge = blocks([](int, int by, int) -> unsigned char { return by < 8 ? 230 : 20; });
    frame(edge);
    for (int n = 0; n < 3; ++n) {
        filter->flakes().push_back(filter->createSnowFlake(0));
        filter->flakes().back().x = 0.2f + 0.3f * n;
        filter->flakes().back().vx = 0.f;
    }
    for (int i = 0; i < 60; ++i) frame(edge);
    for (const VQE::SnowFlake_st& f : filter->flakes()) {
        EXPECT_EQ(f.vy, 0.f);
        const float centre = f.y + f.height / 2;
        EXPECT_GT(centre, 6.f / 16.f);
        EXPECT_LT(centre, 9.f / 16.f);
    }
    // The frame loses its edge: the flakes fall on.
    const auto flat = blocks([](int, int, int) -> unsigned char { return 120; });
    for (int i = 0; i < 5; ++i) frame(flat);
    for (const VQE::SnowFlake_st& f : filter->flakes()) EXPECT_GT(f.vy, 0.f);
}

TEST_F(GlSnowTest, DrawnFlakesAreTheirQuadsCompositedOverTheFrame) {
    makeFilter(0.f, 0.f);
    const auto flat = blocks([](int, int, int c) -> unsigned char { return static_cast<unsigned char>(40 + 40 * c); });
    frame(flat);
    VQE::SnowFlake_st f;
    f.x = 16.f / kSize, f.y = 8.f / kSize, f.width = 16.f / kSize, f.height = 8.f / kSize;
    f.life = 100.f, f.scale = 1.f;
    filter->flakes().push_back(f);
    const std::vector<unsigned char> out = frame(flat);
    std::vector<unsigned char> expected = flat;
    const double a = 200.0 / 255.0;
    const double flake[4] = {100 * a, 150 * a, 200 * a, 200};
    for (unsigned y = 8; y < 16; ++y)
        for (unsigned x = 16; x < 32; ++x)
            for (int c = 0; c < 4; ++c) {
                unsigned char& e = expected[(y * kSize + x) * 4 + c];
                e = static_cast<unsigned char>(std::lround(std::min(255.0, flake[c] + e * (1.0 - a))));
            }
    expectImage(out, expected, kSize, kSize, 2, "snow_composite");
    // A melting flake fades: with 0.48 s left (0.5 less this frame's step),
    // 0.48 of it is drawn.
    filter->flakes().front().life = 0.5f;
    const std::vector<unsigned char> faded = frame(flat);
    const size_t i = (12 * kSize + 20) * 4;
    EXPECT_NEAR(faded[i], std::lround(100 * a * 0.48 + 40 * (1.0 - a * 0.48)), 2);
}

TEST_F(GlSnowTest, ANewOutputSizeGetsAnEdgeMapOfItsOwn) {
    makeFilter(0.f, 0.f);
    const auto flat = blocks([](int, int, int) -> unsigned char { return 120; });
    frame(flat);
    EXPECT_EQ(filter->edgeImage().size(), 16u * 16u * 4u);
    filter->flakes().push_back(filter->createSnowFlake(0));
    filter->setViewport(VRC::Viewport(0, 0, 32, 48));
    frame(flat);
    EXPECT_EQ(filter->edgeWidth(), 8);
    EXPECT_EQ(filter->edgeHeight(), 12);
    EXPECT_EQ(filter->edgeImage().size(), 8u * 12u * 4u);
    EXPECT_EQ(filter->flakes().size(), 1u);
}

TEST_F(GlSnowTest, FlakesPileUpOnARealFramesEdge) {
    makeFilter(6400.f, 0.f);
    const auto edge = blocks([](int, int by, int) -> unsigned char { return by < 8 ? 230 : 20; });
    frame(edge);
    // The map is read back every frame: the pile holds because every settled
    // flake deposits again each frame, the furthest first.
    std::vector<float> centres;
    for (int n = 0; n < 12; ++n) {
        filter->flakes().push_back(filter->createSnowFlake(0));
        VQE::SnowFlake_st& f = filter->flakes().back();
        f.x = 0.5f - f.width / 2;
        f.vx = 0.f;
        for (int i = 0; i < 40; ++i) frame(edge);
        ASSERT_EQ(f.vy, 0.f) << "flake " << n;
        centres.push_back(f.y + f.height / 2);
    }
    EXPECT_LT(centres.back(), centres.front() - 1.f / 16.f) << "the pile grew against the fall";
}

}  // namespace
