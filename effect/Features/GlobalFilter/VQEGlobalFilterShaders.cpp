#include "effect/Features/GlobalFilter/VQEGlobalFilterShaders.h"

namespace VQE {

namespace {

const char* const HEADER = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture1;
uniform sampler2D inputImageTexture2;
uniform sampler2D inputImageTexture3;
uniform float leftIntensity;
uniform float rightIntensity;
uniform float mposition;
)";

const char* const BLEND_MODE_UNIFORMS = R"(uniform int leftTwoColorBlendMode;
uniform int rightTwoColorBlendMode;
)";

const char* const ACTIVE_AREA_UNIFORM = "uniform vec4 activeArea;\n";

// Position of colour (r, g) in tile t of a 512 x 512 table, half a texel in
// from the tile's edges; the colour is blended between the two nearest blue
// tiles.
const char* const LOOKUP_LIBRARY = R"(
vec2 lutTilePosition(float t, vec2 rg) {
    float row = floor(t / 8.0);
    float column = t - row * 8.0;
    return vec2(column * 0.125 + 0.5 / 512.0 + (0.125 - 1.0 / 512.0) * rg.x,
                row * 0.125 + 0.5 / 512.0 + (0.125 - 1.0 / 512.0) * rg.y);
}
vec4 lutLookup(sampler2D table, vec3 u) {
    float b = u.b * 63.0;
    vec4 low = texture2D(table, lutTilePosition(floor(b), u.rg));
    vec4 high = texture2D(table, lutTilePosition(ceil(b), u.rg));
    return mix(low, high, fract(b));
}
)";

// The blend modes of the two-colour overlay, base = the frame, blend = the
// overlay.  Divisions by an alpha are kept finite: a zero alpha stands for a
// fully transparent (zero) premultiplied colour.
const char* const BLEND_LIBRARY = R"(
vec3 unpremultiply(vec4 c) {
    return clamp(c.rgb / max(c.a, 1.0 / 1024.0), 0.0, 1.0);
}
float softLight(float base, float blend) {
    return blend < 0.5 ? 2.0 * base * blend + base * base * (1.0 - 2.0 * blend)
                       : sqrt(base) * (2.0 * blend - 1.0) + 2.0 * base * (1.0 - blend);
}
float overlayChannel(float base, float blend) {
    return base < 0.5 ? 2.0 * base * blend : 1.0 - 2.0 * (1.0 - base) * (1.0 - blend);
}
float colorDodge(float base, float blend) {
    return blend == 1.0 ? 1.0 : min(base / (1.0 - blend), 1.0);
}
float pinLight(float base, float blend) {
    return blend < 0.5 ? min(2.0 * blend, base) : max(2.0 * (blend - 0.5), base);
}
float linearLight(float base, float blend) {
    return blend < 0.5 ? max(base + 2.0 * blend - 1.0, 0.0) : min(base + 2.0 * (blend - 0.5), 1.0);
}
vec3 blendFunction(int mode, vec3 base, vec3 blend) {
    if (mode == 2) return vec3(softLight(base.r, blend.r), softLight(base.g, blend.g), softLight(base.b, blend.b));
    if (mode == 3) return base * blend;
    if (mode == 4 || mode == 12)
        return vec3(overlayChannel(base.r, blend.r), overlayChannel(base.g, blend.g), overlayChannel(base.b, blend.b));
    if (mode == 5) return max(blend, base);
    if (mode == 6) return min(blend, base);
    if (mode == 7) return max(vec3(1.0) - (vec3(1.0) - base) / (blend + vec3(0.0001)), vec3(0.0));
    if (mode == 8) return vec3(colorDodge(base.r, blend.r), colorDodge(base.g, blend.g), colorDodge(base.b, blend.b));
    if (mode == 9) return max(base + blend - vec3(1.0), vec3(0.0));
    if (mode == 10) return min(base + blend, vec3(1.0));
    if (mode == 11) return vec3(pinLight(base.r, blend.r), pinLight(base.g, blend.g), pinLight(base.b, blend.b));
    if (mode == 13) return max(base - blend, vec3(0.0));
    return vec3(linearLight(base.r, blend.r), linearLight(base.g, blend.g), linearLight(base.b, blend.b));
}
// c: the frame colour, o: the overlay colour; a mode outside 1..14 leaves
// the frame colour as it is.
vec4 twoColorBlend(vec4 c, vec4 o, float intensity, int mode) {
    if (mode < 1 || mode > 14) return c;
    vec4 top = c * intensity;
    vec4 result;
    if (mode == 1) {
        vec3 s = unpremultiply(top);
        vec3 q = unpremultiply(o);
        vec3 screen = q + s - q * s;
        float alpha = top.a + o.a * (1.0 - top.a);
        result = vec4(((1.0 - o.a) * top.rgb + (1.0 - top.a) * o.rgb + top.a * o.a * screen) / max(alpha, 1e-6),
                      alpha);
    } else {
        vec3 k = blendFunction(mode, top.rgb, unpremultiply(o));
        result = vec4(top.rgb * (1.0 - o.a) + k * o.a, 1.0);
    }
    return clamp(result, 0.0, 1.0);
}
)";

