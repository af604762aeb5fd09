// Input and output adapters of the converter, on tiny models written here:
// the adapted network must compute what the model computes on the input the
// module would have had to prepare itself.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "inference/core/Thrustor.h"
#include "tools/nnconvert/TfliteConverter.h"
#include "tools/nnconvert/TfliteModel.h"
#include "tools/nnconvert/testing/TfliteBuilder.h"

namespace nnconvert {
namespace {

using testing::TfliteBuilder;

constexpr int kH = 8, kW = 8, kC = 3;

std::vector<float> Random(size_t n, unsigned seed, float lo = -1.0f, float hi = 1.0f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    std::vector<float> v(n);
    for (float& x : v) x = d(rng);
    return v;
}

// input 8x8x3 -> 3x3 SAME conv (4, bias) "features" -> 1x1 conv (5) "logits";
// "features" -> 1x1 conv (2) "extra".  Three model outputs.
std::vector<uint8_t> ThreeOutputModel() {
    TfliteBuilder b;
    const int x = b.activation({1, kH, kW, kC}, "image");
    const int w1 = b.floats({4, 3, 3, kC}, "w1", Random(4 * 9 * kC, 1));
    const int b1 = b.floats({4}, "b1", Random(4, 2));
    const int f = b.activation({1, kH, kW, 4}, "features");
    b.op(kOpConv2D, {x, w1, b1}, {f}, testing::ConvOptions(kPaddingSame, 1, 1));
    const int w2 = b.floats({5, 1, 1, 4}, "w2", Random(20, 3, -2.0f, 2.0f));
    const int b2 = b.floats({5}, "b2", Random(5, 4));
    const int l = b.activation({1, kH, kW, 5}, "logits");
    b.op(kOpConv2D, {f, w2, b2}, {l}, testing::ConvOptions(kPaddingSame, 1, 1));
    const int w3 = b.floats({2, 1, 1, 4}, "w3", Random(8, 5));
    const int e = b.activation({1, kH, kW, 2}, "extra");
    b.op(kOpConv2D, {f, w3, -1}, {e}, testing::ConvOptions(kPaddingSame, 1, 1));
    b.inputs({x});
    b.outputs({f, l, e});
    return b.build();
}

bool Convert(const std::vector<uint8_t>& bytes, const ConvertOptions& options, ConvertedNet& net,
             std::string& error) {
    TfliteModel m;
    if (!ReadTfliteModel(bytes, m, error)) return false;
    return ConvertTflite(m, options, net, error);
}

struct Output {
    std::vector<float> values;  // integers as their values times 2^-fraction
    std::vector<int32_t> raw;   // integers of fixed-point outputs
    int type = 0, fraction = 0;
};

// Runs the network on input bytes; the outputs in the network's order.
std::vector<Output> RunNet(const ConvertedNet& net, const void* input, int bytes) {
    brevalto::Thrustor t;
    ::testing::internal::CaptureStdout();
    const int rc = t.CreateNet(net.text.c_str(), reinterpret_cast<const signed char*>(net.weights.data()),
                               static_cast<int64_t>(net.weights.size()), net.outputNames);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0) << printed << net.text;
    if (rc != 0) return {};
    EXPECT_EQ(t.SetInput(net.inputNames[0], input, bytes), 0);
    EXPECT_EQ(t.Inference(), 0);
    std::vector<Output> outs;
    for (const std::string& name : net.outputNames) {
        const brevalto::LayerOutput v = t.Extract(name);
        Output o;
        o.type = v.type;
        o.fraction = v.fl;
        const int64_t n = int64_t{v.num} * v.height * v.width * v.channel;
        for (int64_t i = 0; i < n; ++i) {
            if (v.type == 4) {
                o.values.push_back(static_cast<const float*>(v.data)[i]);
                continue;
            }
            const int32_t q =
                v.type == 2 ? static_cast<const int16_t*>(v.data)[i] : static_cast<const int8_t*>(v.data)[i];
            o.raw.push_back(q);
            o.values.push_back(std::ldexp(static_cast<float>(q), -v.fl));
        }
        outs.push_back(std::move(o));
    }
    return outs;
}

std::vector<Output> RunFloat(const ConvertedNet& net, const std::vector<float>& input) {
    return RunNet(net, input.data(), static_cast<int>(input.size() * sizeof(float)));
}

// Pixels a 3x3 window reaches without touching the zero padding.
bool Interior(size_t i, int channels) {
    const int p = static_cast<int>(i / channels);
    const int y = p / kW, x = p % kW;
    return y > 0 && y < kH - 1 && x > 0 && x < kW - 1;
}

// The module's integers q = pixel - 128 (or its float pixel / 256); the
// model wants scale * q + offset.  The folded network fed q must give the
// original network fed the model's values, away from the border.
TEST(ConverterAdaptersTest, FoldedScaleAndOffsetMatchTheModelAwayFromTheBorder) {
    struct Case {
        const char* name;
        int32_t type, fraction;
        float scale, offset;
    };
    const Case cases[] = {
        {"int8 q", 1, 7, 1.0f / 128.0f, 1.0f},
        {"int16 q", 2, 0, 2.0f / 255.0f, 1.0f / 255.0f},
        {"float pixel/256", 4, 0, 256.0f / 255.0f, -0.5f},
    };
    const std::vector<uint8_t> model = ThreeOutputModel();
    ConvertedNet plain;
    std::string error;
    ASSERT_TRUE(Convert(model, ConvertOptions(), plain, error)) << error;
    std::mt19937 rng(7);
    std::vector<uint8_t> pixels(kH * kW * kC);
    for (uint8_t& p : pixels) p = static_cast<uint8_t>(rng() & 255);
    for (const Case& c : cases) {
        ConvertOptions options;
        options.input.enabled = true;
        options.input.elementType = c.type;
        options.input.fraction = c.fraction;
        options.input.scale = c.scale;
        options.input.offset = c.offset;
        ConvertedNet adapted;
        ASSERT_TRUE(Convert(model, options, adapted, error)) << c.name << ": " << error;
        std::vector<int8_t> q8;
        std::vector<int16_t> q16;
        std::vector<float> qf, modelInput;
        for (uint8_t p : pixels) {
            const float q = c.type == 4 ? p / 256.0f : static_cast<float>(p - 128);
            q8.push_back(static_cast<int8_t>(p - 128));
            q16.push_back(static_cast<int16_t>(p - 128));
            qf.push_back(q);
            modelInput.push_back(c.scale * q + c.offset);
        }
        const std::vector<Output> want = RunFloat(plain, modelInput);
        const std::vector<Output> got = c.type == 1   ? RunNet(adapted, q8.data(), static_cast<int>(q8.size()))
                                        : c.type == 2 ? RunNet(adapted, q16.data(), static_cast<int>(q16.size() * 2))
                                                      : RunFloat(adapted, qf);
        ASSERT_EQ(got.size(), 3u) << c.name;
        ASSERT_EQ(want.size(), 3u) << c.name;
        for (size_t k = 0; k < 3; ++k) {
            ASSERT_EQ(got[k].values.size(), want[k].values.size()) << c.name;
            const int channels = static_cast<int>(adapted.outputShapes[k].c);
            size_t interior = 0, borderDiffers = 0;
            for (size_t i = 0; i < got[k].values.size(); ++i) {
                if (!Interior(i, channels)) {
                    borderDiffers += std::fabs(got[k].values[i] - want[k].values[i]) > 1e-4f;
                    continue;
                }
                ++interior;
                ASSERT_NEAR(got[k].values[i], want[k].values[i], 1e-5f * std::max(1.0f, std::fabs(want[k].values[i])))
                    << c.name << " output " << k << " at " << i;
            }
            EXPECT_GT(interior, 0u);
            // A non-zero offset shows at the border: the fold is not a no-op.
            EXPECT_GT(borderDiffers, 0u) << c.name << " output " << k;
        }
        // The input blob is in the module's form.
        EXPECT_EQ(adapted.inputTypes, std::vector<int32_t>{c.type}) << c.name;
    }
}

// input -> PAD (rows and columns) -> 3x3 VALID stride-2 conv, as models
// with an explicit first padding are built.
std::vector<uint8_t> PaddedModel(bool padChannels) {
    TfliteBuilder b;
    const int x = b.activation({1, kH, kW, kC}, "image");
    const int p = b.ints({4, 2}, "p", {0, 0, 1, 1, 1, 1, 0, padChannels ? 1 : 0});
    const int padded = b.activation({1, kH + 2, kW + 2, kC + (padChannels ? 1 : 0)}, "padded");
    b.op(kOpPad, {x, p}, {padded});
    const int w = b.floats({6, 3, 3, kC + (padChannels ? 1 : 0)}, "w",
                           Random(6 * 9 * (kC + (padChannels ? 1 : 0)), 41));
    const int bias = b.floats({6}, "bias", Random(6, 42));
    const int y = b.activation({1, kH / 2, kW / 2, 6}, "y");
    b.op(kOpConv2D, {padded, w, bias}, {y}, testing::ConvOptions(kPaddingValid, 2, 2));
    b.inputs({x});
    b.outputs({y});
    return b.build();
}

TEST(ConverterAdaptersTest, FoldGoesThroughAZeroPaddingOfRowsAndColumns) {
    const std::vector<uint8_t> model = PaddedModel(false);
    ConvertedNet plain, adapted;
    std::string error;
    ASSERT_TRUE(Convert(model, ConvertOptions(), plain, error)) << error;
    ConvertOptions options;
    options.input.enabled = true;
    options.input.elementType = 2;
    options.input.scale = 1.0f / 255.0f;
    options.input.offset = 128.0f / 255.0f;
    options.input.bgr = true;
    options.input.name = "data";
    ASSERT_TRUE(Convert(model, options, adapted, error)) << error;
    EXPECT_EQ(adapted.inputNames, std::vector<std::string>{"data"});
    std::mt19937 rng(9);
    std::vector<int16_t> q;
    std::vector<float> modelInput(kH * kW * kC);
    for (int i = 0; i < kH * kW * kC; ++i) {
        const int pixel = static_cast<int>(rng() & 255);
        q.push_back(static_cast<int16_t>(pixel - 128));
    }
    // The model sees RGB; the module wrote BGR.
    for (int p = 0; p < kH * kW; ++p)
        for (int c = 0; c < kC; ++c) modelInput[p * kC + c] = (q[p * kC + (kC - 1 - c)] + 128) / 255.0f;
    const std::vector<Output> want = RunFloat(plain, modelInput);
    const std::vector<Output> got = RunNet(adapted, q.data(), static_cast<int>(q.size() * 2));
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].values.size(), want[0].values.size());
    // Output (y, x) reads padded rows 2y..2y+2: only y = 0 and x = 0 touch the padding.
    for (size_t i = 0; i < got[0].values.size(); ++i) {
        const int cell = static_cast<int>(i / 6), y = cell / (kW / 2), x = cell % (kW / 2);
        if (y == 0 || x == 0) continue;
        ASSERT_NEAR(got[0].values[i], want[0].values[i], 1e-5f * std::max(1.0f, std::fabs(want[0].values[i])))
            << "at " << i;
    }
}

