#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "inference/testing/LayerHarness.h"

namespace brevalto {
namespace {

using testing::LayerHarness;

template <class T>
std::vector<T> Iota(size_t n, int start = 0) {
    std::vector<T> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<T>(start + static_cast<int>(i));
    return v;
}

template <class T>
std::vector<T> Random(size_t n, uint32_t seed, int lo, int hi) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<T> v(n);
    for (auto& x : v) x = static_cast<T>(d(rng));
    return v;
}

// The plain rule of a fixed-point move by t bits: right shifts round halves
// up, left shifts saturate; clamp also saturates the other cases.
int64_t Move(int64_t x, int t, int64_t lo, int64_t hi, bool clamp) {
    int64_t v = x;
    if (t > 0) {
        v = x * (int64_t{1} << t);
        clamp = true;
    } else if (t < 0) {
        v = static_cast<int64_t>(std::floor((static_cast<double>(x) / static_cast<double>(int64_t{1} << -t)) + 0.5));
    }
    return clamp ? std::min(hi, std::max(lo, v)) : v;
}

TEST(ConcatLayerTest, ChannelsOfEachBottomFollowInOrder) {
    for (int threads : {1, 4}) {
        LayerHarness h;
        h.net_.setThreads(threads);
        h.AddInput("a", 1, 4, 4, 3, 0, Iota<float>(48));
        h.AddInput("b", 1, 4, 4, 5, 0, Iota<float>(80, 1000));
        ASSERT_EQ(h.Build("Concat cat 2 a b out 4 0\n"), 0) << h.printed();
        ASSERT_EQ(h.Run(), 0);
        const Blob* out = h.Output();
        EXPECT_EQ(out->channel_, 8);
        const auto v = h.Values<float>();
        for (int p = 0; p < 16; ++p) {
            for (int k = 0; k < 3; ++k) EXPECT_EQ(v[p * 8 + k], p * 3 + k);
            for (int k = 0; k < 5; ++k) EXPECT_EQ(v[p * 8 + 3 + k], 1000 + p * 5 + k);
        }
        EXPECT_TRUE(h.GuardsIntact());
    }
}

// Equal channel counts of every width the join copies in fixed-size runs.
TEST(ConcatLayerTest, EqualBranchesJoinInOrder) {
    for (int type : {1, 2, 4})
        for (int c : {2, 4, 8, 16, 32})
            for (int bottoms : {2, 3, 4}) {
                LayerHarness h;
                std::string line = "Concat cat " + std::to_string(bottoms);
                for (int b = 0; b < bottoms; ++b) {
                    const std::string name = "b" + std::to_string(b);
                    line += " " + name;
                    std::vector<int> v(size_t(2 * 3 * c));
                    for (size_t i = 0; i < v.size(); ++i) v[i] = int(i % 100) + b;
                    if (type == 1) h.AddInput(name, 1, 2, 3, c, 4, std::vector<int8_t>(v.begin(), v.end()));
                    else if (type == 2) h.AddInput(name, 1, 2, 3, c, 4, std::vector<int16_t>(v.begin(), v.end()));
                    else h.AddInput(name, 1, 2, 3, c, 4, std::vector<float>(v.begin(), v.end()));
                }
                ASSERT_EQ(h.Build(line + " out " + std::to_string(type) + " 4\n"), 0) << line << h.printed();
                ASSERT_EQ(h.Run(), 0);
                std::vector<int> got;
                if (type == 1) for (auto x : h.Values<int8_t>()) got.push_back(x);
                else if (type == 2) for (auto x : h.Values<int16_t>()) got.push_back(x);
                else for (auto x : h.Values<float>()) got.push_back(int(x));
                std::vector<int> want;
                for (int p = 0; p < 6; ++p)
                    for (int b = 0; b < bottoms; ++b)
                        for (int k = 0; k < c; ++k) want.push_back((p * c + k) % 100 + b);
                EXPECT_EQ(got, want) << line << " type " << type << " c " << c;
                EXPECT_TRUE(h.GuardsIntact());
            }
}

TEST(ConcatLayerTest, FixedPointBottomsMoveToTheTopFractionLength) {
    struct Case {
        const char* what;
        int type;
        std::vector<int> fls;     // one per bottom, one channel each
        std::vector<int> values;  // one per bottom
        int top_fl;
        std::vector<int> want;
    };
    const Case cases[] = {
        {"halves up", 1, {7, 5}, {3, 100}, 6, {2, 127}},
        {"negative halves up", 1, {7, 5}, {-3, -70}, 6, {-1, -128}},
        {"-5 / 2", 1, {7, 5}, {-5, 0}, 6, {-2, 0}},
        {"16-bit clamp among three", 2, {4, 4, 4}, {3000, -3000, 5}, 4, {2047, -2047, 5}},
        {"16-bit kept between two", 2, {4, 4}, {3000, -3000}, 4, {3000, -3000}},
        {"two, second rounds", 2, {4, 6}, {3000, 7}, 4, {3000, 2}},
        {"two, first rounds", 1, {6, 4}, {-7, 127}, 4, {-2, 127}},
        {"two, both differ", 1, {5, 6}, {100, 100}, 4, {50, 25}},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        std::string line = "Concat cat " + std::to_string(c.fls.size());
        for (size_t i = 0; i < c.fls.size(); ++i) {
            const std::string name = "b" + std::to_string(i);
            line += " " + name;
            if (c.type == 1) h.AddInput(name, 1, 1, 1, 1, c.fls[i], std::vector<int8_t>{int8_t(c.values[i])});
            else h.AddInput(name, 1, 1, 1, 1, c.fls[i], std::vector<int16_t>{int16_t(c.values[i])});
        }
        line += " out " + std::to_string(c.type) + " " + std::to_string(c.top_fl) + "\n";
        ASSERT_EQ(h.Build(line), 0) << c.what << h.printed();
        ASSERT_EQ(h.Run(), 0);
        std::vector<int> got;
        if (c.type == 1) for (int8_t x : h.Values<int8_t>()) got.push_back(x);
        else for (int16_t x : h.Values<int16_t>()) got.push_back(x);
        EXPECT_EQ(got, c.want) << c.what;
        EXPECT_EQ(h.Output()->fl_, c.top_fl);
    }
}

// Random data against the plain rule, for every bottom count, type and
// channel count the fast and general passes split on.
TEST(ConcatLayerTest, RandomDataEqualsThePlainRule) {
    for (int type : {1, 2}) {
        for (int bottoms : {2, 3}) {
            for (int c : {1, 7, 9, 17, 33}) {
                for (int top_fl : {3, 5, 7}) {
                    LayerHarness h;
                    const int fls[3] = {5, 7, 5};
                    const int n = 2, hh = 3, w = 5;
                    std::vector<std::vector<int>> in(bottoms);
                    std::string line = "Concat cat " + std::to_string(bottoms);
                    for (int b = 0; b < bottoms; ++b) {
                        const std::string name = "b" + std::to_string(b);
                        line += " " + name;
                        const size_t count = size_t(n * hh * w * (c + b));
                        if (type == 1) {
                            auto v = Random<int8_t>(count, 11 + b + c, -128, 127);
                            in[b].assign(v.begin(), v.end());
                            h.AddInput(name, n, hh, w, c + b, fls[b], v);
                        } else {
                            auto v = Random<int16_t>(count, 11 + b + c, -4000, 4000);
                            in[b].assign(v.begin(), v.end());
                            h.AddInput(name, n, hh, w, c + b, fls[b], v);
                        }
                    }
                    line += " out " + std::to_string(type) + " " + std::to_string(top_fl) + "\n";
                    ASSERT_EQ(h.Build(line), 0) << h.printed();
                    ASSERT_EQ(h.Run(), 0);
                    std::vector<int> got;
                    if (type == 1) for (int8_t x : h.Values<int8_t>()) got.push_back(x);
                    else for (int16_t x : h.Values<int16_t>()) got.push_back(x);
                    const int64_t lo = type == 1 ? -128 : -2047, hi = type == 1 ? 127 : 2047;
                    // Two bottoms copy what is already in the top's length,
                    // unless both need a move.
                    const bool two_fast = bottoms == 2 && ((fls[0] == top_fl && fls[1] >= top_fl) ||
                                                           (fls[1] == top_fl && fls[0] > top_fl));
                    std::vector<int> want;
                    for (int p = 0; p < n * hh * w; ++p)
                        for (int b = 0; b < bottoms; ++b)
                            for (int k = 0; k < c + b; ++k)
                                want.push_back(int(Move(in[b][size_t(p * (c + b) + k)], top_fl - fls[b], lo, hi,
                                                        !two_fast)));
                    ASSERT_EQ(got, want) << "type " << type << " bottoms " << bottoms << " c " << c << " fl " << top_fl;
                }
            }
        }
    }
}

TEST(Concat2LayerTest, JoinsAlongEachAxis) {
    struct Case {
        int axis;
        int a[4], b[4];  // n h w c
        int want[4];
    };
    const Case cases[] = {
        {0, {1, 2, 3, 2}, {1, 2, 3, 2}, {2, 2, 3, 2}},
        {1, {2, 2, 3, 2}, {2, 2, 3, 3}, {2, 2, 3, 5}},
        {2, {1, 2, 4, 3}, {1, 5, 4, 3}, {1, 7, 4, 3}},
        {2, {2, 1, 2, 1}, {2, 3, 2, 1}, {2, 4, 2, 1}},
        {3, {2, 2, 1, 3}, {2, 2, 4, 3}, {2, 2, 5, 3}},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        const int na = c.a[0] * c.a[1] * c.a[2] * c.a[3], nb = c.b[0] * c.b[1] * c.b[2] * c.b[3];
        h.AddInput("a", c.a[0], c.a[1], c.a[2], c.a[3], 0, Iota<float>(size_t(na)));
        h.AddInput("b", c.b[0], c.b[1], c.b[2], c.b[3], 0, Iota<float>(size_t(nb), 1000));
        ASSERT_EQ(h.Build("Concat2 cat " + std::to_string(c.axis) + " 2 a b out 4 0\n"), 0) << h.printed();
        ASSERT_EQ(h.Run(), 0);
        const Blob* o = h.Output();
        EXPECT_EQ((std::vector<int>{o->num_, o->height_, o->width_, o->channel_}),
                  (std::vector<int>{c.want[0], c.want[1], c.want[2], c.want[3]}));
        // Element (n, y, x, k) of the top comes from the bottom that holds
        // that index along the axis.
        const auto v = h.Values<float>();
        size_t i = 0;
        for (int n = 0; n < c.want[0]; ++n)
            for (int y = 0; y < c.want[1]; ++y)
                for (int x = 0; x < c.want[2]; ++x)
                    for (int k = 0; k < c.want[3]; ++k, ++i) {
                        int idx[4] = {n, y, x, k};
                        const int pos = c.axis == 0 ? 0 : c.axis == 1 ? 3 : c.axis == 2 ? 1 : 2;
                        const bool first = idx[pos] < c.a[pos];
                        const int* d = first ? c.a : c.b;
                        if (!first) idx[pos] -= c.a[pos];
                        const float want = float((first ? 0 : 1000) + ((idx[0] * d[1] + idx[1]) * d[2] + idx[2]) * d[3] + idx[3]);
                        ASSERT_EQ(v[i], want) << "axis " << c.axis << " at " << i;
                    }
        EXPECT_TRUE(h.GuardsIntact());
    }
}

TEST(CropLayerTest, BoxesAndFractionMoves) {
    {
        LayerHarness h;
        h.AddInput("x", 1, 5, 6, 4, 0, Iota<float>(120));
        ASSERT_EQ(h.Build("Crop c 1 2 0 2 3 4 x y\n"), 0) << h.printed();
        ASSERT_EQ(h.Run(), 0);
        const Blob* o = h.Output();
        EXPECT_EQ((std::vector<int>{o->num_, o->height_, o->width_, o->channel_}), (std::vector<int>{1, 2, 3, 4}));
        const auto v = h.Values<float>();
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 3; ++k)
                for (int ch = 0; ch < 4; ++ch)
                    EXPECT_EQ(v[size_t((j * 3 + k) * 4 + ch)], float(((1 + j) * 6 + 2 + k) * 4 + ch));
    }
    struct Case {
        const char* line;
        int type, in_fl;
        std::vector<int> in, want;
        int want_fl;
    };
    const Case cases[] = {
        {"Crop c 0 0 0 1 1 3 x y 8\n", 2, 10, {6, -6, 10}, {2, -1, 3}, 8},
        {"Crop c 0 0 0 1 1 3 x y\n", 2, 10, {6, -6, 3000}, {6, -6, 3000}, 10},   // no length: copied
        {"Crop c 0 0 0 1 1 3 x y 10\n", 2, 10, {6, -6, 3000}, {6, -6, 3000}, 10}, // same length: copied
        {"Crop c 0 0 0 1 1 3 x y 12\n", 2, 10, {600, -600, 3}, {2047, -2047, 12}, 12},
        {"Crop c 0 0 0 1 1 3 x y 3\n", 1, 1, {100, -100, 1}, {127, -128, 4}, 3},
        {"Crop c 0 0 1 1 1 2 x y 0\n", 1, 1, {9, 3, -3}, {2, -1}, 0},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        const int ch = int(c.in.size());
        if (c.type == 1) h.AddInput("x", 1, 1, 1, ch, c.in_fl, std::vector<int8_t>(c.in.begin(), c.in.end()));
        else h.AddInput("x", 1, 1, 1, ch, c.in_fl, std::vector<int16_t>(c.in.begin(), c.in.end()));
        ASSERT_EQ(h.Build(c.line), 0) << c.line << h.printed();
        ASSERT_EQ(h.Run(), 0);
        std::vector<int> got;
        if (c.type == 1) for (int8_t x : h.Values<int8_t>()) got.push_back(x);
        else for (int16_t x : h.Values<int16_t>()) got.push_back(x);
        EXPECT_EQ(got, c.want) << c.line;
        EXPECT_EQ(h.Output()->fl_, c.want_fl) << c.line;
    }
}

