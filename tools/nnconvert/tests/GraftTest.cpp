// Grafts: one JSON file sets the adapters and adds an input resize, linear
// steps on outputs and constant outputs.  Each network is checked against a
// plain float reference of the tiny model it was grafted onto.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "inference/core/Thrustor.h"
#include "tools/nnconvert/GraftFile.h"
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

constexpr int kH = 8, kW = 8, kC = 3;
const std::vector<float> kW1 = Random(2 * kC, 11, -2.0f, 2.0f);
const std::vector<float> kB1 = Random(2, 12);

// input 8x8x3 -> 1x1 conv (2, bias) "logits" -> LOGISTIC "prob".  A 1x1
// convolution keeps the reference a per-pixel formula.
std::vector<uint8_t> PixelModel() {
    TfliteBuilder b;
    const int x = b.activation({1, kH, kW, kC}, "image");
    const int w = b.floats({2, 1, 1, kC}, "w", kW1);
    const int bias = b.floats({2}, "b", kB1);
    const int l = b.activation({1, kH, kW, 2}, "logits");
    b.op(kOpConv2D, {x, w, bias}, {l}, testing::ConvOptions(kPaddingSame, 1, 1));
    const int p = b.activation({1, kH, kW, 2}, "prob");
    b.op(kOpLogistic, {l}, {p});
    b.inputs({x});
    b.outputs({l, p});
    return b.build();
}

// The model's logits of one pixel.
void Logits(const float* px, float out[2]) {
    for (int o = 0; o < 2; ++o) {
        double s = kB1[o];
        for (int c = 0; c < kC; ++c) s += double{kW1[o * kC + c]} * px[c];
        out[o] = static_cast<float>(s);
    }
}

bool Graft(const std::string& json, ConvertedNet& net, std::string& error) {
    ConvertOptions options;
    if (!ParseGraft(json, options, error)) return false;
    TfliteModel m;
    const std::vector<uint8_t> bytes = PixelModel();
    return ReadTfliteModel(bytes, m, error) && ConvertTflite(m, options, net, error) && VerifyConverted(net, error);
}

// Runs the network on float input; every output as floats.
std::vector<std::vector<float>> RunGraft(const ConvertedNet& net, const std::vector<float>& input) {
    brevalto::Thrustor t;
    ::testing::internal::CaptureStdout();
    const int rc = t.CreateNet(net.text.c_str(), reinterpret_cast<const signed char*>(net.weights.data()),
                               static_cast<int64_t>(net.weights.size()), net.outputNames);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0) << printed << net.text;
    if (rc != 0) return {};
    EXPECT_EQ(t.SetInput(net.inputNames[0], input.data(), static_cast<int>(input.size() * sizeof(float))), 0);
    EXPECT_EQ(t.Inference(), 0);
    std::vector<std::vector<float>> outs;
    for (const std::string& name : net.outputNames) {
        const brevalto::LayerOutput v = t.Extract(name);
        EXPECT_EQ(v.type, 4) << name;
        const float* d = static_cast<const float*>(v.data);
        outs.emplace_back(d, d + int64_t{v.num} * v.height * v.width * v.channel);
    }
    return outs;
}

// Bilinear resize with half-pixel centres and clamped edges, interleaved.
std::vector<float> ResizeRef(const std::vector<float>& in, int ih, int iw, int c, int oh, int ow) {
    std::vector<float> out(static_cast<size_t>(oh) * ow * c);
    auto axis = [](int d, int in, int out, int& k0, int& k1, float& f) {
        float s = (d + 0.5f) * in / out - 0.5f;
        s = std::max(s, 0.0f);
        k0 = std::min(static_cast<int>(s), in - 1);
        k1 = std::min(k0 + 1, in - 1);
        f = s - k0;
    };
    for (int y = 0; y < oh; ++y) {
        int y0, y1;
        float fy;
        axis(y, ih, oh, y0, y1, fy);
        for (int x = 0; x < ow; ++x) {
            int x0, x1;
            float fx;
            axis(x, iw, ow, x0, x1, fx);
            for (int k = 0; k < c; ++k) {
                auto at = [&](int yy, int xx) { return in[(static_cast<size_t>(yy) * iw + xx) * c + k]; };
                const float top = at(y0, x0) * (1 - fx) + at(y0, x1) * fx;
                const float bottom = at(y1, x0) * (1 - fx) + at(y1, x1) * fx;
                out[(static_cast<size_t>(y) * ow + x) * c + k] = top * (1 - fy) + bottom * fy;
            }
        }
    }
    return out;
}