TEST(ConverterAdaptersTest, BgrFedNetworkEqualsTheRgbOriginalOnSwappedInput) {
    const std::vector<uint8_t> model = ThreeOutputModel();
    ConvertedNet plain, bgr;
    std::string error;
    ASSERT_TRUE(Convert(model, ConvertOptions(), plain, error)) << error;
    ConvertOptions options;
    options.input.enabled = true;
    options.input.bgr = true;
    ASSERT_TRUE(Convert(model, options, bgr, error)) << error;
    const std::vector<float> rgb = Random(kH * kW * kC, 11);
    std::vector<float> swapped(rgb.size());
    for (size_t p = 0; p < rgb.size(); p += 3) {
        swapped[p] = rgb[p + 2];
        swapped[p + 1] = rgb[p + 1];
        swapped[p + 2] = rgb[p];
    }
    const std::vector<Output> want = RunFloat(plain, rgb);
    const std::vector<Output> got = RunFloat(bgr, swapped);
    const std::vector<Output> unswapped = RunFloat(bgr, rgb);
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k)
        for (size_t i = 0; i < want[k].values.size(); ++i)
            ASSERT_NEAR(got[k].values[i], want[k].values[i], 1e-5f * std::max(1.0f, std::fabs(want[k].values[i])))
                << "output " << k << " at " << i;
    // Fed RGB, the BGR network differs: the permutation is real.
    EXPECT_NE(unswapped[0].values, want[0].values);
}

float Sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

// Output steps against a reference built from the plain network's floats:
// fixed-point results within one step of value * 2^fraction, saturated.
// The engine's sigmoid is an estimate (about 1e-3): the integers are held to
// one step of the same adapter's float output, and that float to 4e-3 of
// the exact sigmoid.
TEST(ConverterAdaptersTest, KeptOutputsAreGatheredSigmoidCappedAndCast) {
    struct Case {
        const char* name;
        std::vector<int32_t> gather;
        bool sigmoid;
        int32_t type, fraction;
        float scale;  // applied to the logits in the model (to reach saturation)
    };
    const Case cases[] = {
        {"gather sigmoid int16", {4, 0, 2, 2}, true, 2, 12, 1.0f},
        {"sigmoid int8", {}, true, 1, 7, 1.0f},  // 1.0 * 128 saturates to 127
        {"gather int8 saturating", {1, 3}, false, 1, 6, 1.0f},
        {"gather float", {3}, false, 4, 0, 1.0f},
        {"int16 raw", {}, false, 2, 10, 1.0f},
    };
    const std::vector<uint8_t> model = ThreeOutputModel();
    ConvertedNet plain;
    std::string error;
    ASSERT_TRUE(Convert(model, ConvertOptions(), plain, error)) << error;
    const std::vector<float> input = Random(kH * kW * kC, 21, -4.0f, 4.0f);
    const std::vector<Output> ref = RunFloat(plain, input);
    ASSERT_EQ(ref.size(), 3u);
    const std::vector<float>& logits = ref[1].values;
    for (const Case& c : cases) {
        ConvertOptions options;
        OutputAdapter a;
        a.name = "logits";
        a.rename = "heat";
        a.gather = c.gather;
        a.sigmoid = c.sigmoid;
        a.castType = c.type;
        a.fraction = c.fraction;
        options.outputs = {a};
        ConvertedNet net;
        ASSERT_TRUE(Convert(model, options, net, error)) << c.name << ": " << error;
        ASSERT_EQ(net.outputNames, std::vector<std::string>{"heat"}) << c.name;
        // What only "extra" needed is gone.
        EXPECT_EQ(net.text.find("extra"), std::string::npos) << c.name << "\n" << net.text;
        ASSERT_TRUE(VerifyConverted(net, error)) << c.name << ": " << error;
        const std::vector<Output> got = RunFloat(net, input);
        ASSERT_EQ(got.size(), 1u) << c.name;
        std::vector<float> engineFloat;
        if (c.type != 4) {
            ConvertOptions asFloat = options;
            asFloat.outputs[0].castType = 4;
            ConvertedNet floatNet;
            ASSERT_TRUE(Convert(model, asFloat, floatNet, error)) << error;
            engineFloat = RunFloat(floatNet, input).at(0).values;
        }
        std::vector<int32_t> channels = c.gather;
        if (channels.empty())
            for (int32_t k = 0; k < 5; ++k) channels.push_back(k);
        const size_t pixels = kH * kW;
        ASSERT_EQ(got[0].values.size(), pixels * channels.size()) << c.name;
        EXPECT_EQ(got[0].type, c.type) << c.name;
        if (c.type != 4) {
            EXPECT_EQ(got[0].fraction, c.fraction) << c.name;
        }
        const double lo = c.type == 1 ? -128 : -32768, hi = c.type == 1 ? 127 : 32767;
        for (size_t p = 0; p < pixels; ++p)
            for (size_t j = 0; j < channels.size(); ++j) {
                float v = logits[p * 5 + static_cast<size_t>(channels[j])];
                if (c.sigmoid) v = Sigmoid(v);
                const size_t at = p * channels.size() + j;
                if (c.type == 4) {
                    ASSERT_NEAR(got[0].values[at], v, 1e-5f) << c.name << " at " << at;
                    continue;
                }
                ASSERT_NEAR(engineFloat.at(at), v, c.sigmoid ? 4e-3f : 1e-5f) << c.name << " at " << at;
                const double want =
                    std::min(hi, std::max(lo, std::ldexp(static_cast<double>(engineFloat[at]), c.fraction)));
                ASSERT_LE(std::fabs(got[0].raw[at] - want), 1.0) << c.name << " at " << at << " value " << v;
            }
    }
}

