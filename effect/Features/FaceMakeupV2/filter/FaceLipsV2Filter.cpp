#include "effect/Features/FaceMakeupV2/filter/FaceLipsV2Filter.h"

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <string>

#include "effect/Features/FaceMakeupV2/filter/MakeupLipSupport.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

namespace {

const char* const kPrefix = "LipsV2Intensity";

const char* const kVertex =
    "attribute vec2 attPosition;\n"
    "attribute float attOpacity;\n"
    "uniform mat4 uMVPMatrix;\n"
    "uniform mat4 uSTMatrix;\n"
    "varying vec2 texCoord;\n"
    "varying vec2 sucaiTexCoord;\n"
    "varying vec2 sucaiTexCoord2;\n"
    "varying float varOpacity;\n"
    "void main() {\n"
    "    gl_Position = uMVPMatrix * vec4(attPosition, 0.0, 1.0);\n"
    "    texCoord = 0.5 * gl_Position.xy + 0.5;\n"
    "    sucaiTexCoord = (uSTMatrix * vec4(attPosition, 0.0, 1.0)).xy;\n"
    "    sucaiTexCoord2 = sucaiTexCoord;\n"
    "    varOpacity = attOpacity;\n"
    "}\n";

const char* const kFragmentDeclarations =
    "precision highp float;\n"
    "varying vec2 texCoord;\n"
    "varying vec2 sucaiTexCoord;\n"
    "varying vec2 sucaiTexCoord2;\n"
    "varying float varOpacity;\n"
    "uniform sampler2D inputImageTexture;\n"
    "uniform sampler2D combineTexture;\n"
    "uniform sampler2D glitterTexture;\n"
    "uniform sampler2D blendWeightTexture;\n"
    "uniform sampler2D levelWeightTexture;\n"
    "uniform vec4 uMouthColor;\n"
    "uniform vec4 uLightColor;\n"
    "uniform float uScale;\n"
    "uniform float uShift;\n"
    "uniform float uShrink;\n"
    "uniform float uThreshold;\n"
    "uniform float uGlossAlpha;\n"
    "uniform float uMetallightAlpha;\n"
    "uniform float intensity;\n"
    "uniform bool uSmoothMode;\n"
    "uniform bool uLightMode;\n"
    "uniform bool uShimmerMode;\n";

// Overlay blend per channel, and RGB <-> HSL through hue, chroma and value
// (the epsilon keeps grey pixels from dividing by zero).
const char* const kFragmentHelpers =
    "float overlay(float base, float blend) {\n"
    "    return base < 0.5 ? 2.0 * base * blend : 1.0 - 2.0 * (1.0 - base) * (1.0 - blend);\n"
    "}\n"
    "const float kEpsilon = 0.001;\n"
    "vec3 rgbToHcv(vec3 c) {\n"
    "    vec4 p = (c.g < c.b) ? vec4(c.bg, -1.0, 2.0 / 3.0) : vec4(c.gb, 0.0, -1.0 / 3.0);\n"
    "    vec4 q = (c.r < p.x) ? vec4(p.xyw, c.r) : vec4(c.r, p.yzx);\n"
    "    float chroma = q.x - min(q.w, q.y);\n"
    "    float hue = abs((q.w - q.y) / (6.0 * chroma + kEpsilon) + q.z);\n"
    "    return vec3(hue, chroma, q.x);\n"
    "}\n"
    "vec3 rgbToHsl(vec3 c) {\n"
    "    vec3 hcv = rgbToHcv(c);\n"
    "    float l = hcv.z - hcv.y * 0.5;\n"
    "    float s = hcv.y / (1.0 - abs(l * 2.0 - 1.0) + kEpsilon);\n"
    "    return vec3(hcv.x, s, l);\n"
    "}\n"
    "vec3 hslToRgb(vec3 hsl) {\n"
    "    float h = hsl.x;\n"
    "    vec3 rgb = clamp(vec3(abs(h * 6.0 - 3.0) - 1.0, 2.0 - abs(h * 6.0 - 2.0), 2.0 - abs(h * 6.0 - 4.0)), 0.0, 1.0);\n"
    "    float chroma = (1.0 - abs(2.0 * hsl.z - 1.0)) * hsl.y;\n"
    "    return (rgb - 0.5) * chroma + hsl.z;\n"
    "}\n";

const char* const kFragmentMain =
    "void main() {\n"
    "    vec4 source = texture2D(inputImageTexture, texCoord);\n"
    "    vec3 target = source.rgb;\n"
    "    vec4 m = texture2D(combineTexture, sucaiTexCoord2);\n"
    "    float i1 = intensity;\n"
    "    if (sucaiTexCoord2.x < 0.0 || sucaiTexCoord2.x > 1.0 || sucaiTexCoord2.y < 0.0 || sucaiTexCoord2.y > 1.0)\n"
    "        i1 = 0.0;\n"
    "    if (m.r > 0.0) {\n"
    "        float alpha = m.r * uMouthColor.a;\n"
    "        float cm = m.r * uMetallightAlpha;\n"
    "        float ga = uGlossAlpha * m.r;\n"
    "        float gray = dot(source.rgb, vec3(0.299, 0.587, 0.114));\n"
    "        float contrast = clamp((gray * uScale + uShift) * cm + 0.5 * (1.0 - cm), 0.0, 1.0);\n"
    "        if (contrast < 0.5) contrast = 0.5 - (0.5 - contrast) * uShrink;\n"
    "        if (uSmoothMode) gray = gray + 0.2;\n"
    // Brightness curves: how much of the flat colour against the tinted
    // skin, and how much of the lipstick at all.
    "        float bw = texture2D(blendWeightTexture, vec2(gray, 0.0)).r;\n"
    "        float lw = texture2D(levelWeightTexture, vec2(gray, 0.0)).r * alpha;\n"
    "        vec3 colour = mix(uMouthColor.rgb * source.rgb, uMouthColor.rgb, bw);\n"
    "        target = mix(source.rgb, colour, lw);\n"
    // Brightening of pixels above the threshold (screen blend).
    "        float diff = max(gray - uThreshold, 0.0) * alpha;\n"
    "        target = 1.0 - (1.0 - target) * (1.0 - diff);\n"
    "        if (uLightMode) {\n"
    "            float lm = texture2D(combineTexture, sucaiTexCoord).r;\n"
    "            vec3 light = uLightColor.rgb * contrast;\n"
    "            vec3 l = vec3(overlay(target.r, light.r), overlay(target.g, light.g), overlay(target.b, light.b));\n"
    "            float t = contrast < 0.5 ? max(0.0, contrast - 0.1) : contrast;\n"
    "            t = t * lm;\n"
    "            if (uMetallightAlpha > 0.001) target = mix(target, l, t);\n"
    "        } else if (uMouthColor.a > 0.001) {\n"
    "            target = vec3(overlay(target.r, contrast), overlay(target.g, contrast), overlay(target.b, contrast));\n"
    "        }\n"
    // Glitter fades towards the mouth corners.
    "        float tr = (clamp(abs(sucaiTexCoord.x - 0.5), 0.083, 0.5) - 0.083) / 0.417;\n"
    "        float s = texture2D(glitterTexture, sucaiTexCoord).r * (1.0 - 0.3 * tr) * gray * 3.0;\n"
    "        if (uShimmerMode) {\n"
    "            if (s > 0.001) {\n"
    "                float t = contrast < 0.6 ? contrast * 0.6 : min(1.0, contrast * 1.2);\n"
    "                target = mix(target, uLightColor.rgb, t * ga * s);\n"
    "            }\n"
    "        } else {\n"
    "            s = s * ga;\n"
    "            if (s > 0.001) {\n"
    "                vec3 hsl = rgbToHsl(target);\n"
    "                hsl.z = min(hsl.z + s, 1.0);\n"
    "                target = hslToRgb(hsl);\n"
    "            }\n"
    "        }\n"
    "    }\n"
    "    gl_FragColor = vec4(mix(source.rgb, target, i1 * varOpacity), source.a);\n"
    "}\n";

// "weight1" entries 0 to 100; the rest rise by one every two entries.
const uint8_t kWeight1Head[101] = {
    0,   0,   0,   0,   1,   1,   1,   2,   3,   3,   4,   5,   6,   7,   8,   9,   10,  11,  13,  14,  16,
    17,  19,  21,  23,  25,  27,  29,  31,  33,  36,  38,  40,  43,  46,  48,  51,  54,  57,  60,  63,  66,
    70,  73,  76,  80,  81,  83,  85,  87,  89,  90,  92,  94,  96,  97,  99,  101, 103, 105, 106, 108, 110,
    112, 113, 115, 117, 119, 121, 122, 124, 126, 128, 129, 131, 133, 135, 137, 138, 140, 142, 144, 145, 147,
    149, 151, 153, 154, 156, 158, 160, 161, 163, 165, 167, 169, 170, 172, 174, 176, 178};

// "weight2": (last entry of the step, value).
const int kWeight2Steps[][2] = {{104, 194}, {110, 192}, {117, 191}, {124, 189}, {131, 187}, {138, 186},
                                {145, 184}, {152, 183}, {159, 181}, {166, 179}, {173, 178}, {180, 176},
                                {186, 174}, {193, 173}, {200, 171}, {207, 170}, {214, 168}, {221, 166},
                                {228, 165}, {235, 163}, {242, 162}, {249, 160}, {255, 158}};

VRC::Vec4 quad(const std::vector<float>& v, size_t at) { return VRC::Vec4(v[at], v[at + 1], v[at + 2], v[at + 3]); }

}  // namespace

