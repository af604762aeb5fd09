#include "effect/Features/Base/EffectBlendShader.h"

#include <array>
#include <string>

namespace {

const char* const kFunctionNames[EFFECT_BLEND_MODE_COUNT] = {
    "blendNormal",     "blendAdd",         "blendAverage",     "blendColorBurn",
    "blendColorDodge", "blendDarken",      "blendDifference",  "blendExclusion",
    "blendGlow",       "blendHardLight",   "blendHardMix",     "blendLighten",
    "blendLinearBurn", "blendLinearDodge", "blendLinearLight", "blendMultiply",
    "blendNegation",   "blendOverlay",     "blendPhoenix",     "blendPinLight",
    "blendReflect",    "blendScreen",      "blendSoftLight",   "blendSubstract",
    "blendVividLight", "blendSnowColor",   "blendSnowHue",
};

const char* const kPlainVertex = R"(attribute vec3 attPosition;
attribute vec2 attUV;
varying vec3 jkbebv;
varying vec2 advebv;
void main() {
    gl_Position = vec4(attPosition, 1.0);
    jkbebv = vec3(attUV, 1.0);
    advebv = attPosition.xy * 0.5 + 0.5;
}
)";

const char* const kPerspectiveVertex = R"(attribute vec3 attPosition;
attribute vec2 attUV;
uniform mat3 perspectiveMat;
varying vec3 jkbebv;
varying vec2 advebv;
void main() {
    gl_Position = vec4(attPosition, 1.0);
    // The divide by z happens per fragment: divided here, the coordinate would
    // be interpolated linearly over each triangle and the quad drawn as two
    // affine halves with a kink along the diagonal.
    jkbebv = perspectiveMat * vec3(attPosition.xy, 1.0);
    advebv = attPosition.xy * 0.5 + 0.5;
}
)";

const char* const kHeader = R"(precision mediump float;
varying vec3 jkbebv;
varying vec2 advebv;
uniform sampler2D inputImageTexture1;
uniform sampler2D inputImageTexture2;
uniform vec2 bgResolution;
uniform float alphaFactor;
)";

// Per-channel formulas; the comparisons at 0 and 1 keep burn, dodge, glow and
// reflect away from divisions by zero.
const char* const kChannelFunctions = R"(
float bfColorBurn(float base, float blend) {
    return blend == 0.0 ? 0.0 : max(1.0 - (1.0 - base) / blend, 0.0);
}
float bfColorDodge(float base, float blend) {
    return blend == 1.0 ? 1.0 : min(base / (1.0 - blend), 1.0);
}
float bfGlow(float base, float blend) {
    return base == 1.0 ? 1.0 : min(blend * blend / (1.0 - base), 1.0);
}
float bfHardLight(float base, float blend) {
    return base < 0.5 ? 2.0 * base * blend : 1.0 - 2.0 * (1.0 - base) * (1.0 - blend);
}
float bfVividLight(float base, float blend) {
    return blend < 0.5 ? bfColorBurn(base, 2.0 * blend) : bfColorDodge(base, 2.0 * (blend - 0.5));
}
float bfHardMix(float base, float blend) {
    return bfVividLight(base, blend) < 0.5 ? 0.0 : 1.0;
}
float bfLinearLight(float base, float blend) {
    return blend < 0.5 ? max(base + 2.0 * blend - 1.0, 0.0) : min(base + 2.0 * (blend - 0.5), 1.0);
}
float bfPinLight(float base, float blend) {
    return blend < 0.5 ? min(base, 2.0 * blend) : max(base, 2.0 * (blend - 0.5));
}
float bfReflect(float base, float blend) {
    return blend == 1.0 ? 1.0 : min(base * base / (1.0 - blend), 1.0);
}
float bfSoftLight(float base, float blend) {
    return blend < 0.5 ? 2.0 * base * blend + base * base * (1.0 - 2.0 * blend)
                       : sqrt(base) * (2.0 * blend - 1.0) + 2.0 * base * (1.0 - blend);
}
)";

const char* const kHslFunctions = R"(
vec3 rgbToHsl(vec3 c) {
    float mx = max(max(c.r, c.g), c.b);
    float mn = min(min(c.r, c.g), c.b);
    float l = (mx + mn) * 0.5;
    float d = mx - mn;
    if (d == 0.0) return vec3(0.0, 0.0, l);
    float s = l < 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
    float h;
    if (mx == c.r) {
        h = (c.g - c.b) / d + (c.g < c.b ? 6.0 : 0.0);
    } else if (mx == c.g) {
        h = (c.b - c.r) / d + 2.0;
    } else {
        h = (c.r - c.g) / d + 4.0;
    }
    return vec3(h / 6.0, s, l);
}
float hueToChannel(float p, float q, float t) {
    if (t < 0.0) t += 1.0;
    if (t > 1.0) t -= 1.0;
    if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}