TEST(GraftTest, GraftEqualsTheSameAdaptersGivenDirectly) {
    const std::string json = R"({
      "input": {"form": "int16", "scale": 0.0078125, "offset": 1, "bgr": true, "name": "data"},
      "outputs": [{"keep": "logits", "rename": "heat", "gather": [1, 0], "sigmoid": true,
                   "cast": "int16", "fraction": 12}]
    })";
    ConvertOptions fromGraft, direct;
    std::string error;
    ASSERT_TRUE(ParseGraft(json, fromGraft, error)) << error;
    direct.input.enabled = true;
    direct.input.elementType = 2;
    direct.input.scale = 0.0078125f;
    direct.input.offset = 1.0f;
    direct.input.bgr = true;
    direct.input.name = "data";
    OutputAdapter a;
    a.name = "logits";
    a.rename = "heat";
    a.gather = {1, 0};
    a.sigmoid = true;
    a.castType = 2;
    a.fraction = 12;
    direct.outputs = {a};
    TfliteModel m;
    const std::vector<uint8_t> bytes = PixelModel();
    ASSERT_TRUE(ReadTfliteModel(bytes, m, error)) << error;
    ConvertedNet g, d;
    ASSERT_TRUE(ConvertTflite(m, fromGraft, g, error)) << error;
    ASSERT_TRUE(ConvertTflite(m, direct, d, error)) << error;
    EXPECT_EQ(g.text, d.text);
    EXPECT_EQ(g.weights, d.weights);
}

// (1 - p, p) from the model's probability channel: the matting network's form.
TEST(GraftTest, LinearStepsFollowTheSigmoidInOrder) {
    const std::string json = R"({
      "outputs": [{"keep": "logits", "rename": "nn_3", "gather": [1], "sigmoid": true,
                   "linear": [{"matrix": [[-1], [1]], "bias": [1, 0]},
                              {"matrix": [[2, 0], [0.5, 0.5], [0, 0]], "bias": [0, 0, 3]}]}]
    })";
    ConvertedNet net;
    std::string error;
    ASSERT_TRUE(Graft(json, net, error)) << error;
    ASSERT_EQ(net.outputNames, std::vector<std::string>{"nn_3"});
    EXPECT_EQ(net.outputShapes[0], (Shape4{1, kH, kW, 3}));
    const std::vector<float> input = Random(kH * kW * kC, 21);
    const auto outs = RunGraft(net, input);
    ASSERT_EQ(outs.size(), 1u);
    for (int i = 0; i < kH * kW; ++i) {
        float l[2];
        Logits(&input[static_cast<size_t>(i) * kC], l);
        const float p = 1.0f / (1.0f + std::exp(-l[1]));
        const float* o = &outs[0][static_cast<size_t>(i) * 3];
        EXPECT_NEAR(o[0], 2 * (1 - p), 8e-3f) << i;  // the engine's sigmoid is a close approximation
        EXPECT_NEAR(o[1], 0.5f, 1e-5f) << i;  // the two channels of the first step add up to 1
        EXPECT_NEAR(o[2], 3.0f, 1e-6f) << i;
    }
}

