#include "inference/cpu/BNLayer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/TensorLayer.h"
#include "inference/cpu/internal/NormKernels.h"

namespace brevalto {

BNLayer::BNLayer() : top_blob_(std::make_unique<Blob>()) {}

BNLayer::~BNLayer() = default;

int BNLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    int32_t exponent = 0;
    for (int32_t* m : {&exponent, &affine_, &relu_, &mean_type_, &mean_fl_, &var_type_, &var_fl_, &gamma_type_,
                       &gamma_fl_, &beta_type_, &beta_fl_, &top_type_, &top_fl_}) {
        if (!NextIntToken(p, *m)) break;
    }
    bottom_blob_name_ = p.NextString();
    top_blob_name_ = p.NextString();
    eps_ = static_cast<float>(std::pow(10.0, exponent));
    return kStatusSuccess;
}

int BNLayer::SetParam(const signed char* weights, int& offset, std::shared_ptr<MemStore>& store) {
    bottom_blob_ = FindOutputBlob(*store, bottom_blob_name_);
    if (!bottom_blob_) {
        std::printf("%s can not find layer name = %s !!!\n", layer_name_.c_str(), bottom_blob_name_.c_str());
        std::fflush(stdout);
        return kStatusBlobNotFound;
    }
    if (bottom_blob_->usage_ == kBlobUsageShapeInfer) SetShapeInferOp(true);
    offset = 0;
    if (mean_type_ != 4 || var_type_ != 4 || (affine_ && (gamma_type_ != 4 || beta_type_ != 4))) {
        std::printf("%s parameters error: mean, variance, gamma and beta must be float32 (type 4)\n",
                    layer_name_.c_str());
        std::fflush(stdout);
        return kStatusNotSupported;
    }
    const int32_t n = bottom_blob_->num_;
    const int32_t c = bottom_blob_->channel_;
    // Reads one array of n * c floats at the running offset into blob.
    // The arrays are float whatever the line says of an array not read.
    auto read = [&](std::unique_ptr<Blob>& blob, int32_t fl, bool from_weights) {
        blob = std::make_unique<Blob>();
        if (blob->Alloc(n, 1, 1, c, 4, fl, 4, kBlobUsagePlanned) != 0 && static_cast<int64_t>(n) * c > 0)
            return false;
        if (!from_weights) return true;
        const signed char* at = weights ? weights + offset : nullptr;
        const signed char* raw = store->ReadRaw(at, blob->count_, 4);
        if (!raw && blob->count_ > 0) return false;
        if (blob->count_ > 0) std::memcpy(blob->data_, raw, static_cast<size_t>(blob->byte_count_));
        offset += blob->byte_count_;
        return true;
    };
    const bool ok = read(gamma_blob_, gamma_fl_, affine_ != 0) && read(beta_blob_, beta_fl_, affine_ != 0) &&
                    read(mean_blob_, mean_fl_, true) && read(var_blob_, var_fl_, true);
    if (!ok) {
        std::printf("%s can not read its %d x %d parameters\n", layer_name_.c_str(), n, c);
        std::fflush(stdout);
        return kStatusNotSupported;
    }
    float* scale = gamma_blob_->data<float>();
    float* shift = beta_blob_->data<float>();
    const float* mean = mean_blob_->data<float>();
    const float* var = var_blob_->data<float>();
    if (!affine_) {
        for (int32_t k = 0; k < c; ++k) {
            scale[k] = 1.0f;
            shift[k] = 0.0f;
        }
    }
    for (int32_t k = 0; k < c; ++k) {
        scale[k] = scale[k] / std::sqrt(eps_ + var[k]);
        shift[k] = std::fma(-scale[k], mean[k], shift[k]);
    }
    folded_channels_ = n > 0 ? c : 0;
    return kStatusSuccess;
}

int BNLayer::Reshape(std::shared_ptr<MemStore>& store) {
    const Blob& in = *bottom_blob_;
    const BlobUsage usage = in.usage_;
    if (top_blob_->owns_data_ && usage != kBlobUsageShapeInfer) top_blob_->free();
    top_blob_->SetBlobShape(in.num_, in.height_, in.width_, in.channel_, top_type_, top_fl_, in.dims_, usage);
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    // Shape-inference data is not run forward: later layers read it while
    // shapes are computed.
    if (ShapeInferOp()) Forward();
    return kStatusSuccess;
}

int BNLayer::Forward() {
    const Blob& in = *bottom_blob_;
    // Float in and float out only; parameters folded for fewer channels
    // than the input now has would be read past their end.
    if (in.data_type_ != 4 || top_type_ != 4 || in.channel_ > folded_channels_) return kStatusNotSupported;
    const int64_t pixels = static_cast<int64_t>(in.height_) * in.width_;
    const int32_t c = in.channel_;
    if (pixels * c == 0 || in.num_ == 0) return kStatusSuccess;
    if (!in.data_ || !top_blob_->data_) return kStatusNotSupported;
    kernels::ChannelAffine(in.data<float>(), top_blob_->data<float>(), pixels, c, gamma_blob_->data<float>(),
                           beta_blob_->data<float>(), relu_ != 0);
    return kStatusSuccess;
}

int BNLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void BNLayer::SetOutputMem(void* mem) {
    if (top_blob_->owns_data_) return;
    top_blob_->data_ = mem;
}

void BNLayer::VerifyParameter() {
    const char* failed = nullptr;
    if (top_type_ != 4)
        failed = "top_type_ == 4";
    else if (gamma_type_ != beta_type_)
        failed = "gamma_type_ == beta_type_";
    else if (mean_type_ != var_type_)
        failed = "mean_type_ == var_type_";
    if (failed) {
        std::printf("%s parameters error in %s\n", layer_name_.c_str(), failed);
        std::fflush(stdout);
    }
}

}  // namespace brevalto
