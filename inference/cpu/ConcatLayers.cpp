#include "inference/cpu/ConcatLayers.h"

#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

#include "inference/core/MemStore.h"
#include "inference/core/ParallelFor.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/internal/FixedPointMoves.h"

namespace brevalto {

namespace {

// Joins runs: for each of `outer` steps, bottom k contributes sizes[k]
// consecutive elements (of `bytes` bytes each) from its step o.
void JoinRuns(const std::vector<Blob*>& bottoms, const std::vector<int64_t>& sizes, unsigned char* top,
              int64_t outer_begin, int64_t outer_end, int64_t bytes) {
    const size_t count = bottoms.size();
    // Local copies: stores through the byte pointer would otherwise make the
    // compiler reload every blob field after each copy.
    std::vector<const unsigned char*> src(count);
    std::vector<size_t> runs(count);
    int64_t step = 0;
    for (size_t k = 0; k < count; ++k) {
        runs[k] = static_cast<size_t>(sizes[k] * bytes);
        src[k] = bottoms[k]->data<unsigned char>();
        step += sizes[k];
    }
    unsigned char* out = top + outer_begin * step * bytes;
    // Runs of one common short size (the usual thin branches) copy with a
    // constant size the compiler turns into plain vector moves.
    const auto fixed = [&](auto size) {
        constexpr size_t kRun = decltype(size)::value;
        for (int64_t o = outer_begin; o < outer_end; ++o)
            for (size_t k = 0; k < count; ++k, out += kRun) std::memcpy(out, src[k] + static_cast<size_t>(o) * kRun, kRun);
    };
    bool same = true;
    for (size_t k = 1; k < count; ++k) same = same && runs[k] == runs[0];
    if (same && count > 0) {
        switch (runs[0]) {
            case 8: fixed(std::integral_constant<size_t, 8>()); return;
            case 16: fixed(std::integral_constant<size_t, 16>()); return;
            case 32: fixed(std::integral_constant<size_t, 32>()); return;
            case 64: fixed(std::integral_constant<size_t, 64>()); return;
            default: break;
        }
    }
    for (int64_t o = outer_begin; o < outer_end; ++o) {
        for (size_t k = 0; k < count; ++k) {
            fixedmove::CopyRun(out, src[k] + static_cast<size_t>(o) * runs[k], runs[k]);
            out += runs[k];
        }
    }
}

// The float channel join over a range of rows (each row w pixels).
class ConcatThreadBody : public ThreadLoopBody {
public:
    ConcatThreadBody(const std::vector<Blob*>& bottoms, const std::vector<int64_t>& channels, float* top, int64_t w)
        : bottoms_(bottoms), channels_(channels), top_(top), w_(w) {}
    void operator()(const Range& r) const override {
        JoinRuns(bottoms_, channels_, reinterpret_cast<unsigned char*>(top_), r.start * w_, r.end * w_, sizeof(float));
    }

private:
    const std::vector<Blob*>& bottoms_;
    const std::vector<int64_t>& channels_;
    float* top_;
    int64_t w_;
};

// The general fixed-point channel join: each bottom moved to the top's
// fraction length, saturating except where a right shift rounds.
template <class T>
void JoinConverted(const std::vector<Blob*>& bottoms, T* top, int64_t pixels, int32_t top_fl) {
    const size_t count = bottoms.size();
    std::vector<int32_t> shifts(count);
    std::vector<int64_t> channels(count);
    std::vector<const T*> src(count);
    int64_t c = 0;
    bool all_kept = true;
    for (size_t k = 0; k < count; ++k) {
        shifts[k] = fixedmove::ShiftBetween(bottoms[k]->fl_, top_fl);
        channels[k] = bottoms[k]->channel_;
        src[k] = bottoms[k]->data<T>();
        c += channels[k];
        all_kept = all_kept && shifts[k] == 0;
    }
    // Saturating int8 values changes nothing: equal lengths are a plain join.
    if (all_kept && sizeof(T) == 1) {
        JoinRuns(bottoms, channels, reinterpret_cast<unsigned char*>(top), 0, pixels, 1);
        return;
    }
    // Pixel by pixel, so each top pixel is written in one pass.
    for (int64_t p = 0; p < pixels; ++p) {
        T* out = top + p * c;
        for (size_t k = 0; k < count; ++k) {
            fixedmove::MoveRunFast<T>(src[k] + p * channels[k], out, channels[k], shifts[k], false, true);
            out += channels[k];
        }
    }
}

// Two bottoms where at most one needs a rounding right shift and a bottom in
// the top's fraction length is copied as it is.  False for other cases.
template <class T>
bool JoinTwo(const std::vector<Blob*>& bottoms, T* top, int64_t pixels, int32_t top_fl) {
    if (bottoms.size() != 2) return false;
    const int32_t f0 = bottoms[0]->fl_, f1 = bottoms[1]->fl_;
    const bool ok = (f0 == top_fl && f1 >= top_fl) || (f1 == top_fl && f0 > top_fl);
    if (!ok) return false;
    const int64_t c0 = bottoms[0]->channel_, c1 = bottoms[1]->channel_, c = c0 + c1;
    const int32_t d0 = fixedmove::ShiftBetween(f0, top_fl), d1 = fixedmove::ShiftBetween(f1, top_fl);
    const T* a = bottoms[0]->data<T>();
    const T* b = bottoms[1]->data<T>();
    for (int64_t p = 0; p < pixels; ++p) {
        fixedmove::MoveRunFast<T>(a + p * c0, top + p * c, c0, d0, false, false);
        fixedmove::MoveRunFast<T>(b + p * c1, top + p * c + c0, c1, d1, false, false);
    }
    return true;
}

}  // namespace

ConcatLayer::ConcatLayer() : top_blob_(std::make_unique<Blob>()) {}

void ConcatLayer::ParseTail(StringParser& p) {
    int32_t count = 0;
    NextIntToken(p, count);
    for (int32_t i = 0; i < count; ++i) {
        std::string name = p.NextString();
        if (name.empty()) break;
        bottom_blob_names_.push_back(std::move(name));
    }
    top_blob_name_ = p.NextString();
    if (NextIntToken(p, top_type_)) NextIntToken(p, top_fl_);
}

int ConcatLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    ParseTail(p);
    return kStatusSuccess;
}

