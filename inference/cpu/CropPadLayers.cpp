#include "inference/cpu/CropPadLayers.h"

#include <cstdio>
#include <cstring>

#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/internal/FixedPointMoves.h"

namespace brevalto {

int FindSingleBottom(std::shared_ptr<MemStore>& store, const std::string& name, Blob*& bottom) {
    bottom = FindOutputBlob(*store, name);
    if (bottom) return kStatusSuccess;
    std::printf("Can not find layer name = %s !!!\n", name.c_str());
    std::fflush(stdout);
    return kStatusBlobNotFound;
}

CropLayer::CropLayer() : top_blob_(std::make_unique<Blob>()) {}

int CropLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    int32_t* const box[] = {&hoffset_, &woffset_, &coffset_, &hcropsize_, &wcropsize_, &ccropsize_};
    for (int32_t* m : box) NextIntToken(p, *m);
    bottom_blob_name_ = p.NextString();
    top_blob_name_ = p.NextString();
    top_fl_given_ = NextIntToken(p, top_fl_);
    return kStatusSuccess;
}

int CropLayer::SetParam(std::shared_ptr<MemStore>& store) {
    if (const int rc = FindSingleBottom(store, bottom_blob_name_, bottom_blob_)) return rc;
    SetShapeInferOp(bottom_blob_->usage_ == kBlobUsageShapeInfer);
    bottom_fl_ = bottom_blob_->fl_;
    if (!top_fl_given_) top_fl_ = bottom_fl_;
    return kStatusSuccess;
}

int CropLayer::Reshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    const Blob& in = *bottom_blob_;
    if (!KnownType(in.data_type_)) return RefuseShape("input element type is not 1, 2 or 4", top_blob_.get());
    const int64_t box[3][3] = {{hoffset_, hcropsize_, in.height_},
                               {woffset_, wcropsize_, in.width_},
                               {coffset_, ccropsize_, in.channel_}};
    for (const auto& b : box)
        if (b[0] < 0 || b[1] < 1 || b[0] + b[1] > b[2]) return RefuseShape("box outside the input", top_blob_.get());
    bottom_fl_ = in.fl_;
    if (!top_fl_given_) top_fl_ = bottom_fl_;
    top_blob_->SetBlobShape(in.num_, hcropsize_, wcropsize_, ccropsize_, in.data_type_, top_fl_, in.dims_, in.usage_);
    refused_ = false;
    if (ShapeInferOp()) return Forward();
    return kStatusSuccess;
}

template <class T>
void CropLayer::crop() {
    const Blob& in = *bottom_blob_;
    const T* src = in.data<T>();
    T* dst = top_blob_->data<T>();
    const bool convert = top_fl_given_ && top_fl_ != bottom_fl_;
    const int32_t t = fixedmove::ShiftBetween(bottom_fl_, top_fl_);
    for (int64_t b = 0; b < in.num_; ++b) {
        for (int64_t j = 0; j < hcropsize_; ++j) {
            for (int64_t k = 0; k < wcropsize_; ++k) {
                const T* from = src + ((b * in.height_ + hoffset_ + j) * in.width_ + woffset_ + k) * in.channel_ + coffset_;
                if (!convert) std::memcpy(dst, from, static_cast<size_t>(ccropsize_) * sizeof(T));
                else fixedmove::MoveRunFast<T>(from, dst, ccropsize_, t, true, true);
                dst += ccropsize_;
            }
        }
    }
}

template <>
void CropLayer::crop<float>() {
    const Blob& in = *bottom_blob_;
    const float* src = in.data<float>();
    float* dst = top_blob_->data<float>();
    for (int64_t b = 0; b < in.num_; ++b)
        for (int64_t j = 0; j < hcropsize_; ++j)
            for (int64_t k = 0; k < wcropsize_; ++k) {
                const float* from =
                    src + ((b * in.height_ + hoffset_ + j) * in.width_ + woffset_ + k) * in.channel_ + coffset_;
                std::memcpy(dst, from, static_cast<size_t>(ccropsize_) * sizeof(float));
                dst += ccropsize_;
            }
}

int CropLayer::Forward() {
    if (const int rc = CheckRunnable(*top_blob_, {bottom_blob_}); rc != kCompute) return rc;
    switch (bottom_blob_->data_type_) {
        case 4: crop<float>(); return kStatusSuccess;
        case 2: crop<int16_t>(); return kStatusSuccess;
        case 1: crop<int8_t>(); return kStatusSuccess;
        default: return kStatusNotSupported;
    }
}

int CropLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void CropLayer::SetOutputMem(void* mem) {
    if (!top_blob_->owns_data_) top_blob_->data_ = mem;
}

