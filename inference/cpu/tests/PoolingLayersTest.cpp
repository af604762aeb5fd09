#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "inference/cpu/PoolingLayers.h"
#include "inference/testing/LayerHarness.h"

namespace brevalto {
namespace {

using testing::LayerHarness;

// Adds input x of the given type holding the integer values v.
void AddX(LayerHarness& h, int type, int n, int hh, int w, int c, int fl, const std::vector<double>& v) {
    if (type == 1) h.AddInput("x", n, hh, w, c, fl, std::vector<int8_t>(v.begin(), v.end()));
    else if (type == 2) h.AddInput("x", n, hh, w, c, fl, std::vector<int16_t>(v.begin(), v.end()));
    else h.AddInput("x", n, hh, w, c, fl, std::vector<float>(v.begin(), v.end()));
}

std::vector<double> Out(const LayerHarness& h) {
    std::vector<double> r;
    const Blob* o = h.Output();
    if (o->data_type_ == 1) for (auto x : h.Values<int8_t>()) r.push_back(x);
    else if (o->data_type_ == 2) for (auto x : h.Values<int16_t>()) r.push_back(x);
    else for (auto x : h.Values<float>()) r.push_back(x);
    return r;
}

std::string Line(const char* type, int k, int s, int p, int top_type, int top_fl, const char* method,
                 const char* extra = "") {
    return std::string(type) + " pool " + std::to_string(k) + " " + std::to_string(k) + " " + std::to_string(s) + " " +
           std::to_string(s) + " " + std::to_string(p) + " " + std::to_string(p) + " " + std::to_string(top_type) + " " +
           std::to_string(top_fl) + " " + method + " x y " + extra + "\n";
}

TEST(PoolingLayerTest, OutputSizesAndWindowsOfTheTwoPlacements) {
    struct Case {
        const char* what;
        const char* type;
        int in, k, s, p, bottom_type, top_type;
        const char* method;
        int out;
        std::vector<double> want;  // first row of one channel, input value = column index
    };
    // Every input row holds its column numbers; the first output row is checked.
    const Case cases[] = {
        {"7x7 k2 s2, last column divides by 1", "Pooling", 7, 2, 2, 0, 4, 4, "AVE", 4, {0.5, 2.5, 4.5, 6}},
        {"7x7 k2 s2 floor", "PoolingDown", 7, 2, 2, 0, 4, 4, "AVE", 3, {0.5, 2.5, 4.5}},
        {"pad 1 k3 s2 float windows over the padding", "Pooling", 8, 3, 2, 1, 4, 4, "MAX", 5, {1, 3, 5, 7, 7}},
        {"pad 1 k3 s2 float average", "Pooling", 8, 3, 2, 1, 4, 4, "AVE", 5, {0.5, 2, 4, 6, 7}},
        {"pad 1 k3 s2 fixed windows from 0, fifth empty", "Pooling", 8, 3, 2, 1, 1, 1, "MAX", 5, {2, 4, 6, 7, -128}},
        {"pad 1 k3 s2 fixed average", "Pooling", 8, 3, 2, 1, 1, 1, "AVE", 5, {1, 3, 5, 7, 0}},
        {"fixed bottom, float top average: unpadded", "Pooling", 8, 3, 2, 1, 1, 4, "AVE", 5, {1, 3, 5, 6.5, 0}},
        {"fixed bottom, float top max: padded", "Pooling", 8, 3, 2, 1, 2, 4, "MAX", 5, {1, 3, 5, 7, 7}},
        {"k1 s3 empty windows, average", "Pooling", 5, 1, 3, 0, 4, 4, "AVE", 3, {0, 3, 0}},
        {"k1 s3 empty windows, float max", "Pooling", 5, 1, 3, 0, 4, 4, "MAX", 3, {0, 3, -FLT_MAX}},
        {"k1 s3 empty windows, 16-bit max", "Pooling", 5, 1, 3, 0, 2, 2, "MAX", 3, {0, 3, -2047}},
        {"k1 s3 empty windows, 8-bit average", "Pooling", 5, 1, 3, 0, 1, 1, "AVE", 3, {0, 3, 0}},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        std::vector<double> v;
        for (int y = 0; y < c.in; ++y)
            for (int x = 0; x < c.in; ++x) v.push_back(x);  // every row alike
        AddX(h, c.bottom_type, 1, c.in, c.in, 1, 0, v);
        ASSERT_EQ(h.Build(Line(c.type, c.k, c.s, c.p, c.top_type, 0, c.method)), 0) << c.what << h.printed();
        ASSERT_EQ(h.Run(), 0);
        const Blob* o = h.Output();
        EXPECT_EQ(o->height_, c.out) << c.what;
        EXPECT_EQ(o->width_, c.out) << c.what;
        const auto got = Out(h);
        std::vector<double> row(got.begin(), got.begin() + c.out);
        if (c.top_type != 4) for (auto& x : row) x = double(int(x));
        const std::vector<double>& want = c.want;
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_FLOAT_EQ(float(row[i]), float(want[i])) << c.what << " column " << i;
        // An empty row of windows (k1 s3) is empty in every column too.
        if (c.k == 1) {
            const std::vector<double> last(got.end() - c.out, got.end());
            const double empty = std::string(c.method) == "AVE" ? 0 : c.want.back();
            for (double x : last) EXPECT_FLOAT_EQ(float(x), float(empty)) << c.what;
        }
    }
}

TEST(PoolingLayerTest, FixedPointRoundingSaturationAndGlobalDivisor) {
    struct Case {
        const char* what;
        std::string line;
        int type, fl;
        int hh, w;
        std::vector<double> in;
        double want;
    };
    const Case cases[] = {
        {"MAX {5,6,7} fl 4 -> 2", Line("Pooling", 3, 3, 0, 1, 2, "MAX"), 1, 4, 1, 3, {5, 6, 7}, 2},
        {"AVE 10/3 -> 3", Line("Pooling", 3, 3, 0, 1, 0, "AVE"), 1, 0, 1, 3, {3, 3, 4}, 3},
        {"AVE -5/2 -> -2", Line("Pooling", 2, 2, 0, 1, 0, "AVE"), 1, 0, 1, 2, {-2, -3}, -2},
        {"16-bit top saturates at 2047", Line("Pooling", 1, 1, 0, 2, 5, "MAX"), 1, 0, 1, 1, {127}, 2047},
        {"8-bit to 16-bit average widens", Line("Pooling", 2, 2, 0, 2, 3, "AVE"), 1, 0, 1, 2, {100, 101}, 804},
        {"16-bit to 8-bit saturates", Line("Pooling", 2, 2, 0, 1, 0, "AVE"), 2, 0, 1, 2, {1000, 1000}, 127},
        {"GLOBAL 3x3 of 10 divides by 8", Line("PoolingDown", 3, 1, 0, 1, 0, "AVE", "GLOBAL"), 1, 0, 3, 3,
         std::vector<double>(9, 10), 11},
        {"other word divides by 9", Line("PoolingDown", 3, 1, 0, 1, 0, "AVE", "global"), 1, 0, 3, 3,
         std::vector<double>(9, 10), 10},
        {"GLOBAL leaves float tops", Line("PoolingDown", 3, 1, 0, 4, 0, "AVE", "GLOBAL"), 1, 0, 3, 3,
         std::vector<double>(9, 10), 10},
        {"float NaN passed over", Line("Pooling", 2, 2, 0, 4, 0, "MAX"), 4, 0, 1, 2,
         {std::numeric_limits<double>::quiet_NaN(), -3}, -3},
        {"float max scaled by 2^-fl", Line("Pooling", 2, 2, 0, 4, 0, "MAX"), 2, 3, 1, 2, {12, 4}, 1.5},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        AddX(h, c.type, 1, c.hh, c.w, 1, c.fl, c.in);
        ASSERT_EQ(h.Build(c.line), 0) << c.what << h.printed();
        ASSERT_EQ(h.Run(), 0);
        const auto got = Out(h);
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0], c.want) << c.what;
    }
}