std::array<uint8_t, 256> FaceLipsV2Filter::weightTable(int which) {
    std::array<uint8_t, 256> t{};
    if (which == 1) {
        for (int i = 0; i < 256; ++i)
            t[static_cast<size_t>(i)] = i <= 100 ? kWeight1Head[i] : static_cast<uint8_t>(178 + (i - 101) / 2);
    } else {
        int from = 0;
        for (const auto& step : kWeight2Steps) {
            for (int i = from; i <= step[0]; ++i) t[static_cast<size_t>(i)] = static_cast<uint8_t>(step[1]);
            from = step[0] + 1;
        }
    }
    return t;
}

std::string FaceLipsV2Filter::fragmentSource() {
    return std::string(kFragmentDeclarations) + kFragmentHelpers + kFragmentMain;
}

FaceLipsV2Filter::FaceLipsV2Filter() : MouthMaskLipFilter(kPrefix) {
    m_className = "FaceLipsV2Filter";
}

bool FaceLipsV2Filter::initialize(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                  FaceBaseV2Param* face) {
    if (m_isInit) return true;
    VRC::ProgramManager* programs = m_renderEngine ? m_renderEngine->getProgramManager() : nullptr;
    VRC::TextureManager* textures = m_renderEngine ? m_renderEngine->getTextureManager() : nullptr;
    if (!programs || !textures || !param || !face || !m_standardFace) return false;
    const MakeupV2::LipV2Param& lip = param->lipV2;
    // Only whole quadruples are colours; without one there is nothing to draw.
    const size_t quads = lip.uMouthColor.size() / 4;
    if (quads == 0) {
        VQE_LOG(4, "%s: uMouthColor holds %zu numbers, a colour needs 4", m_className.c_str(),
                lip.uMouthColor.size());
        return false;
    }
    if (!installProgram(kVertex, fragmentSource())) return false;

    if (!m_weight1) {
        const std::array<uint8_t, 256> w1 = weightTable(1), w2 = weightTable(2);
        m_weight1 = textures->createTexture("weight1", VRC::TT_2D, 256, 1, 0, VRC::PF_L8, w1.data(), false);
        m_weight2 = textures->createTexture("weight2", VRC::TT_2D, 256, 1, 0, VRC::PF_L8, w2.data(), false);
    }
    MakeupV2::bindSampler(*m_renderState, "blendWeightTexture", m_weight1.get());
    MakeupV2::bindSampler(*m_renderState, "levelWeightTexture", m_weight2.get());
    if (param->blendSequence.imageCount > 0)
        m_glitter = MakeupV2::loadImage(
            m_renderEngine, m_resourcePath, m_resourcePath + param->blendSequence.path + param->blendSequence.name + "000.png");
    MakeupV2::bindSampler(*m_renderState, "glitterTexture", m_glitter.get());

    m_colors.clear();
    for (size_t q = 0; q < quads; ++q) m_colors.push_back(quad(lip.uMouthColor, q * 4));
    m_colors.push_back(m_colors.front());
    m_mouthColor = m_colors.front();
    std::vector<float> light = lip.uLightColor;
    light.resize(4, 0.f);
    MakeupV2::setUniform(*m_renderState, "uMouthColor", m_mouthColor);
    MakeupV2::setUniform(*m_renderState, "uLightColor", quad(light, 0));
    MakeupV2::setUniform(*m_renderState, "uScale", lip.uScale);
    MakeupV2::setUniform(*m_renderState, "uShift", lip.uShift);
    MakeupV2::setUniform(*m_renderState, "uShrink", lip.uShrink);
    MakeupV2::setUniform(*m_renderState, "uThreshold", lip.uThreshold);
    MakeupV2::setUniform(*m_renderState, "uGlossAlpha", lip.uGlossAlpha);
    MakeupV2::setUniform(*m_renderState, "uMetallightAlpha", lip.uMetallightAlpha);
    MakeupV2::setUniform(*m_renderState, "uSmoothMode", lip.uSmoothMode);
    MakeupV2::setUniform(*m_renderState, "uLightMode", lip.uLightMode);
    MakeupV2::setUniform(*m_renderState, "uShimmerMode", lip.uShimmerMode);
    MakeupV2::setUniform(*m_renderState, "intensity", param->intensity);

    return finishMaskInit(*face, face->getFaceTriangle(3));
}

