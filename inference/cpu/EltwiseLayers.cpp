#include "inference/cpu/EltwiseLayers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <utility>

#include "inference/core/AlignedMemory.h"
#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/internal/ActivationKernels.h"

namespace brevalto {

namespace {

// The scaled-float sum of two fixed-point values: sb * b + (sa * a) with one
// rounding for the fused step, written as float or requantised to fo.
template <class T>
void FixedSum(T a, T b, float sa, float sb, float so, int32_t top_type, bool relu, void* out, int64_t i) {
    const float v = std::fma(sb, static_cast<float>(b), sa * static_cast<float>(a));
    if (top_type == 4) {
        static_cast<float*>(out)[i] = relu ? std::max(v, 0.0f) : v;
        return;
    }
    const int64_t lo = relu ? 0 : (std::is_same_v<T, int8_t> ? -128 : -2047);
    const int64_t hi = std::is_same_v<T, int8_t> ? 127 : 2047;
    static_cast<T*>(out)[i] = static_cast<T>(std::clamp<int64_t>(align_arm_round_0_5(v * so), lo, hi));
}

template <class T>
void FixedSums(const Blob& a, const Blob& b, Blob& out, int32_t top_type, bool relu) {
    const float sa = InputScale(a.fl_), sb = InputScale(b.fl_), so = OutputScale(out.fl_);
    const T* x = a.data<T>();
    const T* y = b.data<T>();
    for (int64_t i = 0; i < a.count_; ++i) FixedSum(x[i], y[i], sa, sb, so, top_type, relu, out.data_, i);
}

}  // namespace

TwoInputLayer::TwoInputLayer(bool relu) : top_blob_(std::make_unique<Blob>()), relu_(relu) {}

int TwoInputLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    bottom_blob_names_.push_back(p.NextString());
    bottom_blob_names_.push_back(p.NextString());
    top_blob_name_ = p.NextString();
    int32_t relu = relu_ ? 1 : 0;
    if (NextIntToken(p, top_type_) && NextIntToken(p, fl_layer_out_) && NextIntToken(p, relu)) relu_ = relu != 0;
    return kStatusSuccess;
}

int TwoInputLayer::SetParam(std::shared_ptr<MemStore>& store) {
    bottom_blobs_.assign(bottom_blob_names_.size(), nullptr);
    bool constant = true;
    for (size_t i = 0; i < bottom_blob_names_.size(); ++i) {
        bottom_blobs_[i] = FindOutputBlob(*store, bottom_blob_names_[i]);
        if (!bottom_blobs_[i]) {
            std::printf("Can not find layer name = %s !!!\n", bottom_blob_names_[i].c_str());
            std::fflush(stdout);
            return kStatusBlobNotFound;
        }
        constant = constant && bottom_blobs_[i]->usage_ == kBlobUsageShapeInfer;
    }
    if (ShapeInferWhenConstant()) SetShapeInferOp(constant);
    // What the line alone decides.
    if (!KnownType(top_type_) || (FloatOnly() && top_type_ != 4)) {
        std::printf("%s parameters error: output type %d cannot be written\n", layer_name_.c_str(), top_type_);
        std::fflush(stdout);
        return kStatusNotSupported;
    }
    return kStatusSuccess;
}

const char* TwoInputLayer::ShapeProblem() const {
    const Blob& a = *bottom_blobs_[0];
    const Blob& b = *bottom_blobs_[1];
    if (a.data_type_ != b.data_type_) return "inputs of different element types";
    if (!KnownType(a.data_type_)) return "input element type is not 1, 2 or 4";
    if (FloatOnly() && a.data_type_ != 4) return "fixed-point inputs are not computed";
    if (top_type_ != 4 && top_type_ != a.data_type_) return "output type is neither the inputs' nor float";
    if (!ShapeFits(a.num_, a.height_, a.width_, a.channel_, 4) || !ShapeFits(b.num_, b.height_, b.width_, b.channel_, 4))
        return "input has a negative extent or more than 2^31 bytes";
    if (PerChannel()) {
        if (b.num_ != a.num_ || b.channel_ != a.channel_ || b.height_ != 1 || b.width_ != 1)
            return "second input is not N x 1 x 1 x C of the first";
    } else if (a.count_ != b.count_) {
        return "inputs of different element counts";
    }
    return nullptr;
}

