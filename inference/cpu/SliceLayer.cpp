#include "inference/cpu/SliceLayer.h"

#include <cstdio>

#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/CropPadLayers.h"
#include "inference/cpu/internal/FixedPointMoves.h"

namespace brevalto {

int SliceLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    bottom_blob_name_ = p.NextString();
    if (!NextIntToken(p, slice_axis_)) return kStatusSuccess;
    int32_t k = 0;
    if (!NextIntToken(p, k)) return kStatusSuccess;
    if (k != 0) slice_point_.push_back(0);
    for (int32_t i = 0; i < k; ++i) {
        int32_t v = 0;
        if (!NextIntToken(p, v)) return kStatusSuccess;
        slice_point_.push_back(v);
    }
    ReadTopList(p, top_blob_names_, top_blobs_, top_blob_fl_);
    return kStatusSuccess;
}

int SliceLayer::SetParam(std::shared_ptr<MemStore>& store) {
    if (const int rc = FindSingleBottom(store, bottom_blob_name_, bottom_blob_)) return rc;
    SetShapeInferOp(bottom_blob_->usage_ == kBlobUsageShapeInfer);
    const char* problem = nullptr;
    if (top_blobs_.size() < 2) problem = "fewer than two outputs";
    else if (top_blob_fl_.size() != top_blobs_.size()) problem = "fraction length count differs from the output count";
    else if (!slice_point_.empty() && slice_point_.size() != top_blobs_.size())
        problem = "slice point count differs from the output count";
    else if (slice_axis_ < 1 || slice_axis_ > 3) problem = "axis outside 1..3";
    if (!problem) return kStatusSuccess;
    std::printf("%s parameters error: %s\n", layer_name_.c_str(), problem);
    std::fflush(stdout);
    return kStatusNotSupported;
}

int SliceLayer::Reshape(std::shared_ptr<MemStore>& store) {
    for (size_t i = 0; i < top_blobs_.size(); ++i) store->blobs_[top_blob_names_[i] + "_output"] = top_blobs_[i].get();
    const auto refuse = [&](const char* why) {
        const int rc = RefuseShape(why, nullptr);
        for (auto& t : top_blobs_) t->SetBlobShape(0, 0, 0, 0, t->data_type_, t->fl_, t->dims_, kBlobUsagePlanned);
        return rc;
    };
    const Blob& in = *bottom_blob_;
    if (!KnownType(in.data_type_)) return refuse("input element type is not 1, 2 or 4");
    const int64_t dims[4] = {0, in.channel_, in.height_, in.width_};
    const int64_t D = dims[slice_axis_];
    const int64_t N = static_cast<int64_t>(top_blobs_.size());
    starts_.assign(static_cast<size_t>(N), 0);
    extents_.assign(static_cast<size_t>(N), 0);
    if (slice_point_.empty()) {
        const int64_t g = D / N;
        for (int64_t i = 0; i < N; ++i) {
            starts_[size_t(i)] = static_cast<int32_t>(i * g);
            extents_[size_t(i)] = static_cast<int32_t>(slice_axis_ == 1 || i < N - 1 ? g : D - i * g);
        }
    } else {
        for (int64_t i = 0; i < N; ++i) {
            const int64_t s = slice_point_[size_t(i)];
            if (s < 0 || s > D || (i > 0 && s < slice_point_[size_t(i - 1)]))
                return refuse("slice points decrease or pass the sliced extent");
            starts_[size_t(i)] = static_cast<int32_t>(s);
        }
        for (int64_t i = 0; i < N; ++i)
            extents_[size_t(i)] = static_cast<int32_t>((i < N - 1 ? slice_point_[size_t(i + 1)] : D) - starts_[size_t(i)]);
    }
    int64_t total = 0;
    for (int64_t i = 0; i < N; ++i) {
        int64_t d[4] = {in.num_, in.channel_, in.height_, in.width_};
        d[slice_axis_] = extents_[size_t(i)];
        if (!ShapeFits(d[0], d[2], d[3], d[1], in.data_type_)) return refuse("output of more than 2^31 bytes");
        total += Rounded32(d[0] * d[1] * d[2] * d[3] * in.data_type_);
    }
    if (total > INT32_MAX) return refuse("outputs of more than 2^31 bytes");
    const BlobUsage usage = ShapeInferOp() ? kBlobUsageShapeInfer : kBlobUsagePlanned;
    for (int64_t i = 0; i < N; ++i) {
        int32_t d[4] = {in.num_, in.channel_, in.height_, in.width_};
        d[slice_axis_] = extents_[size_t(i)];
        top_blobs_[size_t(i)]->SetBlobShape(d[0], d[2], d[3], d[1], in.data_type_, top_blob_fl_[size_t(i)], in.dims_,
                                            usage);
    }
    refused_ = false;
    if (ShapeInferOp()) return Forward();
    return kStatusSuccess;
}

