#include "second_engine/Foundation3DModule/Module/PostEffects/HDRPostEffect.h"

#include <algorithm>
#include <cmath>

#include "render_core/core/Command.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"

namespace QuorEngine {

const std::string& makeSimpleQuadVertexShader() {
    static const std::string text =
        "attribute vec3 attPosition;\n"
        "attribute vec2 attUV;\n"
        "varying vec2 v_texcoord0;\n"
        "void main() { v_texcoord0 = attUV; gl_Position = vec4(attPosition, 1.0); }\n";
    return text;
}

const std::string& makeHDRFargmentFloatTextureSupport() {
    static const std::string text = "#define LE_USE_FLOAT_TEXTURE    1\n";
    return text;
}

// The exponent of a value of 0 would be log2(0): the encoders take it from a
// tiny floor instead, which still encodes 0 exactly.  The decoders round the
// stored exponent to the integer it was written as.
const std::string& makeHDRFragmentShaderHeader() {
    static const std::string text =
        "#ifdef GL_ES\nprecision highp float;\n#endif\n"
        "float Luminance(vec4 c) { return dot(c.rgb, vec3(0.3, 0.59, 0.11)); }\n"
        "vec4 encodeRE8(float r) {\n"
        "#ifdef LE_USE_FLOAT_TEXTURE\n"
        "  return vec4(r, 0.0, 0.0, 1.0);\n"
        "#else\n"
        "  float e = ceil(log2(max(r, 1e-6)));\n"
        "  return vec4(r / exp2(e), 0.0, 0.0, (e + 128.0) / 255.0);\n"
        "#endif\n"
        "}\n"
        "float decodeRE8(vec4 v) {\n"
        "#ifdef LE_USE_FLOAT_TEXTURE\n"
        "  return v.x;\n"
        "#else\n"
        "  return v.x * exp2(floor(v.w * 255.0 + 0.5) - 128.0);\n"
        "#endif\n"
        "}\n"
        "vec4 encodeRGBE8(vec3 c) {\n"
        "#ifdef LE_USE_FLOAT_TEXTURE\n"
        "  return vec4(c, 1.0);\n"
        "#else\n"
        "  float e = ceil(log2(max(max(max(c.r, c.g), c.b), 1e-6)));\n"
        "  return vec4(c / exp2(e), (e + 128.0) / 255.0);\n"
        "#endif\n"
        "}\n"
        "vec4 decodeRGBE8(vec4 v) {\n"
        "#ifdef LE_USE_FLOAT_TEXTURE\n"
        "  return v;\n"
        "#else\n"
        "  return vec4(v.rgb * exp2(floor(v.w * 255.0 + 0.5) - 128.0), 1.0);\n"
        "#endif\n"
        "}\n";
    return text;
}

namespace {

const VRC::Color kTransparent(0.0f, 0.0f, 0.0f, 0.0f);

const char* kGaussVertex =
    "attribute vec3 attPosition;\n"
    "attribute vec2 attUV;\n"
    "uniform vec4 u_blurOffset[4];\n"
    "varying vec4 v_texcoord0;\n"
    "varying vec4 v_texcoord1;\n"
    "varying vec4 v_texcoord2;\n"
    "varying vec4 v_texcoord3;\n"
    "void main() {\n"
    "  gl_Position = vec4(attPosition, 1.0);\n"
    "  v_texcoord0 = vec4(attUV + u_blurOffset[0].xy, attUV + u_blurOffset[0].zw);\n"
    "  v_texcoord1 = vec4(attUV + u_blurOffset[1].xy, attUV + u_blurOffset[1].zw);\n"
    "  v_texcoord2 = vec4(attUV + u_blurOffset[2].xy, attUV + u_blurOffset[2].zw);\n"
    "  v_texcoord3 = vec4(attUV + u_blurOffset[3].xy, attUV + u_blurOffset[3].zw);\n"
    "}\n";

const char* kGaussFragment =
    "uniform sampler2D s_blurTex;\n"
    "uniform vec4 u_blurWeight[2];\n"
    "varying vec4 v_texcoord0;\n"
    "varying vec4 v_texcoord1;\n"
    "varying vec4 v_texcoord2;\n"
    "varying vec4 v_texcoord3;\n"
    "vec3 tap(vec2 uv) { return decodeRGBE8(texture2D(s_blurTex, uv)).rgb; }\n"
    "void main() {\n"
    "  vec3 sum = tap(v_texcoord0.xy) * u_blurWeight[0].x + tap(v_texcoord0.zw) * u_blurWeight[0].y +\n"
    "             tap(v_texcoord1.xy) * u_blurWeight[0].z + tap(v_texcoord1.zw) * u_blurWeight[0].w +\n"
    "             tap(v_texcoord2.xy) * u_blurWeight[1].x + tap(v_texcoord2.zw) * u_blurWeight[1].y +\n"
    "             tap(v_texcoord3.xy) * u_blurWeight[1].z + tap(v_texcoord3.zw) * u_blurWeight[1].w;\n"
    "  gl_FragColor = encodeRGBE8(sum);\n"
    "}\n";

const char* kBrightFragment =
    "uniform sampler2D s_colorTex;\n"
    "uniform vec4 u_brightSetting;\n"
    "varying vec2 v_texcoord0;\n"
    "void main() {\n"
    "  vec4 scene = texture2D(s_colorTex, v_texcoord0);\n"
    "  float b = (Luminance(scene) - u_brightSetting.y) * u_brightSetting.x;\n"
    "  float f = clamp(b * 0.5, 0.0, u_brightSetting.z);\n"
    "  gl_FragColor = encodeRGBE8(scene.rgb * f);\n"
    "}\n";

const char* kLuminanceFragment =
    "uniform sampler2D s_lumTex;\n"
    "uniform vec2 u_lumOffset[9];\n"
    "uniform float u_exposureScale;\n"
    "varying vec2 v_texcoord0;\n"
    "void main() {\n"
    "  float sum = 0.0;\n"
    "  for (int i = 0; i < 9; ++i) sum += Luminance(texture2D(s_lumTex, v_texcoord0 + u_lumOffset[i]));\n"
    "  gl_FragColor = encodeRE8(sum / 9.0 * u_exposureScale);\n"
    "}\n";

const char* kLuminanceAvgFragment =
    "uniform sampler2D s_lumTex;\n"
    "uniform vec4 u_lumAvgOffset[8];\n"
    "varying vec2 v_texcoord0;\n"
    "void main() {\n"
    "  float sum = decodeRE8(texture2D(s_lumTex, v_texcoord0));\n"
    "  for (int i = 0; i < 8; ++i) {\n"
    "    sum += decodeRE8(texture2D(s_lumTex, v_texcoord0 + u_lumAvgOffset[i].xy));\n"
    "    sum += decodeRE8(texture2D(s_lumTex, v_texcoord0 + u_lumAvgOffset[i].zw));\n"
    "  }\n"
    "  gl_FragColor = encodeRE8(sum / 17.0);\n"
    "}\n";

const char* kEyeAdapterFragment =
    "uniform sampler2D s_currLumTex;\n"
    "uniform sampler2D s_lastLumTex;\n"
    "uniform vec4 u_setting;\n"
    "varying vec2 v_texcoord0;\n"
    "void main() {\n"
    "  float current = decodeRE8(texture2D(s_currLumTex, v_texcoord0));\n"
    "  float last = decodeRE8(texture2D(s_lastLumTex, v_texcoord0));\n"
    "  gl_FragColor = encodeRE8(clamp(last + (current - last) * u_setting.x, u_setting.y, u_setting.z));\n"
    "}\n";

const char* kCompositeFragment =
    "uniform sampler2D s_colorTex;\n"
    "uniform sampler2D s_lumTex;\n"
    "#ifdef LE_USE_BLOOM\n"
    "uniform sampler2D s_blur_2Tex;\n"
    "uniform sampler2D s_blur_4Tex;\n"
    "uniform sampler2D s_blur_8Tex;\n"
    "#endif\n"
    "uniform vec4 u_hdrSetting;\n"
    "varying vec2 v_texcoord0;\n"
    "vec3 tone(vec3 x) {\n"
    "  const float A = 0.15, B = 0.50, C = 0.10, D = 0.20, E = 0.02, F = 0.30;\n"
    "  return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;\n"
    "}\n"
    "void main() {\n"
    "  vec4 base = texture2D(s_colorTex, v_texcoord0);\n"
    "  vec3 colour = base.rgb;\n"
    "#ifdef LE_UES_GAMMA\n"
    "  colour = pow(colour, vec3(2.2));\n"
    "#endif\n"
    "  float lum = decodeRE8(texture2D(s_lumTex, v_texcoord0));\n"
    "#ifdef LE_USE_BLOOM\n"
    "  colour += (decodeRGBE8(texture2D(s_blur_2Tex, v_texcoord0)).rgb * 2.0 +\n"
    "             decodeRGBE8(texture2D(s_blur_4Tex, v_texcoord0)).rgb * 1.15 +\n"
    "             decodeRGBE8(texture2D(s_blur_8Tex, v_texcoord0)).rgb * 0.4) * u_hdrSetting.x;\n"
    "#endif\n"
    "  colour = tone(lum * colour) / tone(vec3(u_hdrSetting.y));\n"
    "  vec3 rgb = max(vec3(6.10352e-5), colour);\n"
    "#ifdef LE_UES_GAMMA\n"
    "  vec3 c = pow(max(rgb, vec3(0.00313067)), vec3(1.0 / 2.4));\n"
    "#else\n"
    "  vec3 c = rgb;\n"
    "#endif\n"
    "  gl_FragColor = vec4(min(rgb * 12.92, c * 1.055 - 0.055), base.a);\n"
    "}\n";

// Programs are shared by name: the name carries every define of the text.
VRC::SharePtr<VRC::Program> hdrProgram(VRC::RenderEngine* engine, const std::string& name, const std::string& vertex,
                                       const char* fragment, bool floatTextures, const std::string& defines = "",
                                       const std::string& nameSuffix = "") {
    std::string text = defines;
    std::string fullName = name + nameSuffix;
    if (floatTextures) {
        text += makeHDRFargmentFloatTextureSupport();
        fullName += "#LE_USE_FLOAT_TEXTURE";
    }
    text += makeHDRFragmentShaderHeader();
    text += fragment;
    return engine->getProgramManager()->getOrCreateProgram(fullName, vertex, text);
}

std::vector<VRC::Vec4> vec4s(const float* values, size_t count) {
    std::vector<VRC::Vec4> out;
    for (size_t i = 0; i < count; ++i)
        out.emplace_back(values[4 * i], values[4 * i + 1], values[4 * i + 2], values[4 * i + 3]);
    return out;
}

uint16_t atLeastOne(unsigned v) { return static_cast<uint16_t>(std::max(1u, std::min(v, 65535u))); }

}  // namespace

// ----------------------------------------------------------------- taps

void texBlurGaussian(unsigned width, unsigned height, float scale, float distribution, float horizontal[16],
                     float vertical[16], float weights[8]) {
    float g[16];
    float sum = 0.0f;
    for (int i = 0; i < 16; ++i) {
        const float x = static_cast<float>(i - 8);
        g[i] = distribution > 0.0f ? std::exp(-x * x / (2.0f * distribution * distribution)) /
                                         (std::sqrt(2.0f * 3.14159265358979f) * distribution)
                                   : 0.0f;
        sum += g[i];
    }
    if (sum > 0.0f) {
        for (float& v : g) v /= sum;
    } else {
        // No spread: all weight on the centre texel (tap 8, the first of pair 4).
        for (float& v : g) v = 0.0f;
        g[8] = 1.0f;
    }
    const float w = static_cast<float>(std::max(1u, width));
    const float h = static_cast<float>(std::max(1u, height));
    for (int j = 0; j < 8; ++j) {
        const float p = g[2 * j] + g[2 * j + 1];
        weights[j] = p * scale;
        const float o = static_cast<float>(2 * j) + g[2 * j + 1] / (p != 0.0f ? p : 1.0f) - 8.0f;
        horizontal[2 * j] = o / w;
        horizontal[2 * j + 1] = 0.0f;
        vertical[2 * j] = 0.0f;
        vertical[2 * j + 1] = o / h;
    }
}

// ----------------------------------------------------------------- pass

bool HDRPass::create(VRC::RenderEngine* engine, const std::string& textureName, const std::string& targetName,
                     unsigned width, unsigned height, VRC::Program* program) {
    texture = engine->getTextureManager()->createTexture(textureName, VRC::TT_2D, width, height, 0, VRC::PF_RGBA8,
                                                         nullptr, false, true);
    if (!texture) return false;
    pipeline = new VRC::RenderPipelineSingleAtt(std::string());
    pipeline->m_colorTarget = engine->createTextureTarget(targetName, texture.get(), true, kTransparent);
    pipeline->m_viewport = VRC::Viewport(0, 0, width, height);
    state = new VRC::RenderState(std::string());
    state->m_program = program;
    return true;
}

void HDRPass::push(VRC::RenderEngine* engine, VRC::RenderObject* quad) const {
    if (!state || !state->m_program || !pipeline) return;
    VRC::RenderCommand command(state.get(), quad, pipeline.get());
    engine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
}

void HDRPass::reset() {
    texture.reset();
    pipeline.reset();
    state.reset();
}

// ------------------------------------------------------------ Gauss blur

bool HDRGaussBlur::create(VRC::RenderEngine* engine, VRC::Texture* input, uint16_t width, uint16_t height,
                          float scale, float distribution, bool floatTextures) {
    if (m_created) destroy();
    m_width = width;
    m_height = height;
    m_scale = scale;
    m_distribution = distribution;
    texBlurGaussian(width, height, m_scale, m_distribution, m_horizontal, m_vertical, m_weights);
    m_quad = makeQuad();
    m_program = hdrProgram(engine, "HDRGaussBlur", kGaussVertex, kGaussFragment, floatTextures);
    if (!m_program || !m_middle.create(engine, "middleTex", "middleTarget", width, height, m_program.get()) ||
        !m_result.create(engine, "resultTex", "resultTarget", width, height, m_program.get())) {
        destroy();
        return false;
    }
    const std::vector<VRC::Vec4> h = vec4s(m_horizontal, 4), v = vec4s(m_vertical, 4), w = vec4s(m_weights, 2);
    m_middle.state->addUniform(VRC::ShaderUniform::create("u_blurOffset", h));
    m_middle.state->addUniform(VRC::ShaderUniform::create("u_blurWeight", w));
    m_middle.state->addUniform(VRC::TextureState::create(input, "s_blurTex"));
    m_result.state->addUniform(VRC::ShaderUniform::create("u_blurOffset", v));
    m_result.state->addUniform(VRC::ShaderUniform::create("u_blurWeight", w));
    m_result.state->addUniform(VRC::TextureState::create(m_middle.texture.get(), "s_blurTex"));
    m_created = true;
    return true;
}

void HDRGaussBlur::writeTaps() {
    texBlurGaussian(m_width, m_height, m_scale, m_distribution, m_horizontal, m_vertical, m_weights);
    const std::vector<VRC::Vec4> h = vec4s(m_horizontal, 4), v = vec4s(m_vertical, 4), w = vec4s(m_weights, 2);
    if (auto* u = m_middle.state->getShaderUniform("u_blurOffset")) u->setData(h);
    if (auto* u = m_middle.state->getShaderUniform("u_blurWeight")) u->setData(w);
    if (auto* u = m_result.state->getShaderUniform("u_blurOffset")) u->setData(v);
    if (auto* u = m_result.state->getShaderUniform("u_blurWeight")) u->setData(w);
}

void HDRGaussBlur::setScale(float scale) {
    m_scale = scale;
    if (m_created) writeTaps();
}

void HDRGaussBlur::setDistribution(float distribution) {
    if (!m_created) return;
    m_distribution = distribution;
    writeTaps();
}

void HDRGaussBlur::render(VRC::RenderEngine* engine) {
    if (!m_created) return;
    m_middle.push(engine, m_quad.get());
    m_result.push(engine, m_quad.get());
}

void HDRGaussBlur::destroy() {
    if (!m_created && !m_middle.texture && !m_quad) return;
    m_middle.reset();
    m_result.reset();
    m_quad.reset();
    m_program.reset();
    m_created = false;
}

// ------------------------------------------------------------ bloom

bool HDRMLBloom::create(VRC::RenderEngine* engine, VRC::Texture* input, uint16_t width, uint16_t height,
                        bool floatTextures) {
    if (m_created) destroy();
    m_width = atLeastOne(width / 2u);
    m_height = atLeastOne(height / 2u);
    m_program = hdrProgram(engine, "HDRMLBloom", makeSimpleQuadVertexShader(), kBrightFragment, floatTextures);
    m_quad = makeQuad();
    if (!m_program || !m_bright.create(engine, "brightTex", "brightTarget", m_width, m_height, m_program.get())) {
        destroy();
        return false;
    }
    m_bright.state->addUniform(VRC::ShaderUniform::create("u_brightSetting", VRC::Vec4()));
    writeSetting();
    m_colorTex = VRC::TextureState::create(input, "s_colorTex");
    m_bright.state->addUniform(m_colorTex.get());
    const float distributions[3] = {3.0f, 5.0f, 9.0f};
    VRC::Texture* source = m_bright.texture.get();
    for (int i = 0; i < 3; ++i) {
        const unsigned divisor = 1u << i;
        if (!m_levels[i].create(engine, source, atLeastOne(m_width / divisor), atLeastOne(m_height / divisor),
                                m_levels[i].getScale(), distributions[i], floatTextures)) {
            destroy();
            return false;
        }
        source = m_levels[i].getResult();
    }
    m_created = true;
    return true;
}

void HDRMLBloom::writeSetting() {
    if (!m_bright.state) return;
    if (auto* u = m_bright.state->getShaderUniform("u_brightSetting"))
        u->setData(VRC::Vec4(m_exposureScale, m_lumFloor, m_lumCeiling * 0.5f - 0.5f, 0.0f));
}

void HDRMLBloom::setExposureScale(float value) {
    m_exposureScale = value;
    if (m_created) writeSetting();
}

void HDRMLBloom::setLumFloor(float value) {
    m_lumFloor = value;
    if (m_created) writeSetting();
}

void HDRMLBloom::setLumCeiling(float value) {
    m_lumCeiling = value;
    if (m_created) writeSetting();
}

void HDRMLBloom::setInput(VRC::Texture* input) {
    if (m_colorTex) m_colorTex->setTexture(input);
}

std::vector<VRC::Texture*> HDRMLBloom::getResult() const {
    return {m_levels[0].getResult(), m_levels[1].getResult(), m_levels[2].getResult()};
}

void HDRMLBloom::render(VRC::RenderEngine* engine) {
    if (!m_created) return;
    m_bright.push(engine, m_quad.get());
    for (HDRGaussBlur& level : m_levels) level.render(engine);
}

void HDRMLBloom::destroy() {
    for (HDRGaussBlur& level : m_levels) level.destroy();
    m_bright.reset();
    m_colorTex.reset();
    m_quad.reset();
    m_program.reset();
    m_created = false;
}

// ------------------------------------------------------------ luminance

bool HDRLuminance::create(VRC::RenderEngine* engine, VRC::Texture* input, bool floatTextures) {
    if (m_created) destroy();
    m_quad = makeQuad();
    m_program = hdrProgram(engine, "HDRLuminance", makeSimpleQuadVertexShader(), kLuminanceFragment, floatTextures);
    m_avgProgram =
        hdrProgram(engine, "HDRLuminanceAvg", makeSimpleQuadVertexShader(), kLuminanceAvgFragment, floatTextures);
    if (!m_program || !m_avgProgram) return false;
    const unsigned sizes[kLevels] = {128, 64, 16, 4, 1};
    for (int i = 0; i < kLevels; ++i) {
        const unsigned n = sizes[i];
        const float t = 1.0f / static_cast<float>(n);
        const std::string digit = std::to_string(i);
        HDRPass& level = m_levels[i];
        if (!level.create(engine, "lumTex" + digit, "lumTarget" + digit, n, n,
                          i == 0 ? m_program.get() : m_avgProgram.get())) {
            destroy();
            return false;
        }
        if (i == 0) {
            std::vector<VRC::Vec2> offsets;
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) offsets.emplace_back(static_cast<float>(k) * t, static_cast<float>(j) * t);
            level.state->addUniform(VRC::ShaderUniform::create("u_lumOffset", offsets));
            level.state->addUniform(VRC::ShaderUniform::create("u_exposureScale", m_exposureScale));
            m_input = VRC::TextureState::create(input, "s_lumTex");
            level.state->addUniform(m_input.get());
        } else {
            std::vector<VRC::Vec4> offsets;
            float pairs[32];
            int p = 0;
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k) {
                    pairs[p++] = static_cast<float>(k - 1) * t;
                    pairs[p++] = static_cast<float>(j - 1) * t;
                }
            for (int q = 0; q < 8; ++q)
                offsets.emplace_back(pairs[4 * q], pairs[4 * q + 1], pairs[4 * q + 2], pairs[4 * q + 3]);
            level.state->addUniform(VRC::ShaderUniform::create("u_lumAvgOffset", offsets));
            level.state->addUniform(VRC::TextureState::create(m_levels[i - 1].texture.get(), "s_lumTex"));
        }
    }
    m_created = true;
    return true;
}