// The network takes 4 x 6 frames, resizes them to the model's 8 x 8 and
// gives one output back at 4 x 6 and one at the model's size.
TEST(GraftTest, InputResizeAndResizeBackMatchABilinearReference) {
    const std::string json = R"({
      "input": {"size": [4, 6]},
      "outputs": [{"keep": "logits", "resize": true}, {"keep": "prob"}]
    })";
    ConvertedNet net;
    std::string error;
    ASSERT_TRUE(Graft(json, net, error)) << error;
    EXPECT_EQ(net.inputShapes[0], (Shape4{1, 4, 6, kC}));
    EXPECT_EQ(net.outputShapes[0], (Shape4{1, 4, 6, 2}));
    EXPECT_EQ(net.outputShapes[1], (Shape4{1, kH, kW, 2}));
    const std::vector<float> input = Random(4 * 6 * kC, 31);
    const std::vector<float> resized = ResizeRef(input, 4, 6, kC, kH, kW);
    std::vector<float> logits(kH * kW * 2), prob(kH * kW * 2);
    for (int i = 0; i < kH * kW; ++i) {
        Logits(&resized[static_cast<size_t>(i) * kC], &logits[static_cast<size_t>(i) * 2]);
        for (int k = 0; k < 2; ++k) prob[i * 2 + k] = 1.0f / (1.0f + std::exp(-logits[i * 2 + k]));
    }
    const std::vector<float> back = ResizeRef(logits, kH, kW, 2, 4, 6);
    const auto outs = RunGraft(net, input);
    ASSERT_EQ(outs.size(), 2u);
    ASSERT_EQ(outs[0].size(), back.size());
    for (size_t i = 0; i < back.size(); ++i) EXPECT_NEAR(outs[0][i], back[i], 1e-4f) << i;
    ASSERT_EQ(outs[1].size(), prob.size());
    for (size_t i = 0; i < prob.size(); ++i) EXPECT_NEAR(outs[1][i], prob[i], 4e-3f) << i;  // a table sigmoid
}

// The fold still holds behind the resize: bilinear weights add up to one.
TEST(GraftTest, FoldedOffsetSurvivesTheInputResize) {
    const std::string json = R"({
      "input": {"form": "float", "scale": 0.5, "offset": 0.25, "size": [4, 4]},
      "outputs": [{"keep": "logits"}]
    })";
    ConvertedNet net;
    std::string error;
    ASSERT_TRUE(Graft(json, net, error)) << error;
    const std::vector<float> input = Random(4 * 4 * kC, 41);
    std::vector<float> resized = ResizeRef(input, 4, 4, kC, kH, kW);
    const auto outs = RunGraft(net, input);
    ASSERT_EQ(outs.size(), 1u);
    for (int i = 0; i < kH * kW; ++i) {
        float px[kC], l[2];
        for (int c = 0; c < kC; ++c) px[c] = 0.5f * resized[static_cast<size_t>(i) * kC + c] + 0.25f;
        Logits(px, l);
        EXPECT_NEAR(outs[0][static_cast<size_t>(i) * 2], l[0], 1e-4f) << i;
        EXPECT_NEAR(outs[0][static_cast<size_t>(i) * 2 + 1], l[1], 1e-4f) << i;
    }
}

