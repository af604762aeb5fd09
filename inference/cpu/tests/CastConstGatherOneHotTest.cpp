#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "inference/core/HalfFloat.h"
#include "inference/cpu/CastConstLayers.h"
#include "inference/cpu/GatherOneHotLayers.h"
#include "inference/testing/LayerHarness.h"

namespace brevalto {
namespace {

using testing::LayerHarness;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

template <class T>
std::vector<signed char> BytesOf(const std::vector<T>& v) {
    std::vector<signed char> b(v.size() * sizeof(T));
    if (!v.empty()) std::memcpy(b.data(), v.data(), b.size());
    return b;
}

std::vector<signed char> Halves(const std::vector<float>& v) {
    std::vector<uint16_t> h(v.size());
    for (size_t i = 0; i < v.size(); ++i) h[i] = floatCompress(v[i]);
    return BytesOf(h);
}

// ---- Cast -------------------------------------------------------------------

TEST(CastLayerTest, ConvertsToIntegersOfTheTargetWidth) {
    {
        LayerHarness h;
        h.AddInput("x", 1, 1, 1, 4, 3, std::vector<float>{2.7f, -2.7f, 3.0e9f, kNaN});
        ASSERT_EQ(h.Build("Cast c int32 x y\n"), 0) << h.printed();
        EXPECT_EQ(h.Output("y")->data_type_, 4);
        EXPECT_EQ(h.Output("y")->fl_, 0);
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(h.Values<int32_t>(), (std::vector<int32_t>{2, -2, 2147483647, 0}));
    }
    struct Case {
        const char* line;
        int type;
        std::vector<int32_t> want;
    };
    // Input 300.5, -1.9, 1e10, -40000.
    const Case cases[] = {
        {"Cast c float32 x y\n", 4, {300, -1, 2147483647, -40000}},
        {"Cast c int16 x y\n", 2, {300, -1, -1, 25536}},
        {"Cast c int8 x y\n", 1, {44, -1, -1, -64}},
        {"Cast c bool x y\n", 4, {300, -1, 2147483647, -40000}},  // unknown target: type stays 4
    };
    for (const Case& c : cases) {
        LayerHarness h;
        h.AddInput("x", 1, 1, 2, 2, 0, std::vector<float>{300.5f, -1.9f, 1e10f, -40000.0f}).dims_ = 2;
        ASSERT_EQ(h.Build(c.line), 0) << c.line;
        const Blob* y = h.Output("y");
        EXPECT_EQ(y->data_type_, c.type) << c.line;
        EXPECT_EQ(y->dims_, 4) << c.line;
        EXPECT_EQ(h.layer()->LayerOutputByteNum(), 4 * c.type) << c.line;
        ASSERT_EQ(h.Run(), 0);
        EXPECT_TRUE(h.GuardsIntact()) << c.line;
        std::vector<int32_t> got;
        if (c.type == 4) got = h.Values<int32_t>();
        if (c.type == 2) for (int16_t v : h.Values<int16_t>()) got.push_back(v);
        if (c.type == 1) for (int8_t v : h.Values<int8_t>()) got.push_back(v);
        EXPECT_EQ(got, c.want) << c.line;
    }
    // Integer inputs are read by their own type.
    LayerHarness s;
    s.AddInput("x", 1, 1, 1, 3, 4, std::vector<int16_t>{-5, 300, 32767});
    ASSERT_EQ(s.Build("Cast c int8 x y\n"), 0);
    ASSERT_EQ(s.Run(), 0);
    EXPECT_EQ(s.Values<int8_t>(), (std::vector<int8_t>{-5, 44, -1}));
    LayerHarness b;
    b.AddInput("x", 1, 1, 1, 2, 0, std::vector<int8_t>{-128, 7});
    ASSERT_EQ(b.Build("Cast c int32 x y\n"), 0);
    ASSERT_EQ(b.Run(), 0);
    EXPECT_EQ(b.Values<int32_t>(), (std::vector<int32_t>{-128, 7}));
}

// ---- Constant ---------------------------------------------------------------

TEST(ConstLayerTest, ReadsThroughTheWeightEncodingAndIsComputedWhileShapesAreSet) {
    const std::vector<float> v = {1, -2, 0.5f, 3, 4, -8};
    for (int encoding : {0, 5}) {
        LayerHarness h;
        h.store_->weight_encoding_ = encoding;
        const std::vector<signed char> w = encoding == 0 ? BytesOf(v) : Halves(v);
        ASSERT_EQ(h.Build("Constant k 2 1 1 1 6 kc 4 0\n", w), 0) << h.printed();
        EXPECT_EQ(h.consumed(), encoding == 0 ? 24 : 12);
        EXPECT_TRUE(h.layer()->ShapeInferOp());
        EXPECT_EQ(h.layer()->LayerOutputByteNum(), 0);
        const Blob* y = h.Output("kc");
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(y->usage_, kBlobUsageShapeInfer);
        EXPECT_EQ(y->dims_, 2);
        EXPECT_EQ(y->channel_, 6);
        EXPECT_EQ(h.Values<float>(), v) << "encoding " << encoding;
        // The same weights cut by one byte fail the build.
        LayerHarness cut;
        cut.store_->weight_encoding_ = encoding;
        EXPECT_NE(cut.Build("Constant k 2 1 1 1 6 kc 4 0\n", std::vector<signed char>(w.begin(), w.end() - 1)), 0);
    }
    // Element types 1 and 2 take count and 2 * count bytes.
    LayerHarness b;
    ASSERT_EQ(b.Build("Constant k 1 1 1 1 3 kc 1 2\n", BytesOf(std::vector<int8_t>{-1, 2, 3, 9})), 0);
    EXPECT_EQ(b.consumed(), 3);
    EXPECT_EQ(b.Values<int8_t>(), (std::vector<int8_t>{-1, 2, 3}));
    EXPECT_EQ(b.Output("kc")->fl_, 2);
    LayerHarness s;
    ASSERT_EQ(s.Build("Constant k 1 1 1 1 3 kc 2 0\n", BytesOf(std::vector<int16_t>{-1, 2, 300})), 0);
    EXPECT_EQ(s.consumed(), 6);
    EXPECT_EQ(s.Values<int16_t>(), (std::vector<int16_t>{-1, 2, 300}));
    // A later reshape refills the output from the constant.
    s.Output("kc")->data<int16_t>()[0] = 77;
    ASSERT_EQ(s.Reshape(), 0);
    EXPECT_EQ(s.Values<int16_t>()[0], -1);
}

TEST(ConstLayerTest, TypesExtentsAndReadsThatCannotWorkFailTheBuild) {
    const char* lines[] = {
        "Constant k 1 1 1 1 2 kc 3 0\n",
        "Constant k 1 1 1 -1 2 kc 4 0\n",
        "Constant k 1 1 1 1 3 kc 4 0\n",  // 12 bytes asked of 8
    };
    for (const char* line : lines) {
        LayerHarness h;
        EXPECT_NE(h.Build(line, BytesOf(std::vector<float>{1, 2})), 0) << line;
    }
}

// ---- Gather -----------------------------------------------------------------

TEST(GatherLayerTest, RowsByClampedIndex) {
    LayerHarness h;
    std::vector<float> table(4 * 3);
    for (int i = 0; i < 12; ++i) table[i] = static_cast<float>(i);
    h.AddInput("tab", 1, 1, 4, 3, 0, table);
    h.AddInput("idx", 1, 1, 1, 4, 0, std::vector<int32_t>{-2, 0, 3, 9});
    ASSERT_EQ(h.Build("Gather g 0 0 0 0 0 0 tab 0 0 0 idx y 4 0\n"), 0) << h.printed();
    const Blob* y = h.Output("y");
    EXPECT_EQ(y->num_, 1);
    EXPECT_EQ(y->height_, 1);
    EXPECT_EQ(y->width_, 4);
    EXPECT_EQ(y->channel_, 3);
    ASSERT_EQ(h.Run(), 0);
    EXPECT_TRUE(h.GuardsIntact());
    EXPECT_EQ(h.Values<float>(), (std::vector<float>{0, 1, 2, 0, 1, 2, 9, 10, 11, 9, 10, 11}));
    EXPECT_EQ(h.as<GatherLayer>()->bottom_blob_names_, (std::vector<std::string>{"tab", "idx"}));
}

TEST(GatherLayerTest, ConstantTableAndIndicesComeFromTheWeights) {
    std::vector<float> table(5 * 8);
    for (int i = 0; i < 40; ++i) table[i] = static_cast<float>(i);
    std::vector<signed char> w = BytesOf(table);
    const std::vector<signed char> idx = BytesOf(std::vector<int32_t>{4, 0, 1, 2, 3, 4});
    w.insert(w.end(), idx.begin(), idx.end());
    LayerHarness h;
    ASSERT_EQ(h.Build("Gather g 0 1 1 1 5 8 tab 1 0 2 2 3 idx y 4 0\n", w), 0) << h.printed();
    EXPECT_EQ(h.consumed(), 40 * 4 + 6 * 4);
    const Blob* y = h.Output("y");
    EXPECT_EQ(y->num_, 1);
    EXPECT_EQ(y->height_, 2);
    EXPECT_EQ(y->width_, 3);
    EXPECT_EQ(y->channel_, 8);
    EXPECT_TRUE(h.as<GatherLayer>()->bottom_blob_names_.empty());
    ASSERT_EQ(h.Run(), 0);
    const std::vector<float> got = h.Values<float>();
    const int rows[6] = {4, 0, 1, 2, 3, 4};
    for (int k = 0; k < 6; ++k)
        for (int c = 0; c < 8; ++c) EXPECT_EQ(got[k * 8 + c], table[rows[k] * 8 + c]);
}

TEST(GatherLayerTest, ConstantIndicesAreStoredIntegersUnderEveryEncoding) {
    std::vector<float> table(5 * 8);
    for (int i = 0; i < 40; ++i) table[i] = static_cast<float>(i);
    // Dense sparse-format records: the mark 128 or above, a stored count, values.
    std::vector<signed char> dense = {static_cast<signed char>(128), 0, 0, 0, 0};
    std::vector<signed char> dense_halves = {static_cast<signed char>(255), 0, 0, 0, 0};
    const std::vector<signed char> floats = BytesOf(table), halves = Halves(table);
    dense.insert(dense.end(), floats.begin(), floats.end());
    dense_halves.insert(dense_halves.end(), halves.begin(), halves.end());
    const struct {
        int encoding;
        std::vector<signed char> table;
    } cases[] = {{0, floats}, {5, halves}, {6, dense}, {8, dense_halves}};
    const std::vector<signed char> idx = BytesOf(std::vector<int32_t>{4, 0, 1, 2, 3, 4});
    const int rows[6] = {4, 0, 1, 2, 3, 4};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        std::vector<signed char> w = c.table;
        w.insert(w.end(), idx.begin(), idx.end());
        LayerHarness h;
        h.store_->weight_encoding_ = c.encoding;
        ASSERT_EQ(h.Build("Gather g 0 1 1 1 5 8 tab 1 0 2 2 3 idx y 4 0\n", w), 0) << h.printed();
        EXPECT_EQ(h.consumed(), static_cast<int>(w.size()));
        ASSERT_EQ(h.Run(), 0);
        const std::vector<float> got = h.Values<float>();
        ASSERT_EQ(got.size(), 48u);
        for (int k = 0; k < 6; ++k)
            for (int ch = 0; ch < 8; ++ch) EXPECT_EQ(got[k * 8 + ch], table[rows[k] * 8 + ch]);
    }
}

TEST(GatherLayerTest, TablesIndicesAndOutputsItCannotHandleAreRefused) {
    struct Case {
        const char* line;
        int table_type, index_type, table_width;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"Gather g 0 0 0 0 0 0 tab 0 0 0 idx y 1 0\n", 4, 4, 4, 2, "output type is not 4"},
        {"Gather g 0 0 0 0 0 0 tab 1 0 5 1 1 1 1 2 idx y 4 0\n", 4, 4, 4, 2, "more than 4 constant index dims"},
        {"Gather g 0 0 0 0 0 0 tab 0 0 0 idx y 4 0\n", 2, 4, 4, 2, "g reshape error: table elements are not 4 bytes"},
        {"Gather g 0 0 0 0 0 0 tab 0 0 0 idx y 4 0\n", 4, 1, 4, 2, "g reshape error: indices are not 32-bit"},
        {"Gather g 0 0 0 0 0 0 tab 0 0 0 idx y 4 0\n", 4, 4, 0, 2, "g reshape error: table has no rows"},
        {"Gather g 0 0 0 0 0 0 nowhere 0 0 0 idx y 4 0\n", 4, 4, 4, 3, "g gather bottom error name = nowhere"},
        {"Gather g 0 0 0 0 0 0 tab 0 0 0 nowhere y 4 0\n", 4, 4, 4, 3, "g gather bottom error name = nowhere"},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        Blob& t = h.AddInput("tab", 1, 1, c.table_width, 2, 0, std::vector<float>(8, 1.0f));
        t.data_type_ = c.table_type;
        h.AddInput("idx", 1, 1, 1, 4, 0, std::vector<int32_t>{0, 1, 2, 3}).data_type_ = c.index_type;
        EXPECT_EQ(h.Build(c.line), c.code) << c.line << h.printed();
        EXPECT_NE(h.printed().find(c.message), std::string::npos) << c.line << " printed: " << h.printed();
        if (c.code == 2 && h.printed().find("reshape error") != std::string::npos) {
            EXPECT_EQ(h.Run(), 2) << c.line;
            EXPECT_TRUE(h.GuardsIntact());
        }
    }
    // The verification names the index dim condition.
    GatherLayer g;
    g.ParseConfig("Gather g 0 0 0 0 0 0 tab 1 0 5 1 1 1 1 2 idx y 4 0\n");
    ::testing::internal::CaptureStdout();
    g.VerifyParameter();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "g parameters error in !index_const_ || index_dim_count_ <= 4\n");
}