TEST(CropLayerTest, TwentyChannelsOfEveryPixelAreConverted) {
    LayerHarness h;
    const auto in = Random<int16_t>(2 * 3 * 3 * 20, 5, -3000, 3000);
    h.AddInput("x", 2, 3, 3, 20, 10, in);
    ASSERT_EQ(h.Build("Crop c 1 1 0 2 2 20 x y 8\n"), 0) << h.printed();
    ASSERT_EQ(h.Run(), 0);
    const auto v = h.Values<int16_t>();
    size_t i = 0;
    for (int n = 0; n < 2; ++n)
        for (int y = 1; y < 3; ++y)
            for (int x = 1; x < 3; ++x)
                for (int k = 0; k < 20; ++k, ++i)
                    EXPECT_EQ(v[i], Move(in[size_t(((n * 3 + y) * 3 + x) * 20 + k)], -2, -2047, 2047, true));
}

TEST(Pad2dLayerTest, ZerosAroundEveryImage) {
    LayerHarness h;
    h.AddInput("x", 2, 2, 2, 1, 3, std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(h.Build("Pad2d p 1 2 3 0 x y\n"), 0) << h.printed();
    ASSERT_EQ(h.Run(), 0);
    const Blob* o = h.Output();
    EXPECT_EQ((std::vector<int>{o->num_, o->height_, o->width_, o->channel_, o->fl_}),
              (std::vector<int>{2, 5, 5, 1, 3}));
    std::vector<int16_t> want(50, 0);
    for (int n = 0; n < 2; ++n)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) want[size_t(n * 25 + (1 + y) * 5 + 3 + x)] = int16_t(n * 4 + y * 2 + x + 1);
    EXPECT_EQ(h.Values<int16_t>(), want);
    EXPECT_TRUE(h.GuardsIntact());

    LayerHarness copy;
    copy.AddInput("x", 1, 2, 3, 2, 0, Iota<float>(12));
    ASSERT_EQ(copy.Build("Pad2d p 0 0 0 0 x y\n"), 0);
    ASSERT_EQ(copy.Run(), 0);
    EXPECT_EQ(copy.Values<float>(), Iota<float>(12));
}

