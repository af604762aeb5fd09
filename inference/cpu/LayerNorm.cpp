#include "inference/cpu/LayerNorm.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "inference/core/CpuFeatures.h"
#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/FastMath.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

namespace {

enum class SumOrder { kSerial, kBlocks8, kEvenOdd };

// Sum and sum of squares of L values `stride` apart in the given order.
void GroupSums(const float* x, int64_t length, int64_t stride, SumOrder order, float& s, float& q) {
    s = 0.0f;
    q = 0.0f;
    int64_t i = 0;
    if (order == SumOrder::kBlocks8 && length >= 8) {
        float a[4] = {}, b[4] = {}, qa[4] = {}, qb[4] = {};
        for (; i + 8 <= length; i += 8) {
            for (int l = 0; l < 4; ++l) {
                const float u = x[i + l], v = x[i + 4 + l];
                a[l] = a[l] + u;
                b[l] = b[l] + v;
                qa[l] = std::fma(u, u, qa[l]);
                qb[l] = std::fma(v, v, qb[l]);
            }
        }
        for (int l = 0; l < 4; ++l) {
            a[l] = a[l] + b[l];
            qa[l] = qa[l] + qb[l];
        }
        s = (a[0] + a[2]) + (a[1] + a[3]);
        q = (qa[0] + qa[2]) + (qa[1] + qa[3]);
    } else if (order == SumOrder::kEvenOdd && length >= 2) {
        float se = 0, qe = 0, so = 0, qo = 0;
        for (; i + 2 <= length; i += 2) {
            const float u = x[i * stride], v = x[(i + 1) * stride];
            se = se + u;
            qe = std::fma(u, u, qe);
            so = so + v;
            qo = std::fma(v, v, qo);
        }
        s = so + se;
        q = qo + qe;
    }
    for (; i < length; ++i) {
        const float v = x[i * stride];
        s = s + v;
        q = std::fma(v, v, q);
    }
}

// The plain routine's normalisation of one group.
void NormalizeGroup(const float* x, float* y, int64_t length, int64_t stride, SumOrder order, float eps,
                    const float* gamma, const float* beta) {
    if (length == 0) return;
    float s, q;
    GroupSums(x, length, stride, order, s, q);
    const float r = 1.0f / static_cast<float>(length);
    const float mean = s * r;
    const float inv = 1.0f / std::sqrt(std::fma(-mean, mean, std::fma(q, r, eps)));
    for (int64_t i = 0; i < length; ++i) {
        const float d = x[i * stride] - mean;
        y[i * stride] = gamma ? std::fma(d * gamma[i], inv, beta[i]) : d * inv;
    }
}

}  // namespace

namespace kernels {

void LayerNormLanesPortable(const float* x, float* y, int lanes, int64_t length, int64_t stride, float eps,
                            const float* gamma, const float* beta) {
    if (length == 0) return;
    const float r = 1.0f / static_cast<float>(length);
    const float neg = -r;
    for (int c = 0; c < lanes; ++c) {
        float s = 0.0f, q = 0.0f;
        for (int64_t i = 0; i < length; ++i) {
            const float v = x[c + i * stride];
            s = s + v;
            q = std::fma(v, v, q);
        }
        const float m = s * neg;  // the negated mean
        const float d = std::sqrt(std::fma(-m, m, std::fma(q, r, eps)));
        float inv = fastmath::RecipEstimate(d);
        inv = fastmath::RecipRefine(inv, d);
        inv = fastmath::RecipRefine(inv, d);
        for (int64_t i = 0; i < length; ++i) {
            const float t = inv * (x[c + i * stride] + m);
            y[c + i * stride] = gamma ? std::fma(t, gamma[i], beta[i]) : std::fma(t, 1.0f, 0.0f);
        }
    }
}

#if !defined(CALV_X86_KERNELS)
void LayerNormLanesAvx2(const float* x, float* y, int lanes, int64_t length, int64_t stride, float eps,
                        const float* gamma, const float* beta) {
    LayerNormLanesPortable(x, y, lanes, length, stride, eps, gamma, beta);
}
#endif

namespace {
using LanesFn = void (*)(const float*, float*, int, int64_t, int64_t, float, const float*, const float*);
#if defined(CALV_X86_KERNELS)
const LanesFn kLanesFast = CpuHasAvx2Fma() ? &LayerNormLanesAvx2 : nullptr;
#else
const LanesFn kLanesFast = nullptr;
#endif
}  // namespace

void LayerNormLanes(const float* x, float* y, int lanes, int64_t length, int64_t stride, float eps,
                    const float* gamma, const float* beta) {
    pickKernel(kLanesFast, &LayerNormLanesPortable)(x, y, lanes, length, stride, eps, gamma, beta);
}

}  // namespace kernels

