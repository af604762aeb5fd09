#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "inference/core/CpuFeatures.h"
#include "inference/core/HalfFloat.h"
#include "inference/core/Thrustor.h"
#include "tools/nnconvert/TfliteConverter.h"
#include "tools/nnconvert/TfliteModel.h"
#include "tools/nnconvert/testing/TfliteBuilder.h"

namespace nnconvert {
namespace {

using testing::TfliteBuilder;

std::vector<float> Random(size_t n, unsigned seed, float lo = -1.0f, float hi = 1.0f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    std::vector<float> v(n);
    for (float& x : v) x = d(rng);
    return v;
}

bool Convert(const TfliteBuilder& b, ConvertedNet& net, std::string& error, bool half = false) {
    TfliteModel m;
    if (!ReadTfliteModel(b.build(), m, error)) return false;
    ConvertOptions options;
    options.halfWeights = half;
    return ConvertTflite(m, options, net, error);
}

// Runs the converted network on one input; the outputs in model order.
std::vector<std::vector<float>> RunNet(const ConvertedNet& net, const std::vector<float>& input) {
    brevalto::Thrustor t;
    static const signed char kNone = 0;
    const signed char* weights =
        net.weights.empty() ? &kNone : reinterpret_cast<const signed char*>(net.weights.data());
    ::testing::internal::CaptureStdout();
    const int rc = t.CreateNet(net.text.c_str(), weights,
                               static_cast<int64_t>(net.weights.size()), net.outputNames);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0) << printed << net.text;
    if (rc != 0) return {};
    EXPECT_EQ(t.SetInput(net.inputNames[0], input.data(), static_cast<int>(input.size() * 4)), 0);
    EXPECT_EQ(t.Inference(), 0);
    std::vector<std::vector<float>> outs;
    for (const std::string& name : net.outputNames) {
        const brevalto::LayerOutput v = t.Extract(name);
        const float* p = static_cast<const float*>(v.data);
        outs.emplace_back(p, p + int64_t{v.num} * v.height * v.width * v.channel);
    }
    return outs;
}

// The line of the layer named name.
std::string LineOf(const ConvertedNet& net, const std::string& name) {
    std::istringstream in(net.text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word, second;
        words >> word >> second;
        if (second == name) return line;
    }
    return std::string();
}

std::vector<int> Numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<int> v;
    std::string w;
    while (in >> w) {
        char* end = nullptr;
        const long x = std::strtol(w.c_str(), &end, 10);
        if (!w.empty() && *end == 0) v.push_back(static_cast<int>(x));
    }
    return v;
}

// Convolution as the model file means it: NHWC input, [out][kh][kw][in per
// group] filter, the window at oy * stride - padTop.
std::vector<float> ModelConv(const std::vector<float>& in, int H, int W, int C, const std::vector<float>& w, int O,
                             int kh, int kw, int sh, int sw, int padTop, int padLeft, int outH, int outW, int groups,
                             const std::vector<float>& bias, bool depthwise = false) {
    std::vector<float> out(static_cast<size_t>(outH) * outW * O);
    const int cin = C / groups, opg = O / groups;
    for (int oy = 0; oy < outH; ++oy)
        for (int ox = 0; ox < outW; ++ox)
            for (int o = 0; o < O; ++o) {
                double s = bias.empty() ? 0.0 : bias[o];
                const int g = o / opg;
                for (int ky = 0; ky < kh; ++ky)
                    for (int kx = 0; kx < kw; ++kx) {
                        const int iy = oy * sh - padTop + ky, ix = ox * sw - padLeft + kx;
                        if (iy < 0 || iy >= H || ix < 0 || ix >= W) continue;
                        for (int i = 0; i < cin; ++i) {
                            const int c = g * cin + i;
                            const float wv = depthwise ? w[(ky * kw + kx) * O + o]
                                                       : w[((static_cast<size_t>(o) * kh + ky) * kw + kx) * cin + i];
                            s += double{in[(static_cast<size_t>(iy) * W + ix) * C + c]} * wv;
                        }
                    }
                out[(static_cast<size_t>(oy) * outW + ox) * O + o] = static_cast<float>(s);
            }
    return out;
}

void ExpectNear(const std::vector<float>& got, const std::vector<float>& want, float tol, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], want[i], tol * std::max(1.0f, std::fabs(want[i]))) << what << " at " << i;
}

// SAME splits the missing rows with the smaller half first; both tables of
// expected pads are worked out by hand from that rule.
TEST(TfliteConverterTest, SamePaddingForOddAndEvenSizesAtStridesOneAndTwo) {
    struct Case {
        int in, k, stride;
        int before, after, out;
    };
    const Case cases[] = {
        {8, 3, 1, 1, 1, 8}, {7, 3, 1, 1, 1, 7}, {8, 3, 2, 0, 1, 4}, {7, 3, 2, 1, 1, 4},
        {8, 5, 2, 1, 2, 4}, {7, 5, 2, 2, 2, 4}, {6, 2, 2, 0, 0, 3}, {5, 2, 2, 0, 1, 3},
        {8, 1, 2, 0, 0, 4}, {4, 4, 1, 1, 2, 4},
    };
    for (const Case& c : cases) {
        const std::string label = "in " + std::to_string(c.in) + " k " + std::to_string(c.k) + " s " +
                                  std::to_string(c.stride);
        AxisPadding p;
        ASSERT_TRUE(WindowPadding(c.in, c.k, c.stride, 1, kPaddingSame, p)) << label;
        EXPECT_EQ(p.before, c.before) << label;
        EXPECT_EQ(p.after, c.after) << label;
        EXPECT_EQ(p.out, c.out) << label;

        // The converted convolution computes what the model means, on an
        // image whose height and width are both c.in.
        const int C = 2, O = 3;
        TfliteBuilder b;
        const int x = b.activation({1, c.in, c.in, C}, "x");
        const std::vector<float> w = Random(static_cast<size_t>(O) * c.k * c.k * C, 5 + c.in);
        const std::vector<float> bias = Random(O, 9);
        const int wt = b.floats({O, c.k, c.k, C}, "w", w);
        const int bt = b.floats({O}, "b", bias);
        const int y = b.activation({1, c.out, c.out, O}, "y");
        b.op(kOpConv2D, {x, wt, bt}, {y}, testing::ConvOptions(kPaddingSame, c.stride, c.stride));
        b.inputs({x});
        b.outputs({y});
        ConvertedNet net;
        std::string error;
        ASSERT_TRUE(Convert(b, net, error)) << label << ": " << error;
        const std::vector<int> n = Numbers(LineOf(net, "y"));
        if (c.before == c.after) {
            EXPECT_EQ(LineOf(net, "y").rfind("Convolution ", 0), 0u) << label;
            EXPECT_EQ(n[5], c.before) << label;
        } else {
            // Conv2D: group, in, out, kh, kw, sh, sw, dh, dw, then the pads.
            EXPECT_EQ(LineOf(net, "y").rfind("Conv2D ", 0), 0u) << label;
            EXPECT_EQ(std::vector<int>(n.begin() + 9, n.begin() + 13),
                      (std::vector<int>{c.before, c.after, c.before, c.after}))
                << label;
        }
        const std::vector<float> image = Random(static_cast<size_t>(c.in) * c.in * C, 3);
        const auto outs = RunNet(net, image);
        ASSERT_EQ(outs.size(), 1u);
        ExpectNear(outs[0],
                   ModelConv(image, c.in, c.in, C, w, O, c.k, c.k, c.stride, c.stride, c.before, c.before, c.out,
                             c.out, 1, bias),
                   1e-5f, label);
    }
    AxisPadding p;
    ASSERT_TRUE(WindowPadding(7, 3, 2, 1, kPaddingValid, p));
    EXPECT_EQ(p.out, 3);
    EXPECT_EQ(p.before + p.after, 0);
    EXPECT_FALSE(WindowPadding(2, 3, 1, 1, kPaddingValid, p));
}