TEST(ReshapeLayersTest, ShapesAndOrder) {
    struct Case {
        const char* line;
        int in[4];
        int want[4];
    };
    const Case cases[] = {
        {"Reshape r 0 0 -1 2 x y\n", {1, 4, 4, 8}, {1, 4, 16, 2}},
        {"Reshape r 0 0 0 0 x y\n", {1, 4, 4, 8}, {1, 4, 4, 8}},
        {"Reshape r 2 -1 1 4 x y\n", {1, 4, 4, 8}, {2, 16, 1, 4}},
        {"Flatten f x y\n", {2, 3, 4, 5}, {2, 1, 1, 60}},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        const size_t n = size_t(c.in[0] * c.in[1] * c.in[2] * c.in[3]);
        h.AddInput("x", c.in[0], c.in[1], c.in[2], c.in[3], 5, Iota<int16_t>(n));
        ASSERT_EQ(h.Build(c.line), 0) << c.line << h.printed();
        ASSERT_EQ(h.Run(), 0);
        const Blob* o = h.Output();
        EXPECT_EQ((std::vector<int>{o->num_, o->height_, o->width_, o->channel_}),
                  (std::vector<int>{c.want[0], c.want[1], c.want[2], c.want[3]}))
            << c.line;
        EXPECT_EQ(o->fl_, 5);
        EXPECT_EQ(h.Values<int16_t>(), Iota<int16_t>(n)) << c.line;
    }
}