LayerNorm::LayerNorm() : top_blob_(std::make_unique<Blob>()) {}

LayerNorm::~LayerNorm() = default;

int LayerNorm::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    int32_t unused = 0, affine = affine_ ? 1 : 0;
    int32_t* numbers[] = {&axes_, &unused, &affine, &gamma_type_, &gamma_fl_, &beta_type_, &beta_fl_, &top_type_,
                          &top_fl_};
    for (int32_t* m : numbers)
        if (!NextIntToken(p, *m)) break;
    affine_ = affine != 0;
    bottom_blob_name_ = p.NextString();
    top_blob_name_ = p.NextString();
    return kStatusSuccess;
}

int LayerNorm::SetParam(const signed char* weights, int& offset, std::shared_ptr<MemStore>& store) {
    bottom_blob_ = FindOutputBlob(*store, bottom_blob_name_);
    if (!bottom_blob_) {
        std::printf("LayerNorm layer \"%s\" can not find bottom layer with name \"%s\"\n", layer_name_.c_str(),
                    bottom_blob_name_.c_str());
        std::fflush(stdout);
        return kStatusBlobNotFound;
    }
    const Blob& in = *bottom_blob_;
    bottom_num_ = in.num_;
    bottom_height_ = in.height_;
    bottom_width_ = in.width_;
    bottom_channel_ = in.channel_;
    bottom_dims_ = in.dims_;
    const char* problem = nullptr;
    if (top_type_ != 4)
        problem = "the output must be float32 (type 4)";
    else if (affine_ && (gamma_type_ != 4 || beta_type_ != 4))
        problem = "gamma and beta must be float32 (type 4)";
    if (problem) {
        std::printf("%s parameters error: %s\n", layer_name_.c_str(), problem);
        std::fflush(stdout);
        return kStatusNotSupported;
    }
    gamma_blob_ = std::make_unique<Blob>();
    beta_blob_ = std::make_unique<Blob>();
    const int32_t H = in.height_, W = in.width_, C = in.channel_;
    int32_t shape[3] = {0, 0, 0};  // height, width, channel of gamma and beta
    switch (affine_ ? axes_ : 0) {
        case 1: shape[0] = 1, shape[1] = 1, shape[2] = C; break;
        case 2: shape[0] = 1, shape[1] = W, shape[2] = 1; break;
        case 3: shape[0] = 1, shape[1] = W, shape[2] = C; break;
        case 4: shape[0] = H, shape[1] = 1, shape[2] = 1; break;
        case 7: shape[0] = H, shape[1] = W, shape[2] = C; break;
        default: break;
    }
    const int64_t k = static_cast<int64_t>(shape[0]) * shape[1] * shape[2];
    if (k > (INT32_MAX - 2) / 8) {
        std::printf("%s parameters error: %lld gamma values cannot be held\n", layer_name_.c_str(),
                    static_cast<long long>(k));
        std::fflush(stdout);
        return kStatusNotSupported;
    }
    if (k > 0) {
        if (gamma_blob_->Alloc(1, shape[0], shape[1], shape[2], 4, gamma_fl_, 4, kBlobUsagePlanned) != 0 ||
            beta_blob_->Alloc(1, shape[0], shape[1], shape[2], 4, beta_fl_, 4, kBlobUsagePlanned) != 0) {
            std::printf("%s: no memory for %lld gamma values\n", layer_name_.c_str(), static_cast<long long>(k));
            std::fflush(stdout);
            return kStatusNotSupported;
        }
    } else {
        gamma_blob_->SetBlobShape(0, 0, 0, 0, 4, 0, 4, kBlobUsagePlanned);
        beta_blob_->SetBlobShape(0, 0, 0, 0, 4, 0, 4, kBlobUsagePlanned);
    }
    const int count = static_cast<int>(2 * k + 2);
    Blob decoded;
    const void* values = weights ? store->getWeight(decoded, weights, count, 4) : nullptr;
    const int bytes = weights ? store->getWeightOffset(weights, count, 4) : 0;
    if (!values || bytes <= 0) {
        std::printf("%s can not read its %d parameter values\n", layer_name_.c_str(), count);
        std::fflush(stdout);
        return kStatusNotSupported;
    }
    const float* v = static_cast<const float*>(values);
    std::memcpy(&eps_, v + 1, sizeof eps_);
    if (k > 0) {
        std::memcpy(gamma_blob_->data_, v + 2, static_cast<size_t>(k) * sizeof(float));
        std::memcpy(beta_blob_->data_, v + 2 + k, static_cast<size_t>(k) * sizeof(float));
    }
    offset = bytes;
    gamma_data_ = gamma_blob_->data<float>();
    beta_data_ = beta_blob_->data<float>();
    return kStatusSuccess;
}