// ---- OneHot -----------------------------------------------------------------

TEST(OneHotLayerTest, RowsOfOnAndOffValues) {
    LayerHarness h;
    h.AddInput("i", 1, 1, 1, 4, 0, std::vector<float>{0, 2, 5, -1});
    ASSERT_EQ(h.Build("OneHot o 3 -1 1 0 1 i y 4 0\n"), 0) << h.printed();
    const Blob* y = h.Output("y");
    EXPECT_EQ(y->width_, 4);
    EXPECT_EQ(y->channel_, 3);
    EXPECT_EQ(y->dims_, 2);
    ASSERT_EQ(h.Run(), 0);
    EXPECT_TRUE(h.GuardsIntact());
    EXPECT_EQ(h.Values<float>(), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));

    LayerHarness f;
    f.AddInput("i", 1, 1, 1, 2, 0, std::vector<float>{1.9f, -0.5f});
    ASSERT_EQ(f.Build("OneHot o 2 -1 5 -2 1 i y 4 0\n"), 0);
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(f.Values<float>(), (std::vector<float>{-2, 5, 5, -2}));

    LayerHarness b;
    b.AddInput("i", 1, 1, 1, 3, 0, std::vector<int8_t>{1, -1, 0});
    ASSERT_EQ(b.Build("OneHot o 2 1 1 0 1 i y 4 0\n"), 0);
    ASSERT_EQ(b.Run(), 0);
    EXPECT_EQ(b.Values<float>(), (std::vector<float>{0, 1, 0, 0, 1, 0}));
}

