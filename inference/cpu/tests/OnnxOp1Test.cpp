#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "inference/cpu/OnnxOp1.h"
#include "inference/testing/LayerHarness.h"

namespace brevalto {
namespace {

using testing::LayerHarness;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::vector<signed char> FloatBytes(const std::vector<float>& v) {
    std::vector<signed char> b(v.size() * 4);
    if (!v.empty()) std::memcpy(b.data(), v.data(), b.size());
    return b;
}

std::unique_ptr<OnnxOp1> ParsedPtr(const std::string& line) {
    auto op = std::make_unique<OnnxOp1>();
    op->ParseConfig(line);
    return op;
}

// ---- Line grammar --------------------------------------------------------

TEST(OnnxOp1ParseTest, OptionalDigitsAreTakenOnlyFromOneDigitTokens) {
    struct Case {
        const char* line;
        int32_t reshape_ndim, keepdims;
        std::vector<int32_t> axes;
    };
    const Case cases[] = {
        {"OnnxOp1 r Reshape x y 4 0 1 0 0 -1\n", 4, 1, {}},
        {"OnnxOp1 r Reshape x y 4 0 1 0 0 -1 2\n", 2, 1, {}},
        {"OnnxOp1 r Reshape x y 4 0 1 0 0 -1 10\n", 4, 1, {}},
        {"OnnxOp1 r Reshape x y 4 0 1 0 0 -1 x\n", 4, 1, {}},
        {"OnnxOp1 r ReduceSum x y 4 0 2 1 3 0\n", 4, 0, {1, 3}},
        {"OnnxOp1 r ReduceSum x y 4 0 2 1 3 10\n", 4, 1, {1, 3}},
        {"OnnxOp1 r ReduceMean x y 4 0 1 2\n", 4, 1, {2}},
        {"OnnxOp1 r ReduceMean x y 4 0 0 0\n", 4, 0, {}},
        {"OnnxOp1 r ReduceMean x y 4 0 3 0 1", 4, 1, {0, 1, 0}},  // missing axis reads 0
    };
    for (const Case& c : cases) {
        const auto holder = ParsedPtr(c.line);
        const OnnxOp1& op = *holder;
        EXPECT_EQ(op.reshape_ndim_, c.reshape_ndim) << c.line;
        EXPECT_EQ(op.keepdims_, c.keepdims) << c.line;
        EXPECT_EQ(op.axes_, c.axes) << c.line;
    }
    const auto r_holder = ParsedPtr("OnnxOp1 r Reshape in out 2 -3 1 0 0 -1 2\n");
    const OnnxOp1& r = *r_holder;
    EXPECT_EQ(r.layer_name_, "r");
    EXPECT_EQ(r.op_name_, "Reshape");
    EXPECT_EQ(r.bottom_blob_name_, "in");
    EXPECT_EQ(r.top_blob_name_, "out");
    EXPECT_EQ(r.top_type_, 2);
    EXPECT_EQ(r.fl_layer_out_, -3);
    EXPECT_EQ(r.dim_n_, 1);
    EXPECT_EQ(r.dim_c_, -1);
}

TEST(OnnxOp1ParseTest, CropIntegersDynCropNamesAndArgumentOrder) {
    const auto crop_holder = ParsedPtr("OnnxOp1 c Crop x y 4 0 1 2 3 4 5 6 7 8 1 2 1 3\n");
    const OnnxOp1& crop = *crop_holder;
    EXPECT_EQ(crop.starts_, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(crop.ends_, (std::vector<int32_t>{5, 6, 7, 8}));
    EXPECT_EQ(crop.steps_, (std::vector<int32_t>{1, 2, 1, 3}));
    EXPECT_EQ(crop.crop_axes_, (std::vector<int32_t>{0, 2, 3, 1}));

    const auto dyn_holder = ParsedPtr("OnnxOp1 c DynCrop x y 4 0 s e a\n");
    const OnnxOp1& dyn = *dyn_holder;
    EXPECT_EQ(dyn.starts_blob_name_, "s");
    EXPECT_EQ(dyn.ends_blob_name_, "e");
    EXPECT_EQ(dyn.axes_blob_name_, "a");
    EXPECT_EQ(dyn.steps_blob_name_, "");
    EXPECT_EQ(ParsedPtr("OnnxOp1 c DynCrop x y 4 0 s e a 7\n")->steps_blob_name_, "7");

    const auto arg_holder = ParsedPtr("OnnxOp1 a ArgMax x y 4 0 2 0 1\n");
    const OnnxOp1& arg = *arg_holder;
    EXPECT_EQ(arg.axis_, 2);
    EXPECT_EQ(arg.keepdims_, 0);
    EXPECT_EQ(arg.select_last_index_, 1);
    const auto m_holder = ParsedPtr("OnnxOp1 m MulAddConst x y 4 0 1 2 3 4 0 1\n");
    const OnnxOp1& m = *m_holder;
    EXPECT_EQ(m.dim_n_, 1);
    EXPECT_EQ(m.dim_h_, 2);
    EXPECT_EQ(m.dim_w_, 3);
    EXPECT_EQ(m.dim_c_, 4);
    EXPECT_EQ(m.has_scale_, 0);
    EXPECT_EQ(m.has_bias_, 1);
    EXPECT_EQ(ParsedPtr("OnnxOp1 s Softmax x y 4 0 1\n")->axis_, 1);
    EXPECT_EQ(ParsedPtr("OnnxOp1 t Tile x y 4 0 reps\n")->shape_blob_name_, "reps");
}

// Constants are raw float32 whatever the weight encoding says.
TEST(OnnxOp1ParseTest, ConstantsAreReadRawAndCountedUnderEveryEncoding) {
    struct Case {
        const char* line;
        std::vector<float> weights;
        int consumed;
        float alpha, beta, gamma;
    };
    const Case cases[] = {
        {"OnnxOp1 s Selu x y 4 0\n", {1.5f, 2.5f, 9.0f}, 8, 1.5f, 0.0f, 2.5f},
        {"OnnxOp1 s LeakyRelu x y 4 0\n", {0.25f, 9.0f}, 4, 0.25f, 0.0f, 0.0f},
        {"OnnxOp1 s HardSigmoid x y 4 0\n", {0.2f, 0.5f}, 8, 0.2f, 0.5f, 0.0f},
        {"OnnxOp1 s Clip x y 4 0\n", {-1.0f, 1.0f}, 8, -1.0f, 1.0f, 0.0f},
        {"OnnxOp1 s Abs x y 4 0\n", {7.0f}, 0, 0.0f, 0.0f, 0.0f},
    };
    for (int encoding : {0, 5}) {
        for (const Case& c : cases) {
            LayerHarness h;
            h.store_->weight_encoding_ = encoding;
            h.AddInput("x", 1, 1, 1, 2, 0, std::vector<float>{1, 2});
            ASSERT_EQ(h.Build(c.line, FloatBytes(c.weights)), 0) << c.line << h.printed();
            EXPECT_EQ(h.consumed(), c.consumed) << c.line;
            const OnnxOp1* op = h.as<OnnxOp1>();
            EXPECT_EQ(op->alpha_, c.alpha) << c.line;
            EXPECT_EQ(op->beta_, c.beta) << c.line;
            EXPECT_EQ(op->gamma_, c.gamma) << c.line;
        }
    }
    // A buffer one float short fails the build.
    LayerHarness h;
    h.AddInput("x", 1, 1, 1, 2, 0, std::vector<float>{1, 2});
    EXPECT_NE(h.Build("OnnxOp1 s Selu x y 4 0\n", FloatBytes({1.0f})), 0);
}

TEST(OnnxOp1ParseTest, MulAddConstTakesOnlyTheArraysItHas) {
    struct Case {
        const char* line;
        int consumed;
        std::vector<float> want;
    };
    // Input x = (1, 2, 3) on Channel; weights 2, 3, 4, then 10, 20, 30.
    const Case cases[] = {
        {"OnnxOp1 m MulAddConst x y 4 0 1 1 1 3 1 1\n", 24, {12, 26, 42}},
        {"OnnxOp1 m MulAddConst x y 4 0 1 1 1 3 0 1\n", 12, {3, 5, 7}},
        {"OnnxOp1 m MulAddConst x y 4 0 1 1 1 3 1 0\n", 12, {2, 6, 12}},
        {"OnnxOp1 m MulAddConst x y 4 0 1 1 1 3 0 0\n", 0, {1, 2, 3}},
        {"OnnxOp1 m MulAddConst x y 4 0 1 1 1 1 1 1\n", 8, {5, 7, 9}},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        h.AddInput("x", 1, 1, 1, 3, 0, std::vector<float>{1, 2, 3});
        ASSERT_EQ(h.Build(c.line, FloatBytes({2, 3, 4, 10, 20, 30})), 0) << c.line << h.printed();
        EXPECT_EQ(h.consumed(), c.consumed) << c.line;
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(h.Values<float>(), c.want) << c.line;
    }
    // Broadcast over pixels: one (multiplier, addend) per channel.
    LayerHarness h;
    h.AddInput("x", 1, 1, 2, 2, 0, std::vector<float>{1, 2, 3, 4});
    ASSERT_EQ(h.Build("OnnxOp1 m MulAddConst x y 4 0 1 1 1 2 1 1\n", FloatBytes({2, 3, 1, -1})), 0);
    ASSERT_EQ(h.Run(), 0);
    EXPECT_EQ(h.Values<float>(), (std::vector<float>{3, 5, 7, 11}));
    // Integers: the fused multiply-add in float, then the integer result rule.
    LayerHarness i8;
    i8.AddInput("x", 1, 1, 1, 3, 4, std::vector<int8_t>{60, -7, 3});
    ASSERT_EQ(i8.Build("OnnxOp1 m MulAddConst x y 1 4 1 1 1 1 1 1\n", FloatBytes({2.5f, -1.0f})), 0);
    ASSERT_EQ(i8.Run(), 0);
    EXPECT_EQ(i8.Values<int8_t>(), (std::vector<int8_t>{-107, -18, 6}));  // 149 wraps; -18.5 and 6.5 truncate
    // Without constants -0.0 becomes 0.0 (1 * -0 + 0).
    LayerHarness z;
    z.AddInput("x", 1, 1, 1, 1, 0, std::vector<float>{-0.0f});
    ASSERT_EQ(z.Build("OnnxOp1 m MulAddConst x y 4 0 1 1 1 1 0 0\n", {}), 0);
    ASSERT_EQ(z.Run(), 0);
    EXPECT_FALSE(std::signbit(z.Values<float>()[0]));
}

// ---- Shape rules ---------------------------------------------------------

struct Param {
    const char* name;
    std::vector<float> values;
};

struct ShapeCase {
    const char* line;
    int n, h, w, c, rank;  // input, storage order
    std::vector<Param> params;
    int on, oh, ow, oc, orank;
};

TEST(OnnxOp1ShapeTest, OutputShapesOfTheOperators) {
    const ShapeCase cases[] = {
        {"OnnxOp1 r Reshape x y 4 0 0 -1 1 1\n", 2, 3, 4, 5, 4, {}, 2, 60, 1, 1, 4},
        {"OnnxOp1 r Reshape x y 4 0 1 7 7 -1 2\n", 2, 3, 4, 5, 4, {}, 1, 1, 1, 120, 2},
        {"OnnxOp1 r Reshape x y 4 0 0 -1 1 1\n", 0, 3, 4, 5, 4, {}, 0, 0, 1, 1, 4},
        {"OnnxOp1 r Reshape x y 4 0 0 0 0 0\n", 2, 3, 4, 5, 4, {}, 2, 3, 4, 5, 4},
        {"OnnxOp1 r DynReshape x y 4 0 s\n", 2, 3, 4, 5, 4, {{"s", {2, 5, 12}}}, 2, 12, 1, 5, 3},
        {"OnnxOp1 r DynReshape x y 4 0 s\n", 2, 3, 4, 5, 4, {{"s", {-1, 30.9f}}}, 4, 1, 1, 30, 2},
        {"OnnxOp1 t Tile x y 4 0 s\n", 1, 2, 2, 4, 2, {{"s", {2, 3}}}, 2, 2, 2, 12, 2},
        {"OnnxOp1 c Crop x y 4 0 0 1 0 0 -1 3 -1 -1 1 1 1 1\n", 1, 4, 3, 2, 4, {}, 1, 2, 3, 2, 4},
        {"OnnxOp1 c Crop x y 4 0 0 0 0 0 99 99 99 99 1 1 2 1\n", 1, 4, 5, 2, 4, {}, 1, 4, 3, 2, 4},
        {"OnnxOp1 c Crop x y 4 0 0 2 0 0 -1 2 -1 -1 1 2 1 1\n", 1, 4, 5, 2, 4, {}, 1, 0, 5, 2, 4},
        {"OnnxOp1 c DynCrop x y 4 0 s e a\n", 1, 4, 5, 2, 4, {{"s", {1}}, {"e", {1e19f}}, {"a", {2}}}, 1, 3, 5, 2, 4},
        {"OnnxOp1 c DynCrop x y 4 0 s e a\n", 1, 4, 5, 2, 4, {{"s", {1, 0}}, {"e", {3, 5}}, {"a", {3, 3}}}, 1, 4, 2, 2, 4},
        {"OnnxOp1 c DynCrop x y 4 0 s e a t\n", 1, 4, 5, 2, 4, {{"s", {0}}, {"e", {kNaN}}, {"a", {3}}, {"t", {2}}}, 1, 4, 3, 2, 4},
        {"OnnxOp1 s Shape x y 4 0\n", 1, 4, 5, 3, 3, {}, 3, 1, 1, 1, 1},
        {"OnnxOp1 s ReduceSum x y 4 0 1 1 0\n", 2, 4, 5, 3, 4, {}, 2, 5, 1, 4, 3},
        {"OnnxOp1 s ReduceSum x y 4 0 1 1\n", 2, 4, 5, 3, 4, {}, 2, 4, 5, 1, 4},
        {"OnnxOp1 s ReduceMean x y 4 0 2 3 0 2\n", 2, 4, 5, 3, 4, {}, 1, 4, 1, 3, 4},  // keepdims 2 keeps too
        {"OnnxOp1 a ArgMax x y 4 0 1 0 0\n", 1, 2, 2, 3, 4, {}, 1, 2, 2, 1, 4},
        {"OnnxOp1 a ArgMax x y 4 0 1 1 0\n", 1, 2, 2, 3, 4, {}, 1, 2, 1, 2, 4},
        {"OnnxOp1 a ArgMin x y 4 0 0 1 0\n", 2, 4, 5, 3, 4, {}, 3, 5, 1, 4, 4},
        {"OnnxOp1 e Exp x y 4 0\n", 2, 4, 5, 3, 3, {}, 2, 4, 5, 3, 3},
    };
    for (const ShapeCase& c : cases) {
        LayerHarness h;
        Blob& x = h.AddInput("x", c.n, c.h, c.w, c.c, 0,
                             std::vector<float>(static_cast<size_t>(c.n * c.h * c.w * c.c), 1.0f));
        x.dims_ = c.rank;
        for (const Param& p : c.params)
            h.AddInput(p.name, 1, 1, 1, static_cast<int>(p.values.size()), 0, p.values, kBlobUsageShapeInfer);
        ASSERT_EQ(h.Build(c.line), 0) << c.line << h.printed();
        const Blob* y = h.Output("y");
        ASSERT_NE(y, nullptr) << c.line;
        EXPECT_EQ(y->num_, c.on) << c.line;
        EXPECT_EQ(y->height_, c.oh) << c.line;
        EXPECT_EQ(y->width_, c.ow) << c.line;
        EXPECT_EQ(y->channel_, c.oc) << c.line;
        EXPECT_EQ(y->dims_, c.orank) << c.line;
        EXPECT_EQ(h.Run(), 0) << c.line;
        EXPECT_TRUE(h.GuardsIntact()) << c.line;
    }
}

TEST(OnnxOp1ShapeTest, ShapeLayersAndTheirReadersRunWhileShapesAreSet) {
    LayerHarness h;
    Blob& x = h.AddInput("x", 1, 224, 200, 3, 0, std::vector<float>(224 * 200 * 3, 1.0f));
    x.dims_ = 4;
    ASSERT_EQ(h.Build("OnnxOp1 s Shape x y 4 0\n"), 0);
    EXPECT_TRUE(h.layer()->ShapeInferOp());
    EXPECT_EQ(h.Output("y")->usage_, kBlobUsageShapeInfer);
    EXPECT_EQ(h.Values<float>(), (std::vector<float>{1, 3, 224, 200}));  // computed by Reshape
    // The extents are known before the input's data is.
    LayerHarness e;
    e.AddInput("x", 2, 5, 7, 3, 0, std::vector<float>(210, 1.0f)).data_ = nullptr;
    ASSERT_EQ(e.Build("OnnxOp1 s Shape x y 4 0\n"), 0);
    EXPECT_EQ(e.Values<float>(), (std::vector<float>{2, 3, 5, 7}));
    // A layer fed by the shape is computed while shapes are set too.
    LayerHarness g;
    g.AddInput("s", 1, 1, 1, 2, 0, std::vector<float>{-3, 4}, kBlobUsageShapeInfer);
    ASSERT_EQ(g.Build("OnnxOp1 n Neg s y 4 0\n"), 0);
    EXPECT_TRUE(g.layer()->ShapeInferOp());
    EXPECT_EQ(g.Values<float>(), (std::vector<float>{3, -4}));
    // int8 Shape keeps the low 8 bits of an extent of 300.
    LayerHarness i;
    i.AddInput("x", 1, 300, 1, 2, 0, std::vector<int8_t>(600, 1)).dims_ = 3;
    ASSERT_EQ(i.Build("OnnxOp1 s Shape x y 1 0\n"), 0);
    EXPECT_EQ(i.Values<int8_t>(), (std::vector<int8_t>{1, 2, 44}));
}

// ---- Refusals ------------------------------------------------------------

TEST(OnnxOp1RefusalTest, LinesAndShapesThatCannotWorkAreRefused) {
    struct Case {
        const char* line;
        std::vector<Param> params;
        int code;
        const char* message;
        int type = 4;
    };
    const Case cases[] = {
        {"OnnxOp1 r ReduceSum x y 4 0 -1\n", {}, 2, "negative reduction axis count"},
        {"OnnxOp1 r ReduceSum x y 4 0 2 1 4\n", {}, 2, "reduction axis outside 0..3"},
        {"OnnxOp1 r ReduceSum x y 4 0 1 -1\n", {}, 2, "reduction axis outside 0..3"},
        {"OnnxOp1 r Reshape x y 4 0 -1 1 1 -1\n", {}, 2, "two negative extents"},
        {"OnnxOp1 r Reshape x y 4 0 5 1 1 1\n", {}, 2, "r reshape error: output element count differs"},
        {"OnnxOp1 r DynReshape x y 4 0 s\n", {{"s", {-1, -1}}}, 2, "r reshape error: two negative extents"},
        {"OnnxOp1 r DynReshape x y 4 0 nowhere\n", {}, 3, "Layer r cannot find bottom: nowhere"},
        {"OnnxOp1 r Tile x y 4 0 nowhere\n", {}, 3, "Layer r cannot find bottom: nowhere"},
        {"OnnxOp1 r Tile x y 4 0 s\n", {{"s", {1, -2}}}, 2, "r reshape error: negative repeat count"},
        {"OnnxOp1 r DynCrop x y 4 0 s e a nowhere\n", {{"s", {0}}, {"e", {1}}, {"a", {0}}}, 3, "cannot find bottom: nowhere"},
        {"OnnxOp1 r DynCrop x y 4 0 s e a\n", {{"s", {0}}, {"e", {1, 1}}, {"a", {2, 3}}}, 2, "shorter than the axes blob"},
        {"OnnxOp1 r DynCrop x y 4 0 s e a\n", {{"s", {0}}, {"e", {1}}, {"a", {4}}}, 2, "crop axis outside 0..3"},
        {"OnnxOp1 r DynCrop x y 4 0 s e a t\n", {{"s", {0}}, {"e", {1}}, {"a", {1}}, {"t", {0}}}, 2, "crop step below 1"},
        {"OnnxOp1 r Crop x y 4 0 0 9 0 0 -1 -1 -1 -1 1 1 1 1\n", {}, 2, "crop start outside the axis"},
        {"OnnxOp1 r Crop x y 4 0 0 -1 0 0 -1 -1 -1 -1 1 1 1 1\n", {}, 2, "crop start outside the axis"},
        {"OnnxOp1 r MulAddConst x y 4 0 1 1 1 3 0 0\n", {}, 2, "r reshape error: constant extent differs"},
        {"OnnxOp1 r MulAddConst x y 4 0 1 1 1 -2 0 0\n", {}, 2, "negative constant extent"},
        {"OnnxOp1 r Abs x y 1 0\n", {}, 2, "Only Cast support data type converting"},
        {"OnnxOp1 r Cast x y 3 0\n", {}, 2, "Data type not supported!"},
        {"OnnxOp1 r Sum x y 4 0\n", {}, 2, "OP1: Sum not supported"},
        {"OnnxOp1 r Abs nowhere y 4 0\n", {}, 3, "Layer r cannot find bottom: nowhere"},
        {"OnnxOp1 a ArgMax x y 4 0 4 1 0\n", {}, 2, "Error when reshape, axis_ = 4"},
        {"OnnxOp1 a ArgMin x y 4 0 -1 1 0\n", {}, 2, "Error when reshape, axis_ = -1"},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        h.AddInput("x", 1, 2, 2, 2, 0, std::vector<float>(8, 1.0f));
        for (const Param& p : c.params)
            h.AddInput(p.name, 1, 1, 1, static_cast<int>(p.values.size()), 0, p.values, kBlobUsageShapeInfer);
        EXPECT_EQ(h.Build(c.line), c.code) << c.line << h.printed();
        EXPECT_NE(h.printed().find(c.message), std::string::npos) << c.line << "printed: " << h.printed();
        if (h.layer() && c.code == 2 && h.printed().find("reshape error") != std::string::npos) {
            EXPECT_EQ(h.layer()->LayerOutputByteNum(), 0) << c.line;
            EXPECT_EQ(h.Run(), 2) << c.line;
            EXPECT_TRUE(h.GuardsIntact()) << c.line;
        }
    }
    // A parameter blob that is not float32 is refused.
    LayerHarness h;
    h.AddInput("x", 1, 2, 2, 2, 0, std::vector<float>(8, 1.0f));
    h.AddInput("s", 1, 1, 1, 2, 0, std::vector<int8_t>{2, 4}, kBlobUsageShapeInfer);
    EXPECT_EQ(h.Build("OnnxOp1 r DynReshape x y 4 0 s\n"), 2);
    EXPECT_NE(h.printed().find("parameter blob is not float32"), std::string::npos) << h.printed();
    // A bad ArgMax axis leaves the output as it was and fails every run.
    LayerHarness a;
    a.AddInput("x", 1, 2, 2, 2, 0, std::vector<float>(8, 1.0f));
    ASSERT_EQ(a.Build("OnnxOp1 a ArgMax x y 4 0 1 1 0\n"), 0);
    OnnxOp1* op = a.as<OnnxOp1>();
    const int before = op->top_blob_->count_;
    op->axis_ = 4;
    EXPECT_EQ(a.Reshape(), 2);
    EXPECT_EQ(op->top_blob_->count_, before);
    EXPECT_EQ(a.Run(), 2);
    op->axis_ = 1;
    EXPECT_EQ(a.Reshape(), 0);
    EXPECT_EQ(a.Run(), 0);
}

// ---- Elementwise operators -----------------------------------------------

// Reference of the integer result rule, written from its definition.
int64_t RefStoreInt(double v, int bits) {
    if (std::isnan(v)) return 0;
    double t = std::trunc(v);
    if (t > 2147483647.0) t = 2147483647.0;
    if (t < -2147483648.0) t = -2147483648.0;
    const int64_t i = static_cast<int64_t>(t);
    const int64_t m = int64_t{1} << bits;
    int64_t low = ((i % m) + m) % m;
    return low >= m / 2 ? low - m : low;
}

constexpr float kAlpha = 0.25f, kBeta = 0.5f, kGamma = 1.5f;

// The operators as plain double-precision formulas.
double RefOp(const std::string& op, double x) {
    if (op == "Abs") return std::fabs(x);
    if (op == "Neg") return -x;
    if (op == "Ceil") return std::ceil(x);
    if (op == "Floor") return std::floor(x);
    if (op == "Elu") return x > 0 ? x : std::exp(x) - 1.0;
    if (op == "Exp") return std::exp(x);
    if (op == "Log") return std::log(x);
    if (op == "Sqrt") return std::sqrt(x);
    if (op == "Relu") return std::isnan(x) ? 0.0 : (x > 0 ? x : 0.0);
    if (op == "Clip") return std::isnan(x) ? kAlpha : std::min(std::max(x, double{kAlpha}), double{kBeta});
    if (op == "Selu") return x > 0 ? x * kGamma : (kAlpha * std::exp(x) - kAlpha) * kGamma;
    if (op == "LeakyRelu") return x > 0 ? x : kAlpha * x;
    if (op == "Erf") return std::erf(x);
    if (op == "Softplus") return std::log(static_cast<double>(static_cast<float>(std::exp(x) + 1.0)));
    if (op == "Softsign") return x / (std::fabs(x) + 1.0);
    if (op == "HardSigmoid") return std::isnan(x) ? 1.0 : std::max(0.0, std::min(1.0, x * kAlpha + kBeta));
    ADD_FAILURE() << op;
    return 0;
}

const char* const kUnaryOps[] = {"Abs", "Neg", "Ceil", "Floor", "Elu", "Exp", "Log", "Sqrt", "Relu", "Clip",
                                  "Selu", "LeakyRelu", "Erf", "Softplus", "Softsign", "HardSigmoid"};

std::vector<float> ConstantsOf(const std::string& op) {
    if (op == "Selu") return {kAlpha, kGamma};
    if (op == "LeakyRelu") return {kAlpha};
    if (op == "Clip" || op == "HardSigmoid") return {kAlpha, kBeta};
    return {};
}

template <class T>
std::vector<T> RunUnary(const std::string& op, const std::vector<T>& x, int type, std::string* printed = nullptr) {
    LayerHarness h;
    h.AddInput("x", 1, 1, 1, static_cast<int>(x.size()), 0, x);
    const std::string line = "OnnxOp1 u " + op + " x y " + std::to_string(type) + " 0\n";
    EXPECT_EQ(h.Build(line, FloatBytes(ConstantsOf(op))), 0) << line << h.printed();
    EXPECT_EQ(h.Run(), 0) << line;
    EXPECT_TRUE(h.GuardsIntact());
    if (printed) *printed = h.printed();
    return h.Values<T>();
}

TEST(OnnxOp1ElementwiseTest, FloatOperatorsMatchTheReferenceOnSpecialAndRandomValues) {
    std::vector<float> x = {kNaN, 0.0f, -0.0f, kInf, -kInf, 1.0f, -1.0f, 0.5f, -0.5f, 88.0f, -88.0f,
                            std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()};
    std::mt19937 rng(55);
    std::uniform_real_distribution<float> d(-20.0f, 20.0f);
    for (int i = 0; i < 200; ++i) x.push_back(d(rng));
    for (const char* op : kUnaryOps) {
        const std::vector<float> y = RunUnary<float>(op, x, 4);
        ASSERT_EQ(y.size(), x.size());
        for (size_t i = 0; i < x.size(); ++i) {
            const double want = RefOp(op, x[i]);
            const float got = y[i];
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(got)) << op << " " << x[i];
            } else if (std::isinf(want) || std::fabs(want) > 3.4e38) {
                EXPECT_EQ(got, static_cast<float>(want)) << op << " " << x[i];
            } else {
                EXPECT_NEAR(got, want, 4e-7 * std::fabs(want) + 1e-30) << op << " " << x[i];
            }
        }
    }
    // Signed zeros.
    EXPECT_TRUE(std::signbit(RunUnary<float>("Neg", {0.0f}, 4)[0]));
    EXPECT_FALSE(std::signbit(RunUnary<float>("Abs", {-0.0f}, 4)[0]));
}

template <class T>
void CheckIntegerOperators(int type, int bits) {
    std::vector<T> x = {0, 1, -1, 2, -2, 3, 5, 22, 100, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()};
    std::mt19937 rng(550 + bits);
    std::uniform_int_distribution<int> d(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    for (int i = 0; i < 300; ++i) x.push_back(static_cast<T>(d(rng)));
    for (const char* op : kUnaryOps) {
        const std::string name = op;
        const std::vector<T> y = RunUnary<T>(name, x, type);
        ASSERT_EQ(y.size(), x.size());
        for (size_t i = 0; i < x.size(); ++i) {
            const double v = x[i];
            int64_t want;
            if (name == "Ceil" || name == "Floor" || name == "Relu" || name == "Neg") {
                want = RefStoreInt(RefOp(name, v), bits);
            } else if (name == "Clip") {
                want = std::min<int64_t>(std::max<int64_t>(x[i], 0), 0);  // bounds 0.25, 0.5 truncate to 0
            } else if (name == "Softplus") {
                want = RefStoreInt(std::log(std::exp(v) + 1.0), bits);
            } else if (name == "Erf") {
                want = RefStoreInt(static_cast<float>(std::erf(v)), bits);  // rounded to float first
            } else if (name == "Exp" && v >= 22) {
                want = RefStoreInt(2147483647.0, bits);  // saturated before the low bits are kept
            } else {
                want = RefStoreInt(RefOp(name, v), bits);
            }
            EXPECT_EQ(y[i], static_cast<T>(want)) << op << " " << static_cast<int>(x[i]);
        }
    }
}

TEST(OnnxOp1ElementwiseTest, IntegerOperatorsFollowTheIntegerResultRule) {
    CheckIntegerOperators<int8_t>(1, 8);
    CheckIntegerOperators<int16_t>(2, 16);
}

TEST(OnnxOp1ElementwiseTest, TheDocumentedNumbers) {
    EXPECT_EQ(RunUnary<int8_t>("Exp", {3, 5, -1, 0}, 1), (std::vector<int8_t>{20, -108, 0, 1}));
    EXPECT_EQ(RunUnary<int8_t>("Log", {100, 0, -5}, 1), (std::vector<int8_t>{4, 0, 0}));
    EXPECT_EQ(RunUnary<int16_t>("Log", {100, 0, -5}, 2), (std::vector<int16_t>{4, 0, 0}));
    EXPECT_EQ(RunUnary<int8_t>("Sqrt", {-4, 99}, 1), (std::vector<int8_t>{0, 9}));
    EXPECT_EQ(RunUnary<int8_t>("Abs", {-128}, 1), (std::vector<int8_t>{-128}));
    EXPECT_EQ(RunUnary<int8_t>("Neg", {-128}, 1), (std::vector<int8_t>{-128}));
    EXPECT_EQ(RunUnary<int16_t>("Abs", {-32768}, 2), (std::vector<int16_t>{-32768}));
    EXPECT_EQ(RunUnary<int16_t>("Neg", {-32768}, 2), (std::vector<int16_t>{-32768}));
    EXPECT_EQ(RunUnary<int8_t>("Erf", {1, -3}, 1), (std::vector<int8_t>{0, 0}));
    EXPECT_EQ(RunUnary<int8_t>("Softsign", {127, -128, 5}, 1), (std::vector<int8_t>{0, 0, 0}));
    EXPECT_EQ(RunUnary<int8_t>("Elu", {5, 0, -3}, 1), (std::vector<int8_t>{5, 0, 0}));
    EXPECT_EQ(RunUnary<float>("Elu", {2.0f, -1.0f}, 4), (std::vector<float>{2.0f, std::exp(-1.0f) - 1.0f}));
    EXPECT_EQ(RunUnary<float>("Relu", {kNaN}, 4)[0], 0.0f);

    auto run_with = [](const char* op, const std::vector<float>& k, const auto& x, int type) {
        using T = typename std::decay_t<decltype(x)>::value_type;
        LayerHarness h;
        h.AddInput("x", 1, 1, 1, static_cast<int>(x.size()), 0, x);
        EXPECT_EQ(h.Build(std::string("OnnxOp1 u ") + op + " x y " + std::to_string(type) + " 0\n", FloatBytes(k)), 0);
        EXPECT_EQ(h.Run(), 0);
        return h.template Values<T>();
    };
    EXPECT_EQ(run_with("Clip", {-3.7f, 5.9f}, std::vector<int8_t>{-10, -3, 0, 5, 9}, 1),
              (std::vector<int8_t>{-3, -3, 0, 5, 5}));
    EXPECT_EQ(run_with("HardSigmoid", {0.2f, 0.5f}, std::vector<int8_t>{-5, 2, 3, 100}, 1),
              (std::vector<int8_t>{0, 0, 1, 1}));
    EXPECT_EQ(run_with("Clip", {-1.0f, 1.0f}, std::vector<float>{kNaN}, 4)[0], -1.0f);
    EXPECT_TRUE(std::isnan(run_with("LeakyRelu", {0.1f}, std::vector<float>{kNaN}, 4)[0]));
    EXPECT_TRUE(std::isnan(run_with("Selu", {1.0f, 1.0f}, std::vector<float>{kNaN}, 4)[0]));
}

template <class In, class Out>
std::vector<Out> RunCast(const std::vector<In>& x) {
    LayerHarness h;
    h.AddInput("x", 1, 1, 1, static_cast<int>(x.size()), 5, x);
    EXPECT_EQ(h.Build("OnnxOp1 c Cast x y " + std::to_string(sizeof(Out)) + " 2\n"), 0) << h.printed();
    EXPECT_EQ(h.Run(), 0);
    EXPECT_TRUE(h.GuardsIntact());
    return h.Values<Out>();
}

template <class In, class Out>
void CheckCastPair(const std::vector<In>& x) {
    const std::vector<Out> y = RunCast<In, Out>(x);
    ASSERT_EQ(y.size(), x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        if constexpr (std::is_same_v<Out, float>) {
            if (std::isnan(static_cast<double>(x[i]))) EXPECT_TRUE(std::isnan(y[i]));
            else EXPECT_EQ(y[i], static_cast<float>(x[i]));
        } else {
            EXPECT_EQ(y[i], static_cast<Out>(RefStoreInt(static_cast<double>(x[i]), 8 * sizeof(Out))))
                << static_cast<double>(x[i]);
        }
    }
}

TEST(OnnxOp1ElementwiseTest, CastEveryTypePairWithoutScaling) {
    const std::vector<float> f = {kNaN, 0.0f, -0.0f, kInf, -kInf, 200.7f, -1.9f, 1e10f, -1e10f, 32767.5f, 40000.0f, 2.5f};
    const std::vector<int16_t> s = {0, 1, -1, 300, -300, 127, 128, -129, 32767, -32768};
    const std::vector<int8_t> b = {0, 1, -1, 127, -128, 44};
    CheckCastPair<float, float>(f);
    CheckCastPair<float, int16_t>(f);
    CheckCastPair<float, int8_t>(f);
    CheckCastPair<int16_t, float>(s);
    CheckCastPair<int16_t, int16_t>(s);
    CheckCastPair<int16_t, int8_t>(s);
    CheckCastPair<int8_t, float>(b);
    CheckCastPair<int8_t, int16_t>(b);
    CheckCastPair<int8_t, int8_t>(b);
    EXPECT_EQ((RunCast<float, int8_t>({200.7f, -1.9f, 1e10f, kNaN})), (std::vector<int8_t>{-56, -1, -1, 0}));
    EXPECT_EQ((RunCast<int16_t, int8_t>({300})), (std::vector<int8_t>{44}));
    EXPECT_EQ((RunCast<int8_t, float>({-5})), (std::vector<float>{-5.0f}));
}

// ---- Reductions ----------------------------------------------------------

// Input values by NCHW index, the blob stored channel-fastest.
std::vector<float> StoreNchw(const std::vector<float>& nchw, int N, int C, int H, int W) {
    std::vector<float> s(nchw.size());
    for (int n = 0; n < N; ++n)
        for (int c = 0; c < C; ++c)
            for (int h = 0; h < H; ++h)
                for (int w = 0; w < W; ++w) s[((n * H + h) * W + w) * C + c] = nchw[((n * C + c) * H + h) * W + w];
    return s;
}

std::vector<float> ReadNchw(const std::vector<float>& stored, int N, int C, int H, int W) {
    std::vector<float> v(stored.size());
    for (int n = 0; n < N; ++n)
        for (int c = 0; c < C; ++c)
            for (int h = 0; h < H; ++h)
                for (int w = 0; w < W; ++w) v[((n * C + c) * H + h) * W + w] = stored[((n * H + h) * W + w) * C + c];
    return v;
}

TEST(OnnxOp1ReductionTest, SumsAndMeansOverAxisSetsInNchwOrder) {
    const int N = 2, C = 3, H = 4, W = 5;
    std::vector<float> nchw(N * C * H * W);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> d(-50, 50);
    for (float& v : nchw) v = static_cast<float>(d(rng));  // integers: sums are exact
    const std::vector<std::vector<int>> axis_sets = {{}, {0}, {1}, {2}, {3}, {1, 2}, {0, 3}, {1, 2, 3}, {0, 1, 2, 3}, {2, 2}};
    for (const auto& axes : axis_sets) {
        for (int keep : {0, 1}) {
            for (bool mean : {false, true}) {
                std::string line = std::string("OnnxOp1 r ") + (mean ? "ReduceMean" : "ReduceSum") + " x y 4 0 " +
                                   std::to_string(axes.size());
                for (int a : axes) line += " " + std::to_string(a);
                line += " " + std::to_string(keep) + "\n";
                // Reference: the kept dims, NCHW order.
                const int dims[4] = {N, C, H, W};
                bool red[4] = {};
                for (int a : axes) red[a] = true;
                int k[4];
                for (int a = 0; a < 4; ++a) k[a] = red[a] ? 1 : dims[a];
                std::vector<double> want(k[0] * k[1] * k[2] * k[3], 0.0);
                int count = 1;
                for (int a = 0; a < 4; ++a) count *= red[a] ? dims[a] : 1;
                for (int n = 0; n < N; ++n)
                    for (int c = 0; c < C; ++c)
                        for (int h = 0; h < H; ++h)
                            for (int w = 0; w < W; ++w) {
                                const int o = (((red[0] ? 0 : n) * k[1] + (red[1] ? 0 : c)) * k[2] + (red[2] ? 0 : h)) * k[3] +
                                              (red[3] ? 0 : w);
                                want[o] += nchw[((n * C + c) * H + h) * W + w];
                            }
                LayerHarness lh;
                lh.AddInput("x", N, H, W, C, 0, StoreNchw(nchw, N, C, H, W));
                ASSERT_EQ(lh.Build(line), 0) << line << lh.printed();
                ASSERT_EQ(lh.Run(), 0) << line;
                EXPECT_TRUE(lh.GuardsIntact());
                const Blob* y = lh.Output("y");
                const std::vector<float> got =
                    ReadNchw(lh.Values<float>(), y->num_, y->channel_, y->height_, y->width_);
                ASSERT_EQ(got.size(), want.size()) << line;
                for (size_t i = 0; i < want.size(); ++i)
                    EXPECT_FLOAT_EQ(got[i], mean ? static_cast<float>(want[i] / count) : static_cast<float>(want[i]))
                        << line << " at " << i;
            }
        }
    }
}

TEST(OnnxOp1ReductionTest, IntegerSumsWrapAndMeansTruncate) {
    auto run = [](const char* line, const auto& x) {
        using T = typename std::decay_t<decltype(x)>::value_type;
        LayerHarness h;
        h.AddInput("x", 1, 1, 1, static_cast<int>(x.size()), 0, x);
        EXPECT_EQ(h.Build(line), 0) << line << h.printed();
        EXPECT_EQ(h.Run(), 0);
        return h.template Values<T>();
    };
    EXPECT_EQ(run("OnnxOp1 r ReduceMean x y 1 0 1 1\n", std::vector<int8_t>{100, 100, 100}), (std::vector<int8_t>{100}));
    EXPECT_EQ(run("OnnxOp1 r ReduceSum x y 1 0 1 1\n", std::vector<int8_t>{100, 100}), (std::vector<int8_t>{-56}));
    EXPECT_EQ(run("OnnxOp1 r ReduceMean x y 2 0 1 1\n", std::vector<int16_t>{-3, -4}), (std::vector<int16_t>{-3}));
    EXPECT_EQ(run("OnnxOp1 r ReduceMean x y 4 0 1 1\n", std::vector<float>{-3, -4}), (std::vector<float>{-3.5f}));
    EXPECT_EQ(run("OnnxOp1 r ReduceSum x y 1 0 0\n", std::vector<int8_t>{7, -9}), (std::vector<int8_t>{7, -9}));
}

// ---- Softmax, hardmax, arg-extremes --------------------------------------

template <class T>
std::vector<T> RunLine(const std::string& op, const std::string& args, const std::vector<T>& x, int type) {
    LayerHarness h;
    h.AddInput("x", 1, 1, 1, static_cast<int>(x.size()), 0, x);
    const std::string line = "OnnxOp1 s " + op + " x y " + std::to_string(type) + " 0 " + args + "\n";
    EXPECT_EQ(h.Build(line), 0) << line << h.printed();
    EXPECT_EQ(h.Run(), 0) << line;
    EXPECT_TRUE(h.GuardsIntact());
    return h.Values<T>();
}

TEST(OnnxOp1SoftmaxTest, TheDocumentedLines) {
    EXPECT_EQ(RunLine<float>("ArgMax", "1 0 0", {-3, -1, -2}, 4), (std::vector<float>{1}));
    EXPECT_EQ(RunLine<float>("ArgMin", "1 0 0", {3, 1, 2}, 4), (std::vector<float>{1}));
    EXPECT_EQ(RunLine<float>("ArgMax", "1 0 1", {2, 5, 5}, 4), (std::vector<float>{1}));
    EXPECT_EQ(RunLine<float>("ArgMax", "1 0 0", {0, kNaN, 7, 1}, 4), (std::vector<float>{2}));
    EXPECT_EQ(RunLine<float>("Hardmax", "1", {-3, -1, -2}, 4), (std::vector<float>{0, 1, 0}));
    EXPECT_EQ(RunLine<float>("Hardmax", "1", {2, 5, 5}, 4), (std::vector<float>{0, 1, 0}));
    std::vector<int8_t> line200(200, 0);
    line200[150] = 9;
    EXPECT_EQ(RunLine<int8_t>("ArgMax", "1 0 0", line200, 1), (std::vector<int8_t>{-106}));
    EXPECT_EQ(RunLine<float>("Softmax", "1", {4, 4, 4}, 4), (std::vector<float>(3, 0.33333334f)));
    EXPECT_EQ(RunLine<int8_t>("Softmax", "1", {1, 9, 3}, 1), (std::vector<int8_t>{0, 1, 0}));
    EXPECT_EQ(RunLine<int8_t>("Softmax", "1", {9, 9, 3}, 1), (std::vector<int8_t>{0, 0, 0}));
    EXPECT_EQ(RunLine<float>("LogSoftmax", "1", {0, 0}, 4), (std::vector<float>(2, -0.69315219f)));
    EXPECT_EQ(RunLine<int8_t>("LogSoftmax", "1", {0, 0}, 1), (std::vector<int8_t>{0, 0}));
    // A line whose exponential sum overflows stays finite.
    const std::vector<float> big = RunLine<float>("LogSoftmax", "1", {100, 100, 90}, 4);
    const double lse = std::log(2.0 + std::exp(-10.0));
    EXPECT_NEAR(big[0], -lse, 1e-6);
    EXPECT_NEAR(big[1], -lse, 1e-6);
    EXPECT_NEAR(big[2], -10.0 - lse, 1e-5);
}

TEST(OnnxOp1SoftmaxTest, LogSoftmaxOfInfiniteEntries) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::vector<float> x, want;
    } cases[] = {
        {{inf, 1, 2}, {0, -inf, -inf}},
        {{inf, -inf, inf, 3}, {-std::log(2.0f), -inf, -std::log(2.0f), -inf}},
        {{inf, inf, inf}, std::vector<float>(3, -std::log(3.0f))},
        {{-inf, 0, 0}, {-inf, -std::log(2.0f), -std::log(2.0f)}},
    };
    for (const Case& c : cases) {
        const std::vector<float> got = RunLine<float>("LogSoftmax", "1", c.x, 4);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            if (std::isinf(c.want[i])) EXPECT_EQ(got[i], c.want[i]) << i;
            else EXPECT_NEAR(got[i], c.want[i], 1e-4f) << i;
        }
    }
}