void HDRLuminance::setInput(VRC::Texture* input) {
    if (m_input) m_input->setTexture(input);
}

void HDRLuminance::setExposureScale(float value) {
    m_exposureScale = value;
    if (m_created)
        if (auto* u = m_levels[0].state->getShaderUniform("u_exposureScale")) u->setData(value);
}

void HDRLuminance::render(VRC::RenderEngine* engine) {
    if (!m_created) return;
    for (const HDRPass& level : m_levels) level.push(engine, m_quad.get());
}

void HDRLuminance::destroy() {
    for (HDRPass& level : m_levels) level.reset();
    m_input.reset();
    m_quad.reset();
    m_program.reset();
    m_avgProgram.reset();
    m_created = false;
}

// ------------------------------------------------------------ eye adapter

bool HDREyeAdapter::create(VRC::RenderEngine* engine, VRC::Texture* luminance, bool floatTextures) {
    if (m_created) destroy();
    m_currentSlot = 0;
    m_quad = makeQuad();
    m_program = hdrProgram(engine, "HDREyeAdapter", makeSimpleQuadVertexShader(), kEyeAdapterFragment, floatTextures);
    if (!m_program) return false;
    for (int i = 0; i < 2; ++i) {
        const std::string digit = std::to_string(i);
        HDRPass& slot = m_slots[i];
        if (!slot.create(engine, "swapTex" + digit, "swapTarget" + digit, 1, 1, m_program.get())) {
            destroy();
            return false;
        }
        slot.state->addUniform(VRC::ShaderUniform::create("u_setting", VRC::Vec4(1.0f / 60.0f, 0.0f, 1000.0f, 0.0f)));
        slot.state->addUniform(VRC::TextureState::create(luminance, "s_currLumTex"));
        slot.state->addUniform(VRC::TextureState::create(luminance, "s_lastLumTex"));
    }
    m_firstFrame = true;
    m_created = true;
    return true;
}

