#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "inference/core/MemStore.h"
#include "inference/core/tests/KernelForms.h"
#include "inference/cpu/conv/Conv2DGemmFloatArm.h"
#include "inference/cpu/conv/Conv2DGemmPackFloatArm.h"
#include "inference/cpu/conv/Conv2DIndirectFloat.h"
#include "inference/cpu/conv/ConvChoice.h"
#include "inference/cpu/conv/GemmFloatKernels.h"
#include "inference/cpu/conv/tests/ConvTestSupport.h"
#include "inference/cpu/conv/tests/GemmTestSupport.h"
#include "inference/testing/References.h"

namespace brevalto {
namespace {

using testing::AppendValues;
using testing::ConvRun;
using testing::ExpectNearReference;
using testing::LayerHarness;
using testing::RandomValues;

struct PointwiseCase {
    int n, h, w, cin, cout, relu, use_bias;
};

std::string PointwiseLine(const PointwiseCase& k, const std::string& name = "c") {
    return "Convolution " + name + " " + std::to_string(k.cout) + " 1 1 1 1 0 0 " + std::to_string(k.use_bias) + " " +
           std::to_string(k.relu) + " 4 0 4 0 4 0 data " + name + "\n";
}

// A float 1x1 layer over random data: weights, then the bias when used.
struct PointwiseData {
    explicit PointwiseData(const PointwiseCase& k, unsigned seed = 1)
        : input(RandomValues(static_cast<size_t>(k.n) * k.h * k.w * k.cin, seed)),
          weights(RandomValues(static_cast<size_t>(k.cout) * k.cin, seed + 1)),
          bias(k.use_bias ? RandomValues(k.cout, seed + 2) : std::vector<float>(k.cout, 0.0f)) {
        AppendValues(buffer, weights);
        if (k.use_bias) AppendValues(buffer, bias);
    }
    std::vector<float> input, weights, bias;
    std::vector<signed char> buffer;
};

void ExpectReference(const PointwiseCase& k, const PointwiseData& d, const std::vector<float>& got) {
    std::vector<double> mag;
    const std::vector<double> ref =
        testing::ReferenceGemm(d.input, d.weights, d.bias, k.n * k.h * k.w, k.cin, k.cout, k.relu, &mag);
    ASSERT_EQ(got.size(), ref.size());
    ExpectNearReference(got.data(), ref, mag, k.cin);
}

TEST(Conv2DChoiceClassTest, FloatPointwiseLayersGetTheGemmStrategies) {
    struct Case {
        int cin, cout, kind;
        bool packed;
    };
    const Case cases[] = {{256, 256, kConvGemmPacked, true}, {512, 256, kConvGemmPacked, true},
                          {255, 256, kConvGemm, false},      {320, 256, kConvGemm, false},
                          {256, 96, kConvGemm, false},       {256, 288, kConvGemm, false},
                          {100, 256, kConvGemm, false},      {3, 8, kConvGemm, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.cin) + " -> " + std::to_string(k.cout));
        LayerHarness h;
        h.AddInput<float>("data", 1, 2, 2, k.cin, 0, {});
        ConvRun run(h);
        ASSERT_EQ(run.Parse(PointwiseLine({1, 2, 2, k.cin, k.cout, 0, 1})), 0);
        EXPECT_EQ(run.layer().runtime_type_, k.kind);
        const Conv2D& s = *run.layer().runtime_;
        if (k.packed)
            EXPECT_EQ(typeid(s), typeid(Conv2DGemmPackFloatArm));
        else
            EXPECT_EQ(typeid(s), typeid(Conv2DGemmFloatArm));
    }
    // Refused geometry goes on to the next candidate, the indirect strategy.
    for (const char* line : {"Conv2D c 2 8 8 1 1 1 1 1 1 0 0 0 0 1 0 4 0 4 0 4 0 data c\n",
                             "Conv2D c 1 8 8 1 1 1 1 1 1 0 1 0 0 1 0 4 0 4 0 4 0 data c\n",
                             "Conv2D c 1 8 8 3 3 1 1 1 1 0 0 0 0 1 0 4 0 4 0 4 0 data c\n",
                             "Conv2D c 1 8 8 1 1 2 2 1 1 0 0 0 0 1 0 4 0 4 0 4 0 data c\n"}) {
        LayerHarness h;
        ConvRun run(h);
        ASSERT_EQ(run.ParseConv2D(line), 0) << line;
        EXPECT_EQ(run.layer().runtime_type_, kConvIndirect) << line;
        EXPECT_EQ(typeid(*run.layer().runtime_), typeid(Conv2DIndirectFloatArm)) << line;
    }
}

class Conv2DGemmFloatTest : public testing::KernelFormTest {};

TEST_P(Conv2DGemmFloatTest, LayoutChoiceAndValuesOverEveryImage) {
    using L = Conv2DGemmFloatArm::Layout;
    struct Case {
        PointwiseCase shape;
        L layout;
    };
    const Case cases[] = {
        {{2, 3, 5, 3, 8, 1, 1}, L::kK3N8},
        {{2, 3, 5, 3, 16, 0, 1}, L::kPanels16Padded},    // depth 3: padded to 4
        {{1, 4, 4, 64, 12, 2, 1}, L::kPanels16Padded},   // one part panel
        {{2, 1, 7, 64, 24, 1, 0}, L::kPanels8},
        {{1, 1, 5, 64, 32, 0, 1}, L::kPanels16},
        {{1, 13, 1, 64, 32, 1, 1}, L::kPanels16},
        {{1, 4, 4, 64, 10, 1, 1}, L::kPanels16Padded},
        {{1, 2, 3, 6, 16, 1, 1}, L::kPanels16Padded},
        {{3, 20, 20, 32, 48, 1, 1}, L::kPanels16},
        {{1, 9, 7, 36, 42, 1, 1}, L::kPanels16Padded},   // two whole panels and a part, rows past the tiles
        {{1, 1, 1, 42, 1, 0, 1}, L::kPanels16Padded},
    };
    for (const Case& k : cases) {
        const PointwiseCase& s = k.shape;
        SCOPED_TRACE(std::to_string(s.cin) + " -> " + std::to_string(s.cout) + " n " + std::to_string(s.n));
        LayerHarness h;
        h.net_.setThreads(4);
        PointwiseData d(s);
        h.AddInput("data", s.n, s.h, s.w, s.cin, 0, d.input);
        ConvRun run(h);
        int consumed = 0;
        ASSERT_EQ(run.Build(PointwiseLine(s), d.buffer, consumed), 0) << run.printed();
        EXPECT_EQ(consumed, static_cast<int>(d.buffer.size()));
        auto* strategy = dynamic_cast<Conv2DGemmFloatArm*>(run.layer().runtime_.get());
        ASSERT_TRUE(strategy);
        EXPECT_EQ(strategy->layout(), k.layout);
        ASSERT_EQ(run.Run(), 0);
        EXPECT_TRUE(run.GuardsIntact());
        ExpectReference(s, d, run.Output<float>());
    }
}

CALV_KERNEL_FORMS(Conv2DGemmFloatTest);

TEST(Conv2DGemmFloatWeightsTest, PanelsAndTransposedLayoutsOfTheTable) {
    struct Case {
        int cin, cout;
        std::function<size_t(int n, int k)> at;
        int rows, depth;  // of the weight blob
    };
    const Case cases[] = {
        {3, 8, [](int n, int k) { return size_t(k * 8 + n); }, 8, 3},
        // Padded panels: depth 3 padded to 4, 16 columns.
        {3, 16, [](int n, int k) { return size_t(k * 16 + n); }, 16, 4},
        {64, 32, [](int n, int k) { return size_t((n / 16) * 16 * 64 + k * 16 + n % 16); }, 32, 64},
        {64, 24, [](int n, int k) { return size_t((n / 8) * 8 * 64 + k * 8 + n % 8); }, 24, 64},
        {64, 12, [](int n, int k) { return size_t(k * 16 + n); }, 16, 64},
        {36, 42, [](int n, int k) { return size_t((n / 16) * 16 * 36 + k * 16 + n % 16); }, 48, 36},
    };
    for (const Case& k : cases) {
        LayerHarness h;
        h.AddInput<float>("data", 1, 1, 1, k.cin, 0, {});
        std::vector<float> w(static_cast<size_t>(k.cin) * k.cout);
        for (int n = 0; n < k.cout; ++n)
            for (int c = 0; c < k.cin; ++c) w[n * k.cin + c] = 1000.0f * n + c;
        std::vector<signed char> buf;
        AppendValues(buf, w);
        ConvRun run(h);
        int consumed = 0;
        ASSERT_EQ(run.Build(PointwiseLine({1, 1, 1, k.cin, k.cout, 0, 0}), buf, consumed), 0);
        const Blob* wb = run.layer().runtime_->m_weight;
        EXPECT_EQ((std::vector<int>{wb->Num(), wb->Height(), wb->Width(), wb->Channel()}),
                  (std::vector<int>{k.rows, 1, 1, k.depth}));
        for (int n = 0; n < k.cout; ++n)
            for (int c = 0; c < k.cin; ++c)
                ASSERT_EQ(wb->data<float>()[k.at(n, c)], 1000.0f * n + c) << k.cin << " " << k.cout << " " << n;
    }
}

TEST(Conv2DGemmFloatWeightsTest, BiasUseAndSharedWeights) {
    const PointwiseCase with_bias{1, 3, 3, 16, 32, 0, 1}, without_bias{1, 3, 3, 16, 32, 0, 0};
    {
        LayerHarness h;
        PointwiseData d(without_bias);
        h.AddInput("data", 1, 3, 3, 16, 0, d.input);
        ConvRun run(h);
        int consumed = 0;
        ASSERT_EQ(run.Build(PointwiseLine(without_bias), d.buffer, consumed), 0);
        EXPECT_EQ(consumed, 16 * 32 * 4);  // the weights alone
        const Blob* bias = run.layer().runtime_->m_bias;
        EXPECT_EQ(std::vector<float>(bias->data<float>(), bias->data<float>() + 32), std::vector<float>(32, 0.0f));
        ASSERT_EQ(run.Run(), 0);
        ExpectReference(without_bias, d, run.Output<float>());
    }
    LayerHarness h;
    PointwiseData d(with_bias);
    h.AddInput("data", 1, 3, 3, 16, 0, d.input);
    auto first = std::make_unique<ConvRun>(h);
    int consumed = 0;
    ASSERT_EQ(first->Build(PointwiseLine(with_bias), d.buffer, consumed), 0);
    EXPECT_EQ(consumed, 16 * 32 * 4 + 32 * 4);
    ASSERT_EQ(first->Run(), 0);
    const std::vector<float> expected = first->Output<float>();
    Blob* weights = first->layer().runtime_->m_weight;

    // A second layer of the same name: nothing read (the buffer is garbage),
    // consumed untouched, the same blobs and the same output.
    ConvRun second(h);
    const std::vector<signed char> garbage(d.buffer.size(), 0x55);
    int untouched = -7;
    ASSERT_EQ(second.Build(PointwiseLine(with_bias), garbage, untouched), 0) << second.printed();
    EXPECT_EQ(untouched, -7);
    EXPECT_TRUE(second.layer().runtime_->m_weight_shared);
    EXPECT_EQ(second.layer().runtime_->m_weight, weights);
    ASSERT_EQ(second.Run(), 0);
    EXPECT_EQ(second.Output<float>(), expected);
    EXPECT_EQ(second.printed().find("NOT_IMPLEMENTED"), std::string::npos);

    // Same name, other records: refused.
    ConvRun other(h);
    PointwiseCase relu = with_bias;
    relu.relu = 1;
    EXPECT_EQ(other.Build(PointwiseLine(relu), garbage, untouched), 2);
    EXPECT_NE(other.printed().find("belong to a layer of other parameters"), std::string::npos);

    // The owner takes its blobs out of the store when it goes.
    first.reset();
    EXPECT_EQ(h.store_->blobs_["c_weight_blob"], nullptr);
    EXPECT_EQ(h.store_->blobs_["c_bias_blob"], nullptr);
}

// Raw weights follow earlier records at any byte offset.
TEST(Conv2DGemmFloatWeightsTest, WeightsAtAnOddByteOffset) {
    for (int cin : {64, 256}) {
        const PointwiseCase s{1, 2, 3, cin, 256, 1, 1};
        PointwiseData d(s);
        std::vector<signed char> shifted(1, 0);
        shifted.insert(shifted.end(), d.buffer.begin(), d.buffer.end());
        LayerHarness h;
        h.AddInput("data", 1, 2, 3, cin, 0, d.input);
        ConvRun run(h);
        ASSERT_EQ(run.Parse(PointwiseLine(s)), 0);
        int consumed = 0;
        ::testing::internal::CaptureStdout();
        const int rc = run.layer().SetParam(shifted.data() + 1, consumed, h.store_);
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(consumed, static_cast<int>(d.buffer.size()));
        ASSERT_EQ(run.Reshape(), 0);
        ASSERT_EQ(run.Run(), 0);
        ExpectReference(s, d, run.Output<float>());
    }
}

TEST(Conv2DGemmFloatWeightsTest, RefusalsOfLoadReshapeAndForward) {
    const PointwiseCase s{1, 2, 2, 8, 16, 0, 1};
    PointwiseData d(s);
    struct Case {
        const char* what;
        std::string line;
        int input_type;  // 0: no input
        int rc;
        const char* message;
    };
    const Case cases[] = {
        {"weight type 2 in a float layer", "Convolution c 16 1 1 1 1 0 0 1 0 2 0 4 0 4 0 data c\n", 4, 2,
         "float layer needs weight and bias type 4"},
        {"bias type 2 in a float layer", "Convolution c 16 1 1 1 1 0 0 1 0 4 0 2 0 4 0 data c\n", 4, 2,
         "float layer needs weight and bias type 4"},
        {"weights cut short", "", 4, 1, ""},
        {"missing input at load (Conv2D form)", "Conv2D c 1 8 16 1 1 1 1 1 1 0 0 0 0 1 0 4 0 4 0 4 0 data c\n", 0, 3,
         "c can not find layer name = data !!!"},
        {"int16 input under a float layer", "Conv2D c 1 8 16 1 1 1 1 1 1 0 0 0 0 1 0 4 0 4 0 4 0 data c\n", 2, 2,
         "input element type 2 differs from the layer's 4"},
        {"input of other channels than the line (Conv2D form)",
         "Conv2D c 1 4 16 1 1 1 1 1 1 0 0 0 0 1 0 4 0 4 0 4 0 data c\n", 4, 2, "input has 8 channels, the weights 4"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LayerHarness h;
        if (k.input_type == 4) h.AddInput("data", 1, 2, 2, 8, 0, d.input);
        if (k.input_type == 2) h.AddInput<int16_t>("data", 1, 2, 2, 8, 0, {});
        ConvRun run(h);
        const std::string line = k.line.empty() ? PointwiseLine(s) : k.line;
        int rc = line[6] == ' ' ? run.ParseConv2D(line) : run.Parse(line);
        ASSERT_EQ(rc, 0);
        int consumed = 0;
        if (k.line.empty()) {
            h.store_->SetWeightBuffer(d.buffer.data(), static_cast<int64_t>(d.buffer.size()) - 1);
        }
        rc = run.SetParam(d.buffer, consumed);
        // Nothing half-built stays registered after a failed load.
        if (rc != 0) {
            EXPECT_EQ(h.store_->blobs_["c_weight_blob"], nullptr);
        }
        if (rc == 0) rc = run.Reshape();
        EXPECT_EQ(rc, k.rc) << run.printed();
        EXPECT_NE(run.printed().find(k.message), std::string::npos) << run.printed();
    }
    // Forward without output memory refuses instead of writing through null.
    LayerHarness h;
    h.AddInput("data", 1, 2, 2, 8, 0, d.input);
    ConvRun run(h);
    int consumed = 0;
    ASSERT_EQ(run.Build(PointwiseLine(s), d.buffer, consumed), 0);
    EXPECT_EQ(run.layer().Forward(), 2);
}

// ---- Packed GEMM --------------------------------------------------------------

TEST(PackedDataTest, BlockMajorCopies) {
    std::vector<float> src(3 * 10);
    for (int i = 0; i < 30; ++i) src[i] = static_cast<float>(i);
    for (int groups : {1, 2}) {
        std::vector<float> dst(2 * 3 * 4, -1.0f);
        packed_data(src.data(), dst.data(), 3, 10, 4, groups);
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i)
                for (int v = 0; v < 4; ++v) EXPECT_EQ(dst[(j * 3 + i) * 4 + v], src[i * 10 + j * 4 + v]);
    }
    std::vector<float> dst(8, -1.0f);
    packed_data(src.data(), dst.data(), 0, 10, 4, 1);
    packed_data(src.data(), dst.data(), 3, 3, 4, 1);
    EXPECT_EQ(dst, std::vector<float>(8, -1.0f));
}

class Conv2DGemmPackFloatTest : public testing::KernelFormTest {};

// The packed strategy's sums are the 16-column kernel's fma chains: the same
// bits, with tiles, leftover rows, several images and threads.
TEST_P(Conv2DGemmPackFloatTest, SameBitsAsTheSixteenColumnKernel) {
    const PointwiseCase cases[] = {{1, 1, 5, 256, 256, 1, 1},
                                   {1, 1, 13, 256, 256, 0, 1},
                                   {2, 7, 9, 512, 320, 2, 1},
                                   {1, 4, 4, 384, 256, 1, 0}};
    for (int threads : {1, 4})
        for (const PointwiseCase& s : cases) {
            SCOPED_TRACE("M " + std::to_string(s.n * s.h * s.w) + " K " + std::to_string(s.cin) + " N " +
                         std::to_string(s.cout) + " threads " + std::to_string(threads));
            LayerHarness h;
            h.net_.setThreads(threads);
            PointwiseData d(s, 11);
            h.AddInput("data", s.n, s.h, s.w, s.cin, 0, d.input);
            ConvRun run(h);
            int consumed = 0;
            ASSERT_EQ(run.Build(PointwiseLine(s), d.buffer, consumed), 0) << run.printed();
            ASSERT_EQ(run.layer().runtime_type_, kConvGemmPacked);
            ASSERT_EQ(run.Run(), 0);
            EXPECT_TRUE(run.GuardsIntact());
            const std::vector<float> got = run.Output<float>();
            ExpectReference(s, d, got);

            const int M = s.n * s.h * s.w;
            std::vector<float> packed(static_cast<size_t>(s.cin) * s.cout), direct(static_cast<size_t>(M) * s.cout);
            PackPanelsFromNK(d.weights.data(), s.cin, s.cout, 16, packed.data());
            forward_float_n16x_k4x(d.input.data(), direct.data(), packed.data(), d.bias.data(), 0, s.relu, M, s.cin,
                                   s.cout, 0, 0, 0);
            EXPECT_EQ(0, std::memcmp(got.data(), direct.data(), got.size() * sizeof(float)));
        }
}

CALV_KERNEL_FORMS(Conv2DGemmPackFloatTest);

TEST(Conv2DGemmPackFloatWeightsTest, BlockedPanelLayout) {
    const int K = 256, N = 320;
    LayerHarness h;
    h.AddInput<float>("data", 1, 1, 1, K, 0, {});
    std::vector<float> w(static_cast<size_t>(K) * N);
    for (int n = 0; n < N; ++n)
        for (int k = 0; k < K; ++k) w[n * K + k] = 1000.0f * n + k;
    std::vector<signed char> buf;
    AppendValues(buf, w);
    ConvRun run(h);
    int consumed = 0;
    ASSERT_EQ(run.Build(PointwiseLine({1, 1, 1, K, N, 0, 0}), buf, consumed), 0);
    const float* packed = run.layer().runtime_->m_weight->data<float>();
    for (int n = 0; n < N; ++n)
        for (int k = 0; k < K; ++k) {
            const size_t at = size_t(n / 64) * 64 * K + (k / 128) * 8192 + ((n % 64) / 16) * 2048 + (k % 128) * 16 + n % 16;
            ASSERT_EQ(packed[at], 1000.0f * n + k) << n << " " << k;
        }
}

}  // namespace
}  // namespace brevalto
