#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "inference/core/LayerRegistry.h"
#include "inference/core/MemStore.h"
#include "inference/cpu/InnerProductLayer.h"
#include "inference/cpu/MatrixMulLayer.h"
#include "inference/cpu/conv/Conv2DLayer.h"
#include "inference/testing/LayerHarness.h"
#include "inference/testing/References.h"

namespace brevalto {
namespace {

using testing::GuardedBuffer;
using testing::LayerHarness;

template <class T>
void Append(std::vector<signed char>& buf, const std::vector<T>& v) {
    const size_t at = buf.size();
    buf.resize(at + v.size() * sizeof(T));
    if (!v.empty()) std::memcpy(buf.data() + at, v.data(), v.size() * sizeof(T));
}

// One "InnerProduct" line through its registry entry with a weight buffer,
// then Reshape, guarded output memory and Forward.
struct InnerProductRun {
    explicit InnerProductRun(LayerHarness& h) : h_(h) {}
    int Build(const std::string& line, const std::vector<signed char>& weights) {
        RegisterBuiltinLayers();
        ::testing::internal::CaptureStdout();
        LayerSetup s(line, weights.data(), h_.store_);
        int rc = FindLayerType("InnerProduct")(s);
        layer = s.layer;
        consumed = s.consumed;
        tops = s.tops;
        if (rc == 0) rc = layer->Reshape(h_.store_);
        printed += ::testing::internal::GetCapturedStdout();
        return rc;
    }
    int Run() {
        out = std::make_unique<GuardedBuffer>(static_cast<size_t>(std::max(layer->LayerOutputByteNum(), 1)));
        layer->net_ = &h_.net_;
        layer->SetOutputMem(out->data());
        ::testing::internal::CaptureStdout();
        const int rc = layer->Forward();
        printed += ::testing::internal::GetCapturedStdout();
        return rc;
    }
    template <class T>
    std::vector<T> Values(int count) const {
        std::vector<T> v(static_cast<size_t>(count));
        std::memcpy(v.data(), out->data(), v.size() * sizeof(T));
        return v;
    }
    LayerHarness& h_;
    std::shared_ptr<Layer> layer;
    std::unique_ptr<GuardedBuffer> out;
    std::vector<std::string> tops;
    std::string printed;
    int consumed = 0;
};

std::string IpLine(int n, int bias, int relu, int wt, int wfl, int bt, int bfl, int tt, int tfl,
                   const std::string& top = "ip") {
    char buf[256];
    std::snprintf(buf, sizeof buf, "InnerProduct ip %d %d %d %d %d %d %d %d %d data %s\n", n, bias, relu, wt, wfl, bt,
                  bfl, tt, tfl, top.c_str());
    return buf;
}

std::vector<float> Random(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v) x = d(rng);
    return v;
}

void ExpectNear(const std::vector<float>& got, const std::vector<double>& want, const std::vector<double>& mag, int K) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 4e-7 * (K + 2) * (mag[i] + 1e-30)) << "element " << i;
}

TEST(InnerProductLayerTest, OnePixelInputOfTheOutputTypeRunsAsAConvolution) {
    LayerHarness h;
    h.AddInput("data", 1, 1, 1, 512, 0, Random(512, 1));
    std::vector<signed char> buf;
    Append(buf, Random(512 * 10, 2));
    Append(buf, Random(10, 3));
    InnerProductRun run(h);
    ASSERT_EQ(run.Build(IpLine(10, 1, 0, 4, 0, 4, 0, 4, 0), buf), 0) << run.printed;
    EXPECT_TRUE(std::dynamic_pointer_cast<Conv2DLayer>(run.layer));
    EXPECT_EQ(run.consumed, static_cast<int>(buf.size()));
    EXPECT_EQ(run.tops, std::vector<std::string>{"ip"});
}