// A single 1 in the filter lands where the engine reads the weight of that
// output, tap and input, and moves exactly that input to that output.
TEST(TfliteConverterTest, OneHotWeightLandsAtTheEnginePosition) {
    struct Case {
        bool depthwise;
        int o, ky, kx, i;
    };
    const Case cases[] = {{false, 2, 1, 0, 1}, {false, 0, 0, 2, 0}, {false, 1, 1, 1, 1}, {true, 3, 0, 2, 3},
                          {true, 1, 1, 0, 1}};
    const int H = 4, W = 5, kh = 2, kw = 3;
    for (const Case& c : cases) {
        const int C = c.depthwise ? 4 : 2, O = c.depthwise ? 4 : 3;
        const std::string label = std::string(c.depthwise ? "depthwise" : "conv") + " o" + std::to_string(c.o) +
                                  " ky" + std::to_string(c.ky) + " kx" + std::to_string(c.kx);
        std::vector<float> w(static_cast<size_t>(O) * kh * kw * (c.depthwise ? 1 : C), 0.0f);
        // Model order: [o][ky][kx][i] and, for depthwise, [1][ky][kx][channel].
        const size_t at = c.depthwise ? static_cast<size_t>((c.ky * kw + c.kx) * O + c.o)
                                      : ((static_cast<size_t>(c.o) * kh + c.ky) * kw + c.kx) * C + c.i;
        w[at] = 1.0f;
        TfliteBuilder b;
        const int x = b.activation({1, H, W, C}, "x");
        const int wt = c.depthwise ? b.floats({1, kh, kw, O}, "w", w) : b.floats({O, kh, kw, C}, "w", w);
        const int y = b.activation({1, H - kh + 1, W - kw + 1, O}, "y");
        if (c.depthwise)
            b.op(kOpDepthwiseConv2D, {x, wt, -1}, {y}, testing::DepthwiseOptions(kPaddingValid, 1, 1));
        else
            b.op(kOpConv2D, {x, wt, -1}, {y}, testing::ConvOptions(kPaddingValid, 1, 1));
        b.inputs({x});
        b.outputs({y});
        ConvertedNet net;
        std::string error;
        ASSERT_TRUE(Convert(b, net, error)) << error;
        // Engine order: [o][ky][kx][i], depthwise [ky][kx][channel].
        const size_t engineAt = c.depthwise ? static_cast<size_t>((c.ky * kw + c.kx) * C + c.o)
                                            : ((static_cast<size_t>(c.o) * kh + c.ky) * kw + c.kx) * C + c.i;
        float stored;
        std::memcpy(&stored, net.weights.data() + 4 * engineAt, 4);
        EXPECT_EQ(stored, 1.0f) << label;
        std::vector<float> image(static_cast<size_t>(H) * W * C);
        for (size_t k = 0; k < image.size(); ++k) image[k] = static_cast<float>(k + 1);
        const auto outs = RunNet(net, image);
        ASSERT_EQ(outs.size(), 1u);
        const int outW = W - kw + 1;
        for (int oy = 0; oy < H - kh + 1; ++oy)
            for (int ox = 0; ox < outW; ++ox)
                for (int o = 0; o < O; ++o) {
                    const float want = o == c.o ? image[(static_cast<size_t>(oy + c.ky) * W + ox + c.kx) * C +
                                                        (c.depthwise ? c.o : c.i)]
                                                : 0.0f;
                    ASSERT_EQ(outs[0][(static_cast<size_t>(oy) * outW + ox) * O + o], want) << label;
                }
    }
}