int Concat2Layer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    NextIntToken(p, axis_);
    ParseTail(p);
    return kStatusSuccess;
}

int ConcatLayer::FindBottoms(std::shared_ptr<MemStore>& store, const char* what) {
    bottom_blobs_.assign(bottom_blob_names_.size(), nullptr);
    bool constant = true;
    for (size_t i = 0; i < bottom_blob_names_.size(); ++i) {
        bottom_blobs_[i] = FindOutputBlob(*store, bottom_blob_names_[i]);
        if (!bottom_blobs_[i]) {
            std::printf("%s %s bottom error name = %s\n", layer_name_.c_str(), what, bottom_blob_names_[i].c_str());
            std::fflush(stdout);
            return kStatusBlobNotFound;
        }
        constant = constant && bottom_blobs_[i]->usage_ == kBlobUsageShapeInfer;
    }
    SetShapeInferOp(constant);
    if (bottom_blobs_.empty()) {
        std::printf("%s parameters error: no input to join\n", layer_name_.c_str());
        std::fflush(stdout);
        return kStatusNotSupported;
    }
    return kStatusSuccess;
}

int ConcatLayer::SetParam(std::shared_ptr<MemStore>& store) {
    if (const int rc = FindBottoms(store, "concat")) return rc;
    if (!KnownType(top_type_)) {
        std::printf("%s parameters error: output type %d is not 1, 2 or 4\n", layer_name_.c_str(), top_type_);
        std::fflush(stdout);
        return kStatusNotSupported;
    }
    return kStatusSuccess;
}

int Concat2Layer::SetParam(std::shared_ptr<MemStore>& store) {
    if (const int rc = FindBottoms(store, "concat2")) return rc;
    const char* problem = nullptr;
    if (axis_ < 0 || axis_ > 3) problem = "axis outside 0..3";
    else if (top_type_ != 4) problem = "output type is not 4";
    if (problem) {
        std::printf("%s parameters error: %s\n", layer_name_.c_str(), problem);
        std::fflush(stdout);
        return kStatusNotSupported;
    }
    return kStatusSuccess;
}

