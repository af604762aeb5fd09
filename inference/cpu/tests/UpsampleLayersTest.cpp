#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "inference/cpu/UpsampleLayers.h"
#include "inference/testing/LayerHarness.h"

namespace brevalto {
namespace {

using testing::LayerHarness;

void AddX(LayerHarness& h, int type, int n, int hh, int w, int c, const std::vector<double>& v) {
    if (type == 1) h.AddInput("x", n, hh, w, c, 3, std::vector<int8_t>(v.begin(), v.end()));
    else if (type == 2) h.AddInput("x", n, hh, w, c, 3, std::vector<int16_t>(v.begin(), v.end()));
    else h.AddInput("x", n, hh, w, c, 3, std::vector<float>(v.begin(), v.end()));
}

std::vector<double> Out(const LayerHarness& h, const std::string& name) {
    std::vector<double> r;
    const Blob* o = h.Output(name);
    if (o->data_type_ == 1) for (auto x : h.Values<int8_t>(o)) r.push_back(x);
    else if (o->data_type_ == 2) for (auto x : h.Values<int16_t>(o)) r.push_back(x);
    else for (auto x : h.Values<float>(o)) r.push_back(x);
    return r;
}

std::vector<double> Random(size_t n, int type, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(type == 1 ? -128 : -8000, type == 1 ? 127 : 8000);
    std::vector<double> v(n);
    for (auto& x : v) x = type == 4 ? d(rng) / 7.0 : d(rng);
    return v;
}

TEST(UpSampleLayerTest, ModesOnATwoByTwoOfHundreds) {
    struct Case {
        const char* mode;
        std::vector<double> want;
    };
    const Case cases[] = {
        {"LINEAR", {56, 75, 75, 56, 75, 100, 100, 75, 75, 100, 100, 75, 56, 75, 75, 56}},
        {"BILINEAR", std::vector<double>(16, 100)},
        {"NEAREST", std::vector<double>(16, 100)},
        {"linear", std::vector<double>(16, 100)},  // case-sensitive: NEAREST
    };
    for (const Case& c : cases) {
        LayerHarness h;
        AddX(h, 1, 1, 2, 2, 1, {100, 100, 100, 100});
        ASSERT_EQ(h.Build(std::string("UpSampling up x up ") + c.mode + "\n"), 0) << h.printed();
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(Out(h, "up"), c.want) << c.mode;
        EXPECT_EQ(h.Output("up")->fl_, 3);
    }
}

TEST(UpSampleLayerTest, FixedPointRoundsTowardsMinusInfinity) {
    // Output (1, 1) weighs the four pixels 9/16, 3/16, 3/16, 1/16.
    for (const auto& [p11, want] : {std::pair<int, int>{-3, -1}, {13, 0}, {16, 1}}) {
        LayerHarness h;
        AddX(h, 1, 1, 2, 2, 1, {0, 0, 0, double(p11)});
        ASSERT_EQ(h.Build("UpSampling up x up BILINEAR\n"), 0);
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(Out(h, "up")[5], want) << p11;
    }
}

TEST(UpSampleLayerTest, TopNameIsTheLayerName) {
    LayerHarness h;
    AddX(h, 4, 1, 1, 1, 1, {2});
    ASSERT_EQ(h.Build("UpSampling up x other LINEAR\n"), 0);
    EXPECT_NE(h.printed().find("ERROR!! layer_name top_name should same up, other!!"), std::string::npos);
    ASSERT_NE(h.Output("up"), nullptr);
    ASSERT_EQ(h.Run(), 0);
    EXPECT_EQ(Out(h, "up"), std::vector<double>(4, 2 * 9.0 / 16));  // a 1x1 input: four corners
}

// The rules of the x2 layer written out plainly for one output element.
double ReferenceUp(const std::vector<double>& in, int type, int h, int w, int c, int b, int i, int j, int ch,
                   bool linear) {
    const auto axis = [&](int o, int n, int& k, double& w0, double& w1, int& q0, int& q1) {
        const float s = float(o * 0.5 - 0.25);
        k = int(std::floor(s));
        float phi = s - std::floor(s);
        if (!linear) {
            if (k < 0) { k = 0; phi = 0; }
            else if (k >= n - 1) { k = n - 1; phi = 0; }
        }
        w0 = 1.0f - phi;
        w1 = phi;
        q0 = int(std::lround(512.0f - 512.0f * phi));
        q1 = 512 - q0;
    };
    int k, l, a0, a1, c0, c1;
    double r0, r1, s0, s1;
    axis(i, h, k, r0, r1, a0, a1);
    axis(j, w, l, s0, s1, c0, c1);
    const auto at = [&](int r, int col, bool& inside) {
        inside = r >= 0 && r < h && col >= 0 && col < w;
        r = std::min(std::max(r, 0), h - 1);
        col = std::min(std::max(col, 0), w - 1);
        return in[size_t(((b * h + r) * w + col) * c + ch)];
    };
    bool in00, in01, in10, in11;
    const double p00 = at(k, l, in00), p01 = at(k, l + 1, in01), p10 = at(k + 1, l, in10), p11 = at(k + 1, l + 1, in11);
    if (type == 4) {
        const float w00 = float(r0) * float(s0), w01 = float(r0) * float(s1), w10 = float(r1) * float(s0),
                    w11 = float(r1) * float(s1);
        if (!linear) {
            float acc = float(p00) * w00;
            acc = std::fma(float(p10), w10, acc);
            acc = std::fma(float(p01), w01, acc);
            return std::fma(float(p11), w11, acc);
        }
        float acc = 0;
        bool first = true;
        const std::pair<double, float> taps[4] = {{in00 ? p00 : NAN, w00}, {in01 ? p01 : NAN, w01},
                                                  {in10 ? p10 : NAN, w10}, {in11 ? p11 : NAN, w11}};
        for (const auto& [v, wt] : taps) {
            if (std::isnan(v)) continue;
            acc = first ? float(v) * wt : std::fma(float(v), wt, acc);
            first = false;
        }
        return acc;
    }
    const int64_t sum = int64_t(a0) * c0 * (linear && !in00 ? 0 : int64_t(p00)) +
                        int64_t(a0) * c1 * (linear && !in01 ? 0 : int64_t(p01)) +
                        int64_t(a1) * c0 * (linear && !in10 ? 0 : int64_t(p10)) +
                        int64_t(a1) * c1 * (linear && !in11 ? 0 : int64_t(p11));
    return double(std::floor(double(sum) / 262144.0));
}

TEST(UpSampleLayerTest, RandomDataOfEveryTypeAndChannelCountEqualsTheRule) {
    for (int type : {1, 2, 4})
        for (const char* mode : {"LINEAR", "BILINEAR"})
            for (int c : {1, 2, 3, 5, 17})
                for (const auto& [hh, w] : {std::pair<int, int>{1, 1}, {1, 3}, {3, 4}, {5, 2}}) {
                    const int n = 2;
                    const auto in = Random(size_t(n * hh * w * c), type, uint32_t(c * 100 + hh * 10 + w));
                    LayerHarness h;
                    AddX(h, type, n, hh, w, c, in);
                    ASSERT_EQ(h.Build(std::string("UpSampling up x up ") + mode + "\n"), 0);
                    ASSERT_EQ(h.Run(), 0);
                    const auto got = Out(h, "up");
                    size_t idx = 0;
                    for (int b = 0; b < n; ++b)
                        for (int i = 0; i < 2 * hh; ++i)
                            for (int j = 0; j < 2 * w; ++j)
                                for (int ch = 0; ch < c; ++ch, ++idx)
                                    ASSERT_EQ(got[idx], ReferenceUp(in, type, hh, w, c, b, i, j, ch,
                                                                    std::string(mode) == "LINEAR"))
                                        << mode << " type " << type << " c " << c << " " << hh << "x" << w << " at "
                                        << b << "," << i << "," << j << "," << ch;
                    EXPECT_TRUE(h.GuardsIntact());
                }
}

// Sixteen-bit values beyond 8191 still follow the rule: the sums are wide.
TEST(UpSampleLayerTest, LargeSixteenBitValuesKeepTheRule) {
    LayerHarness h;
    AddX(h, 2, 1, 2, 2, 1, {32767, 32767, -32767, 32767});
    ASSERT_EQ(h.Build("UpSampling up x up BILINEAR\n"), 0);
    ASSERT_EQ(h.Run(), 0);
    const auto got = Out(h, "up");
    EXPECT_EQ(got[0], 32767);
    EXPECT_EQ(got[5], std::floor((9.0 * 32767 + 3 * 32767 - 3 * 32767 + 32767) / 16));
}

std::vector<unsigned char> RunBytes(const std::string& line, int type, int hh, int w, int c, int threads,
                                    const std::vector<double>& in) {
    LayerHarness h;
    h.net_.setThreads(threads);
    AddX(h, type, 1, hh, w, c, in);
    EXPECT_EQ(h.Build(line), 0) << line << h.printed();
    EXPECT_EQ(h.Run(), 0);
    const Blob* o = h.Output();
    std::vector<unsigned char> bytes(size_t(o->byte_count_));
    std::memcpy(bytes.data(), o->data_, bytes.size());
    return bytes;
}

TEST(UpsampleThreadsTest, OneAndFourThreadsGiveTheSameBytes) {
    struct Case {
        const char* line;
        int type;
    };
    const Case cases[] = {
        {"UpSampling up x up BILINEAR\n", 4},
        {"UpSampling up x up LINEAR\n", 2},
        {"Upsample up 2 linear 0 1 x up\n", 4},
        {"Upsample up 2 linear 0 1 x up\n", 1},
    };
    for (const Case& c : cases)
        for (int hh : {16, 17, 40}) {  // output heights 32, 34 and 80
            const auto in = Random(size_t(hh * 5 * 3), c.type, uint32_t(hh));
            EXPECT_EQ(RunBytes(c.line, c.type, hh, 5, 3, 1, in), RunBytes(c.line, c.type, hh, 5, 3, 4, in))
                << c.line << " h " << hh;
        }
    // Output heights 32 and 33 of the resize layer: one thread or several,
    // the rows agree with each other where they sample the same positions.
    const auto in = Random(size_t(33 * 4 * 2), 4, 5);
    EXPECT_EQ(RunBytes("Resize up 33 8 linear 0 0 x up\n", 4, 33, 4, 2, 1, in),
              RunBytes("Resize up 33 8 linear 0 0 x up\n", 4, 33, 4, 2, 4, in));
    EXPECT_EQ(RunBytes("Resize up 32 8 linear 0 0 x up\n", 4, 33, 4, 2, 1, in),
              RunBytes("Resize up 32 8 linear 0 0 x up\n", 4, 33, 4, 2, 4, in));
}

TEST(Upsample2LayerTest, ScalesSizesAndMappings) {
    {
        LayerHarness h;
        AddX(h, 4, 1, 5, 5, 1, std::vector<double>(25, 1));
        ASSERT_EQ(h.Build("Upsample up 0.5 nearest 0 0 x up\n"), 0);
        EXPECT_EQ(h.Output()->height_, 3);
        EXPECT_EQ(h.Output()->width_, 3);
    }
    {
        LayerHarness h;
        AddX(h, 4, 1, 4, 4, 1, std::vector<double>(16, 1));
        ASSERT_EQ(h.Build("Upsample up 0.5 nearest 0 0 x up\n"), 0);
        EXPECT_EQ(h.Output()->height_, 2);
    }
    {
        // Align corners, h = 3, scale 1.5: five rows at source 0, 0.5, 1, 1.5, 2.
        LayerHarness h;
        AddX(h, 4, 1, 3, 1, 1, {10, 20, 40});
        ASSERT_EQ(h.Build("Upsample up 1.5 linear 1 0 x up\n"), 0) << h.printed();
        auto* l = h.as<Upsample2Layer>();
        EXPECT_EQ(l->row_scale_, 0.5f);
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(Out(h, "up"), (std::vector<double>{10, 10, 15, 15, 20, 20, 30, 30, 40, 40}));
    }
    {
        // x2 nearest of width 3: source columns 0 0 1 1 2 2, runs 1 2 2 1.
        LayerHarness h;
        AddX(h, 2, 1, 1, 3, 2, {1, 2, 3, 4, 5, 6});
        ASSERT_EQ(h.Build("Upsample up 2 nearest 0 0 x up\n"), 0);
        auto* l = h.as<Upsample2Layer>();
        ASSERT_EQ(l->run_count_, 4);
        const int16_t* runs = l->col_runs_.as<int16_t>();
        EXPECT_EQ((std::vector<int>{runs[0], runs[1], runs[2], runs[3]}), (std::vector<int>{1, 2, 2, 1}));
        ASSERT_EQ(h.Run(), 0);
        const std::vector<double> row = {1, 2, 1, 2, 3, 4, 3, 4, 5, 6, 5, 6};
        std::vector<double> want = row;
        want.insert(want.end(), row.begin(), row.end());
        EXPECT_EQ(Out(h, "up"), want);
    }
    {
        // Half-pixel "nearest" rounds phi = 0.5 up; without flags it floors.
        for (const auto& [flags, want] : {std::pair<const char*, std::vector<double>>{"0 1", {0, 1, 1}},
                                          {"0 0", {0, 0, 1}}}) {
            LayerHarness h;
            AddX(h, 4, 1, 1, 2, 1, {0, 1});
            ASSERT_EQ(h.Build(std::string("Upsample up 1.5 nearest ") + flags + " x up\n"), 0);
            ASSERT_EQ(h.Run(), 0);
            const auto got = Out(h, "up");  // two equal rows of three
            EXPECT_EQ(std::vector<double>(got.begin(), got.begin() + 3), want) << flags;
            EXPECT_EQ(std::vector<double>(got.begin() + 3, got.end()), want) << flags;
        }
    }
}

TEST(Upsample2LayerTest, ScaleTwoMatchesTheFixedLayer) {
    for (int type : {1, 2, 4})
        for (const auto& [line, fixed] :
             {std::pair<const char*, const char*>{"Upsample up 2 linear 0 1 x up\n", "UpSampling up x up BILINEAR\n"},
              {"Upsample up 2 nearest 0 0 x up\n", "UpSampling up x up NEAREST\n"}}) {
            const auto in = Random(size_t(2 * 3 * 4 * 3), type, 77);
            LayerHarness a, b;
            AddX(a, type, 2, 3, 4, 3, in);
            AddX(b, type, 2, 3, 4, 3, in);
            ASSERT_EQ(a.Build(line), 0);
            ASSERT_EQ(b.Build(fixed), 0);
            ASSERT_EQ(a.Run(), 0);
            ASSERT_EQ(b.Run(), 0);
            // Same indices and weights; the float resize blends separably, so
            // its roundings differ from the four-tap sum in the last bits.
            const auto va = Out(a, "up"), vb = Out(b, "up");
            ASSERT_EQ(va.size(), vb.size());
            for (size_t i = 0; i < va.size(); ++i) {
                if (type == 4) ASSERT_NEAR(va[i], vb[i], 1e-5 * (1 + std::fabs(vb[i]))) << line << " at " << i;
                else ASSERT_EQ(va[i], vb[i]) << line << " type " << type << " at " << i;  // both images filled
            }
        }
}

TEST(Upsample2LayerTest, NewInputSizeRebuildsTheTables) {
    LayerHarness h;
    Blob& x = h.AddInput("x", 1, 4, 4, 1, 0, std::vector<float>(16, 3.0f));
    x.height_ = 2;
    x.width_ = 2;
    x.count_ = 4;
    x.byte_count_ = 16;
    ASSERT_EQ(h.Build("Upsample up 2 linear 0 1 x up\n"), 0);
    EXPECT_EQ(h.Output()->height_, 4);
    x.height_ = 4;
    x.width_ = 4;
    x.count_ = 16;
    x.byte_count_ = 64;
    ASSERT_EQ(h.Reshape(), 0);
    ASSERT_EQ(h.Run(), 0);
    EXPECT_EQ(h.Output()->height_, 8);
    EXPECT_EQ(Out(h, "up"), std::vector<double>(64, 3.0));
}

TEST(Upsample2LayerTest, LinesAndRefusals) {
    {
        LayerHarness h;  // not a number: scale 0 with a message, the held size (0) is used
        AddX(h, 4, 1, 2, 2, 1, std::vector<double>(4, 1));
        ASSERT_EQ(h.Build("Upsample up two linear 0 0 x up\n"), 0);
        EXPECT_NE(h.printed().find("up scale is no number: two"), std::string::npos);
        EXPECT_EQ(h.Output()->count_, 0);
        EXPECT_EQ(h.Run(), 0);
    }
    {
        LayerHarness h;  // "bilinear" reads as "nearest"; the top is registered under the layer name
        AddX(h, 4, 1, 2, 2, 1, {1, 2, 3, 4});
        ASSERT_EQ(h.Build("Resize rs 4 4 bilinear 0 0 x other\n"), 0);
        EXPECT_NE(h.printed().find("ERROR!! layer_name top_name should same rs, other!!"), std::string::npos);
        EXPECT_EQ(h.as<Upsample2Layer>()->mode_, "nearest");
        EXPECT_EQ(h.Output("rs")->height_, 4);
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(Out(h, "rs"), (std::vector<double>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    }
    struct Case {
        const char* line;
        int hh;
        const char* message;
    };
    const Case cases[] = {
        {"UpSampling up x up LINEAR\n", 32768, "input height or width above 32767"},
        {"Upsample up 1 nearest 0 0 x up\n", 32768, "input height or width above 32767"},
        {"Resize up -2 3 nearest 0 0 x up\n", 2, "negative extent"},
        {"Upsample up 1e30 nearest 0 0 x up\n", 2, "negative extent or more than 2^31 bytes"},
        {"UpSampling up nowhere up LINEAR\n", 2, "up bottom error name = nowhere"},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        AddX(h, 4, 1, c.hh, 1, 1, std::vector<double>(size_t(c.hh), 1));
        EXPECT_NE(h.Build(c.line), 0) << c.line;
        EXPECT_NE(h.printed().find(c.message), std::string::npos) << c.line << h.printed();
    }
}

}  // namespace
}  // namespace brevalto
