#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "inference/core/tests/KernelForms.h"
#include "inference/core/tests/WeightBytes.h"
#include "inference/cpu/LstmLayer.h"
#include "inference/cpu/tests/RecurrentTestSupport.h"
#include "inference/testing/LayerHarness.h"

namespace brevalto {
namespace {

using testing::LayerHarness;
using testing::WeightBytes;

struct Direction {
    std::vector<float> wi, wh, b;
};

struct LstmFixture {
    int I, H;
    bool bidirectional;
    Direction fwd, bwd;

    LstmFixture(int i, int h, bool bi, uint32_t seed) : I(i), H(h), bidirectional(bi) {
        fwd = {testing::RandomValues(4 * H * I, seed), testing::RandomValues(4 * H * H, seed + 1),
               testing::RandomValues(4 * H, seed + 2)};
        bwd = {testing::RandomValues(4 * H * I, seed + 3), testing::RandomValues(4 * H * H, seed + 4),
               testing::RandomValues(4 * H, seed + 5)};
    }
    WeightBytes Bytes() const {
        WeightBytes wb;
        testing::PutFloats(wb, fwd.wi);
        if (bidirectional) testing::PutFloats(wb, bwd.wi);
        testing::PutFloats(wb, fwd.wh);
        if (bidirectional) testing::PutFloats(wb, bwd.wh);
        testing::PutFloats(wb, fwd.b);
        if (bidirectional) testing::PutFloats(wb, bwd.b);
        return wb;
    }
    std::string Line(const char* act = "tanh", const char* gate = "sigmoid") const {
        return "LSTM lstm " + std::to_string(H) + " 1 " + act + " " + gate + " " + (bidirectional ? "1" : "0") +
               " 0 0 4 0 0 0 0 0 in out\n";
    }
};

// One step of the plain LSTM: products in double, the layer's activations on
// the same groups (i, f, o separately).
void ReferenceStep(const Direction& d, const float* x, int I, int H, std::vector<float>& h, std::vector<float>& c,
                   RecurrentActivationFn gate, RecurrentActivationFn cell) {
    std::vector<float> g = d.b;
    testing::AddProduct(x, d.wi.data(), 4 * H, I, g.data());
    testing::AddProduct(h.data(), d.wh.data(), 4 * H, H, g.data());
    gate(&g[0], H);
    gate(&g[H], H);
    gate(&g[3 * H], H);
    cell(&g[2 * H], H);
    std::vector<float> t(H);
    for (int k = 0; k < H; ++k) {
        c[k] = c[k] * g[H + k] + g[2 * H + k] * g[k];
        t[k] = c[k];
    }
    cell(t.data(), H);
    for (int k = 0; k < H; ++k) h[k] = g[3 * H + k] * t[k];
}

void ExpectNear(const std::vector<float>& got, const std::vector<float>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 2e-5) << what << " " << i;
}

class LstmLayerTest : public testing::KernelFormTest {};

TEST_P(LstmLayerTest, BidirectionalRowsHoldBothDirectionsOfTheSameStep) {
    const int I = 5, H = 6, T = 3;
    LstmFixture f(I, H, true, 11);
    const auto wb = f.Bytes();
    const auto weights = wb.exact();
    const auto x = testing::RandomValues(T * I, 3, -2, 2);
    LayerHarness h;
    h.AddInput("in", 1, T, 1, I, 0, x);
    ASSERT_EQ(h.BuildWithWeights(f.Line(), weights.get()), 0) << h.printed();
    EXPECT_EQ(h.consumed(), static_cast<int>(wb.size()));
    EXPECT_EQ(h.Output()->channel_, 2 * H);
    ASSERT_EQ(h.Run(), 0);
    std::vector<float> want(T * 2 * H);
    std::vector<float> hs(H, 0), cs(H, 0);
    for (int t = 0; t < T; ++t) {
        ReferenceStep(f.fwd, &x[t * I], I, H, hs, cs, &LstmGruSigmoid, &LstmGruTanh);
        std::memcpy(&want[t * 2 * H], hs.data(), H * sizeof(float));
    }
    std::fill(hs.begin(), hs.end(), 0.0f);
    std::fill(cs.begin(), cs.end(), 0.0f);
    for (int t = T - 1; t >= 0; --t) {
        ReferenceStep(f.bwd, &x[t * I], I, H, hs, cs, &LstmGruSigmoid, &LstmGruTanh);
        std::memcpy(&want[t * 2 * H + H], hs.data(), H * sizeof(float));
    }
    ExpectNear(h.Values<float>(), want, "bidirectional");
    EXPECT_TRUE(h.GuardsIntact());
}

TEST_P(LstmLayerTest, StateCarriesAcrossPassesAndResetRestarts) {
    const int I = 4, H = 5;
    for (const char* gate : {"sigmoid", "hard_sigmoid"}) {
        for (const char* act : {"tanh", "relu"}) {
            LstmFixture f(I, H, false, 21);
            const auto weights = f.Bytes().exact();
            const auto x = testing::RandomValues(2 * I, 4, -2, 2);
            const RecurrentActivationFn gf = std::string(gate) == "sigmoid" ? &LstmGruSigmoid : &LstmGruHardSigmoid;
            const RecurrentActivationFn cf = std::string(act) == "tanh" ? &LstmGruTanh : &LstmGruRelu;
            const std::string what = std::string(gate) + "/" + act;

            LayerHarness two;  // one pass of two steps
            two.AddInput("in", 1, 2, 1, I, 0, x);
            ASSERT_EQ(two.BuildWithWeights(f.Line(act, gate), weights.get()), 0) << two.printed();
            ASSERT_EQ(two.Run(), 0);
            std::vector<float> hs(H, 0), cs(H, 0), want;
            for (int t = 0; t < 2; ++t) {
                ReferenceStep(f.fwd, &x[t * I], I, H, hs, cs, gf, cf);
                want.insert(want.end(), hs.begin(), hs.end());
            }
            const auto both = two.Values<float>();
            ExpectNear(both, want, what);

            LayerHarness one;  // two passes of one step
            Blob& in = one.AddInput("in", 1, 1, 1, I, 0, std::vector<float>(x.begin(), x.begin() + I));
            ASSERT_EQ(one.BuildWithWeights(f.Line(act, gate), weights.get()), 0);
            ASSERT_EQ(one.Run(), 0);
            const auto first = one.Values<float>();
            std::memcpy(in.data_, &x[I], I * sizeof(float));
            ASSERT_EQ(one.Run(), 0);
            const auto second = one.Values<float>();
            for (int k = 0; k < H; ++k) {
                EXPECT_EQ(first[k], both[k]) << what;
                EXPECT_EQ(second[k], both[H + k]) << what;
            }
            one.layer()->Reset();
            std::memcpy(in.data_, x.data(), I * sizeof(float));
            ASSERT_EQ(one.Run(), 0);
            EXPECT_EQ(one.Values<float>(), first) << what;
        }
    }
}

TEST_P(LstmLayerTest, LaterItemsStartFromZeroAndItemZeroKeepsItsForwardState) {
    const int I = 3, H = 4, T = 2;
    for (bool bi : {false, true}) {
        LstmFixture f(I, H, bi, 31);
        const auto weights = f.Bytes().exact();
        const auto x0 = testing::RandomValues(T * I, 5, -2, 2), x1 = testing::RandomValues(T * I, 6, -2, 2);
        std::vector<float> x = x0;
        x.insert(x.end(), x1.begin(), x1.end());
        LayerHarness h;
        h.AddInput("in", 2, T, 1, I, 0, x);
        ASSERT_EQ(h.BuildWithWeights(f.Line(), weights.get()), 0) << h.printed();
        const int W = bi ? 2 * H : H;
        std::vector<float> h0(H, 0), c0(H, 0);  // item 0's forward state across passes
        for (int pass = 0; pass < 3; ++pass) {
            ASSERT_EQ(h.Run(), 0);
            const auto y = h.Values<float>();
            for (int item = 0; item < 2; ++item) {
                std::vector<float> hs(H, 0), cs(H, 0);
                if (item == 0) hs = h0, cs = c0;
                const auto& xi = item == 0 ? x0 : x1;
                for (int t = 0; t < T; ++t) {
                    ReferenceStep(f.fwd, &xi[t * I], I, H, hs, cs, &LstmGruSigmoid, &LstmGruTanh);
                    for (int k = 0; k < H; ++k)
                        EXPECT_NEAR(y[(item * T + t) * W + k], hs[k], 2e-5) << bi << pass << item << t;
                }
                if (item == 0) h0 = hs, c0 = cs;
            }
        }
        const auto* l = h.as<LstmLayer>();
        for (int k = 0; k < H; ++k) {
            EXPECT_NEAR(l->status_blob_->data<float>()[k], h0[k], 2e-5);
            EXPECT_NEAR(l->status_blob_->data<float>()[H + k], c0[k], 2e-5);
        }
    }
}

CALV_KERNEL_FORMS(LstmLayerTest);

TEST(LstmLayerLoadTest, WeightsGoThroughTheStoresDecoder) {
    // Encoding 1 with 16-bit values at fraction length 8: each array is a
    // four-byte header and two bytes per value.
    const int I = 2, H = 1;
    WeightBytes wb;
    auto record = [&](int count, int16_t value) {
        wb.u8(2).u8(8).u8(0).u8(0);
        for (int k = 0; k < count; ++k) wb.i16(value);
    };
    record(4 * H * I, 128);  // 0.5
    record(4 * H * H, -64);  // -0.25
    record(4 * H, 256);      // 1
    const auto weights = wb.exact();
    LayerHarness h;
    h.store_->weight_encoding_ = 1;
    h.AddInput("in", 1, 1, 1, I, 0, std::vector<float>{1, 2});
    ASSERT_EQ(h.BuildWithWeights("LSTM l 1 1 tanh sigmoid 0 0 0 4 0 0 0 0 0 in out\n", weights.get()), 0)
        << h.printed();
    EXPECT_EQ(h.consumed(), static_cast<int>(wb.size()));
    const auto* l = h.as<LstmLayer>();
    EXPECT_EQ(l->weight_i_blob_->data<float>()[7], 0.5f);
    EXPECT_EQ(l->weight_h_blob_->data<float>()[3], -0.25f);
    EXPECT_EQ(l->bias_i_blob_->data<float>()[0], 1.0f);
}

TEST(LstmLayerLoadTest, RefusalsAndParameterCheck) {
    const auto weights = WeightBytes().raw(std::vector<float>(64, 0.1f).data(), 256).exact();
    const testing::RefusalRow rows[] = {
        {"LSTM l 2 1 tanh sigmoid 0 0 0 4 0 0 0 0 0 nowhere out\n", 3, "Can not find layer name = nowhere !!!\n"},
        {"LSTM l 2 1 sigmoid sigmoid 0 0 0 4 0 0 0 0 0 in out\n", 2,
         "l parameters error: the activation is neither tanh nor relu\n"},
        {"LSTM l 2 1 tanh tanh 0 0 0 4 0 0 0 0 0 in out\n", 2,
         "l parameters error: the gate activation is neither sigmoid nor hard_sigmoid\n"},
        {"LSTM l 0 1 tanh sigmoid 0 0 0 4 0 0 0 0 0 in out\n", 2, "l parameters error: the hidden size is below 1\n"},
    };
    testing::ExpectRefusals(rows, weights.get());
    const struct {
        const char* line;
        const char* printed;
    } checks[] = {
        {"LSTM l 2 0 tanh sigmoid 0 0 0 4 0 0 0 0 0 in out\n", "l parameters error in use_bias_ == true\n"},
        {"LSTM l 2 1 elu sigmoid 0 0 0 4 0 0 0 0 0 in out\n",
         "l parameters error in (activation_ == TANH) || (activation_ == RELU)\n"},
        {"LSTM l 2 1 relu softsign 0 0 0 4 0 0 0 0 0 in out\n",
         "l parameters error in (hidden_activation_ == SIGMOID) || (hidden_activation_ == HARD_SIGMOID)\n"},
        {"LSTM l 2 1 relu hard_sigmoid 1 0 0 4 0 0 0 0 0 in out\n", ""},
    };
    for (const auto& r : checks) {
        LstmLayer l;
        l.ParseConfig(r.line);
        ::testing::internal::CaptureStdout();
        l.VerifyParameter();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), r.printed) << r.line;
    }
    // An int8 output would be overrun by the float states.
    LayerHarness h;
    h.AddInput("in", 1, 1, 1, 2, 0, std::vector<float>{1, 2});
    ASSERT_EQ(h.BuildWithWeights("LSTM l 1 1 tanh sigmoid 0 0 0 1 0 0 0 0 0 in out\n", weights.get()), 0);
    EXPECT_EQ(h.Run(), 2);
    EXPECT_TRUE(h.GuardsIntact());
}

}  // namespace
}  // namespace brevalto

