#include "inference/cpu/SruLayer.h"

#include <cstdio>
#include <cstring>

#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

SruLayer::SruLayer() : top_blob_(std::make_unique<Blob>()) {}

SruLayer::~SruLayer() = default;

int SruLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    ReadRecurrentHead(p, layer_name_, hidden_size_);
    ReadRecurrentFlag(p, use_bias_);
    ReadRecurrentFlag(p, projection_);
    ReadSigmoidGateActivations(p, activation_, activation_func_, hidden_activation_);
    for (int32_t* m : {&weight_type_, &weight_fl_, &bias_type_, &bias_fl_})
        if (!NextIntToken(p, *m)) break;
    bottom_blob_name_ = p.NextString();
    top_blob_name_ = p.NextString();
    matrix_count_ = projection_ ? 4 : 3;
    return kStatusSuccess;
}

int SruLayer::SetParam(const signed char* weights, int& consumed, std::shared_ptr<MemStore>& store) {
    bottom_blob_ = FindRecurrentInput(*store, bottom_blob_name_);
    if (!bottom_blob_) return kStatusBlobNotFound;
    input_size_ = bottom_blob_->channel_;
    const char* problem = SigmoidGateProblem(activation_func_, hidden_activation_, hidden_size_);
    if (!problem && (weight_type_ != 4 || (use_bias_ && bias_type_ != 4)))
        problem = "weights and bias must be float32 (type 4)";
    else if (!problem && !projection_ && input_size_ != hidden_size_)
        problem = "without projection the input size must equal the hidden size";
    if (RecurrentProblem(layer_name_, problem)) return kStatusNotSupported;
    const int32_t kh = matrix_count_ * hidden_size_;
    int pos = 0;
    kernel_blob_ = std::make_unique<Blob>();
    bool ok = ReadRecurrentWeights(*store, weights, pos, *kernel_blob_, kh, input_size_, layer_name_ + "_kernel_blob");
    if (ok && use_bias_) {
        bias_blob_ = std::make_unique<Blob>();
        ok = ReadRecurrentWeights(*store, weights, pos, *bias_blob_, 1, kh, layer_name_ + "_bias_blob");
    }
    if (!ok) return kStatusNotSupported;
    status_blob_ = std::make_unique<Blob>();
    tmp_blob_ = std::make_unique<Blob>();
    status_blob_->name_ = layer_name_ + "_status_blob";
    tmp_blob_->name_ = layer_name_ + "_tmp_blob";
    consumed += pos;
    return kStatusSuccess;
}

int SruLayer::Reshape(std::shared_ptr<MemStore>& store) {
    const Blob& in = *bottom_blob_;
    top_blob_->SetBlobShape(in.num_, in.height_, 1, hidden_size_, weight_type_, weight_fl_, 4, kBlobUsagePlanned);
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    const int32_t kh = matrix_count_ * hidden_size_;
    const int64_t rows = static_cast<int64_t>(in.num_) * in.height_;
    bool ok = status_blob_->num_ == in.num_ ||
              ResizeRecurrentState(*status_blob_, in.num_, hidden_size_, weight_fl_);
    if (ok && (tmp_blob_->num_ != in.num_ || tmp_blob_->height_ != in.height_)) {
        tmp_blob_->free();
        if (rows * kh > 0)
            ok = tmp_blob_->Alloc(in.num_, in.height_, 1, kh, 4, weight_fl_, 4, kBlobUsagePlanned) == 0;
        else
            tmp_blob_->SetBlobShape(in.num_, in.height_, 1, kh, 4, weight_fl_, 4, kBlobUsagePlanned);
    }
    if (!ok) {
        RecurrentLog("%s: no memory for %d items of %d steps\n", layer_name_.c_str(), in.num_, in.height_);
        return kStatusNotSupported;
    }
    return kStatusSuccess;
}

int SruLayer::Forward() {
    const Blob& in = *bottom_blob_;
    if (in.data_type_ != 4 || in.channel_ != input_size_ || !activation_func_) return kStatusNotSupported;
    const int32_t n = in.num_, T = in.height_, H = hidden_size_, I = input_size_;
    const int32_t kh = matrix_count_ * H;
    const int64_t rows = static_cast<int64_t>(n) * T;
    if (rows == 0) return kStatusSuccess;
    if (!in.data_ || !top_blob_->data_ || !tmp_blob_->data_ || tmp_blob_->count_ < rows * kh ||
        !status_blob_->data_ || status_blob_->num_ < n)
        return kStatusNotSupported;
    float* U = tmp_blob_->data<float>();
    for (int64_t r = 0; r < rows; ++r) {
        if (use_bias_)
            std::memcpy(U + r * kh, bias_blob_->data_, static_cast<size_t>(kh) * sizeof(float));
        else
            std::memset(U + r * kh, 0, static_cast<size_t>(kh) * sizeof(float));
    }
    const float* x = in.data<float>();
    LstmGruSgemm(static_cast<int>(rows), kh, I, const_cast<float*>(x), kernel_blob_->data<float>(), U, 1.0f, 1.0f);
    float* y = top_blob_->data<float>();
    const unsigned uh = static_cast<unsigned>(H);
    for (int32_t b = 0; b < n; ++b) {
        float* c = status_blob_->data<float>() + static_cast<int64_t>(b) * H;
        for (int32_t t = 0; t < T; ++t) {
            const int64_t row = static_cast<int64_t>(b) * T + t;
            float* u = U + row * kh;
            const float* xt = u;
            float* f = u + H;
            float* r = u + 2 * H;
            const float* highway = projection_ ? u + 3 * H : x + row * I;
            LstmGruSigmoid(f, 2 * uh);
            for (int32_t k = 0; k < H; ++k) {
                const float xf = xt[k] * f[k];
                c[k] = c[k] * f[k];
                c[k] = c[k] + xt[k];
                c[k] = c[k] - xf;
            }
            float* o = y + row * H;
            std::memcpy(o, c, static_cast<size_t>(H) * sizeof(float));
            activation_func_(o, uh);
            for (int32_t k = 0; k < H; ++k) {
                const float hr = highway[k] * r[k];
                o[k] = o[k] * r[k];
                o[k] = o[k] + highway[k];
                o[k] = o[k] - hr;
            }
        }
    }
    return kStatusSuccess;
}

int SruLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void SruLayer::SetOutputMem(void* mem) { top_blob_->data_ = mem; }

void SruLayer::Reset() { ClearRecurrentState(status_blob_.get()); }

void SruLayer::VerifyParameter() {
    const char* failed = nullptr;
    if (activation_ != TANH && activation_ != RELU)
        failed = "(activation_ == TANH) || (activation_ == RELU)";
    else if (hidden_activation_ != SIGMOID)
        failed = "hidden_activation_ == SIGMOID";
    else if (bottom_blob_ && bottom_blob_->Width() != 1)
        failed = "bottom_blob_->Width() == 1";
    RecurrentConditionFailed(layer_name_, failed);
}

}  // namespace brevalto
