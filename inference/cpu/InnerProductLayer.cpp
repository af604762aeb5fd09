#include "inference/cpu/InnerProductLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "inference/core/LayerRegistry.h"
#include "inference/core/MemStore.h"
#include "inference/core/ParallelFor.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/conv/Conv2DLayer.h"
#include "inference/cpu/conv/GemmFloatKernels.h"

namespace brevalto {

namespace {

enum Product { kNone = 0, kFloat, kInt16, kInt8, kDequantised };

// A float product over padded 16-column panels, split over rows, or for a
// single row over its panels: one row's columns are independent, and a
// one-row product is what a fully connected layer usually is.
class FloatProductBody : public ThreadLoopBody {
public:
    FloatProductBody(const float* X, float* out, const float* W, const float* bias, int relu, int M, int K, int N)
        : X_(X), out_(out), W_(W), bias_(bias), relu_(relu), M_(M), K_(K), N_(N) {}
    int Units() const { return M_ == 1 ? (N_ + 15) / 16 : M_; }
    void operator()(const Range& r) const override {
        if (M_ == 1) {
            const int c0 = r.start * 16, c1 = std::min(N_, r.end * 16);
            forward_float_n16x_padded(X_, out_ + c0, W_ + r.start * PaddedPanelSize(K_, 16), bias_ + c0, 0, relu_, 1,
                                      K_, c1 - c0, 0, 0, 0);
        } else {
            forward_float_n16x_padded(X_ + int64_t{r.start} * K_, out_ + int64_t{r.start} * N_, W_, bias_, 0, relu_,
                                      r.end - r.start, K_, N_, 0, 0, 0);
        }
    }

private:
    const float* X_;
    float* out_;
    const float* W_;
    const float* bias_;
    int relu_, M_, K_, N_;
};

}  // namespace

InnerProductLayer::InnerProductLayer()
    : weight_blob_(std::make_unique<Blob>()), bias_blob_(std::make_unique<Blob>()),
      bias_int_blob_(std::make_unique<Blob>()), bottom_float_blob_(std::make_unique<Blob>()),
      top_blob_(std::make_unique<Blob>()), matrix_(std::make_unique<RistrettoMatrix>()),
      packed_weight_blob_(std::make_unique<Blob>()) {
    matrix_->init();
}

InnerProductLayer::~InnerProductLayer() {
    Unregister();
    matrix_->release();
}

void InnerProductLayer::Unregister() {
    // The store must not keep pointers to the blobs this layer frees.
    auto store = registered_in_.lock();
    if (!store) return;
    for (const auto& [name, blob] : {std::pair<std::string, Blob*>{layer_name_ + "_weight_blob", weight_blob_.get()},
                                     {layer_name_ + "_bias_blob", bias_blob_.get()}}) {
        auto it = store->blobs_.find(name);
        if (it != store->blobs_.end() && it->second == blob) store->blobs_.erase(it);
    }
}

int InnerProductLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    int32_t v[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int32_t& x : v) NextIntToken(p, x);
    num_kernel_ = v[0];
    use_bias_ = v[1] != 0;
    relu_ = v[2] != 0;
    weight_type_ = v[3];
    weight_fl_ = v[4];
    bias_type_ = v[5];
    bias_fl_ = v[6];
    top_type_ = v[7];
    top_fl_ = v[8];
    bottom_blob_name_ = p.NextString();
    top_blob_name_ = p.NextString();
    if (top_blob_name_ != layer_name_) {
        std::printf("ERROR!! layer_name top_name should same %s, %s!!\n", layer_name_.c_str(), top_blob_name_.c_str());
        top_blob_name_ = layer_name_;
    }
    return 0;
}

bool InnerProductLayer::CheckConvReplace(std::shared_ptr<MemStore>& store) {
    bottom_blob_ = FindOutputBlob(*store, bottom_blob_name_);
    return bottom_blob_ && bottom_blob_->data_type_ == top_type_ && bottom_blob_->num_ == 1 &&
           bottom_blob_->height_ == 1 && bottom_blob_->width_ == 1;
}

