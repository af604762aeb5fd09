#include "vision/modules/matting/src/MattingBlend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "inference/core/CpuFeatures.h"

namespace vorpa {
namespace kernels {

float PolyExp(float x) {
    x = std::min(std::max(x, -88.3762626647949f), 88.3762626647949f);
    // x = n ln2 + r, with ln 2 split in two so n ln2 is exact enough.
    float fx = std::floor(x * 1.44269504088896341f + 0.5f);
    x = x - fx * 0.693359375f;
    x = x - fx * -2.12194440e-4f;
    const float z = x * x;
    float y = 1.9875691500e-4f;
    y = y * x + 1.3981999507e-3f;
    y = y * x + 8.3334519073e-3f;
    y = y * x + 4.1665795894e-2f;
    y = y * x + 1.6666665459e-1f;
    y = y * x + 5.0000001201e-1f;
    y = y * z + x + 1.0f;
    // At the upper clamp n is 128, past the float exponent range: ldexp
    // answers +inf there, as the vector form does.
    const int n = static_cast<int>(fx);
    return std::ldexp(y, n);
}

void BlendCarriedMattePortable(const float* input, const float* pred, const float* motion, float k, float* out,
                               int count) {
    // Rounds of eight cover everything up to the last multiple of eight.
    const int rounds = count & ~7;
    int p = 0;
    for (; p < rounds; ++p) {
        const float w = std::min(1.0f - k / PolyExp(5.0f * motion[p]), 0.9f);
        out[p] = pred[p] + w * (input[p] - pred[p]);
    }
    for (; p < count; ++p) {
        const float w = std::min(1.0f - k / std::exp(5.0f * motion[p]), 0.9f);
        out[p] = pred[p] + w * (input[p] - pred[p]);
    }
}

}  // namespace kernels

namespace {
#ifdef CALV_X86_KERNELS
const auto kBlendFast = brevalto::CpuHasAvx2Fma() ? &kernels::BlendCarriedMatteAvx2 : nullptr;
#else
const decltype(&kernels::BlendCarriedMattePortable) kBlendFast = nullptr;
#endif
}  // namespace

void BlendCarriedMatte(const float* input, const float* pred, const float* motion, float k, float* out, int count) {
    if (count <= 0) return;
    brevalto::pickKernel(kBlendFast, &kernels::BlendCarriedMattePortable)(input, pred, motion, k, out, count);
}

void BlendCarriedMatteReference(const float* input, const float* pred, const float* motion, float k, float* out,
                                int count) {
    for (int p = 0; p < count; ++p) {
        const float w = std::min(1.0f - k / std::exp(5.0f * motion[p]), 0.9f);
        out[p] = pred[p] + w * (input[p] - pred[p]);
    }
}

}  // namespace vorpa