TEST(PoolingLayerTest, UnknownMethodLeavesTheTopAlone) {
    LayerHarness h;
    h.AddInput("x", 1, 2, 2, 1, 0, std::vector<float>{1, 2, 3, 4});
    ASSERT_EQ(h.Build(Line("Pooling", 2, 2, 0, 4, 0, "max")), 0);
    ASSERT_EQ(h.Run(), 0);
    float raw;
    std::memcpy(&raw, h.Output()->data_, 4);
    uint32_t bits;
    std::memcpy(&bits, &raw, 4);
    EXPECT_EQ(bits, 0xA7A7A7A7u);  // the guard pattern the harness fills outputs with
}

TEST(PoolingLayerTest, GetNumPower2) {
    PoolingLayer l;
    int count = -1;
    EXPECT_EQ(l.get_num_power2(0, count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(l.get_num_power2(1, count), 1);
    EXPECT_EQ(l.get_num_power2(9, count), 8);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(l.get_num_power2(49, count), 32);
    EXPECT_EQ(l.get_num_power2(64, count), 64);
    EXPECT_EQ(count, 6);
}

// The rule of every type pair written out plainly, on random data.
double ReferenceCell(const std::vector<double>& in, int hh, int w, int c, int b, int i, int j, int k, int kernel,
                     int stride, int pad, bool padded, bool max, int fb, int top_type, int ft, bool global) {
    int r0 = stride * i - (padded ? pad : 0), c0 = stride * j - (padded ? pad : 0);
    int r1 = std::min(r0 + kernel, hh), c1 = std::min(c0 + kernel, w);
    r0 = std::max(r0, 0);
    c0 = std::max(c0, 0);
    const bool empty = r1 <= r0 || c1 <= c0;
    double m = -2147483648.0, s = 0;
    float fs = 0;
    for (int y = r0; y < r1; ++y)
        for (int x = c0; x < c1; ++x) {
            const double v = in[size_t(((b * hh + y) * w + x) * c + k)];
            m = std::max(m, v);
            s += v;
            fs += float(v);
        }
    const int cells = empty ? 0 : (r1 - r0) * (c1 - c0);
    if (top_type == 4) {
        const float scale = std::ldexp(1.0f, -fb);
        if (max) return empty ? -FLT_MAX : float(m) * scale;
        return empty ? 0.0 : double(fs * scale * (1.0f / float(cells)));
    }
    const double lo = top_type == 1 ? -128 : -2047, hi = top_type == 1 ? 127 : 2047;
    const int d = ft - fb;
    double r;
    if (max) {
        r = std::floor(std::ldexp(m, d) + 0.5);
    } else if (empty) {
        return 0;
    } else {
        int a = cells;
        if (global) a = 1 << int(std::floor(std::log2(a)));
        if ((a & (a - 1)) == 0) r = std::floor(std::ldexp(s, d) / a + 0.5);
        else r = std::floor(double(std::ldexp(float(s) * (1.0f / float(a)), d)) + 0.5);
    }
    return std::min(hi, std::max(lo, r));
}

TEST(PoolingLayerTest, EveryTypePairAndChannelCountEqualsThePlainRule) {
    std::mt19937 rng(7);
    const std::pair<int, int> pairs[] = {{4, 4}, {1, 4}, {2, 4}, {1, 1}, {2, 1}, {1, 2}, {2, 2}};
    for (const auto& [bt, tt] : pairs)
        for (int c : {1, 7, 9, 17, 33})
            for (const char* method : {"MAX", "AVE"})
                for (int geom = 0; geom < 3; ++geom) {
                    const int kernel = geom == 0 ? 3 : 2, stride = geom == 2 ? 1 : 2, pad = geom == 0 ? 1 : 0;
                    const bool global = geom == 2;
                    const int n = 2, hh = 7, w = 6;
                    const int fb = bt == 4 ? 0 : 3, ft = tt == 4 ? 0 : (geom == 1 ? 1 : 5);
                    std::uniform_int_distribution<int> dist(bt == 1 ? -128 : -3000, bt == 1 ? 127 : 3000);
                    std::vector<double> in(size_t(n * hh * w * c));
                    for (auto& x : in) x = dist(rng);
                    LayerHarness h;
                    AddX(h, bt, n, hh, w, c, fb, in);
                    const std::string line =
                        Line(global ? "PoolingDown" : "Pooling", kernel, stride, pad, tt, ft, method, global ? "GLOBAL" : "");
                    ASSERT_EQ(h.Build(line), 0) << line << h.printed();
                    ASSERT_EQ(h.Run(), 0);
                    const Blob* o = h.Output();
                    const auto got = Out(h);
                    const bool max = std::string(method) == "MAX";
                    const bool padded = tt == 4 && (max || bt == 4);
                    size_t idx = 0;
                    for (int b = 0; b < n; ++b)
                        for (int i = 0; i < o->height_; ++i)
                            for (int j = 0; j < o->width_; ++j)
                                for (int k = 0; k < c; ++k, ++idx)
                                    ASSERT_FLOAT_EQ(float(got[idx]),
                                                    float(ReferenceCell(in, hh, w, c, b, i, j, k, kernel, stride, pad,
                                                                        padded, max, fb, tt, ft, global)))
                                        << line << " bt " << bt << " c " << c << " at " << b << "," << i << "," << j
                                        << "," << k;
                }
}

TEST(PoolingV2LayerTest, FourPadsPlaceTheWindows) {
    LayerHarness h;
    std::vector<float> in(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) in[size_t(y * 4 + x)] = float(y * 10 + x);
    h.AddInput("x", 1, 4, 4, 1, 3, in);
    ASSERT_EQ(h.Build("PoolingV2 p 2 2 2 2 1 0 0 1 4 0 AVE x y\n"), 0) << h.printed();
    ASSERT_EQ(h.Run(), 0);
    const Blob* o = h.Output();
    EXPECT_EQ(o->height_, 2);
    EXPECT_EQ(o->width_, 2);
    // Row 0 pools input row 0, row 1 rows 1-2; columns 0-1 and 2-3; scaled by 2^-3.
    EXPECT_EQ(h.Values<float>(), (std::vector<float>{0.5f / 8, 2.5f / 8, 15.5f / 8, 17.5f / 8}));

    LayerHarness m;
    m.AddInput("x", 1, 4, 4, 1, 3, in);
    ASSERT_EQ(m.Build("PoolingV2 p 2 2 2 2 1 0 0 1 4 0 MAX x y\n"), 0);
    ASSERT_EQ(m.Run(), 0);
    EXPECT_EQ(m.Values<float>(), (std::vector<float>{1, 3, 21, 23}));  // unscaled
}

TEST(PoolingLayerRefusalTest, ParametersAndTypesTheKernelsCannotServe) {
    struct Case {
        std::string line;
        int bottom_type;
        const char* message;
    };
    const Case cases[] = {
        {Line("Pooling", 0, 1, 0, 4, 0, "MAX"), 4, "kernel or stride below 1"},
        {Line("Pooling", 2, 0, 0, 4, 0, "MAX"), 4, "kernel or stride below 1"},
        {Line("PoolingDown", 2, 1, -1, 4, 0, "MAX"), 4, "negative pad"},
        {Line("Pooling", 2, 1, 0, 3, 0, "MAX"), 4, "output type is not 1, 2 or 4"},
        {Line("Pooling", 2, 1, 0, 1, 0, "MAX"), 4, "float input with a fixed-point output"},
        {Line("Pooling", 2, 1, 0, 2, 0, "AVE"), 4, "float input with a fixed-point output"},
        {Line("Pooling", 9, 1, 0, 4, 0, "AVE"), 4, "negative output extent"},
        {"PoolingV2 p 2 2 2 2 0 0 0 0 4 0 MAX x y\n", 1, "input is not float"},
        {"PoolingV2 p 2 2 2 2 0 0 0 0 1 0 MAX x y\n", 4, "output type is not 4"},
        {"PoolingV2 p 2 2 2 2 0 -1 0 0 4 0 MAX x y\n", 4, "negative pad"},
        {"PoolingV2 p 2 2 0 2 0 0 0 0 4 0 MAX x y\n", 4, "kernel or stride below 1"},
        {"Pooling p 2 2 2 2 0 0 4 0 MAX nowhere y\n", 4, "p bottom error name = nowhere"},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        AddX(h, c.bottom_type, 1, 4, 4, 2, 0, std::vector<double>(32, 1));
        EXPECT_NE(h.Build(c.line), 0) << c.line;
        EXPECT_NE(h.printed().find(c.message), std::string::npos) << c.line << h.printed();
        if (h.printed().find("reshape error") != std::string::npos) {
            EXPECT_EQ(h.Run(), 2);
            EXPECT_TRUE(h.GuardsIntact());
        }
    }
}

TEST(PoolingLayerTest, MaxOverDifferentTypesWarnsAndRuns) {
    LayerHarness h;
    h.AddInput("x", 1, 2, 2, 1, 0, std::vector<int8_t>{1, 2, 3, 4});
    ASSERT_EQ(h.Build(Line("Pooling", 2, 2, 0, 4, 0, "MAX")), 0);
    EXPECT_NE(h.printed().find("MAX Pooling only supports bottom and top data type same!!!"), std::string::npos);
    ASSERT_EQ(h.Run(), 0);
    EXPECT_EQ(h.Values<float>(), std::vector<float>{4});
}

}  // namespace
}  // namespace brevalto