const char* const SHIFT_LIBRARY = R"(
vec4 colorShift(vec4 c, vec2 xy, float intensity) {
    float fringing = 0.7;
    float r = texture2D(inputImageTexture1, vec2(xy.x * (1.0 - fringing * 0.05), xy.y)).r;
    float g = texture2D(inputImageTexture1, xy).g;
    float b = texture2D(inputImageTexture1, vec2(xy.x * (1.0 + fringing * 0.05), xy.y)).b;
    return mix(c, vec4(r, g, b, 1.0), intensity);
}
)";

// The statement that writes gl_FragColor for one side, and the uniforms it
// reads.  In the single-kind shaders the lookup table works on the
// un-premultiplied colour and the overlay colour is clamped; the pair shader
// indexes the clamped colour and uses the overlay as read.
std::string sideStatement(int kind, const char* image, const char* intensity, const char* mode, bool pair,
                          std::vector<std::string>& reads) {
    const std::string img(image), in(intensity);
    reads.push_back(in);
    switch (kind) {
        case VQEGlobalFilterShaders::LOOKUP_TABLE:
            reads.push_back(img);
            if (pair) {
                return "        vec4 L = lutLookup(" + img + ", c.rgb);\n"
                       "        gl_FragColor = mix(c, vec4(L.rgb, c.a), " + in + ");\n";
            }
            return "        vec4 L = lutLookup(" + img + ", u);\n"
                   "        gl_FragColor = mix(c, vec4(L.rgb * c.a, c.a), " + in + ");\n";
        case VQEGlobalFilterShaders::TWO_COLOR: {
            reads.push_back(img);
            reads.push_back(mode);
            const std::string overlay = "texture2D(" + img + ", xy)";
            return "        gl_FragColor = twoColorBlend(c, " + (pair ? overlay : "clamp(" + overlay + ", 0.0, 1.0)") +
                   ", " + in + ", " + mode + ");\n";
        }
        default:
            return "        gl_FragColor = colorShift(c, xy, " + in + ");\n";
    }
}

// One level more indentation for every line of a block.
std::string indented(const std::string& block) {
    std::string out;
    size_t start = 0;
    while (start < block.size()) {
        const size_t end = block.find('\n', start);
        out += "    " + block.substr(start, end - start + 1);
        start = end + 1;
    }
    return out;
}