TEST(InnerProductLayerTest, OnePixelInt8InputRunsThroughTheInt8Gemm) {
    // Input fl 3, weights fl 2, 4-byte bias at the sum's fl 5, output fl 1.
    const int K = 32, N = 24;
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> d(-128, 127), b(-3000, 3000);
    std::vector<int> in(K), w(N * K), bias(N);
    for (int& v : in) v = d(rng);
    for (int& v : w) v = d(rng);
    for (int& v : bias) v = b(rng);
    LayerHarness h;
    h.AddInput("data", 1, 1, 1, K, 3, std::vector<signed char>(in.begin(), in.end()));
    std::vector<signed char> buf;
    Append(buf, std::vector<signed char>(w.begin(), w.end()));
    Append(buf, std::vector<int32_t>(bias.begin(), bias.end()));
    InnerProductRun run(h);
    ASSERT_EQ(run.Build(IpLine(N, 1, 1, 1, 2, 4, 5, 1, 1), buf), 0) << run.printed;
    ASSERT_TRUE(std::dynamic_pointer_cast<Conv2DLayer>(run.layer));
    EXPECT_EQ(run.consumed, static_cast<int>(buf.size()));
    ASSERT_EQ(run.Run(), 0);
    EXPECT_TRUE(run.out->Intact());
    std::vector<int> got;
    for (signed char v : run.Values<signed char>(N)) got.push_back(v);
    EXPECT_EQ(got, testing::ReferenceFixedGemm(in, w, bias, 1, K, N, 1 - 3 - 2, 1, 5, testing::FixedSum::kSum32,
                                               -128, 127));
}

TEST(InnerProductLayerTest, FloatProductsOverEveryImage) {
    // 7 x 7 x 64, batch 2: K 3136, output (2, 1, 1, N); and an int8 one-pixel
    // input with float weights: no replacement, the input is dequantised.
    struct Case {
        int n, h, w, c, N, relu, in_type;
    } cases[] = {{2, 7, 7, 64, 10, 0, 4}, {2, 7, 7, 64, 33, 1, 4}, {1, 1, 1, 96, 12, 0, 1}, {3, 2, 2, 5, 7, 1, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.c) + " in type " + std::to_string(k.in_type));
        const int K = k.h * k.w * k.c, count = k.n * K;
        LayerHarness h;
        std::vector<float> input = Random(count, 4);
        if (k.in_type == 4) {
            h.AddInput("data", k.n, k.h, k.w, k.c, 0, input);
        } else {
            // Fixed-point input at fraction length 5, its exact float value kept.
            for (float& x : input) x = std::round(x * 100.0f) / 32.0f;
            if (k.in_type == 1) {
                std::vector<signed char> q(count);
                for (int i = 0; i < count; ++i) q[i] = static_cast<signed char>(input[i] * 32.0f);
                h.AddInput("data", k.n, k.h, k.w, k.c, 5, q);
            } else {
                std::vector<short> q(count);
                for (int i = 0; i < count; ++i) q[i] = static_cast<short>(input[i] * 32.0f);
                h.AddInput("data", k.n, k.h, k.w, k.c, 5, q);
            }
        }
        const std::vector<float> w = Random(static_cast<size_t>(k.N) * K, 5), b = Random(k.N, 6);
        std::vector<signed char> buf;
        Append(buf, w);
        Append(buf, b);
        InnerProductRun run(h);
        ASSERT_EQ(run.Build(IpLine(k.N, 1, k.relu, 4, 0, 4, 0, 4, 0), buf), 0) << run.printed;
        auto* ip = dynamic_cast<InnerProductLayer*>(run.layer.get());
        ASSERT_TRUE(ip);
        EXPECT_EQ(ip->top_blob_->num_, k.n);
        EXPECT_EQ(ip->top_blob_->channel_, k.N);
        EXPECT_EQ(ip->top_blob_->height_ * ip->top_blob_->width_, 1);
        EXPECT_EQ(ip->weight_blob_->channel_, K);
        EXPECT_EQ(run.consumed, static_cast<int>(buf.size()));
        ASSERT_EQ(run.Run(), 0);
        EXPECT_TRUE(run.out->Intact());
        std::vector<double> mag;
        const auto want = testing::ReferenceGemm(input, w, b, k.n, K, k.N, k.relu, &mag);
        ExpectNear(run.Values<float>(k.n * k.N), want, mag, K);
    }
}