TEST(OnnxOp1SoftmaxTest, LinesAlongEveryAxisAgainstAReference) {
    const int N = 2, C = 3, H = 2, W = 4;
    std::vector<float> nchw(N * C * H * W);
    std::mt19937 rng(15);
    std::uniform_real_distribution<float> d(-4.0f, 4.0f);
    for (float& v : nchw) v = d(rng);
    const int dims[4] = {N, C, H, W};
    for (int axis = 0; axis < 4; ++axis) {
        for (const char* op : {"Softmax", "LogSoftmax", "Hardmax"}) {
            LayerHarness h;
            h.AddInput("x", N, H, W, C, 0, StoreNchw(nchw, N, C, H, W));
            const std::string line = std::string("OnnxOp1 s ") + op + " x y 4 0 " + std::to_string(axis) + "\n";
            ASSERT_EQ(h.Build(line), 0) << line;
            ASSERT_EQ(h.Run(), 0);
            const std::vector<float> got = ReadNchw(h.Values<float>(), N, C, H, W);
            // Reference over NCHW indices: stride of the axis in NCHW order.
            int stride = 1;
            for (int a = 3; a > axis; --a) stride *= dims[a];
            const int L = dims[axis];
            for (int i = 0; i < N * C * H * W; ++i) {
                if ((i / stride) % L != 0) continue;  // first element of its line
                double m = -1e30, sum = 0, raw_sum = 0;
                int arg = 0;
                for (int j = 0; j < L; ++j) {
                    const double v = nchw[i + j * stride];
                    if (v > m) { m = v; arg = j; }
                }
                for (int j = 0; j < L; ++j) sum += std::exp(nchw[i + j * stride] - m);
                for (int j = 0; j < L; ++j) raw_sum += std::exp(nchw[i + j * stride]);
                for (int j = 0; j < L; ++j) {
                    const double x = nchw[i + j * stride];
                    double want = std::exp(x - m) / sum;
                    // The 1e-5 guard term of the sum is part of the result.
                    if (std::string(op) == "LogSoftmax") want = x - std::log(raw_sum + 1e-5);
                    if (std::string(op) == "Hardmax") want = j == arg ? 1 : 0;
                    EXPECT_NEAR(got[i + j * stride], want, 2e-5) << op << " axis " << axis << " at " << i + j * stride;
                }
            }
        }
    }
    // An axis outside 0..3 fails the forward pass.
    for (const char* op : {"Softmax", "LogSoftmax", "Hardmax"}) {
        LayerHarness h;
        h.AddInput("x", 1, 1, 1, 3, 0, std::vector<float>{1, 2, 3});
        ASSERT_EQ(h.Build(std::string("OnnxOp1 s ") + op + " x y 4 0 4\n"), 0);
        EXPECT_EQ(h.Run(), 2) << op;
    }
}

