#include "inference/cpu/conv/OnnxMatmulLayer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "inference/core/MemStore.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/conv/GemmDriver.h"
#include "inference/cpu/conv/GemmFloatKernels.h"

namespace brevalto {

OnnxMatmulLayer::OnnxMatmulLayer()
    : packed_weight_(std::make_shared<Blob>()), zero_bias_(std::make_shared<Blob>()) {}

OnnxMatmulLayer::~OnnxMatmulLayer() = default;

int OnnxMatmulLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    bottom_blob_names_.clear();
    bottom_blob_names_.push_back(p.NextString());
    bottom_blob_names_.push_back(p.NextString());
    top_blob_name_ = p.NextString();
    NextIntToken(p, top_type_);
    NextIntToken(p, top_fl_);
    return 0;
}

int OnnxMatmulLayer::SetParam(std::shared_ptr<MemStore>& store) {
    bottom_blobs_.clear();
    for (const std::string& name : bottom_blob_names_) {
        Blob* b = FindOutputBlob(*store, name);
        if (!b) {
            std::printf("%s  bottom error name = %s\n", layer_name_.c_str(), name.c_str());
            return 3;
        }
        bottom_blobs_.push_back(b);
    }
    SetShapeInferOp(bottom_blobs_.size() == 2 && bottom_blobs_[0]->usage_ == kBlobUsageShapeInfer &&
                    bottom_blobs_[1]->usage_ == kBlobUsageShapeInfer);
    return 0;
}

std::array<int64_t, 4> OnnxMatmulLayer::Dims(const Blob& b) {
    return {b.num_, b.channel_, b.height_, b.width_};
}

int OnnxMatmulLayer::Pack(const Blob& b) {
    const int K = matrix_k_, N = matrix_n_;
    if (packed_weight_->Alloc(1, 1, 1, b.count_, 4, 0, 4, kBlobUsagePlanned) != 0 ||
        zero_bias_->Alloc(1, 1, 1, N, 4, 0, 4, kBlobUsagePlanned) != 0)
        return 1;
    std::memset(zero_bias_->data_, 0, static_cast<size_t>(N) * sizeof(float));
    const int block = N % 16 == 0 ? 16 : (N % 8 == 0 ? 8 : 4);
    PackPanelsFromKN(b.data<float>(), K, N, block, packed_weight_->data<float>());
    gemm_kernel_ = block == 16 ? &forward_float_n16x_k4x : (block == 8 ? &forward_float_n8x_k4x : &forward_float_n4x_k4x);
    return 0;
}

int OnnxMatmulLayer::Reshape(std::shared_ptr<MemStore>& store) {
    refused_ = false;
    packed_ = false;
    if (bottom_blobs_.size() != 2) return RefuseShape("two inputs", &top_blob_);
    const Blob& A = *bottom_blobs_[0];
    const Blob& B = *bottom_blobs_[1];
    const int rA = A.dims_, rB = B.dims_;
    if (rA < 2 || rB < 2 || rA > 4 || rB > 4) return RefuseShape("2 <= rank <= 4 for both inputs", &top_blob_);
    if (A.data_type_ != 4 || B.data_type_ != 4 || top_type_ != 4)
        return RefuseShape("float inputs and output", &top_blob_);
    const std::array<int64_t, 4> dA = Dims(A), dB = Dims(B);
    const int64_t M = dA[rA - 2], K = dA[rA - 1], N = dB[rB - 1];
    // Differing inner dimensions would make the products read past B.
    if (dB[rB - 2] != K) return RefuseShape("A's last dimension equal to B's second-last", &top_blob_);
    matrix_m_ = static_cast<int32_t>(M);
    matrix_k_ = static_cast<int32_t>(K);
    matrix_n_ = static_cast<int32_t>(N);
    // Matrices per operand from the batch dimensions: the same as count /
    // (M * K) where that is defined, and still right for an empty depth,
    // whose products are rows of zeros.
    int64_t ba = 1, bb = 1;
    for (int i = 0; i < rA - 2; ++i) ba *= dA[i];
    for (int i = 0; i < rB - 2; ++i) bb *= dB[i];
    batch_a_ = static_cast<int32_t>(ba);
    batch_b_ = static_cast<int32_t>(bb);

    std::array<int64_t, 4> g;
    int rank;
    if (rA < rB) {
        g = dB;
        g[rB - 2] = M;
        rank = rB;
    } else {
        g = dA;
        g[rA - 1] = N;
        rank = rA;
    }
    // The batch combinations the products handle, each filling exactly the
    // output shape chosen above.
    bool same_batches = rA == rB && batch_a_ == batch_b_;
    for (int i = 0; same_batches && i < rA - 2; ++i) same_batches = dA[i] == dB[i];
    int64_t products;
    if (batch_b_ == 1) {
        products = batch_a_;
    } else if (batch_a_ == 1 && rB > rA) {
        products = batch_b_;
    } else if (same_batches) {
        products = batch_b_;
    } else {
        return RefuseShape("B one matrix, A one matrix under a B of higher rank, or equal batches", &top_blob_);
    }
    if (products * M * N != g[0] * g[1] * g[2] * g[3] || !ShapeFits(g[0], g[1], g[2], g[3], 4))
        return RefuseShape("an output that holds every product", &top_blob_);

    const BlobUsage usage = shape_infer_op_ ? kBlobUsageShapeInfer : kBlobUsagePlanned;
    top_blob_.SetBlobShape(static_cast<int32_t>(g[0]), static_cast<int32_t>(g[2]), static_cast<int32_t>(g[3]),
                           static_cast<int32_t>(g[1]), top_type_, top_fl_, rank, usage);
    top_blob_.name_ = top_blob_name_;
    store->blobs_[top_blob_name_ + "_output"] = &top_blob_;

    const bool pack = LayoutNeutral(top_blob_) && LayoutNeutral(A) && int64_t{A.height_} * A.width_ * A.channel_ == K &&
                      B.num_ == K && int64_t{B.height_} * B.width_ * B.channel_ == N && K % 4 == 0 && N % 4 == 0 &&
                      B.usage_ == kBlobUsageShapeInfer && B.data_;
    // Conversion buffers only for the operands whose memory order differs
    // from channel-major; they are made anew, as the shapes may have changed.
    trans_blobs_.assign(3, nullptr);
    if (!pack) {
        const Blob* sources[3] = {&A, &B, &top_blob_};
        const std::array<int64_t, 4> dims[3] = {dA, dB, g};
        const int32_t types[3] = {A.data_type_, B.data_type_, top_type_};
        const int32_t fls[3] = {A.fl_, B.fl_, top_fl_};
        for (int i = 0; i < 3; ++i) {
            if (LayoutNeutral(*sources[i])) continue;
            auto t = std::make_shared<Blob>();
            if (t->Alloc(static_cast<int32_t>(dims[i][0]), static_cast<int32_t>(dims[i][1]),
                         static_cast<int32_t>(dims[i][2]), static_cast<int32_t>(dims[i][3]), types[i], fls[i], 4,
                         kBlobUsagePlanned) != 0)
                return RefuseShape("memory for the channel-major copies", &top_blob_);
            trans_blobs_[i] = t;
        }
    } else {
        // Packed again at every reshape: a constant B may have been recomputed.
        if (Pack(B) != 0) return RefuseShape("memory for the packed B", &top_blob_);
        packed_ = true;
    }
    if (shape_infer_op_) return Forward();
    return 0;
}

