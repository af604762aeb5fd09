#include "inference/cpu/CastConstLayers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/internal/OnnxHelpers.h"

namespace brevalto {

namespace {

using onnx::MoreItems;
using onnx::TruncSat;
using onnx::Wrap;

int ParamError(const std::string& layer, const char* condition) {
    std::printf("%s parameters error: %s\n", layer.c_str(), condition);
    std::fflush(stdout);
    return kStatusNotSupported;
}

template <class In>
void CastElements(const In* x, void* out, int32_t type, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        int32_t v;
        if constexpr (std::is_same_v<In, float>) v = TruncSat(x[i]);
        else v = x[i];
        if (type == 4) static_cast<int32_t*>(out)[i] = v;
        else if (type == 2) static_cast<int16_t*>(out)[i] = Wrap<int16_t>(v);
        else static_cast<int8_t*>(out)[i] = Wrap<int8_t>(v);
    }
}

}  // namespace

CastLayer::CastLayer() : top_blob_(std::make_unique<Blob>()) {}
CastLayer::~CastLayer() = default;

int CastLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    std::string* items[] = {&layer_name_, &type_name_, &bottom_blob_name_, &top_blob_name_};
    for (std::string* item : items) {
        if (!MoreItems(p)) break;
        *item = p.NextString();
    }
    if (type_name_ == "float32" || type_name_ == "int32") top_type_ = 4;
    else if (type_name_ == "int16") top_type_ = 2;
    else if (type_name_ == "int8") top_type_ = 1;
    return kStatusSuccess;
}

int CastLayer::SetParam(std::shared_ptr<MemStore>& store) {
    bottom_blob_ = FindOutputBlob(*store, bottom_blob_name_);
    if (!bottom_blob_) {
        std::printf("Can not find layer name = %s !!!\n", bottom_blob_name_.c_str());
        std::fflush(stdout);
        return kStatusBlobNotFound;
    }
    if (!KnownType(top_type_)) return ParamError(layer_name_, "output type is not 1, 2 or 4");
    return kStatusSuccess;
}

int CastLayer::Reshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    if (!bottom_blob_) return RefuseShape("no input", top_blob_.get());
    const Blob& in = *bottom_blob_;
    if (!KnownType(in.data_type_)) return RefuseShape("input element type is not 1, 2 or 4", top_blob_.get());
    if (!ShapeFits(in.num_, in.height_, in.width_, in.channel_, 4))
        return RefuseShape("input has a negative extent or more than 2^31 bytes", top_blob_.get());
    top_blob_->SetBlobShape(in.num_, in.height_, in.width_, in.channel_, top_type_, fl_layer_out_, 4,
                            kBlobUsagePlanned);
    refused_ = false;
    return kStatusSuccess;
}

int CastLayer::Forward() {
    if (!bottom_blob_) return kStatusNotSupported;
    const int rc = CheckRunnable(*top_blob_, {bottom_blob_});
    if (rc != kCompute) return rc;
    const Blob& in = *bottom_blob_;
    const int64_t n = std::min(in.count_, top_blob_->count_);
    switch (in.data_type_) {
        case 4: CastElements(in.data<float>(), top_blob_->data_, top_type_, n); break;
        case 2: CastElements(in.data<int16_t>(), top_blob_->data_, top_type_, n); break;
        case 1: CastElements(in.data<int8_t>(), top_blob_->data_, top_type_, n); break;
        default: return kStatusNotSupported;
    }
    return kStatusSuccess;
}

int CastLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void CastLayer::SetOutputMem(void* mem) {
    if (!top_blob_->owns_data_) top_blob_->data_ = mem;
}

ConstLayer::ConstLayer() : top_blob_(std::make_unique<Blob>()) {}
ConstLayer::~ConstLayer() = default;

int ConstLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    if (!MoreItems(p)) return kStatusSuccess;
    layer_name_ = p.NextString();
    int32_t* numbers[] = {&const_ndim_, &dim_n_, &dim_h_, &dim_w_, &dim_c_};
    for (int32_t* v : numbers) {
        if (!MoreItems(p)) return kStatusSuccess;
        *v = p.NextInt();
    }
    if (!MoreItems(p)) return kStatusSuccess;
    top_blob_name_ = p.NextString();
    if (!MoreItems(p)) return kStatusSuccess;
    top_type_ = p.NextInt();
    if (!MoreItems(p)) return kStatusSuccess;
    fl_layer_out_ = p.NextInt();
    return kStatusSuccess;
}

int ConstLayer::SetParam(const signed char* weights, int& consumed, std::shared_ptr<MemStore>& store) {
    SetShapeInferOp(true);
    if (!KnownType(top_type_)) return ParamError(layer_name_, "element type is not 1, 2 or 4");
    if (!ShapeFits(dim_n_, dim_h_, dim_w_, dim_c_, top_type_))
        return ParamError(layer_name_, "negative extent or more than 2^31 bytes");
    const int count = dim_n_ * dim_h_ * dim_w_ * dim_c_;
    // Read (and so checked against the buffer) before the constant is sized.
    Blob scratch;
    const void* values = store->getWeight(scratch, weights, count, top_type_);
    if (!values) return ParamError(layer_name_, "constant could not be read from the weights");
    const_blob_ = std::make_shared<Blob>();
    if (const_blob_->Alloc(dim_n_, dim_h_, dim_w_, dim_c_, top_type_, fl_layer_out_, 4, kBlobUsagePlanned) != 0 &&
        count > 0)
        return ParamError(layer_name_, "no memory for the constant");
    if (count > 0) std::memcpy(const_blob_->data_, values, static_cast<size_t>(count) * top_type_);
    consumed = store->getWeightOffset(weights, count, top_type_);
    return kStatusSuccess;
}

int ConstLayer::Reshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    if (!const_blob_) return RefuseShape("no constant", top_blob_.get());
    top_blob_->SetBlobShape(dim_n_, dim_h_, dim_w_, dim_c_, top_type_, fl_layer_out_, const_ndim_,
                            kBlobUsageShapeInfer);
    if (top_blob_->count_ > 0 && !top_blob_->data_) return RefuseShape("no memory for the output", top_blob_.get());
    refused_ = false;
    Forward();
    return kStatusSuccess;
}

int ConstLayer::Forward() {
    if (refused_ || !const_blob_) return kStatusNotSupported;
    if (top_blob_->byte_count_ < const_blob_->byte_count_ || (const_blob_->byte_count_ > 0 && !top_blob_->data_))
        return kStatusNotSupported;
    if (const_blob_->byte_count_ > 0)
        std::memcpy(top_blob_->data_, const_blob_->data_, static_cast<size_t>(const_blob_->byte_count_));
    return kStatusSuccess;
}

int ConstLayer::LayerOutputByteNum() { return 0; }

void ConstLayer::SetOutputMem(void*) {}

void ConstLayer::VerifyParameter() {}

}  // namespace brevalto
