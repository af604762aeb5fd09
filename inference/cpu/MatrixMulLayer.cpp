#include "inference/cpu/MatrixMulLayer.h"

#include <cstdio>
#include <cstring>

#include "inference/core/MemStore.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/conv/RistrettoMatrix.h"
#include "inference/cpu/conv/internal/FixedRequant.h"

namespace brevalto {

namespace {

int64_t Rows(const Blob& b) { return int64_t{b.height_} * b.width_; }

template <class T>
void FixedProduct(const T* L, const T* R, T* out, int M, int N, int K, int shift, int lo, int hi) {
    for (int i = 0; i < M; ++i)
        for (int j = 0; j < N; ++j) {
            const T* l = L + int64_t{i} * K;
            const T* r = R + int64_t{j} * K;
            int64_t acc = 0;
            for (int k = 0; k < K; ++k) acc += int32_t{l[k]} * r[k];
            // int8 sums are 32-bit sums; int16 ones keep 64 bits (2047^2 * K
            // passes 2^31 from K = 513 on).
            if (sizeof(T) == 1) acc = fixed::Wrap32(acc);
            out[int64_t{i} * N + j] = static_cast<T>(fixed::Requantise(acc, shift, 0, 0, sizeof(T) != 1, lo, hi));
        }
}

}  // namespace

MatrixMulLayer::MatrixMulLayer() : top_blob_(std::make_unique<Blob>()) {}

MatrixMulLayer::~MatrixMulLayer() = default;

int MatrixMulLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    bottom_blob_names_.clear();
    trans_flags_.clear();
    trans_blobs_.clear();
    for (int i = 0; i < 2; ++i) {
        bottom_blob_names_.push_back(p.NextString());
        int32_t flag = 0;
        NextIntToken(p, flag);
        trans_flags_.push_back(flag);
        trans_blobs_.push_back(std::make_unique<Blob>());
    }
    top_blob_name_ = p.NextString();
    top_type_ = 4;
    top_fl_ = 0;
    NextIntToken(p, top_type_);
    NextIntToken(p, top_fl_);
    return 0;
}

int MatrixMulLayer::SetParam(std::shared_ptr<MemStore>& store) {
    bottom_blobs_.assign(bottom_blob_names_.size(), nullptr);
    for (size_t i = 0; i < bottom_blob_names_.size(); ++i) {
        Blob* b = FindOutputBlob(*store, bottom_blob_names_[i]);
        if (!b) {
            std::printf("%s  bottom error name = %s\n", layer_name_.c_str(), bottom_blob_names_[i].c_str());
            return 3;
        }
        bottom_blobs_[i] = b;
    }
    return 0;
}

bool MatrixMulLayer::FlagsValid() const {
    return trans_flags_.size() == 2 && (trans_flags_[0] == 0 || trans_flags_[0] == 1) &&
           (trans_flags_[1] == 0 || trans_flags_[1] == 1);
}

int MatrixMulLayer::Reshape(std::shared_ptr<MemStore>& store) {
    if (!FlagsValid()) return 3;
    refused_ = false;
    if (bottom_blobs_.size() != 2 || !bottom_blobs_[0] || !bottom_blobs_[1])
        return RefuseShape("two inputs", top_blob_.get());
    const Blob& A = *bottom_blobs_[0];
    const Blob& B = *bottom_blobs_[1];
    if (A.data_type_ != top_type_ || B.data_type_ != top_type_)
        return RefuseShape("both inputs of the output's element type", top_blob_.get());
    const int64_t ka = trans_flags_[0] ? Rows(A) : A.channel_;
    const int64_t kb = trans_flags_[1] ? Rows(B) : B.channel_;
    if (ka != kb) return RefuseShape("the same shared dimension in both inputs", top_blob_.get());
    for (int i = 0; i < 2; ++i) {
        if (!trans_flags_[i]) continue;
        const Blob& src = *bottom_blobs_[i];
        if (trans_blobs_[i]->Alloc(1, 1, src.channel_, static_cast<int32_t>(Rows(src)), src.data_type_, src.fl_, 4,
                                   kBlobUsagePlanned) != 0)
            return RefuseShape("memory for a transposed input", top_blob_.get());
    }
    const int32_t n = trans_flags_[1] ? B.channel_ : static_cast<int32_t>(Rows(B));
    if (!trans_flags_[0])
        top_blob_->SetBlobShape(A.num_, A.height_, A.width_, n, top_type_, top_fl_, trans_flags_[1] ? 4 : A.dims_,
                                kBlobUsagePlanned);
    else
        top_blob_->SetBlobShape(A.num_, A.channel_, 1, n, top_type_, top_fl_, 4, kBlobUsagePlanned);
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    return 0;
}

void MatrixMulLayer::tranpose(const Blob& source, Blob& destination) {
    const int64_t R = Rows(source), C = source.channel_;
    const int size = source.data_type_;
    if (size != 1 && size != 2 && size != 4) return;
    const char* s = static_cast<const char*>(source.data_);
    char* d = static_cast<char*>(destination.data_);
    for (int64_t r = 0; r < R; ++r)
        for (int64_t c = 0; c < C; ++c) std::memcpy(d + (c * R + r) * size, s + (r * C + c) * size, size);
}

int MatrixMulLayer::Forward() {
    if (!FlagsValid()) return 3;
    if (bottom_blobs_.size() != 2) return 2;
    const int ready = CheckRunnable(*top_blob_, {bottom_blobs_[0], bottom_blobs_[1]});
    if (ready != kCompute) return ready;
    const Blob* ops[2];
    for (int i = 0; i < 2; ++i) {
        ops[i] = bottom_blobs_[i];
        if (trans_flags_[i]) {
            tranpose(*bottom_blobs_[i], *trans_blobs_[i]);
            ops[i] = trans_blobs_[i].get();
        }
    }
    const Blob& L = *ops[0];
    const Blob& T = *ops[1];
    const int M = static_cast<int>(Rows(L)), N = static_cast<int>(Rows(T)), K = L.channel_;
    const int shift = top_fl_ - L.fl_ - T.fl_;
    switch (top_type_) {
        case 4:
            RistrettoMatrix::ristretto_matrix_mul(T.data<float>(), nullptr, L.data<float>(), top_blob_->data<float>(),
                                                  M, N, K, 0, 0);
            break;
        case 2:
            FixedProduct(L.data<short>(), T.data<short>(), top_blob_->data<short>(), M, N, K, shift, -2047, 2047);
            break;
        case 1:
            FixedProduct(L.data<signed char>(), T.data<signed char>(), top_blob_->data<signed char>(), M, N, K, shift,
                         -128, 127);
            break;
        default: break;
    }
    return 0;
}

int MatrixMulLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void MatrixMulLayer::SetOutputMem(void* mem) { top_blob_->data_ = mem; }

}  // namespace brevalto
