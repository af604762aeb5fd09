#include "inference/cpu/ShuffleLayers.h"

#include <cstdio>
#include <cstring>

#include "inference/core/MemStore.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/CropPadLayers.h"
#include "inference/cpu/internal/FixedPointMoves.h"
#include "inference/cpu/internal/TensorKernels.h"

namespace brevalto {

namespace {

int RefuseLine(const std::string& layer, const char* problem) {
    std::printf("%s parameters error: %s\n", layer.c_str(), problem);
    std::fflush(stdout);
    return kStatusNotSupported;
}

template <class T>
void MoveBlock(const T* src, T* dst, int64_t n, int32_t t) {
    if constexpr (std::is_same_v<T, float>) fixedmove::MoveRunFloat(src, dst, n, t);
    else fixedmove::MoveRunFast<T>(src, dst, n, t, false, false);
}

}  // namespace

ShuffleLayer::ShuffleLayer() : top_blob_(std::make_unique<Blob>()) {}

int ShuffleLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    if (NextIntToken(p, shuffle_)) NextIntToken(p, group_);
    bottom_blob_name_ = p.NextString();
    top_blob_name_ = p.NextString();
    return kStatusSuccess;
}

int ShuffleLayer::SetParam(std::shared_ptr<MemStore>& store) {
    if (const int rc = FindSingleBottom(store, bottom_blob_name_, bottom_blob_)) return rc;
    if (group_ < 1 || shuffle_ < 1) return RefuseLine(layer_name_, "groups or block length below 1");
    return kStatusSuccess;
}

int ShuffleLayer::Reshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    const Blob& in = *bottom_blob_;
    if (!KnownType(in.data_type_)) return RefuseShape("input element type is not 1, 2 or 4", top_blob_.get());
    if (in.channel_ % (static_cast<int64_t>(group_) * shuffle_) != 0)
        return RefuseShape("channels are not groups x block length x blocks", top_blob_.get());
    top_blob_->SetBlobShape(in.num_, in.height_, in.width_, in.channel_, in.data_type_, in.fl_, in.dims_,
                            kBlobUsagePlanned);
    refused_ = false;
    return kStatusSuccess;
}

template <class T>
void ShuffleLayer::Permute() {
    const Blob& in = *bottom_blob_;
    const int64_t C = in.channel_, G = group_, S = shuffle_;
    const int64_t d = C / G, B = d / S;
    const int64_t pixels = static_cast<int64_t>(in.num_) * in.height_ * in.width_;
    const T* src = in.data<T>();
    T* dst = top_blob_->data<T>();
    for (int64_t p = 0; p < pixels; ++p)
        for (int64_t j = 0; j < B; ++j)
            for (int64_t k = 0; k < G; ++k)
                std::memcpy(dst + p * C + (j * G + k) * S, src + p * C + k * d + j * S, static_cast<size_t>(S) * sizeof(T));
}

// Two groups of 4-channel blocks: per pixel the blocks of the two halves
// interleave (the general order, whole blocks only).
template <class T>
static void ShuffleTwoGroupsOfFour(const Blob& in, T* dst) {
    const int64_t C = in.channel_, d = C / 2, blocks = d / 4;
    const int64_t pixels = static_cast<int64_t>(in.num_) * in.height_ * in.width_;
    const T* src = in.data<T>();
    for (int64_t p = 0; p < pixels; ++p) {
        const T* px = src + p * C;
        if constexpr (sizeof(T) == 1) kernels::InterleaveBlocks4Int8(px, px + d, dst + p * C, static_cast<int>(blocks));
        else kernels::InterleaveBlocks4Int16(px, px + d, dst + p * C, static_cast<int>(blocks));
    }
}

void ShuffleLayer::shuffle_optimize_int8() { ShuffleTwoGroupsOfFour<int8_t>(*bottom_blob_, top_blob_->data<int8_t>()); }

void ShuffleLayer::shuffle_optimize_int16() {
    ShuffleTwoGroupsOfFour<int16_t>(*bottom_blob_, top_blob_->data<int16_t>());
}

int ShuffleLayer::Forward() {
    if (const int rc = CheckRunnable(*top_blob_, {bottom_blob_}); rc != kCompute) return rc;
    const bool g2s4 = group_ == 2 && shuffle_ == 4;
    switch (bottom_blob_->data_type_) {
        case 4: Permute<float>(); break;
        case 2: g2s4 ? shuffle_optimize_int16() : Permute<int16_t>(); break;
        case 1: g2s4 ? shuffle_optimize_int8() : Permute<int8_t>(); break;
        default: break;
    }
    return kStatusSuccess;
}

int ShuffleLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void ShuffleLayer::SetOutputMem(void* mem) {
    if (!top_blob_->owns_data_) top_blob_->data_ = mem;
}

void ShuffleLayer::VerifyParameter() {
    const char* failed = group_ == 0 ? "group_ != 0" : (shuffle_ == 0 ? "shuffle_ != 0" : nullptr);
    if (!failed) return;
    std::printf("%s parameters error in %s\n", layer_name_.c_str(), failed);
    std::fflush(stdout);
}

int ShuffleNetLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    int32_t k = 0;
    if (!NextIntToken(p, k)) return kStatusSuccess;
    for (int32_t i = 0; i < k; ++i) {
        std::string name = p.NextString();
        if (name.empty()) return kStatusSuccess;
        bottom_blob_names_.push_back(std::move(name));
    }
    if (!NextIntToken(p, block_)) return kStatusSuccess;
    ReadTopList(p, top_blob_names_, top_blobs_, top_blob_fl_);
    return kStatusSuccess;
}

int ShuffleNetLayer::SetParam(std::shared_ptr<MemStore>& store) {
    bottom_blobs_.assign(bottom_blob_names_.size(), nullptr);
    for (size_t i = 0; i < bottom_blob_names_.size(); ++i) {
        bottom_blobs_[i] = FindOutputBlob(*store, bottom_blob_names_[i]);
        if (!bottom_blobs_[i]) {
            std::printf("%s bottom error name = %s\n", layer_name_.c_str(), bottom_blob_names_[i].c_str());
            std::fflush(stdout);
            return kStatusBlobNotFound;
        }
    }
    if (bottom_blobs_.size() != 2 || top_blobs_.size() != 2 || top_blob_fl_.size() != 2)
        return RefuseLine(layer_name_, "needs two inputs and two outputs with their fraction lengths");
    if (block_ < 1) return RefuseLine(layer_name_, "block size below 1");
    return kStatusSuccess;
}

int ShuffleNetLayer::Reshape(std::shared_ptr<MemStore>& store) {
    for (size_t i = 0; i < top_blobs_.size(); ++i) store->blobs_[top_blob_names_[i] + "_output"] = top_blobs_[i].get();
    const auto refuse = [&](const char* why) {
        const int rc = RefuseShape(why, nullptr);
        for (auto& t : top_blobs_) t->SetBlobShape(0, 0, 0, 0, t->data_type_, t->fl_, t->dims_, kBlobUsagePlanned);
        return rc;
    };
    const Blob& a = *bottom_blobs_[0];
    const Blob& b = *bottom_blobs_[1];
    if (!KnownType(a.data_type_)) return refuse("input element type is not 1, 2 or 4");
    if (a.data_type_ != b.data_type_ || a.num_ != b.num_ || a.height_ != b.height_ || a.width_ != b.width_ ||
        a.channel_ != b.channel_)
        return refuse("inputs differ in shape or type");
    if (a.channel_ % 2 != 0 || (a.channel_ / 2) % block_ != 0)
        return refuse("channels are odd or their half is no multiple of the block size");
    if (!ShapeFits(a.num_, a.height_, a.width_, a.channel_, a.data_type_) ||
        2 * Rounded32(static_cast<int64_t>(a.count_) * a.data_type_) > INT32_MAX)
        return refuse("outputs of more than 2^31 bytes");
    for (size_t i = 0; i < 2; ++i) {
        const Blob& in = *bottom_blobs_[i];
        top_blobs_[i]->SetBlobShape(in.num_, in.height_, in.width_, in.channel_, in.data_type_, top_blob_fl_[i], a.dims_,
                                    kBlobUsagePlanned);
    }
    refused_ = false;
    return kStatusSuccess;
}

template <class T>
void ShuffleNetLayer::Split() {
    const Blob& A = *bottom_blobs_[0];
    const Blob& Bt = *bottom_blobs_[1];
    const int64_t C = A.channel_, m = C / 2, k = block_;
    const int64_t pixels = static_cast<int64_t>(A.num_) * A.height_ * A.width_;
    const T* a = A.data<T>();
    const T* b = Bt.data<T>();
    T* t0 = top_blobs_[0]->data<T>();
    T* t1 = top_blobs_[1]->data<T>();
    const int32_t a0 = fixedmove::ShiftBetween(A.fl_, top_blob_fl_[0]), b0 = fixedmove::ShiftBetween(Bt.fl_, top_blob_fl_[0]);
    const int32_t a1 = fixedmove::ShiftBetween(A.fl_, top_blob_fl_[1]), b1 = fixedmove::ShiftBetween(Bt.fl_, top_blob_fl_[1]);
    for (int64_t p = 0; p < pixels; ++p) {
        const int64_t base = p * C;
        for (int64_t o = 0; o < m; o += k) {
            MoveBlock<T>(a + base + o, t0 + base + 2 * o, k, a0);
            MoveBlock<T>(b + base + o, t0 + base + 2 * o + k, k, b0);
            MoveBlock<T>(a + base + m + o, t1 + base + 2 * o, k, a1);
            MoveBlock<T>(b + base + m + o, t1 + base + 2 * o + k, k, b1);
        }
    }
}