void CropLayer::VerifyParameter() {
    const std::pair<bool, const char*> checks[] = {
        {!layer_name_.empty(), "layer_name_.size() != 0"},
        {!bottom_blob_name_.empty(), "bottom_blob_name_.size() != 0"},
        {!top_blob_name_.empty(), "top_blob_name_.size() != 0"},
        {hoffset_ >= 0, "hoffset_ >= 0"},
        {woffset_ >= 0, "woffset_ >= 0"},
        {coffset_ >= 0, "coffset_ >= 0"},
        {hcropsize_ > 0, "hcropsize_ > 0"},
        {wcropsize_ > 0, "wcropsize_ > 0"},
        {ccropsize_ > 0, "ccropsize_ > 0"},
    };
    PrintFirstFailed(layer_name_, checks);
}

Pad2dLayer::Pad2dLayer() : top_blob_(std::make_unique<Blob>()) {}

int Pad2dLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    for (int32_t* m : {&pad_top_, &pad_bottom_, &pad_left_, &pad_right_}) NextIntToken(p, *m);
    bottom_blob_name_ = p.NextString();
    top_blob_name_ = p.NextString();
    return kStatusSuccess;
}

int Pad2dLayer::SetParam(std::shared_ptr<MemStore>& store) {
    if (const int rc = FindSingleBottom(store, bottom_blob_name_, bottom_blob_)) return rc;
    if (pad_top_ < 0 || pad_bottom_ < 0 || pad_left_ < 0 || pad_right_ < 0) {
        std::printf("%s parameters error: negative pad\n", layer_name_.c_str());
        std::fflush(stdout);
        return kStatusNotSupported;
    }
    return kStatusSuccess;
}

int Pad2dLayer::Reshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    const Blob& in = *bottom_blob_;
    if (!KnownType(in.data_type_)) return RefuseShape("input element type is not 1, 2 or 4", top_blob_.get());
    const int64_t h = static_cast<int64_t>(in.height_) + pad_top_ + pad_bottom_;
    const int64_t w = static_cast<int64_t>(in.width_) + pad_left_ + pad_right_;
    if (!ShapeFits(in.num_, h, w, in.channel_, in.data_type_))
        return RefuseShape("output has a negative extent or more than 2^31 bytes", top_blob_.get());
    top_blob_->SetBlobShape(in.num_, static_cast<int32_t>(h), static_cast<int32_t>(w), in.channel_, in.data_type_,
                            in.fl_, in.dims_, kBlobUsagePlanned);
    refused_ = false;
    return kStatusSuccess;
}

int Pad2dLayer::Forward() {
    if (const int rc = CheckRunnable(*top_blob_, {bottom_blob_}); rc != kCompute) return rc;
    const Blob& in = *bottom_blob_;
    const int64_t e = in.data_type_;
    const int64_t row = static_cast<int64_t>(in.width_) * in.channel_ * e;
    const int64_t out_row = static_cast<int64_t>(top_blob_->width_) * in.channel_ * e;
    const int64_t left = static_cast<int64_t>(pad_left_) * in.channel_ * e;
    const int64_t right = out_row - left - row;
    const unsigned char* src = in.data<unsigned char>();
    unsigned char* dst = top_blob_->data<unsigned char>();
    // Every top byte is written once: zero rows above and below, and per
    // bottom row its left zeros, the row and its right zeros.
    for (int64_t b = 0; b < in.num_; ++b) {
        unsigned char* image = dst + b * top_blob_->height_ * out_row;
        std::memset(image, 0, static_cast<size_t>(pad_top_ * out_row));
        for (int64_t i = 0; i < in.height_; ++i) {
            unsigned char* to = image + (pad_top_ + i) * out_row;
            std::memset(to, 0, static_cast<size_t>(left));
            std::memcpy(to + left, src + (b * in.height_ + i) * row, static_cast<size_t>(row));
            std::memset(to + left + row, 0, static_cast<size_t>(right));
        }
        std::memset(image + (pad_top_ + in.height_) * out_row, 0, static_cast<size_t>(pad_bottom_ * out_row));
    }
    return kStatusSuccess;
}

int Pad2dLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void Pad2dLayer::SetOutputMem(void* mem) {
    if (!top_blob_->owns_data_) top_blob_->data_ = mem;
}

void Pad2dLayer::VerifyParameter() {
    const int neg = (pad_top_ < 0) + (pad_bottom_ < 0) + (pad_left_ < 0) + (pad_right_ < 0);
    if (neg != 0) {
        std::printf("%s parameters error in %s\n", layer_name_.c_str(), "neg_count == 0");
        std::fflush(stdout);
    }
}

}  // namespace brevalto
