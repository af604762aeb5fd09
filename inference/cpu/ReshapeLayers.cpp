#include "inference/cpu/ReshapeLayers.h"

#include <cstdio>
#include <cstring>

#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/CropPadLayers.h"

namespace brevalto {

namespace {

int RefuseLine(const std::string& layer, const char* problem) {
    std::printf("%s parameters error: %s\n", layer.c_str(), problem);
    std::fflush(stdout);
    return kStatusNotSupported;
}

void ReadFour(StringParser& p, int32_t (&v)[4]) {
    for (int32_t& x : v) NextIntToken(p, x);
}

}  // namespace

ShapeLayer::ShapeLayer() : top_blob_(std::make_unique<Blob>()) {}

int ShapeLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void ShapeLayer::SetOutputMem(void* mem) {
    if (!top_blob_->owns_data_) top_blob_->data_ = mem;
}

int ShapeLayer::FindBottom(std::shared_ptr<MemStore>& store, bool shape_infer) {
    if (const int rc = FindSingleBottom(store, bottom_blob_name_, bottom_blob_)) return rc;
    if (shape_infer) SetShapeInferOp(bottom_blob_->usage_ == kBlobUsageShapeInfer);
    return kStatusSuccess;
}

int ReshapeLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    ReadFour(p, target_);
    bottom_blob_name_ = p.NextString();
    top_blob_name_ = p.NextString();
    return kStatusSuccess;
}

int ReshapeLayer::SetParam(std::shared_ptr<MemStore>& store) {
    if (const int rc = FindBottom(store, true)) return rc;
    int neg = 0;
    for (int32_t t : target_) neg += t < 0;
    if (neg > 1) return RefuseLine(layer_name_, "more than one target to infer");
    return kStatusSuccess;
}

int ReshapeLayer::Reshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    const Blob& in = *bottom_blob_;
    if (!KnownType(in.data_type_)) return RefuseShape("input element type is not 1, 2 or 4", top_blob_.get());
    const int64_t dims[4] = {in.num_, in.height_, in.width_, in.channel_};
    int64_t v[4];
    int infer = -1;
    __int128 product = 1;
    for (int i = 0; i < 4; ++i) {
        v[i] = target_[i] == 0 ? dims[i] : target_[i];
        if (target_[i] < 0) infer = i;
        else product *= v[i];
    }
    if (infer >= 0) v[infer] = product == 0 ? 0 : static_cast<int64_t>(in.count_ / product);
    const __int128 count = static_cast<__int128>(v[0]) * v[1] * v[2] * v[3];
    if (count != in.count_) return RefuseShape("target of another element count", top_blob_.get());
    top_blob_->SetBlobShape(static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]),
                            static_cast<int32_t>(v[3]), in.data_type_, in.fl_, in.dims_, in.usage_);
    refused_ = false;
    if (ShapeInferOp()) return Forward();
    return kStatusSuccess;
}

int ReshapeLayer::Forward() {
    if (const int rc = CheckRunnable(*top_blob_, {bottom_blob_}); rc != kCompute) return rc;
    if (top_blob_->data_ != bottom_blob_->data_)
        std::memcpy(top_blob_->data_, bottom_blob_->data_, static_cast<size_t>(bottom_blob_->byte_count_));
    return kStatusSuccess;
}

void ReshapeLayer::VerifyParameter() {
    int neg = 0;
    for (int32_t t : target_) neg += t < 0;
    if (neg > 1) {
        std::printf("%s parameters error in %s\n", layer_name_.c_str(), "neg_count <= 1");
        std::fflush(stdout);
    }
}

int FlattenLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    ParseNames(p, bottom_blob_name_, top_blob_name_);
    return kStatusSuccess;
}

int FlattenLayer::SetParam(std::shared_ptr<MemStore>& store) { return FindBottom(store, false); }