int InnerProductLayer::Product() const {
    const int in = bottom_type_, w = weight_type_, out = top_type_;
    if (w == 4 && out == 4) return in == 4 ? kFloat : ((in == 1 || in == 2) ? kDequantised : kNone);
    if (in == 2 && w == 2 && out == 2) return kInt16;
    if (in == 1 && w == 1 && out == 1) return kInt8;
    return kNone;
}

int InnerProductLayer::SetParam(const signed char* data, int& consumed, std::shared_ptr<MemStore>& store) {
    const char* name = layer_name_.c_str();
    bottom_blob_ = FindOutputBlob(*store, bottom_blob_name_);
    if (!bottom_blob_) {
        std::printf("%s InnerProduct bottom error name = %s\n", name, bottom_blob_name_.c_str());
        return 3;
    }
    bottom_type_ = bottom_blob_->data_type_;
    const int64_t K64 = int64_t{bottom_blob_->height_} * bottom_blob_->width_ * bottom_blob_->channel_;
    const int64_t count64 = K64 * num_kernel_;
    if (num_kernel_ < 1 || K64 < 1 || count64 > std::numeric_limits<int32_t>::max() / 4) {
        std::printf("%s InnerProduct cannot hold %d outputs of depth %lld\n", name, num_kernel_,
                    static_cast<long long>(K64));
        return 2;
    }
    const int product = Product();
    if (product == kNone) {
        std::printf("%s InnerProduct has no product for input %d, weights %d, output %d\n", name, bottom_type_,
                    weight_type_, top_type_);
        return 2;
    }
    const bool float_weights = weight_type_ == 4;
    if (use_bias_ && (float_weights ? bias_type_ != 4 : (bias_type_ != 1 && bias_type_ != 2 && bias_type_ != 4))) {
        std::printf("%s InnerProduct cannot add a bias of type %d to weights of type %d\n", name, bias_type_,
                    weight_type_);
        return 2;
    }
    if (!data) {
        std::printf("%s InnerProduct has no weight data\n", name);
        return 1;
    }
    const int K = static_cast<int>(K64), count = static_cast<int>(count64);
    Unregister();
    if (const int r = weight_blob_->Alloc(num_kernel_, 1, 1, K, weight_type_, weight_fl_, 4, kBlobUsagePlanned))
        return r;
    if (weight_type_ == 1) {
        std::memcpy(weight_blob_->data_, data, static_cast<size_t>(count));
    } else {
        Blob scratch;
        const void* src = store->getWeight(scratch, data, count, weight_type_);
        if (!src) return 1;
        std::memcpy(weight_blob_->data_, src, static_cast<size_t>(count) * weight_type_);
    }
    store->blobs_[layer_name_ + "_weight_blob"] = weight_blob_.get();
    registered_in_ = store;
    const int weight_bytes = store->getWeightOffset(data, count, weight_type_);
    if (use_bias_) {
        if (const int r = bias_blob_->Alloc(num_kernel_, 1, 1, 1, bias_type_, bias_fl_, 4, kBlobUsagePlanned)) return r;
        std::memcpy(bias_blob_->data_, data + weight_bytes, static_cast<size_t>(num_kernel_) * bias_type_);
        store->blobs_[layer_name_ + "_bias_blob"] = bias_blob_.get();
        if (!float_weights) {
            if (const int r = bias_int_blob_->Alloc(num_kernel_, 1, 1, 1, 4, bias_fl_, 4, kBlobUsagePlanned)) return r;
            const int t = weight_fl_ + bottom_blob_->fl_ - bias_fl_;
            int32_t* out = bias_int_blob_->data<int32_t>();
            for (int i = 0; i < num_kernel_; ++i) {
                int64_t v;
                if (bias_type_ == 4) {
                    int32_t stored;
                    std::memcpy(&stored, static_cast<const char*>(bias_blob_->data_) + 4 * i, 4);
                    // In float, truncated toward zero; values past int32 saturate.
                    const double f = std::trunc(static_cast<double>(static_cast<float>(stored) *
                                                                    std::ldexp(1.0f, t)));
                    v = f >= 2147483647.0 ? INT32_MAX : (f <= -2147483648.0 ? INT32_MIN : static_cast<int64_t>(f));
                } else {
                    int64_t stored;
                    if (bias_type_ == 1) {
                        stored = bias_blob_->data<int8_t>()[i];
                    } else {
                        int16_t s16;
                        std::memcpy(&s16, static_cast<const char*>(bias_blob_->data_) + 2 * i, 2);
                        stored = s16;
                    }
                    v = t > 0 ? (t >= 32 ? (stored > 0 ? INT32_MAX : (stored < 0 ? INT32_MIN : 0)) : stored * (int64_t{1} << t))
                              : (-t >= 63 ? (stored < 0 ? -1 : 0) : stored >> -t);
                }
                out[i] = static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
            }
        }
    }
    if (float_weights) {
        float_bias_.assign(static_cast<size_t>(num_kernel_), 0.0f);
        if (use_bias_) std::memcpy(float_bias_.data(), bias_blob_->data_, float_bias_.size() * 4);
        packed_weight_blob_->free();
        const int64_t packed = PaddedPanelSize(K, num_kernel_);
        if (packed > 0 && packed <= std::numeric_limits<int32_t>::max() / 4) {
            if (const int r = packed_weight_blob_->Alloc(1, 1, 1, static_cast<int32_t>(packed), 4, 0, 4,
                                                         kBlobUsagePlanned))
                return r;
            PackPaddedPanelsFromNK(weight_blob_->data<float>(), K, num_kernel_, packed_weight_blob_->data<float>());
        }
    }
    if (bottom_type_ != 4) {
        const int64_t n = int64_t{bottom_blob_->count_} > 0 ? bottom_blob_->count_ : 1;
        if (const int r = bottom_float_blob_->Alloc(1, 1, 1, static_cast<int32_t>(n), 4, 0, 4, kBlobUsagePlanned))
            return r;
    }
    consumed = weight_bytes + (use_bias_ ? num_kernel_ * bias_type_ : 0);
    return 0;
}

