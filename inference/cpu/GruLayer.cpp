#include "inference/cpu/GruLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

GruLayer::GruLayer() : top_blob_(std::make_unique<Blob>()) {}

GruLayer::~GruLayer() = default;

int GruLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    ReadRecurrentHead(p, layer_name_, hidden_size_);
    ReadRecurrentFlag(p, reset_after_);
    ReadRecurrentFlag(p, use_bias_);
    ReadSigmoidGateActivations(p, activation_, activation_func_, hidden_activation_);
    ReadRecurrentOutputNumbers(p, top_type_, top_fl_);
    bottom_blob_name_ = p.NextString();
    top_blob_name_ = p.NextString();
    return kStatusSuccess;
}

int GruLayer::SetParam(const signed char* weights, int& consumed, std::shared_ptr<MemStore>& store) {
    bottom_blob_ = FindRecurrentInput(*store, bottom_blob_name_);
    if (!bottom_blob_) return kStatusBlobNotFound;
    const char* problem = SigmoidGateProblem(activation_func_, hidden_activation_, hidden_size_);
    if (RecurrentProblem(layer_name_, problem)) return kStatusNotSupported;
    input_size_ = bottom_blob_->channel_;
    const int32_t H = hidden_size_, IH = input_size_ + hidden_size_;
    int pos = 0;
    auto read = [&](std::unique_ptr<Blob>& blob, int32_t rows, int32_t cols, const char* suffix) {
        blob = std::make_unique<Blob>();
        return ReadRecurrentWeights(*store, weights, pos, *blob, rows, cols, layer_name_ + suffix);
    };
    bool ok = read(gate_kernel_blob_, 2 * H, IH, "_gate_kernel_blob") &&
              read(candidate_kernel_blob_, H, IH, "_candidate_kernel_blob") &&
              read(gate_bias_blob_, 1, 2 * H, "_gate_bias_blob") &&
              read(candidate_bias_blob_, 1, H, "_candidate_bias_blob");
    if (ok && reset_after_) ok = read(hidden_bias_blob_, 1, H, "_hidden_bias_blob");
    if (!ok) return kStatusNotSupported;
    concat_blob_ = std::make_unique<Blob>();
    rz_blob_ = std::make_unique<Blob>();
    n_blob_ = std::make_unique<Blob>();
    status_blob_ = std::make_unique<Blob>();
    concat_blob_->name_ = layer_name_ + "_concat_blob";
    rz_blob_->name_ = layer_name_ + "_rz_blob";
    n_blob_->name_ = layer_name_ + "_n_blob";
    status_blob_->name_ = layer_name_ + "_status_blob";
    if (concat_blob_->Alloc(1, 1, 1, IH, 4, 0, 4, kBlobUsagePlanned) != 0 ||
        rz_blob_->Alloc(1, 1, 2 * H, 1, 4, 0, 4, kBlobUsagePlanned) != 0 ||
        n_blob_->Alloc(1, 1, H, 1, 4, 0, 4, kBlobUsagePlanned) != 0 ||
        !ResizeRecurrentState(*status_blob_, bottom_blob_->num_, H, top_fl_)) {
        RecurrentLog("%s: no memory for its state\n", layer_name_.c_str());
        return kStatusNotSupported;
    }
    consumed += pos;
    return kStatusSuccess;
}

int GruLayer::Reshape(std::shared_ptr<MemStore>& store) {
    const Blob& in = *bottom_blob_;
    top_blob_->SetBlobShape(in.num_, in.height_, 1, hidden_size_, top_type_, top_fl_, in.dims_, kBlobUsagePlanned);
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    if (status_blob_ && status_blob_->num_ != in.num_ && !ResizeRecurrentState(*status_blob_, in.num_, hidden_size_, top_fl_)) {
        RecurrentLog("%s: no memory for the state of %d items\n", layer_name_.c_str(), in.num_);
        return kStatusNotSupported;
    }
    return kStatusSuccess;
}