TEST(ConverterAdaptersTest, KeepingAndRenamingWithoutStepsKeepsTheValues) {
    const std::vector<uint8_t> model = ThreeOutputModel();
    ConvertedNet plain, kept;
    std::string error;
    ASSERT_TRUE(Convert(model, ConvertOptions(), plain, error)) << error;
    ConvertOptions options;
    OutputAdapter extra, features;
    extra.name = "extra";
    features.name = "features";
    features.rename = "f";
    options.outputs = {extra, features};
    ASSERT_TRUE(Convert(model, options, kept, error)) << error;
    EXPECT_EQ(kept.outputNames, (std::vector<std::string>{"extra", "f"}));
    EXPECT_EQ(kept.text.find("logits"), std::string::npos) << kept.text;
    const std::vector<float> input = Random(kH * kW * kC, 31);
    const std::vector<Output> want = RunFloat(plain, input), got = RunFloat(kept, input);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].values, want[2].values);
    EXPECT_EQ(got[1].values, want[0].values);
}

// Tensors named like numbers or layer keywords: renaming an output across
// the layers' tokens must not touch the numbers and words of other layers.
TEST(ConverterAdaptersTest, OutputsNamedLikeNumbersOrKeywordsAdaptSafely) {
    TfliteBuilder b;
    const int x = b.activation({1, 4, 4, 3}, "4");
    const int w = b.floats({2, 1, 1, 3}, "0", Random(6, 51));
    const int y = b.activation({1, 4, 4, 2}, "MAX");
    b.op(kOpConv2D, {x, w, -1}, {y}, testing::ConvOptions(kPaddingSame, 1, 1));
    const int z = b.activation({1, 4, 4, 2}, "1");
    b.op(kOpLogistic, {y}, {z});
    b.inputs({x});
    b.outputs({y, z});
    const std::vector<uint8_t> model = b.build();
    ConvertedNet plain;
    std::string error;
    ASSERT_TRUE(Convert(model, ConvertOptions(), plain, error)) << error;
    const std::vector<float> input = Random(4 * 4 * 3, 52);
    const std::vector<Output> want = RunFloat(plain, input);
    ASSERT_EQ(want.size(), 2u);
    for (const char* name : {"MAX", "1"}) {
        ConvertOptions options;
        OutputAdapter a;
        a.name = name;
        a.gather = {1, 0};
        a.castType = 2;
        a.fraction = 8;
        options.outputs = {a};
        ConvertedNet net;
        ASSERT_TRUE(Convert(model, options, net, error)) << name << ": " << error;
        ASSERT_TRUE(VerifyConverted(net, error)) << name << ": " << error << "\n" << net.text;
        // The convolution's numbers are untouched by the rename.
        EXPECT_NE(net.text.find(" 2 1 1 1 1 0 0 0 0 4 0 4 0 4 0 "), std::string::npos) << name << "\n" << net.text;
        const std::vector<Output> got = RunFloat(net, input);
        ASSERT_EQ(got.size(), 1u);
        const std::vector<float>& ref = want[std::string(name) == "MAX" ? 0 : 1].values;
        for (size_t p = 0; p < 16; ++p)
            for (size_t j = 0; j < 2; ++j)
                ASSERT_LE(std::fabs(got[0].raw[p * 2 + j] - std::ldexp(ref[p * 2 + (1 - j)], 8)), 1.0f) << name;
    }
}

// The linear steps in double over per-pixel channel vectors.
std::vector<double> ApplySteps(const std::vector<double>& in, size_t pixels, const std::vector<LinearStep>& steps) {
    std::vector<double> cur = in;
    for (const LinearStep& step : steps) {
        const size_t inC = cur.size() / pixels, outC = static_cast<size_t>(step.outputs);
        std::vector<double> next(pixels * outC);
        for (size_t p = 0; p < pixels; ++p)
            for (size_t o = 0; o < outC; ++o) {
                double sum = step.bias[o];
                for (size_t k = 0; k < inC; ++k) sum += double{step.matrix[o * inC + k]} * cur[p * inC + k];
                next[p * outC + o] = sum;
            }
        cur = std::move(next);
    }
    return cur;
}

// The same steps with every value's magnitude: a bound for float rounding.
std::vector<double> MagnitudeSteps(const std::vector<double>& in, size_t pixels, std::vector<LinearStep> steps) {
    std::vector<double> abs = in;
    for (double& v : abs) v = std::fabs(v);
    for (LinearStep& step : steps) {
        for (float& v : step.matrix) v = std::fabs(v);
        for (float& v : step.bias) v = std::fabs(v);
    }
    return ApplySteps(abs, pixels, steps);
}

LinearStep RandomStep(int32_t outputs, size_t inputs, unsigned seed) {
    LinearStep step;
    step.outputs = outputs;
    step.matrix = Random(static_cast<size_t>(outputs) * inputs, seed);
    step.bias = Random(static_cast<size_t>(outputs), seed + 1, -2.0f, 2.0f);
    return step;
}

// A mesh-sized output: 1404 channels (468 points of 3 coordinates).  A few
// hundred of them picked with repeats and mixed by linear steps must convert
// into lines the engine reads, and give the steps applied to the picked
// channels of the plain network.
TEST(ConverterAdaptersTest, GatherBeforeALinearStepServesAWideOutput) {
    constexpr int kWide = 1404, kIn = 8, kPixels = 4;
    TfliteBuilder b;
    const int x = b.activation({1, 2, 2, kIn}, "image");
    const int w = b.floats({kWide, 1, 1, kIn}, "w", Random(static_cast<size_t>(kWide) * kIn, 81, -2.0f, 2.0f));
    const int bias = b.floats({kWide}, "b", Random(kWide, 82, -3.0f, 3.0f));
    const int mesh = b.activation({1, 2, 2, kWide}, "mesh");
    b.op(kOpConv2D, {x, w, bias}, {mesh}, testing::ConvOptions(kPaddingValid, 1, 1));
    b.inputs({x});
    b.outputs({mesh});
    const std::vector<uint8_t> model = b.build();

    // 318 picks: both ends, a run of one channel, neighbours, and random ones.
    std::vector<int32_t> gather = {0, kWide - 1, 7, 7, 7, 8, 6, kWide - 1, 700, 0};
    std::mt19937 rng(83);
    while (gather.size() < 318) gather.push_back(static_cast<int32_t>(rng() % kWide));
    const size_t picked = gather.size();

    struct Case {
        const char* name;
        std::vector<LinearStep> steps;
        int32_t castType, fraction;
    };
    const Case cases[] = {
        {"one step of 212 outputs", {RandomStep(212, picked, 84)}, 4, 0},
        {"two steps, then int16", {RandomStep(40, picked, 86), RandomStep(3, 40, 88)}, 2, 4},
    };
    ConvertedNet plain;
    std::string error;
    ASSERT_TRUE(Convert(model, ConvertOptions(), plain, error)) << error;
    const std::vector<float> input = Random(static_cast<size_t>(kPixels) * kIn, 89);
    const std::vector<Output> raw = RunFloat(plain, input);
    ASSERT_EQ(raw.size(), 1u);
    ASSERT_EQ(raw[0].values.size(), static_cast<size_t>(kPixels) * kWide);
    std::vector<double> gathered;
    for (size_t p = 0; p < kPixels; ++p)
        for (int32_t g : gather) gathered.push_back(raw[0].values[p * kWide + static_cast<size_t>(g)]);

    for (const Case& c : cases) {
        ConvertOptions options;
        OutputAdapter a;
        a.name = "mesh";
        a.rename = "fc_landmark";
        a.gather = gather;
        a.linear = c.steps;
        a.castType = c.castType;
        a.fraction = c.fraction;
        options.outputs = {a};
        ConvertedNet net;
        ASSERT_TRUE(Convert(model, options, net, error)) << c.name << ": " << error;
        ASSERT_TRUE(VerifyConverted(net, error)) << c.name << ": " << error;
        ASSERT_EQ(net.outputNames, std::vector<std::string>{"fc_landmark"}) << c.name;
        size_t longest = 0, start = 0;
        for (size_t end; (end = net.text.find('\n', start)) != std::string::npos; start = end + 1)
            longest = std::max(longest, end - start);
        EXPECT_LE(longest, 1023u) << c.name;

        const std::vector<Output> got = RunFloat(net, input);
        ASSERT_EQ(got.size(), 1u) << c.name;
        const std::vector<double> want = ApplySteps(gathered, kPixels, c.steps);
        const std::vector<double> scale = MagnitudeSteps(gathered, kPixels, c.steps);
        ASSERT_EQ(got[0].values.size(), want.size()) << c.name;
        for (size_t i = 0; i < want.size(); ++i) {
            // Float sums of a few hundred terms, then (for integers) one step.
            const double tol = 1e-5 * scale[i] + (c.castType == 4 ? 0.0 : std::ldexp(1.0, -c.fraction));
            ASSERT_NEAR(got[0].values[i], want[i], tol) << c.name << " at " << i;
        }
    }
}