TEST(GraftTest, ConstantOutputsHoldTheirValuesWhateverTheFrame) {
    const std::string json = R"({
      "input": {"form": "int8", "name": "data", "scale": 0.01},
      "outputs": [{"keep": "prob", "rename": "nn_3"}],
      "constants": [{"name": "prob_cls", "values": [0, 1]}, {"name": "flags", "values": [-2.5, 0, 7]}]
    })";
    ConvertedNet net;
    std::string error;
    ASSERT_TRUE(Graft(json, net, error)) << error;
    ASSERT_EQ(net.outputNames, (std::vector<std::string>{"nn_3", "prob_cls", "flags"}));
    EXPECT_EQ(net.outputShapes[1], (Shape4{1, 1, 1, 2}));
    EXPECT_EQ(net.outputShapes[2], (Shape4{1, 1, 1, 3}));
    brevalto::Thrustor t;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(t.CreateNet(net.text.c_str(), reinterpret_cast<const signed char*>(net.weights.data()),
                          static_cast<int64_t>(net.weights.size()), net.outputNames),
              0);
    ::testing::internal::GetCapturedStdout();
    // Whatever size the network is reshaped to, the constants stay one pixel.
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{kW, kH}, Size{20, 12}, Size{3, 5}}) {
        ASSERT_EQ(t.ReInferShape(size.w, size.h), 0) << size.w << "x" << size.h;
        const int fill = size.w == kW ? 127 : size.w == 20 ? -128 : 0;
        const std::vector<int8_t> frame(static_cast<size_t>(size.w) * size.h * kC, static_cast<int8_t>(fill));
        ASSERT_EQ(t.SetInput("data", frame.data(), static_cast<int>(frame.size())), 0);
        ASSERT_EQ(t.Inference(), 0);
        const brevalto::LayerOutput cls = t.Extract("prob_cls");
        const brevalto::LayerOutput flags = t.Extract("flags");
        ASSERT_EQ(cls.type, 4);
        EXPECT_EQ(int64_t{cls.num} * cls.height * cls.width * cls.channel, 2) << size.w << "x" << size.h;
        const float* c = static_cast<const float*>(cls.data);
        const float* f = static_cast<const float*>(flags.data);
        EXPECT_EQ(c[0], 0.0f) << fill;
        EXPECT_EQ(c[1], 1.0f) << fill;
        EXPECT_EQ(f[0], -2.5f) << fill;
        EXPECT_EQ(f[1], 0.0f) << fill;
        EXPECT_EQ(f[2], 7.0f) << fill;
    }
}

