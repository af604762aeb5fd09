#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "inference/core/tests/KernelForms.h"
#include "inference/cpu/conv/GemmFloatKernels.h"
#include "inference/cpu/conv/OnnxMatmulLayer.h"
#include "inference/cpu/conv/tests/GemmTestSupport.h"
#include "inference/testing/LayerHarness.h"

namespace brevalto {
namespace {

using testing::LayerHarness;
using testing::RandomValues;

// A tensor in ONNX terms: dimensions (up to 4) and values in row-major order.
struct Tensor {
    std::vector<int> dims;
    std::vector<float> values;
};

// Logical index (num, channel, height, width) of a blob is stored NHWC.
size_t MemoryIndex(const std::array<int, 4>& d, int a0, int a1, int a2, int a3) {
    return ((static_cast<size_t>(a0) * d[2] + a2) * d[3] + a3) * d[1] + a1;
}

std::array<int, 4> Padded(const std::vector<int>& dims) {
    std::array<int, 4> d = {1, 1, 1, 1};
    for (size_t i = 0; i < dims.size(); ++i) d[i] = dims[i];
    return d;
}

std::vector<float> ToMemory(const Tensor& t) {
    const std::array<int, 4> d = Padded(t.dims);
    std::vector<float> mem(t.values.size());
    size_t i = 0;
    for (int a0 = 0; a0 < d[0]; ++a0)
        for (int a1 = 0; a1 < d[1]; ++a1)
            for (int a2 = 0; a2 < d[2]; ++a2)
                for (int a3 = 0; a3 < d[3]; ++a3) mem[MemoryIndex(d, a0, a1, a2, a3)] = t.values[i++];
    return mem;
}

std::vector<float> FromMemory(const std::vector<int>& dims, const std::vector<float>& mem) {
    const std::array<int, 4> d = Padded(dims);
    std::vector<float> v;
    for (int a0 = 0; a0 < d[0]; ++a0)
        for (int a1 = 0; a1 < d[1]; ++a1)
            for (int a2 = 0; a2 < d[2]; ++a2)
                for (int a3 = 0; a3 < d[3]; ++a3) v.push_back(mem[MemoryIndex(d, a0, a1, a2, a3)]);
    return v;
}

Tensor RandomTensor(std::vector<int> dims, unsigned seed) {
    size_t n = 1;
    for (int d : dims) n *= static_cast<size_t>(d);
    return {dims, RandomValues(n, seed)};
}

// Registers t under name with its rank; usage 1 makes it a constant.
void AddTensor(LayerHarness& h, const std::string& name, const Tensor& t, BlobUsage usage) {
    const std::array<int, 4> d = Padded(t.dims);
    Blob& b = h.AddInput(name, d[0], d[2], d[3], d[1], 0, ToMemory(t), usage);
    b.dims_ = static_cast<int>(t.dims.size());
}

// ONNX MatMul in double, for the batch combinations the layer takes.
std::vector<double> ReferenceMatmul(const Tensor& a, const Tensor& b, std::vector<int>& out_dims) {
    const int ra = static_cast<int>(a.dims.size()), rb = static_cast<int>(b.dims.size());
    const int M = a.dims[ra - 2], K = a.dims[ra - 1], N = b.dims[rb - 1];
    size_t ba = 1, bb = 1;
    for (int i = 0; i < ra - 2; ++i) ba *= a.dims[i];
    for (int i = 0; i < rb - 2; ++i) bb *= b.dims[i];
    out_dims = ra < rb ? b.dims : a.dims;
    out_dims[out_dims.size() - 2] = M;
    out_dims[out_dims.size() - 1] = N;
    const size_t batches = std::max(ba, bb);
    std::vector<double> out(batches * M * N);
    for (size_t i = 0; i < batches; ++i)
        for (int m = 0; m < M; ++m)
            for (int n = 0; n < N; ++n) {
                double s = 0;
                for (int k = 0; k < K; ++k)
                    s += double(a.values[(ba == 1 ? 0 : i) * M * K + m * K + k]) *
                         b.values[(bb == 1 ? 0 : i) * K * N + size_t(k) * N + n];
                out[(i * M + m) * N + n] = s;
            }
    return out;
}

void ExpectClose(const std::vector<float>& got, const std::vector<double>& ref, int K) {
    ASSERT_EQ(got.size(), ref.size());
    for (size_t i = 0; i < ref.size(); ++i) ASSERT_NEAR(got[i], ref[i], 4e-7 * (K + 1) * 2) << i;
}

struct MatmulCase {
    const char* what;
    std::vector<int> a_dims, b_dims;
    bool b_constant;
    bool packed;
    OnnxMatmulLayer::GemmFloatFn kernel;
};

class OnnxMatmulLayerTest : public testing::KernelFormTest {};

TEST_P(OnnxMatmulLayerTest, PackedAndGeneralPathsMatchTheReference) {
    const MatmulCase cases[] = {
        {"N 32: 16-column kernel", {5, 16}, {16, 32}, true, true, &forward_float_n16x_k4x},
        {"N 24: 8-column kernel", {5, 16}, {16, 24}, true, true, &forward_float_n8x_k4x},
        {"N 12: 4-column kernel", {300, 32}, {32, 12}, true, true, &forward_float_n4x_k4x},
        {"N 32, B not constant: general path", {5, 16}, {16, 32}, false, false, nullptr},
        {"K 6: general path", {5, 6}, {6, 16}, true, false, nullptr},
        {"[2, 1, 8] read in place and packed", {2, 1, 8}, {8, 16}, true, true, &forward_float_n16x_k4x},
        {"[2, 3, 4] converted first", {2, 3, 4}, {4, 5}, true, false, nullptr},
        {"A one matrix against a batched B", {3, 4}, {2, 4, 6}, false, false, nullptr},
        {"equal batches, both converted", {2, 3, 4}, {2, 4, 5}, false, false, nullptr},
        {"rank 4 equal batches", {2, 2, 3, 4}, {2, 2, 4, 5}, false, false, nullptr},
        {"K 0: zeros", {3, 0}, {0, 4}, false, false, nullptr},
    };
    for (const MatmulCase& k : cases) {
        SCOPED_TRACE(k.what);
        LayerHarness h;
        const Tensor a = RandomTensor(k.a_dims, 1), b = RandomTensor(k.b_dims, 2);
        AddTensor(h, "a", a, kBlobUsagePlanned);
        AddTensor(h, "b", b, k.b_constant ? kBlobUsageShapeInfer : kBlobUsagePlanned);
        ASSERT_EQ(h.Build("OnnxMatmul mm a b out 4 0\n"), 0) << h.printed();
        auto* layer = h.as<OnnxMatmulLayer>();
        EXPECT_EQ(layer->packed_, k.packed);
        if (k.packed) {
            EXPECT_EQ(layer->gemm_kernel_, k.kernel);
        }
        EXPECT_FALSE(layer->ShapeInferOp());
        ASSERT_EQ(h.Run(), 0);
        EXPECT_TRUE(h.GuardsIntact());
        std::vector<int> out_dims;
        const std::vector<double> ref = ReferenceMatmul(a, b, out_dims);
        EXPECT_EQ(h.Output()->dims_, static_cast<int>(out_dims.size()));
        ExpectClose(FromMemory(out_dims, h.Values<float>()), ref, k.a_dims.back());
    }
}

CALV_KERNEL_FORMS(OnnxMatmulLayerTest);

TEST(OnnxMatmulLayerShapeTest, BothInputsConstantAreComputedInReshape) {
    LayerHarness h;
    const Tensor a = RandomTensor({4, 8}, 3), b = RandomTensor({8, 12}, 4);
    AddTensor(h, "a", a, kBlobUsageShapeInfer);
    AddTensor(h, "b", b, kBlobUsageShapeInfer);
    ASSERT_EQ(h.Build("OnnxMatmul mm a b out 4 0\n"), 0);
    const Blob* out = h.Output();
    EXPECT_TRUE(h.layer()->ShapeInferOp());
    EXPECT_EQ(out->usage_, kBlobUsageShapeInfer);
    ASSERT_NE(out->data_, nullptr);
    std::vector<int> dims;
    ExpectClose(FromMemory({4, 12}, h.Values<float>()), ReferenceMatmul(a, b, dims), 8);
}

TEST(OnnxMatmulLayerShapeTest, RefusedShapesAndMissingInputs) {
    struct Case {
        const char* what;
        std::vector<int> a_dims, b_dims;
        int a_type;
        int rc;
    };
    const Case cases[] = {
        {"inner dimensions differ", {3, 4}, {5, 6}, 4, 2},
        {"rank 1", {4}, {4, 6}, 4, 2},
        {"partial broadcasting 2x1 against 1x3", {2, 1, 3, 4}, {1, 3, 4, 5}, 4, 2},
        {"one A matrix against a batched B of equal rank", {1, 3, 4}, {2, 4, 5}, 4, 2},
        {"int16 operand", {3, 4}, {4, 6}, 2, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LayerHarness h;
        AddTensor(h, "a", RandomTensor(k.a_dims, 5), kBlobUsagePlanned);
        AddTensor(h, "b", RandomTensor(k.b_dims, 6), kBlobUsagePlanned);
        if (k.a_type != 4) h.Output("a")->data_type_ = k.a_type;
        EXPECT_EQ(h.Build("OnnxMatmul mm a b out 4 0\n"), k.rc);
        EXPECT_NE(h.printed().find("mm reshape error"), std::string::npos) << h.printed();
        EXPECT_EQ(h.layer()->LayerOutputByteNum(), 0);
        EXPECT_EQ(h.layer()->Forward(), 2);
    }
    LayerHarness h;
    AddTensor(h, "a", RandomTensor({3, 4}, 5), kBlobUsagePlanned);
    EXPECT_EQ(h.Build("OnnxMatmul mm a b out 4 0\n"), 3);
    EXPECT_NE(h.printed().find("mm  bottom error name = b\n"), std::string::npos) << h.printed();
}

// A reshape that breaks the packing conditions goes to the general path;
// one that meets them again packs the (possibly recomputed) constant again.
TEST(OnnxMatmulLayerShapeTest, PackingFollowsEachReshape) {
    LayerHarness h;
    Tensor a = RandomTensor({5, 8}, 7);
    const Tensor b = RandomTensor({8, 16}, 8);
    AddTensor(h, "a", a, kBlobUsagePlanned);
    AddTensor(h, "b", b, kBlobUsageShapeInfer);
    ASSERT_EQ(h.Build("OnnxMatmul mm a b out 4 0\n"), 0);
    auto* layer = h.as<OnnxMatmulLayer>();
    EXPECT_TRUE(layer->packed_);
    Blob* bb = h.Output("b");
    for (int i = 0; i < bb->count_; ++i) bb->data<float>()[i] *= 2.0f;  // the constant is recomputed
    ASSERT_EQ(h.Reshape(), 0);
    EXPECT_TRUE(layer->packed_);
    ASSERT_EQ(h.Run(), 0);
    Tensor b2 = b;
    for (float& v : b2.values) v *= 2.0f;
    std::vector<int> dims;
    ExpectClose(FromMemory({5, 16}, h.Values<float>()), ReferenceMatmul(a, b2, dims), 8);
}

}  // namespace
}  // namespace brevalto