void HDREyeAdapter::render(VRC::RenderEngine* engine, float deltaTime) {
    if (!m_created) return;
    HDRPass& slot = m_slots[m_currentSlot];
    if (auto* u = slot.state->getShaderUniform("u_setting"))
        u->setData(VRC::Vec4(1.0f - std::exp2(-m_speed * deltaTime), m_min, m_max, 0.0f));
    if (m_firstFrame) {
        m_firstFrame = false;
    } else if (VRC::TextureState* last = slot.state->getTextureState("s_lastLumTex")) {
        last->setTexture(m_slots[1 - m_currentSlot].texture.get());
    }
    slot.push(engine, m_quad.get());
    m_currentSlot = (m_currentSlot + 1) % 2;
}

void HDREyeAdapter::destroy() {
    for (HDRPass& slot : m_slots) slot.reset();
    m_quad.reset();
    m_program.reset();
    m_created = false;
}

// ------------------------------------------------------------ final scene

HDRFinalScene::HDRFinalScene(bool useBloom, bool useGamma, bool floatTextures)
    : m_useBloom(useBloom), m_useGamma(useGamma), m_floatTextures(floatTextures) {}

HDRFinalScene::~HDRFinalScene() = default;

void HDRFinalScene::writeSetting() {
    if (m_hdrSetting) m_hdrSetting->setData(VRC::Vec4(m_bloomRatio, m_white, 0.0f, 0.0f));
}