// One row per operator: the type word it maps to, and an engine build whose
// extents are the model's.
TEST(TfliteConverterTest, OperatorsMapToTheirTypeWords) {
    using Build = std::function<void(TfliteBuilder&)>;
    struct Case {
        const char* name;
        Build build;
        const char* word;
    };
    auto unaryCase = [](int32_t code) {
        return [code](TfliteBuilder& b) {
            const int x = b.activation({1, 3, 3, 4}, "x");
            const int y = b.activation({1, 3, 3, 4}, "y");
            b.op(code, {x}, {y});
            b.inputs({x});
            b.outputs({y});
        };
    };
    const Case cases[] = {
        {"CONV_2D", [](TfliteBuilder& b) {
             const int x = b.activation({1, 5, 5, 2}, "x");
             const int w = b.floats({3, 3, 3, 2}, "w", Random(54, 1));
             const int y = b.activation({1, 5, 5, 3}, "y");
             b.op(kOpConv2D, {x, w, -1}, {y}, testing::ConvOptions(kPaddingSame, 1, 1));
             b.inputs({x});
             b.outputs({y});
         }, "Convolution"},
        {"DEPTHWISE_CONV_2D", [](TfliteBuilder& b) {
             const int x = b.activation({1, 5, 5, 4}, "x");
             const int w = b.floats({1, 3, 3, 4}, "w", Random(36, 2));
             const int y = b.activation({1, 5, 5, 4}, "y");
             b.op(kOpDepthwiseConv2D, {x, w, -1}, {y}, testing::DepthwiseOptions(kPaddingSame, 1, 1));
             b.inputs({x});
             b.outputs({y});
         }, "DepthwiseSeparableConvolution"},
        {"DEPTHWISE_CONV_2D stride 2", [](TfliteBuilder& b) {
             const int x = b.activation({1, 6, 6, 4}, "x");
             const int w = b.floats({1, 3, 3, 4}, "w", Random(36, 2));
             const int y = b.activation({1, 3, 3, 4}, "y");
             b.op(kOpDepthwiseConv2D, {x, w, -1}, {y}, testing::DepthwiseOptions(kPaddingSame, 2, 2));
             b.inputs({x});
             b.outputs({y});
         }, "Conv2D"},
        {"ADD", [](TfliteBuilder& b) {
             const int x = b.activation({1, 3, 3, 4}, "x");
             const int y = b.activation({1, 3, 3, 4}, "y");
             b.op(kOpAdd, {x, x}, {y}, testing::AddOptions());
             b.inputs({x});
             b.outputs({y});
         }, "Eltwise"},
        {"MUL", [](TfliteBuilder& b) {
             const int x = b.activation({1, 3, 3, 4}, "x");
             const int y = b.activation({1, 3, 3, 4}, "y");
             b.op(kOpMul, {x, x}, {y}, testing::MulOptions());
             b.inputs({x});
             b.outputs({y});
         }, "EltwiseProd"},
        {"MUL per channel", [](TfliteBuilder& b) {
             const int x = b.activation({1, 4, 4, 3}, "x");
             const int s = b.activation({1, 1, 1, 3}, "s");
             const int y = b.activation({1, 4, 4, 3}, "y");
             b.op(kOpAveragePool2D, {x}, {s}, testing::PoolOptions(kPaddingValid, 4, 4, 4, 4));
             b.op(kOpMul, {s, x}, {y}, testing::MulOptions());
             b.inputs({x});
             b.outputs({y});
         }, "SEScale"},
        {"RELU", unaryCase(kOpRelu), "Relu"},
        {"RELU6", unaryCase(kOpRelu6), "Relu"},
        {"LOGISTIC", unaryCase(kOpLogistic), "Sigmoid"},
        {"TANH", unaryCase(kOpTanh), "Tanh"},
        {"HARD_SWISH", unaryCase(kOpHardSwish), "HardSwish"},
        {"MAX_POOL_2D", [](TfliteBuilder& b) {
             const int x = b.activation({1, 5, 5, 2}, "x");
             const int y = b.activation({1, 3, 3, 2}, "y");
             b.op(kOpMaxPool2D, {x}, {y}, testing::PoolOptions(kPaddingSame, 2, 2, 2, 2));
             b.inputs({x});
             b.outputs({y});
         }, "PoolingV2"},
        {"PAD rows", [](TfliteBuilder& b) {
             const int x = b.activation({1, 3, 3, 2}, "x");
             const int p = b.ints({4, 2}, "p", {0, 0, 1, 2, 0, 1, 0, 0});
             const int y = b.activation({1, 6, 4, 2}, "y");
             b.op(kOpPad, {x, p}, {y});
             b.inputs({x});
             b.outputs({y});
         }, "Pad2d"},
        {"PAD channels", [](TfliteBuilder& b) {
             const int x = b.activation({1, 3, 3, 2}, "x");
             const int p = b.ints({4, 2}, "p", {0, 0, 0, 0, 0, 0, 1, 3});
             const int y = b.activation({1, 3, 3, 6}, "y");
             b.op(kOpPad, {x, p}, {y});
             b.inputs({x});
             b.outputs({y});
         }, "Convolution"},
        {"RESHAPE", [](TfliteBuilder& b) {
             const int x = b.activation({1, 4, 4, 2}, "x");
             const int y = b.activation({1, 16, 2}, "y");
             b.op(kOpReshape, {x}, {y}, testing::ReshapeOptions({1, 16, 2}));
             b.inputs({x});
             b.outputs({y});
         }, "Reshape"},
        {"CONCATENATION channels", [](TfliteBuilder& b) {
             const int x = b.activation({1, 2, 2, 3}, "x");
             const int y = b.activation({1, 2, 2, 6}, "y");
             b.op(kOpConcatenation, {x, x}, {y}, testing::ConcatOptions(-1));
             b.inputs({x});
             b.outputs({y});
         }, "Concat"},
        {"CONCATENATION rows", [](TfliteBuilder& b) {
             const int x = b.activation({1, 4, 2}, "x");
             const int y = b.activation({1, 8, 2}, "y");
             b.op(kOpConcatenation, {x, x}, {y}, testing::ConcatOptions(1));
             b.inputs({x});
             b.outputs({y});
         }, "Concat2"},
        {"RESIZE_BILINEAR", [](TfliteBuilder& b) {
             const int x = b.activation({1, 3, 3, 2}, "x");
             const int s = b.ints({2}, "size", {6, 6});
             const int y = b.activation({1, 6, 6, 2}, "y");
             b.op(kOpResizeBilinear, {x, s}, {y}, testing::ResizeOptions(false, true));
             b.inputs({x});
             b.outputs({y});
         }, "Resize"},
        {"Convolution2DTransposeBias", [](TfliteBuilder& b) {
             const int x = b.activation({1, 3, 3, 4}, "x");
             const int w = b.floats({2, 2, 2, 4}, "w", Random(32, 3));
             const int bias = b.floats({2}, "b", {0.5f, -0.5f});
             const int y = b.activation({1, 6, 6, 2}, "y");
             b.op(kOpCustom, {x, w, bias}, {y}, {}, "Convolution2DTransposeBias",
                  {1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0});
             b.inputs({x});
             b.outputs({y});
         }, "ConvTranspose2d"},
        {"TRANSPOSE_CONV", [](TfliteBuilder& b) {
             const int shape = b.ints({4}, "shape", {1, 6, 6, 2});
             const int x = b.activation({1, 3, 3, 4}, "x");
             const int w = b.floats({2, 3, 3, 4}, "w", Random(72, 3));
             const int y = b.activation({1, 6, 6, 2}, "y");
             b.op(kOpTransposeConv, {shape, w, x}, {y}, testing::TransposeConvOptions(kPaddingSame, 2, 2));
             b.inputs({x});
             b.outputs({y});
         }, "ConvTranspose2d"},
    };
    for (const Case& c : cases) {
        TfliteBuilder b;
        c.build(b);
        ConvertedNet net;
        std::string error;
        ASSERT_TRUE(Convert(b, net, error)) << c.name << ": " << error;
        EXPECT_EQ(LineOf(net, "y").rfind(std::string(c.word) + " ", 0), 0u) << c.name << "\n" << net.text;
        ::testing::internal::CaptureStdout();
        const bool built = VerifyConverted(net, error);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(built) << c.name << ": " << error << "\n" << printed << net.text;
    }
}

// The mapped constructs give the model's values: channel padding, the
// per-channel product, the transposed convolution, pooling with padding.
TEST(TfliteConverterTest, MappedConstructsGiveTheModelsValues) {
    {
        TfliteBuilder b;
        const int x = b.activation({1, 2, 3, 2}, "x");
        const int p = b.ints({4, 2}, "p", {0, 0, 0, 0, 1, 0, 1, 2});
        const int y = b.activation({1, 2, 4, 5}, "y");
        b.op(kOpPad, {x, p}, {y});
        b.inputs({x});
        b.outputs({y});
        ConvertedNet net;
        std::string error;
        ASSERT_TRUE(Convert(b, net, error)) << error;
        const std::vector<float> image = Random(12, 4);
        const auto outs = RunNet(net, image);
        ASSERT_EQ(outs.size(), 1u);
        for (int y0 = 0; y0 < 2; ++y0)
            for (int x0 = 0; x0 < 4; ++x0)
                for (int c = 0; c < 5; ++c) {
                    const bool kept = x0 >= 1 && c >= 1 && c < 3;
                    const float want = kept ? image[(static_cast<size_t>(y0) * 3 + x0 - 1) * 2 + c - 1] : 0.0f;
                    ASSERT_EQ(outs[0][(static_cast<size_t>(y0) * 4 + x0) * 5 + c], want) << y0 << x0 << c;
                }
    }
    {
        TfliteBuilder b;
        const int x = b.activation({1, 3, 2, 4}, "x");
        const int s = b.activation({1, 1, 1, 4}, "s");
        const int y = b.activation({1, 3, 2, 4}, "y");
        b.op(kOpMaxPool2D, {x}, {s}, testing::PoolOptions(kPaddingValid, 2, 3, 2, 3));
        b.op(kOpMul, {s, x}, {y}, testing::MulOptions());
        b.inputs({x});
        b.outputs({y});
        ConvertedNet net;
        std::string error;
        ASSERT_TRUE(Convert(b, net, error)) << error;
        const std::vector<float> image = Random(24, 6);
        const auto outs = RunNet(net, image);
        ASSERT_EQ(outs.size(), 1u);
        for (int c = 0; c < 4; ++c) {
            float m = -1e9f;
            for (int k = 0; k < 6; ++k) m = std::max(m, image[k * 4 + c]);
            for (int k = 0; k < 6; ++k) ASSERT_FLOAT_EQ(outs[0][k * 4 + c], image[k * 4 + c] * m);
        }
    }
    {
        // 2x2 kernel, stride 2: every input pixel spreads into its own 2x2 block.
        const int H = 3, W = 2, C = 4, O = 2;
        TfliteBuilder b;
        const std::vector<float> w = Random(static_cast<size_t>(O) * 2 * 2 * C, 8);
        const int x = b.activation({1, H, W, C}, "x");
        const int wt = b.floats({O, 2, 2, C}, "w", w);
        const int bt = b.floats({O}, "b", {0.25f, -1.0f});
        const int y = b.activation({1, 2 * H, 2 * W, O}, "y");
        b.op(kOpCustom, {x, wt, bt}, {y}, {}, "Convolution2DTransposeBias", {1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0});
        b.inputs({x});
        b.outputs({y});
        for (bool half : {false, true}) {
            ConvertedNet net;
            std::string error;
            ASSERT_TRUE(Convert(b, net, error, half)) << error;
            const std::vector<float> image = Random(static_cast<size_t>(H) * W * C, 10);
            const auto outs = RunNet(net, image);
            ASSERT_EQ(outs.size(), 1u);
            for (int oy = 0; oy < 2 * H; ++oy)
                for (int ox = 0; ox < 2 * W; ++ox)
                    for (int o = 0; o < O; ++o) {
                        double s = o == 0 ? 0.25 : -1.0;
                        for (int i = 0; i < C; ++i) {
                            float wv = w[((static_cast<size_t>(o) * 2 + oy % 2) * 2 + ox % 2) * C + i];
                            if (half) wv = brevalto::floatDecompress(brevalto::floatCompress(wv));
                            s += double{image[(static_cast<size_t>(oy / 2) * W + ox / 2) * C + i]} * wv;
                        }
                        ASSERT_NEAR(outs[0][(static_cast<size_t>(oy) * 2 * W + ox) * O + o], s, 1e-5)
                            << (half ? "half " : "float ") << oy << " " << ox << " " << o;
                    }
        }
    }
}

