#include "inference/cpu/InstanceNormLayer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "inference/core/AlignedMemory.h"
#include "inference/core/MemStore.h"
#include "inference/core/ParallelFor.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/TensorLayer.h"
#include "inference/cpu/internal/NormKernels.h"

namespace brevalto {

namespace {

// y * 2^fl truncated toward zero, saturated to the element's range.
template <class T>
T ToFixed(float y, float scale) {
    const float v = y * scale;
    constexpr int32_t hi = std::is_same_v<T, int8_t> ? 127 : 2047;
    constexpr int32_t lo = std::is_same_v<T, int8_t> ? -128 : -2047;
    if (std::isnan(v)) return 0;
    if (v >= static_cast<float>(hi)) return static_cast<T>(hi);
    if (v <= static_cast<float>(lo)) return static_cast<T>(lo);
    return static_cast<T>(static_cast<int32_t>(v));
}

float* AllocFloats(int32_t n) {
    auto* p = static_cast<float*>(alignMalloc(static_cast<uint64_t>(n > 0 ? n : 1) * sizeof(float)));
    if (p) std::memset(p, 0, static_cast<size_t>(n > 0 ? n : 1) * sizeof(float));
    return p;
}

// The output pass of the 32-channel float path on the worker threads: each
// call writes its own pixels from the shared, read-only scales and shifts.
class NormThreadBody32 : public ThreadLoopBody {
public:
    NormThreadBody32(const float* in, float* out, const float* scale, int32_t channels, const float* shift,
                     int32_t relu)
        : in_(in), out_(out), scale_(scale), channels_(channels), shift_(shift), relu_(relu) {}
    void operator()(const Range& range) const override {
        const int64_t first = static_cast<int64_t>(range.start) * channels_;
        kernels::ChannelAffine(in_ + first, out_ + first, range.end - range.start, channels_, scale_, shift_,
                               relu_ != 0);
    }

private:
    const float* in_;
    float* out_;
    const float* scale_;
    int32_t channels_;
    const float* shift_;
    int32_t relu_;
};

}  // namespace

InstanceNormLayer::InstanceNormLayer() : top_blob_(std::make_unique<Blob>()) {}

InstanceNormLayer::~InstanceNormLayer() {
    alignFree(mean_buf_);
    alignFree(inv_buf_);
    alignFree(sum2_buf_);
    alignFree(sqsum2_buf_);
}

int InstanceNormLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    for (int32_t* m : {&eps_exp_, &affine_, &relu_, &gamma_type_, &gamma_fl_, &beta_type_, &beta_fl_, &top_type_,
                       &top_fl_}) {
        if (!NextIntToken(p, *m)) break;
    }
    bottom_blob_name_ = p.NextString();
    top_blob_name_ = p.NextString();
    NextIntToken(p, in_place_);
    eps_ = static_cast<float>(std::pow(10.0, eps_exp_));
    return kStatusSuccess;
}

int InstanceNormLayer::SetParam(const signed char* weights, int& offset, std::shared_ptr<MemStore>& store) {
    bottom_blob_ = FindOutputBlob(*store, bottom_blob_name_);
    if (!bottom_blob_) {
        std::printf("%s can not find layer name = %s !!!\n", layer_name_.c_str(), bottom_blob_name_.c_str());
        std::fflush(stdout);
        return kStatusBlobNotFound;
    }
    offset = 0;
    const int32_t n = bottom_blob_->num_;
    const int32_t c = bottom_blob_->channel_;
    if (affine_) {
        if (gamma_type_ != 4 || beta_type_ != 4) {
            std::printf("%s parameters error: gamma and beta must be float32 (type 4)\n", layer_name_.c_str());
            std::fflush(stdout);
            return kStatusNotSupported;
        }
        auto read = [&](std::unique_ptr<Blob>& blob, int32_t fl) {
            blob = std::make_unique<Blob>();
            if (static_cast<int64_t>(n) * c == 0) {
                blob->SetBlobShape(n, 1, 1, c, 4, fl, 4, kBlobUsagePlanned);
                return true;
            }
            if (blob->Alloc(n, 1, 1, c, 4, fl, 4, kBlobUsagePlanned) != 0) return false;
            const signed char* raw = store->ReadRaw(weights ? weights + offset : nullptr, blob->count_, 4);
            if (!raw) return false;
            std::memcpy(blob->data_, raw, static_cast<size_t>(blob->byte_count_));
            offset += blob->byte_count_;
            return true;
        };
        if (!read(gamma_blob_, gamma_fl_) || !read(beta_blob_, beta_fl_)) {
            std::printf("%s can not read its %d x %d parameters\n", layer_name_.c_str(), n, c);
            std::fflush(stdout);
            return kStatusNotSupported;
        }
    }
    mean_buf_ = AllocFloats(c);
    inv_buf_ = AllocFloats(c);
    sum2_buf_ = AllocFloats(c);
    sqsum2_buf_ = AllocFloats(c);
    if (!mean_buf_ || !inv_buf_ || !sum2_buf_ || !sqsum2_buf_) {
        std::printf("%s: no memory for %d channels\n", layer_name_.c_str(), c);
        std::fflush(stdout);
        return kStatusNotSupported;
    }
    // Parameters of an empty batch cannot serve any channel.
    channels_ = (affine_ && n == 0) ? 0 : c;
    return kStatusSuccess;
}

