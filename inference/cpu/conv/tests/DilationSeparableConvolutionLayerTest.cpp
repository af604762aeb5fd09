#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "inference/core/tests/KernelForms.h"
#include "inference/cpu/conv/DilationSeparableConvolutionLayer.h"
#include "inference/cpu/conv/tests/ConvTestSupport.h"
#include "inference/cpu/conv/tests/GemmTestSupport.h"
#include "inference/testing/LayerHarness.h"
#include "inference/testing/References.h"

namespace brevalto {
namespace {

using testing::AppendValues;
using testing::LayerHarness;
using testing::ReferenceConvShape;

// Fraction lengths of the fixed-point cases: input 5, weights 6, so the sum
// sits at 11; the output at 7 gives a right shift by 4.
constexpr int kInFl = 5, kWeightFl = 6, kTopFl = 7;

struct Geo {
    int n, h, w, c, k, d, stride, pad, relu;
};

std::string Line(const Geo& g, int type, int use_bias, int bias_type, int bias_fl, int top_fl, int num_kernel = 0) {
    char text[300];
    std::snprintf(text, sizeof text,
                  "DilationSeparableConvolution dil %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d data dil\n",
                  num_kernel ? num_kernel : g.c, g.k, g.k, g.d, g.d, g.stride, g.stride, g.pad, g.pad, use_bias,
                  g.relu, type, type == 4 ? 0 : kWeightFl, bias_type, bias_fl, type, top_fl);
    return text;
}

// The plain-loop shape: the layer sizes its output by the extent k + 2d - 2,
// the true span is (k - 1) d + 1, so the difference goes to the far pads.
ReferenceConvShape RefShape(const Geo& g) {
    const int extra = (g.k - 1) * g.d + 1 - (g.k + 2 * g.d - 2);
    return {g.n, g.h, g.w, g.c, g.c, g.k, g.k, g.stride, g.stride, g.pad, g.pad + extra, g.pad, g.pad + extra,
            g.d, g.d, g.c, g.relu};
}

// Layer weights are [tap][channel]; the reference's are [channel][tap].
template <class V>
V PerChannel(const V& stored, int taps, int c) {
    V out(stored.size());
    for (int ch = 0; ch < c; ++ch)
        for (int t = 0; t < taps; ++t) out[static_cast<size_t>(ch) * taps + t] = stored[static_cast<size_t>(t) * c + ch];
    return out;
}

struct Built {
    LayerHarness h;
    int rc = -1;
    DilationSeparableConvolutionLayer* layer = nullptr;
};

template <class T>
void Build(Built& b, const Geo& g, const std::string& line, const std::vector<T>& input, int in_fl,
           const std::vector<signed char>& buffer) {
    b.h.AddInput("data", g.n, g.h, g.w, g.c, in_fl, input);
    b.rc = b.h.Build(line, buffer);
    b.layer = b.h.as<DilationSeparableConvolutionLayer>();
}

struct FixedCase {
    Geo g;
    DilationPath int16_path, int8_path;
};

// A table over the rules: which path each type takes, and the edges of each.
const FixedCase kFixed[] = {
    {{2, 9, 9, 32, 3, 2, 1, 2, 0}, DilationPath::kInt16Stride1, DilationPath::kInt8Stride1},
    {{1, 9, 10, 32, 3, 2, 1, 2, 1}, DilationPath::kInt16Stride1, DilationPath::kInt8Stride1},
    {{1, 11, 13, 24, 3, 4, 1, 4, 0}, DilationPath::kInt16Stride1, DilationPath::kInt8Stride1},  // 16 + 8 lanes
    {{2, 3, 5, 16, 3, 4, 1, 4, 0}, DilationPath::kInt16Stride1, DilationPath::kInt8Stride1},    // bands overlap
    {{2, 8, 8, 16, 3, 2, 2, 2, 0}, DilationPath::kInt16Stride2, DilationPath::kInt8Stride2},
    {{1, 10, 6, 8, 3, 2, 2, 2, 1}, DilationPath::kInt16Stride2, DilationPath::kInt8Stride2},
    {{1, 8, 8, 16, 3, 1, 2, 2, 0}, DilationPath::kInt16Blocked, DilationPath::kInt8Blocked},   // dilation 1
    {{2, 8, 7, 16, 3, 2, 2, 2, 0}, DilationPath::kInt16Blocked, DilationPath::kInt8Blocked},   // odd width
    {{1, 9, 8, 32, 3, 2, 2, 2, 0}, DilationPath::kInt16Blocked, DilationPath::kInt8Blocked},   // odd height
    {{2, 7, 9, 12, 3, 2, 1, 2, 0}, DilationPath::kInt16General, DilationPath::kInt8General},
    {{1, 6, 5, 8, 3, 2, 1, 3, 0}, DilationPath::kInt16Blocked, DilationPath::kInt8General},    // pad 3 != 2, 4
    {{2, 9, 9, 16, 3, 3, 1, 3, 0}, DilationPath::kInt16Blocked, DilationPath::kInt8Blocked},   // dilation 3
    {{2, 11, 10, 16, 5, 2, 1, 2, 0}, DilationPath::kInt16Blocked, DilationPath::kInt8Blocked}, // 25 taps
    {{1, 9, 9, 5, 5, 2, 2, 3, 1}, DilationPath::kInt16General, DilationPath::kInt8General},
    {{2, 1, 1, 8, 3, 2, 1, 2, 0}, DilationPath::kInt16Stride1, DilationPath::kInt8Stride1},    // one pixel
};

class DilationFixedTest : public testing::KernelFormTest {};

template <class T>
void CheckFixed(const FixedCase& fc, int range) {
    const Geo& g = fc.g;
    const ReferenceConvShape s = RefShape(g);
    const int taps = g.k * g.k;
    std::mt19937 rng(static_cast<unsigned>(g.h * 131 + g.w * 17 + g.c + range));
    std::uniform_int_distribution<int> d(sizeof(T) == 1 ? -128 : -range, range), b(-40000, 40000);
    std::vector<int> input(static_cast<size_t>(g.n) * g.h * g.w * g.c), stored(static_cast<size_t>(taps) * g.c),
        bias(g.c);
    for (int& v : input) v = d(rng);
    for (int& v : stored) v = d(rng);
    for (int& v : bias) v = b(rng);
    std::vector<signed char> buffer;
    AppendValues(buffer, std::vector<T>(stored.begin(), stored.end()));
    AppendValues(buffer, bias);
    Built bl;
    Build(bl, g, Line(g, sizeof(T), 1, 4, kInFl + kWeightFl, kTopFl), std::vector<T>(input.begin(), input.end()),
          kInFl, buffer);
    ASSERT_EQ(bl.rc, 0) << bl.h.printed();
    EXPECT_EQ(bl.h.consumed(), static_cast<int>(buffer.size()));
    EXPECT_EQ(bl.layer->path(), sizeof(T) == 2 ? fc.int16_path : fc.int8_path)
        << DilationPathName(bl.layer->path());
    ASSERT_EQ(bl.h.Run(), 0);
    EXPECT_TRUE(bl.h.GuardsIntact());
    const std::vector<T> got = bl.h.Values<T>();
    const int lo = sizeof(T) == 1 ? -128 : -2047, hi = sizeof(T) == 1 ? 127 : 2047;
    const std::vector<int> want = testing::ReferenceFixedConv2D(s, input, PerChannel(stored, taps, g.c), bias,
                                                                kTopFl - kInFl - kWeightFl, g.relu, 11, lo, hi);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "element " << i;
}

TEST_P(DilationFixedTest, EveryPathMatchesThePlainLoopBitForBit) {
    for (const FixedCase& fc : kFixed) {
        const Geo& g = fc.g;
        SCOPED_TRACE(::testing::Message() << "n" << g.n << " " << g.h << "x" << g.w << "x" << g.c << " k" << g.k
                                          << " d" << g.d << " s" << g.stride << " p" << g.pad << " r" << g.relu);
        CheckFixed<short>(fc, 9);
        CheckFixed<short>(fc, 2047);
        CheckFixed<signed char>(fc, 9);
        CheckFixed<signed char>(fc, 127);
    }
}

// One centre tap of weight w over a constant input v, the output at the
// sum's fraction length plus `up` (a left shift for up > 0, a rounding right
// shift, halves up, for up < 0): every output is clamp(shift(v * w)).  Each
// type has one clamp whatever the path.
struct SatCase {
    int type, c, stride, v, w, up, relu, want;
};
const SatCase kSaturation[] = {
    {2, 8, 1, 1000, 5, 0, 0, 2047},     // fast path
    {2, 8, 1, -1000, 5, 0, 0, -2047},
    {2, 8, 1, -600, 5, 0, 0, -2047},    // -3000
    {2, 8, 1, -600, 5, 0, 1, 0},
    {2, 6, 1, -600, 5, 0, 0, -2047},    // general path
    {2, 6, 1, 1000, 5, 0, 0, 2047},
    {2, 16, 3, 1000, 5, 0, 0, 2047},    // blocked path
    {2, 16, 3, -1000, 5, 0, 0, -2047},
    {2, 16, 3, 1000, 5, 0, 1, 2047},
    {1, 32, 1, 100, 3, 0, 0, 127},      // fast path
    {1, 32, 1, -100, 3, 0, 0, -128},
    {1, 32, 1, -100, 3, 0, 1, 0},
    {1, 12, 1, -100, 3, 0, 0, -128},    // general path reaches -128 too
    {1, 12, 1, 100, 3, 0, 0, 127},
    {1, 16, 3, -128, 127, 0, 0, -128},  // blocked path
    {1, 16, 3, -128, -128, 0, 0, 127},
    {2, 8, 1, 5, 1, -1, 0, 3},        // rounding: every path, both ways
    {2, 8, 1, -5, 1, -1, 0, -2},
    {2, 6, 1, -5, 1, -1, 0, -2},
    {2, 16, 3, 20, 1, -3, 0, 3},
    {2, 16, 3, -20, 1, -3, 0, -2},
    {1, 16, 1, -20, 1, -3, 0, -2},
    {1, 12, 1, 20, 1, -3, 0, 3},
    {2, 8, 1, 3, 1, 2, 0, 12},        // left shift
    {2, 8, 1, 3000, 1, 2, 0, 2047},
    {1, 16, 3, -100, 1, 2, 0, -128},
    {2, 8, 1, 1000, 1000, -31, 0, 0}, // shifts of 31 bits and more
    {2, 8, 1, -1000, 1000, -31, 0, 0},
    {2, 8, 1, 2047, 2047, -22, 0, 1},
    {2, 8, 1, 2047, -2047, -40, 0, 0},
};

TEST_P(DilationFixedTest, EachTypeHasOneClampOnEveryPath) {
    for (const SatCase& sc : kSaturation) {
        SCOPED_TRACE(::testing::Message() << "type " << sc.type << " C " << sc.c << " stride " << sc.stride << " "
                                          << sc.v << "*" << sc.w << " up " << sc.up << " relu " << sc.relu);
        const Geo g{1, 6, 6, sc.c, 3, 2, sc.stride, 2, sc.relu};
        std::vector<int> weights(static_cast<size_t>(9) * sc.c, 0);
        for (int ch = 0; ch < sc.c; ++ch) weights[static_cast<size_t>(4) * sc.c + ch] = sc.w;
        const size_t n_in = static_cast<size_t>(g.h) * g.w * g.c;
        Built bl;
        std::vector<signed char> buffer;
        std::vector<int> got;
        if (sc.type == 2) {
            AppendValues(buffer, std::vector<short>(weights.begin(), weights.end()));
            Build(bl, g, Line(g, 2, 0, 4, 0, kInFl + kWeightFl + sc.up), std::vector<short>(n_in, sc.v), kInFl, buffer);
        } else {
            AppendValues(buffer, std::vector<signed char>(weights.begin(), weights.end()));
            Build(bl, g, Line(g, 1, 0, 4, 0, kInFl + kWeightFl + sc.up),
                  std::vector<signed char>(n_in, sc.v), kInFl,
                  buffer);
        }
        ASSERT_EQ(bl.rc, 0) << bl.h.printed();
        ASSERT_EQ(bl.h.Run(), 0);
        if (sc.type == 2) {
            for (short v : bl.h.Values<short>()) got.push_back(v);
        } else {
            for (signed char v : bl.h.Values<signed char>()) got.push_back(v);
        }
        ASSERT_FALSE(got.empty());
        for (int v : got) ASSERT_EQ(v, sc.want);
    }
}

CALV_KERNEL_FORMS(DilationFixedTest);

// The stored bias goes to the sum's fraction length (input 3 + weights 6 =
// 9): shifted left, or right toward minus infinity.  Zero weights and an
// output at fraction length 9 show the converted bias itself.
TEST(DilationBiasTest, StoredBiasIsConvertedToTheSumsFractionLength) {
    const struct {
        int bias_type, bias_fl, stored, want;
    } cases[] = {
        {1, 10, -3, -2}, {1, 10, 5, 2}, {1, 7, -3, -12}, {2, 10, -3, -2}, {2, 7, 300, 1200},
        {4, 11, -21, -6}, {4, 11, -20, -5}, {4, 9, 1234, 1234}, {1, 9, -128, -128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.bias_type << " fl " << c.bias_fl << " value " << c.stored);
        const Geo g{1, 4, 4, 8, 3, 2, 1, 2, 0};
        std::vector<signed char> buffer;
        AppendValues(buffer, std::vector<short>(static_cast<size_t>(9) * g.c, 0));
        const size_t weight_bytes = buffer.size();
        if (c.bias_type == 1) AppendValues(buffer, std::vector<signed char>(g.c, static_cast<signed char>(c.stored)));
        if (c.bias_type == 2) AppendValues(buffer, std::vector<short>(g.c, static_cast<short>(c.stored)));
        if (c.bias_type == 4) AppendValues(buffer, std::vector<int>(g.c, c.stored));
        Built bl;
        Build(bl, g, Line(g, 2, 1, c.bias_type, c.bias_fl, 3 + kWeightFl), std::vector<short>(16 * 8, 7), 3, buffer);
        ASSERT_EQ(bl.rc, 0) << bl.h.printed();
        EXPECT_EQ(bl.h.consumed(), static_cast<int>(weight_bytes) + g.c * c.bias_type);
        ASSERT_EQ(bl.h.Run(), 0);
        for (short v : bl.h.Values<short>()) ASSERT_EQ(v, c.want);
    }
}

struct FloatCase {
    Geo g;
    DilationPath path;
};
const FloatCase kFloat[] = {
    {{2, 8, 8, 8, 3, 2, 2, 2, 0}, DilationPath::kFloatStride2},
    {{1, 9, 7, 4, 3, 2, 2, 2, 1}, DilationPath::kFloatStride2},
    {{2, 9, 9, 12, 3, 2, 1, 2, 0}, DilationPath::kFloatStride1},
    {{1, 3, 4, 4, 3, 2, 1, 2, 1}, DilationPath::kFloatStride1},
    {{2, 8, 8, 8, 3, 1, 2, 2, 0}, DilationPath::kFloatGeneral},  // dilation 1
    {{2, 7, 9, 6, 3, 2, 1, 2, 1}, DilationPath::kFloatGeneral},
    {{1, 11, 11, 8, 3, 4, 1, 4, 0}, DilationPath::kFloatGeneral},
    {{2, 10, 9, 5, 5, 2, 1, 2, 0}, DilationPath::kFloatGeneral},  // 25 taps
};

class DilationFloatTest : public testing::KernelFormTest {};

TEST_P(DilationFloatTest, EveryPathMatchesThePlainLoop) {
    for (const FloatCase& fc : kFloat) {
        const Geo& g = fc.g;
        SCOPED_TRACE(::testing::Message() << "n" << g.n << " " << g.h << "x" << g.w << "x" << g.c << " k" << g.k
                                          << " d" << g.d << " s" << g.stride << " r" << g.relu);
        const int taps = g.k * g.k;
        const std::vector<float> input = testing::RandomValues(static_cast<size_t>(g.n) * g.h * g.w * g.c, 3);
        const std::vector<float> stored = testing::RandomValues(static_cast<size_t>(taps) * g.c, 4);
        const std::vector<float> bias = testing::RandomValues(g.c, 5);
        std::vector<signed char> buffer;
        AppendValues(buffer, stored);
        AppendValues(buffer, bias);
        Built bl;
        Build(bl, g, Line(g, 4, 1, 4, 0, 0), input, 0, buffer);
        ASSERT_EQ(bl.rc, 0) << bl.h.printed();
        EXPECT_EQ(bl.layer->path(), fc.path) << DilationPathName(bl.layer->path());
        ASSERT_EQ(bl.h.Run(), 0);
        std::vector<double> magnitude;
        const std::vector<double> want =
            testing::ReferenceConv2D(RefShape(g), input, PerChannel(stored, taps, g.c), bias, &magnitude);
        const std::vector<float> got = bl.h.Values<float>();
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_NEAR(got[i], want[i], 1e-6 * (1 + magnitude[i])) << "element " << i;
    }
}

CALV_KERNEL_FORMS(DilationFloatTest);

TEST(DilationLayerTest, LineIsReadInItsOrder) {
    DilationSeparableConvolutionLayer l;
    l.ParseConfig("DilationSeparableConvolution dw 24 3 5 2 4 1 2 3 6 1 0 1 6 4 11 1 7 in out\n");
    EXPECT_EQ(l.layer_name_, "dw");
    EXPECT_EQ(l.num_kernel_, 24);
    EXPECT_EQ(l.kernel_h_, 3);
    EXPECT_EQ(l.kernel_w_, 5);
    EXPECT_EQ(l.dilation_h_, 2);
    EXPECT_EQ(l.dilation_w_, 4);
    EXPECT_EQ(l.stride_h_, 1);
    EXPECT_EQ(l.stride_w_, 2);
    EXPECT_EQ(l.pad_h_, 3);
    EXPECT_EQ(l.pad_w_, 6);
    EXPECT_TRUE(l.use_bias_);
    EXPECT_FALSE(l.relu_);
    EXPECT_EQ(l.weight_type_, 1);
    EXPECT_EQ(l.weight_fl_, 6);
    EXPECT_EQ(l.bias_type_, 4);
    EXPECT_EQ(l.bias_fl_, 11);
    EXPECT_EQ(l.top_type_, 1);
    EXPECT_EQ(l.top_fl_, 7);
    EXPECT_EQ(l.bottom_blob_name_, "in");
    EXPECT_EQ(l.top_blob_name_, "out");
    // Kernel width 5 against height 3 is inconsistent.
    ::testing::internal::CaptureStdout();
    l.bottom_type_ = 1;
    l.VerifyParameter();
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("dw parameters error."), std::string::npos);
}

TEST(DilationLayerTest, RefusesWhatNoPathComputes) {
    const Geo g{1, 6, 6, 8, 3, 2, 1, 2, 0};
    std::vector<signed char> int8_weights, float_weights;
    AppendValues(int8_weights, std::vector<signed char>(72, 1));
    AppendValues(float_weights, std::vector<float>(72, 1.0f));
    AppendValues(float_weights, std::vector<signed char>(8, 1));
    {
        // No input under the line's name.
        LayerHarness h;
        EXPECT_EQ(h.Build(Line(g, 1, 0, 4, 0, 0), int8_weights), 3);
        EXPECT_NE(h.printed().find("dilation bottom error name = data"), std::string::npos);
    }
    {
        // Filter count other than the input's channels.
        Built bl;
        std::vector<signed char> w;
        AppendValues(w, std::vector<signed char>(9 * 16, 1));
        Build(bl, g, Line(g, 1, 0, 4, 0, 0, 16), std::vector<signed char>(288, 1), 0, w);
        EXPECT_NE(bl.rc, 0);
        EXPECT_NE(bl.h.printed().find("dilation input!=output"), std::string::npos);
        EXPECT_EQ(bl.h.Run(), 2);
    }
    {
        // A float layer with an int8 bias.
        Built bl;
        Build(bl, g, Line(g, 4, 1, 1, 0, 0), std::vector<float>(288, 1.0f), 0, float_weights);
        EXPECT_EQ(bl.rc, 2);
    }
    {
        // int8 input, int16 weights and output: no path; the output stays as it was.
        Built bl;
        std::vector<signed char> w;
        AppendValues(w, std::vector<short>(72, 1));
        Build(bl, g, Line(g, 2, 0, 4, 0, 0), std::vector<signed char>(288, 1), 0, w);
        ASSERT_EQ(bl.rc, 0);
        EXPECT_EQ(bl.layer->path(), DilationPath::kNone);
        EXPECT_EQ(bl.h.Run(), 0);
        EXPECT_NE(bl.h.printed().find("DilationLayer: not implemented"), std::string::npos);
        for (short v : bl.h.Values<short>()) ASSERT_EQ(static_cast<unsigned short>(v), 0xA7A7);
    }
}

// A new input size reshapes the output and may change the path.
TEST(DilationLayerTest, ReshapeFollowsTheInput) {
    const Geo g{1, 8, 8, 16, 3, 2, 2, 2, 0};
    std::vector<signed char> w;
    AppendValues(w, std::vector<short>(9 * 16, 1));
    Built bl;
    Build(bl, g, Line(g, 2, 0, 4, 0, kInFl + kWeightFl), std::vector<short>(8 * 8 * 16, 1), kInFl, w);
    ASSERT_EQ(bl.rc, 0);
    EXPECT_EQ(bl.layer->path(), DilationPath::kInt16Stride2);
    EXPECT_EQ(bl.layer->top_blob_->Height(), 4);
    Blob* in = bl.h.store_->blobs_["data_output"];
    in->SetBlobShape(2, 9, 7, 16, 2, kInFl, 4, kBlobUsageShapeInfer);
    ASSERT_EQ(bl.h.Reshape(), 0);
    EXPECT_EQ(bl.layer->path(), DilationPath::kInt16Blocked);
    EXPECT_EQ(bl.layer->top_blob_->Num(), 2);
    EXPECT_EQ(bl.layer->top_blob_->Height(), 5);
    EXPECT_EQ(bl.layer->top_blob_->Width(), 4);
}

}  // namespace
}  // namespace brevalto
