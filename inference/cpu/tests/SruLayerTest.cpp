#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "inference/core/tests/KernelForms.h"
#include "inference/core/tests/WeightBytes.h"
#include "inference/cpu/SruLayer.h"
#include "inference/cpu/tests/RecurrentTestSupport.h"
#include "inference/testing/LayerHarness.h"

namespace brevalto {
namespace {

using testing::LayerHarness;
using testing::WeightBytes;

struct SruFixture {
    int I, H, k;
    bool bias, projection;
    std::vector<float> kernel, b;

    SruFixture(int i, int h, bool use_bias, bool proj, uint32_t seed)
        : I(i), H(h), k(proj ? 4 : 3), bias(use_bias), projection(proj) {
        kernel = testing::RandomValues(k * H * I, seed);
        b = testing::RandomValues(k * H, seed + 1);
    }
    WeightBytes Bytes() const {
        WeightBytes wb;
        testing::PutFloats(wb, kernel);
        if (bias) testing::PutFloats(wb, b);
        return wb;
    }
    std::string Line(const char* act = "tanh") const {
        return "SRU sru " + std::to_string(H) + (bias ? " 1" : " 0") + (projection ? " 1 " : " 0 ") + act +
               " sigmoid 4 0 4 0 in out\n";
    }
    // One plain step on state c; the gates by the layer's sigmoid on the
    // same 2H values.
    void Step(const float* x, std::vector<float>& c, float* out, RecurrentActivationFn act) const {
        std::vector<float> u = bias ? b : std::vector<float>(k * H, 0.0f);
        testing::AddProduct(x, kernel.data(), k * H, I, u.data());
        LstmGruSigmoid(&u[H], 2 * H);
        std::vector<float> o(H);
        for (int j = 0; j < H; ++j) {
            const float f = u[H + j];
            c[j] = f * c[j] + (1 - f) * u[j];
            o[j] = c[j];
        }
        act(o.data(), H);
        for (int j = 0; j < H; ++j) {
            const float r = u[2 * H + j];
            const float hw = projection ? u[3 * H + j] : x[j];
            out[j] = r * o[j] + (1 - r) * hw;
        }
    }
};

class SruLayerTest : public testing::KernelFormTest {};

TEST_P(SruLayerTest, ItemsKeepTheirOwnCellStatesWithAndWithoutProjection) {
    const int T = 3;
    const struct {
        int I, H;
        bool bias, projection;
        const char* act;
    } cases[] = {{8, 4, true, true, "tanh"}, {4, 4, true, false, "tanh"}, {4, 4, false, false, "relu"},
                 {5, 2, false, true, "relu"}, {6, 6, true, false, "tanh"}};
    for (const auto& k : cases) {
        SruFixture f(k.I, k.H, k.bias, k.projection, 50 + k.I);
        const auto wb = f.Bytes();
        const auto weights = wb.exact();
        const auto x = testing::RandomValues(2 * T * k.I, 12, -2, 2);
        LayerHarness h;
        Blob& in = h.AddInput("in", 2, T, 1, k.I, 0, x);
        ASSERT_EQ(h.BuildWithWeights(f.Line(k.act), weights.get()), 0) << h.printed();
        EXPECT_EQ(h.consumed(), static_cast<int>(wb.size()));
        const auto* l = h.as<SruLayer>();
        EXPECT_EQ(l->kernel_blob_->count_, f.k * k.H * k.I);
        const RecurrentActivationFn fn = std::string(k.act) == "tanh" ? &LstmGruTanh : &LstmGruRelu;
        std::vector<std::vector<float>> c(2, std::vector<float>(k.H, 0.0f));
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_EQ(h.Run(), 0);
            const auto y = h.Values<float>();
            std::vector<float> want(k.H);
            for (int b = 0; b < 2; ++b) {
                for (int t = 0; t < T; ++t) {
                    f.Step(&x[(b * T + t) * k.I], c[b], want.data(), fn);
                    for (int j = 0; j < k.H; ++j)
                        EXPECT_NEAR(y[(b * T + t) * k.H + j], want[j], 2e-5)
                            << k.I << "x" << k.H << " pass " << pass << " item " << b << " step " << t;
                }
            }
            // The highway term is read, never written.
            EXPECT_EQ(std::memcmp(in.data_, x.data(), x.size() * sizeof(float)), 0);
        }
        EXPECT_TRUE(h.GuardsIntact());
        h.layer()->Reset();
        for (int v = 0; v < 2 * k.H; ++v) EXPECT_EQ(l->status_blob_->data<float>()[v], 0.0f);
    }
}

TEST_P(SruLayerTest, TwoPassesOfOneStepEqualOnePassOfTwo) {
    SruFixture f(4, 4, true, false, 60);
    const auto weights = f.Bytes().exact();
    const auto x = testing::RandomValues(2 * 2 * 4, 13, -2, 2);  // items 0 and 1, steps 0 and 1
    LayerHarness two;
    two.AddInput("in", 2, 2, 1, 4, 0, x);
    ASSERT_EQ(two.BuildWithWeights(f.Line(), weights.get()), 0);
    ASSERT_EQ(two.Run(), 0);
    const auto both = two.Values<float>();
    LayerHarness one;
    std::vector<float> step0 = {x.begin(), x.begin() + 4};
    step0.insert(step0.end(), x.begin() + 8, x.begin() + 12);
    Blob& in = one.AddInput("in", 2, 1, 1, 4, 0, step0);
    ASSERT_EQ(one.BuildWithWeights(f.Line(), weights.get()), 0);
    ASSERT_EQ(one.Run(), 0);
    const auto first = one.Values<float>();
    std::memcpy(in.data<float>(), &x[4], 4 * sizeof(float));
    std::memcpy(in.data<float>() + 4, &x[12], 4 * sizeof(float));
    ASSERT_EQ(one.Run(), 0);
    const auto second = one.Values<float>();
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(first[j], both[j]);
        EXPECT_EQ(second[j], both[4 + j]);
        EXPECT_EQ(first[4 + j], both[8 + j]);
        EXPECT_EQ(second[4 + j], both[12 + j]);
    }
}