TEST(TransposeLayerTest, EveryOrderAgainstTheIndexRule) {
    const int d[4] = {2, 2, 3, 4};
    int order[4] = {0, 1, 2, 3};
    do {
        for (int type : {1, 2, 4}) {
            LayerHarness h;
            const size_t n = 48;
            if (type == 1) h.AddInput("x", d[0], d[1], d[2], d[3], 0, Iota<int8_t>(n));
            else if (type == 2) h.AddInput("x", d[0], d[1], d[2], d[3], 0, Iota<int16_t>(n));
            else h.AddInput("x", d[0], d[1], d[2], d[3], 0, Iota<float>(n));
            const std::string line = "Transpose t " + std::to_string(order[0]) + " " + std::to_string(order[1]) + " " +
                                     std::to_string(order[2]) + " " + std::to_string(order[3]) + " x y\n";
            ASSERT_EQ(h.Build(line), 0) << line << h.printed();
            ASSERT_EQ(h.Run(), 0);
            std::vector<int> got;
            if (type == 1) for (auto x : h.Values<int8_t>()) got.push_back(x);
            else if (type == 2) for (auto x : h.Values<int16_t>()) got.push_back(x);
            else for (auto x : h.Values<float>()) got.push_back(int(x));
            const Blob* o = h.Output();
            ASSERT_EQ(o->num_, d[order[0]]);
            ASSERT_EQ(o->channel_, d[order[3]]);
            size_t i = 0;
            int idx[4];
            for (idx[0] = 0; idx[0] < d[order[0]]; ++idx[0])
                for (idx[1] = 0; idx[1] < d[order[1]]; ++idx[1])
                    for (idx[2] = 0; idx[2] < d[order[2]]; ++idx[2])
                        for (idx[3] = 0; idx[3] < d[order[3]]; ++idx[3], ++i) {
                            int src[4];
                            for (int a = 0; a < 4; ++a) src[order[a]] = idx[a];
                            ASSERT_EQ(got[i], ((src[0] * d[1] + src[1]) * d[2] + src[2]) * d[3] + src[3]) << line;
                        }
        }
    } while (std::next_permutation(order, order + 4));
}