// The built-in transposed convolution with SAME padding: the model starts
// the window total / 2 rows early and cuts the rest at the bottom, which the
// engine's symmetric pad and (possibly negative) output pad reproduce.
TEST(TfliteConverterTest, TransposedConvolutionFollowsTheModelsPadding) {
    struct Case {
        int k, stride, in, out;
    };
    const int C = 3, O = 2;
    for (const Case& c : {Case{3, 2, 3, 6}, Case{4, 2, 3, 6}, Case{2, 2, 3, 6}, Case{3, 1, 4, 4}, Case{5, 2, 2, 4}}) {
        const std::string label = "k" + std::to_string(c.k) + " s" + std::to_string(c.stride) + " in" +
                                  std::to_string(c.in);
        const std::vector<float> w = Random(static_cast<size_t>(O) * c.k * c.k * C, 40 + c.k);
        const std::vector<float> bias = {0.5f, -0.25f};
        TfliteBuilder b;
        const int shape = b.ints({4}, "shape", {1, c.out, c.out, O});
        const int x = b.activation({1, c.in, c.in, C}, "x");
        const int wt = b.floats({O, c.k, c.k, C}, "w", w);
        const int bt = b.floats({O}, "b", bias);
        const int y = b.activation({1, c.out, c.out, O}, "y");
        b.op(kOpTransposeConv, {shape, wt, x, bt}, {y}, testing::TransposeConvOptions(kPaddingSame, c.stride, c.stride));
        b.inputs({x});
        b.outputs({y});
        ConvertedNet net;
        std::string error;
        ASSERT_TRUE(Convert(b, net, error)) << label << ": " << error;
        const std::vector<float> image = Random(static_cast<size_t>(c.in) * c.in * C, 41);
        const auto outs = RunNet(net, image);
        ASSERT_EQ(outs.size(), 1u) << label;
        const int pad = std::max((c.in - 1) * c.stride + c.k - c.out, 0) / 2;
        std::vector<double> want(static_cast<size_t>(c.out) * c.out * O, 0.0);
        for (int iy = 0; iy < c.in; ++iy)
            for (int ix = 0; ix < c.in; ++ix)
                for (int ky = 0; ky < c.k; ++ky)
                    for (int kx = 0; kx < c.k; ++kx) {
                        const int oy = iy * c.stride - pad + ky, ox = ix * c.stride - pad + kx;
                        if (oy < 0 || oy >= c.out || ox < 0 || ox >= c.out) continue;
                        for (int o = 0; o < O; ++o)
                            for (int i = 0; i < C; ++i)
                                want[(static_cast<size_t>(oy) * c.out + ox) * O + o] +=
                                    double{image[(static_cast<size_t>(iy) * c.in + ix) * C + i]} *
                                    w[((static_cast<size_t>(o) * c.k + ky) * c.k + kx) * C + i];
                    }
        std::vector<float> wantF(want.size());
        for (size_t k = 0; k < want.size(); ++k) wantF[k] = static_cast<float>(want[k] + bias[k % O]);
        ExpectNear(outs[0], wantF, 1e-5f, label);
    }
}

