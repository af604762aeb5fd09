#include "inference/cpu/SigmoidTanhLayers.h"

#include <algorithm>
#include <cmath>

#include "inference/core/ParallelFor.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/internal/ActivationKernels.h"

namespace brevalto {

namespace {

float TanhExact(float x) { return 2.0f / (std::exp(x * -2.0f) + 1.0f) + -1.0f; }

using BlocksFn = void (*)(const float*, float*, int);

// Fixed-point input: converts in chunks, blocks below `blocks`, exact above.
// blocks: how many leading elements go to blocks_fn.
template <class T>
void FixedPoint(const T* q, float* out, int n, int fl, BlocksFn blocks_fn, float (*exact)(float), int blocks) {
    const float s = InputScale(fl);
    constexpr int kChunk = 256;
    float x[kChunk];
    for (int i = 0; i < n; i += kChunk) {
        const int len = std::min(kChunk, n - i);
        kernels::ToFloat(q + i, s, x, len);
        const int in_blocks = std::clamp(blocks - i, 0, len);
        blocks_fn(x, out + i, in_blocks);
        for (int k = in_blocks; k < len; ++k) out[i + k] = exact(x[k]);
    }
}

int Dispatch(const Blob& in, Blob& out, BlocksFn blocks_fn, float (*exact)(float)) {
    const int n = in.count_;
    float* y = out.data<float>();
    switch (in.data_type_) {
        case 1: FixedPoint(in.data<int8_t>(), y, n, in.fl_, blocks_fn, exact, n & ~7); break;
        case 2: FixedPoint(in.data<int16_t>(), y, n, in.fl_, blocks_fn, exact, n & ~7); break;
        case 4: {
            const float* x = in.data<float>();
            const int blocks = n & ~7;
            blocks_fn(x, y, blocks);
            for (int i = blocks; i < n; ++i) y[i] = exact(x[i]);
            break;
        }
        default: break;
    }
    return kStatusSuccess;
}

// Blocks of 8 from the start of each piece while a block starts below its
// last 8 elements; those last 8 by the exact formula.
class TanhThreadBody : public ThreadLoopBody {
public:
    TanhThreadBody(const float* in, float* out) : in_(in), out_(out) {}
    void operator()(const Range& r) const override {
        int i = r.start;
        const int block_end = std::max(r.start, r.end - 8);
        const int blocks = (block_end - r.start + 7) / 8 * 8;
        kernels::TanhBlocks(in_ + i, out_ + i, blocks);
        for (i += blocks; i < r.end; ++i) out_[i] = TanhExact(in_[i]);
    }

private:
    const float* in_;
    float* out_;
};

}  // namespace

void SigmoidLayer::ParseNumbers(StringParser& p) {
    if (NextIntToken(p, top_type_)) NextIntToken(p, top_fl_);
}

namespace {

// The accurate sigmoid of every element: [start, end) of the elements.
class SigmoidBody : public ThreadLoopBody {
public:
    SigmoidBody(const float* in, float* out) : in_(in), out_(out) {}
    void operator()(const Range& r) const override {
        kernels::SigmoidFloat(in_ + r.start, out_ + r.start, r.end - r.start);
    }

private:
    const float* in_;
    float* out_;
};

// About what one sigmoid costs against a multiply-add.
constexpr double kSigmoidWork = 16.0;

}  // namespace

int SigmoidLayer::Compute() {
    const Blob& in = *bottom_blob_;
    const int n = in.count_;
    float* y = top_blob_->data<float>();
    if (in.data_type_ == 4) {
        ParallelForWork(net_, SigmoidBody(in.data<float>(), y), Range(0, n), kSigmoidWork * n);
        return kStatusSuccess;
    }
    // Fixed point: every element converted, then through the same kernel.
    const auto blocks = [](const float* x, float* out, int len) { kernels::SigmoidFloat(x, out, len); };
    const auto none = [](float x) { return x; };
    switch (in.data_type_) {
        case 1: FixedPoint(in.data<int8_t>(), y, n, in.fl_, blocks, none, n); break;
        case 2: FixedPoint(in.data<int16_t>(), y, n, in.fl_, blocks, none, n); break;
        default: break;
    }
    return kStatusSuccess;
}

int TanhLayer::Compute() {
    if (bottom_blob_->data_type_ != 4) return Dispatch(*bottom_blob_, *top_blob_, &kernels::TanhBlocks, &TanhExact);
    const int n = bottom_blob_->count_;
    const float* x = bottom_blob_->data<float>();
    float* y = top_blob_->data<float>();
    const int blocks = n & ~7;
    if (blocks > 0) ParallelForWork(net_, TanhThreadBody(x, y), Range(0, blocks), kSigmoidWork * blocks);
    for (int i = blocks; i < n; ++i) y[i] = TanhExact(x[i]);
    return kStatusSuccess;
}

}  // namespace brevalto

