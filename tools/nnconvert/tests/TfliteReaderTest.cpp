#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tools/nnconvert/TfliteConverter.h"
#include "tools/nnconvert/TfliteModel.h"
#include "tools/nnconvert/testing/TfliteBuilder.h"

namespace nnconvert {
namespace {

using testing::TfliteBuilder;

// A 1x4x4x2 input through a 3x3 convolution (SAME) into a custom operator,
// with constant weights and bias of their own buffers.
TfliteBuilder SmallModel() {
    TfliteBuilder b;
    const int x = b.activation({1, 4, 4, 2}, "image");
    const int w = b.floats({3, 3, 3, 2}, "conv/Kernel", std::vector<float>(54, 0.5f));
    const int bias = b.floats({3}, "conv/Bias", {1, 2, 3});
    const int y = b.activation({1, 4, 4, 3}, "conv");
    const int z = b.activation({1, 4, 4, 3}, "custom");
    b.op(kOpConv2D, {x, w, bias}, {y}, testing::ConvOptions(kPaddingSame, 1, 1, kActRelu));
    b.op(kOpCustom, {y}, {z}, {}, "SomethingCustom", {1, 0, 0, 0, 7, 0, 0, 0});
    b.inputs({x});
    b.outputs({z});
    return b;
}

TEST(TfliteReaderTest, ReadsTensorsOperatorsCodesAndOptions) {
    TfliteModel m;
    std::string error;
    ASSERT_TRUE(ReadTfliteModel(SmallModel().build(), m, error)) << error;
    EXPECT_EQ(m.version, 3u);
    ASSERT_EQ(m.tensors.size(), 5u);
    EXPECT_EQ(m.tensors[1].name, "conv/Kernel");
    EXPECT_EQ(m.tensors[1].shape, (std::vector<int32_t>{3, 3, 3, 2}));
    EXPECT_EQ(m.tensors[1].type, kTypeFloat32);
    ASSERT_NE(m.tensors[2].data, nullptr);
    EXPECT_EQ(m.tensors[2].dataSize, 12u);
    EXPECT_EQ(m.tensors[0].data, nullptr);
    EXPECT_EQ(m.inputs, std::vector<int32_t>{0});
    EXPECT_EQ(m.outputs, std::vector<int32_t>{4});
    ASSERT_EQ(m.operators.size(), 2u);
    const TfliteOperator& conv = m.operators[0];
    EXPECT_EQ(conv.code, kOpConv2D);
    EXPECT_EQ(conv.inputs, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(conv.options.padding, kPaddingSame);
    EXPECT_EQ(conv.options.activation, kActRelu);
    EXPECT_EQ(conv.options.strideW, 1);
    const TfliteOperator& custom = m.operators[1];
    EXPECT_EQ(custom.code, kOpCustom);
    EXPECT_EQ(custom.customName, "SomethingCustom");
    EXPECT_EQ(custom.customOptions, (std::vector<uint8_t>{1, 0, 0, 0, 7, 0, 0, 0}));
}

// Large models keep constant data after the flat buffer, located by offset
// and size; data reaching past the file's end is refused.
TEST(TfliteReaderTest, ReadsDataStoredAfterTheFlatBuffer) {
    TfliteBuilder b = SmallModel();
    b.externalData(true);
    TfliteModel m;
    std::string error;
    ASSERT_TRUE(ReadTfliteModel(b.build(), m, error)) << error;
    ASSERT_EQ(m.tensors[2].dataSize, 12u);
    float bias[3];
    std::memcpy(bias, m.tensors[2].data, 12);
    EXPECT_EQ(bias[0], 1.0f);
    EXPECT_EQ(bias[2], 3.0f);

    b.externalData(true, 8);
    EXPECT_FALSE(ReadTfliteModel(b.build(), m, error));
    EXPECT_NE(error.find("past the end"), std::string::npos) << error;
}

// Every prefix of a valid file is refused with a message, and nothing is
// read beyond it (the bytes are an exact-size heap block: the sanitizer
// build catches any stray read).
TEST(TfliteReaderTest, RefusesEveryTruncation) {
    const std::vector<uint8_t> bytes = SmallModel().build();
    for (size_t n = 0; n < bytes.size(); ++n) {
        TfliteModel m;
        std::string error;
        EXPECT_FALSE(ReadTfliteModel(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n), m, error)) << n;
        EXPECT_FALSE(error.empty()) << n;
        EXPECT_TRUE(m.tensors.empty() && m.operators.empty()) << n;
    }
}

void PatchU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(TfliteReaderTest, RefusesOutOfRangeIndicesOffsetsAndSizes) {
    struct Case {
        const char* name;
        std::function<void(TfliteBuilder&)> fault;
        std::function<void(std::vector<uint8_t>&)> patch;
        const char* message;
    };
    const Case cases[] = {
        {"operator code index", [](TfliteBuilder& b) { b.setOpcodeIndex(1, 9); }, nullptr, "operator code 9"},
        {"tensor buffer index", [](TfliteBuilder& b) { b.setTensorBuffer(1, 40); }, nullptr, "buffer 40"},
        {"shape vector past the end", [](TfliteBuilder& b) { b.setShapeLength(0, 1 << 28); }, nullptr,
         "past the end"},
        {"shape and buffer differ",
         [](TfliteBuilder& b) { b.floats({2, 2}, "short", {1, 2, 3}); }, nullptr, "needs 16 bytes"},
        {"shape beyond any file",
         [](TfliteBuilder& b) { b.floats({1 << 30, 1 << 30, 1 << 30, 1 << 30}, "huge", {1, 2}); }, nullptr,
         "its buffer holds 8"},
        {"operator input index",
         [](TfliteBuilder& b) { b.op(kOpRelu, {77}, {0}); }, nullptr, "names tensor 77"},
        {"graph output index", [](TfliteBuilder& b) { b.outputs({4, 12}); }, nullptr, "names tensor 12"},
        {"root offset past the end", nullptr, [](std::vector<uint8_t>& b) { PatchU32(b, 0, 0xFFFFFF00u); },
         "past the end"},
        {"vtable outside the file", nullptr,
         [](std::vector<uint8_t>& b) { PatchU32(b, b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24, 0x7FFFFFF0u); },
         "vtable"},
        {"vtable beyond the end", nullptr,
         [](std::vector<uint8_t>& b) {
             PatchU32(b, b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24, static_cast<uint32_t>(-0x100000));
         },
         "vtable"},
        {"identifier", nullptr, [](std::vector<uint8_t>& b) { b[4] = 'X'; }, "not a TFLite file"},
    };
    for (const Case& c : cases) {
        TfliteBuilder b = SmallModel();
        if (c.fault) c.fault(b);
        std::vector<uint8_t> bytes = b.build();
        if (c.patch) c.patch(bytes);
        TfliteModel m;
        std::string error;
        EXPECT_FALSE(ReadTfliteModel(bytes, m, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

// Random damage never crashes the reader or the converter: each damaged
// file is either refused or read into a model whose indices all hold.
TEST(TfliteReaderTest, SurvivesRandomDamage) {
    const std::vector<uint8_t> bytes = SmallModel().build();
    std::mt19937 rng(87);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> damaged = bytes;
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < flips; ++k) damaged[rng() % damaged.size()] = static_cast<uint8_t>(rng());
        TfliteModel m;
        std::string error;
        if (!ReadTfliteModel(damaged, m, error)) {
            ++refused;
            continue;
        }
        for (const TfliteOperator& op : m.operators) {
            for (int32_t t : op.inputs) ASSERT_LT(t, static_cast<int32_t>(m.tensors.size()));
            for (int32_t t : op.outputs) ASSERT_LT(t, static_cast<int32_t>(m.tensors.size()));
        }
        ConvertedNet net;
        ConvertTflite(m, ConvertOptions(), net, error);
    }
    EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace nnconvert
