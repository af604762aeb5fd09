#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "inference/testing/LayerHarness.h"

namespace brevalto {
namespace {

using testing::LayerHarness;

// A grid of shape (n, Wo, 2, Ho) from per-position (x, y) pairs given row by row.
std::vector<float> Grid(int n, int ho, int wo, const std::vector<std::pair<float, float>>& xy) {
    std::vector<float> g(size_t(n * wo * 2 * ho));
    for (int b = 0; b < n; ++b)
        for (int oy = 0; oy < ho; ++oy)
            for (int ox = 0; ox < wo; ++ox) {
                const auto& p = xy[size_t((b * ho + oy) * wo + ox) % xy.size()];
                g[size_t(b * 2 * ho * wo + ox * 2 * ho + oy)] = p.first;
                g[size_t(b * 2 * ho * wo + ox * 2 * ho + ho + oy)] = p.second;
            }
    return g;
}

std::vector<float> Sample(const std::string& padding, const std::vector<float>& map, int h, int w, int c,
                          const std::vector<std::pair<float, float>>& xy) {
    LayerHarness t;
    t.AddInput("m", 1, h, w, c, 0, map);
    t.AddInput("g", 1, 1, 2, int(xy.size()), 0, Grid(1, int(xy.size()), 1, xy));
    EXPECT_EQ(t.Build("GridSample gs bilinear " + padding + " 0 m g out\n"), 0) << t.printed();
    EXPECT_EQ(t.Run(), 0);
    return t.Values<float>();
}

TEST(GridSampleLayerTest, SamplesAtNormalisedPositions) {
    const std::vector<float> map = {1, 10, 3, 30, 5, 50, 7, 70};  // 2 x 2, two channels
    // The centre of the map is the mean of the four pixels in every mode.
    for (const char* mode : {"zeros", "border", "reflection"})
        EXPECT_EQ(Sample(mode, map, 2, 2, 2, {{0, 0}}), (std::vector<float>{4, 40})) << mode;
    // x = -1 lies on the outer edge of the left column: "zeros" blends it with 0.
    const auto zeros = Sample("zeros", map, 2, 2, 2, {{-1, 0}});
    const auto border = Sample("border", map, 2, 2, 2, {{-1, 0}});
    EXPECT_EQ(border, (std::vector<float>{3, 30}));  // left column, rows interpolated
    EXPECT_EQ(zeros, (std::vector<float>{1.5f, 15}));
    EXPECT_EQ(Sample("zeros", map, 2, 2, 2, {{1, 0}}), (std::vector<float>{2.5f, 25}));
    EXPECT_EQ(Sample("border", map, 2, 2, 2, {{1, 0}}), (std::vector<float>{5, 50}));
    EXPECT_EQ(Sample("border", map, 2, 2, 2, {{3, -1}}), (std::vector<float>{3, 30}));
    EXPECT_EQ(Sample("zeros", map, 2, 2, 2, {{3, 0}}), (std::vector<float>{0, 0}));
    EXPECT_EQ(Sample("zeros", map, 2, 2, 2, {{1e30f, -1e30f}}), (std::vector<float>{0, 0}));
    // W = 1: every x of "border" reads the single column.
    EXPECT_EQ(Sample("border", {2, 4}, 2, 1, 1, {{-0.7f, -1}, {0.9f, -1}}), (std::vector<float>{2, 2}));
}

TEST(GridSampleLayerTest, MirroredPaddingStaysInsideTheMap) {
    // One row of four pixels: position ix = -1.5 mirrors corners -2, -1 to 2, 1;
    // ix = 4.5 mirrors corners 4, 5 to 2, 1.
    const std::vector<float> row = {0, 10, 20, 30};
    const float left = (-1.5f + 0.5f) / 4 * 2 - 1, right = (4.5f + 0.5f) / 4 * 2 - 1;
    EXPECT_EQ(Sample("reflection", row, 1, 4, 1, {{left, 0}}), (std::vector<float>{15}));
    EXPECT_EQ(Sample("reflection", row, 1, 4, 1, {{right, 0}}), (std::vector<float>{15}));
    // Far outside: mirrored once, then clamped.
    EXPECT_EQ(Sample("reflection", row, 1, 4, 1, {{-50, 0}}), (std::vector<float>{0}));
    EXPECT_EQ(Sample("reflection", row, 1, 4, 1, {{50, 0}}), (std::vector<float>{0}));
}

TEST(GridSampleLayerTest, ShapesBatchesAndUnservedSettings) {
    LayerHarness h;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(-1.2f, 1.2f);
    std::vector<float> map(2 * 3 * 4 * 3), grid(2 * 3 * 2 * 5);
    for (auto& v : map) v = d(rng);
    for (auto& v : grid) v = d(rng);
    h.AddInput("m", 2, 3, 4, 3, 0, map);
    h.AddInput("g", 2, 3, 2, 5, 0, grid);
    ASSERT_EQ(h.Build("GridSample gs bilinear border 0 m g out\n"), 0) << h.printed();
    ASSERT_EQ(h.Run(), 0);
    const Blob* o = h.Output();
    EXPECT_EQ((std::vector<int>{o->num_, o->height_, o->width_, o->channel_}), (std::vector<int>{2, 5, 3, 3}));
    const auto both = h.Values<float>();
    for (int b = 0; b < 2; ++b) {
        LayerHarness one;
        one.AddInput("m", 1, 3, 4, 3, 0, std::vector<float>(map.begin() + b * 36, map.begin() + b * 36 + 36));
        one.AddInput("g", 1, 3, 2, 5, 0, std::vector<float>(grid.begin() + b * 30, grid.begin() + b * 30 + 30));
        ASSERT_EQ(one.Build("GridSample gs bilinear border 0 m g out\n"), 0);
        ASSERT_EQ(one.Run(), 0);
        EXPECT_EQ(one.Values<float>(), std::vector<float>(both.begin() + b * 45, both.begin() + b * 45 + 45));
    }
    for (const char* line : {"GridSample gs bilinear zeros 1 m g out\n", "GridSample gs nearest zeros 0 m g out\n"}) {
        LayerHarness u;
        u.AddInput("m", 1, 2, 2, 1, 0, std::vector<float>(4, 1));
        u.AddInput("g", 1, 1, 2, 1, 0, std::vector<float>(2, 0));
        ASSERT_EQ(u.Build(line), 0);
        EXPECT_EQ(u.Run(), 2) << line;
        EXPECT_TRUE(u.GuardsIntact());
    }
}

TEST(GridSampleLayerTest, GridsOfAnotherShapeOrTypeAreRefused) {
    struct Case {
        int n, h, w, c;
        bool fixed;
        const char* message;
    };
    const Case cases[] = {
        {1, 3, 3, 5, false, "grid is not float (n, Wo, 2, Ho)"},
        {2, 3, 2, 5, false, "grid is not float (n, Wo, 2, Ho)"},
        {1, 3, 2, 5, true, "grid is not float (n, Wo, 2, Ho)"},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        h.AddInput("m", 1, 2, 2, 1, 0, std::vector<float>(4, 1));
        const size_t count = size_t(c.n * c.h * c.w * c.c);
        if (c.fixed) h.AddInput("g", c.n, c.h, c.w, c.c, 0, std::vector<int16_t>(count, 0));
        else h.AddInput("g", c.n, c.h, c.w, c.c, 0, std::vector<float>(count, 0));
        EXPECT_EQ(h.Build("GridSample gs bilinear zeros 0 m g out\n"), 2);
        EXPECT_NE(h.printed().find(c.message), std::string::npos) << h.printed();
        EXPECT_EQ(h.Run(), 2);
    }
    LayerHarness missing;
    missing.AddInput("m", 1, 2, 2, 1, 0, std::vector<float>(4, 1));
    EXPECT_EQ(missing.Build("GridSample gs bilinear zeros 0 m nowhere out\n"), 3);
    EXPECT_NE(missing.printed().find("gs grid error name = nowhere"), std::string::npos);
}

template <class T>
std::vector<int> Ints(const LayerHarness& h) {
    std::vector<int> r;
    for (auto x : h.Values<T>()) r.push_back(int(x));
    return r;
}

TEST(SpaceDepthLayerTest, BlocksMoveBetweenChannelsAndSpace) {
    LayerHarness d;
    d.AddInput("x", 1, 1, 1, 8, 0, std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7});
    ASSERT_EQ(d.Build("Depth2Space d 2 x y\n"), 0) << d.printed();
    ASSERT_EQ(d.Run(), 0);
    const Blob* o = d.Output();
    EXPECT_EQ((std::vector<int>{o->num_, o->height_, o->width_, o->channel_}), (std::vector<int>{1, 2, 2, 2}));
    EXPECT_EQ(d.Values<float>(), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7}));  // (0,0) (0,1) (1,0) (1,1)

    LayerHarness s;
    s.AddInput("x", 1, 2, 2, 2, 0, std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7});
    ASSERT_EQ(s.Build("Space2Depth s 2 x y\n"), 0);
    ASSERT_EQ(s.Run(), 0);
    EXPECT_EQ(s.Output()->channel_, 8);
    EXPECT_EQ(s.Values<float>(), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7}));

    LayerHarness nine;  // channel 8 of every pixel is unused
    nine.AddInput("x", 1, 1, 2, 9, 3, std::vector<int8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    ASSERT_EQ(nine.Build("Depth2Space d 2 x y\n"), 0);
    ASSERT_EQ(nine.Run(), 0);
    EXPECT_EQ(nine.Output()->fl_, 3);
    EXPECT_EQ(Ints<int8_t>(nine), (std::vector<int>{0, 1, 2, 3, 10, 11, 12, 13, 4, 5, 6, 7, 14, 15, 16, 17}));
}

