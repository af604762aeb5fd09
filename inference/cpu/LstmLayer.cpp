#include "inference/cpu/LstmLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

LstmLayer::LstmLayer() : top_blob_(std::make_unique<Blob>()) {}

LstmLayer::~LstmLayer() = default;

int LstmLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    ReadRecurrentHead(p, layer_name_, hidden_size_);
    ReadRecurrentFlag(p, use_bias_);
    activation_ = RecurrentActivationCode(p.NextString());
    const std::string gate = p.NextString();
    hidden_activation_ = gate == "sigmoid" ? SIGMOID : (gate == "hard_sigmoid" ? HARD_SIGMOID : 0);
    ReadRecurrentFlag(p, bidirectional_);
    ReadRecurrentOutputNumbers(p, top_type_, top_fl_);
    bottom_blob_name_ = p.NextString();
    top_blob_name_ = p.NextString();
    return kStatusSuccess;
}

int LstmLayer::SetParam(const signed char* weights, int& consumed, std::shared_ptr<MemStore>& store) {
    bottom_blob_ = FindRecurrentInput(*store, bottom_blob_name_);
    if (!bottom_blob_) return kStatusBlobNotFound;
    gate_func_ = RecurrentActivationFor(hidden_activation_);
    cell_func_ = RecurrentActivationFor(activation_);
    const char* problem = nullptr;
    if (!cell_func_ || (activation_ != TANH && activation_ != RELU))
        problem = "the activation is neither tanh nor relu";
    else if (!gate_func_ || (hidden_activation_ != SIGMOID && hidden_activation_ != HARD_SIGMOID))
        problem = "the gate activation is neither sigmoid nor hard_sigmoid";
    else if (hidden_size_ < 1)
        problem = "the hidden size is below 1";
    if (RecurrentProblem(layer_name_, problem)) return kStatusNotSupported;
    input_size_ = bottom_blob_->channel_;
    const int32_t h4 = 4 * hidden_size_;
    int pos = 0;
    auto read = [&](std::unique_ptr<Blob>& blob, int32_t cols, const char* suffix) {
        blob = std::make_unique<Blob>();
        return ReadRecurrentWeights(*store, weights, pos, *blob, h4, cols, layer_name_ + suffix);
    };
    bool ok = read(weight_i_blob_, input_size_, "_weight_i_blob");
    if (ok && bidirectional_) ok = read(weight_i_backward_blob_, input_size_, "_weight_i_backward_blob");
    if (ok) ok = read(weight_h_blob_, hidden_size_, "_weight_h_blob");
    if (ok && bidirectional_) ok = read(weight_h_backward_blob_, hidden_size_, "_weight_h_backward_blob");
    if (ok) ok = read(bias_i_blob_, 1, "_bias_i_blob");
    if (ok && bidirectional_) ok = read(bias_i_backward_blob_, 1, "_bias_i_backward_blob");
    if (!ok) return kStatusNotSupported;
    // Only item 0's forward state carries over: one h and one c.
    status_blob_ = std::make_unique<Blob>();
    status_blob_->name_ = layer_name_ + "_status_blob";
    if (status_blob_->Alloc(1, 1, 1, 2 * hidden_size_, 4, top_fl_, 4, kBlobUsagePlanned) != 0) {
        RecurrentLog("%s: no memory for its state\n", layer_name_.c_str());
        return kStatusNotSupported;
    }
    consumed += pos;
    return kStatusSuccess;
}

int LstmLayer::Reshape(std::shared_ptr<MemStore>& store) {
    const Blob& in = *bottom_blob_;
    const int32_t width = bidirectional_ ? 2 * hidden_size_ : hidden_size_;
    top_blob_->SetBlobShape(in.num_, in.height_, 1, width, top_type_, top_fl_, in.dims_, kBlobUsagePlanned);
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    gates_.assign(static_cast<size_t>(4) * std::max(hidden_size_, 0), 0.0f);
    zero_state_.assign(static_cast<size_t>(2) * std::max(hidden_size_, 0), 0.0f);
    return kStatusSuccess;
}

