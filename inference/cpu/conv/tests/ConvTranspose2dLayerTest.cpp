#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/LayerRegistry.h"
#include "inference/core/MemStore.h"
#include "inference/cpu/conv/ConvTranspose2dLayer.h"
#include "inference/cpu/conv/tests/ConvTestSupport.h"
#include "inference/cpu/conv/tests/GemmTestSupport.h"
#include "inference/testing/References.h"

namespace brevalto {
namespace {

using testing::AppendValues;
using testing::GuardedBuffer;
using testing::LayerHarness;
using testing::RandomValues;

struct TransposedShape {
    int n, h, w, c_in, c_out, group, kernel, stride, pad, out_pad, use_bias, relu;
};

std::string Line(const TransposedShape& s, int weight_type = 4, int bias_type = 4, int top_type = 4) {
    char text[256];
    std::snprintf(text, sizeof text, "ConvTranspose2d up %d %d %d %d %d %d %d %d %d %d %d %d %d 0 %d 0 %d 0 data up\n",
                  s.c_out, s.group, s.kernel, s.kernel, s.stride, s.stride, s.pad, s.pad, s.out_pad, s.out_pad,
                  s.use_bias, s.relu, weight_type, bias_type, top_type);
    return text;
}

// One layer over random data, run as the network runs it.
struct TransposedRun {
    explicit TransposedRun(const TransposedShape& s, int threads = 1, const std::string& line = "")
        : shape(s), input(RandomValues(static_cast<size_t>(s.n) * s.h * s.w * s.c_in, 3)),
          weights(RandomValues(static_cast<size_t>(s.kernel) * s.kernel * s.c_in * s.c_out / s.group, 4)),
          bias(s.use_bias ? RandomValues(s.c_out, 5) : std::vector<float>(s.c_out, 0.0f)) {
        h.net_.setThreads(threads);
        h.AddInput("data", s.n, s.h, s.w, s.c_in, 0, input);
        AppendValues(buffer, weights);
        if (s.use_bias) AppendValues(buffer, bias);
        ::testing::internal::CaptureStdout();
        layer.ParseConfig(line.empty() ? Line(s) : line);
        set_param = layer.SetParam(buffer.data(), consumed, h.store_);
        if (set_param == 0) reshape = layer.Reshape(h.store_);
        printed = ::testing::internal::GetCapturedStdout();
    }
    int Run() {
        layer.net_ = &h.net_;
        out = std::make_unique<GuardedBuffer>(static_cast<size_t>(std::max(1, layer.LayerOutputByteNum())));
        col = std::make_unique<GuardedBuffer>(static_cast<size_t>(std::max(1, h.store_->col_mem_size_)));
        layer.SetOutputMem(out->data());
        layer.SetColMem(col->data());
        const int rc = layer.Forward();
        EXPECT_TRUE(out->Intact());
        EXPECT_TRUE(col->Intact());
        return rc;
    }
    std::vector<float> Output() const {
        const float* p = static_cast<const float*>(out->data());
        return std::vector<float>(p, p + layer.top_blob_->count_);
    }
    void ExpectReference() {
        const Blob& t = *layer.top_blob_;
        std::vector<double> mag;
        const testing::ReferenceDeconvShape r{shape.n,      shape.h,      shape.w,     shape.c_in,
                                              shape.c_out,  shape.group,  shape.kernel, shape.stride,
                                              shape.pad,    t.Height(),   t.Width(),   shape.relu};
        const std::vector<double> ref = testing::ReferenceConvTranspose2D(r, input, weights, bias, &mag);
        const std::vector<float> got = Output();
        ASSERT_EQ(got.size(), ref.size());
        testing::ExpectNearReference(got.data(), ref, mag, shape.c_in * shape.kernel * shape.kernel);
    }

