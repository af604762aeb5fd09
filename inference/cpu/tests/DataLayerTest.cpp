#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/core/LayerRegistry.h"
#include "inference/core/MemStore.h"
#include "inference/core/Net.h"
#include "inference/core/tests/KernelForms.h"
#include "inference/cpu/DataLayer.h"
#include "inference/testing/LayerHarness.h"

namespace brevalto {
namespace {

// Builds an input layer from its line through the builder's entry for the form.
struct Input {
    explicit Input(const std::string& line) {
        RegisterBuiltinLayers();
        const bool named = line.rfind("DataV2", 0) == 0;
        LayerSetup s(line, nullptr, store);
        ::testing::internal::CaptureStdout();
        rc = FindInputType(named ? InputForm::kNamed : InputForm::kLegacy)(s);
        if (rc == 0) rc = s.layer->Reshape(store);
        printed = ::testing::internal::GetCapturedStdout();
        layer = std::dynamic_pointer_cast<DataLayer>(s.layer);
    }
    std::shared_ptr<MemStore> store = std::make_shared<MemStore>();
    std::shared_ptr<DataLayer> layer;
    int rc = 0;
    std::string printed;
};

TEST(DataLayerTest, LinesDeclareShapeTypeAndFractions) {
    struct Case {
        const char* line;
        int n, h, w, c, type, fl, input_fl, dims;
        int bytes;
    };
    const Case cases[] = {
        {"data 0 224 224 3 4 0 0\n", 1, 224, 224, 3, 4, 0, 0, 4, 602112},
        {"data 1\t2\t3\t4\t2\t5\t0\n", 1, 2, 3, 4, 2, 5, 0, 4, 48},
        {"DataV2 in 1 112 112 3 1 5 7\n", 1, 112, 112, 3, 1, 7, 7, 4, 37632},
        {"DataV2 in 1 112 112 3 2 5 7\n", 1, 112, 112, 3, 2, 5, 7, 4, 75264},
        {"DataV2 in 1 1 1 1 4 0 0 2\n", 1, 1, 1, 1, 4, 0, 0, 2, 4},
        {"DataV2 in 1 1 1 1 4 0 0 12\n", 1, 1, 1, 1, 4, 0, 0, 4, 4},
        {"DataV2 in 1 1 1 1 4 0 0 x\n", 1, 1, 1, 1, 4, 0, 0, 4, 4},
        {"DataV2 in 2 1 1 1 4 0 1.5\n", 2, 1, 1, 1, 4, 0, 1, 4, 8},
    };
    for (const Case& c : cases) {
        Input in(c.line);
        ASSERT_EQ(in.rc, 0) << c.line << in.printed;
        const Blob& b = *in.layer->top_blob_;
        EXPECT_EQ(b.num_, c.n) << c.line;
        EXPECT_EQ(b.height_, c.h) << c.line;
        EXPECT_EQ(b.width_, c.w) << c.line;
        EXPECT_EQ(b.channel_, c.c) << c.line;
        EXPECT_EQ(b.data_type_, c.type) << c.line;
        EXPECT_EQ(b.fl_, c.fl) << c.line;
        EXPECT_EQ(in.layer->input_fl_, c.input_fl) << c.line;
        EXPECT_EQ(b.dims_, c.dims) << c.line;
        EXPECT_EQ(in.layer->LayerOutputByteNum(), c.bytes) << c.line;
        EXPECT_EQ(in.store->blobs_[in.layer->layer_name_ + "_output"], &b);
        EXPECT_EQ(b.data_, nullptr) << "the memory plan supplies the data";
    }
}

TEST(DataLayerTest, ShortLinesUnknownTypesAndImpossibleShapesAreRefused) {
    struct Case {
        const char* line;
        int rc;
        const char* message;
    };
    const Case cases[] = {
        {"data 1 2 3 4 4 0\n", 2, "data input line needs seven numbers"},
        {"DataV2 in 1 2\n", 2, "in input line needs seven numbers"},
        {"DataV2 in 1 2 2 2 3 0 0\n", 2, "in input type 3 is not 1, 2 or 4"},
        {"data 1 -2 3 4 4 0 0\n", 2, "data reshape error"},
        {"data 1 65536 65536 4 4 0 0\n", 2, "data reshape error"},
    };
    for (const Case& c : cases) {
        Input in(c.line);
        EXPECT_EQ(in.rc, c.rc) << c.line;
        EXPECT_NE(in.printed.find(c.message), std::string::npos) << c.line << in.printed;
        if (in.layer && in.rc != 0 && in.layer->top_blob_) {
            EXPECT_EQ(in.layer->top_blob_->count_, 0);
            EXPECT_EQ(in.layer->Forward(), 2) << "a refused input touches no memory";
        }
    }
}

class DataLayerFormsTest : public testing::KernelFormTest {};

TEST_P(DataLayerFormsTest, SixteenBitInputMovesToTheNetworkFractionInPlace) {
    struct Case {
        int fl, input_fl;
        std::vector<int16_t> in, out;
    };
    const Case cases[] = {
        {10, 8, {1000, -3, 10000, -10000}, {4000, -12, 32767, -32768}},
        {8, 10, {7, -6, -7, 6}, {2, -1, -2, 2}},
        {12, 0, {7, -6, 5}, {7, -6, 5}},
        {40, 1, {1, -1, 0}, {32767, -32768, 0}},
        {0, 40, {32767, -32768, 1}, {0, 0, 0}},
        {16, 0, {1, 0}, {1, 0}},
        {17, 1, {1, -1, 0, 2}, {32767, -32768, 0, 32767}},
        {0, 31, {32767, -32768, 16384}, {0, 0, 0}},
        {0, 15, {16384, -16384, 32767, -32768, 24576}, {1, 0, 1, -1, 1}},
    };
    for (const Case& c : cases) {
        // Repeated past two vector blocks and a ragged tail.
        std::vector<int16_t> data, want;
        while (data.size() < 37) {
            data.insert(data.end(), c.in.begin(), c.in.end());
            want.insert(want.end(), c.out.begin(), c.out.end());
        }
        Input in("DataV2 in 1 1 1 " + std::to_string(data.size()) + " 2 " + std::to_string(c.fl) + " " +
                 std::to_string(c.input_fl) + "\n");
        ASSERT_EQ(in.rc, 0);
        in.layer->SetOutputMem(data.data());
        EXPECT_EQ(in.layer->Forward(), 0);
        EXPECT_EQ(data, want) << c.fl << " " << c.input_fl;
    }
}

TEST_P(DataLayerFormsTest, AllElementsFollowTheSameRuleOnAnyThreadCount) {
    for (int threads : {1, 4}) {
        Input in("DataV2 in 1 1 1 33 2 9 10\n");
        ASSERT_EQ(in.rc, 0);
        Net net;
        net.setThreads(threads);
        in.layer->net_ = &net;
        std::vector<int16_t> data(33, -7);
        data[32] = 7;
        in.layer->SetOutputMem(data.data());
        in.layer->Forward();
        for (int i = 0; i < 32; ++i) EXPECT_EQ(data[i], -3) << i;
        EXPECT_EQ(data[32], 4);
    }
}

CALV_KERNEL_FORMS(DataLayerFormsTest);

TEST(DataLayerTest, FloatAndEightBitInputsAreLeftAlone) {
    for (const char* line : {"DataV2 in 1 1 1 3 4 3 5\n", "DataV2 in 1 1 1 3 1 3 5\n"}) {
        Input in(line);
        ASSERT_EQ(in.rc, 0);
        std::vector<unsigned char> bytes(12, 0x5A), before = bytes;
        in.layer->SetOutputMem(bytes.data());
        EXPECT_EQ(in.layer->Forward(), 0);
        EXPECT_EQ(bytes, before) << line;
    }
}

}  // namespace
}  // namespace brevalto