int ConcatLayer::Reshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    if (bottom_blobs_.empty()) return RefuseShape("no input to join", top_blob_.get());
    const Blob& first = *bottom_blobs_[0];
    int64_t c = 0;
    for (const Blob* b : bottom_blobs_) {
        if (b->data_type_ != top_type_) return RefuseShape("input element type differs from the output's", top_blob_.get());
        if (b->num_ != first.num_ || b->height_ != first.height_ || b->width_ != first.width_)
            return RefuseShape("inputs differ in n, h or w", top_blob_.get());
        if (b->channel_ < 0) return RefuseShape("negative channel count", top_blob_.get());
        c += b->channel_;
    }
    if (!ShapeFits(first.num_, first.height_, first.width_, c, top_type_))
        return RefuseShape("output has a negative extent or more than 2^31 bytes", top_blob_.get());
    const BlobUsage usage = ShapeInferOp() ? kBlobUsageShapeInfer : kBlobUsagePlanned;
    top_blob_->SetBlobShape(first.num_, first.height_, first.width_, static_cast<int32_t>(c), top_type_, top_fl_,
                            first.dims_, usage);
    refused_ = false;
    if (ShapeInferOp()) return Forward();
    return kStatusSuccess;
}

int ConcatLayer::Forward() {
    if (refused_) return kStatusNotSupported;
    for (const Blob* b : bottom_blobs_)
        if (const int rc = CheckRunnable(*top_blob_, {b}); rc != kCompute) return rc;
    if (bottom_blobs_.empty()) return kStatusNotSupported;
    switch (top_type_) {
        case 4: return Forward_float();
        case 2: return forward_int16_optimize() == kStatusSuccess ? kStatusSuccess : Forward_int16();
        case 1: return forward_int8_optimize() == kStatusSuccess ? kStatusSuccess : Forward_int8();
        default: return kStatusNotSupported;
    }
}

int ConcatLayer::Forward_float() {
    std::vector<int64_t> channels;
    for (const Blob* b : bottom_blobs_) channels.push_back(b->channel_);
    const Blob& first = *bottom_blobs_[0];
    ConcatThreadBody body(bottom_blobs_, channels, top_blob_->data<float>(), first.width_);
    ParallelForWork(net_, body, Range(0, first.num_ * first.height_), static_cast<double>(top_blob_->count_));
    return kStatusSuccess;
}

int ConcatLayer::Forward_int16() {
    const Blob& first = *bottom_blobs_[0];
    JoinConverted<int16_t>(bottom_blobs_, top_blob_->data<int16_t>(),
                           static_cast<int64_t>(first.num_) * first.height_ * first.width_, top_fl_);
    return kStatusSuccess;
}

int ConcatLayer::Forward_int8() {
    const Blob& first = *bottom_blobs_[0];
    JoinConverted<int8_t>(bottom_blobs_, top_blob_->data<int8_t>(),
                          static_cast<int64_t>(first.num_) * first.height_ * first.width_, top_fl_);
    return kStatusSuccess;
}

int ConcatLayer::forward_int8_optimize() {
    const Blob& first = *bottom_blobs_[0];
    const int64_t pixels = static_cast<int64_t>(first.num_) * first.height_ * first.width_;
    return JoinTwo<int8_t>(bottom_blobs_, top_blob_->data<int8_t>(), pixels, top_fl_) ? kStatusSuccess : 1;
}

int ConcatLayer::forward_int16_optimize() {
    const Blob& first = *bottom_blobs_[0];
    const int64_t pixels = static_cast<int64_t>(first.num_) * first.height_ * first.width_;
    return JoinTwo<int16_t>(bottom_blobs_, top_blob_->data<int16_t>(), pixels, top_fl_) ? kStatusSuccess : 1;
}

int ConcatLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void ConcatLayer::SetOutputMem(void* mem) {
    if (!top_blob_->owns_data_) top_blob_->data_ = mem;
}

void ConcatLayer::VerifyParameter() {
    const std::pair<bool, const char*> checks[] = {
        {KnownType(top_type_), "top_type_ == 1 || top_type_ == 2 || top_type_ == 4"},
        {!layer_name_.empty(), "layer_name_.size() != 0"},
        {!top_blob_name_.empty(), "top_blob_name_.size() != 0"},
        {!bottom_blob_names_.empty(), "bottom_blob_names_.size() != 0"},
    };
    PrintFirstFailed(layer_name_, checks);
}

