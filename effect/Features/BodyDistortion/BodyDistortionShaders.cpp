#include "effect/Features/BodyDistortion/BodyDistortionShaders.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/Files/PackageText.h"

namespace VQE {
namespace BodyDistortionShaders {

// The remap is a cubic spline through four knots with zero curvature at both
// ends.  Degenerate knots (a zero-width segment) would divide by zero, so the
// remap falls back to the identity there; knots on the diagonal are the
// identity already and skip the work.
#define CALV_BODY_GET_LINE                                                                         \
    "float get_line(float x, float s_src, float e_src, float s_tar, float e_tar) {\n"              \
    "    if (s_src < 1e-6 || e_src < 1e-6 || 1.0 - e_src < 1e-6 || e_src - s_src < 1e-6) return x;\n"  \
    "    if (abs(s_src - s_tar) < 1e-7 && abs(e_src - e_tar) < 1e-7) return x;\n" \
    "    float k1 = ((e_src - s_src) / 6.0) / (e_src / 3.0);\n"                                    \
    "    float m21 = (1.0 - s_src) / 3.0 - k1 * (e_src - s_src) / 6.0;\n"                          \
    "    float r2 = (1.0 - e_tar) / (1.0 - e_src) - (e_tar - s_tar) / (e_src - s_src)\n"           \
    "             - k1 * ((e_tar - s_tar) / (e_src - s_src) - s_tar / s_src);\n"                   \
    "    float k2 = (e_src - s_src) / ((1.0 - s_src) * 2.0 - (e_src - s_src) * (e_src - s_src) / (e_src * 2.0));\n" \
    "    float r1 = (e_tar - s_tar) / (e_src - s_src) - s_tar / s_src - k2 * r2;\n"              \
    "    float sd0 = 0.0;\n"                                                                       \
    "    float sd3 = 0.0;\n"                                                                       \
    "    float sd2 = r2 / m21;\n"                                                                  \
    "    float sd1 = 3.0 * r1 / e_src;\n"                                                          \
    "    float t; float h; float a; float r;\n"                                                    \
    "    if (x < s_src) {\n"                                                                       \
    "        t = x / s_src; h = s_src; a = 1.0 - t;\n"                                             \
    "        r = t * s_tar + (h * h / 6.0) * ((a * a * a - a) * sd0 + (t * t * t - t) * sd1);\n"   \
    "    } else if (x < e_src) {\n"                                                                \
    "        t = (x - s_src) / (e_src - s_src); h = e_src - s_src; a = 1.0 - t;\n"                 \
    "        r = a * s_tar + t * e_tar + (h * h / 6.0) * ((a * a * a - a) * sd1 + (t * t * t - t) * sd2);\n" \
    "    } else {\n"                                                                               \
    "        t = (x - e_src) / (1.0 - e_src); h = 1.0 - e_src; a = 1.0 - t;\n"                     \
    "        r = a * e_tar + t + (h * h / 6.0) * ((a * a * a - a) * sd2 + (t * t * t - t) * sd3);\n" \
    "    }\n"                                                                                      \
    "    return clamp(r, 0.0, 1.0);\n"                                                             \
    "}\n"

// Narrows the torso box horizontally by `scale`; the band above the box's
// lower part (the head and shoulders) uses the softer base_rate, blended
// into the full rate over a band of height 2 * xstd.  The narrowed box is
// re-centred so the body does not drift sideways.
const char* const kBodyFragmentShader =
    "precision highp float;\n"
    "varying vec2 textureCoordinate;\n"
    "uniform sampler2D inputImageTexture1;\n"
    "uniform vec2 left_top;\n"
    "uniform vec2 right_bottom;\n"
    "uniform float scale;\n"
    "uniform int orient;\n"
    "uniform float xstd;\n"
    "uniform float head_rate;\n" CALV_BODY_GET_LINE
    "void main() {\n"
    "    float x = textureCoordinate.x;\n"
    "    float y = textureCoordinate.y;\n"
    "    float top = left_top.y;\n"
    "    float bottom = right_bottom.y;\n"
    "    if (orient == 2) { y = -y; top = -right_bottom.y; bottom = -left_top.y; }\n"
    "    float left = left_top.x;\n"
    "    float right = right_bottom.x;\n"
    "    float delta = 2.0 * xstd;\n"
    "    float delta1 = bottom - delta;\n"
    "    float base_rate = 1.0 + (scale - 1.0) * head_rate;\n"
    "    float L0 = right - left;\n"
    "    float L20 = L0 * scale;\n"
    "    float s0 = left * (1.0 - L20) / (1.0 - L0);\n"
    "    float e0 = s0 + L20;\n"
    "    float center0 = (s0 + e0) / 2.0;\n"
    "    float rate = 1.0;\n"
    "    bool upper = true;\n"
    "    if (y < delta1) {\n"
    "        rate = base_rate;\n"
    "    } else if (y > delta1 && y < bottom) {\n"
    "        rate = base_rate + (scale - base_rate) * (y - delta1) / delta;\n"
    "    } else if (y >= bottom) {\n"
    "        rate = scale;\n"
    "        upper = false;\n"
    "    } else {\n"
    "        gl_FragColor = texture2D(inputImageTexture1, textureCoordinate);\n"
    "        return;\n"
    "    }\n"
    "    float L = right - left;\n"
    "    float L2 = L * rate;\n"
    "    float s_tar = left;\n"
    "    float e_tar = right;\n"
    "    float s_src = s_tar * (1.0 - L2) / (1.0 - L);\n"
    "    float e_src = s_src + L2;\n"
    "    float xs = get_line(x, s_src, e_src, s_tar, e_tar);\n"
    "    if (upper) {\n"
    "        float move_dif = (s_src + e_src) / 2.0 - center0;\n"
    "        xs += move_dif;\n"
    "        if (move_dif > 0.0 && xs > e_tar) xs = e_tar + (xs - e_tar) / (1.0 + move_dif - e_tar) * (1.0 - e_tar);\n"
    "        if (move_dif < 0.0 && xs < s_tar) xs = (xs - move_dif) / (s_tar - move_dif) * s_tar;\n"
    "    }\n"
    "    gl_FragColor = texture2D(inputImageTexture1, vec2(xs, textureCoordinate.y));\n"
    "}\n";

// Stretches (scale > 1) or compresses the range between the hips (a) and the
// ankles (b) about its middle; the parts outside the range take up the
// difference with a rate that grows linearly towards the range.
const char* const kLegFragmentShader =
    "precision highp float;\n"
    "varying vec2 textureCoordinate;\n"
    "uniform sampler2D inputImageTexture1;\n"
    "uniform vec2 range_weight_mean;\n"
    "uniform float scale;\n"
    "uniform int orient;\n"
    "void main() {\n"
    "    float t = orient == 0 ? textureCoordinate.y : textureCoordinate.x;\n"
    "    float a = range_weight_mean.x;\n"
    "    float b = range_weight_mean.y;\n"
    "    float c = (a + b) / 2.0;\n"
    "    float y0 = (a - c) * scale + c;\n"
    "    float y1 = (b - c) * scale + c;\n"
    "    float ts = t;\n"
    "    if (scale != 1.0) {\n"
    "        float r0 = 1.0;\n"
    "        float r1 = 1.0;\n"
    "        if (scale < 1.0) {\n"
    "            r0 = 2.0 * y0 / max(a, 1e-6) - scale;\n"
    "            r1 = 2.0 * (1.0 - y1) / max(1.0 - b, 1e-6) - scale;\n"
    "        }\n"
    "        if (t < y0) {\n"
    "            float rate = (scale - r0) / y0 * t + r0;\n"
    "            ts = (t - y0) / (rate + scale) / 0.5 + a;\n"
    "        } else if (t > y1) {\n"
    "            float rate = (scale - r1) / (1.0 - y1) * (1.0 - t) + r1;\n"
    "            ts = (t - y1) / (rate + scale) / 0.5 + b;\n"
    "        } else {\n"
    "            ts = (t - c) / scale + c;\n"
    "        }\n"
    "    }\n"
    "    vec2 uv = orient == 0 ? vec2(textureCoordinate.x, ts) : vec2(ts, textureCoordinate.y);\n"
    "    gl_FragColor = texture2D(inputImageTexture1, uv);\n"
    "}\n";

float getLine(float x, float s_src, float e_src, float s_tar, float e_tar) {
    if (s_src < 1e-6f || e_src < 1e-6f || 1.0f - e_src < 1e-6f || e_src - s_src < 1e-6f) return x;
    if (std::fabs(s_src - s_tar) < 1e-7f && std::fabs(e_src - e_tar) < 1e-7f) return x;
    float k1 = ((e_src - s_src) / 6.0f) / (e_src / 3.0f);
    float m21 = (1.0f - s_src) / 3.0f - k1 * (e_src - s_src) / 6.0f;
    float r2 = (1.0f - e_tar) / (1.0f - e_src) - (e_tar - s_tar) / (e_src - s_src) -
               k1 * ((e_tar - s_tar) / (e_src - s_src) - s_tar / s_src);
    float k2 = (e_src - s_src) / ((1.0f - s_src) * 2.0f - (e_src - s_src) * (e_src - s_src) / (e_src * 2.0f));
    float r1 = (e_tar - s_tar) / (e_src - s_src) - s_tar / s_src - k2 * r2;
    float sd0 = 0.0f, sd3 = 0.0f, sd2 = r2 / m21, sd1 = 3.0f * r1 / e_src;
    float t, h, a, r;
    if (x < s_src) {
        t = x / s_src; h = s_src; a = 1.0f - t;
        r = t * s_tar + (h * h / 6.0f) * ((a * a * a - a) * sd0 + (t * t * t - t) * sd1);
    } else if (x < e_src) {
        t = (x - s_src) / (e_src - s_src); h = e_src - s_src; a = 1.0f - t;
        r = a * s_tar + t * e_tar + (h * h / 6.0f) * ((a * a * a - a) * sd1 + (t * t * t - t) * sd2);
    } else {
        t = (x - e_src) / (1.0f - e_src); h = 1.0f - e_src; a = 1.0f - t;
        r = a * e_tar + t + (h * h / 6.0f) * ((a * a * a - a) * sd2 + (t * t * t - t) * sd3);
    }
    return std::clamp(r, 0.0f, 1.0f);
}

float bodySourceX(float x, float y, const BodyUniforms& u) {
    float top = u.top, bottom = u.bottom;
    (void)top;
    if (u.orient == 2) {
        y = -y;
        bottom = -u.top;
    }
    float left = u.left, right = u.right;
    float delta = 2.0f * u.xstd;
    float delta1 = bottom - delta;
    float base_rate = 1.0f + (u.scale - 1.0f) * u.head_rate;
    float L0 = right - left;
    float L20 = L0 * u.scale;
    float s0 = left * (1.0f - L20) / (1.0f - L0);
    float e0 = s0 + L20;
    float center0 = (s0 + e0) / 2.0f;
    float rate;
    bool upper = true;
    if (y < delta1) {
        rate = base_rate;
    } else if (y > delta1 && y < bottom) {
        rate = base_rate + (u.scale - base_rate) * (y - delta1) / delta;
    } else if (y >= bottom) {
        rate = u.scale;
        upper = false;
    } else {
        return x;
    }
    float L = right - left;
    float L2 = L * rate;
    float s_tar = left, e_tar = right;
    float s_src = s_tar * (1.0f - L2) / (1.0f - L);
    float e_src = s_src + L2;
    float xs = getLine(x, s_src, e_src, s_tar, e_tar);
    if (upper) {
        float move_dif = (s_src + e_src) / 2.0f - center0;
        xs += move_dif;
        if (move_dif > 0.0f && xs > e_tar) xs = e_tar + (xs - e_tar) / (1.0f + move_dif - e_tar) * (1.0f - e_tar);
        if (move_dif < 0.0f && xs < s_tar) xs = (xs - move_dif) / (s_tar - move_dif) * s_tar;
    }
    return xs;
}

float legSource(float t, float a, float b, float scale) {
    float c = (a + b) / 2.0f;
    float y0 = (a - c) * scale + c;
    float y1 = (b - c) * scale + c;
    if (scale == 1.0f) return t;
    float r0 = 1.0f, r1 = 1.0f;
    if (scale < 1.0f) {
        r0 = 2.0f * y0 / std::max(a, 1e-6f) - scale;
        r1 = 2.0f * (1.0f - y1) / std::max(1.0f - b, 1e-6f) - scale;
    }
    if (t < y0) {
        float rate = (scale - r0) / y0 * t + r0;
        return (t - y0) / (rate + scale) / 0.5f + a;
    }
    if (t > y1) {
        float rate = (scale - r1) / (1.0f - y1) * (1.0f - t) + r1;
        return (t - y1) / (rate + scale) / 0.5f + b;
    }
    return (t - c) / scale + c;
}

std::string readShaderFile(const std::string& path) {
    // The parser joined the name to the package; the open refuses a file
    // that is (or has since become) a link out of its folder.
    std::string text;
    if (path.empty() || !VQEBasic::readPackageText(std::string(), path, text)) return std::string();
    return text;
}

}  // namespace BodyDistortionShaders
}  // namespace VQE