// On a narrow output the folded gather must give what slicing gives; with a
// sigmoid between gather and linear step nothing is folded, and the steps
// still read the squashed picked channels.  The reference is the same
// adapter without its linear steps, run in the engine, with the steps
// applied in double.
TEST(ConverterAdaptersTest, LinearStepsReadTheGatheredChannelsWithOrWithoutSigmoid) {
    struct Case {
        const char* name;
        std::vector<int32_t> gather;
        bool sigmoid;
        std::vector<LinearStep> steps;
    };
    const std::vector<int32_t> picks = {4, 0, 2, 2, 1, 4, 4};
    const Case cases[] = {
        {"folded, repeats summed", picks, false, {RandomStep(3, picks.size(), 91)}},
        {"folded, single channel", {3}, false, {RandomStep(2, 1, 93), RandomStep(4, 2, 95)}},
        {"sigmoid between", picks, true, {RandomStep(3, picks.size(), 97)}},
        {"sigmoid between, then a second step", {1, 1, 0}, true, {RandomStep(5, 3, 99), RandomStep(2, 5, 101)}},
    };
    const std::vector<uint8_t> model = ThreeOutputModel();
    const std::vector<float> input = Random(kH * kW * kC, 103, -4.0f, 4.0f);
    const size_t pixels = kH * kW;
    for (const Case& c : cases) {
        OutputAdapter a;
        a.name = "logits";
        a.rename = "mixed";
        a.gather = c.gather;
        a.sigmoid = c.sigmoid;
        ConvertOptions pickOnly;
        pickOnly.outputs = {a};
        a.linear = c.steps;
        ConvertOptions options;
        options.outputs = {a};
        ConvertedNet reference, net;
        std::string error;
        ASSERT_TRUE(Convert(model, pickOnly, reference, error)) << c.name << ": " << error;
        ASSERT_TRUE(Convert(model, options, net, error)) << c.name << ": " << error;
        ASSERT_TRUE(VerifyConverted(net, error)) << c.name << ": " << error;
        const std::vector<Output> ref = RunFloat(reference, input);
        const std::vector<Output> got = RunFloat(net, input);
        ASSERT_EQ(ref.size(), 1u) << c.name;
        ASSERT_EQ(got.size(), 1u) << c.name;
        ASSERT_EQ(ref[0].values.size(), pixels * c.gather.size()) << c.name;
        const std::vector<double> picked(ref[0].values.begin(), ref[0].values.end());
        const std::vector<double> want = ApplySteps(picked, pixels, c.steps);
        const std::vector<double> scale = MagnitudeSteps(picked, pixels, c.steps);
        ASSERT_EQ(got[0].values.size(), want.size()) << c.name;
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_NEAR(got[0].values[i], want[i], 1e-5 * scale[i]) << c.name << " at " << i;
    }
}

// A detector's two heads as such models end them: input 8x8x3 -> 3x3 SAME
// conv (4, bias) "box_map" -> RESHAPE [1, 128, 2] "boxes"; input -> 1x1
// conv (2) "score_map" -> RESHAPE [1, 128, 1] "scores".  The maps are inner
// tensors; only the flattened lists are model outputs.
const std::vector<float> kBoxW = Random(4 * 9 * kC, 61);
const std::vector<float> kBoxB = Random(4, 62);
const std::vector<float> kScoreW = Random(2 * kC, 63, -2.0f, 2.0f);

std::vector<uint8_t> DetectorModel() {
    TfliteBuilder b;
    const int x = b.activation({1, kH, kW, kC}, "image");
    const int wb = b.floats({4, 3, 3, kC}, "w_box", kBoxW);
    const int bb = b.floats({4}, "b_box", kBoxB);
    const int boxMap = b.activation({1, kH, kW, 4}, "box_map");
    b.op(kOpConv2D, {x, wb, bb}, {boxMap}, testing::ConvOptions(kPaddingSame, 1, 1));
    const int boxes = b.activation({1, kH * kW * 2, 2}, "boxes");
    b.op(kOpReshape, {boxMap}, {boxes}, testing::ReshapeOptions({1, kH * kW * 2, 2}));
    const int ws = b.floats({2, 1, 1, kC}, "w_score", kScoreW);
    const int scoreMap = b.activation({1, kH, kW, 2}, "score_map");
    b.op(kOpConv2D, {x, ws, -1}, {scoreMap}, testing::ConvOptions(kPaddingSame, 1, 1));
    const int scores = b.activation({1, kH * kW * 2, 1}, "scores");
    b.op(kOpReshape, {scoreMap}, {scores}, testing::ReshapeOptions({1, kH * kW * 2, 1}));
    b.inputs({x});
    b.outputs({boxes, scores});
    return b.build();
}

// "box_map" of an h x w frame in double: the 3x3 SAME convolution.
std::vector<double> BoxMapRef(const std::vector<float>& in, int h, int w) {
    std::vector<double> out(static_cast<size_t>(h) * w * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int o = 0; o < 4; ++o) {
                double s = kBoxB[static_cast<size_t>(o)];
                for (int ky = 0; ky < 3; ++ky)
                    for (int kx = 0; kx < 3; ++kx) {
                        const int iy = y + ky - 1, ix = x + kx - 1;
                        if (iy < 0 || iy >= h || ix < 0 || ix >= w) continue;
                        for (int c = 0; c < kC; ++c)
                            s += double{kBoxW[((static_cast<size_t>(o) * 3 + ky) * 3 + kx) * kC + c]} *
                                 in[(static_cast<size_t>(iy) * w + ix) * kC + c];
                    }
                out[(static_cast<size_t>(y) * w + x) * 4 + o] = s;
            }
    return out;
}

OutputAdapter Keep(const char* name, const char* rename = "") {
    OutputAdapter a;
    a.name = name;
    a.rename = rename;
    return a;
}

