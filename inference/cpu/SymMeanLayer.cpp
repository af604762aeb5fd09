#include "inference/cpu/SymMeanLayer.h"

#include <cmath>
#include <cstdio>

#include "inference/core/AlignedMemory.h"
#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"

namespace brevalto {

namespace {

constexpr float kStart = 1.17549435e-38f;  // 2^-126

// Makes *p hold at least n floats; false when the allocation failed.
bool Grow(float*& p, int64_t& capacity, int64_t n) {
    if (n <= capacity) return true;
    void* fresh = alignMalloc(static_cast<uint64_t>(n) * sizeof(float));
    if (!fresh) return false;
    alignFree(p);
    p = static_cast<float*>(fresh);
    capacity = n;
    return true;
}

}  // namespace

SymMeanLayer::SymMeanLayer() : top_blob_(std::make_unique<Blob>()) {}

SymMeanLayer::~SymMeanLayer() {
    alignFree(pixel_max_);
    alignFree(channel_max_);
}

int SymMeanLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    ParseNames(p, bottom_blob_name_, top_blob_name_);
    if (NextIntToken(p, top_type_)) NextIntToken(p, fl_layer_out_);
    return kStatusSuccess;
}

int SymMeanLayer::SetParam(std::shared_ptr<MemStore>& store) {
    bottom_blob_ = FindOutputBlob(*store, bottom_blob_name_);
    if (!bottom_blob_) {
        std::printf("%s bottom error name = %s\n", layer_name_.c_str(), bottom_blob_name_.c_str());
        std::fflush(stdout);
        return kStatusBlobNotFound;
    }
    if (top_type_ != 4) {
        std::printf("%s parameters error: output type %d cannot be written\n", layer_name_.c_str(), top_type_);
        std::fflush(stdout);
        return kStatusNotSupported;
    }
    return kStatusSuccess;
}

int SymMeanLayer::Reshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[layer_name_ + "_output"] = top_blob_.get();
    const Blob& in = *bottom_blob_;
    if (in.data_type_ != 4) return RefuseShape("input is not float", top_blob_.get());
    if (!ShapeFits(in.num_, in.height_, in.width_, in.channel_, 4))
        return RefuseShape("input has a negative extent or more than 2^31 bytes", top_blob_.get());
    const int64_t pixels = static_cast<int64_t>(in.height_) * in.width_;
    if (in.channel_ != pixels) return RefuseShape("channels are not height x width", top_blob_.get());
    // Both means divide by the pixel count.
    if (pixels == 0) return RefuseShape("input is empty", top_blob_.get());
    if (!Grow(pixel_max_, pixel_capacity_, pixels) || !Grow(channel_max_, channel_capacity_, in.channel_))
        return RefuseShape("no memory for the maxima", top_blob_.get());
    top_blob_->SetBlobShape(in.num_, 1, 1, 1, top_type_, fl_layer_out_, in.dims_, kBlobUsagePlanned);
    refused_ = false;
    return kStatusSuccess;
}

int SymMeanLayer::Forward() {
    if (const int rc = CheckRunnable(*top_blob_, {bottom_blob_}); rc != kCompute) return rc;
    const int64_t pixels = static_cast<int64_t>(bottom_blob_->height_) * bottom_blob_->width_;
    const int64_t c = bottom_blob_->channel_;
    float* out = top_blob_->data<float>();
    for (int64_t n = 0; n < bottom_blob_->num_; ++n) {
        const float* x = bottom_blob_->data<float>() + n * pixels * c;
        for (int64_t k = 0; k < c; ++k) channel_max_[k] = kStart;
        for (int64_t p = 0; p < pixels; ++p) {
            float m = kStart;
            for (int64_t k = 0; k < c; ++k) {
                const float v = x[p * c + k];
                if (v > m) m = v;  // NaN is passed over
                if (v > channel_max_[k]) channel_max_[k] = v;
            }
            pixel_max_[p] = m;
        }
        float a = 0.0f, b = 0.0f;
        for (int64_t p = 0; p < pixels; ++p) a += pixel_max_[p];
        for (int64_t k = 0; k < c; ++k) b += channel_max_[k];
        out[n] = std::fmin(a / static_cast<float>(pixels), b / static_cast<float>(c));
    }
    return kStatusSuccess;
}

int SymMeanLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void SymMeanLayer::SetOutputMem(void* mem) { top_blob_->data_ = mem; }

void SymMeanLayer::VerifyParameter() {
    const char* failed = nullptr;
    if (!(top_type_ == 4 && bottom_blob_ && bottom_blob_->DataType() == 4))
        failed = "top_type_ == 4 && bottom_blob_->DataType() == 4";
    else if (bottom_blob_->Channel() != bottom_blob_->Height() * bottom_blob_->Width())
        failed = "bottom_blob_->Channel() == bottom_blob_->Height() * bottom_blob_->Width()";
    if (failed) {
        std::printf("%s parameters error in %s\n", layer_name_.c_str(), failed);
        std::fflush(stdout);
    }
}

}  // namespace brevalto