vec3 hslToRgb(vec3 hsl) {
    if (hsl.y == 0.0) return vec3(hsl.z);
    float q = hsl.z < 0.5 ? hsl.z * (1.0 + hsl.y) : hsl.z + hsl.y - hsl.z * hsl.y;
    float p = 2.0 * hsl.z - q;
    return vec3(hueToChannel(p, q, hsl.x + 1.0 / 3.0), hueToChannel(p, q, hsl.x),
                hueToChannel(p, q, hsl.x - 1.0 / 3.0));
}
)";

// HLG transfer functions (ITU-R BT.2100).
const char* const kHlgFunctions = R"(
uniform int gamut;
const float HLG_A = 0.17883277;
const float HLG_B = 0.28466892;
const float HLG_C = 0.55991073;
vec3 hlgToLinear(vec3 x) {
    vec3 lo = x * x / 3.0;
    vec3 hi = (exp((x - HLG_C) / HLG_A) + HLG_B) / 12.0;
    return clamp(mix(hi, lo, vec3(lessThanEqual(x, vec3(0.5)))), 0.0, 1.0);
}
vec3 linearToHlg(vec3 e) {
    vec3 lo = sqrt(3.0 * e);
    vec3 hi = HLG_A * log(max(12.0 * e - HLG_B, 1e-6)) + HLG_C;
    return clamp(mix(hi, lo, vec3(lessThanEqual(e, vec3(1.0 / 12.0)))), 0.0, 1.0);
}
)";

// The vec3 function of each mode 1..26, applied to (background, sticker colour).
std::string modeFunction(int mode) {
    const std::string head = std::string("vec3 ") + kFunctionNames[mode] + "(vec3 base, vec3 blend) {\n    return ";
    auto perChannel = [&](const char* f) {
        return head + "vec3(" + f + "(base.r, blend.r), " + f + "(base.g, blend.g), " + f +
               "(base.b, blend.b));\n}\n";
    };
    auto expr = [&](const char* e) { return head + e + ";\n}\n"; };
    switch (mode) {
        case EFFECT_BLEND_ADD:
        case EFFECT_BLEND_LINEAR_DODGE: return expr("min(base + blend, vec3(1.0))");
        case EFFECT_BLEND_AVERAGE: return expr("(base + blend) * 0.5");
        case EFFECT_BLEND_COLOR_BURN: return perChannel("bfColorBurn");
        case EFFECT_BLEND_COLOR_DODGE: return perChannel("bfColorDodge");
        case EFFECT_BLEND_DARKEN: return expr("min(base, blend)");
        case EFFECT_BLEND_DIFFERENCE: return expr("abs(base - blend)");
        case EFFECT_BLEND_EXCLUSION: return expr("base + blend - 2.0 * base * blend");
        case EFFECT_BLEND_GLOW: return perChannel("bfGlow");
        case EFFECT_BLEND_HARD_LIGHT:
        case EFFECT_BLEND_OVERLAY: return perChannel("bfHardLight");
        case EFFECT_BLEND_HARD_MIX: return perChannel("bfHardMix");
        case EFFECT_BLEND_LIGHTEN: return expr("max(base, blend)");
        case EFFECT_BLEND_LINEAR_BURN:
        case EFFECT_BLEND_SUBTRACT: return expr("max(base + blend - vec3(1.0), vec3(0.0))");
        case EFFECT_BLEND_LINEAR_LIGHT: return perChannel("bfLinearLight");
        case EFFECT_BLEND_MULTIPLY: return expr("base * blend");
        case EFFECT_BLEND_NEGATION: return expr("vec3(1.0) - abs(vec3(1.0) - base - blend)");
        case EFFECT_BLEND_PHOENIX: return expr("min(base, blend) - max(base, blend) + vec3(1.0)");
        case EFFECT_BLEND_PIN_LIGHT: return perChannel("bfPinLight");
        case EFFECT_BLEND_REFLECT: return perChannel("bfReflect");
        case EFFECT_BLEND_SCREEN: return expr("vec3(1.0) - (vec3(1.0) - base) * (vec3(1.0) - blend)");
        case EFFECT_BLEND_SOFT_LIGHT: return perChannel("bfSoftLight");
        case EFFECT_BLEND_VIVID_LIGHT: return perChannel("bfVividLight");
        case EFFECT_BLEND_SNOW_COLOR:
            return expr("hslToRgb(vec3(rgbToHsl(base).xy, rgbToHsl(blend).z))");
        case EFFECT_BLEND_SNOW_HUE:
            return expr("hslToRgb(vec3(rgbToHsl(base).x, rgbToHsl(blend).yz))");
        default: return expr("blend");
    }
}