TEST(InnerProductLayerTest, FixedPointProductsAndBiasConversion) {
    struct Case {
        const char* what;
        int type, in_fl, wfl, bias_type, bfl, tfl;
        std::vector<int> input, weights, bias;
        std::vector<int> want;
    } cases[] = {
        {"int8 shift -3: 20 -> 3", 1, 0, 0, 4, 0, -3, {4, 1}, {4, 4}, {0}, {3}},
        {"int8 4-byte bias 5 at fl 8 -> 20 at fl 10", 1, 4, 6, 4, 8, 10, {0, 0}, {1, 1}, {5}, {20}},
        {"int8 1-byte bias shifted right", 1, 0, 0, 1, 2, 0, {0, 0}, {1, 1}, {-7}, {-2}},
        {"int8 saturation", 1, 0, 0, 4, 0, 0, {127, 127}, {127, 127, -128, -128}, {0, 0}, {127, -128}},
        {"int16 above 2047 and below -2047", 2, 0, 0, 4, 0, 0, {2000, 2000}, {1, -1, 1, 1}, {0, 0}, {0, 2047}},
        {"int16 2-byte bias converted like the 1-byte one", 2, 1, 1, 2, 0, 2, {0, 0}, {3, 3}, {-300}, {-1200}},
        {"int16 below -2047", 2, 0, 0, 4, 0, 0, {-2000, -2000}, {1, 1}, {0}, {-2047}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const int N = static_cast<int>(k.weights.size() / k.input.size());
        LayerHarness h;
        std::vector<signed char> buf;
        if (k.type == 1) {
            h.AddInput("data", 1, static_cast<int>(k.input.size()), 1, 1, k.in_fl,
                       std::vector<signed char>(k.input.begin(), k.input.end()));
            Append(buf, std::vector<signed char>(k.weights.begin(), k.weights.end()));
        } else {
            h.AddInput("data", 1, static_cast<int>(k.input.size()), 1, 1, k.in_fl,
                       std::vector<short>(k.input.begin(), k.input.end()));
            Append(buf, std::vector<short>(k.weights.begin(), k.weights.end()));
        }
        if (k.bias_type == 1) Append(buf, std::vector<signed char>(k.bias.begin(), k.bias.end()));
        if (k.bias_type == 2) Append(buf, std::vector<short>(k.bias.begin(), k.bias.end()));
        if (k.bias_type == 4) Append(buf, std::vector<int32_t>(k.bias.begin(), k.bias.end()));
        InnerProductRun run(h);
        ASSERT_EQ(run.Build(IpLine(N, 1, 0, k.type, k.wfl, k.bias_type, k.bfl, k.type, k.tfl), buf), 0) << run.printed;
        ASSERT_TRUE(std::dynamic_pointer_cast<InnerProductLayer>(run.layer));
        EXPECT_EQ(run.consumed, static_cast<int>(buf.size()));
        ASSERT_EQ(run.Run(), 0);
        std::vector<int> got;
        if (k.type == 1)
            for (signed char v : run.Values<signed char>(N)) got.push_back(v);
        else
            for (short v : run.Values<short>(N)) got.push_back(v);
        EXPECT_EQ(got, k.want);
    }
}

TEST(InnerProductLayerTest, OutputNameFollowsTheLayerNameAndRefusals) {
    {
        LayerHarness h;
        h.AddInput("data", 2, 1, 1, 3, 0, Random(6, 7));
        std::vector<signed char> buf;
        Append(buf, Random(6, 8));
        InnerProductRun run(h);
        ASSERT_EQ(run.Build(IpLine(2, 0, 0, 4, 0, 4, 0, 4, 0, "other"), buf), 0) << run.printed;
        EXPECT_NE(run.printed.find("ERROR!! layer_name top_name should same ip, other!!"), std::string::npos);
        EXPECT_TRUE(h.store_->blobs_.count("ip_output"));
        EXPECT_FALSE(h.store_->blobs_.count("other_output"));
        EXPECT_EQ(run.tops, std::vector<std::string>{"ip"});
    }
    struct Refusal {
        const char* what;
        std::string line;
        int in_type, rc;
        const char* message;
    } refusals[] = {
        {"float weights, int8 bias", IpLine(2, 1, 0, 4, 0, 1, 0, 4, 0), 4, 2, "cannot add a bias of type 1"},
        {"int16 weights, int8 output", IpLine(2, 0, 0, 2, 0, 4, 0, 1, 0), 1, 2, "no product"},
        {"float input, int8 weights and output", IpLine(2, 0, 0, 1, 0, 4, 0, 1, 0), 4, 2, "no product"},
        {"missing input", "InnerProduct ip 2 0 0 4 0 4 0 4 0 nothing ip\n", 4, 3, "InnerProduct bottom error name = nothing"},
    };
    {
        // Through the plain harness, which hands no weight buffer.
        LayerHarness h;
        h.AddInput("data", 2, 1, 1, 3, 0, std::vector<signed char>(6, 1));
        EXPECT_EQ(h.Build(IpLine(2, 0, 0, 1, 0, 4, 0, 1, 0)), 1);
        EXPECT_NE(h.printed().find("ip InnerProduct has no weight data"), std::string::npos) << h.printed();
    }
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        LayerHarness h;
        if (r.in_type == 4)
            h.AddInput("data", 2, 1, 1, 3, 0, Random(6, 9));
        else
            h.AddInput("data", 2, 1, 1, 3, 0, std::vector<signed char>(6, 1));
        std::vector<signed char> buf(64, 0);
        InnerProductRun run(h);
        EXPECT_EQ(run.Build(r.line, buf), r.rc);
        EXPECT_NE(run.printed.find(r.message), std::string::npos) << run.printed;
    }
}

