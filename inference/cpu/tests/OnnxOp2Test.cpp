#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "inference/cpu/OnnxOp2.h"
#include "inference/testing/LayerHarness.h"

namespace brevalto {
namespace {

using testing::LayerHarness;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// An input of ONNX dims (first `rank` of N, C, H, W) holding 0, 1, 2, ...
// in storage order, scaled by k.
struct Operand {
    int n, c, h, w, rank;
};

Blob& AddOperand(LayerHarness& h, const char* name, const Operand& o, float k, BlobUsage usage = kBlobUsagePlanned) {
    std::vector<float> v(static_cast<size_t>(o.n * o.c * o.h * o.w));
    for (size_t i = 0; i < v.size(); ++i) v[i] = k * static_cast<float>(i);
    Blob& b = h.AddInput(name, o.n, o.h, o.w, o.c, 0, v, usage);
    b.dims_ = o.rank;
    return b;
}

TEST(OnnxOp2BroadcastTest, AlignedShapesExpansionsAndValues) {
    struct Case {
        Operand a, b;
        int on, oc, oh, ow, orank;
        bool expand0, expand1;
    };
    const Case cases[] = {
        {{1, 3, 1, 1, 4}, {1, 1, 4, 4, 4}, 1, 3, 4, 4, 4, true, true},
        {{2, 5, 1, 1, 2}, {1, 3, 2, 5, 4}, 1, 3, 2, 5, 4, true, false},
        {{1, 3, 2, 5, 4}, {2, 5, 1, 1, 2}, 1, 3, 2, 5, 4, false, true},
        {{1, 3, 4, 4, 4}, {1, 1, 1, 1, 1}, 1, 3, 4, 4, 4, false, true},
        {{1, 4, 1, 1, 4}, {1, 1, 2, 2, 4}, 1, 4, 1, 1, 4, false, false},  // equal counts
        {{4, 1, 1, 1, 1}, {1, 1, 2, 2, 4}, 1, 1, 1, 4, 4, false, false},  // equal counts, rank 1 aligned right
    };
    for (const Case& c : cases) {
        LayerHarness h;
        AddOperand(h, "a", c.a, 1.0f);
        AddOperand(h, "b", c.b, 100.0f);
        ASSERT_EQ(h.Build("OnnxOp2 s Sum a b y 4 0\n"), 0) << h.printed();
        const Blob* y = h.Output("y");
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(y->num_, c.on);
        EXPECT_EQ(y->channel_, c.oc);
        EXPECT_EQ(y->height_, c.oh);
        EXPECT_EQ(y->width_, c.ow);
        EXPECT_EQ(y->dims_, c.orank);
        const OnnxOp2* op = h.as<OnnxOp2>();
        EXPECT_EQ(op->need_broadcast_, c.expand0 || c.expand1 ? 1 : 0);
        EXPECT_EQ(op->broadcast_blob0_.data_ != nullptr, c.expand0);
        EXPECT_EQ(op->broadcast_blob1_.data_ != nullptr, c.expand1);
        ASSERT_EQ(h.Run(), 0);
        EXPECT_TRUE(h.GuardsIntact());
        // Reference: each operand's aligned dims index the output's NCHW
        // position (dims of 1 stretched); equal counts pair in memory order.
        const std::vector<float> got = h.Values<float>();
        const Operand ops[2] = {c.a, c.b};
        const int R = std::max(c.a.rank, c.b.rank);
        int A[2][4];
        for (int i = 0; i < 2; ++i) {
            const int d[4] = {ops[i].n, ops[i].c, ops[i].h, ops[i].w};
            for (int k = 0; k < 4; ++k) A[i][k] = 1;
            for (int k = 0; k < ops[i].rank; ++k) A[i][R - ops[i].rank + k] = d[k];
        }
        const bool equal_counts = !(c.expand0 || c.expand1);
        for (int n = 0; n < c.on; ++n)
            for (int ch = 0; ch < c.oc; ++ch)
                for (int hh = 0; hh < c.oh; ++hh)
                    for (int w = 0; w < c.ow; ++w) {
                        const int e = ((n * c.oh + hh) * c.ow + w) * c.oc + ch;
                        float want;
                        if (equal_counts) {
                            want = static_cast<float>(e) + 100.0f * static_cast<float>(e);
                        } else {
                            float v[2];
                            for (int i = 0; i < 2; ++i) {
                                const int pn = A[i][0] == 1 ? 0 : n, pc = A[i][1] == 1 ? 0 : ch;
                                const int ph = A[i][2] == 1 ? 0 : hh, pw = A[i][3] == 1 ? 0 : w;
                                v[i] = static_cast<float>(((pn * A[i][2] + ph) * A[i][3] + pw) * A[i][1] + pc);
                            }
                            want = v[0] + 100.0f * v[1];
                        }
                        EXPECT_EQ(got[e], want) << "at " << e;
                    }
    }
}

TEST(OnnxOp2BroadcastTest, LowerRanksBroadcastFromTheirTrailingDims) {
    // Operand dims are the first `rank` of its blob's N, C, H, W fields; an
    // element's value is its storage position (N, H, W, C order).
    struct Case {
        Operand a, b;
    };
    const Case cases[] = {
        {{3, 4, 1, 1, 2}, {2, 3, 4, 1, 3}},  // rank 2 against rank 3
        {{1, 4, 1, 1, 2}, {2, 3, 1, 1, 3}},  // the same with stretched dims
        {{2, 3, 4, 1, 3}, {3, 4, 1, 1, 2}},  // rank 3 against rank 2
        {{3, 1, 5, 1, 3}, {2, 3, 4, 5, 4}},  // rank 3 against rank 4
        {{2, 3, 4, 5, 4}, {3, 4, 5, 1, 3}},  // rank 4 against rank 3
    };
    for (const Case& c : cases) {
        const Operand ops[2] = {c.a, c.b};
        SCOPED_TRACE(::testing::Message() << "ranks " << c.a.rank << " x " << c.b.rank);
        const int R = std::max(c.a.rank, c.b.rank);
        int dims[2][4], out[4] = {1, 1, 1, 1};
        for (int i = 0; i < 2; ++i) {
            const int d[4] = {ops[i].n, ops[i].c, ops[i].h, ops[i].w};
            for (int k = 0; k < ops[i].rank; ++k) dims[i][k] = d[k];
        }
        for (int k = 0; k < R; ++k)
            for (int i = 0; i < 2; ++i) {
                const int j = k - (R - ops[i].rank);
                if (j >= 0 && dims[i][j] != 1) out[k] = dims[i][j];
            }
        LayerHarness h;
        AddOperand(h, "a", c.a, 1.0f);
        AddOperand(h, "b", c.b, 1000.0f);
        ASSERT_EQ(h.Build("OnnxOp2 s Sum a b y 4 0\n"), 0) << h.printed();
        ASSERT_EQ(h.Run(), 0);
        const Blob* y = h.Output("y");
        ASSERT_EQ(y->dims_, R);
        const int yd[4] = {y->num_, y->channel_, y->height_, y->width_};
        for (int k = 0; k < 4; ++k) ASSERT_EQ(yd[k], out[k]) << k;
        const std::vector<float> got = h.Values<float>();
        // Plain loop over the output's ONNX index.
        int idx[4];
        for (idx[0] = 0; idx[0] < out[0]; ++idx[0])
            for (idx[1] = 0; idx[1] < out[1]; ++idx[1])
                for (idx[2] = 0; idx[2] < out[2]; ++idx[2])
                    for (idx[3] = 0; idx[3] < out[3]; ++idx[3]) {
                        float want = 0.0f;
                        for (int i = 0; i < 2; ++i) {
                            int f[4] = {0, 0, 0, 0};  // the operand's own N, C, H, W index
                            for (int j = 0; j < ops[i].rank; ++j)
                                f[j] = dims[i][j] == 1 ? 0 : idx[j + R - ops[i].rank];
                            const Operand& o = ops[i];
                            const int at = ((f[0] * o.h + f[2]) * o.w + f[3]) * o.c + f[1];
                            want += (i == 0 ? 1.0f : 1000.0f) * static_cast<float>(at);
                        }
                        const int e = ((idx[0] * out[2] + idx[2]) * out[3] + idx[3]) * out[1] + idx[1];
                        EXPECT_EQ(got[e], want) << idx[0] << "," << idx[1] << "," << idx[2] << "," << idx[3];
                    }
    }
}

TEST(OnnxOp2BroadcastTest, ADimOfOneStretchesToAnEmptyDim) {
    LayerHarness h;
    AddOperand(h, "a", {1, 1, 2, 3, 4}, 1.0f);
    AddOperand(h, "b", {1, 0, 1, 1, 4}, 1.0f);
    ASSERT_EQ(h.Build("OnnxOp2 s Sum a b y 4 0\n"), 0) << h.printed();
    const Blob* y = h.Output("y");
    EXPECT_EQ(y->channel_, 0);
    EXPECT_EQ(y->height_, 2);
    EXPECT_EQ(y->width_, 3);
    EXPECT_EQ(y->count_, 0);
    EXPECT_EQ(h.Run(), 0);
    EXPECT_TRUE(h.GuardsIntact());
}

TEST(OnnxOp2BroadcastTest, IncompatibleShapesAreAnErrorUntilAGoodReshape) {
    LayerHarness h;
    Blob& a = AddOperand(h, "a", {1, 3, 2, 2, 4}, 1.0f);
    Blob& b = AddOperand(h, "b", {1, 3, 2, 2, 4}, 1.0f);
    b.SetBlobShape(1, 2, 2, 2, 4, 0, 4, kBlobUsagePlanned);  // [1, 2, 2, 2]: its data pointer stays
    EXPECT_EQ(h.Build("OnnxOp2 s Sum a b y 4 0\n"), 3);
    EXPECT_NE(h.printed().find("s broadcast ERROR!"), std::string::npos) << h.printed();
    EXPECT_EQ(h.Output("y"), nullptr);  // not registered
    const OnnxOp2* op = h.as<OnnxOp2>();
    EXPECT_EQ(op->top_blob_->channel_, a.channel_);
    EXPECT_EQ(op->top_blob_->height_, a.height_);
    EXPECT_EQ(h.Run(), 2);
    EXPECT_TRUE(h.GuardsIntact());
    b.SetBlobShape(1, 2, 2, 3, 4, 0, 4, kBlobUsagePlanned);
    EXPECT_EQ(h.Reshape(), 0);
    EXPECT_EQ(h.Run(), 0);
    EXPECT_TRUE(h.GuardsIntact());
}

TEST(OnnxOp2BroadcastTest, ASecondReshapeResizesOrDropsTheExpansions) {
    LayerHarness h;
    // Inputs with room for the largest shape used below.
    Blob& a = h.AddInput("a", 1, 8, 8, 3, 0, std::vector<float>(192, 2.0f));
    Blob& b = h.AddInput("b", 1, 8, 8, 3, 0, std::vector<float>(192, 5.0f));
    a.SetBlobShape(1, 1, 1, 3, 4, 0, 4, kBlobUsagePlanned);
    b.SetBlobShape(1, 4, 4, 1, 4, 0, 4, kBlobUsagePlanned);
    ASSERT_EQ(h.Build("OnnxOp2 m Mul a b y 4 0\n"), 0);
    OnnxOp2* op = h.as<OnnxOp2>();
    ASSERT_EQ(h.Run(), 0);
    EXPECT_EQ(h.Values<float>(), std::vector<float>(48, 10.0f));
    struct Step {
        int an, ah, aw, ac, bn, bh, bw, bc;
        int count;
        bool e0, e1;
    };
    const Step steps[] = {
        {1, 1, 1, 3, 1, 4, 4, 3, 48, true, false},
        {1, 8, 8, 3, 1, 1, 1, 3, 192, false, true},
        {1, 2, 2, 3, 1, 2, 2, 3, 12, false, false},
        {1, 8, 8, 1, 1, 1, 1, 3, 192, true, true},
    };
    for (const Step& s : steps) {
        a.SetBlobShape(s.an, s.ah, s.aw, s.ac, 4, 0, 4, kBlobUsagePlanned);
        b.SetBlobShape(s.bn, s.bh, s.bw, s.bc, 4, 0, 4, kBlobUsagePlanned);
        ASSERT_EQ(h.Reshape(), 0);
        EXPECT_EQ(op->need_broadcast_, s.e0 || s.e1 ? 1 : 0) << s.count;
        EXPECT_EQ(op->broadcast_blob0_.data_ != nullptr, s.e0) << s.count;
        EXPECT_EQ(op->broadcast_blob1_.data_ != nullptr, s.e1) << s.count;
        if (s.e0) {
            EXPECT_GE(op->broadcast_blob0_.capacity_, s.count * 4);
        }
        if (s.e1) {
            EXPECT_GE(op->broadcast_blob1_.capacity_, s.count * 4);
        }
        ASSERT_EQ(h.Run(), 0);
        EXPECT_TRUE(h.GuardsIntact());
        EXPECT_EQ(h.Values<float>(), std::vector<float>(s.count, 10.0f)) << s.count;
    }
}

// ---- Per-type rules --------------------------------------------------------

template <class T>
std::vector<T> Run2(const std::string& op, const std::vector<T>& a, const std::vector<T>& b, int fa = 0, int fb = 0,
                    int fo = 0) {
    LayerHarness h;
    h.AddInput("a", 1, 1, 1, static_cast<int>(a.size()), fa, a);
    h.AddInput("b", 1, 1, 1, static_cast<int>(b.size()), fb, b);
    const std::string line = "OnnxOp2 o " + op + " a b y " + std::to_string(sizeof(T)) + " " + std::to_string(fo) + "\n";
    EXPECT_EQ(h.Build(line), 0) << line << h.printed();
    EXPECT_EQ(h.Run(), 0) << line;
    EXPECT_TRUE(h.GuardsIntact());
    return h.Values<T>();
}

TEST(OnnxOp2RulesTest, TheDocumentedNumbersPerType) {
    using V8 = std::vector<int8_t>;
    using V16 = std::vector<int16_t>;
    using VF = std::vector<float>;
    EXPECT_EQ(Run2<int8_t>("Sum", {127, 5}, {1, -7}), (V8{-128, -2}));
    EXPECT_EQ(Run2<int16_t>("Sum", {2047, 32767}, {1, 1}), (V16{2048, -32768}));
    EXPECT_EQ(Run2<int8_t>("Sub", {-128, 3}, {1, 5}), (V8{127, -2}));
    EXPECT_EQ(Run2<int8_t>("Div", {7, -7, 5, -128}, {2, 2, 0, -1}), (V8{3, -3, 0, -128}));
    const VF fdiv = Run2<float>("Div", {1, 1, 6}, {0.0f, -0.0f, 3});
    uint32_t bits;
    std::memcpy(&bits, &fdiv[0], 4);
    EXPECT_EQ(bits, 0x7FC00000u);
    std::memcpy(&bits, &fdiv[1], 4);
    EXPECT_EQ(bits, 0x7FC00000u);
    EXPECT_EQ(fdiv[2], 2.0f);
    EXPECT_EQ(Run2<int8_t>("Mean", {-3, 5, 127}, {0, 2, 127}), (V8{-1, 3, 127}));
    EXPECT_EQ(Run2<float>("Mean", {1}, {2}), (VF{1.5f}));
    EXPECT_EQ(Run2<int8_t>("Pow", {2, 3, -2, 2, 0, 5}, {-1, 3, 3, 7, -1, 0}), (V8{0, 27, -8, -128, -1, 1}));
    EXPECT_EQ(Run2<float>("Pow", {2, 9}, {10, 0.5f}), (VF{1024, 3}));
    EXPECT_EQ(Run2<int8_t>("Equal", {1, 2}, {1, 3}), (V8{1, 0}));
    EXPECT_EQ(Run2<int16_t>("Greater", {1, 4}, {2, 3}), (V16{0, 1}));
    EXPECT_EQ(Run2<float>("Less", {1, 4, kNaN}, {2, 3, 1}), (VF{1, 0, 0}));
    EXPECT_EQ(Run2<float>("Equal", {kNaN}, {kNaN}), (VF{0}));
    EXPECT_EQ(Run2<float>("Max", {kNaN, 1}, {2, kNaN}), (VF{2, 1}));
    EXPECT_EQ(Run2<float>("Min", {kNaN, 1}, {2, kNaN}), (VF{2, 1}));
    EXPECT_EQ(Run2<int8_t>("Max", {-5, 9}, {3, 2}), (V8{3, 9}));
    // Mul rescales to the output fraction: 9 elements = 8 in bulk + 1 tail.
    EXPECT_EQ(Run2<int8_t>("Mul", {3, -3, 127, 3, -3, 127, 1, 1, 3}, {1, 1, 127, 1, 1, 127, 1, -1, 1}, 0, 0, -1),
              (V8{2, -1, 127, 2, -1, 127, 1, 0, 2}));
    EXPECT_EQ(Run2<int16_t>("Mul", {1500, 1500, -1500, 7, 1500}, {2, 1, 2, 7, 2}), (V16{2047, 1500, -2047, 49, 2047}));
    EXPECT_EQ(Run2<float>("Mul", VF(11, 1.5f), VF(11, -2.0f)), VF(11, -3.0f));
}

// The operators from their definitions, on values widened to double
// (integers kept to their width afterwards).
double RefOp2(const std::string& op, double a, double b, bool integer) {
    if (op == "Sum") return a + b;
    if (op == "Sub") return a - b;
    if (op == "Div") return integer ? (b == 0 ? 0 : std::trunc(a / b)) : a / b;
    if (op == "Pow") return std::pow(a, b);
    if (op == "Equal") return a == b;
    if (op == "Greater") return a > b;
    if (op == "Less") return a < b;
    if (op == "Max") return std::isnan(a) ? b : (std::isnan(b) ? a : std::max(a, b));
    if (op == "Min") return std::isnan(a) ? b : (std::isnan(b) ? a : std::min(a, b));
    if (op == "Mean") return integer ? std::trunc((a + b) / 2) : (a + b) * 0.5;
    if (op == "Mul") return a * b;
    ADD_FAILURE() << op;
    return 0;
}

template <class T>
T KeepWidth(double v) {
    if (std::isnan(v)) return 0;
    const double t = std::trunc(std::clamp(v, -2147483648.0, 2147483647.0));
    return static_cast<T>(static_cast<std::make_unsigned_t<T>>(static_cast<int64_t>(t)));
}

template <class T>
void CheckAllOperators(int bits) {
    const char* ops[] = {"Sum", "Pow", "Sub", "Div", "Mul", "Equal", "Greater", "Less", "Max", "Min", "Mean"};
    std::vector<T> a, b;
    std::mt19937 rng(61 + bits);
    if constexpr (std::is_same_v<T, float>) {
        a = {kNaN, 0.0f, -0.0f, 1.0f, -3.0f, 2.5f, 1e30f, -1e-30f};
        b = {1.0f, kNaN, 2.0f, 0.0f, 3.0f, -0.5f, 1e30f, 4.0f};
        std::uniform_real_distribution<float> d(-8.0f, 8.0f);
        for (int i = 0; i < 40; ++i) {
            a.push_back(d(rng));
            b.push_back(d(rng));
        }
    } else {
        a = {0, 1, -1, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), 7, -7, 3};
        b = {0, 0, -1, -1, 1, 2, 2, -2};
        std::uniform_int_distribution<int> d(-20, 20);
        for (int i = 0; i < 40; ++i) {
            a.push_back(static_cast<T>(d(rng)));
            b.push_back(static_cast<T>(d(rng) / 4));
        }
    }
    for (const char* op : ops) {
        const std::vector<T> y = Run2<T>(op, a, b);
        ASSERT_EQ(y.size(), a.size());
        for (size_t i = 0; i < a.size(); ++i) {
            const double want = RefOp2(op, a[i], b[i], !std::is_same_v<T, float>);
            if constexpr (std::is_same_v<T, float>) {
                if (std::string(op) == "Div" && b[i] == 0.0f) {
                    EXPECT_TRUE(std::isnan(y[i])) << op << " " << a[i] << " " << b[i];
                } else if (std::isnan(want)) {
                    EXPECT_TRUE(std::isnan(y[i])) << op << " " << a[i] << " " << b[i];
                } else {
                    EXPECT_FLOAT_EQ(y[i], static_cast<float>(want)) << op << " " << a[i] << " " << b[i];
                }
            } else if (std::string(op) == "Mul") {
                const int64_t lo = bits == 8 ? -128 : -2047, hi = bits == 8 ? 127 : 2047;
                EXPECT_EQ(y[i], std::clamp<int64_t>(int64_t{a[i]} * b[i], lo, hi)) << op << " " << int{a[i]} << " " << int{b[i]};
            } else {
                EXPECT_EQ(y[i], KeepWidth<T>(want)) << op << " " << int{a[i]} << " " << int{b[i]};
            }
        }
    }
}

TEST(OnnxOp2RulesTest, EveryOperatorInEveryTypeAgainstItsDefinition) {
    CheckAllOperators<float>(32);
    CheckAllOperators<int16_t>(16);
    CheckAllOperators<int8_t>(8);
}

// Exact p * 2^s rounded half up, from rational arithmetic.
int64_t ReferenceRescale(int64_t p, int s, int64_t lo, int64_t hi) {
    int64_t v;
    if (s >= 0) {
        v = p * (int64_t{1} << std::min(s, 32));  // |p| < 2^31: no overflow, and any p != 0 saturates
    } else {
        const int64_t d = int64_t{1} << -s;
        // floor((2p + d) / 2d)
        const int64_t num = 2 * p + d, den = 2 * d;
        v = num >= 0 ? num / den : -((-num + den - 1) / den);
    }
    return std::clamp(v, lo, hi);
}

TEST(OnnxOp2RulesTest, BothMulStagesAgreeWithExactRoundingOnEveryInt8Pair) {
    for (int s = -8; s <= 8; ++s) {
        int mismatches = 0;
        for (int a = -128; a <= 127; ++a)
            for (int b = -128; b <= 127; ++b) {
                const int64_t p = a * b;
                const int64_t want = ReferenceRescale(p, s, -128, 127);
                mismatches += OnnxMulStageInt8(p, s, false) != want;
                mismatches += OnnxMulStageInt8(p, s, true) != want;
            }
        EXPECT_EQ(mismatches, 0) << "shift " << s;
    }
    // Through the layer: all pairs in bulk, with fractions giving s = fo - fa - fb.
    std::vector<int8_t> a(65536), b(65536);
    for (int i = 0; i < 65536; ++i) {
        a[i] = static_cast<int8_t>(i >> 8);
        b[i] = static_cast<int8_t>(i & 0xFF);
    }
    for (int s : {-8, -3, 0, 2, 8}) {
        const std::vector<int8_t> y = Run2<int8_t>("Mul", a, b, 1, 2, s + 3);
        int mismatches = 0;
        for (int i = 0; i < 65536; ++i) mismatches += y[i] != ReferenceRescale(int64_t{a[i]} * b[i], s, -128, 127);
        EXPECT_EQ(mismatches, 0) << "shift " << s;
    }
}

TEST(OnnxOp2RulesTest, Int16MulStagesAgreeForLargeProductsAndShifts) {
    std::mt19937 rng(16);
    std::uniform_int_distribution<int> d(-32768, 32767);
    for (int s = -40; s <= 40; ++s) {
        int mismatches = 0;
        for (int i = 0; i < 4000; ++i) {
            const int64_t p = int64_t{d(rng)} * d(rng);
            const int64_t want = ReferenceRescale(p, s, -2047, 2047);
            mismatches += OnnxMulStageInt16(p, s, false) != want;
            mismatches += OnnxMulStageInt16(p, s, true) != want;
        }
        // Halves just below a product float cannot hold: the tail must not round them up.
        const int64_t tricky = (int64_t{1} << 25) + (int64_t{1} << 19) - 1;
        mismatches += OnnxMulStageInt16(tricky, -20, true) != ReferenceRescale(tricky, -20, -2047, 2047);
        EXPECT_EQ(mismatches, 0) << "shift " << s;
    }
    // Extreme fraction settings saturate or vanish without overflow.
    EXPECT_EQ(OnnxMulStageInt16(3, 1000, false), 2047);
    EXPECT_EQ(OnnxMulStageInt16(-3, 1000, true), -2047);
    EXPECT_EQ(OnnxMulStageInt16(32767 * 32767, -1000, false), 0);
    EXPECT_EQ(OnnxMulStageInt16(-32767 * 32767, -1000, true), 0);
    EXPECT_EQ(OnnxMulStageInt8(0, 1000, true), 0);
}

TEST(OnnxOp2RefusalTest, InputsTypesAndOperatorsThatCannotWork) {
    struct Case {
        const char* line;
        int type_a, type_b;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"OnnxOp2 o Sum a nowhere y 4 0\n", 4, 4, 3, "Layer o cannot find bottom: nowhere"},
        {"OnnxOp2 o Sum a b y 1 0\n", 4, 4, 2, "OnnxOp2: o not support data type convert."},
        {"OnnxOp2 o Sum a b y 4 0\n", 4, 1, 2, "inputs of different element types"},
        {"OnnxOp2 o sum a b y 4 0\n", 4, 4, 2, "OP2: sum not supported"},
        {"OnnxOp2 o Sum a b y 3 0\n", 3, 3, 2, "Data type not supported"},
    };
    for (const Case& c : cases) {
        LayerHarness h;
        for (auto [name, type] : {std::pair<const char*, int>{"a", c.type_a}, {"b", c.type_b}}) {
            Blob& x = h.AddInput(name, 1, 1, 1, 4, 0, std::vector<float>(4, 1.0f));
            x.data_type_ = type;
        }
        EXPECT_EQ(h.Build(c.line), c.code) << c.line;
        EXPECT_NE(h.printed().find(c.message), std::string::npos) << c.line << " printed: " << h.printed();
    }
}

}  // namespace
}  // namespace brevalto