// An inner map kept as it stands: the plain conversion's blob of that name,
// bit for bit, and nothing of the heads that only the dropped lists need.
TEST(ConverterAdaptersTest, InnerTensorIsKeptWithOnlyTheLayersItNeeds) {
    const std::vector<uint8_t> model = DetectorModel();
    ConvertedNet plain;
    std::string error;
    ASSERT_TRUE(Convert(model, ConvertOptions(), plain, error)) << error;
    // The plain network shows its inner maps when asked for them.
    ConvertedNet plainInner = plain;
    plainInner.outputNames = {"box_map", "score_map"};
    const std::vector<float> input = Random(kH * kW * kC, 64);
    const std::vector<Output> inner = RunFloat(plainInner, input);
    ASSERT_EQ(inner.size(), 2u);
    ASSERT_EQ(inner[0].values.size(), static_cast<size_t>(kH * kW * 4));

    struct Case {
        const char* name;
        std::vector<OutputAdapter> keep;
        std::vector<std::string> names;
        std::vector<int> from;  // the plain inner blob each output equals
        std::vector<const char*> gone;
    };
    const Case cases[] = {
        {"one map", {Keep("box_map")}, {"box_map"}, {0}, {"Reshape", "score_map", "boxes", "scores"}},
        {"one map renamed", {Keep("box_map", "loc")}, {"loc"}, {0}, {"Reshape", "box_map", "score"}},
        {"both maps, in another order", {Keep("score_map", "conf"), Keep("box_map")}, {"conf", "box_map"}, {1, 0},
         {"Reshape", "boxes", "scores"}},
    };
    for (const Case& c : cases) {
        ConvertOptions options;
        options.outputs = c.keep;
        ConvertedNet net;
        ASSERT_TRUE(Convert(model, options, net, error)) << c.name << ": " << error;
        ASSERT_TRUE(VerifyConverted(net, error)) << c.name << ": " << error;
        EXPECT_EQ(net.outputNames, c.names) << c.name;
        for (const char* word : c.gone) EXPECT_EQ(net.text.find(word), std::string::npos) << c.name << "\n" << net.text;
        const std::vector<Output> got = RunFloat(net, input);
        ASSERT_EQ(got.size(), c.from.size()) << c.name;
        for (size_t k = 0; k < got.size(); ++k) {
            const int32_t channels = c.from[k] == 0 ? 4 : 2;
            EXPECT_EQ(net.outputShapes[k], (Shape4{1, kH, kW, channels})) << c.name;
            EXPECT_EQ(got[k].values, inner[static_cast<size_t>(c.from[k])].values) << c.name << " output " << k;
        }
    }
}

// An inner map with steps of its own while the list flattened from it is
// kept too: the map's raw blob is renamed under the reshape that reads it,
// and the list keeps the plain values.
TEST(ConverterAdaptersTest, InnerTensorWithStepsBesideTheOutputFlattenedFromIt) {
    const std::vector<uint8_t> model = DetectorModel();
    ConvertedNet plain;
    std::string error;
    ASSERT_TRUE(Convert(model, ConvertOptions(), plain, error)) << error;
    ConvertedNet plainInner = plain;
    plainInner.outputNames.push_back("box_map");
    const std::vector<float> input = Random(kH * kW * kC, 65, -3.0f, 3.0f);
    const std::vector<Output> want = RunFloat(plainInner, input);
    ASSERT_EQ(want.size(), 3u);

    ConvertOptions options;
    OutputAdapter map = Keep("box_map");
    map.gather = {3, 0};
    map.castType = 2;
    map.fraction = 8;
    options.outputs = {map, Keep("boxes")};
    ConvertedNet net;
    ASSERT_TRUE(Convert(model, options, net, error)) << error;
    ASSERT_TRUE(VerifyConverted(net, error)) << error;
    EXPECT_EQ(net.outputNames, (std::vector<std::string>{"box_map", "boxes"}));
    EXPECT_EQ(net.outputTypes, (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(net.text.find("score"), std::string::npos) << net.text;
    const std::vector<Output> got = RunFloat(net, input);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].values, want[0].values);
    ASSERT_EQ(got[0].raw.size(), static_cast<size_t>(kH * kW * 2));
    for (size_t p = 0; p < static_cast<size_t>(kH * kW); ++p)
        for (size_t j = 0; j < 2; ++j) {
            const double v = std::ldexp(double{want[2].values[p * 4 + (j == 0 ? 3 : 0)]}, 8);
            ASSERT_LE(std::fabs(got[0].raw[p * 2 + j] - v), 1.0) << "at " << p << "," << j;
        }
}

// A ReLU folds into the layer before it, which leaves no blob of the
// values before the ReLU; kept, that tensor must still hold them.
TEST(ConverterAdaptersTest, TensorBeforeAFoldableReluCanBeKept) {
    TfliteBuilder b;
    const int x = b.activation({1, 4, 4, kC}, "image");
    const std::vector<float> w = Random(2 * kC, 67, -2.0f, 2.0f), bias = Random(2, 68);
    const int wt = b.floats({2, 1, 1, kC}, "w", w);
    const int bt = b.floats({2}, "b", bias);
    const int pre = b.activation({1, 4, 4, 2}, "pre");
    b.op(kOpConv2D, {x, wt, bt}, {pre}, testing::ConvOptions(kPaddingValid, 1, 1));
    const int post = b.activation({1, 4, 4, 2}, "post");
    b.op(kOpRelu, {pre}, {post});
    b.inputs({x});
    b.outputs({post});
    const std::vector<uint8_t> model = b.build();
    const std::vector<float> input = Random(16 * kC, 69, -2.0f, 2.0f);
    std::vector<double> want;
    for (size_t p = 0; p < 16; ++p)
        for (size_t o = 0; o < 2; ++o) {
            double sum = bias[o];
            for (size_t c = 0; c < kC; ++c) sum += double{w[o * kC + c]} * input[p * kC + c];
            want.push_back(sum);
        }
    ASSERT_LT(*std::min_element(want.begin(), want.end()), 0.0);

    struct Case {
        const char* name;
        std::vector<OutputAdapter> keep;
        std::vector<bool> relu;  // per output: the ReLU's values
    };
    const Case cases[] = {
        {"the model output alone", {Keep("post")}, {true}},
        {"the tensor before it", {Keep("pre")}, {false}},
        {"both", {Keep("post"), Keep("pre", "raw_scores")}, {true, false}},
    };
    for (const Case& c : cases) {
        ConvertOptions options;
        options.outputs = c.keep;
        ConvertedNet net;
        std::string error;
        ASSERT_TRUE(Convert(model, options, net, error)) << c.name << ": " << error;
        ASSERT_TRUE(VerifyConverted(net, error)) << c.name << ": " << error;
        const std::vector<Output> got = RunFloat(net, input);
        ASSERT_EQ(got.size(), c.relu.size()) << c.name;
        for (size_t k = 0; k < got.size(); ++k) {
            ASSERT_EQ(got[k].values.size(), want.size()) << c.name;
            for (size_t i = 0; i < want.size(); ++i)
                ASSERT_NEAR(got[k].values[i], c.relu[k] ? std::max(want[i], 0.0) : want[i], 1e-5)
                    << c.name << " output " << k << " at " << i;
        }
    }
}