// ---- matrix multiply

struct MatrixMulRun {
    int Build(const std::string& line) { return h.Build(line); }
    LayerHarness h;
};

TEST(MatrixMulLayerTest, FourFlagCombinations) {
    // A and B as row-major matrices; every product is A' * B'^T over the
    // operands the flags make.
    const std::vector<float> a43 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};           // 4 x 3
    const std::vector<float> b53 = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 2, -1, 0.5f};  // 5 x 3
    std::vector<float> a34(12), b35(15);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) a34[k * 4 + i] = a43[i * 3 + k];
    for (int j = 0; j < 5; ++j)
        for (int k = 0; k < 3; ++k) b35[k * 5 + j] = b53[j * 3 + k];
    std::vector<float> want(20);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < 3; ++k) want[i * 5 + j] += a43[i * 3 + k] * b53[j * 3 + k];
    struct Case {
        int fa, fb;
        int out_h, out_w;
    } cases[] = {{0, 0, 1, 4}, {0, 1, 1, 4}, {1, 0, 4, 1}, {1, 1, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fa) + "," + std::to_string(c.fb));
        LayerHarness h;
        if (c.fa) h.AddInput("a", 1, 1, 3, 4, 0, a34); else h.AddInput("a", 1, 1, 4, 3, 0, a43);
        if (c.fb) h.AddInput("b", 1, 1, 3, 5, 0, b35); else h.AddInput("b", 1, 1, 5, 3, 0, b53);
        ASSERT_EQ(h.Build("MatrixMul mm a " + std::to_string(c.fa) + " b " + std::to_string(c.fb) + " mm\n"), 0)
            << h.printed();
        const Blob* out = h.Output("mm");
        ASSERT_TRUE(out);
        EXPECT_EQ(out->height_, c.out_h);
        EXPECT_EQ(out->width_, c.out_w);
        EXPECT_EQ(out->channel_, 5);
        EXPECT_EQ(out->data_type_, 4);
        ASSERT_EQ(h.Run(), 0);
        const std::vector<float> got = h.Values<float>();
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << i;
    }
}