// Resampling and pooling with the model's own arithmetic: bilinear resize
// (half-pixel centres, aligned corners, neither) and average pooling whose
// padding cells are not counted.
TEST(TfliteConverterTest, ResizeAndPoolingFollowTheModelsArithmetic) {
    const int H = 3, W = 5, C = 2;
    const std::vector<float> image = Random(static_cast<size_t>(H) * W * C, 21);
    auto at = [&](int y, int x, int c) { return image[(static_cast<size_t>(y) * W + x) * C + c]; };
    struct Resize {
        bool align, half;
        int outH, outW;
    };
    for (const Resize& r : {Resize{false, true, 6, 7}, Resize{true, false, 6, 7}, Resize{false, false, 7, 10},
                            Resize{false, true, 2, 3}}) {
        const std::string label = std::string("align ") + (r.align ? "1" : "0") + " half " + (r.half ? "1" : "0") +
                                  " to " + std::to_string(r.outH) + "x" + std::to_string(r.outW);
        TfliteBuilder b;
        const int x = b.activation({1, H, W, C}, "x");
        const int s = b.ints({2}, "size", {r.outH, r.outW});
        const int y = b.activation({1, r.outH, r.outW, C}, "y");
        b.op(kOpResizeBilinear, {x, s}, {y}, testing::ResizeOptions(r.align, r.half));
        b.inputs({x});
        b.outputs({y});
        ConvertedNet net;
        std::string error;
        ASSERT_TRUE(Convert(b, net, error)) << error;
        const auto outs = RunNet(net, image);
        ASSERT_EQ(outs.size(), 1u) << label;
        // Source position of an output index, and the two rows around it.
        auto source = [&](int o, int in, int out, int& lo, int& hi, float& frac) {
            const float scale = (r.align && out > 1) ? float(in - 1) / float(out - 1) : float(in) / float(out);
            const float p = r.half ? (o + 0.5f) * scale - 0.5f : o * scale;
            const float f = std::floor(p);
            lo = std::max(static_cast<int>(f), 0);
            hi = std::min(static_cast<int>(std::ceil(p)), in - 1);
            frac = p - f;
        };
        std::vector<float> want(static_cast<size_t>(r.outH) * r.outW * C);
        for (int oy = 0; oy < r.outH; ++oy)
            for (int ox = 0; ox < r.outW; ++ox) {
                int y0, y1, x0, x1;
                float dy, dx;
                source(oy, H, r.outH, y0, y1, dy);
                source(ox, W, r.outW, x0, x1, dx);
                for (int c = 0; c < C; ++c)
                    want[(static_cast<size_t>(oy) * r.outW + ox) * C + c] =
                        at(y0, x0, c) * (1 - dy) * (1 - dx) + at(y0, x1, c) * (1 - dy) * dx +
                        at(y1, x0, c) * dy * (1 - dx) + at(y1, x1, c) * dy * dx;
            }
        ExpectNear(outs[0], want, 1e-5f, label);
    }
    {
        // 3x3 windows, stride 2, SAME on 3x5: one padded column on each side.
        TfliteBuilder b;
        const int x = b.activation({1, H, W, C}, "x");
        const int y = b.activation({1, 2, 3, C}, "y");
        b.op(kOpAveragePool2D, {x}, {y}, testing::PoolOptions(kPaddingSame, 2, 2, 3, 3));
        b.inputs({x});
        b.outputs({y});
        ConvertedNet net;
        std::string error;
        ASSERT_TRUE(Convert(b, net, error)) << error;
        const auto outs = RunNet(net, image);
        ASSERT_EQ(outs.size(), 1u);
        AxisPadding ph, pw;
        ASSERT_TRUE(WindowPadding(H, 3, 2, 1, kPaddingSame, ph));
        ASSERT_TRUE(WindowPadding(W, 3, 2, 1, kPaddingSame, pw));
        for (int oy = 0; oy < 2; ++oy)
            for (int ox = 0; ox < 3; ++ox)
                for (int c = 0; c < C; ++c) {
                    double sum = 0.0;
                    int n = 0;
                    for (int iy = oy * 2 - ph.before; iy < oy * 2 - ph.before + 3; ++iy)
                        for (int ix = ox * 2 - pw.before; ix < ox * 2 - pw.before + 3; ++ix)
                            if (iy >= 0 && iy < H && ix >= 0 && ix < W) {
                                sum += at(iy, ix, c);
                                ++n;
                            }
                    ASSERT_NEAR(outs[0][(static_cast<size_t>(oy) * 3 + ox) * C + c], sum / n, 1e-6) << oy << ox << c;
                }
    }
}

// Reshapes keep the bytes and concatenations along rows join whole
// flattened blocks, as the face detector's output heads rely on.
TEST(TfliteConverterTest, ReshapeAndConcatenationKeepTheOrder) {
    TfliteBuilder b;
    const int x = b.activation({1, 2, 2, 3}, "x");
    const int w = b.floats({2, 1, 1, 3}, "w", Random(6, 30));
    const int small = b.activation({1, 2, 2, 2}, "small");
    const int flatA = b.activation({1, 12, 1}, "flatA");
    const int flatB = b.activation({1, 8, 1}, "flatB");
    const int joined = b.activation({1, 20, 1}, "joined");
    b.op(kOpConv2D, {x, w, -1}, {small}, testing::ConvOptions(kPaddingValid, 1, 1));
    b.op(kOpReshape, {x}, {flatA}, testing::ReshapeOptions({1, 12, 1}));
    b.op(kOpReshape, {small}, {flatB}, testing::ReshapeOptions({1, 8, 1}));
    b.op(kOpConcatenation, {flatA, flatB}, {joined}, testing::ConcatOptions(1));
    b.inputs({x});
    b.outputs({joined});
    ConvertedNet net;
    std::string error;
    ASSERT_TRUE(Convert(b, net, error)) << error;
    const std::vector<float> image = Random(12, 31);
    const auto outs = RunNet(net, image);
    ASSERT_EQ(outs.size(), 1u);
    ASSERT_EQ(outs[0].size(), 20u);
    std::vector<float> want = image;
    const std::vector<float> wv = Random(6, 30);
    for (int p = 0; p < 4; ++p)
        for (int o = 0; o < 2; ++o) {
            double s = 0.0;
            for (int i = 0; i < 3; ++i) s += double{image[p * 3 + i]} * wv[o * 3 + i];
            want.push_back(static_cast<float>(s));
        }
    ExpectNear(outs[0], want, 1e-6f, "joined");
}

// The element-wise operators give the model's functions, including the
// fused activations that need a layer of their own.
TEST(TfliteConverterTest, ElementwiseOperatorsGiveTheModelsFunctions) {
    struct Case {
        const char* name;
        int32_t code;
        int8_t fused;  // on an ADD of the input with itself when code is kOpAdd
        std::function<double(double)> f;
        double tol;
    };
    const auto relu6 = [](double x) { return std::min(std::max(x, 0.0), 6.0); };
    const Case cases[] = {
        {"RELU", kOpRelu, 0, [](double x) { return std::max(x, 0.0); }, 0.0},
        {"RELU6", kOpRelu6, 0, relu6, 0.0},
        // The engine's sigmoid and tanh take a fast exponential and the raw
        // reciprocal estimate (about 0.4 %) in blocks of 8; tanh doubles it.
        {"LOGISTIC", kOpLogistic, 0, [](double x) { return 1.0 / (1.0 + std::exp(-x)); }, 4e-3},
        {"TANH", kOpTanh, 0, [](double x) { return std::tanh(x); }, 8e-3},
        {"HARD_SWISH", kOpHardSwish, 0, [relu6](double x) { return x * relu6(x + 3.0) / 6.0; }, 1e-6},
        {"ADD fused RELU6", kOpAdd, kActRelu6, [relu6](double x) { return relu6(2.0 * x); }, 1e-6},
        {"ADD fused TANH", kOpAdd, kActTanh, [](double x) { return std::tanh(2.0 * x); }, 8e-3},
    };
    std::vector<float> image = Random(2 * 3 * 8, 50, -8.0f, 8.0f);
    image[0] = 0.0f;
    image[1] = -3.0f;
    image[2] = 3.0f;
    for (const Case& c : cases) {
        TfliteBuilder b;
        const int x = b.activation({1, 2, 3, 8}, "x");
        const int y = b.activation({1, 2, 3, 8}, "y");
        if (c.code == kOpAdd)
            b.op(kOpAdd, {x, x}, {y}, testing::AddOptions(c.fused));
        else
            b.op(c.code, {x}, {y});
        b.inputs({x});
        b.outputs({y});
        ConvertedNet net;
        std::string error;
        ASSERT_TRUE(Convert(b, net, error)) << c.name << ": " << error;
        const auto outs = RunNet(net, image);
        ASSERT_EQ(outs.size(), 1u) << c.name;
        for (size_t k = 0; k < image.size(); ++k) {
            const double want = c.f(image[k]);
            ASSERT_NEAR(outs[0][k], want, c.tol * std::max(1.0, std::fabs(want)) + 1e-7)
                << c.name << " of " << image[k];
        }
    }
}

// PRELU: x where x > 0, otherwise the single rounded product slope * x.  The
// engine result must equal that bit for bit on every kernel form; a zero
// result is held to its value only (the engine's sums start from +0, so a
// product that is -0 comes out as +0).
std::vector<float> PreluOf(const std::vector<float>& in, const std::vector<float>& slopes) {
    std::vector<float> out(in.size());
    for (size_t k = 0; k < in.size(); ++k) out[k] = in[k] > 0.0f ? in[k] : slopes[k % slopes.size()] * in[k];
    return out;
}