int FlattenLayer::Reshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    const Blob& in = *bottom_blob_;
    if (!KnownType(in.data_type_)) return RefuseShape("input element type is not 1, 2 or 4", top_blob_.get());
    const int64_t c = static_cast<int64_t>(in.height_) * in.width_ * in.channel_;
    if (!ShapeFits(in.num_, 1, 1, c, in.data_type_))
        return RefuseShape("input has a negative extent or more than 2^31 bytes", top_blob_.get());
    top_blob_->SetBlobShape(in.num_, 1, 1, static_cast<int32_t>(c), in.data_type_, in.fl_, in.dims_, kBlobUsagePlanned);
    refused_ = false;
    return kStatusSuccess;
}

int FlattenLayer::Forward() {
    if (const int rc = CheckRunnable(*top_blob_, {bottom_blob_}); rc != kCompute) return rc;
    if (top_blob_->data_ != bottom_blob_->data_)
        std::memcpy(top_blob_->data_, bottom_blob_->data_, static_cast<size_t>(bottom_blob_->byte_count_));
    return kStatusSuccess;
}

int TransposeLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    ReadFour(p, order_);
    bottom_blob_name_ = p.NextString();
    top_blob_name_ = p.NextString();
    return kStatusSuccess;
}

int TransposeLayer::SetParam(std::shared_ptr<MemStore>& store) {
    if (const int rc = FindBottom(store, true)) return rc;
    bool seen[4] = {false, false, false, false};
    for (int32_t o : order_) {
        if (o < 0 || o > 3 || seen[o]) return RefuseLine(layer_name_, "order is no permutation of 0..3");
        seen[o] = true;
    }
    return kStatusSuccess;
}

int TransposeLayer::Reshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    const Blob& in = *bottom_blob_;
    if (!KnownType(in.data_type_)) return RefuseShape("input element type is not 1, 2 or 4", top_blob_.get());
    const int32_t d[4] = {in.num_, in.height_, in.width_, in.channel_};
    top_blob_->SetBlobShape(d[order_[0]], d[order_[1]], d[order_[2]], d[order_[3]], in.data_type_, in.fl_, in.dims_,
                            in.usage_);
    refused_ = false;
    if (ShapeInferOp()) return Forward();
    return kStatusSuccess;
}

template <class T>
void TransposeLayer::transpose() {
    const Blob& in = *bottom_blob_;
    const int64_t d[4] = {in.num_, in.height_, in.width_, in.channel_};
    const int64_t s[4] = {d[1] * d[2] * d[3], d[2] * d[3], d[3], 1};
    const T* src = in.data<T>();
    T* out = top_blob_->data<T>();
    const int64_t* so[4] = {&s[order_[0]], &s[order_[1]], &s[order_[2]], &s[order_[3]]};
    for (int64_t i0 = 0; i0 < d[order_[0]]; ++i0)
        for (int64_t i1 = 0; i1 < d[order_[1]]; ++i1)
            for (int64_t i2 = 0; i2 < d[order_[2]]; ++i2) {
                const T* base = src + i0 * *so[0] + i1 * *so[1] + i2 * *so[2];
                const int64_t s3 = *so[3];
                for (int64_t i3 = 0; i3 < d[order_[3]]; ++i3) *out++ = base[i3 * s3];
            }
}

int TransposeLayer::Forward() {
    if (const int rc = CheckRunnable(*top_blob_, {bottom_blob_}); rc != kCompute) return rc;
    switch (bottom_blob_->data_type_) {
        case 4: transpose<float>(); return kStatusSuccess;
        case 2: transpose<int16_t>(); return kStatusSuccess;
        case 1: transpose<int8_t>(); return kStatusSuccess;
        default: return kStatusNotSupported;
    }
}

void TransposeLayer::VerifyParameter() {
    int neg = 0;
    for (int32_t o : order_) neg += o < 0;
    if (neg > 1) {
        std::printf("%s parameters error in %s\n", layer_name_.c_str(), "neg_count <= 1");
        std::fflush(stdout);
    }
}

}  // namespace brevalto