void LstmLayer::RunDirection(const float* x, int32_t steps, bool backward, float* hc, float* out,
                             int32_t out_stride) {
    const int32_t H = hidden_size_, I = input_size_;
    Blob& wi = backward ? *weight_i_backward_blob_ : *weight_i_blob_;
    Blob& wh = backward ? *weight_h_backward_blob_ : *weight_h_blob_;
    const Blob& bias = backward ? *bias_i_backward_blob_ : *bias_i_blob_;
    float* h = hc;
    float* c = hc + H;
    float* i_gate = gates_.data();
    float* f_gate = i_gate + H;
    float* g = i_gate + 2 * H;
    float* o_gate = i_gate + 3 * H;
    const unsigned uh = static_cast<unsigned>(H);
    for (int32_t s = 0; s < steps; ++s) {
        const int32_t t = backward ? steps - 1 - s : s;
        std::memcpy(gates_.data(), bias.data_, static_cast<size_t>(4) * H * sizeof(float));
        LstmGruSgemm(1, 4 * H, I, const_cast<float*>(x + static_cast<int64_t>(t) * I), wi.data<float>(),
                     gates_.data(), 1.0f, 1.0f);
        LstmGruSgemm(1, 4 * H, H, h, wh.data<float>(), gates_.data(), 1.0f, 1.0f);
        gate_func_(i_gate, uh);
        gate_func_(f_gate, uh);
        gate_func_(o_gate, uh);
        cell_func_(g, uh);
        for (int32_t k = 0; k < H; ++k) {
            c[k] = c[k] * f_gate[k];
            c[k] = std::fma(g[k], i_gate[k], c[k]);
        }
        // The candidate block is free now: it takes the activated cell.
        std::memcpy(g, c, static_cast<size_t>(H) * sizeof(float));
        cell_func_(g, uh);
        float* row = out + static_cast<int64_t>(t) * out_stride;
        for (int32_t k = 0; k < H; ++k) {
            h[k] = o_gate[k] * g[k];
            row[k] = h[k];
        }
    }
}

int LstmLayer::Forward() {
    const Blob& in = *bottom_blob_;
    // The weights were read for input_size_ features and floats are written.
    if (in.data_type_ != 4 || top_type_ != 4 || in.channel_ != input_size_ || !gate_func_ || !cell_func_)
        return kStatusNotSupported;
    const int32_t n = in.num_, T = in.height_, H = hidden_size_;
    if (static_cast<int64_t>(n) * T == 0) return kStatusSuccess;
    if (!in.data_ || !top_blob_->data_ || !status_blob_ || !status_blob_->data_) return kStatusNotSupported;
    const int32_t out_stride = bidirectional_ ? 2 * H : H;
    const float* x = in.data<float>();
    float* y = top_blob_->data<float>();
    for (int32_t b = 0; b < n; ++b) {
        const float* xb = x + static_cast<int64_t>(b) * T * input_size_;
        float* yb = y + static_cast<int64_t>(b) * T * out_stride;
        float* hc = status_blob_->data<float>();
        if (b > 0) {
            std::fill(zero_state_.begin(), zero_state_.end(), 0.0f);
            hc = zero_state_.data();
        }
        RunDirection(xb, T, false, hc, yb, out_stride);
        if (bidirectional_) {
            std::fill(zero_state_.begin(), zero_state_.end(), 0.0f);
            RunDirection(xb, T, true, zero_state_.data(), yb + H, out_stride);
        }
    }
    return kStatusSuccess;
}

int LstmLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void LstmLayer::SetOutputMem(void* mem) { top_blob_->data_ = mem; }

void LstmLayer::Reset() {
    if (status_blob_ && status_blob_->data_)
        std::memset(status_blob_->data_, 0, static_cast<size_t>(2) * hidden_size_ * sizeof(float));
}

void LstmLayer::VerifyParameter() {
    const char* failed = nullptr;
    if (!use_bias_)
        failed = "use_bias_ == true";
    else if (activation_ != TANH && activation_ != RELU)
        failed = "(activation_ == TANH) || (activation_ == RELU)";
    else if (hidden_activation_ != SIGMOID && hidden_activation_ != HARD_SIGMOID)
        failed = "(hidden_activation_ == SIGMOID) || (hidden_activation_ == HARD_SIGMOID)";
    RecurrentConditionFailed(layer_name_, failed);
}

}  // namespace brevalto
