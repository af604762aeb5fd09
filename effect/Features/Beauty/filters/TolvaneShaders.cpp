#include "effect/Features/Beauty/filters/TolvaneShaders.h"

namespace VQE {
namespace TolvaneShaders {

namespace {
std::string shiftName(const Names& n, int k) { return std::string(n.shift) + std::to_string(k); }
}  // namespace

std::string blurVertex(const Names& n) {
    std::string s =
        "attribute vec3 attPosition;\n"
        "attribute vec2 attUV;\n"
        "uniform highp float " + std::string(n.stepWidth) + ";\n"
        "uniform highp float " + n.stepHeight + ";\n"
        "varying highp vec2 " + n.coord + ";\n";
    for (int k = 1; k <= 4; ++k) s += "varying highp vec4 " + shiftName(n, k) + ";\n";
    s += "void main() {\n"
         "    gl_Position = vec4(attPosition, 1.0);\n"
         "    " + std::string(n.coord) + " = attUV;\n"
         "    highp vec2 s = vec2(" + n.stepWidth + ", " + n.stepHeight + ");\n";
    for (int k = 1; k <= 4; ++k)
        s += "    " + shiftName(n, k) + " = vec4(attUV - s * " + std::to_string(k) + ".0, attUV + s * " +
             std::to_string(k) + ".0);\n";
    s += "}\n";
    return s;
}

namespace {
// Declarations of a small-grid fragment program and the sum of the nine taps
// of `sampler` in the variable `sum` (vec4).
std::string nineTaps(const Names& n, const char* sampler) {
    std::string s = "precision mediump float;\n"
                    "varying highp vec2 " + std::string(n.coord) + ";\n";
    for (int k = 1; k <= 4; ++k) s += "varying highp vec4 " + shiftName(n, k) + ";\n";
    s += "uniform sampler2D " + std::string(sampler) + ";\n";
    s += "vec4 nineTapSum() {\n"
         "    vec4 sum = texture2D(" + std::string(sampler) + ", " + n.coord + ");\n";
    for (int k = 1; k <= 4; ++k) {
        s += "    sum += texture2D(" + std::string(sampler) + ", " + shiftName(n, k) + ".xy);\n";
        s += "    sum += texture2D(" + std::string(sampler) + ", " + shiftName(n, k) + ".zw);\n";
    }
    s += "    return sum;\n}\n";
    return s;
}
}  // namespace

std::string boxFragment(const Names& n, const char* sampler) {
    return nineTaps(n, sampler) +
           "void main() {\n"
           "    gl_FragColor = vec4(nineTapSum().rgb * 0.1111, 1.0);\n"
           "}\n";
}

std::string finalVertex(const char* coord) {
    return std::string("attribute vec3 attPosition;\n"
                       "attribute vec2 attUV;\n"
                       "varying highp vec2 ") + coord + ";\n"
           "void main() {\n"
           "    gl_Position = vec4(attPosition, 1.0);\n"
           "    " + coord + " = attUV;\n"
           "}\n";
}

std::string finalFragment(bool varianceInAlpha) {
    std::string s = "precision mediump float;\n";
    if (varianceInAlpha) {
        s += "#define COORD textureCoord\n"
             "#define SRC srcImageTex\n"
             "#define MEAN blurImageTex\n"
             "#define STEP_W texEpmWidthOffset\n"
             "#define STEP_H texEpmHeightOffset\n"
             "uniform sampler2D srcImageTex;\n"
             "uniform sampler2D blurImageTex;\n"
             "uniform highp float texEpmWidthOffset;\n"
             "uniform highp float texEpmHeightOffset;\n";
    } else {
        s += "#define COORD textureCoordinate\n"
             "#define SRC inputImageTexture1\n"
             "#define MEAN inputImageTexture2\n"
             "#define STEP_W widthOffset\n"
             "#define STEP_H heightOffset\n"
             "uniform sampler2D inputImageTexture1;\n"
             "uniform sampler2D inputImageTexture2;\n"
             "uniform sampler2D inputImageTexture3;\n"
             "uniform highp float widthOffset;\n"
             "uniform highp float heightOffset;\n";
    }
    s += R"(varying highp vec2 COORD;
uniform sampler2D lookUp;
uniform sampler2D lookUpGray;
uniform sampler2D lookUpOrigin;
uniform sampler2D lookUpSkin;
uniform sampler2D lookUpCustom;
uniform lowp float blurAlpha;
uniform highp float sharpen;
uniform lowp float brighten;

const float levelRangeInv = 1.02657;
const float levelBlack = 0.0258820;
const float alpha = 0.7;
const float theta = 0.1;

// 256 x 256 table of 4 x 4 tiles (16 blue levels), blending the two tiles
// around the blue level.
vec3 lookup4x4(sampler2D table, vec3 c) {
    highp float b = c.b * 15.0;
    highp float n1 = floor(b);
    highp float n2 = ceil(b);
    highp vec2 tile1 = vec2(n1 - floor(n1 * 0.25) * 4.0, floor(n1 * 0.25));
    highp vec2 tile2 = vec2(n2 - floor(n2 * 0.25) * 4.0, floor(n2 * 0.25));
    highp vec2 inside = c.rg * 0.234375 + 0.0078125;
    vec3 s1 = texture2D(table, inside + tile1 * 0.25).rgb;
    vec3 s2 = texture2D(table, inside + tile2 * 0.25).rgb;
    return mix(s1, s2, fract(b));
}

// 512 x 512 table of 8 x 8 tiles (64 blue levels), blending two tiles.
vec3 lookup8x8(sampler2D table, vec3 c) {
    highp float b = c.b * 63.0;
    highp float n1 = floor(b);
    highp float n2 = ceil(b);
    highp vec2 tile1 = vec2(n1 - floor(n1 / 8.0) * 8.0, floor(n1 / 8.0));
    highp vec2 tile2 = vec2(n2 - floor(n2 / 8.0) * 8.0, floor(n2 / 8.0));
    highp vec2 inside = 0.5 / 512.0 + (0.125 - 1.0 / 512.0) * c.rg;
    vec3 s1 = texture2D(table, tile1 * 0.125 + inside).rgb;
    vec3 s2 = texture2D(table, tile2 * 0.125 + inside).rgb;
    return mix(s1, s2, fract(b));
}

float greenAt(highp vec2 offset) {
    return texture2D(SRC, COORD + offset * vec2(STEP_W, STEP_H)).g;
}

void main() {
    vec3 i = texture2D(SRC, COORD).rgb;
    vec4 meanTexel = texture2D(MEAN, COORD);
    vec3 m = meanTexel.rgb;
)";
    if (varianceInAlpha) {
        s += "    float v = meanTexel.a;\n";
    } else {
        s += "    vec3 vt = texture2D(inputImageTexture3, COORD).rgb;\n"
             "    float v = (vt.r + vt.g + vt.b) / 3.0;\n";
    }
    s += R"(
    // Skin-like red (and a red mean) is smoothed where the variance is low.
    float p = clamp((min(i.r, m.r - 0.1) - 0.2) * 4.0, 0.0, 1.0);
    float k = (1.0 - v / (v + theta)) * p * blurAlpha;
    vec3 s = mix(i, m, k);

    // Sharpening: a green high pass over a 3 x 3 kernel, applied as linear light.
    float e = 0.25 * i.g +
              0.125 * (greenAt(vec2(0.0, -1.0)) + greenAt(vec2(-1.0, 0.0)) + greenAt(vec2(1.0, 0.0)) +
                       greenAt(vec2(0.0, 1.0))) +
              0.0625 * (greenAt(vec2(-1.0, -1.0)) + greenAt(vec2(1.0, -1.0)) + greenAt(vec2(-1.0, 1.0)) +
                        greenAt(vec2(1.0, 1.0)));
    float h = i.g - e + 0.5;
    vec3 t = 2.0 * h + s - 1.0;
    vec3 sharp = h >= 0.5 ? min(vec3(1.0), t) : max(vec3(0.0), t);
    vec3 c = mix(s, sharp, sharpen);

    // Levels, grey curve, origin and skin tables, custom table.
    vec3 l = clamp((c - levelBlack) * levelRangeInv, 0.0, 1.0);
    vec3 g = vec3(texture2D(lookUpGray, vec2(l.r, 0.5)).r, texture2D(lookUpGray, vec2(l.g, 0.5)).g,
                  texture2D(lookUpGray, vec2(l.b, 0.5)).b);
    g = mix(l, g, 0.5);
    g = clamp(mix(c, g, alpha), 0.0, 1.0);
    vec3 o = lookup4x4(lookUpOrigin, g);
    g = clamp(mix(o, l, alpha), 0.0, 1.0);
    vec3 k2 = clamp(lookup4x4(lookUpSkin, g), 0.0, 1.0);
    vec3 u = lookup8x8(lookUpCustom, k2);
    gl_FragColor = vec4(mix(c, u, brighten), 1.0);
}
)";
    return s;
}

}  // namespace TolvaneShaders
}  // namespace VQE