// No fixed reshape follows a kept map, so the network takes other frame
// sizes; the plain conversion, whose reshapes are fixed, does not.
TEST(ConverterAdaptersTest, KeptInnerTensorFollowsAnotherFrameSize) {
    const std::vector<uint8_t> model = DetectorModel();
    ConvertedNet net, plain;
    std::string error;
    ASSERT_TRUE(Convert(model, ConvertOptions(), plain, error)) << error;
    ConvertOptions options;
    options.outputs = {Keep("box_map", "loc")};
    ASSERT_TRUE(Convert(model, options, net, error)) << error;
    brevalto::Thrustor t;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(t.CreateNet(net.text.c_str(), reinterpret_cast<const signed char*>(net.weights.data()),
                          static_cast<int64_t>(net.weights.size()), net.outputNames),
              0);
    ::testing::internal::GetCapturedStdout();
    struct Size {
        int w, h;
        bool viaList;  // ThrustorReInferShape rather than the member
    };
    for (const Size size : {Size{12, 6, false}, Size{5, 3, true}, Size{kW, kH, false}}) {
        if (size.viaList) {
            ASSERT_EQ(brevalto::ThrustorReInferShape(&t, {{size.w, size.h}}), 0) << size.w << "x" << size.h;
        } else {
            ASSERT_EQ(t.ReInferShape(size.w, size.h), 0) << size.w << "x" << size.h;
        }
        const std::vector<float> frame = Random(static_cast<size_t>(size.w) * size.h * kC, 66 + size.w);
        ASSERT_EQ(t.SetInput(net.inputNames[0], frame.data(), static_cast<int>(frame.size() * sizeof(float))), 0);
        ASSERT_EQ(t.Inference(), 0);
        const brevalto::LayerOutput v = t.Extract("loc");
        ASSERT_NE(v.data, nullptr);
        EXPECT_EQ((Shape4{v.num, v.height, v.width, v.channel}), (Shape4{1, size.h, size.w, 4}));
        const std::vector<double> want = BoxMapRef(frame, size.h, size.w);
        const float* got = static_cast<const float*>(v.data);
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_NEAR(got[i], want[i], 1e-5 * std::max(1.0, std::fabs(want[i])))
                << size.w << "x" << size.h << " at " << i;
    }

    brevalto::Thrustor fixed;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(fixed.CreateNet(plain.text.c_str(), reinterpret_cast<const signed char*>(plain.weights.data()),
                              static_cast<int64_t>(plain.weights.size()), plain.outputNames),
              0);
    const int rc = fixed.ReInferShape(12, 6);
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(rc, 0);
}

// input 4x4x4 -> 1x1 conv of the identity "maps": the output holds the
// input's values exactly, so a frame can put zeros, negatives and
// subnormals into any channel.
constexpr int kMapSide = 4, kMapC = 4, kMapPixels = kMapSide * kMapSide;

std::vector<uint8_t> IdentityModel() {
    TfliteBuilder b;
    const int x = b.activation({1, kMapSide, kMapSide, kMapC}, "image");
    std::vector<float> eye(kMapC * kMapC, 0.0f);
    for (int c = 0; c < kMapC; ++c) eye[static_cast<size_t>(c) * kMapC + c] = 1.0f;
    const int w = b.floats({kMapC, 1, 1, kMapC}, "eye", eye);
    const int y = b.activation({1, kMapSide, kMapSide, kMapC}, "maps");
    b.op(kOpConv2D, {x, w, -1}, {y}, testing::ConvOptions(kPaddingValid, 1, 1));
    b.inputs({x});
    b.outputs({y});
    return b.build();
}

// Every channel meets every awkward value once, at different pixels.
std::vector<float> AwkwardFrame() {
    const float fmin = std::numeric_limits<float>::min();
    const float awkward[kMapPixels] = {0.0f,     -0.0f, -1.0f, -1e30f, fmin / 4, fmin,  fmin * 2, 1e-30f,
                                       1e-3f,    0.5f,  1.0f,  2.718f, 10.0f,    1e10f, 1e30f,    -fmin / 8};
    std::vector<float> frame(kMapPixels * kMapC);
    for (int p = 0; p < kMapPixels; ++p)
        for (int c = 0; c < kMapC; ++c) frame[static_cast<size_t>(p) * kMapC + c] = awkward[(p + 5 * c) % kMapPixels];
    return frame;
}

LinearStep StepOf(int32_t outputs, std::vector<float> matrix, std::vector<float> bias) {
    LinearStep step;
    step.outputs = outputs;
    step.matrix = std::move(matrix);
    step.bias = std::move(bias);
    return step;
}

// Logarithms of chosen channels, appended after all channels.  The
// reference is the same adapter without its log, linear and cast steps, run
// in the engine; the appended logarithms (below the smallest normal float
// as that float) and the linear steps are then applied in double.
TEST(ConverterAdaptersTest, LogChannelsAreAppendedFlooredAndReadByLinearSteps) {
    const float fmin = std::numeric_limits<float>::min();
    struct Case {
        const char* name;
        std::vector<int32_t> gather;
        bool sigmoid;
        std::vector<int32_t> log;
        std::vector<LinearStep> steps;
        int32_t castType, fraction;
        bool half;
    };
    const Case cases[] = {
        {"one channel", {}, false, {2}, {}, 4, 0, false},
        {"every channel, one twice", {}, false, {3, 0, 1, 2, 0}, {}, 4, 0, false},
        {"indices after a gather", {3, 1, 3}, false, {2, 0, 1}, {}, 4, 0, false},
        {"after a sigmoid", {}, true, {0, 3}, {}, 4, 0, false},
        {"gather, log, linear: no fold", {2, 0}, false, {1}, {RandomStep(3, 3, 111)}, 4, 0, false},
        // The log of a zero or a negative is weighted by zero: -inf would make NaN.
        {"linear step that ignores the log",
         {},
         false,
         {0},
         {StepOf(2, {1, 0, 0, 0, 0, 0, 0, 0, -2, 0}, {0.5f, 0})},
         4,
         0,
         false},
        {"two linear steps after logs", {0, 1}, false, {0, 1}, {RandomStep(3, 4, 113), RandomStep(2, 3, 115)}, 4, 0,
         false},
        {"log then int16", {}, false, {1}, {}, 2, 8, false},
        {"half-float weights", {}, false, {0, 2}, {}, 4, 0, true},
    };
    const std::vector<uint8_t> model = IdentityModel();
    const std::vector<float> frame = AwkwardFrame();
    for (const Case& c : cases) {
        OutputAdapter a;
        a.name = "maps";
        a.rename = "anchors";
        a.gather = c.gather;
        a.sigmoid = c.sigmoid;
        ConvertOptions refOptions;
        refOptions.outputs = {a};
        a.logChannels = c.log;
        a.linear = c.steps;
        a.castType = c.castType;
        a.fraction = c.fraction;
        ConvertOptions options;
        options.halfWeights = c.half;
        options.outputs = {a};
        ConvertedNet reference, net;
        std::string error;
        ASSERT_TRUE(Convert(model, refOptions, reference, error)) << c.name << ": " << error;
        ASSERT_TRUE(Convert(model, options, net, error)) << c.name << ": " << error;
        ASSERT_TRUE(VerifyConverted(net, error)) << c.name << ": " << error;
        const size_t gathered = c.gather.empty() ? kMapC : c.gather.size();
        const size_t width = c.steps.empty() ? gathered + c.log.size() : static_cast<size_t>(c.steps.back().outputs);
        EXPECT_EQ(net.outputShapes[0], (Shape4{1, kMapSide, kMapSide, static_cast<int32_t>(width)})) << c.name;

        const std::vector<Output> ref = RunFloat(reference, frame);
        ASSERT_EQ(ref.size(), 1u) << c.name;
        ASSERT_EQ(ref[0].values.size(), kMapPixels * gathered) << c.name;
        std::vector<double> withLog;
        size_t floored = 0;
        for (size_t p = 0; p < kMapPixels; ++p) {
            const float* px = &ref[0].values[p * gathered];
            withLog.insert(withLog.end(), px, px + gathered);
            for (int32_t k : c.log) {
                const float v = px[static_cast<size_t>(k)];
                floored += !(v >= fmin);
                withLog.push_back(std::log(static_cast<double>(std::max(v, fmin))));
            }
        }
        if (!c.sigmoid) {
            EXPECT_GT(floored, 0u) << c.name;  // the frame reaches the floor
        }
        const std::vector<double> want = ApplySteps(withLog, kMapPixels, c.steps);
        const std::vector<double> scale = MagnitudeSteps(withLog, kMapPixels, c.steps);
        const std::vector<Output> got = RunFloat(net, frame);
        ASSERT_EQ(got.size(), 1u) << c.name;
        ASSERT_EQ(got[0].values.size(), want.size()) << c.name;
        EXPECT_EQ(got[0].type, c.castType) << c.name;
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_TRUE(std::isfinite(got[0].values[i])) << c.name << " at " << i;
            if (c.castType != 4) {
                const double lo = c.castType == 1 ? -128 : -32768, hi = c.castType == 1 ? 127 : 32767;
                const double q = std::min(hi, std::max(lo, std::ldexp(want[i], c.fraction)));
                ASSERT_LE(std::fabs(got[0].raw[i] - q), 1.0) << c.name << " at " << i;
                continue;
            }
            ASSERT_NEAR(got[0].values[i], want[i], 1e-6 * std::max(1.0, scale[i])) << c.name << " at " << i;
        }
    }
}

