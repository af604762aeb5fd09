#include <algorithm>
#include <cmath>

#include "inference/core/AlignedMemory.h"
#include "inference/core/CpuFeatures.h"
#include "inference/cpu/FastMath.h"
#include "inference/cpu/internal/ActivationKernels.h"

namespace brevalto::kernels {

using namespace fastmath;

namespace {

// a shifted left by s with the result saturated to int32 (s >= 0).
int64_t ShiftLeftSaturated(int64_t a, int s) {
    const int64_t v = a * (int64_t{1} << std::min(s, 32));
    return std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
}

// The integer sum of the vector kernel: align in 32-bit lanes, add with
// saturation, requantise by a rounding shift, all saturating.
int64_t AlignedSum(int64_t a, int64_t b, int fa, int fb, int fo) {
    const int fc = std::max(fa, fb);
    a = ShiftLeftSaturated(a, fc - fa);
    b = ShiftLeftSaturated(b, fc - fb);
    int64_t s = std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX);
    const int k = fo - fc;
    if (k > 0) return ShiftLeftSaturated(s, k);
    if (k < 0) {
        const int m = std::min(-k, 40);
        return (s + (int64_t{1} << (m - 1))) >> m;
    }
    return s;
}

}  // namespace

void ExpBlocksPortable(const float* x, float* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = FastExp(x[i]);
}

void RecipBlocksPortable(const float* y, float* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = RecipEstimate(y[i]);
}

void SigmoidFloatPortable(const float* x, float* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = AccurateSigmoid(x[i]);
}

void TanhBlocksPortable(const float* x, float* out, int n) {
    for (int i = 0; i < n; ++i) {
        const float s = RecipEstimate(FastExp(x[i] * -2.0f) + 1.0f);
        out[i] = (s + s) + -1.0f;
    }
}

void ReluFloatPortable(const float* x, float* out, int n, float bound) {
    if (bound != 0.0f) {
        for (int i = 0; i < n; ++i) out[i] = std::min(std::max(x[i], 0.0f), bound);
    } else {
        for (int i = 0; i < n; ++i) out[i] = std::max(x[i], 0.0f);
    }
}

void Int16ShiftPortable(int16_t* data, int n, int s) {
    for (int i = 0; i < n; ++i) {
        int64_t v = data[i];
        if (s > 0) {
            v = v * (int64_t{1} << std::min(s, 20));
        } else if (s < 0) {
            const int m = std::min(-s, 40);
            v = (v + (int64_t{1} << (m - 1))) >> m;
        }
        data[i] = static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
    }
}

void ReluHardFloatPortable(const float* x, float* out, int n, float bound, bool swish) {
    for (int i = 0; i < n; ++i) {
        const float v = x[i];
        float r = std::max(v + 4.0f, 0.0f);
        if (bound != 0.0f) r = std::min(r, bound);
        out[i] = swish ? (v * 0.125f) * r : r * 0.125f;
    }
}

void ReluInt8Portable(const int8_t* x, int8_t* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = std::max<int8_t>(x[i], 0);
}

void ReluInt16Portable(const int16_t* x, int16_t* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = std::max<int16_t>(x[i], 0);
}

void HardActivationPortable(const float* x, float* out, int n, bool swish) {
    constexpr float kSixth = 0.1666666716337204f;  // 0x3E2AAAAB
    for (int i = 0; i < n; ++i) {
        const float v = x[i];
        if (v <= -3.0f)
            out[i] = 0.0f;
        else if (v >= 3.0f)
            out[i] = swish ? v : 1.0f;
        else
            out[i] = swish ? (v * kSixth) * (v + 3.0f) : std::fma(v, kSixth, 0.5f);
    }
}

void RoundClampInt8Portable(const float* v, float s, int8_t* out, int n, int lo, int hi) {
    for (int i = 0; i < n; ++i) out[i] = static_cast<int8_t>(std::clamp(align_arm_round_0_5(v[i] * s), lo, hi));
}

void RoundClampInt16Portable(const float* v, float s, int16_t* out, int n, int lo, int hi) {
    for (int i = 0; i < n; ++i) out[i] = static_cast<int16_t>(std::clamp(align_arm_round_0_5(v[i] * s), lo, hi));
}

void MulFloatPortable(const float* a, const float* b, float* out, int n, bool relu) {
    for (int i = 0; i < n; ++i) {
        const float p = a[i] * b[i];
        out[i] = relu ? std::max(p, 0.0f) : p;
    }
}