void ExpectSameBits(const std::vector<float>& got, const std::vector<float>& want, const std::vector<float>& in,
                    const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t k = 0; k < want.size(); ++k) {
        if (want[k] == 0.0f) {
            ASSERT_EQ(got[k], 0.0f) << what << " at " << k << " of " << in[k];
            continue;
        }
        uint32_t g, w;
        std::memcpy(&g, &got[k], 4);
        std::memcpy(&w, &want[k], 4);
        ASSERT_EQ(g, w) << what << " at " << k << " of " << in[k] << " gives " << got[k] << ", not " << want[k];
    }
}

TEST(TfliteConverterTest, PreluEqualsTheOperatorBitForBit) {
    enum Form { kPerChannel, kSingle, kHalfPerChannel };
    // What the PRELU reads: the input; a convolution that is also an output
    // (its values are the reference's input); or the doubled input, with the
    // PRELU's result doubled again, so that neither end is a network blob
    // that stays alive anyway.
    enum Feed { kInput, kConvolution, kBetweenSums };
    struct Case {
        const char* name;
        int channels;
        Form form;
        std::vector<int32_t> slopeShape;
        std::vector<float> slopes;  // as the model stores them (one for a single slope)
        Feed feed;
    };
    const Case cases[] = {
        {"per channel [1,1,c] on the input", 11, kPerChannel, {1, 1, 11},
         {0.25f, 1.5f, -0.75f, 0.1f, 3.0f, 2.5f, -2.0f, 0.5f, 1e-3f, 7.0f, -0.3f}, kInput},
        {"per channel [c] behind a convolution", 5, kPerChannel, {5}, {0.2f, -1.25f, 1.75f, 0.01f, 4.0f},
         kConvolution},
        {"per channel [1,1,1,c] between sums", 8, kPerChannel, {1, 1, 1, 8},
         {0.3f, 1.1f, -0.6f, 0.7f, 2.0f, -5.0f, 0.9f, 0.05f}, kBetweenSums},
        {"single slope [1]", 6, kSingle, {1}, {0.2f}, kInput},
        {"single negative slope [1,1,1]", 3, kSingle, {1, 1, 1}, {-0.4f}, kConvolution},
        {"single channel", 1, kPerChannel, {1}, {0.375f}, kInput},
        {"half slopes through DEQUANTIZE", 4, kHalfPerChannel, {4}, {0.1f, 1.3f, -0.7f, 0.125f}, kBetweenSums},
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Each channel meets every one of these values.
    const std::vector<float> edgeValues = {1.0f,   -1.0f,  0.0f,   -0.0f,    3e38f,    -3e38f,    1e30f,
                                         -1e30f, inf,    -inf,   0.1f,     -0.1f,    123.456f,  -7.25f,
                                         1e-40f, -1e-40f, 1e-45f, -1e-45f, 1.17549435e-38f, -1.17549435e-38f,
                                         2.5f,   -1e-20f};
    const int H = 4, W = 8;
    ASSERT_GE(H * W, static_cast<int>(edgeValues.size()));
    for (const Case& c : cases) {
        const int C = c.channels;
        std::vector<float> slopes = c.slopes;
        if (c.form == kHalfPerChannel)
            for (float& v : slopes) v = brevalto::floatDecompress(brevalto::floatCompress(v));
        if (c.form == kSingle) slopes.assign(static_cast<size_t>(C), c.slopes[0]);
        TfliteBuilder b;
        const int x = b.activation({1, H, W, C}, "x");
        int preluIn = x;
        const std::vector<float> cw = Random(static_cast<size_t>(C) * C, 70, -3.0f, 3.0f);
        if (c.feed == kConvolution) {
            const int w = b.floats({C, 1, 1, C}, "w", cw);
            preluIn = b.activation({1, H, W, C}, "features");
            b.op(kOpConv2D, {x, w, -1}, {preluIn}, testing::ConvOptions(kPaddingValid, 1, 1));
        } else if (c.feed == kBetweenSums) {
            preluIn = b.activation({1, H, W, C}, "doubled");
            b.op(kOpAdd, {x, x}, {preluIn}, testing::AddOptions());
        }
        int alpha;
        if (c.form == kHalfPerChannel) {
            const int a16 = b.halves(c.slopeShape, "alpha16", c.slopes);
            alpha = b.activation(c.slopeShape, "alpha");
            b.op(kOpDequantize, {a16}, {alpha});
        } else {
            alpha = b.floats(c.slopeShape, "alpha", c.slopes);
        }
        const int y = b.activation({1, H, W, C}, "y");
        b.op(kOpPrelu, {preluIn, alpha}, {y});
        b.inputs({x});
        if (c.feed == kConvolution) {
            b.outputs({preluIn, y});
        } else if (c.feed == kBetweenSums) {
            const int z = b.activation({1, H, W, C}, "z");
            b.op(kOpAdd, {y, y}, {z}, testing::AddOptions());
            b.outputs({z});
        } else {
            b.outputs({y});
        }
        ConvertedNet net;
        std::string error;
        ASSERT_TRUE(Convert(b, net, error)) << c.name << ": " << error;
        ASSERT_TRUE(VerifyConverted(net, error)) << c.name << ": " << error;
        // One engine layer of its own.
        EXPECT_NE(net.text.find("PReLU "), std::string::npos) << net.text;

        std::vector<float> image = Random(static_cast<size_t>(H) * W * C, 71, -50.0f, 50.0f);
        if (c.feed != kConvolution)
            for (size_t p = 0; p < edgeValues.size(); ++p)
                for (int ch = 0; ch < C; ++ch)
                    image[p * C + ch] = edgeValues[(p + static_cast<size_t>(ch)) % edgeValues.size()];
        for (bool portable : {false, true}) {
            brevalto::ForcePortableKernels(portable);
            const auto outs = RunNet(net, image);
            brevalto::ForcePortableKernels(false);
            const std::string label = std::string(c.name) + (portable ? " (portable)" : "");
            ASSERT_EQ(outs.size(), c.feed == kConvolution ? 2u : 1u) << label;
            std::vector<float> preluInput = c.feed == kConvolution ? outs[0] : image;
            if (c.feed == kBetweenSums)
                for (float& v : preluInput) v = v + v;
            std::vector<float> want = PreluOf(preluInput, slopes);
            if (c.feed == kBetweenSums)
                for (float& v : want) v = v + v;
            ExpectSameBits(outs.back(), want, preluInput, label);
        }
    }
}

// Slopes that are not one per channel or one for all have no counterpart in
// the engine's per-channel PReLU layer.
TEST(TfliteConverterTest, PreluRefusesSlopesItCannotMapExactly) {
    struct Case {
        const char* name;
        std::vector<int32_t> shape;
        std::vector<float> slopes;
        const char* message;
    };
    const Case cases[] = {
        {"per position", {2, 2, 4}, std::vector<float>(16, 0.25f), "16 slopes"},
        {"per row", {2, 1, 1}, {0.25f, 0.5f}, "2 slopes"},
        // As many slopes as channels, but one per position shared by the channels.
        {"per position, as many as channels", {2, 2, 1}, {0.1f, 0.2f, 0.3f, 0.4f}, "shape 2x2x1"},
    };
    for (const Case& c : cases) {
        TfliteBuilder b;
        const int x = b.activation({1, 2, 2, 4}, "x");
        const int a = b.floats(c.shape, "alpha", c.slopes);
        const int y = b.activation({1, 2, 2, 4}, "y");
        b.op(kOpPrelu, {x, a}, {y});
        b.inputs({x});
        b.outputs({y});
        ConvertedNet net;
        std::string error;
        EXPECT_FALSE(Convert(b, net, error)) << c.name << "\n" << net.text;
        EXPECT_NE(error.find("PRELU"), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

// A fused ReLU becomes the layer's own flag; a separate RELU folds into the
// layer before it when nothing else reads that layer's output, and stays a
// layer of its own otherwise.
TEST(TfliteConverterTest, FusedAndFoldedRelu) {
    const std::vector<float> w = Random(2 * 3 * 3 * 2, 11);
    const std::vector<float> bias = {0.1f, -0.2f};
    const std::vector<float> image = Random(4 * 4 * 2, 12);
    const std::vector<float> linear = ModelConv(image, 4, 4, 2, w, 2, 3, 3, 1, 1, 1, 1, 4, 4, 1, bias);
    std::vector<float> clamped = linear;
    for (float& v : clamped) v = std::max(v, 0.0f);
    ASSERT_NE(linear, clamped);

    for (int form = 0; form < 3; ++form) {
        TfliteBuilder b;
        const int x = b.activation({1, 4, 4, 2}, "x");
        const int wt = b.floats({2, 3, 3, 2}, "w", w);
        const int bt = b.floats({2}, "b", bias);
        const int conv = b.activation({1, 4, 4, 2}, "conv");
        const int relu = b.activation({1, 4, 4, 2}, "relu");
        std::vector<int> outputs = {form == 0 ? conv : relu};
        b.op(kOpConv2D, {x, wt, bt}, {conv}, testing::ConvOptions(kPaddingSame, 1, 1, form == 0 ? kActRelu : kActNone));
        if (form > 0) b.op(kOpRelu, {conv}, {relu});
        // Form 2: the convolution's own output is read as well.
        if (form == 2) outputs.push_back(conv);
        b.inputs({x});
        b.outputs(outputs);
        ConvertedNet net;
        std::string error;
        ASSERT_TRUE(Convert(b, net, error)) << error;
        EXPECT_EQ(net.layerCount, form == 2 ? 2 : 1) << form << "\n" << net.text;
        const auto outs = RunNet(net, image);
        ASSERT_EQ(outs.size(), outputs.size());
        ExpectNear(outs[0], clamped, 1e-5f, "relu form " + std::to_string(form));
        if (form == 2) ExpectNear(outs[1], linear, 1e-5f, "linear");
    }
}

// Half-float weights fed through DEQUANTIZE fold into the layer's weights;
// written as floats or as halves behind an "E" line they give the same net.
TEST(TfliteConverterTest, HalfFloatWeightsThroughDequantize) {
    const std::vector<float> w = Random(3 * 1 * 1 * 4, 13);
    const std::vector<float> bias = {0.5f, 1.5f, -2.0f};
    TfliteBuilder b;
    const int x = b.activation({1, 2, 2, 4}, "x");
    const int wh = b.halves({3, 1, 1, 4}, "w16", w);
    const int bh = b.halves({3}, "b16", bias);
    const int wf = b.activation({3, 1, 1, 4}, "w");
    const int bf = b.activation({3}, "b");
    const int y = b.activation({1, 2, 2, 3}, "y");
    b.op(kOpDequantize, {wh}, {wf});
    b.op(kOpDequantize, {bh}, {bf});
    b.op(kOpConv2D, {x, wf, bf}, {y}, testing::ConvOptions(kPaddingValid, 1, 1));
    b.inputs({x});
    b.outputs({y});
    ConvertedNet asFloat, asHalf;
    std::string error;
    ASSERT_TRUE(Convert(b, asFloat, error, false)) << error;
    ASSERT_TRUE(Convert(b, asHalf, error, true)) << error;
    EXPECT_EQ(asFloat.text.rfind("1 1 60\n", 0), 0u) << asFloat.text;
    EXPECT_EQ(asHalf.text.rfind("E\n1 1 30\n", 0), 0u) << asHalf.text;
    ASSERT_EQ(asFloat.weights.size(), 15u * 4 + 4);
    ASSERT_EQ(asHalf.weights.size(), 15u * 2 + 4);
    for (size_t k = 0; k < 12; ++k) {
        float f;
        std::memcpy(&f, asFloat.weights.data() + 4 * k, 4);
        const uint16_t h = static_cast<uint16_t>(asHalf.weights[2 * k] | asHalf.weights[2 * k + 1] << 8);
        EXPECT_EQ(h, brevalto::floatCompress(w[k])) << k;
        EXPECT_EQ(f, brevalto::floatDecompress(h)) << k;
    }
    const std::vector<float> image = Random(16, 14);
    const auto a = RunNet(asFloat, image);
    const auto c = RunNet(asHalf, image);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(a[0], c[0]);
    // The check value after the weights ties them to the text.
    std::vector<uint8_t> other = asFloat.weights;
    other.back() ^= 1;
    brevalto::Thrustor t;
    ::testing::internal::CaptureStdout();
    EXPECT_NE(t.CreateNet(asFloat.text.c_str(), reinterpret_cast<const signed char*>(other.data()),
                          static_cast<int64_t>(other.size()), asFloat.outputNames),
              0);
    ::testing::internal::GetCapturedStdout();
}

// Tensor names become blob names: cut to a bounded length, characters that
// end a token replaced, and made unique again.
TEST(TfliteConverterTest, LongAndAwkwardNamesStayUniqueAndShort) {
    const std::string fused = "model/conv 1/Relu;model/batch\\norm/FusedBatchNormV3;" + std::string(300, 'x');
    TfliteBuilder b;
    const int x = b.activation({1, 2, 2, 3}, "input image");
    std::vector<int> parts;
    for (int k = 0; k < 3; ++k) {
        const int y = b.activation({1, 2, 2, 3}, fused);
        b.op(kOpRelu, {x}, {y});
        parts.push_back(y);
    }
    const int z = b.activation({1, 2, 2, 9}, fused);
    b.op(kOpConcatenation, {parts[0], parts[1], parts[2]}, {z}, testing::ConcatOptions(3));
    b.inputs({x});
    b.outputs({z});
    ConvertedNet net;
    std::string error;
    ASSERT_TRUE(Convert(b, net, error)) << error;
    EXPECT_EQ(net.inputNames[0], "input_image");
    std::set<std::string> names;
    std::istringstream in(net.text);
    std::string line;
    while (std::getline(in, line)) {
        EXPECT_LE(line.size(), 1023u);
        EXPECT_EQ(line.find('\\'), std::string::npos) << line;
        std::istringstream words(line);
        std::string word, name;
        words >> word >> name;
        if (word == "Relu" || word == "Concat") {
            EXPECT_LE(name.size(), 70u);
            EXPECT_TRUE(names.insert(name).second) << name;
        }
    }
    EXPECT_EQ(names.size(), 4u);
    const std::vector<float> image = Random(12, 60);
    const auto outs = RunNet(net, image);
    ASSERT_EQ(outs.size(), 1u);
    for (size_t k = 0; k < 12; ++k)
        for (int part = 0; part < 3; ++part) ASSERT_EQ(outs[0][(k / 3) * 9 + part * 3 + k % 3], std::max(image[k], 0.0f));
}

// Operators, options and types without a counterpart stop the conversion
// with a message naming them.
TEST(TfliteConverterTest, RefusesWhatHasNoCounterpart) {
    using Build = std::function<void(TfliteBuilder&)>;
    struct Case {
        const char* name;
        Build build;
        const char* message;
    };
    const Case cases[] = {
        {"unknown operator", [](TfliteBuilder& b) {
             const int x = b.activation({1, 4}, "x");
             const int y = b.activation({1, 4}, "y");
             b.op(25, {x}, {y});
             b.inputs({x});
             b.outputs({y});
         }, "SOFTMAX"},
        {"unknown custom operator", [](TfliteBuilder& b) {
             const int x = b.activation({1, 4}, "x");
             const int y = b.activation({1, 4}, "y");
             b.op(kOpCustom, {x}, {y}, {}, "MaxUnpooling2D");
             b.inputs({x});
             b.outputs({y});
         }, "MaxUnpooling2D"},
        {"depth multiplier", [](TfliteBuilder& b) {
             const int x = b.activation({1, 3, 3, 2}, "x");
             const int w = b.floats({1, 1, 1, 4}, "w", Random(4, 1));
             const int y = b.activation({1, 3, 3, 4}, "y");
             b.op(kOpDepthwiseConv2D, {x, w, -1}, {y}, testing::DepthwiseOptions(kPaddingValid, 1, 1, 2));
             b.inputs({x});
             b.outputs({y});
         }, "depth multiplier 2"},
        {"broadcasting add", [](TfliteBuilder& b) {
             const int x = b.activation({1, 3, 3, 2}, "x");
             const int s = b.activation({1, 1, 1, 2}, "s");
             const int y = b.activation({1, 3, 3, 2}, "y");
             b.op(kOpMaxPool2D, {x}, {s}, testing::PoolOptions(kPaddingValid, 3, 3, 3, 3));
             b.op(kOpAdd, {x, s}, {y}, testing::AddOptions());
             b.inputs({x});
             b.outputs({y});
         }, "broadcasting"},
        {"int8 tensor", [](TfliteBuilder& b) {
             const int x = b.tensor({1, 3, 3, 2}, kTypeInt8, "x");
             const int y = b.tensor({1, 3, 3, 2}, kTypeInt8, "y");
             b.op(kOpRelu, {x}, {y});
             b.inputs({x});
             b.outputs({y});
         }, "INT8"},
        {"fused sign bit", [](TfliteBuilder& b) {
             const int x = b.activation({1, 3, 3, 2}, "x");
             const int y = b.activation({1, 3, 3, 2}, "y");
             b.op(kOpAdd, {x, x}, {y}, testing::AddOptions(kActSignBit));
             b.inputs({x});
             b.outputs({y});
         }, "fused activation 5"},
        {"declared shape differs", [](TfliteBuilder& b) {
             const int x = b.activation({1, 6, 6, 2}, "x");
             const int y = b.activation({1, 4, 4, 2}, "y");
             b.op(kOpMaxPool2D, {x}, {y}, testing::PoolOptions(kPaddingSame, 2, 2, 2, 2));
             b.inputs({x});
             b.outputs({y});
         }, "declared 1x4x4x2"},
        {"transposed bias of wrong length", [](TfliteBuilder& b) {
             const int x = b.activation({1, 3, 3, 4}, "x");
             const int w = b.floats({2, 2, 2, 4}, "w", Random(32, 3));
             const int bias = b.floats({3}, "b", {1, 2, 3});
             const int y = b.activation({1, 6, 6, 2}, "y");
             b.op(kOpCustom, {x, w, bias}, {y}, {}, "Convolution2DTransposeBias",
                  {1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0});
             b.inputs({x});
             b.outputs({y});
         }, "bias count"},
        {"short custom options", [](TfliteBuilder& b) {
             const int x = b.activation({1, 3, 3, 4}, "x");
             const int w = b.floats({2, 2, 2, 4}, "w", Random(32, 3));
             const int y = b.activation({1, 6, 6, 2}, "y");
             b.op(kOpCustom, {x, w}, {y}, {}, "Convolution2DTransposeBias", {1, 0, 0, 0});
             b.inputs({x});
             b.outputs({y});
         }, "12 expected"},
        {"channel padding too large", [](TfliteBuilder& b) {
             const int x = b.activation({1, 1, 1, 2000}, "x");
             const int p = b.ints({4, 2}, "p", {0, 0, 0, 0, 0, 0, 0, 65536});
             const int y = b.activation({1, 1, 1, 67536}, "y");
             b.op(kOpPad, {x, p}, {y});
             b.inputs({x});
             b.outputs({y});
         }, "too large"},
        {"output never computed", [](TfliteBuilder& b) {
             const int x = b.activation({1, 3, 3, 2}, "x");
             const int y = b.activation({1, 3, 3, 2}, "y");
             const int z = b.activation({1, 3, 3, 2}, "z");
             b.op(kOpRelu, {x}, {y});
             b.inputs({x});
             b.outputs({z});
         }, "not computed"},
    };
    for (const Case& c : cases) {
        TfliteBuilder b;
        c.build(b);
        ConvertedNet net;
        std::string error;
        EXPECT_FALSE(Convert(b, net, error)) << c.name << "\n" << net.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

// The tool: writes text and weights that build, refuses a damaged file and
// bad arguments with non-zero exits.
TEST(TfliteConverterTest, ToolWritesOrRefuses) {
    TfliteBuilder b;
    const int x = b.activation({1, 4, 4, 2}, "x");
    const int w = b.floats({3, 3, 3, 2}, "w", Random(54, 1));
    const int y = b.activation({1, 4, 4, 3}, "y");
    b.op(kOpConv2D, {x, w, -1}, {y}, testing::ConvOptions(kPaddingSame, 1, 1, kActRelu));
    b.inputs({x});
    b.outputs({y});
    const std::vector<uint8_t> bytes = b.build();
    const std::string dir = std::string(CALV_TEST_OUTPUT_DIR) + "/nnconvert";
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
    const std::string good = dir + "/tiny.tflite", cut = dir + "/cut.tflite";
    std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size() / 2);
    const std::string tool = NNCONVERT_PATH;
    auto run = [](const std::string& cmd) {
        const int status = std::system((cmd + " >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::remove((dir + "/tiny.txt").c_str());
    EXPECT_EQ(run(tool + " --tflite " + good + " --text " + dir + "/tiny.txt --weights " + dir + "/tiny.bin --half"),
              0);
    std::ifstream text(dir + "/tiny.txt");
    std::string first;
    std::getline(text, first);
    EXPECT_EQ(first, "E");
    EXPECT_EQ(run(tool + " --tflite " + cut + " --text " + dir + "/cut.txt --weights " + dir + "/cut.bin"), 1);
    EXPECT_EQ(run(tool + " --tflite " + dir + "/missing.tflite --container " + dir + "/m.bin"), 1);
    EXPECT_EQ(run(tool + " --tflite " + good), 2);
    EXPECT_EQ(run(tool + " --tflite " + good + " --text " + dir + "/only-text.txt"), 2);
}

}  // namespace
}  // namespace nnconvert
