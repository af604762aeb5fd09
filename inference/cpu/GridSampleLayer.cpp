#include "inference/cpu/GridSampleLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"

namespace brevalto {

namespace {

enum class Padding { kZeros, kBorder, kMirror };

// The corner index after the padding rule; -1 for a corner that reads 0.
int64_t Corner(int64_t i, int64_t n, Padding mode) {
    if (i >= 0 && i < n) return i;
    switch (mode) {
        case Padding::kZeros: return -1;
        case Padding::kBorder: return i < 0 ? 0 : n - 1;
        case Padding::kMirror:
        default:
            if (i < 0) i = -i;
            if (i > n - 1) i = 2 * (n - 1) - i;
            return std::clamp<int64_t>(i, 0, n - 1);
    }
}

// floor(v) as an integer far enough outside any map for huge or NaN values.
int64_t FloorIndex(float v) {
    const float f = std::floor(v);
    if (!(f > -1.0e9f)) return -1000000000;
    if (f > 1.0e9f) return 1000000000;
    return static_cast<int64_t>(f);
}

}  // namespace

GrdiSampleLayer::GrdiSampleLayer() : top_blob_(std::make_unique<Blob>()) {}

int GrdiSampleLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    std::string word = p.NextString();
    if (!word.empty()) interpolation_ = word;
    word = p.NextString();
    if (!word.empty()) padding_ = word;
    int32_t align = 0;
    if (NextIntToken(p, align)) align_corners_ = align != 0;
    bottom_blob_name_ = p.NextString();
    grid_blob_name_ = p.NextString();
    top_blob_name_ = p.NextString();
    return kStatusSuccess;
}

int GrdiSampleLayer::SetParam(std::shared_ptr<MemStore>& store) {
    bottom_blob_ = FindOutputBlob(*store, bottom_blob_name_);
    if (!bottom_blob_) {
        std::printf("%s bottom error name = %s\n", layer_name_.c_str(), bottom_blob_name_.c_str());
        std::fflush(stdout);
        return kStatusBlobNotFound;
    }
    grid_blob_ = FindOutputBlob(*store, grid_blob_name_);
    if (!grid_blob_) {
        std::printf("%s grid error name = %s\n", layer_name_.c_str(), grid_blob_name_.c_str());
        std::fflush(stdout);
        return kStatusBlobNotFound;
    }
    return kStatusSuccess;
}

int GrdiSampleLayer::Reshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    const Blob& map = *bottom_blob_;
    const Blob& grid = *grid_blob_;
    if (!KnownType(map.data_type_)) return RefuseShape("map element type is not 1, 2 or 4", top_blob_.get());
    if (grid.data_type_ != 4 || grid.width_ != 2 || grid.num_ != map.num_)
        return RefuseShape("grid is not float (n, Wo, 2, Ho) of the map's n", top_blob_.get());
    if (!ShapeFits(map.num_, grid.channel_, grid.height_, map.channel_, map.data_type_) ||
        !ShapeFits(map.num_, map.height_, map.width_, map.channel_, map.data_type_))
        return RefuseShape("output has a negative extent or more than 2^31 bytes", top_blob_.get());
    top_blob_->SetBlobShape(map.num_, grid.channel_, grid.height_, map.channel_, map.data_type_, map.fl_, map.dims_,
                            kBlobUsagePlanned);
    zeros_.assign(static_cast<size_t>(map.channel_), 0.0f);
    refused_ = false;
    return kStatusSuccess;
}

int GrdiSampleLayer::Forward() {
    if (const int rc = CheckRunnable(*top_blob_, {bottom_blob_, grid_blob_}); rc != kCompute) return rc;
    if (interpolation_ != "bilinear" || align_corners_ || bottom_blob_->data_type_ != 4) return kStatusNotSupported;
    gridsample_bilinear();
    return kStatusSuccess;
}

void GrdiSampleLayer::gridsample_bilinear() {
    const Blob& map = *bottom_blob_;
    const int64_t n = map.num_, H = map.height_, W = map.width_, C = map.channel_;
    const int64_t Ho = top_blob_->height_, Wo = top_blob_->width_;
    const Padding mode =
        padding_ == "zeros" ? Padding::kZeros : (padding_ == "border" ? Padding::kBorder : Padding::kMirror);
    const float fw = static_cast<float>(W), fh = static_cast<float>(H);
    for (int64_t b = 0; b < n; ++b) {
        const float* src = map.data<float>() + b * H * W * C;
        const float* grid = grid_blob_->data<float>() + b * 2 * Ho * Wo;
        float* out = top_blob_->data<float>() + b * Ho * Wo * C;
        for (int64_t oy = 0; oy < Ho; ++oy) {
            for (int64_t ox = 0; ox < Wo; ++ox) {
                const float x = grid[ox * 2 * Ho + oy];
                const float y = grid[ox * 2 * Ho + Ho + oy];
                const float ix = std::fma(std::fma(x, 0.5f, 0.5f), fw, -0.5f);
                const float iy = std::fma(std::fma(y, 0.5f, 0.5f), fh, -0.5f);
                const int64_t x0 = FloorIndex(ix), y0 = FloorIndex(iy);
                const float fx = ix - std::floor(ix), fy = iy - std::floor(iy);
                const int64_t cx0 = Corner(x0, W, mode), cx1 = Corner(x0 + 1, W, mode);
                const int64_t cy0 = Corner(y0, H, mode), cy1 = Corner(y0 + 1, H, mode);
                const auto at = [&](int64_t r, int64_t c) {
                    return (r < 0 || c < 0) ? zeros_.data() : src + (r * W + c) * C;
                };
                const float* q00 = at(cy0, cx0);
                const float* q01 = at(cy0, cx1);
                const float* q10 = at(cy1, cx0);
                const float* q11 = at(cy1, cx1);
                float* o = out + (oy * Wo + ox) * C;
                const float gx = 1.0f - fx;
                for (int64_t k = 0; k < C; ++k) {
                    const float t = std::fma(q01[k], fx, q00[k] * gx);
                    const float bt = std::fma(q11[k], fx, q10[k] * gx);
                    o[k] = std::fma(fy, bt - t, t);
                }
            }
        }
    }
}

int GrdiSampleLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void GrdiSampleLayer::SetOutputMem(void* mem) {
    if (!top_blob_->owns_data_) top_blob_->data_ = mem;
}

}  // namespace brevalto