TEST(OneHotLayerTest, OutputShapesByRankAndAxis) {
    struct Case {
        const char* line;
        int n, h, w, c;  // input
        int on, oh, ow, oc, rank;
        int run;
    };
    const Case cases[] = {
        {"OneHot o 10 -1 1 0 2 i y 4 0\n", 1, 1, 3, 5, 1, 3, 5, 10, 3, 0},
        {"OneHot o 10 2 1 0 2 i y 4 0\n", 1, 1, 3, 5, 1, 3, 5, 10, 3, 0},
        {"OneHot o 10 0 1 0 2 i y 4 0\n", 1, 1, 3, 5, 1, 10, 3, 5, 3, 2},
        {"OneHot o 4 -1 1 0 0 i y 4 0\n", 1, 1, 1, 1, 1, 1, 1, 4, 1, 0},
        {"OneHot o 4 -1 1 0 3 i y 4 0\n", 1, 2, 3, 5, 2, 3, 5, 4, 4, 0},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        h.AddInput("i", c.n, c.h, c.w, c.c, 0, std::vector<float>(static_cast<size_t>(c.n * c.h * c.w * c.c), 1.0f));
        ASSERT_EQ(h.Build(c.line), 0) << c.line << h.printed();
        const Blob* y = h.Output("y");
        EXPECT_EQ(y->num_, c.on) << c.line;
        EXPECT_EQ(y->height_, c.oh) << c.line;
        EXPECT_EQ(y->width_, c.ow) << c.line;
        EXPECT_EQ(y->channel_, c.oc) << c.line;
        EXPECT_EQ(y->dims_, c.rank) << c.line;
        EXPECT_EQ(h.Run(), c.run) << c.line;
        EXPECT_TRUE(h.GuardsIntact());
        if (c.run == 2) {
            EXPECT_NE(h.printed().find("ERROR!! One-hot not in the last dim is not supported yet!"), std::string::npos);
        }
    }
}