// The floor is the smallest normal float: log(0) and log(-1) read as
// about -87.34, and the channels that are not logged pass untouched.
TEST(ConverterAdaptersTest, LogOfZeroOrNegativeIsTheLogOfTheSmallestNormalFloat) {
    const std::vector<uint8_t> model = IdentityModel();
    ConvertOptions options;
    OutputAdapter a;
    a.name = "maps";
    a.logChannels = {0};
    options.outputs = {a};
    ConvertedNet net;
    std::string error;
    ASSERT_TRUE(Convert(model, options, net, error)) << error;
    const float floor = std::log(std::numeric_limits<float>::min());
    EXPECT_NEAR(floor, -87.3365f, 1e-3f);
    const struct {
        float in, log;
    } cases[] = {
        {0.0f, floor}, {-0.0f, floor}, {-1.0f, floor}, {-1e30f, floor}, {1e-40f, floor}, {1.0f, 0.0f},
        {std::exp(2.0f), 2.0f},
    };
    for (const auto& c : cases) {
        std::vector<float> frame(kMapPixels * kMapC, 3.0f);
        for (int p = 0; p < kMapPixels; ++p) frame[static_cast<size_t>(p) * kMapC] = c.in;
        const std::vector<Output> got = RunFloat(net, frame);
        ASSERT_EQ(got.size(), 1u);
        ASSERT_EQ(got[0].values.size(), static_cast<size_t>(kMapPixels * (kMapC + 1)));
        for (int p = 0; p < kMapPixels; ++p) {
            const float* px = &got[0].values[static_cast<size_t>(p) * (kMapC + 1)];
            EXPECT_EQ(px[1], 3.0f) << c.in;
            EXPECT_NEAR(px[kMapC], c.log, 1e-5f) << c.in;
        }
    }
}

// Constant outputs stored as integers hold value * 2^fraction, truncated
// toward zero and saturated to the type, and report their type and
// fraction; float ones stay as given.  They come after the kept outputs.
TEST(ConverterAdaptersTest, ConstantOutputsCastToFixedPoint) {
    struct Case {
        const char* name;
        int32_t type, fraction;
        std::vector<float> values;
        std::vector<int32_t> raw;
    };
    const Case cases[] = {
        {"int8, no fraction", 1, 0, {1.7f, -1.7f, 0.99f, -0.99f, 200.0f, -200.0f, 127.9f, -128.5f},
         {1, -1, 0, 0, 127, -128, 127, -128}},
        {"int8, fraction 7", 1, 7, {0.5f, -0.5f, 1.0f, -1.0f, 0.999f, 0.00390625f},
         {64, -64, 127, -128, 127, 0}},
        {"int16, fraction 8", 2, 8, {1.7f, -1.7f, 127.5f, 200.0f, -200.0f, 0.001f},
         {435, -435, 32640, 32767, -32768, 0}},
        {"int16, fraction 15", 2, 15, {0.25f, -1.0f, 1.0f, -0.75f}, {8192, -32768, 32767, -24576}},
        {"int16, fraction 0", 2, 0, {32767.9f, -32768.9f, 70000.0f, -3.99f}, {32767, -32768, 32767, -3}},
    };
    const std::vector<uint8_t> model = ThreeOutputModel();
    const std::vector<float> input = Random(kH * kW * kC, 71);
    for (const Case& c : cases) {
        ConvertOptions options;
        options.outputs = {Keep("extra")};
        ConvertOptions::Constant fixed, plain;
        fixed.name = "anchors_fixed";
        fixed.values = c.values;
        fixed.castType = c.type;
        fixed.fraction = c.fraction;
        plain.name = "anchors";
        plain.values = c.values;
        options.constants = {fixed, plain};
        ConvertedNet net;
        std::string error;
        ASSERT_TRUE(Convert(model, options, net, error)) << c.name << ": " << error;
        ASSERT_TRUE(VerifyConverted(net, error)) << c.name << ": " << error;
        EXPECT_EQ(net.outputNames, (std::vector<std::string>{"extra", "anchors_fixed", "anchors"})) << c.name;
        EXPECT_EQ(net.outputTypes, (std::vector<int32_t>{4, c.type, 4})) << c.name;
        const int32_t n = static_cast<int32_t>(c.values.size());
        EXPECT_EQ(net.outputShapes[1], (Shape4{1, 1, 1, n})) << c.name;
        const std::vector<Output> got = RunFloat(net, input);
        ASSERT_EQ(got.size(), 3u) << c.name;
        EXPECT_EQ(got[1].type, c.type) << c.name;
        EXPECT_EQ(got[1].fraction, c.fraction) << c.name;
        EXPECT_EQ(got[1].raw, c.raw) << c.name;
        EXPECT_EQ(got[2].values, c.values) << c.name;

        // The integers stay one pixel of the same values on other frame sizes.
        brevalto::Thrustor t;
        ::testing::internal::CaptureStdout();
        ASSERT_EQ(t.CreateNet(net.text.c_str(), reinterpret_cast<const signed char*>(net.weights.data()),
                              static_cast<int64_t>(net.weights.size()), net.outputNames),
                  0);
        ::testing::internal::GetCapturedStdout();
        for (const int side : {3, 17}) {
            ASSERT_EQ(t.ReInferShape(side, side + 2), 0) << c.name << " " << side;
            const std::vector<float> frame(static_cast<size_t>(side) * (side + 2) * kC, -5.0f);
            ASSERT_EQ(t.SetInput(net.inputNames[0], frame.data(), static_cast<int>(frame.size() * sizeof(float))), 0);
            ASSERT_EQ(t.Inference(), 0);
            const brevalto::LayerOutput v = t.Extract("anchors_fixed");
            ASSERT_EQ(v.type, c.type) << c.name;
            EXPECT_EQ((Shape4{v.num, v.height, v.width, v.channel}), (Shape4{1, 1, 1, n})) << c.name << " " << side;
            std::vector<int32_t> raw;
            for (int32_t i = 0; i < n; ++i)
                raw.push_back(c.type == 1 ? static_cast<const int8_t*>(v.data)[i]
                                          : static_cast<const int16_t*>(v.data)[i]);
            EXPECT_EQ(raw, c.raw) << c.name << " " << side;
        }
    }
}

