#include "effect/Features/FaceMakeupV2/filter/MakeupBlendFunctions.h"

#include <array>
#include <vector>

namespace VQE {

namespace {

// One guarded section: the guard, then its functions.
std::string guarded(const char* guard, const std::string& body) {
    return std::string("#ifndef ") + guard + "\n#define " + guard + "\n" + body + "#endif\n";
}

// A per-channel mode: the float formula, the vec3 form applying it to each
// channel, and the opacity form mixing the result with `other` ("base" or
// "blend": what the mode fades to as the opacity drops).
std::string channelMode(const char* name, const char* formula, const char* other) {
    const std::string n = name;
    return "float " + n + "(float base, float blend) {\n    return " + formula + ";\n}\n" +
           "vec3 " + n + "(vec3 base, vec3 blend) {\n    return vec3(" + n + "(base.r, blend.r), " + n +
           "(base.g, blend.g), " + n + "(base.b, blend.b));\n}\n" + "vec3 " + n +
           "(vec3 base, vec3 blend, float opacity) {\n    return " + n + "(base, blend) * opacity + " + other +
           " * (1.0 - opacity);\n}\n";
}

const char* const kNormal =
    "vec3 blendNormal(vec3 base, vec3 blend) {\n    return blend;\n}\n"
    "vec3 blendNormal(vec3 base, vec3 blend, float opacity) {\n"
    "    return blendNormal(base, blend) * opacity + blend * (1.0 - opacity);\n}\n";

// Hue, chroma and value without branches on the channel order; the 1e-7
// keeps grey (zero chroma) from dividing by zero.
const char* const kRgbToHsl =
    "vec3 RGBtoHCV(vec3 rgb) {\n"
    "    vec4 p = (rgb.g < rgb.b) ? vec4(rgb.bg, -1.0, 2.0 / 3.0) : vec4(rgb.gb, 0.0, -1.0 / 3.0);\n"
    "    vec4 q = (rgb.r < p.x) ? vec4(p.xyw, rgb.r) : vec4(rgb.r, p.yzx);\n"
    "    float c = q.x - min(q.w, q.y);\n"
    "    float h = abs((q.w - q.y) / (6.0 * c + 1e-7) + q.z);\n"
    "    return vec3(h, c, q.x);\n}\n"
    "vec3 RGBToHSL(vec3 rgb) {\n"
    "    vec3 hcv = RGBtoHCV(rgb);\n"
    "    float l = hcv.z - hcv.y * 0.5;\n"
    "    float s = hcv.y / (1.0 - abs(l * 2.0 - 1.0) + 1e-7);\n"
    "    return vec3(hcv.x, s, l);\n}\n"
    "vec3 HUEtoRGB(float h) {\n"
    "    float r = abs(h * 6.0 - 3.0) - 1.0;\n"
    "    float g = 2.0 - abs(h * 6.0 - 2.0);\n"
    "    float b = 2.0 - abs(h * 6.0 - 4.0);\n"
    "    return clamp(vec3(r, g, b), 0.0, 1.0);\n}\n"
    "vec3 HSLToRGB(vec3 hsl) {\n"
    "    vec3 rgb = HUEtoRGB(hsl.x);\n"
    "    float c = (1.0 - abs(2.0 * hsl.z - 1.0)) * hsl.y;\n"
    "    return (rgb - 0.5) * c + hsl.z;\n}\n";

// The snow modes take the part's colour first and ignore the opacity.
const char* const kSnowColor =
    "vec3 blendSnowColor(vec3 blend, vec3 bgColor) {\n"
    "    vec3 a = RGBToHSL(blend);\n"
    "    return HSLToRGB(vec3(a.x, a.y, RGBToHSL(bgColor).z));\n}\n"
    "vec3 blendSnowColor(vec3 blend, vec3 bgColor, float opacity) {\n"
    "    return blendSnowColor(blend, bgColor);\n}\n";
const char* const kSnowHue =
    "vec3 blendSnowHue(vec3 blend, vec3 bgColor) {\n"
    "    vec3 b = RGBToHSL(bgColor);\n"
    "    return HSLToRGB(vec3(RGBToHSL(blend).x, b.y, b.z));\n}\n"
    "vec3 blendSnowHue(vec3 blend, vec3 bgColor, float opacity) {\n"
    "    return blendSnowHue(blend, bgColor);\n}\n";

struct Mode {
    const char* name;
    const char* guard;
    const char* formula;  // null: a section of its own text
    const char* other;
    std::vector<int> contains;  // modes whose sections come first
};

// Section-only entries (not modes of their own) for the colour-space text.
constexpr int kRgb2HslSection = 100;

const std::array<Mode, EFFECT_BLEND_MODE_COUNT>& modes() {
    static const std::array<Mode, EFFECT_BLEND_MODE_COUNT> table = {{
        {"blendNormal", "BLEND_NORMAL", nullptr, "blend", {}},
        {"blendAdd", "BLEND_ADD", "min(base + blend, 1.0)", "blend", {}},
        {"blendAverage", "BLEND_AVGERAGE", "(base + blend) / 2.0", "base", {}},
        {"blendColorBurn", "BLEND_COLOR_BURN", "(blend == 0.0) ? blend : max(1.0 - (1.0 - base) / blend, 0.0)",
         "blend", {}},
        {"blendColorDodge", "BLEND_COLOR_DODGE", "(blend == 1.0) ? blend : min(base / (1.0 - blend), 1.0)",
         "blend", {}},
        {"blendDarken", "BLEND_DRAKEN", "min(blend, base)", "base", {}},
        {"blendDifference", "BLEND_DIFFERENCE", "abs(base - blend)", "base", {}},
        {"blendExclusion", "BLEND_EXCLUSION", "base + blend - 2.0 * base * blend", "base", {}},
        {"blendGlow", "BLEND_GLOW", "blendReflect(blend, base)", "base", {EFFECT_BLEND_REFLECT}},
        {"blendHardLight", "BLEND_HARDLIGHT", "blendOverlay(blend, base)", "base", {EFFECT_BLEND_OVERLAY}},
        {"blendHardMix", "BLEND_HARDMIX", "(blendVividLight(base, blend) < 0.5) ? 0.0 : 1.0", "base",
         {EFFECT_BLEND_VIVID_LIGHT}},
        {"blendLighten", "BLEND_LIGHTEN", "max(blend, base)", "blend", {}},
        {"blendLinearBurn", "BLEND_LINEAR_BURN", "max(base + blend - 1.0, 0.0)", "blend", {}},
        {"blendLinearDodge", "BLEND_LINEAR_DODGE", "min(base + blend, 1.0)", "blend", {}},
        {"blendLinearLight", "BLEND_LINEAR_LIGHT",
         "(blend < 0.5) ? blendLinearBurn(base, 2.0 * blend) : blendLinearDodge(base, 2.0 * (blend - 0.5))", "base",
         {EFFECT_BLEND_LINEAR_DODGE, EFFECT_BLEND_LINEAR_BURN}},
        {"blendMultiply", "BLEND_MULTIPLY", "base * blend", "blend", {}},
        {"blendNegation", "BLEND_NEGATION", "1.0 - abs(1.0 - base - blend)", "base", {}},
        {"blendOverlay", "BLEND_OVERLAY", "(base < 0.5) ? 2.0 * base * blend : 1.0 - 2.0 * (1.0 - base) * (1.0 - blend)",
         "blend", {}},
        {"blendPhoenix", "BLEND_PHOENIX", "min(base, blend) - max(base, blend) + 1.0", "base", {}},
        {"blendPinLight", "BLEND_PINLIGHT",
         "(blend < 0.5) ? blendDarken(base, 2.0 * blend) : blendLighten(base, 2.0 * (blend - 0.5))", "base",
         {EFFECT_BLEND_DARKEN, EFFECT_BLEND_LIGHTEN}},
        {"blendReflect", "BLEND_REFLECT", "(blend == 1.0) ? blend : min(base * base / (1.0 - blend), 1.0)", "base",
         {}},
        {"blendScreen", "BLEND_SCREEN", "1.0 - (1.0 - base) * (1.0 - blend)", "blend", {}},
        {"blendSoftLight", "BLEND_SOFTLIGHT",
         "(blend < 0.5) ? 2.0 * base * blend + base * base * (1.0 - 2.0 * blend) "
         ": sqrt(base) * (2.0 * blend - 1.0) + 2.0 * base * (1.0 - blend)",
         "base", {}},
        {"blendSubstract", "BLEND_SUBSTRACT", "max(base + blend - 1.0, 0.0)", "blend", {}},
        {"blendVividLight", "BLEND_VIVIDLIGHT",
         "(blend < 0.5) ? blendColorBurn(base, 2.0 * blend) : blendColorDodge(base, 2.0 * (blend - 0.5))", "base",
         {EFFECT_BLEND_COLOR_DODGE, EFFECT_BLEND_COLOR_BURN}},
        {"blendSnowColor", "BLEND_SNOWCOLOR", nullptr, "base", {kRgb2HslSection}},
        {"blendSnowHue", "BLEND_SNOWHUE", nullptr, "base", {kRgb2HslSection}},
    }};
    return table;
}

// The mode's own section, without what it contains.
std::string ownSection(int mode) {
    if (mode == kRgb2HslSection) return guarded("BLEND_RGB2HSL", kRgbToHsl);
    const Mode& m = modes()[static_cast<size_t>(mode)];
    if (mode == EFFECT_BLEND_NORMAL) return guarded(m.guard, kNormal);
    if (mode == EFFECT_BLEND_SNOW_COLOR) return guarded(m.guard, kSnowColor);
    if (mode == EFFECT_BLEND_SNOW_HUE) return guarded(m.guard, kSnowHue);
    return guarded(m.guard, channelMode(m.name, m.formula, m.other));
}

// Contained sections first (depth first, each once), then the mode's own.
void appendSource(int mode, std::string& out, std::vector<int>& done) {
    for (int d : done)
        if (d == mode) return;
    if (mode != kRgb2HslSection) {
        for (int inner : modes()[static_cast<size_t>(mode)].contains) appendSource(inner, out, done);
    }
    out += ownSection(mode);
    done.push_back(mode);
}

struct Sources {
    std::array<std::string, EFFECT_BLEND_MODE_COUNT> text;
    std::array<std::string, EFFECT_BLEND_MODE_COUNT> name;
    Sources() {
        for (int m = 0; m < EFFECT_BLEND_MODE_COUNT; ++m) {
            std::vector<int> done;
            appendSource(m, text[static_cast<size_t>(m)], done);
            name[static_cast<size_t>(m)] = modes()[static_cast<size_t>(m)].name;
        }
    }
};

const Sources& sources() {
    static const Sources s;
    return s;
}

size_t indexOf(EffectBlendMode mode) {
    const int v = static_cast<int>(mode);
    return v >= 0 && v < EFFECT_BLEND_MODE_COUNT ? static_cast<size_t>(v) : 0;
}

}  // namespace

const std::string& getBlendFunction(EffectBlendMode mode) { return sources().text[indexOf(mode)]; }

const std::string& getBlendName(EffectBlendMode mode) { return sources().name[indexOf(mode)]; }

}  // namespace VQE