VQEGlobalFilterShaders::Built buildShader(int leftKind, int rightKind, bool pair,
                                          const VQEGlobalFilterShaders::Variant& variant) {
    using Variant = VQEGlobalFilterShaders::Variant;
    const bool useLeft = variant.sides != Variant::RIGHT_ONLY;
    const bool useRight = variant.sides != Variant::LEFT_ONLY;
    const bool areaTest = !pair && variant.areaTest;
    auto used = [&](int kind) {
        return (useLeft && leftKind == kind) || (useRight && rightKind == kind);
    };
    VQEGlobalFilterShaders::Built built;
    std::string& s = built.source;
    std::vector<std::string>& reads = built.uniforms;
    reads.push_back("inputImageTexture1");
    s = HEADER;
    const bool twoColor = leftKind == VQEGlobalFilterShaders::TWO_COLOR || rightKind == VQEGlobalFilterShaders::TWO_COLOR;
    const bool lookup = used(VQEGlobalFilterShaders::LOOKUP_TABLE);
    if (twoColor) s += BLEND_MODE_UNIFORMS;
    if (!pair) s += ACTIVE_AREA_UNIFORM;
    if (lookup) s += LOOKUP_LIBRARY;
    if (used(VQEGlobalFilterShaders::TWO_COLOR)) s += BLEND_LIBRARY;
    if (used(VQEGlobalFilterShaders::COLOR_SHIFT)) s += SHIFT_LIBRARY;
    s += "\nvoid main() {\n"
         "    vec2 xy = textureCoordinate;\n"
         "    vec4 frame = texture2D(inputImageTexture1, xy);\n";
    if (!pair && lookup) {
        // A zero alpha divides by 1/1024 instead (every other alpha of an
        // 8-bit frame is at least 1/255).  max() rather than a select on the
        // alpha: llvmpipe runs the select about a tenth slower per pixel.
        s += "    float a = max(frame.a, 1.0 / 1024.0);\n"
             "    vec3 u = clamp(frame.rgb / a, 0.0, 1.0);\n";
    }
    s += "    vec4 c = clamp(frame, 0.0, 1.0);\n";
    // The side choice, written at the indentation of a block inside main().
    std::string body;
    if (variant.sides == Variant::BOTH_SIDES) {
        reads.push_back("mposition");
        body = "    if (xy.x < mposition) {\n" +
               sideStatement(leftKind, "inputImageTexture2", "leftIntensity", "leftTwoColorBlendMode", pair, reads) +
               "    } else {\n" +
               sideStatement(rightKind, "inputImageTexture3", "rightIntensity", "rightTwoColorBlendMode", pair, reads) +
               "    }\n";
    } else {
        const std::string statement =
            useLeft ? sideStatement(leftKind, "inputImageTexture2", "leftIntensity", "leftTwoColorBlendMode", pair, reads)
                    : sideStatement(rightKind, "inputImageTexture3", "rightIntensity", "rightTwoColorBlendMode", pair,
                                    reads);
        if (areaTest) {
            body = "    {\n" + statement + "    }\n";
        } else {
            // The statement stays inside a test, one that every pixel passes
            // (texture x never exceeds 1): with no test at all around it,
            // llvmpipe rounds some multiply-adds of the filter differently
            // (by one step of 255 on about one pixel in a hundred), and a
            // specialised shader must give the general shader's bytes.  The
            // test costs one comparison a pixel.
            body = "    if (xy.x <= 1.0) {\n" + statement + "    } else {\n        gl_FragColor = c;\n    }\n";
        }
    }
    if (!areaTest) {
        s += body;
    } else {
        reads.push_back("activeArea");
        s += "    if (xy.x >= activeArea.x && xy.x <= activeArea.y && xy.y >= activeArea.z && xy.y <= activeArea.w) {\n";
        s += indented(body);
        s += "    } else {\n        gl_FragColor = c;\n    }\n";
    }
    s += "}\n";
    return built;
}

bool validKind(int kind) { return kind >= VQEGlobalFilterShaders::LOOKUP_TABLE && kind <= VQEGlobalFilterShaders::COLOR_SHIFT; }

}  // namespace

std::string VQEGlobalFilterShaders::Variant::key() const {
    static const char* const kSides[] = {"split", "left", "right"};
    return std::string(kSides[sides]) + (areaTest ? "+area" : "");
}

VQEGlobalFilterShaders::Variant VQEGlobalFilterShaders::variantFor(const FrameState& state) {
    Variant v;
    // Texture x of a pixel centre is above 0 and below 1, so a position at
    // or beyond an edge sends every pixel to one side.
    if (state.sidesSame || state.position >= 1.f) {
        v.sides = Variant::LEFT_ONLY;
    } else if (state.position <= 0.f) {
        v.sides = Variant::RIGHT_ONLY;
    }
    const float* a = state.activeArea;
    v.areaTest = state.hasActiveArea && !(a[0] <= 0.f && a[1] >= 1.f && a[2] <= 0.f && a[3] >= 1.f);
    return v;
}

std::string VQEGlobalFilterShaders::singleKindShader(int kind) { return singleKindShader(kind, Variant()).source; }

VQEGlobalFilterShaders::Built VQEGlobalFilterShaders::singleKindShader(int kind, const Variant& variant) {
    return validKind(kind) ? buildShader(kind, kind, false, variant) : Built();
}

bool VQEGlobalFilterShaders::isPairCode(int code) {
    const int left = code / 1000;
    const int right = code % 1000;
    return code > 1000 && validKind(left) && validKind(right) && left != right;
}

std::string VQEGlobalFilterShaders::pairShader(int code) { return pairShader(code, Variant()).source; }

VQEGlobalFilterShaders::Built VQEGlobalFilterShaders::pairShader(int code, const Variant& variant) {
    return isPairCode(code) ? buildShader(code / 1000, code % 1000, true, variant) : Built();
}

}  // namespace VQE