int LayerNorm::Reshape(std::shared_ptr<MemStore>& store) {
    const Blob& in = *bottom_blob_;
    bottom_num_ = in.num_;
    bottom_height_ = in.height_;
    bottom_width_ = in.width_;
    bottom_channel_ = in.channel_;
    bottom_dims_ = in.dims_;
    top_blob_->SetBlobShape(in.num_, in.height_, in.width_, in.channel_, top_type_, top_fl_, in.dims_,
                            kBlobUsagePlanned);
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    return kStatusSuccess;
}

int64_t LayerNorm::NeededParams() const {
    const int64_t H = bottom_height_, W = bottom_width_, C = bottom_channel_;
    switch (axes_) {
        case 1: return C;
        case 2: return W;
        case 3: return W * C;
        case 4: return H;
        case 7: return H * W * C;
        default: return 0;
    }
}

void LayerNorm::forward_float_HWC() {
    const int64_t image = static_cast<int64_t>(bottom_height_) * bottom_width_ * bottom_channel_;
    const float* x = bottom_blob_->data<float>();
    float* y = top_blob_->data<float>();
    const float* g = affine_ ? gamma_data_ : nullptr;
    for (int64_t n = 0; n < bottom_num_; ++n)
        for (int64_t o = 0; o < outer_; ++o) {
            const int64_t base = n * image + o * inner_;
            NormalizeGroup(x + base, y + base, inner_, 1, SumOrder::kBlocks8, eps_, g, beta_data_);
        }
}

void LayerNorm::forward_float_W() {
    const int64_t H = bottom_height_, W = bottom_width_, C = bottom_channel_;
    const float* x = bottom_blob_->data<float>();
    float* y = top_blob_->data<float>();
    const float* g = affine_ ? gamma_data_ : nullptr;
    const SumOrder order = C == 1 ? SumOrder::kBlocks8 : SumOrder::kSerial;
    for (int64_t n = 0; n < bottom_num_; ++n)
        for (int64_t h = 0; h < H; ++h)
            for (int64_t c = 0; c < C; ++c) {
                const int64_t base = ((n * H + h) * W) * C + c;
                NormalizeGroup(x + base, y + base, W, C, order, eps_, g, beta_data_);
            }
}

void LayerNorm::forward_float_H() {
    const int64_t H = bottom_height_, W = bottom_width_, C = bottom_channel_;
    const float* x = bottom_blob_->data<float>();
    float* y = top_blob_->data<float>();
    const float* g = affine_ ? gamma_data_ : nullptr;
    for (int64_t n = 0; n < bottom_num_; ++n)
        for (int64_t w = 0; w < W; ++w)
            for (int64_t c = 0; c < C; ++c) {
                const int64_t base = n * H * W * C + w * C + c;
                NormalizeGroup(x + base, y + base, H, W * C, SumOrder::kEvenOdd, eps_, g, beta_data_);
            }
}