void GruLayer::Step(const float* x, float* h) {
    const int32_t H = hidden_size_, I = input_size_, IH = I + H;
    const unsigned uh = static_cast<unsigned>(H);
    float* concat = concat_blob_->data<float>();
    float* rz = rz_blob_->data<float>();
    float* n = n_blob_->data<float>();
    float* r = rz;
    float* z = rz + H;
    float* candidate = candidate_kernel_blob_->data<float>();
    std::memcpy(concat, x, static_cast<size_t>(I) * sizeof(float));
    std::memcpy(concat + I, h, static_cast<size_t>(H) * sizeof(float));
    std::memcpy(rz, gate_bias_blob_->data_, static_cast<size_t>(2) * H * sizeof(float));
    LstmGruSgemm(2 * H, 1, IH, gate_kernel_blob_->data<float>(), concat, rz, 1.0f, 1.0f);
    LstmGruSigmoid(rz, 2 * uh);
    if (!reset_after_) {
        for (int32_t k = 0; k < H; ++k) r[k] = r[k] * h[k];
        std::memcpy(concat + I, r, static_cast<size_t>(H) * sizeof(float));
        std::memcpy(n, candidate_bias_blob_->data_, static_cast<size_t>(H) * sizeof(float));
        LstmGruSgemm(H, 1, IH, candidate, concat, n, 1.0f, 1.0f);
    } else {
        std::memcpy(concat, candidate_bias_blob_->data_, static_cast<size_t>(H) * sizeof(float));
        LstmGruSgemm(H, 1, I, candidate, const_cast<float*>(x), concat, 1.0f, 1.0f);
        std::memcpy(n, hidden_bias_blob_->data_, static_cast<size_t>(H) * sizeof(float));
        LstmGruSgemm(H, 1, H, candidate + static_cast<int64_t>(H) * I, h, n, 1.0f, 1.0f);
        for (int32_t k = 0; k < H; ++k) {
            n[k] = n[k] * r[k];
            n[k] = n[k] + concat[k];
        }
    }
    activation_func_(n, uh);
    for (int32_t k = 0; k < H; ++k) {
        h[k] = h[k] * z[k];
        z[k] = z[k] * n[k];
        n[k] = n[k] - z[k];
        h[k] = h[k] + n[k];
    }
}

int GruLayer::Forward() {
    const Blob& in = *bottom_blob_;
    if (in.data_type_ != 4 || top_type_ != 4 || in.channel_ != input_size_ || !activation_func_ ||
        hidden_activation_ != SIGMOID)
        return kStatusNotSupported;
    const int32_t n = in.num_, T = in.height_, H = hidden_size_, I = input_size_;
    if (static_cast<int64_t>(n) * T == 0) return kStatusSuccess;
    if (!in.data_ || !top_blob_->data_ || !status_blob_ || status_blob_->num_ < n || !status_blob_->data_)
        return kStatusNotSupported;
    const float* x = in.data<float>();
    float* y = top_blob_->data<float>();
    for (int32_t b = 0; b < n; ++b) {
        float* h = status_blob_->data<float>() + static_cast<int64_t>(b) * H;
        for (int32_t t = 0; t < T; ++t) {
            const int64_t row = static_cast<int64_t>(b) * T + t;
            Step(x + row * I, h);
            std::memcpy(y + row * H, h, static_cast<size_t>(H) * sizeof(float));
        }
    }
    return kStatusSuccess;
}

int GruLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void GruLayer::SetOutputMem(void* mem) { top_blob_->data_ = mem; }

void GruLayer::Reset() { ClearRecurrentState(status_blob_.get()); }

void GruLayer::VerifyParameter() {
    const char* failed = nullptr;
    if (!use_bias_)
        failed = "use_bias_ == true";
    else if (activation_ != TANH && activation_ != RELU)
        failed = "(activation_ == TANH) || (activation_ == RELU)";
    else if (hidden_activation_ != SIGMOID)
        failed = "hidden_activation_ == SIGMOID";
    else if (bottom_blob_ && bottom_blob_->Width() != 1)
        failed = "bottom_blob_->Width() == 1";
    RecurrentConditionFailed(layer_name_, failed);
}

}  // namespace brevalto