void HDRFinalScene::setBloomRatio(float v) {
    m_bloomRatio = v;
    writeSetting();
}

void HDRFinalScene::setWhite(float v) {
    m_white = v;
    writeSetting();
}

void HDRFinalScene::setExposureScale(float v) {
    m_bloom.setExposureScale(v);
    m_luminance.setExposureScale(v);
}

void HDRFinalScene::onInit(const PostEffectContext& context) {
    VRC::RenderEngine* engine = context.renderEngine;
    const unsigned width = m_renderPipeline->m_viewport.m_width;
    const unsigned height = m_renderPipeline->m_viewport.m_height;
    m_bloom.create(engine, context.input, atLeastOne(width), atLeastOne(height), m_floatTextures);
    m_luminance.create(engine, context.input, m_floatTextures);
    m_eyeAdapter.create(engine, m_luminance.getResult(), m_floatTextures);
    m_quad = makeQuad();
    std::string defines, suffix;
    if (m_useBloom) {
        defines += "#define LE_USE_BLOOM \n";
        suffix += "#LE_USE_BLOOM";
    }
    if (m_useGamma) {
        defines += "#define LE_UES_GAMMA \n";
        suffix += "#LE_UES_GAMMA";
    }
    // The composite decodes the adapted luminance and the bloom levels, so it
    // takes the float-texture define whenever the stages that wrote them did.
    m_program = hdrProgram(engine, "HDRFinalScene", makeSimpleQuadVertexShader(), kCompositeFragment,
                           m_floatTextures, defines, suffix);
    m_colorTex = VRC::TextureState::create(context.input, "s_colorTex");
    m_lumTex = VRC::TextureState::create(m_eyeAdapter.getResult(), "s_lumTex");
    m_hdrSetting = VRC::ShaderUniform::create("u_hdrSetting", VRC::Vec4(m_bloomRatio, m_white, 0.0f, 0.0f));
    m_renderState = new VRC::RenderState(std::string());
    m_renderState->addUniform(m_colorTex.get());
    m_renderState->addUniform(m_lumTex.get());
    if (m_useBloom) {
        const std::vector<VRC::Texture*> levels = m_bloom.getResult();
        m_blur2Tex = VRC::TextureState::create(levels[0], "s_blur_2Tex");
        m_blur4Tex = VRC::TextureState::create(levels[1], "s_blur_4Tex");
        m_blur8Tex = VRC::TextureState::create(levels[2], "s_blur_8Tex");
        m_renderState->addUniform(m_blur2Tex.get());
        m_renderState->addUniform(m_blur4Tex.get());
        m_renderState->addUniform(m_blur8Tex.get());
    }
    m_renderState->addUniform(m_hdrSetting.get());
    m_renderState->m_program = m_program;
}

void HDRFinalScene::onProcess(const PostEffectContext& context) {
    VRC::RenderEngine* engine = context.renderEngine;
    m_bloom.setInput(context.input);
    m_luminance.setInput(context.input);
    m_colorTex->setTexture(context.input);
    if (m_useBloom) m_bloom.render(engine);
    m_luminance.render(engine);
    m_eyeAdapter.render(engine, 1.0f / 60.0f);
    pushDraw(engine);
}

}  // namespace QuorEngine
