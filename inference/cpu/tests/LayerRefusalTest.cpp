#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "inference/core/AlignedMemory.h"
#include "inference/testing/LayerHarness.h"
#include "inference/testing/References.h"

namespace brevalto {
namespace {

using testing::LayerHarness;

// Inputs of a case: x (and y) as float, int8 or int16 of a given shape.
struct In {
    const char* name;
    int type, n, h, w, c, fl;
};

void Add(LayerHarness& h, const In& in) {
    const size_t count = static_cast<size_t>(std::max(0, in.n * in.h * in.w * in.c));
    if (in.type == 1) h.AddInput(in.name, in.n, in.h, in.w, in.c, in.fl, std::vector<int8_t>(count, 3));
    else if (in.type == 2) h.AddInput(in.name, in.n, in.h, in.w, in.c, in.fl, std::vector<int16_t>(count, 3));
    else if (in.type == 4) h.AddInput(in.name, in.n, in.h, in.w, in.c, in.fl, std::vector<float>(count, 3.0f));
    else {
        Blob& b = h.AddInput(in.name, in.n, in.h, in.w, in.c, in.fl, std::vector<float>(count, 0.0f));
        b.data_type_ = in.type;  // a type no kernel writes
    }
}

TEST(LayerRefusalTest, ImpossibleLinesAndShapesAreRefusedWithoutTouchingMemory) {
    struct Case {
        const char* line;
        std::vector<In> inputs;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"Relu r x y\n", {{"x", 3, 1, 1, 1, 8, 0}}, 2, "r reshape error: input element type is not 1, 2 or 4"},
        {"Sigmoid s x y\n", {{"x", 3, 1, 1, 1, 8, 0}}, 2, "s reshape error"},
        {"Softmax s x y\n", {{"x", 3, 1, 1, 1, 8, 0}}, 2, "s reshape error"},
        {"Tanh t nowhere y\n", {}, 3, "Can not find layer name = nowhere !!!"},
        {"Relu r nowhere y\n", {}, 3, "r can not find layer name = nowhere !!!"},
        {"HardSwish hs x y 3 0\n", {{"x", 4, 1, 1, 1, 8, 0}}, 2, "hs parameters error: output type is not 1, 2 or 4"},
        {"HardSigmoid hs x y 1 40\n", {{"x", 4, 1, 1, 1, 8, 0}}, 2, "output fraction length outside -30..30"},
        {"ReluHardSwish f x y 2 3\n", {{"x", 2, 1, 1, 1, 8, 31}}, 2, "f reshape error: input fraction length outside"},
        {"Eltwise e a b y 4 0 0\n", {{"a", 4, 1, 1, 1, 8, 0}, {"b", 4, 1, 1, 1, 9, 0}}, 2, "inputs of different element counts"},
        {"Eltwise e a b y 4 0 0\n", {{"a", 1, 1, 1, 1, 8, 0}, {"b", 2, 1, 1, 1, 8, 0}}, 2, "inputs of different element types"},
        {"Eltwise e a b y 2 0 0\n", {{"a", 1, 1, 1, 1, 8, 0}, {"b", 1, 1, 1, 1, 8, 0}}, 2, "neither the inputs' nor float"},
        {"Eltwise e a\n", {{"a", 4, 1, 1, 1, 8, 0}}, 3, "Can not find layer name =  !!!"},
        {"EltwiseProd e a b y 4 0 0\n", {{"a", 1, 1, 1, 1, 8, 0}, {"b", 1, 1, 1, 1, 8, 0}}, 2, "fixed-point inputs"},
        {"EltwiseProd e a b y 1 0 0\n", {{"a", 4, 1, 1, 1, 8, 0}, {"b", 4, 1, 1, 1, 8, 0}}, 2, "output type 1 cannot"},
        {"SEScale e a b y 4 0 0\n", {{"a", 2, 1, 2, 2, 8, 0}, {"b", 2, 1, 1, 1, 8, 0}}, 2, "fixed-point inputs"},
        {"SEScale e a b y 4 0 0\n", {{"a", 4, 1, 2, 2, 8, 0}, {"b", 4, 1, 1, 1, 4, 0}}, 2, "N x 1 x 1 x C"},
        {"Fusion e a b y 4 0 0\n", {{"a", 4, 2, 2, 2, 8, 0}, {"b", 4, 1, 1, 1, 8, 0}}, 2, "N x 1 x 1 x C"},
        {"Fusion e a b y 4 0 0\n", {{"a", 4, 1, 2, 2, 8, 0}, {"b", 4, 1, 2, 1, 8, 0}}, 2, "N x 1 x 1 x C"},
        {"SymMean m x y 4 0\n", {{"x", 4, 1, 2, 2, 5, 0}}, 2, "m reshape error: channels are not height x width"},
        {"SymMean m x y 4 0\n", {{"x", 1, 1, 2, 2, 4, 0}}, 2, "m reshape error: input is not float"},
        {"SymMean m nowhere y 4 0\n", {}, 3, "m bottom error name = nowhere"},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        for (const In& in : c.inputs) Add(h, in);
        EXPECT_EQ(h.Build(c.line), c.code) << c.line << h.printed();
        EXPECT_NE(h.printed().find(c.message), std::string::npos) << c.line << "printed: " << h.printed();
        if (c.code == 2 && h.layer() && h.printed().find("reshape error") != std::string::npos) {
            EXPECT_EQ(h.layer()->LayerOutputByteNum(), 0) << c.line;
            EXPECT_EQ(h.Run(), 2) << c.line;
            EXPECT_TRUE(h.GuardsIntact()) << c.line;
        }
    }
}

TEST(LayerRefusalTest, ARefusedLayerWorksAgainAfterAGoodReshape) {
    LayerHarness h;
    Blob& a = h.AddInput("a", 1, 1, 1, 8, 0, std::vector<float>(8, 1.0f));
    h.AddInput("b", 1, 1, 1, 8, 0, std::vector<float>(8, 2.0f));
    ASSERT_EQ(h.Build("Eltwise e a b y 4 0 0\n"), 0);
    a.channel_ = 9;
    a.count_ = 9;
    EXPECT_EQ(h.Reshape(), 2);
    EXPECT_EQ(h.Output()->count_, 0);
    EXPECT_EQ(h.layer()->Forward(), 2);
    a.channel_ = 8;
    a.count_ = 8;
    EXPECT_EQ(h.Reshape(), 0);
    ASSERT_EQ(h.Run(), 0);
    EXPECT_EQ(h.Values<float>(), std::vector<float>(8, 3.0f));
}

TEST(LayerRefusalTest, EmptyInputsGiveEmptyOutputs) {
    for (const char* line : {"Relu r x y\n", "Sigmoid s x y\n", "Tanh t x y\n", "Softmax s x y\n",
                             "HardSwish h x y 4 0\n", "ReluHardSigmoid f x y\n"}) {
        LayerHarness h;
        h.AddInput("x", 1, 0, 4, 3, 0, std::vector<float>{});
        ASSERT_EQ(h.Build(line), 0) << line << h.printed();
        EXPECT_EQ(h.Run(), 0) << line;
        EXPECT_EQ(h.Output()->count_, 0);
        EXPECT_TRUE(h.GuardsIntact());
    }
}

// The description text goes through the graph builder; the network's steps
// are then run one layer at a time under the harness's guards.
TEST(LayerGraphTest, SixteenBitInputThroughInPlaceReluSumAndSoftmax) {
    const std::string text =
        "2 3\n"
        "DataV2 a 1 2 2 4 2 8 10\n"
        "DataV2 b 1 2 2 4 2 8 8\n"
        "Relu r a ra\n"
        "Eltwise e ra b sum 2 6 0\n"
        "Softmax s sum out\n";
    LayerHarness h;
    ASSERT_TRUE(h.BuildNet(text, {"out"})) << h.printed();
    ASSERT_EQ(h.layers_.size(), 5u);
    std::vector<int16_t> a(16), b(16);
    for (int i = 0; i < 16; ++i) {
        a[i] = static_cast<int16_t>((i * 397) % 2001 - 1000);
        b[i] = static_cast<int16_t>((i * 211) % 801 - 400);
    }
    h.SetNetInput("a", a);
    h.SetNetInput("b", b);
    ASSERT_TRUE(h.RunNet()) << h.printed();
    EXPECT_TRUE(h.layers_[2]->inPlace());
    EXPECT_EQ(h.Output("ra")->data_, h.Output("a")->data_);

    // References: the alignment (fraction 10 to 8), the ReLU, the sum to
    // fraction 6, then the softmax of the sum's values.
    std::vector<float> sum(16);
    for (int i = 0; i < 16; ++i) {
        const int16_t aligned = static_cast<int16_t>(std::floor(a[i] / 4.0 + 0.5));
        const int16_t relu = std::max<int16_t>(aligned, 0);
        const int64_t s = testing::ReferenceFixedSum(relu, b[i], 8, 8, 6, false, 2);
        ASSERT_EQ(h.Values<int16_t>(h.Output("sum"))[i], s) << i;
        sum[i] = static_cast<float>(s) / 64.0f;
    }
    EXPECT_EQ(h.Values<float>(h.Output("out")), testing::ReferenceSoftmax(sum, 4, 2));
}

}  // namespace
}  // namespace brevalto