void LayerNorm::LaneRoutine(int64_t groups, int64_t group_step, int64_t length, int64_t stride) {
    const int64_t image = static_cast<int64_t>(bottom_height_) * bottom_width_ * bottom_channel_;
    const float* x = bottom_blob_->data<float>();
    float* y = top_blob_->data<float>();
    const float* g = affine_ ? gamma_data_ : nullptr;
    for (int64_t n = 0; n < bottom_num_; ++n)
        for (int64_t k = 0; k < groups; ++k) {
            const int64_t base = n * image + k * group_step;
            kernels::LayerNormLanes(x + base, y + base, bottom_channel_, length, stride, eps_, g, beta_data_);
        }
}

// Width groups: per image row, the C channels as lanes over W values.
void LayerNorm::forward_float_optimize_W_n16x() {
    LaneRoutine(bottom_height_, static_cast<int64_t>(bottom_width_) * bottom_channel_, bottom_width_, bottom_channel_);
}
void LayerNorm::forward_float_optimize_W_n4x() { forward_float_optimize_W_n16x(); }

// Height groups: per image column, the C channels as lanes over H values.
void LayerNorm::forward_float_optimize_H_n16x() {
    LaneRoutine(bottom_width_, bottom_channel_, bottom_height_, static_cast<int64_t>(bottom_width_) * bottom_channel_);
}
void LayerNorm::forward_float_optimize_H_n4x() { forward_float_optimize_H_n16x(); }

int LayerNorm::Forward() {
    last_path_ = nullptr;
    const Blob& in = *bottom_blob_;
    // Float in and out only; gamma and beta must cover the current groups.
    if (top_type_ != 4 || in.data_type_ != 4) return kStatusNotSupported;
    if (affine_ && gamma_blob_ && NeededParams() != gamma_blob_->count_) return kStatusNotSupported;
    const int64_t count = static_cast<int64_t>(bottom_num_) * bottom_height_ * bottom_width_ * bottom_channel_;
    if (count == 0) return kStatusSuccess;
    if (!in.data_ || !top_blob_->data_) return kStatusNotSupported;
    const int32_t H = bottom_height_, W = bottom_width_, C = bottom_channel_;
    struct Path {
        const char* name;
        void (LayerNorm::*run)();
    } path{nullptr, nullptr};
    switch (axes_) {
        case 1: outer_ = H * W, inner_ = C; path = {"forward_float_HWC", &LayerNorm::forward_float_HWC}; break;
        case 3: outer_ = H, inner_ = W * C; path = {"forward_float_HWC", &LayerNorm::forward_float_HWC}; break;
        case 7: outer_ = 1, inner_ = H * W * C; path = {"forward_float_HWC", &LayerNorm::forward_float_HWC}; break;
        case 2:
            if (C % 16 == 0) path = {"forward_float_optimize_W_n16x", &LayerNorm::forward_float_optimize_W_n16x};
            else if (C % 4 != 0) path = {"forward_float_W", &LayerNorm::forward_float_W};
            else path = {"forward_float_optimize_W_n4x", &LayerNorm::forward_float_optimize_W_n4x};
            break;
        case 4:
            if (C % 16 == 0) path = {"forward_float_optimize_H_n16x", &LayerNorm::forward_float_optimize_H_n16x};
            else if (C % 4 != 0) path = {"forward_float_H", &LayerNorm::forward_float_H};
            else path = {"forward_float_optimize_H_n4x", &LayerNorm::forward_float_optimize_H_n4x};
            break;
        default: return kStatusSuccess;
    }
    last_path_ = path.name;
    (this->*path.run)();
    return kStatusSuccess;
}

int LayerNorm::LayerOutputByteNum() { return top_blob_->byte_count_; }

void LayerNorm::SetOutputMem(void* mem) { top_blob_->data_ = mem; }

void LayerNorm::VerifyParameter() {
    if (gamma_type_ == beta_type_) return;
    std::printf("%s parameters error in %s\n", layer_name_.c_str(), "gamma_type_ == beta_type_");
    std::fflush(stdout);
}

}  // namespace brevalto