int InnerProductLayer::Reshape(std::shared_ptr<MemStore>& store) {
    refused_ = false;
    if (!bottom_blob_) return RefuseShape("an input", top_blob_.get());
    // The weights were read for one depth; another would be read past.
    if (int64_t{bottom_blob_->height_} * bottom_blob_->width_ * bottom_blob_->channel_ != weight_blob_->channel_ ||
        bottom_blob_->data_type_ != bottom_type_ ||
        (bottom_type_ != 4 && bottom_blob_->count_ > bottom_float_blob_->count_))
        return RefuseShape("an input of the depth and type the weights were read for", top_blob_.get());
    top_blob_->SetBlobShape(bottom_blob_->num_, 1, 1, num_kernel_, top_type_, top_fl_, bottom_blob_->dims_,
                            kBlobUsagePlanned);
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    return 0;
}

int InnerProductLayer::Forward() {
    const int ready = CheckRunnable(*top_blob_, {bottom_blob_});
    if (ready != kCompute) return ready;
    forward_optimize(bottom_blob_->num_, weight_blob_->channel_, weight_blob_->num_,
                     top_fl_ - bottom_blob_->fl_ - weight_fl_);
    return 0;
}

void InnerProductLayer::FloatProduct(const float* X, int M, int K, int N) {
    float* out = top_blob_->data<float>();
    const int relu = relu_ ? 1 : 0;
    if (!packed_weight_blob_->data_) {
        RistrettoMatrix::ristretto_matrix_mul(weight_blob_->data<float>(), float_bias_.data(), X, out, M, N, K, 1,
                                              relu);
        return;
    }
    const FloatProductBody body(X, out, packed_weight_blob_->data<float>(), float_bias_.data(), relu, M, K, N);
    ParallelForWork(net_, body, Range(0, body.Units()), static_cast<double>(M) * K * N);
}