// What cannot be folded or kept exactly is refused with a message.
TEST(ConverterAdaptersTest, RefusesWhatItCannotAdaptExactly) {
    // input -> LOGISTIC -> conv: the first layer is not a convolution.
    TfliteBuilder nb;
    const int x = nb.activation({1, 4, 4, 3}, "image");
    const int s = nb.activation({1, 4, 4, 3}, "squashed");
    nb.op(kOpLogistic, {x}, {s});
    const int w = nb.floats({2, 1, 1, 3}, "w", Random(6, 1));
    const int y = nb.activation({1, 4, 4, 2}, "y");
    nb.op(kOpConv2D, {s, w, -1}, {y}, testing::ConvOptions(kPaddingSame, 1, 1));
    nb.inputs({x});
    nb.outputs({y});
    const std::vector<uint8_t> notConv = nb.build();
    // input read by two convolutions.
    TfliteBuilder tb;
    const int x2 = tb.activation({1, 4, 4, 3}, "image");
    const int wa = tb.floats({2, 1, 1, 3}, "wa", Random(6, 2));
    const int wb = tb.floats({2, 1, 1, 3}, "wb", Random(6, 3));
    const int ya = tb.activation({1, 4, 4, 2}, "ya");
    const int yb = tb.activation({1, 4, 4, 2}, "yb");
    tb.op(kOpConv2D, {x2, wa, -1}, {ya}, testing::ConvOptions(kPaddingSame, 1, 1));
    tb.op(kOpConv2D, {x2, wb, -1}, {yb}, testing::ConvOptions(kPaddingSame, 1, 1));
    tb.inputs({x2});
    tb.outputs({ya, yb});
    const std::vector<uint8_t> twoReaders = tb.build();
    const std::vector<uint8_t> three = ThreeOutputModel();
    const std::vector<uint8_t> padsChannels = PaddedModel(true);

    ConvertOptions folding;
    folding.input.enabled = true;
    folding.input.scale = 2.0f;
    auto keep = [](const char* name, std::vector<int32_t> gather = {}, int32_t type = 4, const char* rename = "") {
        ConvertOptions o;
        OutputAdapter a;
        a.name = name;
        a.gather = std::move(gather);
        a.castType = type;
        a.rename = rename;
        o.outputs = {a};
        return o;
    };
    ConvertOptions zeroScale = folding;
    zeroScale.input.scale = 0.0f;
    ConvertOptions badType = folding;
    badType.input.elementType = 3;
    ConvertOptions twice = keep("logits");
    twice.outputs.push_back(twice.outputs[0]);
    const std::vector<uint8_t> detector = DetectorModel();
    // The input blob the converter casts or resizes is still no tensor the
    // model computes: kept, it would hold the module's values.
    ConvertOptions castInput = keep("image");
    castInput.input.enabled = true;
    castInput.input.elementType = 1;
    castInput.input.scale = 1.0f / 128.0f;
    const std::vector<uint8_t> paddedModel = PaddedModel(false);
    ConvertOptions paddedKept = folding;
    paddedKept.outputs = {Keep("padded")};
    ConvertOptions resizedInput = keep("image");
    resizedInput.inputHeight = 4;
    resizedInput.inputWidth = 6;
    ConvertOptions innerTwice = keep("box_map");
    innerTwice.outputs.push_back(Keep("box_map", "again"));
    // An adapter on "logits" (5 channels) changed by `change`.
    auto adapt = [](const std::function<void(OutputAdapter&)>& change) {
        ConvertOptions o;
        OutputAdapter a = Keep("logits");
        change(a);
        o.outputs = {a};
        return o;
    };
    auto constant = [](int32_t type, int32_t fraction) {
        ConvertOptions o;
        ConvertOptions::Constant c;
        c.name = "anchors";
        c.values = {1.0f, 2.0f};
        c.castType = type;
        c.fraction = fraction;
        o.constants = {c};
        return o;
    };
    struct Case {
        const char* name;
        const std::vector<uint8_t>* model;
        ConvertOptions options;
        const char* message;
    };
    const Case cases[] = {
        {"first layer not a convolution", &notConv, folding, "folds only into a convolution"},
        {"input read twice", &twoReaders, folding, "2 read it"},
        {"padding of channels before the convolution", &padsChannels, folding, "pads rows and columns"},
        {"zero scale", &three, zeroScale, "scale must be finite and non-zero"},
        {"unknown input type", &three, badType, "input element type 3"},
        {"unknown output", &three, keep("nothing"), "no output or computed tensor named \"nothing\""},
        {"gather past the channels", &three, keep("logits", {0, 5}), "gather index 5 is outside its 5 channels"},
        {"negative gather index", &three, keep("logits", {-1}), "gather index -1"},
        {"unknown cast type", &three, keep("logits", {}, 3), "cast type 3"},
        {"rename onto another blob", &three, keep("logits", {}, 4, "features"), "already the name of another blob"},
        {"rename with a blank", &three, keep("logits", {}, 4, "a b"), "blank or control character"},
        {"output listed twice", &three, twice, "listed twice"},
        {"weight tensor", &detector, keep("w_box"), "no output or computed tensor named \"w_box\""},
        {"model input", &detector, keep("image"), "no output or computed tensor named \"image\""},
        {"model input behind our int8 cast", &three, castInput, "no output or computed tensor named \"image\""},
        {"model input behind our resize", &detector, resizedInput, "no output or computed tensor named \"image\""},
        {"padded input before the folding convolution", &paddedModel, paddedKept,
         "holds the module's values, not the model's"},
        {"inner tensor listed twice", &detector, innerTwice, "\"box_map\" is listed twice"},
        {"log channel past the gathered channels", &three,
         adapt([](OutputAdapter& a) { a.gather = {4, 0}; a.logChannels = {1, 2}; }),
         "log channel 2 is outside its 2 channels"},
        {"log channel past the channels", &three, adapt([](OutputAdapter& a) { a.logChannels = {5}; }),
         "log channel 5 is outside its 5 channels"},
        {"negative log channel", &three, adapt([](OutputAdapter& a) { a.logChannels = {-1}; }), "log channel -1 "},
        {"linear step blind to the logs", &three,
         adapt([](OutputAdapter& a) {
             a.gather = {0, 1};
             a.logChannels = {1};
             a.linear = {StepOf(1, {1, 1}, {0})};
         }),
         "needs 1 rows of 3 values"},
        {"output fraction above 15", &three, adapt([](OutputAdapter& a) { a.castType = 2; a.fraction = 16; }),
         "fraction length 16 is outside 0..15"},
        {"negative output fraction", &three, adapt([](OutputAdapter& a) { a.castType = 1; a.fraction = -1; }),
         "fraction length -1 is outside 0..15"},
        {"constant cast type 3", &three, constant(3, 0), "\"anchors\": cast type 3 is not 1, 2 or 4"},
        {"constant cast type 0", &three, constant(0, 0), "cast type 0 is not 1, 2 or 4"},
        {"constant fraction above 15", &three, constant(2, 16), "\"anchors\": fraction length 16 is outside 0..15"},
        {"negative constant fraction", &three, constant(1, -1), "fraction length -1 is outside 0..15"},
    };
    for (const Case& c : cases) {
        ConvertedNet net;
        std::string error;
        EXPECT_FALSE(Convert(*c.model, c.options, net, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

TEST(ConverterAdaptersTest, ToolTakesTheAdaptersOrExitsNonZero) {
    const std::vector<uint8_t> bytes = ThreeOutputModel();
    const std::string dir = std::string(CALV_TEST_OUTPUT_DIR) + "/nnconvert";
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
    const std::string model = dir + "/three.tflite";
    std::ofstream(model, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::string tool = std::string(NNCONVERT_PATH) + " --tflite " + model + " --text " + dir +
                             "/adapted.txt --weights " + dir + "/adapted.bin";
    auto run = [](const std::string& cmd) {
        const int status = std::system((cmd + " >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run(tool + " --input-form int16 --input-scale 0.0078125 --input-offset 1 --bgr --input-name data"
                         " --keep logits"
                         " --rename heat --gather 4,0 --sigmoid --cast int16 --output-fl 12"),
              0);
    std::ifstream text(dir + "/adapted.txt");
    const std::string written((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find("DataV2 data 1 8 8 3 2 0 0"), std::string::npos) << written;
    EXPECT_NE(written.find(" heat 2 12"), std::string::npos) << written;
    EXPECT_EQ(run(tool + " --keep nothing"), 1);
    EXPECT_EQ(run(tool + " --keep logits --gather 0,9"), 1);
    EXPECT_EQ(run(tool + " --keep logits --gather 0,x"), 2);
    EXPECT_EQ(run(tool + " --keep logits --cast int16 --output-fl 4 --container " + dir + "/c.bin --container-half"),
              2);
    EXPECT_EQ(run(tool + " --bgr"), 2);  // a colour order without an input form
    EXPECT_EQ(run(tool + " --sigmoid"), 2);  // an output step without --keep
}

}  // namespace
}  // namespace nnconvert
