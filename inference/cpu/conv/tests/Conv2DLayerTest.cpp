#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "inference/core/LayerRegistry.h"
#include "inference/core/MemStore.h"
#include "inference/core/tests/WeightBytes.h"
#include "inference/cpu/conv/Conv2DDepthwiseDirectFloatArm.h"
#include "inference/cpu/conv/Conv2DDirectFloatArm.h"
#include "inference/cpu/conv/Conv2DGemmInt16Arm.h"
#include "inference/cpu/conv/Conv2DGemmInt8Arm.h"
#include "inference/cpu/conv/Conv2DGemmFloatArm.h"
#include "inference/cpu/conv/Conv2DGemmPackFloatArm.h"
#include "inference/cpu/conv/Conv2DIm2ColFixed.h"
#include "inference/cpu/conv/Conv2DDepthwiseDirectFixed.h"
#include "inference/cpu/conv/Conv2DIndirectFixed.h"
#include "inference/cpu/conv/Conv2DDirectFixed.h"
#include "inference/cpu/conv/Conv2DIndirectFloat.h"
#include "inference/cpu/conv/ConvChoice.h"
#include "inference/cpu/conv/tests/ConvTestSupport.h"

namespace brevalto {
namespace {

using testing::ConvRun;
using testing::LayerHarness;

struct Input {
    int n, h, w, c, type;
};

struct LineCase {
    const char* what;
    ConvRun::ParseFn parse;  // null: the "Conv2D" form through ParseConfig
    std::string line;
    Input input;  // type 0: no input registered
    int rc;
    std::function<void(Conv2DLayer&, const std::string& printed)> check;
};

void ExpectGeometry(const ConvParam& c, std::vector<int> k_s_pads_dil) {
    const std::vector<int> got = {c.kernel_h_, c.kernel_w_, c.stride_h_, c.stride_w_, c.pad_top_,
                                  c.pad_bottom_, c.pad_left_, c.pad_right_, c.dilation_h_, c.dilation_w_};
    EXPECT_EQ(got, k_s_pads_dil);
}

// Runs parse, SetParam (its result is not part of the case: most kinds here
// have no strategy yet) and Reshape.
void RunLine(const LineCase& k) {
    SCOPED_TRACE(k.what);
    LayerHarness h;
    if (k.input.type == 4) h.AddInput<float>("data", k.input.n, k.input.h, k.input.w, k.input.c, 0, {});
    if (k.input.type == 2) h.AddInput<int16_t>("data", k.input.n, k.input.h, k.input.w, k.input.c, 0, {});
    ConvRun run(h);
    const int rc = k.parse ? run.Parse(k.line, k.parse) : run.ParseConv2D(k.line);
    ASSERT_EQ(rc, k.rc) << run.printed();
    if (rc == 0) {
        std::vector<signed char> none(1 << 20, 0);
        int consumed = 0;
        run.SetParam(none, consumed);
        EXPECT_EQ(run.Reshape(), 0) << run.printed();
    }
    k.check(run.layer(), run.printed());
}

std::vector<int> TopShape(Conv2DLayer& l, LayerHarness* = nullptr) {
    const Blob* t = l.runtime_->getTop();
    return {t->Num(), t->Height(), t->Width(), t->Channel()};
}

TEST(Conv2DLayerLineTest, FormsFieldsAndOutputShapes) {
    const auto conv = &Conv2DLayer::ParseConfigConvolution;
    const auto conv2 = &Conv2DLayer::ParseConfigConvolutionV2;
    const auto dw = &Conv2DLayer::ParseConfigDepthwiseSeparableConvolution;
    const auto dw2 = &Conv2DLayer::ParseConfigDepthwiseSeparableConvolutionV2;
    const auto ip = &Conv2DLayer::ParseInnerProduct;
    const std::vector<LineCase> cases = {
        {"Convolution: vertical and horizontal pads, output 112 x 111", conv,
         "Convolution conv1 16 3 3 2 2 1 0 1 0 4 0 4 0 4 0 data top1\n", {1, 224, 224, 3, 4}, 0,
         [](Conv2DLayer& l, const std::string&) {
             ExpectGeometry(l.conv_param_, {3, 3, 2, 2, 1, 1, 0, 0, 1, 1});
             EXPECT_EQ(l.conv_param_.channel_out_, 16);
             EXPECT_EQ(l.conv_param_.channel_in_, 3);
             EXPECT_EQ(l.conv_param_.group_, 1);
             EXPECT_EQ(l.conv_param_.input_h_, 224);
             EXPECT_EQ(l.layer_name_, "conv1");
             EXPECT_EQ(l.layer_param_.top_name_, "top1");
             EXPECT_EQ(l.layer_param_.weight_store_type_, 4);
             EXPECT_EQ(l.layer_param_.bottom_type_, 4);
             EXPECT_EQ(TopShape(l), (std::vector<int>{1, 112, 111, 16}));
         }},
        {"ConvolutionV2: one ignored word, four pads top bottom left right", conv2,
         "ConvolutionV2 ignored c2 16 3 3 1 1 1 0 2 0 1 0 4 0 4 0 4 0 data c2\n", {1, 10, 10, 3, 4}, 0,
         [](Conv2DLayer& l, const std::string&) {
             EXPECT_EQ(l.layer_name_, "c2");
             ExpectGeometry(l.conv_param_, {3, 3, 1, 1, 1, 0, 2, 0, 1, 1});
             EXPECT_EQ(TopShape(l), (std::vector<int>{1, 9, 10, 16}));
         }},
        {"ConvolutionV2 without its extra word: every field shifts", conv2,
         "ConvolutionV2 c2 16 3 3 1 1 1 0 2 0 1 0 4 0 4 0 4 0 data c2\n", {1, 10, 10, 3, 4}, 3,
         [](Conv2DLayer& l, const std::string&) {
             EXPECT_EQ(l.layer_name_, "16");
             EXPECT_EQ(l.conv_param_.channel_out_, 3);
         }},
        {"Conv2D: the line gives all geometry, input size kept", nullptr,
         "Conv2D c3 1 8 4 3 5 1 2 2 3 0 1 2 3 1 0 4 0 4 0 4 0 data c3\n", {1, 10, 12, 8, 4}, 0,
         [](Conv2DLayer& l, const std::string&) {
             ExpectGeometry(l.conv_param_, {3, 5, 1, 2, 0, 1, 2, 3, 2, 3});
             EXPECT_EQ(l.conv_param_.channel_in_, 8);
             EXPECT_EQ(l.conv_param_.channel_out_, 4);
             EXPECT_EQ(l.conv_param_.input_h_, 0);
             EXPECT_EQ(TopShape(l), (std::vector<int>{1, 7, 3, 4}));
         }},
        {"Depthwise count 32 over 32 channels", dw, "DepthwiseSeparableConvolution d 32 3 3 1 1 1 1 1 0 4 0 4 0 4 0 data d\n",
         {1, 8, 8, 32, 4}, 0,
         [](Conv2DLayer& l, const std::string&) {
             EXPECT_EQ(l.conv_param_.group_, 32);
             EXPECT_EQ(l.conv_param_.channel_in_, 32);
             EXPECT_EQ(l.conv_param_.channel_out_, 32);
             EXPECT_EQ(l.runtime_type_, kConvDepthwise);
         }},
        {"Depthwise count 32 over 16 channels: a group that does not divide the input", dw,
         "DepthwiseSeparableConvolution d 32 3 3 1 1 1 1 1 0 4 0 4 0 4 0 data d\n", {1, 8, 8, 16, 4}, 2,
         [](Conv2DLayer& l, const std::string& printed) {
             EXPECT_EQ(l.conv_param_.group_, 32);
             EXPECT_EQ(l.conv_param_.channel_in_, 16);
             EXPECT_FALSE(l.runtime_);
             EXPECT_NE(printed.find("d parameters error in channel_in_ % group_"), std::string::npos) << printed;
         }},
        {"DepthwiseV2: four pads", dw2, "DepthwiseSeparableConvolutionV2 d 8 3 3 2 2 0 1 1 0 1 0 4 0 4 0 4 0 data d\n",
         {1, 9, 9, 8, 4}, 0,
         [](Conv2DLayer& l, const std::string&) {
             ExpectGeometry(l.conv_param_, {3, 3, 2, 2, 0, 1, 1, 0, 1, 1});
             EXPECT_EQ(TopShape(l), (std::vector<int>{1, 4, 4, 8}));
         }},
        {"InnerProduct: a 1x1 convolution, output under the layer name", ip,
         "InnerProduct fc 10 1 0 4 0 4 0 4 0 data other\n", {1, 1, 1, 256, 4}, 0,
         [](Conv2DLayer& l, const std::string& printed) {
             ExpectGeometry(l.conv_param_, {1, 1, 1, 1, 0, 0, 0, 0, 1, 1});
             EXPECT_EQ(l.conv_param_.channel_in_, 256);
             EXPECT_EQ(l.layer_param_.top_name_, "fc");
             EXPECT_NE(printed.find("ERROR!! layer_name top_name should same fc, other!!\n"), std::string::npos);
             EXPECT_EQ(TopShape(l), (std::vector<int>{1, 1, 1, 10}));
         }},
        {"Minus sign: before digits negative, before a blank 0 and the next number moves up", conv,
         "Convolution c 16 1 1 1 1 0 0 1 0 2 -3 - 4 2 7 data c\n", {1, 4, 4, 8, 2}, 0,
         [](Conv2DLayer& l, const std::string&) {
             EXPECT_EQ(l.layer_param_.weight_fl_, -3);
             EXPECT_EQ(l.layer_param_.bias_type_, 0);
             EXPECT_EQ(l.layer_param_.bias_fl_, 4);
             EXPECT_EQ(l.layer_param_.top_type_, 2);
             EXPECT_EQ(l.layer_param_.top_fl_, 7);
             EXPECT_EQ(l.layer_param_.bottom_name_, "data");
         }},
        {"Short line: missing numbers 0, missing names empty, so no input", conv, "Convolution c 16 1 1 1 1 0 0 1 0 4\n",
         {1, 4, 4, 8, 4}, 3,
         [](Conv2DLayer& l, const std::string& printed) {
             EXPECT_EQ(l.layer_param_.weight_type_, 4);
             EXPECT_EQ(l.layer_param_.top_type_, 0);
             EXPECT_EQ(l.layer_param_.bottom_name_, "");
             EXPECT_FALSE(l.runtime_);
             EXPECT_NE(printed.find("c can not find layer name =  !!!"), std::string::npos) << printed;
         }},
        {"LayerOutputByteNum of an int16 1 x 56 x 56 x 64 output", conv,
         "Convolution c 64 1 1 1 1 0 0 0 0 2 0 2 0 2 0 data c\n", {1, 56, 56, 32, 2}, 0,
         [](Conv2DLayer& l, const std::string&) { EXPECT_EQ(l.LayerOutputByteNum(), 401408); }},
        {"Missing input", conv, "Convolution c 16 1 1 1 1 0 0 1 0 4 0 4 0 4 0 nowhere c\n", {1, 4, 4, 8, 4}, 3,
         [](Conv2DLayer& l, const std::string& printed) {
             EXPECT_FALSE(l.runtime_);
             EXPECT_EQ(l.conv_param_.channel_in_, 0);
             EXPECT_NE(printed.find("c can not find layer name = nowhere !!!"), std::string::npos);
         }},
        {"Wrong first word: 4 and nothing changed", conv, "ConvolutionV2 x c 16 1 1 1 1 0 0 0 0 1 0 4 0 4 0 4 0 data c\n",
         {1, 4, 4, 8, 4}, 4,
         [](Conv2DLayer& l, const std::string&) {
             EXPECT_EQ(l.layer_name_, "");
             EXPECT_EQ(l.conv_param_.kernel_h_, 3);
             EXPECT_EQ(l.conv_param_.channel_out_, 0);
             EXPECT_FALSE(l.runtime_);
         }},
        {"Stride 0 is refused", conv, "Convolution c 16 1 1 0 1 0 0 1 0 4 0 4 0 4 0 data c\n", {1, 4, 4, 8, 4}, 2,
         [](Conv2DLayer& l, const std::string&) { EXPECT_FALSE(l.runtime_); }},
        {"A negative pad is refused", conv, "Convolution c 16 1 1 1 1 -1 0 1 0 4 0 4 0 4 0 data c\n", {1, 4, 4, 8, 4}, 2,
         [](Conv2DLayer& l, const std::string&) { EXPECT_FALSE(l.runtime_); }},
        {"Conv2D with group 0 is refused", nullptr, "Conv2D c 0 8 4 1 1 1 1 1 1 0 0 0 0 1 0 4 0 4 0 4 0 data c\n",
         {1, 4, 4, 8, 4}, 2, [](Conv2DLayer& l, const std::string&) { EXPECT_FALSE(l.runtime_); }},
    };
    for (const LineCase& k : cases) RunLine(k);
}

TEST(Conv2DLayerLineTest, TypeWordsAreRegistered) {
    RegisterBuiltinLayers();
    for (const char* word : {"Conv2D", "Convolution", "ConvolutionV2", "DepthwiseSeparableConvolution",
                             "DepthwiseSeparableConvolutionV2", "OnnxMatmul"})
        EXPECT_NE(FindLayerType(word), nullptr) << word;
}

TEST(Conv2DLayerLineTest, LayerWithoutStrategyRefusesEveryOperation) {
    LayerHarness h;
    Conv2DLayer layer;
    int consumed = 7;
    signed char none[4] = {};
    EXPECT_NE(layer.SetParam(none, consumed, h.store_), 0);
    EXPECT_NE(layer.Reshape(h.store_), 0);
    EXPECT_NE(layer.Forward(), 0);
    EXPECT_EQ(layer.LayerOutputByteNum(), 0);
    EXPECT_EQ(consumed, 7);
}

struct ChoiceCase {
    const char* what;
    int top_type, bottom_type, group, cin, cout, kernel, pad, stride;
    int kind;  // -1: no strategy
};

ConvParam Geometry(const ChoiceCase& k) {
    ConvParam c;
    c.kernel_h_ = c.kernel_w_ = k.kernel;
    c.pad_top_ = c.pad_bottom_ = c.pad_left_ = c.pad_right_ = k.pad;
    c.stride_h_ = c.stride_w_ = k.stride;
    c.group_ = k.group;
    c.channel_in_ = k.cin;
    c.channel_out_ = k.cout;
    return c;
}

TEST(Conv2DChoiceTest, KindsOfTheEdgeList) {
    const ChoiceCase cases[] = {
        {"float 1x1 512 -> 256: packed GEMM", 4, 4, 1, 512, 256, 1, 0, 1, kConvGemmPacked},
        {"float 1x1 100 -> 256: GEMM", 4, 4, 1, 100, 256, 1, 0, 1, kConvGemm},
        {"float 1x1 with a pad: indirect", 4, 4, 1, 100, 256, 1, 1, 1, kConvIndirect},
        {"float 1x1 stride 2: indirect", 4, 4, 1, 100, 256, 1, 0, 2, kConvIndirect},
        {"float 3x3 1 -> 12: direct", 4, 4, 1, 1, 12, 3, 1, 1, kConvDirect},
        {"float 5x5: indirect", 4, 4, 1, 4, 4, 5, 2, 1, kConvIndirect},
        {"float group 2, 2 -> 4: not depthwise, indirect", 4, 4, 2, 2, 4, 3, 1, 1, kConvIndirect},
        {"float group 32, 32 -> 32: depthwise", 4, 4, 32, 32, 32, 3, 1, 1, kConvDepthwise},
        {"int16 3x3 32 channels (288 taps): indirect", 2, 2, 1, 32, 16, 3, 1, 1, kConvIndirect},
        {"int16 3x3 64 channels (576 taps): im2col", 2, 2, 1, 64, 16, 3, 1, 1, kConvIm2Col},
        {"int16 1x1: GEMM", 2, 2, 1, 64, 16, 1, 0, 1, kConvGemm},
        {"int16 depthwise", 2, 2, 16, 16, 16, 3, 1, 1, kConvDepthwise},
        {"int8 3x3 3 -> 16 stride 2: direct", 1, 1, 1, 3, 16, 3, 1, 2, kConvDirect},
        {"int8 3x3 24 -> 16: indirect", 1, 1, 1, 24, 16, 3, 1, 1, kConvIndirect},
        {"int8 3x3 8 -> 16 stride 1: im2col", 1, 1, 1, 8, 16, 3, 1, 1, kConvIm2Col},
        {"int8 1x1: GEMM", 1, 1, 1, 8, 16, 1, 0, 1, kConvGemm},
        {"top type 3: none", 3, 3, 1, 8, 16, 1, 0, 1, -1},
        {"int16 input, float output: none", 4, 2, 1, 8, 16, 1, 0, 1, -1},
    };
    for (const ChoiceCase& k : cases) {
        SCOPED_TRACE(k.what);
        LayerParam l;
        l.top_type_ = k.top_type;
        l.bottom_type_ = k.bottom_type;
        const ConvChoice choice = ChooseConvStrategy(Geometry(k), l);
        if (k.kind < 0) {
            EXPECT_FALSE(choice.strategy);
            continue;
        }
        ASSERT_TRUE(choice.strategy);
        EXPECT_EQ(choice.kind, k.kind);
        const Conv2D& s = *choice.strategy;
        if (k.kind == kConvGemmPacked)
            EXPECT_EQ(typeid(s), typeid(Conv2DGemmPackFloatArm));
        else if (k.kind == kConvGemm && k.top_type == 4)
            EXPECT_EQ(typeid(s), typeid(Conv2DGemmFloatArm));
        else if (k.kind == kConvDirect && k.top_type == 4)
            EXPECT_EQ(typeid(s), typeid(Conv2DDirectFloatArm));
        else if (k.kind == kConvDepthwise && k.top_type == 4)
            EXPECT_EQ(typeid(s), typeid(Conv2DDepthwiseDirectFloatArm));
        else if (k.kind == kConvIndirect && k.top_type == 4)
            EXPECT_EQ(typeid(s), typeid(Conv2DIndirectFloatArm));
        else if (k.kind == kConvGemm && k.top_type == 2)
            EXPECT_EQ(typeid(s), typeid(Conv2DGemmInt16Arm));
        else if (k.kind == kConvGemm && k.top_type == 1)
            EXPECT_EQ(typeid(s), typeid(Conv2DGemmInt8Arm));
        else if (k.kind == kConvDirect && k.top_type == 1)
            EXPECT_EQ(typeid(s), typeid(Conv2DDirectInt8Arm));
        else if (k.kind == kConvIndirect && k.top_type == 2)
            EXPECT_EQ(typeid(s), typeid(Conv2DIndirectInt16Arm));
        else if (k.kind == kConvIndirect && k.top_type == 1)
            EXPECT_EQ(typeid(s), typeid(Conv2DIndirectInt8Arm));
        else if (k.kind == kConvDepthwise && k.top_type == 2)
            EXPECT_EQ(typeid(s), typeid(Conv2DDepthwiseDirectInt16Arm));
        else if (k.kind == kConvDepthwise && k.top_type == 1)
            EXPECT_EQ(typeid(s), typeid(Conv2DDepthwiseDirectInt8Arm));
        else if (k.kind == kConvIm2Col && k.top_type == 2)
            EXPECT_EQ(typeid(s), typeid(Conv2DIm2ColInt16Arm));
        else if (k.kind == kConvIm2Col && k.top_type == 1)
            EXPECT_EQ(typeid(s), typeid(Conv2DIm2ColInt8Arm));
        else  // no strategy of its own
            EXPECT_EQ(typeid(s), typeid(Conv2D));
    }
}

TEST(Conv2DChoiceTest, UnsupportedTypesGetThePlainStrategyWhichCannotLoad) {
    const struct {
        const char* line;
        int input_type;
    } cases[] = {{"Convolution c 16 1 1 1 1 0 0 1 0 3 0 3 0 3 0 data c\n", 3}};
    for (const auto& k : cases) {
        const char* line = k.line;
        SCOPED_TRACE(line);
        LayerHarness h;
        h.AddInput<float>("data", 1, 4, 4, 8, 0, {}).data_type_ = k.input_type;
        ConvRun run(h);
        ASSERT_EQ(run.Parse(line), 0);
        ASSERT_TRUE(run.layer().runtime_);
        EXPECT_EQ(typeid(*run.layer().runtime_), typeid(Conv2D));
        std::vector<signed char> w(4096);
        int consumed = 5;
        EXPECT_EQ(run.SetParam(w, consumed), 2);
        EXPECT_EQ(consumed, 5);
        EXPECT_NE(run.printed().find("NOT_IMPLEMENTED\n"), std::string::npos) << run.printed();
    }
}

// The bias of a fixed-point layer moves to the accumulator's fraction length.
TEST(Conv2DBaseTest, BuildBiasAlignsFixedPointValues) {
    struct Case {
        int bias_type, bias_fl, bottom_fl, weight_fl;
        std::vector<int32_t> stored, expected;
    };
    const Case cases[] = {
        {2, 10, 4, 3, {100, -100, 4, -4}, {13, -12, 1, 0}},  // d = -3: rounded right shift, halves up
        {2, 5, 4, 3, {5, -5, 0, 1}, {20, -20, 0, 4}},        // d = 2
        {1, 7, 4, 3, {100, -100, 127, -128}, {100, -100, 127, -128}},  // d = 0: unchanged
        {4, 7, 4, 3, {100000, -7, 1, 0}, {100000, -7, 1, 0}},
        {4, 0, 20, 20, {1 << 20, -(1 << 20), 1, 0}, {INT32_MAX, INT32_MIN, INT32_MAX, 0}},  // d = 40 saturates
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bias_fl);
        ConvParam c;
        c.kernel_h_ = c.kernel_w_ = 1;
        c.channel_in_ = 1;
        c.channel_out_ = 4;
        LayerParam l;
        l.weight_type_ = l.weight_store_type_ = 2;
        l.bias_type_ = k.bias_type;
        l.bias_fl_ = k.bias_fl;
        l.bottom_fl_ = k.bottom_fl;
        l.weight_fl_ = k.weight_fl;
        std::vector<signed char> buf;
        testing::AppendValues(buf, std::vector<int16_t>{1, 2, 3, 4});
        if (k.bias_type == 1) testing::AppendValues(buf, std::vector<int8_t>(k.stored.begin(), k.stored.end()));
        if (k.bias_type == 2) testing::AppendValues(buf, std::vector<int16_t>(k.stored.begin(), k.stored.end()));
        if (k.bias_type == 4) testing::AppendValues(buf, k.stored);
        auto store = std::make_shared<MemStore>();
        Conv2D s(c, l);
        s.m_bias = new Blob();
        ASSERT_EQ(s.buildBias(buf.data(), store), 0);
        EXPECT_EQ(s.m_bias->fl_, k.bias_fl);
        EXPECT_EQ(std::vector<int32_t>(s.m_bias->data<int32_t>(), s.m_bias->data<int32_t>() + 4), k.expected);
    }
}

// Encoded records decode into the blob they are given; the bias must not be
// converted to 32 bits over its own narrower decoded values.
TEST(Conv2DBaseTest, BuildBiasOfAnEncodedRecord) {
    ConvParam c;
    c.kernel_h_ = c.kernel_w_ = 1;
    c.channel_in_ = 1;
    c.channel_out_ = 4;
    LayerParam l;
    l.weight_type_ = l.weight_store_type_ = l.bias_type_ = 1;
    l.bias_fl_ = 2;
    l.bottom_fl_ = 1;
    l.weight_fl_ = 1;
    testing::WeightBytes bytes;
    bytes.u8(200).i32(0).u8(1).u8(2).u8(3).u8(4);         // dense int8 weights
    bytes.u8(200).i32(0).u8(10).u8(-20).u8(30).u8(-40);   // dense int8 bias
    const auto buf = bytes.exact();
    auto store = std::make_shared<MemStore>();
    store->weight_encoding_ = 6;
    store->SetWeightBuffer(buf.get(), static_cast<int64_t>(bytes.size()));
    Conv2D s(c, l);
    s.m_bias = new Blob();
    ASSERT_EQ(s.buildBias(buf.get(), store), 0);
    EXPECT_EQ(s.m_bias->count_, 4);
    EXPECT_EQ(std::vector<int32_t>(s.m_bias->data<int32_t>(), s.m_bias->data<int32_t>() + 4),
              (std::vector<int32_t>{10, -20, 30, -40}));
}

TEST(Conv2DBaseTest, OutputSizeOfTheEdgeList) {
    struct Case {
        int h, kernel, pad_top, pad_bottom, stride, dilation, expected;
    };
    const Case cases[] = {
        {7, 3, 1, 1, 2, 1, 4}, {8, 3, 1, 1, 2, 1, 4}, {8, 3, 0, 1, 2, 1, 4}, {10, 3, 2, 2, 1, 2, 10}};
    for (const Case& k : cases) {
        LayerHarness h;
        h.AddInput<float>("in", 2, k.h, 5, 3, 0, {});
        ConvParam c;
        c.kernel_h_ = k.kernel;
        c.kernel_w_ = 1;
        c.pad_top_ = k.pad_top;
        c.pad_bottom_ = k.pad_bottom;
        c.pad_left_ = c.pad_right_ = 0;
        c.stride_h_ = k.stride;
        c.dilation_h_ = k.dilation;
        c.channel_in_ = 3;
        c.channel_out_ = 6;
        LayerParam l;
        l.bottom_name_ = "in";
        l.top_name_ = "out";
        l.top_type_ = l.bottom_type_ = 4;
        Conv2D s(c, l);
        ASSERT_FALSE(s.sharedWeight(h.store_));
        ASSERT_EQ(s.reshape(h.store_), 0);
        EXPECT_EQ(s.m_top.Height(), k.expected);
        EXPECT_EQ(s.m_top.Num(), 2);
        EXPECT_EQ(s.m_top.Width(), 5);
        EXPECT_EQ(h.store_->blobs_["out_output"], &s.m_top);
    }
}

}  // namespace
}  // namespace brevalto