void InnerProductLayer::forward_optimize(int M, int K, int num_kernel, int shift) {
    const signed char ub = use_bias_ ? 1 : 0;
    const signed char act = relu_ ? 1 : 0;
    switch (Product()) {
        case kFloat: FloatProduct(bottom_blob_->data<float>(), M, K, num_kernel); break;
        case kDequantised: {
            const float scale = InputScale(bottom_blob_->fl_);
            float* f = bottom_float_blob_->data<float>();
            const int64_t n = int64_t{M} * K;
            if (bottom_type_ == 1)
                for (int64_t i = 0; i < n; ++i) f[i] = bottom_blob_->data<int8_t>()[i] * scale;
            else
                for (int64_t i = 0; i < n; ++i) f[i] = bottom_blob_->data<int16_t>()[i] * scale;
            FloatProduct(f, M, K, num_kernel);
            break;
        }
        case kInt16:
            RistrettoMatrix::ristretto_matrix_mul_16(weight_blob_->data<short>(), bias_int_blob_->data<int>(),
                                                     bottom_blob_->data<short>(), top_blob_->data<short>(), M,
                                                     num_kernel, K, ub, act, shift, false, 0, 0, 0);
            break;
        case kInt8:
            RistrettoMatrix::ristretto_matrix_mul(weight_blob_->data<signed char>(), bias_int_blob_->data<int>(),
                                                  bottom_blob_->data<signed char>(),
                                                  top_blob_->data<signed char>(), M, num_kernel, K, ub, act, shift,
                                                  0, 0, 0);
            break;
        default: break;
    }
}

int InnerProductLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void InnerProductLayer::SetOutputMem(void* mem) { top_blob_->data_ = mem; }

void InnerProductLayer::VerifyParameter() {
    auto ok = [](int t) { return t == 1 || t == 2 || t == 4; };
    const int bottom = bottom_blob_ ? bottom_blob_->data_type_ : 0;
    if (num_kernel_ != 0 && ok(bias_type_) && ok(weight_type_) && ok(top_type_) && ok(bottom) &&
        weight_type_ == top_type_ && !layer_name_.empty() && !bottom_blob_name_.empty() && !top_blob_name_.empty())
        return;
    std::printf("%s parameters error.\n", layer_name_.c_str());
    std::printf("num_kernel = %d, bias = %d, weight = %d, top = %d, bottom = %d\n", num_kernel_, bias_type_,
                weight_type_, top_type_, bottom);
}

int SetupInnerProduct(LayerSetup& s) {
    auto layer = std::make_shared<InnerProductLayer>();
    s.layer = layer;
    layer->ParseConfig(s.line);
    if (layer->CheckConvReplace(s.store)) {
        auto conv = std::make_shared<Conv2DLayer>();
        s.layer = conv;
        if (const int parsed = conv->ParseInnerProduct(s.line, s.store)) return parsed;
        if (const int rc = conv->SetParam(s.weights, s.consumed, s.store)) return rc;
        if (!conv->layer_param_.bottom_name_.empty()) s.bottoms.push_back(conv->layer_param_.bottom_name_);
        if (!conv->layer_param_.top_name_.empty()) s.tops.push_back(conv->layer_param_.top_name_);
        return 0;
    }
    if (const int rc = layer->SetParam(s.weights, s.consumed, s.store)) return rc;
    s.bottoms.push_back(layer->bottom_blob_name_);
    s.tops.push_back(layer->top_blob_name_);
    return 0;
}

}  // namespace brevalto