// Depth-to-space then space-to-depth gives the bottom back, for every type,
// block size, batch and thread count; one and four threads give the same bytes.
TEST(SpaceDepthLayerTest, RoundTripsEveryTypeAndBatch) {
    std::mt19937 rng(9);
    for (int bs : {1, 2, 3})
        for (int threads : {1, 4}) {
            const int n = 2, hh = 5, w = 3, c = bs * bs * 3;
            std::vector<int16_t> in(size_t(n * hh * w * c));
            for (auto& v : in) v = int16_t(rng() % 4000);
            LayerHarness d;
            d.net_.setThreads(threads);
            d.AddInput("x", n, hh, w, c, 0, in);
            ASSERT_EQ(d.Build("Depth2Space d " + std::to_string(bs) + " x y\n"), 0);
            ASSERT_EQ(d.Run(), 0);
            // The plain index rule.
            const auto mid = d.Values<int16_t>();
            const int cp = c / (bs * bs);
            for (int b = 0; b < n; ++b)
                for (int i = 0; i < hh * bs; ++i)
                    for (int j = 0; j < w * bs; ++j)
                        for (int k = 0; k < cp; ++k)
                            ASSERT_EQ(mid[size_t(((b * hh * bs + i) * w * bs + j) * cp + k)],
                                      in[size_t(((b * hh + i / bs) * w + j / bs) * c + ((i % bs) * bs + j % bs) * cp + k)]);
            LayerHarness s;
            s.net_.setThreads(threads);
            s.AddInput("x", n, hh * bs, w * bs, cp, 0, mid);
            ASSERT_EQ(s.Build("Space2Depth s " + std::to_string(bs) + " x y\n"), 0);
            ASSERT_EQ(s.Run(), 0);
            EXPECT_EQ(s.Values<int16_t>(), in) << "bs " << bs << " threads " << threads;
            EXPECT_TRUE(s.GuardsIntact());
        }
}

TEST(SpaceDepthLayerTest, BadBlockSizesAndShapesAreRefused) {
    struct Case {
        const char* line;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"Depth2Space d 0 x y\n", 2, "block size below 1"},
        {"Space2Depth s -2 x y\n", 2, "block size below 1"},
        {"Space2Depth s 2 x y\n", 2, "no multiple of the block size"},
        {"Depth2Space d 2 nowhere y\n", 3, "Can not find layer name = nowhere !!!"},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        h.AddInput("x", 1, 3, 4, 4, 0, std::vector<float>(48, 1));
        EXPECT_EQ(h.Build(c.line), c.code) << c.line;
        EXPECT_NE(h.printed().find(c.message), std::string::npos) << c.line << h.printed();
    }
}

}  // namespace
}  // namespace brevalto
