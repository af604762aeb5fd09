#include "effect/Features/FaceMakeupV2/filter/MakeupMeshShaders.h"

#include <cstdio>
#include <functional>

#include "effect/Features/FaceMakeupV2/filter/MakeupBlendFunctions.h"

namespace VQE {
namespace MakeupMeshShaders {

namespace {

const char* const kDeclarations =
    "precision highp float;\n"
    "varying highp vec2 texCoord;\n"
    "varying highp vec2 sucaiTexCoord;\n"
    "varying highp float varOpacity;\n"
    "uniform sampler2D inputImageTexture;\n"
    "uniform sampler2D sucaiImageTexture;\n"
    "uniform float intensity;\n";

// Alphas are kept off zero so the division that unpremultiplies is defined.
const char* const kUnpremultiply =
    "    vec4 src = texture2D(inputImageTexture, texCoord);\n"
    "    vec4 m = texture2D(sucaiImageTexture, sucaiTexCoord) * clamp(intensity * varOpacity, 0.0, 1.0);\n"
    "    float sa = src.a <= 0.0 ? src.a + 0.000001 : src.a;\n"
    "    float ma = m.a <= 0.0 ? m.a + 0.000001 : m.a;\n"
    "    vec3 S = clamp(src.rgb / sa, 0.0, 1.0);\n"
    "    vec3 M = clamp(m.rgb / ma, 0.0, 1.0);\n";

// Union of the source-over alphas.
const char* const kCompose =
    "    vec3 colour = mix(S, B, m.a);\n"
    "    float alpha = src.a + m.a * (1.0 - src.a);\n"
    "    vec4 outColour = vec4(colour * alpha, alpha);\n";

}  // namespace

std::string vertex(bool flipV) {
    std::string s =
        "attribute vec2 attPosition;\n"
        "attribute vec2 attUV;\n"
        "attribute float attOpacity;\n"
        "uniform mat4 uMVPMatrix;\n"
        "uniform mat4 uSTMatrix;\n"
        "varying highp vec2 texCoord;\n"
        "varying highp vec2 sucaiTexCoord;\n"
        "varying highp float varOpacity;\n"
        "void main() {\n"
        "    gl_Position = uMVPMatrix * vec4(attPosition, 0.0, 1.0);\n"
        "    texCoord = 0.5 * gl_Position.xy + 0.5;\n"
        "    vec4 coord = uSTMatrix * vec4(attUV, 0.0, 1.0);\n";
    s += flipV ? "    sucaiTexCoord = vec2(coord.x, 1.0 - coord.y);\n" : "    sucaiTexCoord = coord.xy;\n";
    s += "    varOpacity = attOpacity;\n}\n";
    return s;
}

std::string blendFragment(EffectBlendMode mode, MaterialRule rule) {
    std::string s = kDeclarations;
    s += getBlendFunction(mode);
    s += "\n#define blendModel " + getBlendName(mode) + "\n";
    s += "void main() {\n";
    s += kUnpremultiply;
    s += rule == MaterialRule::SkipEmptyTexels ? "    vec3 B = m.a > 0.0001 ? blendModel(S, M) : src.rgb;\n"
                                                 : "    vec3 B = blendModel(S, M);\n";
    s += kCompose;
    s += rule == MaterialRule::OpaqueFrameOnly ? "    gl_FragColor = src.a > 0.99 ? outColour : src;\n"
                                                 : "    gl_FragColor = outColour;\n";
    s += "}\n";
    return s;
}

std::string teethFragment() {
    return "precision highp float;\n"
           "varying highp vec2 texCoord;\n"
           "varying highp vec2 sucaiTexCoord;\n"
           "varying highp float varOpacity;\n"
           "uniform sampler2D inputImageTexture;\n"
           "uniform sampler2D lutImageTexture;\n"
           "uniform sampler2D maskImageTexture;\n"
           "uniform float intensity;\n"
           "uniform float openMouth;\n"
           // Blue picks two neighbouring 16 x 16 tiles of the 4 x 4 grid; red
           // and green address a cell inside each, half a cell in from the
           // border so the linear filter never reaches the next tile.
           "vec2 tileCoord(float level, vec3 c) {\n"
           "    float row = floor(level * 0.25);\n"
           "    vec2 tile = clamp(vec2(level - 4.0 * row, row), 0.0, 4.0);\n"
           "    return tile * 0.25 + 0.0078125 + 0.234375 * c.rg;\n"
           "}\n"
           "vec4 brightenTeeth(vec4 c) {\n"
           "    float b = c.b * 15.0;\n"
           "    vec4 low = texture2D(lutImageTexture, tileCoord(floor(b), c.rgb));\n"
           "    vec4 high = texture2D(lutImageTexture, tileCoord(ceil(b), c.rgb));\n"
           "    return mix(low, high, fract(b));\n"
           "}\n"
           "void main() {\n"
           "    vec4 src = texture2D(inputImageTexture, texCoord);\n"
           "    if (openMouth < 0.5) {\n"
           "        gl_FragColor = src;\n"
           "        return;\n"
           "    }\n"
           "    vec4 t = brightenTeeth(src);\n"
           "    float a = texture2D(maskImageTexture, sucaiTexCoord).b;\n"
           "    vec4 d = mix(src, t, a);\n"
           "    gl_FragColor = mix(src, d, intensity * varOpacity);\n"
           "}\n";
}

const std::string INPUT_SAMPLER = "inputImageTexture";
const std::string MATERIAL_SAMPLER = "sucaiImageTexture";

std::string programName(const std::string& className, const std::string& vertexText,
                        const std::string& fragmentText) {
    char suffix[32];
    std::snprintf(suffix, sizeof(suffix), "_%zx", std::hash<std::string>()(vertexText + '\n' + fragmentText));
    return className + suffix;
}

}  // namespace MakeupMeshShaders
}  // namespace VQE
