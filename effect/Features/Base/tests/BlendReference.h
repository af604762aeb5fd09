#pragma once
// Plain CPU formulas of the sticker blend modes, in float like the shaders,
// used as the oracle of the blend shader tests.

#include <algorithm>
#include <array>
#include <cmath>

#include "effect/Features/Base/EffectBlendShader.h"

namespace blend_ref {

using Rgba = std::array<float, 4>;

inline float colorBurn(float base, float blend) {
    return blend == 0.f ? 0.f : std::max(1.f - (1.f - base) / blend, 0.f);
}
inline float colorDodge(float base, float blend) {
    return blend == 1.f ? 1.f : std::min(base / (1.f - blend), 1.f);
}
inline float vividLight(float base, float blend) {
    return blend < 0.5f ? colorBurn(base, 2.f * blend) : colorDodge(base, 2.f * (blend - 0.5f));
}

// One channel of modes that work per channel; `ambiguous` is set where the
// result jumps within float noise of the inputs (hard mix near its threshold).
inline float channel(int mode, float base, float blend, bool* ambiguous) {
    switch (mode) {
        case EFFECT_BLEND_ADD:
        case EFFECT_BLEND_LINEAR_DODGE: return std::min(base + blend, 1.f);
        case EFFECT_BLEND_AVERAGE: return (base + blend) / 2.f;
        case EFFECT_BLEND_COLOR_BURN: return colorBurn(base, blend);
        case EFFECT_BLEND_COLOR_DODGE: return colorDodge(base, blend);
        case EFFECT_BLEND_DARKEN: return std::min(base, blend);
        case EFFECT_BLEND_DIFFERENCE: return std::fabs(base - blend);
        case EFFECT_BLEND_EXCLUSION: return base + blend - 2.f * base * blend;
        case EFFECT_BLEND_GLOW: return base == 1.f ? 1.f : std::min(blend * blend / (1.f - base), 1.f);
        case EFFECT_BLEND_HARD_LIGHT:
        case EFFECT_BLEND_OVERLAY:
            return base < 0.5f ? 2.f * base * blend : 1.f - 2.f * (1.f - base) * (1.f - blend);
        case EFFECT_BLEND_HARD_MIX: {
            float v = vividLight(base, blend);
            if (std::fabs(v - 0.5f) < 1e-3f && ambiguous) *ambiguous = true;
            return v < 0.5f ? 0.f : 1.f;
        }
        case EFFECT_BLEND_LIGHTEN: return std::max(base, blend);
        case EFFECT_BLEND_LINEAR_BURN:
        case EFFECT_BLEND_SUBTRACT: return std::max(base + blend - 1.f, 0.f);
        case EFFECT_BLEND_LINEAR_LIGHT:
            return blend < 0.5f ? std::max(base + 2.f * blend - 1.f, 0.f)
                                : std::min(base + 2.f * (blend - 0.5f), 1.f);
        case EFFECT_BLEND_MULTIPLY: return base * blend;
        case EFFECT_BLEND_NEGATION: return 1.f - std::fabs(1.f - base - blend);
        case EFFECT_BLEND_PHOENIX: return std::min(base, blend) - std::max(base, blend) + 1.f;
        case EFFECT_BLEND_PIN_LIGHT:
            return blend < 0.5f ? std::min(base, 2.f * blend) : std::max(base, 2.f * (blend - 0.5f));
        case EFFECT_BLEND_REFLECT: return blend == 1.f ? 1.f : std::min(base * base / (1.f - blend), 1.f);
        case EFFECT_BLEND_SCREEN: return 1.f - (1.f - base) * (1.f - blend);
        case EFFECT_BLEND_SOFT_LIGHT:
            return blend < 0.5f ? 2.f * base * blend + base * base * (1.f - 2.f * blend)
                                : std::sqrt(base) * (2.f * blend - 1.f) + 2.f * base * (1.f - blend);
        case EFFECT_BLEND_VIVID_LIGHT: return vividLight(base, blend);
        default: return blend;
    }
}

inline std::array<float, 3> rgbToHsl(const std::array<float, 3>& c) {
    float mx = std::max({c[0], c[1], c[2]});
    float mn = std::min({c[0], c[1], c[2]});
    float l = (mx + mn) / 2.f;
    float d = mx - mn;
    if (d == 0.f) return {0.f, 0.f, l};
    float s = l < 0.5f ? d / (mx + mn) : d / (2.f - mx - mn);
    float h;
    if (mx == c[0]) h = (c[1] - c[2]) / d + (c[1] < c[2] ? 6.f : 0.f);
    else if (mx == c[1]) h = (c[2] - c[0]) / d + 2.f;
    else h = (c[0] - c[1]) / d + 4.f;
    return {h / 6.f, s, l};
}
inline float hueToChannel(float p, float q, float t) {
    if (t < 0.f) t += 1.f;
    if (t > 1.f) t -= 1.f;
    if (t < 1.f / 6.f) return p + (q - p) * 6.f * t;
    if (t < 0.5f) return q;
    if (t < 2.f / 3.f) return p + (q - p) * (2.f / 3.f - t) * 6.f;
    return p;
}
inline std::array<float, 3> hslToRgb(const std::array<float, 3>& hsl) {
    if (hsl[1] == 0.f) return {hsl[2], hsl[2], hsl[2]};
    float q = hsl[2] < 0.5f ? hsl[2] * (1.f + hsl[1]) : hsl[2] + hsl[1] - hsl[2] * hsl[1];
    float p = 2.f * hsl[2] - q;
    return {hueToChannel(p, q, hsl[0] + 1.f / 3.f), hueToChannel(p, q, hsl[0]),
            hueToChannel(p, q, hsl[0] - 1.f / 3.f)};
}

constexpr float HLG_A = 0.17883277f;
constexpr float HLG_B = 1.f - 4.f * HLG_A;
inline float hlgC() { return 0.5f - HLG_A * std::log(4.f * HLG_A); }
inline float hlgToLinear(float x) {
    float r = x <= 0.5f ? x * x / 3.f : (std::exp((x - hlgC()) / HLG_A) + HLG_B) / 12.f;
    return std::clamp(r, 0.f, 1.f);
}
inline float linearToHlg(float e) {
    float r = e <= 1.f / 12.f ? std::sqrt(3.f * e) : HLG_A * std::log(12.f * e - HLG_B) + hlgC();
    return std::clamp(r, 0.f, 1.f);
}

// The output of `variant` (mode or mode + 1000) for a premultiplied sticker
// sample and a background sample, all in 0..1.
inline Rgba blend(int variant, const Rgba& sticker, const Rgba& background, float alphaFactor,
                  int gamut, bool* ambiguous = nullptr) {
    Rgba s{sticker[0] * alphaFactor, sticker[1] * alphaFactor, sticker[2] * alphaFactor,
           sticker[3] * alphaFactor};
    const bool keepTransparent = variant > EFFECT_BLEND_TRANSPARENT_OFFSET;
    const int mode = keepTransparent ? variant - EFFECT_BLEND_TRANSPARENT_OFFSET : variant;
    if (mode <= 0 || mode >= EFFECT_BLEND_MODE_COUNT) return s;
    if (keepTransparent && s[3] == 0.f) return s;
    std::array<float, 3> c{0.f, 0.f, 0.f};
    if (s[3] > 0.f)
        for (int i = 0; i < 3; ++i) c[i] = std::clamp(s[i] / s[3], 0.f, 1.f);
    std::array<float, 3> base{background[0], background[1], background[2]};
    const bool hlg = keepTransparent && gamut == EFFECT_BLEND_GAMUT_HLG &&
                     (mode == EFFECT_BLEND_ADD || mode == EFFECT_BLEND_LINEAR_DODGE ||
                      mode == EFFECT_BLEND_SCREEN);
    if (hlg)
        for (int i = 0; i < 3; ++i) {
            base[i] = hlgToLinear(base[i]);
            c[i] = hlgToLinear(c[i]);
        }
    std::array<float, 3> r;
    if (mode == EFFECT_BLEND_SNOW_COLOR) {
        auto b = rgbToHsl(base), k = rgbToHsl(c);
        r = hslToRgb({b[0], b[1], k[2]});
    } else if (mode == EFFECT_BLEND_SNOW_HUE) {
        auto b = rgbToHsl(base), k = rgbToHsl(c);
        r = hslToRgb({b[0], k[1], k[2]});
    } else {
        for (int i = 0; i < 3; ++i) r[i] = channel(mode, base[i], c[i], ambiguous);
    }
    if (hlg)
        for (int i = 0; i < 3; ++i) r[i] = linearToHlg(r[i]);
    Rgba out;
    for (int i = 0; i < 3; ++i) out[i] = background[i] * (1.f - s[3]) + r[i] * s[3];
    out[3] = 1.f;
    return out;
}

}  // namespace blend_ref