int Concat2Layer::Reshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    if (bottom_blobs_.empty()) return RefuseShape("no input to join", top_blob_.get());
    const Blob& first = *bottom_blobs_[0];
    int64_t dims[4] = {first.num_, first.channel_, first.height_, first.width_};  // axis order n, c, h, w
    int64_t sum = 0;
    for (const Blob* b : bottom_blobs_) {
        if (b->data_type_ != 4) return RefuseShape("input is not float", top_blob_.get());
        const int64_t d[4] = {b->num_, b->channel_, b->height_, b->width_};
        for (int i = 0; i < 4; ++i)
            if (i != axis_ && d[i] != dims[i]) return RefuseShape("inputs differ off the joined axis", top_blob_.get());
        if (d[axis_] < 0) return RefuseShape("negative extent", top_blob_.get());
        sum += d[axis_];
    }
    dims[axis_] = sum;
    if (!ShapeFits(dims[0], dims[2], dims[3], dims[1], 4))
        return RefuseShape("output has a negative extent or more than 2^31 bytes", top_blob_.get());
    const BlobUsage usage = ShapeInferOp() ? kBlobUsageShapeInfer : kBlobUsagePlanned;
    top_blob_->SetBlobShape(static_cast<int32_t>(dims[0]), static_cast<int32_t>(dims[2]), static_cast<int32_t>(dims[3]),
                            static_cast<int32_t>(dims[1]), 4, top_fl_, first.dims_, usage);
    refused_ = false;
    if (ShapeInferOp()) return Forward();
    return kStatusSuccess;
}

int Concat2Layer::Forward() {
    if (refused_ || bottom_blobs_.empty()) return kStatusNotSupported;
    for (const Blob* b : bottom_blobs_)
        if (const int rc = CheckRunnable(*top_blob_, {b}); rc != kCompute) return rc;
    const Blob& first = *bottom_blobs_[0];
    std::vector<int64_t> sizes;
    int64_t outer = 1;
    switch (axis_) {
        case 0:
            for (const Blob* b : bottom_blobs_) sizes.push_back(b->count_);
            break;
        case 1: forward_float_1(); return kStatusSuccess;
        case 2:
            outer = first.num_;
            for (const Blob* b : bottom_blobs_) sizes.push_back(static_cast<int64_t>(b->height_) * b->width_ * b->channel_);
            break;
        case 3: forward_float_3(); return kStatusSuccess;
        default: return kStatusNotSupported;
    }
    JoinRuns(bottom_blobs_, sizes, top_blob_->data<unsigned char>(), 0, outer, sizeof(float));
    return kStatusSuccess;
}

void Concat2Layer::forward_float_1() {
    const Blob& first = *bottom_blobs_[0];
    std::vector<int64_t> sizes;
    for (const Blob* b : bottom_blobs_) sizes.push_back(b->channel_);
    JoinRuns(bottom_blobs_, sizes, top_blob_->data<unsigned char>(), 0,
             static_cast<int64_t>(first.num_) * first.height_ * first.width_, sizeof(float));
}

void Concat2Layer::forward_float_3() {
    const Blob& first = *bottom_blobs_[0];
    std::vector<int64_t> sizes;
    for (const Blob* b : bottom_blobs_) sizes.push_back(static_cast<int64_t>(b->width_) * b->channel_);
    JoinRuns(bottom_blobs_, sizes, top_blob_->data<unsigned char>(), 0,
             static_cast<int64_t>(first.num_) * first.height_, sizeof(float));
}

void Concat2Layer::VerifyParameter() {
    const std::pair<bool, const char*> checks[] = {
        {top_type_ == 4, "top_type_ == 4"},
        {!layer_name_.empty(), "layer_name_.size() != 0"},
        {!top_blob_name_.empty(), "top_blob_name_.size() != 0"},
        {!bottom_blob_names_.empty(), "bottom_blob_names_.size() != 0"},
    };
    PrintFirstFailed(layer_name_, checks);
}

}  // namespace brevalto