int TwoInputLayer::Reshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[OutputKey() + "_output"] = top_blob_.get();
    if (bottom_blobs_.size() != 2) return RefuseShape("needs two inputs", top_blob_.get());
    if (const char* problem = ShapeProblem()) return RefuseShape(problem, top_blob_.get());
    const Blob& a = *bottom_blobs_[0];
    const BlobUsage usage = ShapeInferOp() ? kBlobUsageShapeInfer : kBlobUsagePlanned;
    top_blob_->SetBlobShape(a.num_, a.height_, a.width_, a.channel_, top_type_, fl_layer_out_, a.dims_, usage);
    refused_ = false;
    if (ShapeInferOp()) return Forward();
    return kStatusSuccess;
}

int TwoInputLayer::Forward() {
    if (bottom_blobs_.size() != 2) return kStatusNotSupported;
    const int rc = CheckRunnable(*top_blob_, {bottom_blobs_[0], bottom_blobs_[1]});
    return rc == kCompute ? Compute() : rc;
}

int TwoInputLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void TwoInputLayer::SetOutputMem(void* mem) {
    if (!top_blob_->owns_data_) top_blob_->data_ = mem;
}

void TwoInputLayer::VerifyParameter() {
    const bool fusion = !FloatOnly();
    const Blob* a = bottom_blobs_.size() == 2 ? bottom_blobs_[0] : nullptr;
    const Blob* b = bottom_blobs_.size() == 2 ? bottom_blobs_[1] : nullptr;
    const std::pair<bool, const char*> checks[] = {
        {fusion ? KnownType(top_type_) : top_type_ == 4,
         fusion ? "top_type_ == 1 || top_type_ == 2 || top_type_ == 4" : "top_type_ == 4"},
        {!layer_name_.empty(), "layer_name_.size() != 0"},
        {!top_blob_name_.empty(), "top_blob_name_.size() != 0"},
        {bottom_blob_names_.size() == 2, "bottom_blob_names_.size() == 2"},
        {!PerChannel() || (a && b), "bottom_blobs_.size() == 2"},
        {!PerChannel() || !a || a->Num() == b->Num(), "bottom_blobs_[0]->Num() == bottom_blobs_[1]->Num()"},
        {!PerChannel() || !a || a->Channel() == b->Channel(), "bottom_blobs_[0]->Channel() == bottom_blobs_[1]->Channel()"},
        {!PerChannel() || !b || b->Height() == 1, "bottom_blobs_[1]->Height() == 1"},
        {!PerChannel() || !b || b->Width() == 1, "bottom_blobs_[1]->Width() == 1"},
        {!PerChannel() || !fusion || top_type_ == 4 || fl_layer_out_ != 0, "fl_layer_out_ != 0"},
    };
    PrintFirstFailed(layer_name_, checks);
}

void EltwiseLayer::VerifyParameter() {
    const bool ok = KnownType(top_type_) && !layer_name_.empty() && !top_blob_name_.empty() &&
                    bottom_blob_names_.size() == 2 && (top_type_ == 4 || fl_layer_out_ != 0);
    if (!ok) {
        std::printf("%s parameters error.\ntop = %d\n", layer_name_.c_str(), top_type_);
        std::fflush(stdout);
    }
}

int EltwiseLayer::Compute() {
    if (bottom_blobs_[0]->data_type_ == top_blob_->data_type_) {
        const int rc = forward_eltwise_add();
        if (rc != kStatusNotSupported) return rc;
    }
    forward_eltwise_add_x86();
    return kStatusSuccess;
}

