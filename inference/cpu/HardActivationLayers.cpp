#include "inference/cpu/HardActivationLayers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "inference/core/AlignedMemory.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/internal/ActivationKernels.h"

namespace brevalto {

namespace {

constexpr float kSixth = 0.1666666716337204f;  // 0x3E2AAAAB

bool FractionInRange(int32_t fl) { return fl >= -30 && fl <= 30; }

// The hard swish of the float four-at-a-time tail: c * (x * (x + 3)).
float HardSwishFourWide(float x) {
    if (x <= -3.0f) return 0.0f;
    if (x >= 3.0f) return x;
    return kSixth * (x * (x + 3.0f));
}

// Integer range of a fixed-point output of this family.
template <class Out>
int64_t OutLow() { return std::is_same_v<Out, int8_t> ? -128 : -2047; }
template <class Out>
int64_t OutHigh() { return std::is_same_v<Out, int8_t> ? 127 : 2047; }

template <class Out>
Out RoundToOut(float v) {
    return static_cast<Out>(std::clamp<int64_t>(align_arm_round_0_5(v), OutLow<Out>(), OutHigh<Out>()));
}

// Truncation toward zero, saturated (NaN gives 0) as the vector conversion does.
int64_t TruncSaturated(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

template <class In>
float ValueOf(In q, float s_in) {
    if constexpr (std::is_same_v<In, float>) {
        return q;
    } else {
        return static_cast<float>(q) * s_in;
    }
}

template <class In>
int HardByOutput(const Blob& in, Blob& out, int32_t top_type, int32_t top_fl, bool swish) {
    if (!TensorLayer::KnownType(top_type)) return kStatusNotSupported;
    const float s_in = InputScale(in.fl_);
    const float s_out = OutputScale(top_fl);
    const int n = in.count_;
    const int blocks = n & ~7;
    // The float hard swish takes the elements past the blocks four at a time
    // in its own order, as far as whole groups of four reach.
    const int four_wide_end = blocks + (n - blocks) / 4 * 4;
    constexpr int kChunk = 256;
    float x[kChunk], r[kChunk];
    for (int i = 0; i < n; i += kChunk) {
        const int len = std::min(kChunk, n - i);
        const float* xs = x;
        if constexpr (std::is_same_v<In, float>) {
            xs = in.data<float>() + i;
        } else {
            kernels::ToFloat(in.data<In>() + i, s_in, x, len);
        }
        float* rs = top_type == 4 ? out.data<float>() + i : r;
        kernels::HardActivation(xs, rs, len, swish);
        if (std::is_same_v<In, float> && top_type == 4 && swish) {
            for (int k = std::max(blocks - i, 0); k < len && i + k < four_wide_end; ++k) rs[k] = HardSwishFourWide(xs[k]);
        }
        if (top_type == 2) kernels::RoundClampInt16(r, s_out, out.data<int16_t>() + i, len, -2047, 2047);
        if (top_type == 1) kernels::RoundClampInt8(r, s_out, out.data<int8_t>() + i, len, -128, 127);
    }
    return kStatusSuccess;
}

int HardDispatch(const Blob& in, Blob& out, int32_t top_type, int32_t top_fl, bool swish) {
    switch (in.data_type_) {
        case 1: return HardByOutput<int8_t>(in, out, top_type, top_fl, swish);
        case 2: return HardByOutput<int16_t>(in, out, top_type, top_fl, swish);
        case 4: return HardByOutput<float>(in, out, top_type, top_fl, swish);
        default: return kStatusNotSupported;
    }
}

// The fused layers' arithmetic for one input fraction a and output fraction g.
struct Fused {
    bool swish;
    int32_t max;
    float s_in, s_out;
    int64_t d, a_bound;  // the offset 4 and the bound in input units
    int32_t shift;       // of the integer blocks

    float Relu(float u) const {
        float r = std::max(u + 4.0f, 0.0f);
        return max != 0 ? std::min(r, static_cast<float>(max)) : r;
    }
    float Product(float x) const { return swish ? Relu(x) * x : Relu(x); }
};

template <class In, class Out>
void FusedLoop(const In* x, Out* y, int n, const Fused& f, int32_t g) {
    const int blocks = n & ~7;
    for (int i = 0; i < n; ++i) {
        const In q = x[i];
        if constexpr (std::is_same_v<In, float>) {
            const float p = f.Product(q);
            if (i < blocks) {
                const float v = g == 3 ? p : p * f.s_out;
                y[i] = static_cast<Out>(std::clamp<int64_t>(TruncSaturated(v), OutLow<Out>(), OutHigh<Out>()));
            } else {
                y[i] = RoundToOut<Out>(p * f.s_out);
            }
        } else if (i < blocks) {
            int64_t t = std::max<int64_t>(static_cast<int64_t>(q) + f.d, 0);
            if (f.max != 0) t = std::min(t, f.a_bound);
            if (f.swish) t *= q;
            y[i] = SaturateTo<Out>(RoundingShift(t, f.shift), OutLow<Out>(), OutHigh<Out>());
        } else {
            y[i] = RoundToOut<Out>(f.Product(ValueOf(q, f.s_in)) * f.s_out);
        }
    }
}

// Float results: one pass over float input (in place as well), or
// fixed-point input converted in chunks (float output over fixed-point input
// is wider than it, so never in place).
template <class In>
void FusedFloat(const In* x, float* y, int n, const Fused& f) {
    const float bound = static_cast<float>(f.max);
    if constexpr (std::is_same_v<In, float>) {
        kernels::ReluHardFloat(x, y, n, bound, f.swish);
    } else {
        constexpr int kChunk = 256;
        float buf[kChunk];
        for (int i = 0; i < n; i += kChunk) {
            const int len = std::min(kChunk, n - i);
            kernels::ToFloat(x + i, f.s_in, buf, len);
            kernels::ReluHardFloat(buf, y + i, len, bound, f.swish);
        }
    }
}

template <class In>
int FusedByOutput(const Blob& in, Blob& out, int32_t top_type, const Fused& f, int32_t g) {
    const In* x = in.data<In>();
    switch (top_type) {
        case 4: FusedFloat(x, out.data<float>(), in.count_, f); return kStatusSuccess;
        case 2: FusedLoop(x, out.data<int16_t>(), in.count_, f, g); return kStatusSuccess;
        case 1: FusedLoop(x, out.data<int8_t>(), in.count_, f, g); return kStatusSuccess;
        default: return kStatusNotSupported;
    }
}

}  // namespace

void HardActivationLayer::ParseNumbers(StringParser& p) {
    if (NextIntToken(p, top_type_)) NextIntToken(p, top_fl_);
}

int HardActivationLayer::CheckLine() {
    const char* problem = nullptr;
    if (!KnownType(top_type_))
        problem = "output type is not 1, 2 or 4";
    else if (top_type_ != 4 && !FractionInRange(top_fl_))
        problem = "output fraction length outside -30..30";
    if (!problem) return kStatusSuccess;
    std::printf("%s parameters error: %s\n", layer_name_.c_str(), problem);
    std::fflush(stdout);
    return kStatusNotSupported;
}

const char* HardActivationLayer::ShapeProblem() const {
    if (bottom_blob_->data_type_ != 4 && !FractionInRange(bottom_blob_->fl_))
        return "input fraction length outside -30..30";
    return nullptr;
}

int HardSigmoidLayer::Compute() { return HardDispatch(*bottom_blob_, *top_blob_, top_type_, top_fl_, false); }

int HardSwishLayer::Compute() { return HardDispatch(*bottom_blob_, *top_blob_, top_type_, top_fl_, true); }

void ReluHardActivationLayer::ParseNumbers(StringParser& p) {
    int32_t* const members[] = {&top_type_, &top_fl_, &max_, &in_place_};
    for (int32_t* m : members)
        if (!NextIntToken(p, *m)) break;
}

int ReluHardActivationLayer::Compute() {
    const int32_t a = bottom_blob_->fl_;
    const int32_t g = top_fl_;
    Fused f;
    f.swish = Swish();
    f.max = max_;
    f.s_in = InputScale(a);
    f.s_out = OutputScale(g - 3);
    const float two_a = OutputScale(a);
    f.d = a >= -2 ? (int64_t{1} << (a + 2)) : 0;
    f.a_bound = static_cast<int64_t>(two_a * static_cast<float>(max_));
    f.shift = f.swish ? g - 2 * a - 3 : g - a - 3;
    switch (bottom_blob_->data_type_) {
        case 1: return FusedByOutput<int8_t>(*bottom_blob_, *top_blob_, top_type_, f, g);
        case 2: return FusedByOutput<int16_t>(*bottom_blob_, *top_blob_, top_type_, f, g);
        case 4: return FusedByOutput<float>(*bottom_blob_, *top_blob_, top_type_, f, g);
        default: return kStatusNotSupported;
    }
}

}  // namespace brevalto
