#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "inference/core/tests/KernelForms.h"
#include "inference/core/tests/WeightBytes.h"
#include "inference/cpu/GruLayer.h"
#include "inference/cpu/tests/RecurrentTestSupport.h"
#include "inference/testing/LayerHarness.h"

namespace brevalto {
namespace {

using testing::LayerHarness;
using testing::WeightBytes;

struct GruFixture {
    int I, H;
    bool reset_after;
    std::vector<float> gate_kernel, candidate_kernel, gate_bias, candidate_bias, hidden_bias;

    GruFixture(int i, int h, bool ra, uint32_t seed) : I(i), H(h), reset_after(ra) {
        gate_kernel = testing::RandomValues(2 * H * (I + H), seed);
        candidate_kernel = testing::RandomValues(H * (I + H), seed + 1);
        gate_bias = testing::RandomValues(2 * H, seed + 2);
        candidate_bias = testing::RandomValues(H, seed + 3);
        hidden_bias = testing::RandomValues(H, seed + 4);
    }
    WeightBytes Bytes() const {
        WeightBytes wb;
        for (const auto* v : {&gate_kernel, &candidate_kernel, &gate_bias, &candidate_bias}) testing::PutFloats(wb, *v);
        if (reset_after) testing::PutFloats(wb, hidden_bias);
        return wb;
    }
    std::string Line(const char* act = "tanh") const {
        return "GRU gru " + std::to_string(H) + (reset_after ? " 1" : " 0") + " 1 " + act +
               " sigmoid 0 0 4 0 0 0 0 0 in out\n";
    }

    // One plain step: the candidate kernel read as [input | recurrent] rows,
    // or as an H x I matrix followed by an H x H one with reset-after.
    void Step(const float* x, std::vector<float>& h, RecurrentActivationFn act) const {
        std::vector<float> xh(x, x + I);
        xh.insert(xh.end(), h.begin(), h.end());
        std::vector<float> rz = gate_bias;
        testing::AddProduct(xh.data(), gate_kernel.data(), 2 * H, I + H, rz.data());
        LstmGruSigmoid(rz.data(), 2 * H);
        std::vector<float> n = candidate_bias;
        if (!reset_after) {
            for (int k = 0; k < H; ++k) xh[I + k] = rz[k] * h[k];
            testing::AddProduct(xh.data(), candidate_kernel.data(), H, I + H, n.data());
        } else {
            std::vector<float> rec = hidden_bias;
            testing::AddProduct(x, candidate_kernel.data(), H, I, n.data());
            testing::AddProduct(h.data(), candidate_kernel.data() + H * I, H, H, rec.data());
            for (int k = 0; k < H; ++k) n[k] += rec[k] * rz[k];
        }
        act(n.data(), H);
        for (int k = 0; k < H; ++k) h[k] = (1 - rz[H + k]) * n[k] + rz[H + k] * h[k];
    }
};

class GruLayerTest : public testing::KernelFormTest {};

TEST_P(GruLayerTest, ItemsKeepTheirOwnStatesAcrossPassesInBothLayouts) {
    const int I = 4, T = 3;
    for (bool ra : {false, true}) {
        for (int H : {3, 8}) {
            for (const char* act : {"tanh", "relu"}) {
                GruFixture f(I, H, ra, 40 + H);
                const auto wb = f.Bytes();
                const auto weights = wb.exact();
                const auto x = testing::RandomValues(2 * T * I, 9, -2, 2);
                LayerHarness h;
                h.AddInput("in", 2, T, 1, I, 0, x);
                ASSERT_EQ(h.BuildWithWeights(f.Line(act), weights.get()), 0) << h.printed();
                EXPECT_EQ(h.consumed(), static_cast<int>(wb.size()));
                const RecurrentActivationFn fn = std::string(act) == "tanh" ? &LstmGruTanh : &LstmGruRelu;
                std::vector<std::vector<float>> state(2, std::vector<float>(H, 0.0f));
                for (int pass = 0; pass < 2; ++pass) {
                    ASSERT_EQ(h.Run(), 0);
                    const auto y = h.Values<float>();
                    for (int b = 0; b < 2; ++b) {
                        for (int t = 0; t < T; ++t) {
                            f.Step(&x[(b * T + t) * I], state[b], fn);
                            for (int k = 0; k < H; ++k)
                                EXPECT_NEAR(y[(b * T + t) * H + k], state[b][k], 2e-5)
                                    << ra << " H" << H << " " << act << " pass " << pass << " item " << b;
                        }
                    }
                }
                EXPECT_TRUE(h.GuardsIntact());
            }
        }
    }
}

TEST_P(GruLayerTest, TwoPassesOfOneStepEqualOnePassOfTwoAndResetRestarts) {
    const int I = 3, H = 5;
    for (bool ra : {false, true}) {
        GruFixture f(I, H, ra, 70);
        const auto weights = f.Bytes().exact();
        const auto x = testing::RandomValues(2 * I, 10, -2, 2);
        LayerHarness two;
        two.AddInput("in", 1, 2, 1, I, 0, x);
        ASSERT_EQ(two.BuildWithWeights(f.Line(), weights.get()), 0);
        ASSERT_EQ(two.Run(), 0);
        const auto both = two.Values<float>();
        LayerHarness one;
        Blob& in = one.AddInput("in", 1, 1, 1, I, 0, std::vector<float>(x.begin(), x.begin() + I));
        ASSERT_EQ(one.BuildWithWeights(f.Line(), weights.get()), 0);
        ASSERT_EQ(one.Run(), 0);
        const auto first = one.Values<float>();
        std::memcpy(in.data_, &x[I], I * sizeof(float));
        ASSERT_EQ(one.Run(), 0);
        const auto second = one.Values<float>();
        EXPECT_EQ(first, std::vector<float>(both.begin(), both.begin() + H));
        EXPECT_EQ(second, std::vector<float>(both.begin() + H, both.end()));
        one.layer()->Reset();
        std::memcpy(in.data_, x.data(), I * sizeof(float));
        ASSERT_EQ(one.Run(), 0);
        EXPECT_EQ(one.Values<float>(), first);
    }
}

CALV_KERNEL_FORMS(GruLayerTest);

TEST(GruLayerShapeTest, AReshapeToMoreItemsKeepsTheFirstItemsState) {
    const int I = 2, H = 3;
    GruFixture f(I, H, false, 90);
    const auto weights = f.Bytes().exact();
    LayerHarness h;
    Blob& in = h.AddInput("in", 1, 1, 1, I, 0, std::vector<float>{0.5f, -1.0f, 2.0f, 0.25f});
    ASSERT_EQ(h.BuildWithWeights(f.Line(), weights.get()), 0);
    ASSERT_EQ(h.Run(), 0);
    std::vector<float> s0(H, 0), s1(H, 0);
    f.Step(in.data<float>(), s0, &LstmGruTanh);
    in.SetBlobShape(2, 1, 1, I, 4, 0, 4, kBlobUsagePlanned);  // the harness buffer holds two rows
    ASSERT_EQ(h.Reshape(), 0);
    ASSERT_EQ(h.Run(), 0);
    f.Step(in.data<float>(), s0, &LstmGruTanh);
    f.Step(in.data<float>() + I, s1, &LstmGruTanh);
    const auto y = h.Values<float>();
    ASSERT_EQ(y.size(), 2u * H);
    for (int k = 0; k < H; ++k) {
        EXPECT_NEAR(y[k], s0[k], 2e-5);
        EXPECT_NEAR(y[H + k], s1[k], 2e-5);
    }
    EXPECT_TRUE(h.GuardsIntact());
}

TEST(GruLayerShapeTest, RefusalsAndParameterCheck) {
    const auto weights = WeightBytes().raw(std::vector<float>(128, 0.1f).data(), 512).exact();
    const testing::RefusalRow rows[] = {
        {"GRU g 2 0 1 tanh sigmoid 0 0 4 0 0 0 0 0 nowhere out\n", 3, "Can not find layer name = nowhere !!!\n"},
        {"GRU g 2 0 1 elu sigmoid 0 0 4 0 0 0 0 0 in out\n", 2,
         "g parameters error: the activation is neither tanh nor relu\n"},
        {"GRU g 2 0 1 tanh hard_sigmoid 0 0 4 0 0 0 0 0 in out\n", 2,
         "g parameters error: the gate activation is not sigmoid\n"},
    };
    testing::ExpectRefusals(rows, weights.get());
    const testing::ParameterCheckRow checks[] = {
        {"GRU g 2 0 0 tanh sigmoid 0 0 4 0 0 0 0 0 in out\n", 1, "g parameters error in use_bias_ == true\n"},
        {"GRU g 2 0 1 sigmoid sigmoid 0 0 4 0 0 0 0 0 in out\n", 1,
         "g parameters error in (activation_ == TANH) || (activation_ == RELU)\n"},
        {"GRU g 2 0 1 relu hard_sigmoid 0 0 4 0 0 0 0 0 in out\n", 1,
         "g parameters error in hidden_activation_ == SIGMOID\n"},
        {"GRU g 2 0 1 relu sigmoid 0 0 4 0 0 0 0 0 in out\n", 2, "g parameters error in bottom_blob_->Width() == 1\n"},
        {"GRU g 2 1 1 relu sigmoid 0 0 4 0 0 0 0 0 in out\n", 1, ""},
    };
    testing::ExpectParameterChecks<GruLayer>(checks, weights.get());
}

}  // namespace
}  // namespace brevalto