namespace brevalto {
namespace {

// With zero weights the gates are the activations of the biases alone, so
// the exact bits show how the gate values are grouped for the sigmoid: i, f
// and o each in a call of their own (H = 5: one group of four and one exact
// value per gate).
TEST(LstmLayerLoadTest, GateFunctionRunsOnEachGateApart) {
    const int I = 2, H = 5;
    const auto bias = testing::RandomValues(4 * H, 77, -3, 3);
    WeightBytes wb;
    testing::PutFloats(wb, std::vector<float>(4 * H * I, 0.0f));
    testing::PutFloats(wb, std::vector<float>(4 * H * H, 0.0f));
    testing::PutFloats(wb, bias);
    const auto weights = wb.exact();
    LayerHarness h;
    h.AddInput("in", 1, 1, 1, I, 0, std::vector<float>{1, 2});
    ASSERT_EQ(h.BuildWithWeights("LSTM l 5 1 tanh sigmoid 0 0 0 4 0 0 0 0 0 in out\n", weights.get()), 0);
    ASSERT_EQ(h.Run(), 0);
    std::vector<float> g = bias;
    LstmGruSigmoid(&g[0], H);
    LstmGruSigmoid(&g[H], H);
    LstmGruSigmoid(&g[3 * H], H);
    LstmGruTanh(&g[2 * H], H);
    const auto y = h.Values<float>();
    for (int k = 0; k < H; ++k) {
        float c = std::fma(g[2 * H + k], g[k], 0.0f * g[H + k]);
        LstmGruTanh(&c, 1);
        EXPECT_EQ(y[k], g[3 * H + k] * c) << k;
    }
}

}  // namespace
}  // namespace brevalto