    TransposedShape shape;
    LayerHarness h;
    ConvTranspose2dLayer layer;
    std::vector<float> input, weights, bias;
    std::vector<signed char> buffer;
    std::unique_ptr<GuardedBuffer> out, col;
    int consumed = -1, set_param = -1, reshape = -1;
    std::string printed;
};

TEST(ConvTranspose2dLayerTest, OutputSizesPathsAndValues) {
    struct Case {
        const char* what;
        TransposedShape s;
        int out_h, out_w, pack;
    };
    const Case cases[] = {
        {"4x4 k4 s2 p1: 8x8, F 32 in panels of 16", {2, 4, 4, 8, 2, 1, 4, 2, 1, 0, 1, 0}, 8, 8, 16},
        {"out_pad 1: 9x9", {1, 4, 4, 8, 2, 1, 4, 2, 1, 1, 1, 1}, 9, 9, 16},
        {"in 3 k3 s2: 7", {1, 3, 3, 4, 4, 1, 3, 2, 0, 0, 0, 0}, 7, 7, 4},
        {"in 3 k3 s2 p1: 5 (padded contributions dropped)", {1, 3, 3, 4, 4, 1, 3, 2, 1, 0, 1, 1}, 5, 5, 4},
        {"F 27: unpacked", {1, 5, 3, 4, 3, 1, 3, 2, 1, 0, 1, 0}, 9, 5, 0},
        {"F 72: panels of 8", {2, 3, 5, 8, 8, 1, 3, 2, 0, 0, 1, 1}, 7, 11, 8},
        {"6 input channels: unpacked", {1, 4, 4, 6, 4, 1, 4, 2, 1, 0, 1, 0}, 8, 8, 0},
        {"two groups: unpacked", {2, 4, 3, 6, 4, 2, 3, 2, 1, 1, 1, 1}, 8, 6, 0},
        {"stride 1 computes", {1, 5, 5, 4, 8, 1, 3, 1, 1, 0, 1, 0}, 5, 5, 8},
        {"one pixel", {1, 1, 1, 4, 4, 1, 4, 2, 1, 0, 1, 0}, 2, 2, 16},
        {"13 x 7: 91 pixel rows", {1, 13, 7, 32, 16, 1, 4, 2, 1, 0, 1, 1}, 26, 14, 16},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TransposedRun run(k.s);
        ASSERT_EQ(run.set_param, 0) << run.printed;
        ASSERT_EQ(run.reshape, 0) << run.printed;
        EXPECT_EQ(run.layer.packWidth(), k.pack);
        EXPECT_EQ(run.consumed, static_cast<int>(run.buffer.size()));
        EXPECT_EQ(run.layer.top_blob_->Height(), k.out_h);
        EXPECT_EQ(run.layer.top_blob_->Width(), k.out_w);
        ASSERT_EQ(run.Run(), 0);
        run.ExpectReference();
    }
}

TEST(ConvTranspose2dLayerTest, OneByOneIsAMatrixProductAndThreadsAgree) {
    const TransposedShape s{1, 3, 5, 8, 12, 1, 1, 1, 0, 0, 1, 0};
    TransposedRun run(s);
    ASSERT_EQ(run.reshape, 0) << run.printed;
    ASSERT_EQ(run.Run(), 0);
    std::vector<double> mag;
    const std::vector<double> ref = testing::ReferenceGemm(run.input, run.weights, run.bias, 15, 8, 12, 0, &mag);
    testing::ExpectNearReference(run.Output().data(), ref, mag, 8);

    const TransposedShape big{2, 20, 20, 16, 16, 1, 4, 2, 1, 0, 1, 1};
    TransposedRun one(big, 1), four(big, 4);
    ASSERT_EQ(one.Run(), 0);
    ASSERT_EQ(four.Run(), 0);
    EXPECT_EQ(one.Output(), four.Output());
}

TEST(ConvTranspose2dLayerTest, RefusedSettingsAndMissingInput) {
    const TransposedShape ok{1, 4, 4, 4, 4, 1, 3, 2, 1, 0, 1, 0};
    TransposedShape no_bias = ok;
    no_bias.use_bias = 0;
    struct Case {
        const char* what;
        std::string line;
        int rc;
    };
    const Case cases[] = {
        {"int16 weights", Line(ok, 2), 2},
        {"int8 output", Line(ok, 4, 4, 1), 2},
        {"int16 bias", Line(ok, 4, 2), 2},
        {"int16 bias type without a bias is never read", Line(no_bias, 4, 2), 0},
        {"kernel 0", "ConvTranspose2d up 4 1 0 0 2 2 1 1 0 0 1 0 4 0 4 0 4 0 data up\n", 2},
        {"stride 0", "ConvTranspose2d up 4 1 3 3 0 0 1 1 0 0 1 0 4 0 4 0 4 0 data up\n", 2},
        {"group 0", "ConvTranspose2d up 4 0 3 3 2 2 1 1 0 0 1 0 4 0 4 0 4 0 data up\n", 2},
        {"group 3 of 4 channels", "ConvTranspose2d up 6 3 3 3 2 2 1 1 0 0 1 0 4 0 4 0 4 0 data up\n", 2},
        {"no input", "ConvTranspose2d up 4 1 3 3 2 2 1 1 0 0 1 0 4 0 4 0 4 0 nothing up\n", 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TransposedRun run(k.rc == 0 ? no_bias : ok, 1, k.line);
        EXPECT_EQ(run.set_param, k.rc) << run.printed;
        if (k.rc == 3) {
            EXPECT_NE(run.printed.find("up can not find layer name = nothing !!!\n"), std::string::npos);
        }
        if (k.rc == 0) {
            EXPECT_EQ(run.consumed, 4 * 4 * 9 * 4);  // the weights alone
            ASSERT_EQ(run.Run(), 0);
            run.ExpectReference();
        }
    }
}

TEST(ConvTranspose2dLayerTest, VerifyParameterNamesTheFirstFailedCondition) {
    const struct {
        std::string line;
        const char* message;
    } cases[] = {
        {"ConvTranspose2d up 4 1 3 3 1 1 1 1 0 0 1 0 4 0 4 0 4 0 data up\n", "up parameters error in stride_h_ == 2\n"},
        {"ConvTranspose2d up 4 1 3 5 2 2 1 1 0 0 1 0 4 0 4 0 4 0 data up\n",
         "up parameters error in kernel_w_ == kernel_h_\n"},
        {"ConvTranspose2d up 4 1 3 3 2 2 1 1 0 0 1 0 2 0 4 0 4 0 data up\n",
         "up parameters error in top_type_ == 4 && weight_type_ == 4\n"},
        {"ConvTranspose2d up 4 1 3 3 2 2 1 1 1 0 1 0 4 0 4 0 4 0 data up\n",
         "up parameters error in out_pad_h_ == out_pad_w_\n"},
        {"ConvTranspose2d up 4 1 3 3 2 2 1 1 0 0 1 0 4 0 4 0 4 0 data up\n", ""},
    };
    for (const auto& k : cases) {
        ConvTranspose2dLayer layer;
        layer.ParseConfig(k.line);
        ::testing::internal::CaptureStdout();
        layer.VerifyParameter();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), k.message);
    }
}

TEST(ConvTranspose2dLayerTest, RegisteredAndItsColumnsAnnouncedToTheStore) {
    RegisterBuiltinLayers();
    EXPECT_NE(FindLayerType("ConvTranspose2d"), nullptr);
    const TransposedShape s{2, 4, 4, 8, 2, 1, 4, 2, 1, 0, 1, 0};
    TransposedRun run(s);
    ASSERT_EQ(run.reshape, 0);
    EXPECT_EQ(run.h.store_->col_mem_size_, 2 * 16 * 16 * 2 * 4);
    EXPECT_EQ(run.h.store_->blobs_["up_weight_blob"], run.layer.weight_blob_);
}

}  // namespace
}  // namespace brevalto