int InstanceNormLayer::Reshape(std::shared_ptr<MemStore>& store) {
    const Blob& in = *bottom_blob_;
    top_blob_->SetBlobShape(in.num_, in.height_, in.width_, in.channel_, top_type_, top_fl_, in.dims_,
                            kBlobUsagePlanned);
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    return kStatusSuccess;
}

template <class T>
void InstanceNormLayer::Accumulate(const T* q, int64_t from, int64_t to, float scale, float* a, float* b) const {
    const int32_t c = channels_;
    if constexpr (std::is_same_v<T, float>) {
        kernels::ChannelSums(q + from * c, to - from, c, a, b);
        return;
    }
    for (int64_t p = from; p < to; ++p) {
        const T* row = q + p * c;
        for (int32_t k = 0; k < c; ++k) {
            const float v = std::is_same_v<T, float> ? static_cast<float>(row[k]) : static_cast<float>(row[k]) * scale;
            a[k] = a[k] + v;
            b[k] = std::fma(v, v, b[k]);
        }
    }
}

void InstanceNormLayer::Finish(int64_t pixels) {
    const float r = 1.0f / static_cast<float>(pixels);
    const float* gamma = affine_ ? gamma_blob_->data<float>() : nullptr;
    const float* beta = affine_ ? beta_blob_->data<float>() : nullptr;
    for (int32_t k = 0; k < channels_; ++k) {
        float& a = mean_buf_[k];
        float& b = inv_buf_[k];
        a = a * r;
        b = b * r;
        b = 1.0f / std::sqrt(std::fma(-a, a, b + eps_));
        if (affine_) {
            b = gamma[k] * b;
            a = std::fma(-b, a, beta[k]);
        }
    }
}

template <class T>
void InstanceNormLayer::Output(const T* q, T* out, float scale) const {
    const Blob& in = *bottom_blob_;
    const int64_t pixels = static_cast<int64_t>(in.height_) * in.width_;
    const int32_t c = channels_;
    if constexpr (std::is_same_v<T, float>) {
        if (affine_)
            kernels::ChannelAffine(q, out, pixels, c, inv_buf_, mean_buf_, relu_ != 0);
        else
            kernels::ChannelCentre(q, out, pixels, c, mean_buf_, inv_buf_, relu_ != 0);
        return;
    }
    const float out_scale = OutputScale(top_fl_);
    for (int64_t p = 0; p < pixels; ++p) {
        const T* x = q + p * c;
        T* y = out + p * c;
        for (int32_t k = 0; k < c; ++k) {
            const float v = std::is_same_v<T, float> ? static_cast<float>(x[k]) : static_cast<float>(x[k]) * scale;
            float r = affine_ ? std::fma(inv_buf_[k], v, mean_buf_[k]) : (v - mean_buf_[k]) * inv_buf_[k];
            if (relu_ && r < 0.0f) r = 0.0f;
            if constexpr (std::is_same_v<T, float>) {
                y[k] = r;
            } else {
                y[k] = ToFixed<T>(r, out_scale);
            }
        }
    }
}

template <class T>
void InstanceNormLayer::FixedPoint(bool stored_integers) {
    const Blob& in = *bottom_blob_;
    const int64_t pixels = static_cast<int64_t>(in.height_) * in.width_;
    const float scale = stored_integers ? 1.0f : InputScale(in.fl_);
    std::memset(mean_buf_, 0, sizeof(float) * channels_);
    std::memset(inv_buf_, 0, sizeof(float) * channels_);
    Accumulate(in.data<T>(), 0, pixels, scale, mean_buf_, inv_buf_);
    Finish(pixels);
    Output(in.data<T>(), top_blob_->data<T>(), scale);
}

void InstanceNormLayer::forward_float() {
    const Blob& in = *bottom_blob_;
    const int64_t pixels = static_cast<int64_t>(in.height_) * in.width_;
    std::memset(mean_buf_, 0, sizeof(float) * channels_);
    std::memset(inv_buf_, 0, sizeof(float) * channels_);
    Accumulate(in.data<float>(), 0, pixels, 1.0f, mean_buf_, inv_buf_);
    Finish(pixels);
    Output(in.data<float>(), top_blob_->data<float>(), 1.0f);
}

// Channels as vector lanes keep the per-channel order of the general path.
void InstanceNormLayer::forward_float_optimize_n8x() { forward_float(); }
void InstanceNormLayer::forward_float_optimize_n16() { forward_float(); }
void InstanceNormLayer::forward_float_optimize_n16x() { forward_float(); }