TEST(OnnxOp1SoftmaxTest, ArgMaxDropsOrKeepsTheAxisInNchwOrder) {
    // Input (N 1, C 3, H 2, W 2); the largest channel at (h, w) is (h * 2 + w) % 3.
    std::vector<float> nchw(12, 0.0f);
    for (int h = 0; h < 2; ++h)
        for (int w = 0; w < 2; ++w) nchw[(((h * 2 + w) % 3) * 2 + h) * 2 + w] = 5.0f;
    for (int keep : {0, 1}) {
        LayerHarness lh;
        lh.AddInput("x", 1, 2, 2, 3, 0, StoreNchw(nchw, 1, 3, 2, 2));
        ASSERT_EQ(lh.Build("OnnxOp1 a ArgMax x y 4 0 1 " + std::to_string(keep) + " 0\n"), 0);
        ASSERT_EQ(lh.Run(), 0);
        const Blob* y = lh.Output("y");
        const std::vector<float> got = ReadNchw(lh.Values<float>(), y->num_, y->channel_, y->height_, y->width_);
        EXPECT_EQ(got, (std::vector<float>{0, 1, 2, 0})) << keep;
    }
}

// ---- Shape operators -----------------------------------------------------

TEST(OnnxOp1ShapeOpsTest, ReshapeCropTileAndShapeMoveTheRightElements) {
    {
        // a0 b0 a1 b1 stored channel-fastest; NCHW order reads a0 a1 b0 b1.
        LayerHarness h;
        h.AddInput("x", 1, 2, 1, 2, 0, std::vector<float>{1, 3, 2, 4});
        ASSERT_EQ(h.Build("OnnxOp1 r Reshape x y 4 0 1 1 1 4\n"), 0);
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(h.Values<float>(), (std::vector<float>{1, 2, 3, 4}));
    }
    {
        LayerHarness h;
        std::vector<int16_t> x(24);
        for (int i = 0; i < 24; ++i) x[i] = static_cast<int16_t>(i);
        h.AddInput("x", 1, 4, 3, 2, 0, x);
        ASSERT_EQ(h.Build("OnnxOp1 r Reshape x y 2 0 0 0 0 0\n"), 0);
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(h.Values<int16_t>(), x);
    }
    {
        // Rows 1 and 2 of every channel of (N 1, C 2, H 4, W 3).
        LayerHarness h;
        std::vector<float> x(24);
        for (int i = 0; i < 24; ++i) x[i] = static_cast<float>(i);
        h.AddInput("x", 1, 4, 3, 2, 0, x);
        ASSERT_EQ(h.Build("OnnxOp1 c Crop x y 4 0 0 1 0 0 -1 3 -1 -1 1 1 1 1\n"), 0);
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(h.Values<float>(), std::vector<float>(x.begin() + 6, x.begin() + 18));
    }
    {
        LayerHarness h;
        h.AddInput("x", 1, 1, 5, 1, 0, std::vector<int8_t>{10, 11, 12, 13, 14});
        ASSERT_EQ(h.Build("OnnxOp1 c Crop x y 1 0 0 0 0 0 -1 -1 99 -1 1 1 2 1\n"), 0);
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(h.Values<int8_t>(), (std::vector<int8_t>{10, 12, 14}));
    }
    {
        LayerHarness h;
        h.AddInput("x", 1, 1, 2, 1, 0, std::vector<float>{7, 8}).dims_ = 4;
        h.AddInput("r", 1, 1, 1, 4, 0, std::vector<float>{1, 1, 1, 3}, kBlobUsageShapeInfer);
        ASSERT_EQ(h.Build("OnnxOp1 t Tile x y 4 0 r\n"), 0);
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(h.Values<float>(), (std::vector<float>{7, 8, 7, 8, 7, 8}));
    }
    {
        // Tiling along N repeats whole images.
        LayerHarness h;
        h.AddInput("x", 1, 1, 1, 2, 0, std::vector<float>{7, 8});
        h.AddInput("r", 1, 1, 1, 1, 0, std::vector<float>{2}, kBlobUsageShapeInfer);
        ASSERT_EQ(h.Build("OnnxOp1 t Tile x y 4 0 r\n"), 0);
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(h.Values<float>(), (std::vector<float>{7, 8, 7, 8}));
    }
    {
        LayerHarness h;
        h.AddInput("x", 1, 224, 224, 3, 0, std::vector<float>(224 * 224 * 3)).dims_ = 2;
        ASSERT_EQ(h.Build("OnnxOp1 s Shape x y 4 0\n"), 0);
        EXPECT_EQ(h.Values<float>(), (std::vector<float>{1, 3}));
    }
}

}  // namespace
}  // namespace brevalto