bool FaceLipsV2Filter::updateTexture(const VRC::CBundle&, const MakeupV2::makeup_base_param*, FaceBaseV2Param* face) {
    MakeupV2::face_extra_info* extra = face ? face->getFaceExtra() : nullptr;
    int side = 0;
    const uint8_t* mask = MakeupV2::usableMouthMask(extra, side);
    if (!mask || m_colors.size() < 2) return false;
    const cv::Mat whole(side, side, CV_8UC1, const_cast<uint8_t*>(mask));
    float s = 1.f;
    const cv::Mat* full = &whole;
    if (side != MakeupV2::kMaxMouthMaskSide) {
        cv::resize(whole, m_resized, cv::Size(256, 256), 0, 0, cv::INTER_LINEAR);
        s = 256.f / static_cast<float>(side);
        full = &m_resized;
    }
    (*full)(cv::Rect(kWindowX, kWindowY, kWindow, kWindow)).copyTo(m_window);
    if (!MakeupV2::uploadMask(m_renderEngine, m_maskTexture, m_window.data, kWindow, kWindow)) return false;
    MakeupV2::bindSampler(*m_renderState, "combineTexture", m_maskTexture.get());
    const float ax = static_cast<float>(face->getWidth()) / static_cast<float>(face->getDetectWidth());
    const float ay = static_cast<float>(face->getHeight()) / static_cast<float>(face->getDetectHeight());
    m_stMatrix = MakeupV2::maskWindowMatrix(extra->mouth_warp_mat, ax, ay, s, static_cast<float>(kWindowX),
                                            static_cast<float>(kWindowY), kWindow, kWindow);
    MakeupV2::setUniform(*m_renderState, "uSTMatrix", m_stMatrix);

    // The colour runs through the list and back to the first in 200 faces.
    m_colorPhase += 0.005f;
    const float t = m_colorPhase - std::floor(m_colorPhase);
    const float p = t * static_cast<float>(m_colors.size() - 1);
    size_t k = static_cast<size_t>(std::floor(p));
    if (k >= m_colors.size() - 1) k = m_colors.size() - 2;
    const float w = p - static_cast<float>(k);
    const VRC::Vec4& a = m_colors[k];
    const VRC::Vec4& b = m_colors[k + 1];
    m_mouthColor = VRC::Vec4(a.x * (1 - w) + b.x * w, a.y * (1 - w) + b.y * w, a.z * (1 - w) + b.z * w,
                             a.w * (1 - w) + b.w * w);
    MakeupV2::setUniform(*m_renderState, "uMouthColor", m_mouthColor);
    return true;
}

}  // namespace VQE