// "log" lists channels whose logarithms are appended; constants take a
// "cast" and "fraction" as outputs do.  The graft must give the very
// network the same adapters give when set directly.
TEST(GraftTest, LogAndConstantCastsEqualTheSameAdaptersGivenDirectly) {
    const std::string json = R"({
      "outputs": [{"keep": "logits", "rename": "bbox", "gather": [1, 0, 1], "log": [2, 1],
                   "linear": [{"matrix": [[1, 0, 0, 0, 0], [0, 0, 0, 1, 0], [0, 0, 0, 0, -1]],
                               "bias": [0, -2.5, 0.25]}],
                   "cast": "int8", "fraction": 5}],
      "constants": [{"name": "cls32", "values": [8, -8, 3.99], "cast": "int8", "fraction": 3},
                    {"name": "half", "values": [0.5, -1], "cast": "int16", "fraction": 15},
                    {"name": "plain", "values": [2.5]}]
    })";
    ConvertOptions fromGraft, direct;
    std::string error;
    ASSERT_TRUE(ParseGraft(json, fromGraft, error)) << error;
    OutputAdapter a;
    a.name = "logits";
    a.rename = "bbox";
    a.gather = {1, 0, 1};
    a.logChannels = {2, 1};
    LinearStep step;
    step.outputs = 3;
    step.matrix = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, -1};
    step.bias = {0, -2.5f, 0.25f};
    a.linear = {step};
    a.castType = 1;
    a.fraction = 5;
    direct.outputs = {a};
    ConvertOptions::Constant cls, half, plain;
    cls.name = "cls32";
    cls.values = {8, -8, 3.99f};
    cls.castType = 1;
    cls.fraction = 3;
    half.name = "half";
    half.values = {0.5f, -1};
    half.castType = 2;
    half.fraction = 15;
    plain.name = "plain";
    plain.values = {2.5f};
    direct.constants = {cls, half, plain};
    ASSERT_EQ(fromGraft.outputs.size(), 1u);
    EXPECT_EQ(fromGraft.outputs[0].logChannels, a.logChannels);
    ASSERT_EQ(fromGraft.constants.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(fromGraft.constants[k].castType, direct.constants[k].castType) << k;
        EXPECT_EQ(fromGraft.constants[k].fraction, direct.constants[k].fraction) << k;
    }
    TfliteModel m;
    const std::vector<uint8_t> bytes = PixelModel();
    ASSERT_TRUE(ReadTfliteModel(bytes, m, error)) << error;
    ConvertedNet g, d;
    ASSERT_TRUE(ConvertTflite(m, fromGraft, g, error)) << error;
    ASSERT_TRUE(ConvertTflite(m, direct, d, error)) << error;
    EXPECT_EQ(g.text, d.text);
    EXPECT_EQ(g.weights, d.weights);
    ASSERT_TRUE(VerifyConverted(g, error)) << error;
    EXPECT_EQ(g.outputNames, (std::vector<std::string>{"bbox", "cls32", "half", "plain"}));
    EXPECT_EQ(g.outputTypes, (std::vector<int32_t>{1, 1, 2, 4}));
    EXPECT_EQ(g.outputShapes[0], (Shape4{1, kH, kW, 3}));

    brevalto::Thrustor t;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(t.CreateNet(g.text.c_str(), reinterpret_cast<const signed char*>(g.weights.data()),
                          static_cast<int64_t>(g.weights.size()), g.outputNames),
              0);
    ::testing::internal::GetCapturedStdout();
    const std::vector<float> input = Random(kH * kW * kC, 51);
    ASSERT_EQ(t.SetInput(g.inputNames[0], input.data(), static_cast<int>(input.size() * sizeof(float))), 0);
    ASSERT_EQ(t.Inference(), 0);
    const brevalto::LayerOutput c8 = t.Extract("cls32"), c16 = t.Extract("half"), box = t.Extract("bbox");
    ASSERT_EQ(c8.type, 1);
    EXPECT_EQ(c8.fl, 3);
    const int8_t* q8 = static_cast<const int8_t*>(c8.data);
    EXPECT_EQ(std::vector<int>(q8, q8 + 3), (std::vector<int>{64, -64, 31}));
    ASSERT_EQ(c16.type, 2);
    EXPECT_EQ(c16.fl, 15);
    const int16_t* q16 = static_cast<const int16_t*>(c16.data);
    EXPECT_EQ(std::vector<int>(q16, q16 + 2), (std::vector<int>{16384, -32768}));
    // Columns: logits 1, 0, 1, then the logarithms of gathered channels 2
    // and 1 (logits 1 and 0).  Floored at about -87.34, the logarithms of
    // negative logits saturate the integers but never wrap them.
    ASSERT_EQ(box.type, 1);
    const int8_t* b = static_cast<const int8_t*>(box.data);
    const float kMin = std::numeric_limits<float>::min();
    int floored = 0;
    for (int i = 0; i < kH * kW; ++i) {
        float l[2];
        Logits(&input[static_cast<size_t>(i) * kC], l);
        floored += l[0] < kMin || l[1] < kMin;
        auto fixed = [](double v) { return std::min(127.0, std::max(-128.0, std::trunc(v * 32))); };
        EXPECT_NEAR(b[i * 3], fixed(l[1]), 1.0) << i;
        EXPECT_NEAR(b[i * 3 + 1], fixed(std::log(std::max(l[1], kMin)) - 2.5), 1.0) << i;
        EXPECT_NEAR(b[i * 3 + 2], fixed(0.25 - std::log(std::max(l[0], kMin))), 1.0) << i;
    }
    EXPECT_GT(floored, 0);
}