namespace brevalto {
namespace {

// Zero kernels: the 2H = 6 gate values go through the sigmoid as one call
// (a group of four and two exact values), and the first state is
// n - z * n in the layer's order of operations.
TEST(GruLayerShapeTest, GatesGoThroughTheSigmoidAsOneCall) {
    const int I = 2, H = 3;
    const auto gate_bias = testing::RandomValues(2 * H, 78, -3, 3);
    const auto cand_bias = testing::RandomValues(H, 79, -2, 2);
    WeightBytes wb;
    testing::PutFloats(wb, std::vector<float>(2 * H * (I + H), 0.0f));
    testing::PutFloats(wb, std::vector<float>(H * (I + H), 0.0f));
    testing::PutFloats(wb, gate_bias);
    testing::PutFloats(wb, cand_bias);
    const auto weights = wb.exact();
    LayerHarness h;
    h.AddInput("in", 1, 1, 1, I, 0, std::vector<float>{1, 2});
    ASSERT_EQ(h.BuildWithWeights("GRU g 3 0 1 tanh sigmoid 0 0 4 0 0 0 0 0 in out\n", weights.get()), 0);
    ASSERT_EQ(h.Run(), 0);
    std::vector<float> rz = gate_bias, n = cand_bias;
    LstmGruSigmoid(rz.data(), 2 * H);
    LstmGruTanh(n.data(), H);
    const auto y = h.Values<float>();
    for (int k = 0; k < H; ++k) {
        const float zn = rz[H + k] * n[k];
        EXPECT_EQ(y[k], 0.0f * rz[H + k] + (n[k] - zn)) << k;
    }
}

}  // namespace
}  // namespace brevalto