TEST(TensorLayerRefusalTest, LinesAndShapesTheLayersCannotComputeAreRefused) {
    struct In {
        const char* name;
        int type, n, h, w, c;
    };
    struct Case {
        const char* line;
        std::vector<In> inputs;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"Concat cat 0 out 4 0\n", {}, 2, "no input to join"},
        {"Concat cat 2 a b out 4 0\n", {{"a", 4, 1, 2, 2, 3}, {"b", 4, 2, 2, 2, 3}}, 2, "differ in n, h or w"},
        {"Concat cat 2 a b out 4 0\n", {{"a", 4, 1, 2, 2, 3}, {"b", 4, 1, 2, 3, 3}}, 2, "differ in n, h or w"},
        {"Concat cat 2 a b out 1 0\n", {{"a", 1, 1, 2, 2, 3}, {"b", 2, 1, 2, 2, 3}}, 2, "element type differs"},
        {"Concat cat 2 a b out 3 0\n", {{"a", 4, 1, 2, 2, 3}, {"b", 4, 1, 2, 2, 3}}, 2, "output type 3"},
        {"Concat cat 2 a nowhere out 4 0\n", {{"a", 4, 1, 2, 2, 3}}, 3, "cat concat bottom error name = nowhere"},
        {"Concat2 cat 4 2 a b out 4 0\n", {{"a", 4, 1, 2, 2, 3}, {"b", 4, 1, 2, 2, 3}}, 2, "axis outside 0..3"},
        {"Concat2 cat -1 2 a b out 4 0\n", {{"a", 4, 1, 2, 2, 3}, {"b", 4, 1, 2, 2, 3}}, 2, "axis outside 0..3"},
        {"Concat2 cat 1 2 a b out 1 0\n", {{"a", 4, 1, 2, 2, 3}, {"b", 4, 1, 2, 2, 3}}, 2, "output type is not 4"},
        {"Concat2 cat 2 2 a b out 4 0\n", {{"a", 4, 1, 2, 2, 3}, {"b", 4, 1, 2, 2, 4}}, 2, "off the joined axis"},
        {"Concat2 cat 2 1 nowhere out 4 0\n", {}, 3, "cat concat2 bottom error name = nowhere"},
        {"Crop c 1 0 0 2 1 1 x y\n", {{"x", 4, 1, 2, 2, 3}}, 2, "box outside the input"},
        {"Crop c 0 -1 0 1 1 1 x y\n", {{"x", 4, 1, 2, 2, 3}}, 2, "box outside the input"},
        {"Crop c 0 0 0 1 1 0 x y\n", {{"x", 4, 1, 2, 2, 3}}, 2, "box outside the input"},
        {"Crop c 0 0 2 1 1 2 x y\n", {{"x", 2, 1, 2, 2, 3}}, 2, "box outside the input"},
        {"Crop c 0 0 0 1 1 1 nowhere y\n", {}, 3, "Can not find layer name = nowhere !!!"},
        {"Pad2d p 0 -1 0 0 x y\n", {{"x", 4, 1, 2, 2, 3}}, 2, "negative pad"},
        {"Reshape r -1 -1 1 1 x y\n", {{"x", 4, 1, 2, 2, 3}}, 2, "more than one target"},
        {"Reshape r 0 0 5 -1 x y\n", {{"x", 4, 1, 2, 2, 3}}, 2, "another element count"},
        {"Reshape r 0 0 0 5 x y\n", {{"x", 4, 1, 2, 2, 3}}, 2, "another element count"},
        {"Reshape r 0 65536 65536 65536 x y\n", {{"x", 4, 1, 2, 2, 3}}, 2, "another element count"},
        {"Transpose t 0 1 1 3 x y\n", {{"x", 4, 1, 2, 2, 3}}, 2, "no permutation"},
        {"Transpose t 0 1 2 4 x y\n", {{"x", 4, 1, 2, 2, 3}}, 2, "no permutation"},
        {"Flatten f nowhere y\n", {}, 3, "Can not find layer name = nowhere !!!"},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        for (const In& in : c.inputs) {
            const size_t count = size_t(in.n * in.h * in.w * in.c);
            if (in.type == 1) h.AddInput(in.name, in.n, in.h, in.w, in.c, 0, std::vector<int8_t>(count, 1));
            else if (in.type == 2) h.AddInput(in.name, in.n, in.h, in.w, in.c, 0, std::vector<int16_t>(count, 1));
            else h.AddInput(in.name, in.n, in.h, in.w, in.c, 0, std::vector<float>(count, 1.0f));
        }
        EXPECT_EQ(h.Build(c.line), c.code) << c.line << h.printed();
        EXPECT_NE(h.printed().find(c.message), std::string::npos) << c.line << "printed: " << h.printed();
        if (c.code == 2 && h.printed().find("reshape error") != std::string::npos) {
            EXPECT_EQ(h.layer()->LayerOutputByteNum(), 0) << c.line;
            EXPECT_EQ(h.Run(), 2) << c.line;
            EXPECT_TRUE(h.GuardsIntact()) << c.line;
        }
    }
}