bool isHlgAware(int variant) {
    return variant == EFFECT_BLEND_TRANSPARENT_OFFSET + EFFECT_BLEND_ADD ||
           variant == EFFECT_BLEND_TRANSPARENT_OFFSET + EFFECT_BLEND_LINEAR_DODGE ||
           variant == EFFECT_BLEND_TRANSPARENT_OFFSET + EFFECT_BLEND_SCREEN;
}

std::string passThroughFragment() {
    return std::string(kHeader) +
           "void main() {\n"
           "    gl_FragColor = texture2D(inputImageTexture2, jkbebv.xy / jkbebv.z) * alphaFactor;\n"
           "}\n";
}

std::string blendFragment(int mode, bool keepTransparent, bool hlg) {
    std::string s = kHeader;
    if (hlg) s += kHlgFunctions;
    s += kChannelFunctions;
    if (mode == EFFECT_BLEND_SNOW_COLOR || mode == EFFECT_BLEND_SNOW_HUE) s += kHslFunctions;
    s += modeFunction(mode);
    s += "void main() {\n"
         "    vec4 s = texture2D(inputImageTexture2, jkbebv.xy / jkbebv.z) * alphaFactor;\n";
    if (keepTransparent) s += "    if (s.a == 0.0) {\n        gl_FragColor = s;\n        return;\n    }\n";
    s += "    vec4 b = texture2D(inputImageTexture1, advebv);\n"
         // An uncovered pixel has no colour of its own; 0/0 must not reach the mix.
         "    vec3 c = s.a > 0.0 ? clamp(s.rgb / s.a, 0.0, 1.0) : vec3(0.0);\n"
         "    vec3 base = b.rgb;\n";
    if (hlg) s += "    if (gamut == 3) {\n        base = hlgToLinear(base);\n        c = hlgToLinear(c);\n    }\n";
    s += std::string("    vec3 r = ") + kFunctionNames[mode] + "(base, c);\n";
    if (hlg) s += "    if (gamut == 3) r = linearToHlg(r);\n";
    s += "    gl_FragColor = vec4(b.rgb * (1.0 - s.a) + r * s.a, 1.0);\n"
         "}\n";
    return s;
}

struct FragmentSources {
    std::string normal;
    std::array<std::string, EFFECT_BLEND_MODE_COUNT> plain;
    std::array<std::string, EFFECT_BLEND_MODE_COUNT> transparent;

    FragmentSources() {
        normal = passThroughFragment();
        for (int m = 1; m < EFFECT_BLEND_MODE_COUNT; ++m) {
            plain[m] = blendFragment(m, false, false);
            transparent[m] = blendFragment(m, true, isHlgAware(m + EFFECT_BLEND_TRANSPARENT_OFFSET));
        }
    }
};

const FragmentSources& fragmentSources() {
    static const FragmentSources sources;
    return sources;
}

}  // namespace

const char* getBlendFunctionName(int32_t mode) {
    if (mode >= EFFECT_BLEND_TRANSPARENT_OFFSET) mode -= EFFECT_BLEND_TRANSPARENT_OFFSET;
    if (mode < 0 || mode >= EFFECT_BLEND_MODE_COUNT) return kFunctionNames[0];
    return kFunctionNames[mode];
}

const char* getVertexShaderWithMode(EffectBlendMode /*mode*/, StretchType stretch) {
    return stretch == STRETCH_TYPE_PERSPECTIVE ? kPerspectiveVertex : kPlainVertex;
}

const char* getFragmentShaderWithMode(EffectBlendMode mode) {
    const FragmentSources& sources = fragmentSources();
    const int32_t value = mode;
    if (value >= 1 && value < EFFECT_BLEND_MODE_COUNT) return sources.plain[value].c_str();
    const int32_t base = value - EFFECT_BLEND_TRANSPARENT_OFFSET;
    if (base >= 1 && base < EFFECT_BLEND_MODE_COUNT) return sources.transparent[base].c_str();
    return sources.normal.c_str();
}