void ShuffleNetLayer::shuffle_int8() { Split<int8_t>(); }
void ShuffleNetLayer::shuffle_int16() { Split<int16_t>(); }
void ShuffleNetLayer::shuffle_float() { Split<float>(); }
void ShuffleNetLayer::shuffle_int8_optimize() { SplitBlocksOfFour<int8_t>(); }
void ShuffleNetLayer::shuffle_int16_optimize() { SplitBlocksOfFour<int16_t>(); }

// Block size 4: a top whose two pairs keep their fraction lengths is an
// interleave of 4-element blocks; any other top takes the general moves.
template <class T>
void ShuffleNetLayer::SplitBlocksOfFour() {
    const Blob& A = *bottom_blobs_[0];
    const Blob& Bt = *bottom_blobs_[1];
    bool plain[2];
    for (size_t i = 0; i < 2; ++i)
        plain[i] = A.fl_ == top_blob_fl_[i] && Bt.fl_ == top_blob_fl_[i];
    if (!plain[0] || !plain[1]) {
        Split<T>();
        return;
    }
    const int64_t C = A.channel_, m = C / 2;
    const int64_t pixels = static_cast<int64_t>(A.num_) * A.height_ * A.width_;
    const T* a = A.data<T>();
    const T* b = Bt.data<T>();
    for (size_t i = 0; i < 2; ++i) {
        T* t = top_blobs_[i]->data<T>();
        const int64_t half = static_cast<int64_t>(i) * m;
        for (int64_t p = 0; p < pixels; ++p) {
            const T* pa = a + p * C + half;
            const T* pb = b + p * C + half;
            T* out = t + p * C;
            if constexpr (std::is_same_v<T, float>) kernels::InterleaveBlocks4Float(pa, pb, out, static_cast<int>(m / 4));
            else if constexpr (sizeof(T) == 1) kernels::InterleaveBlocks4Int8(pa, pb, out, static_cast<int>(m / 4));
            else kernels::InterleaveBlocks4Int16(pa, pb, out, static_cast<int>(m / 4));
        }
    }
}

int ShuffleNetLayer::Forward() {
    if (refused_ || bottom_blobs_.size() != 2 || top_blobs_.size() != 2) return kStatusNotSupported;
    if (const int rc = CheckRunnable(*top_blobs_[0], {bottom_blobs_[0], bottom_blobs_[1]}); rc != kCompute) return rc;
    if (!top_blobs_[1]->data_) return kStatusNotSupported;
    const bool four = block_ == 4;
    switch (bottom_blobs_[0]->data_type_) {
        case 4: four ? SplitBlocksOfFour<float>() : shuffle_float(); break;
        case 2: four ? shuffle_int16_optimize() : shuffle_int16(); break;
        case 1: four ? shuffle_int8_optimize() : shuffle_int8(); break;
        default: break;
    }
    return kStatusSuccess;
}

int ShuffleNetLayer::LayerOutputByteNum() { return StackedOutputBytes(top_blobs_); }

void ShuffleNetLayer::SetOutputMem(void* mem) { SetStackedOutputMem(top_blobs_, mem); }

void ShuffleNetLayer::VerifyParameter() {
    const bool two = bottom_blobs_.size() == 2 && bottom_blobs_[0] && bottom_blobs_[1];
    const std::pair<bool, const char*> checks[] = {
        {top_blobs_.size() == 2, "top_blobs_.size() == 2"},
        {bottom_blob_names_.size() == 2, "bottom_blob_names_.size() == 2"},
        {top_blob_fl_.size() == 2, "top_blob_fl_.size() == 2"},
        {two, "bottom_blobs_.size() == 2"},
        {!two || bottom_blobs_[0]->Channel() == bottom_blobs_[1]->Channel(),
         "bottom_blobs_[0]->Channel() == bottom_blobs_[1]->Channel()"},
    };
    PrintFirstFailed(layer_name_, checks);
}

}  // namespace brevalto