TEST(TensorLayerVerifyTest, ChecksPrintTheirConditions) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"Concat cat 1 a out 3 0\n", "cat parameters error in top_type_ == 1 || top_type_ == 2 || top_type_ == 4"},
        {"Concat2 cat 1 1 a out 1 0\n", "cat parameters error in top_type_ == 4"},
        {"Crop c -1 0 0 1 1 1 a y\n", "c parameters error in hoffset_ >= 0"},
        {"Pad2d p -1 0 0 0 a y\n", "p parameters error in neg_count == 0"},
        {"Reshape r -1 -1 0 0 a y\n", "r parameters error in neg_count <= 1"},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        h.AddInput("a", 1, 1, 1, 1, 0, std::vector<float>{1.0f});
        h.Build(c.line);
        ASSERT_NE(h.layer(), nullptr) << c.line;
        ::testing::internal::CaptureStdout();
        h.layer()->VerifyParameter();
        EXPECT_NE(::testing::internal::GetCapturedStdout().find(c.message), std::string::npos) << c.line;
    }
}

// Layers that fill every image: two images at once equal one at a time.
TEST(TensorLayerBatchTest, TwoImagesEqualTwoSingleRuns) {
    const char* lines[] = {
        "Concat cat 2 a b out 1 4\n", "Concat cat 2 a b out 1 5\n", "Crop c 1 0 1 1 2 2 a out 3\n",
        "Pad2d p 1 0 2 1 a out\n",  "Transpose t 0 3 1 2 a out\n",
    };
    const auto a = Random<int8_t>(2 * 2 * 2 * 3, 3, -128, 127);
    const auto b = Random<int8_t>(2 * 2 * 2 * 2, 4, -128, 127);
    for (const char* line : lines) {
        LayerHarness both;
        both.AddInput("a", 2, 2, 2, 3, 5, a);
        both.AddInput("b", 2, 2, 2, 2, 6, b);
        ASSERT_EQ(both.Build(line), 0) << line << both.printed();
        ASSERT_EQ(both.Run(), 0);
        std::vector<int8_t> joined;
        for (int n = 0; n < 2; ++n) {
            LayerHarness one;
            one.AddInput("a", 1, 2, 2, 3, 5, std::vector<int8_t>(a.begin() + n * 12, a.begin() + n * 12 + 12));
            one.AddInput("b", 1, 2, 2, 2, 6, std::vector<int8_t>(b.begin() + n * 8, b.begin() + n * 8 + 8));
            ASSERT_EQ(one.Build(line), 0);
            ASSERT_EQ(one.Run(), 0);
            const auto v = one.Values<int8_t>();
            joined.insert(joined.end(), v.begin(), v.end());
        }
        EXPECT_EQ(both.Values<int8_t>(), joined) << line;
    }
}

TEST(TensorLayerShapeInferTest, ConstantInputsAreComputedAtReshape) {
    LayerHarness h;
    h.AddInput("a", 1, 1, 2, 1, 0, std::vector<float>{1, 2}, kBlobUsageShapeInfer);
    h.AddInput("b", 1, 1, 2, 1, 0, std::vector<float>{3, 4}, kBlobUsageShapeInfer);
    ASSERT_EQ(h.Build("Concat cat 2 a b out 4 0\n"), 0) << h.printed();
    EXPECT_TRUE(h.layer()->ShapeInferOp());
    EXPECT_EQ(h.Values<float>(), (std::vector<float>{1, 3, 2, 4}));
}

}  // namespace
}  // namespace brevalto