CALV_KERNEL_FORMS(SruLayerTest);

TEST(SruLayerGateTest, GatesOfExactlyZero) {
    // H = 1: both gates are the sigmoid's exact tail, which reaches 0 for
    // large negative inputs.  A forget gate of 0 makes the state x~; a reset
    // gate of 0 makes the output the highway term (the input).
    const struct {
        float f_bias, r_bias;
    } rows[] = {{-200.0f, -200.0f}, {-200.0f, 0.5f}, {0.5f, -200.0f}};
    for (const auto& r : rows) {
        WeightBytes wb;
        wb.f32(2.0f).f32(0.0f).f32(0.0f);      // kernel: x~ = 2x + bias, gates from their biases
        wb.f32(0.25f).f32(r.f_bias).f32(r.r_bias);
        const auto weights = wb.exact();
        LayerHarness h;
        h.AddInput("in", 1, 1, 1, 1, 0, std::vector<float>{1.5f});
        ASSERT_EQ(h.BuildWithWeights("SRU s 1 1 0 tanh sigmoid 4 0 4 0 in out\n", weights.get()), 0) << h.printed();
        ASSERT_EQ(h.Run(), 0);
        const float y = h.Values<float>()[0];
        const float c = h.as<SruLayer>()->status_blob_->data<float>()[0];
        if (r.f_bias < 0) {
            EXPECT_EQ(c, 3.25f);
        }
        if (r.r_bias < 0) {
            EXPECT_EQ(y, 1.5f);
        }
        if (r.r_bias > 0) {
            float t = c;
            LstmGruTanh(&t, 1);
            const float g = 1.0f / (std::exp(-0.5f) + 1.0f);
            EXPECT_NEAR(y, g * t + (1 - g) * 1.5f, 1e-6);
        }
    }
}

TEST(SruLayerGateTest, RefusalsAndParameterCheck) {
    const auto weights = WeightBytes().raw(std::vector<float>(128, 0.1f).data(), 512).exact();
    const testing::RefusalRow rows[] = {
        {"SRU s 2 1 0 tanh sigmoid 4 0 4 0 nowhere out\n", 3, "Can not find layer name = nowhere !!!\n"},
        {"SRU s 2 1 0 sigmoid sigmoid 4 0 4 0 in out\n", 2, "s parameters error: the activation is neither tanh nor relu\n"},
        {"SRU s 2 1 0 tanh tanh 4 0 4 0 in out\n", 2, "s parameters error: the gate activation is not sigmoid\n"},
        {"SRU s 2 1 0 tanh sigmoid 2 0 4 0 in out\n", 2, "s parameters error: weights and bias must be float32 (type 4)\n"},
        {"SRU s 3 1 0 tanh sigmoid 4 0 4 0 in out\n", 2,
         "s parameters error: without projection the input size must equal the hidden size\n"},
        {"SRU s 3 1 1 tanh sigmoid 4 0 4 0 in out\n", 0, ""},
    };
    testing::ExpectRefusals(rows, weights.get());
    const testing::ParameterCheckRow checks[] = {
        {"SRU s 2 1 0 elu sigmoid 4 0 4 0 in out\n", 1, "s parameters error in (activation_ == TANH) || (activation_ == RELU)\n"},
        {"SRU s 2 1 0 relu hard_sigmoid 4 0 4 0 in out\n", 1, "s parameters error in hidden_activation_ == SIGMOID\n"},
        {"SRU s 2 1 0 relu sigmoid 4 0 4 0 in out\n", 3, "s parameters error in bottom_blob_->Width() == 1\n"},
        {"SRU s 2 1 0 relu sigmoid 4 0 4 0 in out\n", 1, ""},
    };
    testing::ExpectParameterChecks<SruLayer>(checks, weights.get());
}

}  // namespace
}  // namespace brevalto