int EltwiseLayer::forward_eltwise_add() {
    const Blob& a = *bottom_blobs_[0];
    const Blob& b = *bottom_blobs_[1];
    const int n = a.count_;
    switch (a.data_type_) {
        case 1:
            if (n % 8 != 0) return kStatusNotSupported;
            kernels::AddInt8(a.data<int8_t>(), b.data<int8_t>(), top_blob_->data<int8_t>(), n, a.fl_, b.fl_,
                             top_blob_->fl_, relu_);
            return kStatusSuccess;
        case 2:
            if (n % 8 != 0) return kStatusNotSupported;
            kernels::AddInt16(a.data<int16_t>(), b.data<int16_t>(), top_blob_->data<int16_t>(), n, a.fl_, b.fl_,
                              top_blob_->fl_, relu_);
            return kStatusSuccess;
        case 4:
            kernels::AddFloat(a.data<float>(), b.data<float>(), top_blob_->data<float>(), n, relu_);
            return kStatusSuccess;
        default:
            return kStatusNotSupported;
    }
}

int EltwiseLayer::forward_eltwise_add_x86() {
    const Blob& a = *bottom_blobs_[0];
    const Blob& b = *bottom_blobs_[1];
    switch (a.data_type_) {
        case 1: FixedSums<int8_t>(a, b, *top_blob_, top_type_, relu_); break;
        case 2: FixedSums<int16_t>(a, b, *top_blob_, top_type_, relu_); break;
        case 4: kernels::AddFloatPortable(a.data<float>(), b.data<float>(), top_blob_->data<float>(), a.count_, relu_); break;
        default: break;
    }
    return kStatusSuccess;
}

int EltwiseProdLayer::Compute() {
    const float* a = bottom_blobs_[0]->data<float>();
    const float* b = bottom_blobs_[1]->data<float>();
    float* out = top_blob_->data<float>();
    for (int i = 0; i < top_blob_->count_; ++i) {
        const float p = a[i] * b[i];
        out[i] = relu_ && p < 0.0f ? 0.0f : p;
    }
    return kStatusSuccess;
}

namespace {

// Calls f(first-input offset, second-input offset, channels) for every pixel.
template <class F>
void ForEachPixel(const Blob& x, F f) {
    const int64_t pixels = static_cast<int64_t>(x.height_) * x.width_;
    const int64_t c = x.channel_;
    for (int64_t n = 0; n < x.num_; ++n)
        for (int64_t p = 0; p < pixels; ++p) f((n * pixels + p) * c, n * c, c);
}

}  // namespace

int FusionLayer::forward_fusion() {
    const Blob& x = *bottom_blobs_[0];
    const Blob& y = *bottom_blobs_[1];
    Blob& out = *top_blob_;
    const bool relu = relu_;
    const int32_t type = top_type_;
    switch (x.data_type_) {
        case 4:
            ForEachPixel(x, [&](int64_t at, int64_t yat, int64_t c) {
                kernels::AddFloat(x.data<float>() + at, y.data<float>() + yat, out.data<float>() + at,
                                  static_cast<int>(c), relu);
            });
            break;
        case 1:
        case 2: {
            const float sx = InputScale(x.fl_), sy = InputScale(y.fl_), so = OutputScale(out.fl_);
            ForEachPixel(x, [&](int64_t at, int64_t yat, int64_t c) {
                for (int64_t k = 0; k < c; ++k) {
                    if (x.data_type_ == 1)
                        FixedSum(x.data<int8_t>()[at + k], y.data<int8_t>()[yat + k], sx, sy, so, type, relu, out.data_,
                                 at + k);
                    else
                        FixedSum(x.data<int16_t>()[at + k], y.data<int16_t>()[yat + k], sx, sy, so, type, relu,
                                 out.data_, at + k);
                }
            });
            break;
        }
        default:
            break;
    }
    return kStatusSuccess;
}

int SEScaleLayer::Compute() {
    const Blob& x = *bottom_blobs_[0];
    const float* s = bottom_blobs_[1]->data<float>();
    const float* in = x.data<float>();
    float* out = top_blob_->data<float>();
    const int64_t pixels = static_cast<int64_t>(x.height_) * x.width_;
    const int64_t c = x.channel_;
    if (pixels <= 0 || c <= 0) return kStatusSuccess;
    for (int64_t n = 0; n < x.num_; ++n)
        kernels::ScaleChannels(in + n * pixels * c, s + n * c, out + n * pixels * c, static_cast<int>(pixels),
                               static_cast<int>(c), relu_);
    return kStatusSuccess;
}

}  // namespace brevalto