void InstanceNormLayer::forward_float_optimize_n32() {
    const Blob& in = *bottom_blob_;
    const int64_t pixels = static_cast<int64_t>(in.height_) * in.width_;
    const int64_t half = pixels / 2;
    for (float* buf : {mean_buf_, inv_buf_, sum2_buf_, sqsum2_buf_}) std::memset(buf, 0, sizeof(float) * channels_);
    const float* x = in.data<float>();
    Accumulate(x, 0, half, 1.0f, mean_buf_, inv_buf_);
    Accumulate(x, half, pixels, 1.0f, sum2_buf_, sqsum2_buf_);
    for (int32_t k = 0; k < channels_; ++k) {
        mean_buf_[k] = mean_buf_[k] + sum2_buf_[k];
        inv_buf_[k] = inv_buf_[k] + sqsum2_buf_[k];
    }
    Finish(pixels);
    if (affine_ && pixels <= INT32_MAX) {
        ParallelForWork(net_, NormThreadBody32(x, top_blob_->data<float>(), inv_buf_, channels_, mean_buf_, relu_),
                        Range(0, static_cast<int>(pixels)), static_cast<double>(pixels) * channels_);
    } else {
        Output(x, top_blob_->data<float>(), 1.0f);
    }
}

void InstanceNormLayer::forward_int16() { FixedPoint<int16_t>(false); }
void InstanceNormLayer::forward_int8() { FixedPoint<int8_t>(false); }
// Integer sums are exact in float, so the order of the vector forms does
// not change them: these give the general path's results.
void InstanceNormLayer::forward_int8_optimize_n8() { FixedPoint<int8_t>(false); }
void InstanceNormLayer::forward_int8_optimize_n8x() { FixedPoint<int8_t>(false); }
void InstanceNormLayer::forward_int8_optimize_n16x() { FixedPoint<int8_t>(false); }
void InstanceNormLayer::forward_int8_optimize_n32() { FixedPoint<int8_t>(false); }
void InstanceNormLayer::forward_int8_optimize_n16() { FixedPoint<int8_t>(true); }

int InstanceNormLayer::Forward() {
    last_path_ = nullptr;
    if (in_place_) top_blob_->data_ = bottom_blob_->data_;
    const Blob& in = *bottom_blob_;
    const int32_t type = in.data_type_;
    if (type != 1 && type != 2 && type != 4) return kStatusSuccess;
    // Results are written in the input's element type; the output must hold
    // them, and the buffers serve the channel count they were made for.
    if (top_type_ != type || in.channel_ != channels_) return kStatusNotSupported;
    const int64_t pixels = static_cast<int64_t>(in.height_) * in.width_;
    if (pixels == 0 || channels_ == 0 || in.num_ == 0) return kStatusSuccess;
    if (!in.data_ || !top_blob_->data_) return kStatusNotSupported;
    const int32_t c = channels_;
    struct Path {
        const char* name;
        void (InstanceNormLayer::*run)();
    } path{nullptr, nullptr};
    if (type == 1) {
        if (c == 32) path = {"forward_int8_optimize_n32", &InstanceNormLayer::forward_int8_optimize_n32};
        else if (c == 16) path = {"forward_int8_optimize_n16", &InstanceNormLayer::forward_int8_optimize_n16};
        else if (c == 8) path = {"forward_int8_optimize_n8", &InstanceNormLayer::forward_int8_optimize_n8};
        else if (c % 16 == 0) path = {"forward_int8_optimize_n16x", &InstanceNormLayer::forward_int8_optimize_n16x};
        else if (c % 8 != 0) path = {"forward_int8", &InstanceNormLayer::forward_int8};
        else path = {"forward_int8_optimize_n8x", &InstanceNormLayer::forward_int8_optimize_n8x};
    } else if (type == 2) {
        path = {"forward_int16", &InstanceNormLayer::forward_int16};
    } else {
        if (c == 32) path = {"forward_float_optimize_n32", &InstanceNormLayer::forward_float_optimize_n32};
        else if (c == 16) path = {"forward_float_optimize_n16", &InstanceNormLayer::forward_float_optimize_n16};
        else if (c % 16 == 0) path = {"forward_float_optimize_n16x", &InstanceNormLayer::forward_float_optimize_n16x};
        else if (c % 8 != 0) path = {"forward_float", &InstanceNormLayer::forward_float};
        else path = {"forward_float_optimize_n8x", &InstanceNormLayer::forward_float_optimize_n8x};
    }
    last_path_ = path.name;
    (this->*path.run)();
    return kStatusSuccess;
}

int InstanceNormLayer::LayerOutputByteNum() { return in_place_ ? 0 : top_blob_->byte_count_; }

void InstanceNormLayer::SetOutputMem(void* mem) {
    if (in_place_) return;
    top_blob_->data_ = mem;
}

bool InstanceNormLayer::inPlace() { return in_place_ != 0; }

void InstanceNormLayer::VerifyParameter() {
    if (gamma_type_ == beta_type_) return;
    std::printf("%s parameters error in %s\n", layer_name_.c_str(), "gamma_type_ == beta_type_");
    std::fflush(stdout);
}

}  // namespace brevalto