template <class T>
void SliceLayer::Cut(size_t i, int64_t outer, int64_t bottom_step, int64_t offset, int64_t run) {
    const T* src = bottom_blob_->data<T>() + offset;
    T* dst = top_blobs_[i]->data<T>();
    const int32_t t = fixedmove::ShiftBetween(bottom_blob_->fl_, top_blob_fl_[i]);
    for (int64_t o = 0; o < outer; ++o) {
        if constexpr (std::is_same_v<T, float>) fixedmove::MoveRunFloat(src + o * bottom_step, dst + o * run, run, t);
        else fixedmove::MoveRunFast<T>(src + o * bottom_step, dst + o * run, run, t, false, false);
    }
}

template <class T>
void SliceLayer::slice_axis_1() {
    const Blob& in = *bottom_blob_;
    const int64_t pixels = static_cast<int64_t>(in.num_) * in.height_ * in.width_;
    const size_t tops = top_blobs_.size();
    std::vector<int32_t> shifts(tops);
    std::vector<T*> dst(tops);
    for (size_t i = 0; i < tops; ++i) {
        shifts[i] = fixedmove::ShiftBetween(in.fl_, top_blob_fl_[i]);
        dst[i] = top_blobs_[i]->data<T>();
    }
    // Pixel by pixel, so the bottom is read once.
    const T* src = in.data<T>();
    for (int64_t p = 0; p < pixels; ++p, src += in.channel_) {
        for (size_t i = 0; i < tops; ++i) {
            const int64_t e = extents_[i];
            if constexpr (std::is_same_v<T, float>) fixedmove::MoveRunFloat(src + starts_[i], dst[i] + p * e, e, shifts[i]);
            else fixedmove::MoveRunFast<T>(src + starts_[i], dst[i] + p * e, e, shifts[i], false, false);
        }
    }
}

template <class T>
void SliceLayer::slice_axis_2() {
    const Blob& in = *bottom_blob_;
    const int64_t row = static_cast<int64_t>(in.width_) * in.channel_;
    for (size_t i = 0; i < top_blobs_.size(); ++i)
        Cut<T>(i, in.num_, row * in.height_, starts_[i] * row, extents_[i] * row);
}

template <class T>
void SliceLayer::slice_axis_3() {
    const Blob& in = *bottom_blob_;
    const int64_t c = in.channel_;
    for (size_t i = 0; i < top_blobs_.size(); ++i)
        Cut<T>(i, static_cast<int64_t>(in.num_) * in.height_, in.width_ * c, starts_[i] * c, extents_[i] * c);
}

// The two-top channel split gives the general cut's results; its own
// vector form is the place for a faster loop.
void SliceLayer::slice_axis_1_optimize_int8() { slice_axis_1<int8_t>(); }

void SliceLayer::slice_axis_1_optimize_int16() { slice_axis_1<int16_t>(); }

int SliceLayer::Forward() {
    if (refused_ || !bottom_blob_) return kStatusNotSupported;
    for (const auto& t : top_blobs_)
        if (t->count_ != 0 && (!t->data_ || !bottom_blob_->data_)) return kStatusNotSupported;
    const int32_t type = bottom_blob_->data_type_;
    const bool two = top_blobs_.size() == 2;
    switch (slice_axis_ * 10 + type) {
        case 14: slice_axis_1<float>(); break;
        case 12: two ? slice_axis_1_optimize_int16() : slice_axis_1<int16_t>(); break;
        case 11: two ? slice_axis_1_optimize_int8() : slice_axis_1<int8_t>(); break;
        case 24: slice_axis_2<float>(); break;
        case 22: slice_axis_2<int16_t>(); break;
        case 21: slice_axis_2<int8_t>(); break;
        case 34: slice_axis_3<float>(); break;
        case 32: slice_axis_3<int16_t>(); break;
        case 31: slice_axis_3<int8_t>(); break;
        default: break;
    }
    return kStatusSuccess;
}

int SliceLayer::LayerOutputByteNum() { return StackedOutputBytes(top_blobs_); }

void SliceLayer::SetOutputMem(void* mem) { SetStackedOutputMem(top_blobs_, mem); }

void SliceLayer::VerifyParameter() {
    const std::pair<bool, const char*> checks[] = {
        {slice_point_.empty() || slice_point_.size() == top_blobs_.size(),
         "((slice_point_.size() != 0) && (slice_point_.size() == top_blobs_.size())) || slice_point_.size() == 0"},
        {slice_axis_ >= 1 && slice_axis_ <= 3, "slice_axis_ == 1 || slice_axis_ == 2 || slice_axis_ == 3"},
        {top_blobs_.size() > 1, "top_blobs_.size() > 1"},
        {top_blobs_.size() == top_blob_fl_.size(), "top_blobs_.size() == top_blob_fl_.size()"},
    };
    PrintFirstFailed(layer_name_, checks);
}

}  // namespace brevalto
