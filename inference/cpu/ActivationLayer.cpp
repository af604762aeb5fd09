#include "inference/cpu/ActivationLayer.h"

#include <cstdio>

#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"

namespace brevalto {

ActivationLayer::ActivationLayer() : top_blob_(std::make_unique<Blob>()) {}

int ActivationLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    ParseNames(p, bottom_blob_name_, top_blob_name_);
    ParseNumbers(p);
    return kStatusSuccess;
}

int ActivationLayer::SetParam(std::shared_ptr<MemStore>& store) {
    bottom_blob_ = FindOutputBlob(*store, bottom_blob_name_);
    if (!bottom_blob_) {
        if (NamesLayerWhenInputMissing())
            std::printf("%s can not find layer name = %s !!!\n", layer_name_.c_str(), bottom_blob_name_.c_str());
        else
            std::printf("Can not find layer name = %s !!!\n", bottom_blob_name_.c_str());
        std::fflush(stdout);
        return kStatusBlobNotFound;
    }
    if (FollowsInputUsage() && bottom_blob_->usage_ == kBlobUsageShapeInfer) SetShapeInferOp(true);
    return CheckLine();
}

int ActivationLayer::Reshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    const Blob& in = *bottom_blob_;
    const int32_t type = OutputType();
    if (!KnownType(in.data_type_)) return RefuseShape("input element type is not 1, 2 or 4", top_blob_.get());
    if (!ShapeFits(in.num_, in.height_, in.width_, in.channel_, type))
        return RefuseShape("output has a negative extent or more than 2^31 bytes", top_blob_.get());
    if (const char* problem = ShapeProblem()) return RefuseShape(problem, top_blob_.get());
    // An output wider than the input would overrun it; a shape-inference
    // layer keeps its own block.
    in_place_now_ = WantsInPlace() && !ShapeInferOp() && type <= in.data_type_;
    const BlobUsage usage = (FollowsInputUsage() && ShapeInferOp()) ? kBlobUsageShapeInfer : kBlobUsagePlanned;
    if (top_blob_->owns_data_ && usage != kBlobUsageShapeInfer) top_blob_->free();
    if (in_place_now_ && top_blob_->owns_data_) top_blob_->free();
    top_blob_->SetBlobShape(in.num_, in.height_, in.width_, in.channel_, type, OutputFl(), in.dims_, usage);
    refused_ = false;
    if (ShapeInferOp()) return Forward();
    return kStatusSuccess;
}

int ActivationLayer::Forward() {
    if (in_place_now_ && !refused_) top_blob_->data_ = bottom_blob_->data_;
    const int rc = CheckRunnable(*top_blob_, {bottom_blob_});
    return rc == kCompute ? Compute() : rc;
}

int ActivationLayer::LayerOutputByteNum() { return in_place_now_ ? 0 : top_blob_->byte_count_; }

void ActivationLayer::SetOutputMem(void* mem) {
    // In place, the output is the input's memory from the new plan on (its
    // producer was placed first): a caller writing or reading it by name
    // before the next Forward must not reach the old, freed pool.
    if (in_place_now_) {
        if (!refused_) top_blob_->data_ = bottom_blob_->data_;
        return;
    }
    if (top_blob_->owns_data_) return;
    top_blob_->data_ = mem;
}

bool ActivationLayer::inPlace() { return in_place_now_; }

void ActivationLayer::VerifyTypeAndNames(int32_t top_type) const {
    const char* failed = nullptr;
    if (!KnownType(top_type))
        failed = "top_type_ == 1 || top_type_ == 2 || top_type_ == 4";
    else if (layer_name_.empty())
        failed = "layer_name_.size() != 0";
    else if (top_blob_name_.empty())
        failed = "top_blob_name_.size() != 0";
    else if (bottom_blob_name_.empty())
        failed = "bottom_blob_name_.size() != 0";
    if (failed) {
        std::printf("%s parameters error in %s\n", layer_name_.c_str(), failed);
        std::fflush(stdout);
    }
}

}  // namespace brevalto
