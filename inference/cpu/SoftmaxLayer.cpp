#include "inference/cpu/SoftmaxLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "inference/core/MemStore.h"
#include "inference/core/ParallelFor.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/internal/ActivationKernels.h"

namespace brevalto {

namespace {

float ScaleOf(const Blob& b) { return b.data_type_ == 4 ? 1.0f : InputScale(b.fl_); }

// Calls f(values, count, first index) over [from, to) converted to float, in
// chunks (float input: one call on the input itself).
template <class F>
void ForEachFloatChunk(const Blob& b, int64_t from, int64_t to, int64_t chunk_multiple, F f) {
    if (b.data_type_ == 4) {
        if (to > from) f(b.data<float>() + from, to - from, from);
        return;
    }
    const float s = ScaleOf(b);
    constexpr int64_t kChunk = 240;  // a multiple of 16 and of 24
    float buf[kChunk];
    const int64_t step = kChunk / chunk_multiple * chunk_multiple;
    for (int64_t i = from; i < to; i += step) {
        const int64_t len = std::min(step, to - i);
        if (b.data_type_ == 1)
            kernels::ToFloat(b.data<int8_t>() + i, s, buf, static_cast<int>(len));
        else
            kernels::ToFloat(b.data<int16_t>() + i, s, buf, static_cast<int>(len));
        f(buf, len, i);
    }
}

// Two channels: p0 = 1 / (e^(x1 - x0) + 1), p1 = 1 - p0, the block pairs by
// the estimate.
// Calls a body over elements with the element range of a range of pairs.
class PairsOf : public ThreadLoopBody {
public:
    explicit PairsOf(const ThreadLoopBody& elements) : elements_(elements) {}
    void operator()(const Range& r) const override { elements_(Range(2 * r.start, 2 * r.end)); }

private:
    const ThreadLoopBody& elements_;
};

// About what one pair's exponentials and division cost against a multiply-add.
constexpr double kSoftmaxPairWork = 32.0;

class ThreadLoopSoftmax : public ThreadLoopBody {
public:
    ThreadLoopSoftmax(const Blob* in, Blob* out) : in_(in), out_(out) {}
    void operator()(const Range& r) const override {
        const Blob& in = *in_;
        float* out = out_->data<float>();
        const int64_t len = static_cast<int64_t>(r.end) - r.start;
        int64_t fast = 0;
        if (in.data_type_ == 1) {
            fast = len / 32 * 32;
        } else {
            fast = len / 16 * 16;
            if (in.data_type_ == 4 && len - fast >= 8) fast += 8;
        }
        const float s = ScaleOf(in);
        if (in.data_type_ == 4) {
            kernels::Softmax2Blocks(in.data<float>() + r.start, out + r.start, static_cast<int>(fast / 2));
        } else {
            // The exact integer difference, scaled, as the pair (0, d).
            constexpr int64_t kChunk = 256;
            float pairs[kChunk];
            for (int64_t i = 0; i < fast; i += kChunk) {
                const int64_t n = std::min(kChunk, fast - i);
                for (int64_t k = 0; k < n; k += 2) {
                    pairs[k] = 0.0f;
                    pairs[k + 1] = static_cast<float>(Diff(in, r.start + i + k)) * s;
                }
                kernels::Softmax2Blocks(pairs, out + r.start + i, static_cast<int>(n / 2));
            }
        }
        for (int64_t i = r.start + fast; i + 1 < r.end; i += 2) {
            const float d = in.data_type_ == 4 ? in.data<float>()[i + 1] - in.data<float>()[i]
                                               : static_cast<float>(Diff(in, i)) * s;
            const float p0 = 1.0f / (std::exp(d) + 1.0f);
            out[i] = p0;
            out[i + 1] = 1.0f - p0;
        }
    }

private:
    static int32_t Diff(const Blob& b, int64_t i) {
        if (b.data_type_ == 1) return b.data<int8_t>()[i + 1] - b.data<int8_t>()[i];
        return b.data<int16_t>()[i + 1] - b.data<int16_t>()[i];
    }

    const Blob* in_;
    Blob* out_;
};

}  // namespace

SoftmaxLayer::SoftmaxLayer() : top_blob_(std::make_unique<Blob>()), reduce_blob_(std::make_unique<Blob>()) {}

int SoftmaxLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    ParseNames(p, bottom_blob_name_, top_blob_name_);
    return kStatusSuccess;
}

int SoftmaxLayer::SetParam(std::shared_ptr<MemStore>& store) {
    bottom_blob_ = FindOutputBlob(*store, bottom_blob_name_);
    if (!bottom_blob_) {
        std::printf("Can not find layer name = %s !!!\n", bottom_blob_name_.c_str());
        std::fflush(stdout);
        return kStatusBlobNotFound;
    }
    bottom_type_ = bottom_blob_->data_type_;
    return kStatusSuccess;
}

int SoftmaxLayer::Reshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[top_blob_name_ + "_output"] = top_blob_.get();
    const Blob& in = *bottom_blob_;
    bottom_type_ = in.data_type_;
    if (!KnownType(in.data_type_)) return RefuseShape("input element type is not 1, 2 or 4", top_blob_.get());
    if (!ShapeFits(in.num_, in.height_, in.width_, in.channel_, 4))
        return RefuseShape("output has a negative extent or more than 2^31 bytes", top_blob_.get());
    top_blob_->SetBlobShape(in.num_, in.height_, in.width_, in.channel_, 4, 0, in.dims_, kBlobUsagePlanned);
    const int32_t pixels = in.channel_ > 0 ? in.count_ / in.channel_ : 0;
    // Scratch grows with the input and is kept when it shrinks.
    if (reduce_blob_->Alloc(1, 1, 1, pixels, 4, 0, 4, kBlobUsagePlanned) != 0 && pixels > 0)
        return RefuseShape("no memory for the per-pixel scratch", top_blob_.get());
    if (in.data_type_ == 4) {
        float_input_blob_ = bottom_blob_;
    } else {
        if (!owned_float_input_) owned_float_input_ = std::make_unique<Blob>();
        float_input_blob_ = owned_float_input_.get();
        if (float_input_blob_->Alloc(in.num_, in.height_, in.width_, in.channel_, 4, 0, 4, kBlobUsagePlanned) != 0 &&
            in.count_ > 0)
            return RefuseShape("no memory for the float copy of the input", top_blob_.get());
    }
    refused_ = false;
    return kStatusSuccess;
}

int SoftmaxLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void SoftmaxLayer::SetOutputMem(void* mem) { top_blob_->data_ = mem; }

int SoftmaxLayer::Forward() {
    if (const int rc = CheckRunnable(*top_blob_, {bottom_blob_}); rc != kCompute) return rc;
    if (!forward_optimize()) {
        switch (bottom_blob_->channel_) {
            case 2: {
                // Split over pairs: the body reads its range as whole pairs.
                const ThreadLoopSoftmax body(bottom_blob_, top_blob_.get());
                const PairsOf pairs(body);
                const int n = bottom_blob_->count_ / 2;
                ParallelForWork(net_, pairs, Range(0, n), kSoftmaxPairWork * n);
                break;
            }
            case 4: ForwardFour(); break;
            default: ForwardGeneral(); break;
        }
    }
    PoisonNaNPixels();
    return kStatusSuccess;
}

void SoftmaxLayer::PoisonNaNPixels() {
    // The block kernels of the 2-, 3- and 4-channel paths drop or keep a NaN
    // depending on its place in the block; the rule of the exact path holds
    // everywhere: a pixel with a NaN input is NaN in every channel.  Integer
    // inputs have no NaN.
    if (bottom_blob_->data_type_ != 4) return;
    const int64_t c = bottom_blob_->channel_;
    if (c < 1) return;
    const float* x = bottom_blob_->data<float>();
    float* out = top_blob_->data<float>();
    const int64_t pixels = bottom_blob_->count_ / c;
    for (int64_t p = 0; p < pixels; ++p) {
        const float* row = x + p * c;
        bool nan = false;
        for (int64_t k = 0; k < c; ++k) nan |= std::isnan(row[k]);
        if (nan) std::fill(out + p * c, out + (p + 1) * c, std::numeric_limits<float>::quiet_NaN());
    }
}

void SoftmaxLayer::Convert(int64_t from, int64_t to) {
    if (bottom_blob_->data_type_ == 4) return;
    const float s = ScaleOf(*bottom_blob_);
    float* f = float_input_blob_->data<float>() + from;
    const int n = static_cast<int>(to - from);
    if (bottom_blob_->data_type_ == 1)
        kernels::ToFloat(bottom_blob_->data<int8_t>() + from, s, f, n);
    else
        kernels::ToFloat(bottom_blob_->data<int16_t>() + from, s, f, n);
}

void SoftmaxLayer::ExactPixels(int64_t first, int64_t last, int64_t blocked_values) {
    const int64_t c = bottom_blob_->channel_;
    const float* x = float_input_blob_->data<float>();
    float* out = top_blob_->data<float>();
    float* reduce = reduce_blob_->data<float>();
    for (int64_t p = first; p < last; ++p) {
        float m = x[p * c];
        for (int64_t k = 1; k < c; ++k) m = x[p * c + k] > m ? x[p * c + k] : m;
        reduce[p] = m;
        for (int64_t k = 0; k < c; ++k) out[p * c + k] = x[p * c + k] - m;
    }
    const int64_t from = first * c, to = last * c;
    const int64_t fast_end = std::clamp(blocked_values, from, to);
    if (fast_end > from) kernels::ExpBlocks(out + from, out + from, static_cast<int>(fast_end - from));
    for (int64_t i = fast_end; i < to; ++i) out[i] = std::exp(out[i]);
    for (int64_t p = first; p < last; ++p) {
        float sum = 0.0f;
        for (int64_t k = 0; k < c; ++k) sum += out[p * c + k];
        reduce[p] = sum;
        for (int64_t k = 0; k < c; ++k) out[p * c + k] /= sum;
    }
}

void SoftmaxLayer::ForwardGeneral() {
    const int64_t count = bottom_blob_->count_;
    Convert(0, count);
    ExactPixels(0, count / bottom_blob_->channel_, count / 16 * 16);
}

void SoftmaxLayer::ForwardFour() {
    const int64_t count = bottom_blob_->count_;
    const int64_t blocked = count / 16 * 16;
    float* out = top_blob_->data<float>();
    ForEachFloatChunk(*bottom_blob_, 0, blocked, 16, [&](const float* x, int64_t n, int64_t at) {
        kernels::Softmax4Blocks(x, out + at, static_cast<int>(n / 4));
    });
    Convert(blocked, count);
    ExactPixels(blocked / 4, count / 4, 0);
}

bool SoftmaxLayer::forward_optimize() {
    if (bottom_blob_->channel_ != 3) return false;
    const int64_t pixels = bottom_blob_->count_ / 3;
    const int64_t blocked = pixels / 8 * 24;
    float* out = top_blob_->data<float>();
    ForEachFloatChunk(*bottom_blob_, 0, blocked, 24, [&](const float* x, int64_t n, int64_t at) {
        kernels::Softmax3Blocks(x, out + at, static_cast<int>(n / 3));
    });
    Convert(blocked, pixels * 3);
    ExactPixels(blocked / 3, pixels, 0);
    return true;
}

}  // namespace brevalto
