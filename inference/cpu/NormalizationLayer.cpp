#include "inference/cpu/NormalizationLayer.h"

#include <cmath>
#include <cstdio>

#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

float NormalizationSumOfSquares(const float* x, int32_t c) {
    float s = 0.0f;
    int32_t k = 0;
    if (c >= 8) {
        float a[4] = {0, 0, 0, 0};
        float b[4] = {0, 0, 0, 0};
        for (; k + 8 <= c; k += 8) {
            for (int l = 0; l < 4; ++l) {
                a[l] = std::fma(x[k + l], x[k + l], a[l]);
                b[l] = std::fma(x[k + 4 + l], x[k + 4 + l], b[l]);
            }
        }
        for (int l = 0; l < 4; ++l) a[l] = a[l] + b[l];
        s = (a[0] + a[2]) + (a[1] + a[3]);
    }
    for (; k < c; ++k) s = std::fma(x[k], x[k], s);
    return s;
}

NormalizationLayer::NormalizationLayer() : top_blob_(std::make_unique<Blob>()) {}

NormalizationLayer::~NormalizationLayer() = default;

int NormalizationLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    bottom_blob_name_ = p.NextString();
    top_blob_name_ = p.NextString();
    if (NextIntToken(p, top_type_)) NextIntToken(p, top_fl_);
    return kStatusSuccess;
}

int NormalizationLayer::SetParam(std::shared_ptr<MemStore>& store) {
    bottom_blob_ = FindOutputBlob(*store, bottom_blob_name_);
    if (!bottom_blob_) {
        std::printf("%s bottom error name = %s\n", layer_name_.c_str(), bottom_blob_name_.c_str());
        std::fflush(stdout);
        return kStatusBlobNotFound;
    }
    return kStatusSuccess;
}

int NormalizationLayer::Reshape(std::shared_ptr<MemStore>& store) {
    const Blob& in = *bottom_blob_;
    top_blob_->SetBlobShape(in.num_, in.height_, in.width_, in.channel_, top_type_, top_fl_, in.dims_,
                            kBlobUsagePlanned);
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    return kStatusSuccess;
}

int NormalizationLayer::Forward() {
    const Blob& in = *bottom_blob_;
    // Other element types would be read and written as floats past their end.
    if (in.data_type_ != 4 || top_type_ != 4) return kStatusNotSupported;
    const int64_t pixels = static_cast<int64_t>(in.height_) * in.width_;
    const int32_t c = in.channel_;
    if (pixels * c == 0 || in.num_ == 0) return kStatusSuccess;
    if (!in.data_ || !top_blob_->data_) return kStatusNotSupported;
    const float* x = in.data<float>();
    float* y = top_blob_->data<float>();
    for (int64_t p = 0; p < pixels; ++p) {
        const float* xp = x + p * c;
        float* yp = y + p * c;
        const float s = NormalizationSumOfSquares(xp, c);
        // A pixel without length has no direction: zeros instead of 0/0.
        const float r = s == 0.0f ? 0.0f : 1.0f / std::sqrt(s);
        for (int32_t k = 0; k < c; ++k) yp[k] = xp[k] * r;
    }
    return kStatusSuccess;
}

int NormalizationLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void NormalizationLayer::SetOutputMem(void* mem) { top_blob_->data_ = mem; }

void NormalizationLayer::VerifyParameter() {
    if (top_type_ == 4 && bottom_blob_ && bottom_blob_->DataType() == 4) return;
    std::printf("%s parameters error in %s\n", layer_name_.c_str(),
                "top_type_ == 4 && bottom_blob_->DataType() == 4");
    std::fflush(stdout);
}

}  // namespace brevalto