TEST(GraftTest, RefusesMalformedOrInexactGrafts) {
    struct Case {
        const char* name;
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {"not JSON", "{\"outputs\": [", "graft:"},
        {"not an object", "[1, 2]", "not a JSON object"},
        {"misspelt top member", R"({"output": []})", "unknown member \"output\""},
        {"misspelt output member", R"({"outputs": [{"keep": "prob", "sigmod": true}]})", "unknown member \"sigmod\""},
        {"misspelt input member", R"({"input": {"scael": 2}})", "unknown member \"scael\""},
        {"output without keep", R"({"outputs": [{"rename": "x"}]})", "\"keep\" names no output"},
        {"cast to float", R"({"outputs": [{"keep": "prob", "cast": "float"}]})", "bad value of \"cast\""},
        {"size of one extent", R"({"input": {"size": [4]}})", "bad value of \"size\""},
        {"size of zero", R"({"input": {"size": [0, 4]}})", "bad value of \"size\""},
        {"ragged matrix", R"({"outputs": [{"keep": "prob", "linear": [{"matrix": [[1, 2], [3]]}]}]})",
         "one length"},
        {"matrix too wide for the channels",
         R"({"outputs": [{"keep": "prob", "linear": [{"matrix": [[1, 2, 3]], "bias": [0]}]}]})",
         "needs 1 rows of 2 values"},
        {"bias count", R"({"outputs": [{"keep": "prob", "linear": [{"matrix": [[1, 2]], "bias": [0, 1]}]}]})",
         "and 1 biases"},
        {"resize back without an input resize", R"({"outputs": [{"keep": "prob", "resize": true}]})",
         "needs an input resize"},
        {"constant without values", R"({"constants": [{"name": "c", "values": []}]})", "\"values\" must be"},
        {"constant named like a blob", R"({"constants": [{"name": "prob", "values": [1]}]})",
         "already the name of another blob"},
        {"constant with a blank", R"({"constants": [{"name": "a b", "values": [1]}]})", "blank or control"},
        {"unknown output", R"({"outputs": [{"keep": "nothing"}]})", "no output or computed tensor named \"nothing\""},
        {"empty log list", R"({"outputs": [{"keep": "prob", "log": []}]})", "bad value of \"log\""},
        {"log index not an integer", R"({"outputs": [{"keep": "prob", "log": [0.5]}]})", "bad value of \"log\""},
        {"log not a list", R"({"outputs": [{"keep": "prob", "log": 1}]})", "bad value of \"log\""},
        {"log past the channels", R"({"outputs": [{"keep": "prob", "log": [0, 2]}]})",
         "log channel 2 is outside its 2 channels"},
        {"log past the gathered channels", R"({"outputs": [{"keep": "prob", "gather": [1], "log": [1]}]})",
         "log channel 1 is outside its 1 channels"},
        {"negative log index", R"({"outputs": [{"keep": "prob", "log": [-1]}]})", "log channel -1 "},
        {"linear step blind to the logs",
         R"({"outputs": [{"keep": "prob", "log": [0], "linear": [{"matrix": [[1, 2]], "bias": [0]}]}]})",
         "needs 1 rows of 3 values"},
        {"output fraction above 15", R"({"outputs": [{"keep": "prob", "cast": "int16", "fraction": 16}]})",
         "fraction length 16 is outside 0..15"},
        {"negative output fraction", R"({"outputs": [{"keep": "prob", "cast": "int8", "fraction": -1}]})",
         "fraction length -1 is outside 0..15"},
        {"output fraction not an integer", R"({"outputs": [{"keep": "prob", "cast": "int8", "fraction": 2.5}]})",
         "bad value of \"fraction\""},
        {"constant cast to float", R"({"constants": [{"name": "c", "values": [1], "cast": "float"}]})",
         "constant 0: bad value of \"cast\""},
        {"constant cast to int32", R"({"constants": [{"name": "c", "values": [1], "cast": "int32"}]})",
         "constant 0: bad value of \"cast\""},
        {"constant cast not a word", R"({"constants": [{"name": "c", "values": [1], "cast": 1}]})",
         "constant 0: bad value of \"cast\""},
        {"constant fraction above 15",
         R"({"constants": [{"name": "c", "values": [1], "cast": "int8", "fraction": 16}]})",
         "\"c\": fraction length 16 is outside 0..15"},
        {"negative constant fraction",
         R"({"constants": [{"name": "c", "values": [1], "cast": "int16", "fraction": -3}]})",
         "\"c\": fraction length -3 is outside 0..15"},
        {"constant fraction as text",
         R"({"constants": [{"name": "c", "values": [1], "cast": "int8", "fraction": "3"}]})",
         "constant 0: bad value of \"fraction\""},
        {"misspelt constant member", R"({"constants": [{"name": "c", "values": [1], "fractoin": 3}]})",
         "unknown member \"fractoin\""},
    };
    for (const Case& c : cases) {
        ConvertedNet net;
        std::string error;
        EXPECT_FALSE(Graft(c.json, net, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

TEST(GraftTest, ToolTakesAGraftFileAloneOrExitsNonZero) {
    const std::vector<uint8_t> bytes = PixelModel();
    const std::string dir = std::string(CALV_TEST_OUTPUT_DIR) + "/nnconvert-graft";
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
    const std::string model = dir + "/pixel.tflite";
    std::ofstream(model, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::ofstream(dir + "/good.json") << R"({"input": {"name": "data", "size": [4, 4]},
        "outputs": [{"keep": "prob", "rename": "nn_3", "resize": true}],
        "constants": [{"name": "prob_cls", "values": [0, 1]}]})";
    std::ofstream(dir + "/bad.json") << R"({"outputs": [{"keep": "prob", "sigmod": true}]})";
    const std::string tool = std::string(NNCONVERT_PATH) + " --tflite " + model + " --text " + dir +
                             "/g.txt --weights " + dir + "/g.bin --container " + dir + "/g.container";
    auto run = [](const std::string& cmd) {
        const int status = std::system((cmd + " >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run(tool + " --graft " + dir + "/good.json"), 0);
    std::ifstream text(dir + "/g.txt");
    const std::string written((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find("DataV2 data 1 4 4 3"), std::string::npos) << written;
    EXPECT_NE(written.find(" prob_cls"), std::string::npos) << written;
    EXPECT_EQ(run(tool + " --graft " + dir + "/bad.json"), 1);
    EXPECT_EQ(run(tool + " --graft " + dir + "/missing.json"), 1);
    EXPECT_EQ(run(tool + " --graft " + dir + "/good.json --keep prob"), 2);  // graft and options together

    // A half-float container turns every stored number into a half: the
    // logarithms' floor would become 0 and the int16 bound 32768.
    struct HalfCase {
        const char* name;
        const char* json;
        int plain, half;  // exit codes without and with --container-half
    };
    const HalfCase halfCases[] = {
        {"log", R"({"outputs": [{"keep": "logits", "log": [0, 1]}]})", 0, 2},
        {"int16 constant", R"({"constants": [{"name": "c", "values": [70000], "cast": "int16"}]})", 0, 2},
        {"int16 output", R"({"outputs": [{"keep": "logits", "cast": "int16", "fraction": 8}]})", 0, 2},
        {"int8 constant", R"({"constants": [{"name": "c", "values": [300], "cast": "int8", "fraction": 2}]})", 0,
         0},
        {"int8 output", R"({"outputs": [{"keep": "logits", "cast": "int8", "fraction": 5}]})", 0, 0},
    };
    for (const HalfCase& c : halfCases) {
        const std::string graft = dir + "/half.json";
        std::ofstream(graft, std::ios::trunc) << c.json;
        const std::string cmd = std::string(NNCONVERT_PATH) + " --tflite " + model + " --graft " + graft +
                                " --container " + dir + "/h.container";
        EXPECT_EQ(run(cmd), c.plain) << c.name;
        EXPECT_EQ(run(cmd + " --container-half"), c.half) << c.name;
    }
}

}  // namespace
}  // namespace nnconvert