TEST(MatrixMulLayerTest, FixedPointRescaleAndClamp) {
    {
        // int16, s = -2 - 0 - 0: 6 -> 2, -6 -> -1, 9000 -> 2250 -> 2047.
        LayerHarness h;
        h.AddInput("a", 1, 1, 3, 1, 0, std::vector<short>{6, -6, 9000});
        h.AddInput("b", 1, 1, 1, 1, 0, std::vector<short>{1});
        ASSERT_EQ(h.Build("MatrixMul mm a 0 b 0 mm 2 -2\n"), 0) << h.printed();
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(h.Values<short>(), (std::vector<short>{2, -1, 2047}));
    }
    {
        LayerHarness h;
        h.AddInput("a", 1, 1, 2, 1, 0, std::vector<signed char>{100, -100});
        h.AddInput("b", 1, 1, 1, 1, 0, std::vector<signed char>{3});
        ASSERT_EQ(h.Build("MatrixMul mm a 0 b 0 mm 1 0\n"), 0) << h.printed();
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(h.Values<signed char>(), (std::vector<signed char>{127, -128}));
    }
    {
        // 600 products of 2047 * 2047 pass 2^31: the int16 sums keep 64 bits.
        LayerHarness h;
        h.AddInput("a", 1, 1, 1, 600, 0, std::vector<short>(600, 2047));
        h.AddInput("b", 1, 1, 1, 600, 0, std::vector<short>(600, 2047));
        ASSERT_EQ(h.Build("MatrixMul mm a 0 b 0 mm 2 -22\n"), 0) << h.printed();
        ASSERT_EQ(h.Run(), 0);
        EXPECT_EQ(h.Values<short>(), (std::vector<short>{static_cast<short>((int64_t{2047} * 2047 * 600 + (1 << 21)) >> 22)}));
    }
}

TEST(MatrixMulLayerTest, RefusalsFailTheBuild) {
    struct Case {
        const char* what;
        std::string line;
        int a_c, b_c, b_type;
        int rc;
    } cases[] = {
        {"flag 2", "MatrixMul mm a 2 b 0 mm\n", 3, 3, 4, 3},
        {"K mismatch", "MatrixMul mm a 0 b 0 mm\n", 3, 4, 4, 2},
        {"int8 operand of an int16 product", "MatrixMul mm a 0 b 0 mm 2 0\n", 3, 3, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayerHarness h;
        if (c.b_type == 1) {
            h.AddInput("a", 1, 1, 2, c.a_c, 0, std::vector<short>(2 * c.a_c, 1));
            h.AddInput("b", 1, 1, 2, c.b_c, 0, std::vector<signed char>(2 * c.b_c, 1));
        } else {
            h.AddInput("a", 1, 1, 2, c.a_c, 0, std::vector<float>(2 * c.a_c, 1));
            h.AddInput("b", 1, 1, 2, c.b_c, 0, std::vector<float>(2 * c.b_c, 1));
        }
        EXPECT_EQ(h.Build(c.line), c.rc) << h.printed();
    }
    LayerHarness h;
    h.AddInput("a", 1, 1, 2, 3, 0, std::vector<float>(6, 1));
    EXPECT_EQ(h.Build("MatrixMul mm a 0 missing 0 mm\n"), 3);
    EXPECT_NE(h.printed().find("mm  bottom error name = missing"), std::string::npos) << h.printed();
}

}  // namespace
}  // namespace brevalto
