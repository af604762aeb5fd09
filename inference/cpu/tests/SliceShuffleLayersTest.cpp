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

template <class T>
std::vector<T> Iota(size_t n, int start = 0) {
    std::vector<T> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<T>(start + static_cast<int>(i));
    return v;
}

std::vector<int> Ints(const LayerHarness& h, const std::string& name) {
    std::vector<int> r;
    const Blob* b = h.Output(name);
    if (b->data_type_ == 1) for (auto x : h.Values<int8_t>(b)) r.push_back(x);
    else if (b->data_type_ == 2) for (auto x : h.Values<int16_t>(b)) r.push_back(x);
    else for (auto x : h.Values<float>(b)) r.push_back(int(x));
    return r;
}

// The plain requantisation of a slice or shuffle: left shifts saturate,
// right shifts round halves up without saturation.
int Requant(int x, int t, int type) {
    if (t > 0) {
        const int64_t v = int64_t(x) * (int64_t{1} << t);
        const int64_t lo = type == 1 ? -128 : -2047, hi = type == 1 ? 127 : 2047;
        return int(std::min(hi, std::max(lo, v)));
    }
    if (t < 0) return int(std::floor(x / std::pow(2.0, -t) + 0.5));
    return x;
}

TEST(SliceLayerTest, EqualSplitsPointsAndTheirShapes) {
    {
        LayerHarness h;  // c = 7, two tops: 3 + 3, channel 6 in neither
        h.AddInput("x", 1, 1, 2, 7, 0, Iota<float>(14));
        ASSERT_EQ(h.Build("Slice s x 1 0 2 a 0 b 0\n"), 0) << h.printed();
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(Ints(h, "a"), (std::vector<int>{0, 1, 2, 7, 8, 9}));
        EXPECT_EQ(Ints(h, "b"), (std::vector<int>{3, 4, 5, 10, 11, 12}));
    }
    {
        LayerHarness h;  // points 3 and 5 of c = 8
        h.AddInput("x", 1, 1, 1, 8, 0, Iota<int16_t>(8));
        ASSERT_EQ(h.Build("Slice s x 1 2 3 5 3 a 0 b 0 c 0\n"), 0) << h.printed();
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(Ints(h, "a"), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(Ints(h, "b"), (std::vector<int>{3, 4}));
        EXPECT_EQ(Ints(h, "c"), (std::vector<int>{5, 6, 7}));
        // Tops follow each other in the output block on 32-byte boundaries.
        const auto* base = static_cast<unsigned char*>(h.Output("a")->data_);
        EXPECT_EQ(static_cast<unsigned char*>(h.Output("b")->data_) - base, 32);
        EXPECT_EQ(static_cast<unsigned char*>(h.Output("c")->data_) - base, 64);
        EXPECT_EQ(h.layer()->LayerOutputByteNum(), 96);
    }
    {
        LayerHarness h;  // rows: 3 + 4 of 7, then 4 + 5 of 9 after a new input size
        Blob& x = h.AddInput("x", 1, 9, 2, 1, 0, Iota<float>(18));
        x.height_ = 7;
        x.count_ = 14;
        x.byte_count_ = 56;
        ASSERT_EQ(h.Build("Slice s x 2 0 2 a 0 b 0\n"), 0);
        EXPECT_EQ(h.Output("a")->height_, 3);
        EXPECT_EQ(h.Output("b")->height_, 4);
        x.height_ = 9;
        x.count_ = 18;
        x.byte_count_ = 72;
        ASSERT_EQ(h.Reshape(), 0);
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(h.Output("a")->height_, 4);
        EXPECT_EQ(h.Output("b")->height_, 5);
        EXPECT_EQ(Ints(h, "b"), (std::vector<int>{8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
    }
}

TEST(SliceLayerTest, TopsMoveToTheirFractionLengths) {
    struct Case {
        int type, in_fl, top_fl;
        std::vector<int> in, want;
    };
    const Case cases[] = {
        {1, 5, 7, {40, -40, 20, 0}, {127, -128, 80, 0}},
        {1, 5, 3, {6, 5, -6, -7}, {2, 1, -1, -2}},
        {2, 4, 5, {1500, -1500, 7, 0}, {2047, -2047, 14, 0}},
        {2, 4, 9, {2047, -2047, 1, 0}, {2047, -2047, 32, 0}},
    };
    for (const Case& c : cases)
        for (int tops : {2, 3}) {
            LayerHarness h;
            std::vector<int> in;  // tops copies of the case's values, side by side per pixel
            for (int t = 0; t < tops; ++t) in.insert(in.end(), c.in.begin(), c.in.end());
            if (c.type == 1) h.AddInput("x", 1, 1, 1, int(in.size()), c.in_fl, std::vector<int8_t>(in.begin(), in.end()));
            else h.AddInput("x", 1, 1, 1, int(in.size()), c.in_fl, std::vector<int16_t>(in.begin(), in.end()));
            std::string line = "Slice s x 1 0 " + std::to_string(tops);
            for (int t = 0; t < tops; ++t) line += " t" + std::to_string(t) + " " + std::to_string(t == 0 ? c.in_fl : c.top_fl);
            ASSERT_EQ(h.Build(line + "\n"), 0) << line << h.printed();
            ASSERT_EQ(h.Run(), 0);
            EXPECT_EQ(Ints(h, "t0"), c.in) << line;  // t = 0: a copy, unsaturated
            EXPECT_EQ(Ints(h, "t1"), c.want) << line;
            EXPECT_EQ(h.Output("t1")->fl_, c.top_fl);
        }
    LayerHarness f;
    f.AddInput("x", 1, 1, 1, 2, 3, std::vector<float>{3.0f, -5.0f});
    ASSERT_EQ(f.Build("Slice s x 1 0 2 a 2 b 3\n"), 0);
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(f.Values<float>(f.Output("a")), std::vector<float>{1.5f});
    EXPECT_EQ(f.Values<float>(f.Output("b")), std::vector<float>{-5.0f});
}

// Random data of every axis, type and top count against the plain rule,
// over two images (each image is cut).
TEST(SliceLayerTest, RandomDataEqualsThePlainRule) {
    std::mt19937 rng(5);
    for (int type : {1, 2, 4})
        for (int axis : {1, 2, 3})
            for (int tops : {2, 3})
                for (int c : {1, 7, 9, 17, 33}) {
                    const int n = 2, hh = 4, w = 5;
                    std::uniform_int_distribution<int> d(type == 1 ? -128 : -3000, type == 1 ? 127 : 3000);
                    std::vector<int> in(size_t(n * hh * w * c));
                    for (auto& v : in) v = d(rng);
                    LayerHarness h;
                    if (type == 1) h.AddInput("x", n, hh, w, c, 4, std::vector<int8_t>(in.begin(), in.end()));
                    else if (type == 2) h.AddInput("x", n, hh, w, c, 4, std::vector<int16_t>(in.begin(), in.end()));
                    else h.AddInput("x", n, hh, w, c, 0, std::vector<float>(in.begin(), in.end()));
                    const int fls[3] = {4, 6, 2};
                    std::string line = "Slice s x " + std::to_string(axis) + " 0 " + std::to_string(tops);
                    for (int t = 0; t < tops; ++t) line += " t" + std::to_string(t) + " " + std::to_string(type == 4 ? 0 : fls[t]);
                    ASSERT_EQ(h.Build(line + "\n"), 0) << line << h.printed();
                    ASSERT_EQ(h.Run(), 0);
                    const int D = axis == 1 ? c : axis == 2 ? hh : w;
                    const int g = D / tops;
                    for (int t = 0; t < tops; ++t) {
                        const int start = t * g, ext = (axis == 1 || t < tops - 1) ? g : D - t * g;
                        std::vector<int> want;
                        for (int b = 0; b < n; ++b)
                            for (int y = 0; y < hh; ++y)
                                for (int x = 0; x < w; ++x)
                                    for (int k = 0; k < c; ++k) {
                                        const int pos = axis == 1 ? k : axis == 2 ? y : x;
                                        if (pos < start || pos >= start + ext) continue;
                                        const int v = in[size_t(((b * hh + y) * w + x) * c + k)];
                                        want.push_back(type == 4 ? v : Requant(v, fls[t] - 4, type));
                                    }
                        ASSERT_EQ(Ints(h, "t" + std::to_string(t)), want) << line << " c " << c;
                    }
                }
}

TEST(SliceLayerTest, ConstantBottomIsCutAtReshape) {
    LayerHarness h;
    h.AddInput("x", 1, 1, 1, 4, 0, std::vector<float>{1, 2, 3, 4}, kBlobUsageShapeInfer);
    ASSERT_EQ(h.Build("Slice s x 1 0 2 a 0 b 0\n"), 0);
    EXPECT_TRUE(h.layer()->ShapeInferOp());
    EXPECT_TRUE(h.Output("a")->owns_data_);
    EXPECT_EQ(h.Values<float>(h.Output("b")), (std::vector<float>{3, 4}));
}

TEST(ShuffleLayerTest, ChannelOrders) {
    struct Case {
        int s, g, c;
        std::vector<int> want;
    };
    const Case cases[] = {
        {1, 2, 6, {0, 3, 1, 4, 2, 5}},
        {2, 3, 12, {0, 1, 4, 5, 8, 9, 2, 3, 6, 7, 10, 11}},
        {4, 2, 16, {0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15}},
        {4, 2, 24, {0, 1, 2, 3, 12, 13, 14, 15, 4, 5, 6, 7, 16, 17, 18, 19, 8, 9, 10, 11, 20, 21, 22, 23}},
    };
    for (const Case& c : cases)
        for (int type : {1, 2, 4}) {
            LayerHarness h;
            // Two images of two pixels: every pixel holds channel numbers + 50 * pixel.
            std::vector<int> in;
            for (int p = 0; p < 4; ++p)
                for (int k = 0; k < c.c; ++k) in.push_back(k + 30 * p);
            if (type == 1) h.AddInput("x", 2, 1, 2, c.c, 3, std::vector<int8_t>(in.begin(), in.end()));
            else if (type == 2) h.AddInput("x", 2, 1, 2, c.c, 3, std::vector<int16_t>(in.begin(), in.end()));
            else h.AddInput("x", 2, 1, 2, c.c, 3, std::vector<float>(in.begin(), in.end()));
            const std::string line = "Shuffle sh " + std::to_string(c.s) + " " + std::to_string(c.g) + " x y\n";
            ASSERT_EQ(h.Build(line), 0) << line << h.printed();
            ASSERT_EQ(h.Run(), 0);
            std::vector<int> want;
            for (int p = 0; p < 4; ++p)
                for (int k : c.want) want.push_back(k + 30 * p);
            EXPECT_EQ(Ints(h, "y"), want) << line << " type " << type;
            EXPECT_EQ(h.Output()->num_, 2);
            EXPECT_EQ(h.Output()->fl_, 3);
        }
}

TEST(ShuffleNetLayerTest, SplitShuffleOfTwoBottoms) {
    LayerHarness h;
    // A = 0..7 (A0..A7), B = 10..17 over two images of one pixel.
    h.AddInput("a", 2, 1, 1, 8, 0, std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 100, 101, 102, 103, 104, 105, 106, 107});
    h.AddInput("b", 2, 1, 1, 8, 0, std::vector<float>{10, 11, 12, 13, 14, 15, 16, 17, 110, 111, 112, 113, 114, 115, 116, 117});
    ASSERT_EQ(h.Build("ShuffleNet sn 2 a b 2 2 t0 0 t1 0\n"), 0) << h.printed();
    ASSERT_EQ(h.Run(), 0);
    EXPECT_EQ(Ints(h, "t0"), (std::vector<int>{0, 1, 10, 11, 2, 3, 12, 13, 100, 101, 110, 111, 102, 103, 112, 113}));
    EXPECT_EQ(Ints(h, "t1"), (std::vector<int>{4, 5, 14, 15, 6, 7, 16, 17, 104, 105, 114, 115, 106, 107, 116, 117}));
}

TEST(ShuffleNetLayerTest, PairsMoveToTheirTopsFractionLengths) {
    for (int block : {1, 2, 4}) {
        for (int type : {1, 2, 4}) {
            const int C = 8 * (block == 4 ? 2 : 1);
            std::mt19937 rng(uint32_t(block * 10 + type));
            std::uniform_int_distribution<int> d(type == 1 ? -128 : -3000, type == 1 ? 127 : 3000);
            std::vector<int> a(size_t(3 * C)), b(size_t(3 * C));
            for (auto& v : a) v = d(rng);
            for (auto& v : b) v = d(rng);
            a[0] = type == 1 ? 70 : 300;
            b[0] = 5;
            b[1] = -5;
            a[size_t(C / 2)] = type == 1 ? 70 : 300;
            a[size_t(C / 2 + 1)] = type == 1 ? -70 : -300;
            LayerHarness h;
            const int fa = 4, fb = 6, f0 = 5, f1 = type == 1 ? 5 : 7;
            if (type == 1) {
                h.AddInput("a", 1, 1, 3, C, fa, std::vector<int8_t>(a.begin(), a.end()));
                h.AddInput("b", 1, 1, 3, C, fb, std::vector<int8_t>(b.begin(), b.end()));
            } else if (type == 2) {
                h.AddInput("a", 1, 1, 3, C, fa, std::vector<int16_t>(a.begin(), a.end()));
                h.AddInput("b", 1, 1, 3, C, fb, std::vector<int16_t>(b.begin(), b.end()));
            } else {
                h.AddInput("a", 1, 1, 3, C, fa, std::vector<float>(a.begin(), a.end()));
                h.AddInput("b", 1, 1, 3, C, fb, std::vector<float>(b.begin(), b.end()));
            }
            const std::string line = "ShuffleNet sn 2 a b " + std::to_string(block) + " 2 t0 " + std::to_string(f0) +
                                     " t1 " + std::to_string(f1) + "\n";
            ASSERT_EQ(h.Build(line), 0) << line << h.printed();
            ASSERT_EQ(h.Run(), 0);
            const auto move = [&](int v, int t) {
                return type == 4 ? int(std::ldexp(double(v), t)) : Requant(v, t, type);
            };
            std::vector<int> w0, w1;
            const int m = C / 2;
            for (int p = 0; p < 3; ++p)
                for (int o = 0; o < m; o += block) {
                    for (int t = 0; t < block; ++t) w0.push_back(move(a[size_t(p * C + o + t)], f0 - fa));
                    for (int t = 0; t < block; ++t) w0.push_back(move(b[size_t(p * C + o + t)], f0 - fb));
                    for (int t = 0; t < block; ++t) w1.push_back(move(a[size_t(p * C + m + o + t)], f1 - fa));
                    for (int t = 0; t < block; ++t) w1.push_back(move(b[size_t(p * C + m + o + t)], f1 - fb));
                }
            if (type == 4) {
                // Floats scale by 2^t exactly, fractions included.
                std::vector<float> f0w, f1w;
                for (int p = 0; p < 3; ++p)
                    for (int o = 0; o < m; o += block) {
                        for (int t = 0; t < block; ++t) f0w.push_back(std::ldexp(float(a[size_t(p * C + o + t)]), f0 - fa));
                        for (int t = 0; t < block; ++t) f0w.push_back(std::ldexp(float(b[size_t(p * C + o + t)]), f0 - fb));
                    }
                EXPECT_EQ(h.Values<float>(h.Output("t0")), f0w) << line;
                continue;
            }
            EXPECT_EQ(Ints(h, "t0"), w0) << line;
            EXPECT_EQ(Ints(h, "t1"), w1) << line;
            const auto t0 = Ints(h, "t0");
            EXPECT_EQ(t0[0], type == 1 ? 127 : 600);  // 70 doubled saturates; 300 doubled fits
            EXPECT_EQ(t0[size_t(block)], 3);            // 5 halved, half up
            if (block > 1) {
                EXPECT_EQ(t0[size_t(block) + 1], -2);
            }
            if (type == 2 && block > 1) {
                EXPECT_EQ(Ints(h, "t1")[0], 2047);  // 300 << 3
                EXPECT_EQ(Ints(h, "t1")[1], -2047);
            }
        }
    }
}

TEST(ShuffleLayersRefusalTest, ConfigurationsTheBlocksDoNotFit) {
    struct Case {
        const char* line;
        int ca, cb;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"Shuffle sh 1 0 a y\n", 8, 8, 2, "groups or block length below 1"},
        {"Shuffle sh 0 2 a y\n", 8, 8, 2, "groups or block length below 1"},
        {"Shuffle sh 1 4 a y\n", 10, 8, 2, "channels are not groups x block length x blocks"},
        {"Shuffle sh 4 2 a y\n", 12, 8, 2, "channels are not groups x block length x blocks"},
        {"ShuffleNet sn 1 a 2 2 t0 0 t1 0\n", 8, 8, 2, "needs two inputs and two outputs"},
        {"ShuffleNet sn 2 a b 2 1 t0 0\n", 8, 8, 2, "needs two inputs and two outputs"},
        {"ShuffleNet sn 2 a b 0 2 t0 0 t1 0\n", 8, 8, 2, "block size below 1"},
        {"ShuffleNet sn 2 a b 2 2 t0 0 t1 0\n", 16, 24, 2, "inputs differ in shape or type"},
        {"ShuffleNet sn 2 a b 2 2 t0 0 t1 0\n", 7, 7, 2, "channels are odd"},
        {"ShuffleNet sn 2 a b 4 2 t0 0 t1 0\n", 12, 12, 2, "half is no multiple of the block size"},
        {"ShuffleNet sn 2 a nowhere 4 2 t0 0 t1 0\n", 8, 8, 3, "sn bottom error name = nowhere"},
        {"Slice s a 1 0 1 t0 0\n", 8, 8, 2, "fewer than two outputs"},
        {"Slice s a 1 0 2 t0 0 t1\n", 8, 8, 2, "fraction length count differs"},
        {"Slice s a 1 1 4 3 t0 0 t1 0 t2 0\n", 8, 8, 2, "slice point count differs"},
        {"Slice s a 4 0 2 t0 0 t1 0\n", 8, 8, 2, "axis outside 1..3"},
        {"Slice s a 1 1 9 2 t0 0 t1 0\n", 8, 8, 2, "decrease or pass"},
        {"Slice s a 1 2 5 3 3 t0 0 t1 0 t2 0\n", 8, 8, 2, "decrease or pass"},
        {"Slice s a 1 -1 2 t0 0 t1 0\n", 8, 8, 2, "slice point count differs"},
        {"Slice s nowhere 1 0 2 t0 0 t1 0\n", 8, 8, 3, "Can not find layer name = nowhere !!!"},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        h.AddInput("a", 1, 2, 2, c.ca, 0, std::vector<int8_t>(size_t(4 * c.ca), 1));
        h.AddInput("b", 1, 2, 2, c.cb, 0, std::vector<int8_t>(size_t(4 * c.cb), 1));
        EXPECT_EQ(h.Build(c.line), c.code) << c.line << h.printed();
        EXPECT_NE(h.printed().find(c.message), std::string::npos) << c.line << h.printed();
        if (h.printed().find("reshape error") != std::string::npos) {
            EXPECT_EQ(h.layer()->LayerOutputByteNum(), 0) << c.line;
            EXPECT_EQ(h.Run(), 2) << c.line;
            EXPECT_TRUE(h.GuardsIntact());
        }
    }
}

TEST(ShuffleLayersVerifyTest, ChecksPrintTheirConditions) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"Shuffle sh 1 0 a y\n", "sh parameters error in group_ != 0"},
        {"ShuffleNet sn 1 a 2 2 t0 0 t1 0\n", "sn parameters error in bottom_blob_names_.size() == 2"},
        {"Slice s a 1 0 1 t0 0\n", "s parameters error in top_blobs_.size() > 1"},
        {"Slice s a 1 -1 2 t0 0 t1 0\n", "s parameters error in ((slice_point_.size() != 0)"},
        {"Slice s a 1\n", "s parameters error in top_blobs_.size() > 1"},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        h.AddInput("a", 1, 1, 1, 8, 0, std::vector<int8_t>(8, 1));
        h.Build(c.line);
        ASSERT_NE(h.layer(), nullptr);
        ::testing::internal::CaptureStdout();
        h.layer()->VerifyParameter();
        EXPECT_NE(::testing::internal::GetCapturedStdout().find(c.message), std::string::npos) << c.line;
    }
}

}  // namespace
}  // namespace brevalto
