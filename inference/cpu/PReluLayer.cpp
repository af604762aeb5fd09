#include "inference/cpu/PReluLayer.h"

#include <cstdio>
#include <cstring>

#include "inference/core/MemStore.h"
#include "inference/core/ParallelFor.h"
#include "inference/core/Status.h"
#include "inference/cpu/TensorLayer.h"
#include "inference/cpu/internal/ActivationKernels.h"

namespace brevalto {

namespace {

// Whole pixels [start, end) of c channels.
class PixelsBody : public ThreadLoopBody {
public:
    PixelsBody(const float* x, const float* a, float* out, int c) : x_(x), a_(a), out_(out), c_(c) {}
    void operator()(const Range& r) const override {
        const int64_t at = int64_t{r.start} * c_;
        kernels::PreluChannels(x_ + at, a_, out_ + at, r.end - r.start, c_);
    }

private:
    const float* x_;
    const float* a_;
    float* out_;
    int c_;
};

}  // namespace

void PReluLayer::ParseNumbers(StringParser& p) { NextIntToken(p, channels_); }

int PReluLayer::SetParam(const signed char* weights, int& offset, std::shared_ptr<MemStore>& store) {
    offset = 0;
    if (const int rc = ActivationLayer::SetParam(store)) return rc;
    if (bottom_blob_->data_type_ != 4 || channels_ < 1) {
        std::printf("%s parameters error: a float input and at least one slope are needed (type %d, %d slopes)\n",
                    layer_name_.c_str(), bottom_blob_->data_type_, channels_);
        std::fflush(stdout);
        return kStatusNotSupported;
    }
    const signed char* raw = store->ReadRaw(weights, channels_, 4);
    if (!raw) return kStatusNotSupported;
    slopes_.resize(static_cast<size_t>(channels_));
    std::memcpy(slopes_.data(), raw, slopes_.size() * sizeof(float));
    offset = channels_ * 4;
    return kStatusSuccess;
}

const char* PReluLayer::ShapeProblem() const {
    if (bottom_blob_->data_type_ != 4) return "input element type is not 4";
    if (bottom_blob_->channel_ != channels_) return "slope count differs from the input's channels";
    return nullptr;
}

int PReluLayer::Compute() {
    const Blob& in = *bottom_blob_;
    if (in.data_type_ != 4 || in.channel_ != channels_) return kStatusNotSupported;
    const int pixels = in.count_ / channels_;
    const PixelsBody body(in.data<float>(), slopes_.data(), top_blob_->data<float>(), channels_);
    ParallelForWork(net_, body, Range(0, pixels), static_cast<double>(in.count_));
    return kStatusSuccess;
}

}  // namespace brevalto