TEST(OneHotLayerTest, LinesAndInputsItCannotHandleAreRefused) {
    struct Case {
        const char* line;
        int n, h, w, c;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"OneHot o 3 -1 1 0 1 i y 1 0\n", 1, 1, 1, 4, 2, "output type is not 4"},
        {"OneHot o 0 -1 1 0 1 i y 4 0\n", 1, 1, 1, 4, 2, "depth below 1"},
        {"OneHot o 3 -1 1 0 -1 i y 4 0\n", 1, 1, 1, 4, 2, "index rank outside 0..3"},
        {"OneHot o 3 -1 1 0 5 i y 4 0\n", 1, 1, 1, 4, 2, "index rank outside 0..3"},
        {"OneHot o 3 -2 1 0 1 i y 4 0\n", 1, 1, 1, 4, 2, "axis outside -1..rank"},
        {"OneHot o 3 2 1 0 1 i y 4 0\n", 1, 1, 1, 4, 2, "axis outside -1..rank"},
        {"OneHot o 3 -1 1 0 4 i y 4 0\n", 1, 1, 1, 4, 2,
         "ERROR!! One-hot encoding with tensor's dimension greater than 3 is not supported yet!"},
        {"OneHot o 3 -1 1 0 1 i y 4 0\n", 1, 1, 2, 4, 2, "o reshape error: index extents before the last rank"},
        {"OneHot o 3 -1 1 0 1 nowhere y 4 0\n", 1, 1, 1, 4, 3, "Can not find layer name = nowhere !!!"},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        h.AddInput("i", c.n, c.h, c.w, c.c, 0, std::vector<float>(static_cast<size_t>(c.n * c.h * c.w * c.c), 1.0f));
        EXPECT_EQ(h.Build(c.line), c.code) << c.line << h.printed();
        EXPECT_NE(h.printed().find(c.message), std::string::npos) << c.line << " printed: " << h.printed();
        if (c.code == 2 && h.layer() && h.printed().find("reshape error") != std::string::npos) {
            EXPECT_EQ(h.Run(), 2);
            EXPECT_TRUE(h.GuardsIntact());
        }
    }
}

}  // namespace
}  // namespace brevalto