void ScaleChannelsPortable(const float* x, const float* s, float* out, int pixels, int c, bool relu) {
    for (int p = 0; p < pixels; ++p) MulFloatPortable(x + int64_t{p} * c, s, out + int64_t{p} * c, c, relu);
}

void PreluChannelsPortable(const float* x, const float* a, float* out, int pixels, int c) {
    for (int p = 0; p < pixels; ++p) {
        const float* xp = x + int64_t{p} * c;
        float* op = out + int64_t{p} * c;
        for (int k = 0; k < c; ++k) op[k] = xp[k] > 0.0f ? xp[k] : a[k] * xp[k];
    }
}

void Int8ToFloatPortable(const int8_t* q, float s, float* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = static_cast<float>(q[i]) * s;
}

void Int16ToFloatPortable(const int16_t* q, float s, float* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = static_cast<float>(q[i]) * s;
}

void AddFloatPortable(const float* a, const float* b, float* out, int n, bool relu) {
    for (int i = 0; i < n; ++i) {
        const float s = a[i] + b[i];
        out[i] = relu ? std::max(s, 0.0f) : s;
    }
}

void AddInt8Portable(const int8_t* a, const int8_t* b, int8_t* out, int n, int fa, int fb, int fo, bool relu) {
    const int64_t lo = relu ? 0 : -128;
    for (int i = 0; i < n; ++i) out[i] = static_cast<int8_t>(std::clamp<int64_t>(AlignedSum(a[i], b[i], fa, fb, fo), lo, 127));
}

void AddInt16Portable(const int16_t* a, const int16_t* b, int16_t* out, int n, int fa, int fb, int fo, bool relu) {
    const int64_t lo = relu ? 0 : -2047;
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<int16_t>(std::clamp<int64_t>(AlignedSum(a[i], b[i], fa, fb, fo), lo, 2047));
}

void Softmax2BlocksPortable(const float* x, float* out, int pairs) {
    for (int i = 0; i < pairs; ++i) {
        const float p0 = RecipEstimate(FastExp(x[2 * i + 1] - x[2 * i]) + 1.0f);
        out[2 * i] = p0;
        out[2 * i + 1] = 1.0f - p0;
    }
}

void Softmax3BlocksPortable(const float* x, float* out, int pixels) {
    for (int p = 0; p < pixels; ++p, x += 3, out += 3) {
        const float m = std::max(std::max(x[0], x[1]), x[2]);
        const float e0 = FastExp(x[0] - m), e1 = FastExp(x[1] - m), e2 = FastExp(x[2] - m);
        const float sum = (e0 + e1) + e2;
        const float y = RecipRefine(RecipRefine(RecipEstimate(sum), sum), sum);
        out[0] = e0 * y;
        out[1] = e1 * y;
        out[2] = e2 * y;
    }
}

void Softmax4BlocksPortable(const float* x, float* out, int pixels) {
    for (int p = 0; p < pixels; ++p, x += 4, out += 4) {
        const float m = std::max(std::max(x[0], x[1]), std::max(x[2], x[3]));
        float e[4];
        for (int c = 0; c < 4; ++c) e[c] = FastExp(x[c] - m);
        const float r = RecipEstimate((e[0] + e[1]) + (e[2] + e[3]));
        for (int c = 0; c < 4; ++c) out[c] = e[c] * r;
    }
}

namespace {

#if defined(CALV_X86_KERNELS)
#define CALV_FAST(name) CpuHasAvx2Fma() ? &name##Avx2 : nullptr
#else
#define CALV_FAST(name) nullptr
#endif

#define CALV_PICK_KERNEL(name, params, args) \
    using name##Fn = void(*) params;         \
    const name##Fn k##name##Fast = CALV_FAST(name);
CALV_ACTIVATION_KERNELS(CALV_PICK_KERNEL)
#undef CALV_PICK_KERNEL

}  // namespace

#define CALV_DEFINE_ENTRY(name, params, args) \
    void name params { pickKernel(k##name##Fast, &name##Portable) args; }
CALV_ACTIVATION_KERNELS(CALV_DEFINE_ENTRY)
#undef CALV_DEFINE_ENTRY

#if !defined(CALV_X86_KERNELS)
#define CALV_NO_VECTOR(name, params, args) \
    void name##Avx2 params { name##Portable args; }
CALV_ACTIVATION_KERNELS(CALV_NO_VECTOR)
#undef CALV_NO_VECTOR
#endif

}  // namespace brevalto::kernels