void OnnxMatmulLayer::Multiply(const float* a, const float* b, float* c) const {
    const int64_t M = matrix_m_, K = matrix_k_, N = matrix_n_;
    auto product = [&](const float* x, const float* y, float* z, int64_t rows) {
        for (int64_t m = 0; m < rows; ++m)
            for (int64_t n = 0; n < N; ++n) {
                float acc = 0.0f;
                for (int64_t k = 0; k < K; ++k) acc = std::fma(x[m * K + k], y[k * N + n], acc);
                z[m * N + n] = acc;
            }
    };
    if (batch_b_ == 1) {
        product(a, b, c, int64_t{batch_a_} * M);
    } else if (batch_a_ == 1) {
        for (int64_t i = 0; i < batch_b_; ++i) product(a, b + i * K * N, c + i * M * N, M);
    } else {
        for (int64_t i = 0; i < batch_b_; ++i) product(a + i * M * K, b + i * K * N, c + i * M * N, M);
    }
}

int OnnxMatmulLayer::Forward() {
    if (bottom_blobs_.size() != 2) return 2;
    const Blob& A = *bottom_blobs_[0];
    const Blob& B = *bottom_blobs_[1];
    const int ready = CheckRunnable(top_blob_, {&A, &B});
    if (ready != kCompute) return ready;
    if (packed_) {
        gemm_forward_mt<float, float>(gemm_kernel_, A.data<float>(), top_blob_.data<float>(),
                                      packed_weight_->data<float>(), zero_bias_->data<float>(), 0, 0, A.num_,
                                      A.height_ * A.width_ * A.channel_, B.height_ * B.width_ * B.channel_, 0, 0, 0,
                                      net_);
        return 0;
    }
    const float* a = A.data<float>();
    const float* b = B.data<float>();
    if (trans_blobs_[0]) {
        transpose<float>(A, *trans_blobs_[0], {0, 3, 1, 2});
        a = trans_blobs_[0]->data<float>();
    }
    if (trans_blobs_[1]) {
        transpose<float>(B, *trans_blobs_[1], {0, 3, 1, 2});
        b = trans_blobs_[1]->data<float>();
    }
    float* c = trans_blobs_[2] ? trans_blobs_[2]->data<float>() : top_blob_.data<float>();
    Multiply(a, b, c);
    if (trans_blobs_[2]) transpose<float>(*trans_blobs_[2], top_blob_, {0, 2, 3, 1});
    return 0;
}

template <class T>
void OnnxMatmulLayer::transpose(const Blob& source, Blob& dest, const std::array<int, 4>& p) {
    const int64_t s[4] = {source.num_, source.height_, source.width_, source.channel_};
    const int64_t t[4] = {s[1] * s[2] * s[3], s[2] * s[3], s[3], 1};
    const T* src = source.data<T>();
    T* dst = dest.data<T>();
    for (int64_t i0 = 0; i0 < s[p[0]]; ++i0)
        for (int64_t i1 = 0; i1 < s[p[1]]; ++i1)
            for (int64_t i2 = 0; i2 < s[p[2]]; ++i2)
                for (int64_t i3 = 0; i3 < s[p[3]]; ++i3)
                    *dst++ = src[i0 * t[p[0]] + i1 * t[p[1]] + i2 * t[p[2]] + i3 * t[p[3]]];
}

template void OnnxMatmulLayer::transpose<float>(const Blob&, Blob&, const std::array<int, 4>&);

int OnnxMatmulLayer::LayerOutputByteNum() { return top_blob_.byte_count_; }

void OnnxMatmulLayer::SetOutputMem(void* mem) { top_blob_.data_ = mem; }

}  // namespace brevalto
