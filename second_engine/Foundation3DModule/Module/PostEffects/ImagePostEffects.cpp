#include "second_engine/Foundation3DModule/Module/PostEffects/ImagePostEffects.h"

#include <algorithm>

#include "render_core/core/Command.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureState.h"

namespace QuorEngine {

namespace {

const char* kQuadVertex =
    "attribute vec3 attPosition;\n"
    "attribute vec2 attUV;\n"
    "varying vec2 TexCoords;\n"
    "void main() { TexCoords = attUV; gl_Position = vec4(attPosition, 1.0); }\n";

const char* kBlurFragment =
    "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
    "varying vec2 TexCoords;\n"
    "uniform sampler2D u_latestEffectTexture;\n"
    "uniform bool horizontal;\n"
    "uniform float radius;\n"
    "uniform vec2 textureSize;\n"
    "uniform float weight[5];\n"
    "void main() {\n"
    "  vec2 stepUv = radius / textureSize;\n"
    "  vec2 dir = horizontal ? vec2(stepUv.x, 0.0) : vec2(0.0, stepUv.y);\n"
    "  vec4 centre = texture2D(u_latestEffectTexture, TexCoords);\n"
    "  vec3 result = centre.rgb * weight[0];\n"
    "  for (int i = 1; i < 5; ++i) {\n"
    "    result += texture2D(u_latestEffectTexture, TexCoords + dir * float(i)).rgb * weight[i];\n"
    "    result += texture2D(u_latestEffectTexture, TexCoords - dir * float(i)).rgb * weight[i];\n"
    "  }\n"
    "  gl_FragColor = vec4(result, centre.a);\n"
    "}\n";

const float kBlurWeights[5] = {0.227027028799057f, 0.1945945918560028f, 0.12162162363529205f,
                               0.054054055362939835f, 0.01621621660888195f};

const char* kBrightFragment =
    "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
    "varying vec2 TexCoords;\n"
    "uniform sampler2D u_latestEffectTexture;\n"
    "uniform float threshold;\n"
    "void main() {\n"
    "  vec4 c = texture2D(u_latestEffectTexture, TexCoords);\n"
    "  float brightness = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));\n"
    "  gl_FragColor = brightness > threshold ? c : vec4(0.0, 0.0, 0.0, c.a);\n"
    "}\n";

const char* kFxaaVertex =
    "attribute vec2 attPosition;\n"
    "attribute vec2 attUV;\n"
    "varying vec2 TexCoord;\n"
    "void main() { TexCoord = attUV; gl_Position = vec4(attPosition, 0.0, 1.0); }\n";

const char* kFxaaFragment =
    "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
    "varying vec2 TexCoord;\n"
    "uniform sampler2D u_latestEffectTexture;\n"
    "uniform vec2 FBS;\n"
    "float luma(vec3 c) { return c.g * (0.587 / 0.299) + c.r; }\n"
    "void main() {\n"
    "  const float spanMax = 8.0;\n"
    "  const float reduceMul = 1.0 / 8.0;\n"
    "  const float reduceMin = 1.0 / 128.0;\n"
    "  vec4 m = texture2D(u_latestEffectTexture, TexCoord);\n"
    "  float lNW = luma(texture2D(u_latestEffectTexture, TexCoord + vec2(-1.0, -1.0) / FBS).rgb);\n"
    "  float lNE = luma(texture2D(u_latestEffectTexture, TexCoord + vec2(1.0, -1.0) / FBS).rgb);\n"
    "  float lSW = luma(texture2D(u_latestEffectTexture, TexCoord + vec2(-1.0, 1.0) / FBS).rgb);\n"
    "  float lSE = luma(texture2D(u_latestEffectTexture, TexCoord + vec2(1.0, 1.0) / FBS).rgb);\n"
    "  float lM = luma(m.rgb);\n"
    "  float lMin = min(lM, min(min(lNW, lNE), min(lSW, lSE)));\n"
    "  float lMax = max(lM, max(max(lNW, lNE), max(lSW, lSE)));\n"
    "  vec2 dir = vec2(-((lNW + lNE) - (lSW + lSE)), (lNW + lSW) - (lNE + lSE));\n"
    "  float reduce = max((lNW + lNE + lSW + lSE) * 0.25 * reduceMul, reduceMin);\n"
    "  float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);\n"
    "  dir = clamp(dir * scale, vec2(-spanMax), vec2(spanMax)) / FBS;\n"
    "  vec3 a = 0.5 * (texture2D(u_latestEffectTexture, TexCoord + dir * (1.0 / 3.0 - 0.5)).rgb +\n"
    "                  texture2D(u_latestEffectTexture, TexCoord + dir * (2.0 / 3.0 - 0.5)).rgb);\n"
    "  vec3 b = a * 0.5 + 0.25 * (texture2D(u_latestEffectTexture, TexCoord - dir * 0.5).rgb +\n"
    "                             texture2D(u_latestEffectTexture, TexCoord + dir * 0.5).rgb);\n"
    "  float lB = luma(b);\n"
    "  gl_FragColor = vec4((lB < lMin || lB > lMax) ? a : b, m.a);\n"
    "}\n";

const char* kGradingVertex =
    "attribute vec2 attPosition;\n"
    "attribute vec2 attUV;\n"
    "varying vec2 v_TexCoord;\n"
    "void main() { v_TexCoord = attUV; gl_Position = vec4(attPosition, 0.0, 1.0); }\n";

const char* kGradingFragment =
    "precision mediump float;\n"
    "varying vec2 v_TexCoord;\n"
    "uniform sampler2D u_latestEffectTexture;\n"
    "uniform sampler2D u_lutTexture;\n"
    "uniform vec4 u_ColorSaturation, u_ColorContrast, u_ColorGamma, u_ColorGain, u_ColorOffset;\n"
    "uniform vec4 u_Shadows_ColorSaturation, u_Shadows_ColorContrast, u_Shadows_ColorGamma, u_Shadows_ColorGain,"
    " u_Shadows_ColorOffset;\n"
    "uniform vec4 u_MidTones_ColorSaturation, u_MidTones_ColorContrast, u_MidTones_ColorGamma, u_MidTones_ColorGain,"
    " u_MidTones_ColorOffset;\n"
    "uniform vec4 u_Highlights_ColorSaturation, u_Highlights_ColorContrast, u_Highlights_ColorGamma,"
    " u_Highlights_ColorGain, u_Highlights_ColorOffset;\n"
    "uniform float u_ColorCorrectionShadowsMax;\n"
    "uniform float u_ColorCorrectionHightlightsMin;\n"
    "vec3 correct(vec3 x, float luma, vec4 s, vec4 c, vec4 g, vec4 n, vec4 o) {\n"
    "  vec3 y = max(vec3(0.0), mix(vec3(luma), x, s.rgb * s.w));\n"
    "  y = pow(y / 0.18, c.rgb * c.w) * 0.18;\n"
    "  y = pow(y, 1.0 / (g.rgb * g.w));\n"
    "  return y * (n.rgb * n.w) + (o.rgb + o.w);\n"
    "}\n"
    "void main() {\n"
    "  vec4 c = texture2D(u_latestEffectTexture, v_TexCoord);\n"
    "  if (c.a < 0.05) discard;\n"
    "  vec3 x = pow(c.rgb, vec3(0.4545));\n"
    "  float luma = dot(x, vec3(0.2722287168, 0.6740817658, 0.0536895174));\n"
    "  vec3 shadows = correct(x, luma, u_Shadows_ColorSaturation * u_ColorSaturation,\n"
    "      u_Shadows_ColorContrast * u_ColorContrast, u_Shadows_ColorGamma * u_ColorGamma,\n"
    "      u_Shadows_ColorGain * u_ColorGain, u_Shadows_ColorOffset + u_ColorOffset);\n"
    "  vec3 highlights = correct(x, luma, u_Highlights_ColorSaturation * u_ColorSaturation,\n"
    "      u_Highlights_ColorContrast * u_ColorContrast, u_Highlights_ColorGamma * u_ColorGamma,\n"
    "      u_Highlights_ColorGain * u_ColorGain, u_Highlights_ColorOffset + u_ColorOffset);\n"
    "  vec3 midtones = correct(x, luma, u_MidTones_ColorSaturation * u_ColorSaturation,\n"
    "      u_MidTones_ColorContrast * u_ColorContrast, u_MidTones_ColorGamma * u_ColorGamma,\n"
    "      u_MidTones_ColorGain * u_ColorGain, u_MidTones_ColorOffset + u_ColorOffset);\n"
    "  float ws = 1.0 - smoothstep(0.0, u_ColorCorrectionShadowsMax, luma);\n"
    "  float wh = 1.0 - smoothstep(u_ColorCorrectionHightlightsMin, 1.0, luma);\n"
    "  float wm = 1.0 - ws - wh;\n"
    "  vec3 result = shadows * ws + midtones * wm + highlights * wh;\n"
    "  gl_FragColor = vec4(pow(result, vec3(2.2)), c.a);\n"
    "}\n";

const char* kBloomFragment =
    "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
    "varying vec2 TexCoords;\n"
    "uniform sampler2D sceneTexture;\n"
    "uniform sampler2D bloomBlur;\n"
    "uniform float exposure;\n"
    "uniform vec3 color;\n"
    "uniform float enableGammaCorrect;\n"
    "void main() {\n"
    "  vec4 scene = texture2D(sceneTexture, TexCoords);\n"
    "  vec3 hdr = pow(scene.rgb, vec3(2.2));\n"
    "  vec3 bloom = texture2D(bloomBlur, TexCoords).rgb * color;\n"
    "  vec3 result = vec3(1.0) - exp(-(hdr + bloom) * exposure);\n"
    "  if (enableGammaCorrect > 0.99) result = pow(result, vec3(1.0 / 2.2));\n"
    "  gl_FragColor = vec4(result, scene.a);\n"
    "}\n";

const char* const kGradingParts[] = {"ColorSaturation", "ColorContrast", "ColorGamma", "ColorGain", "ColorOffset"};
const char* const kGradingRanges[] = {"u_", "u_Shadows_", "u_MidTones_", "u_Highlights_"};

VRC::Vec2 sizeOf(const VRC::Texture* texture) {
    return texture ? VRC::Vec2(static_cast<float>(texture->getWidth()), static_cast<float>(texture->getHeight()))
                   : VRC::Vec2(0.0f, 0.0f);
}

}  // namespace

// ------------------------------------------------------------------- blur

BlurPostEffect::BlurPostEffect(bool horizontal, float radius) : m_horizontal(horizontal), m_radius(radius) {}

void BlurPostEffect::setHorizontal(bool horizontal) {
    m_horizontal = horizontal;
    setParameter("horizontal", horizontal);
}

void BlurPostEffect::setRadius(float radius) {
    m_radius = radius;
    setParameter("radius", radius);
}

void BlurPostEffect::onInit(const PostEffectContext& context) {
    PostEffect::onInit(context);
    m_program = context.renderEngine->getProgramManager()->getOrCreateProgram(kProgramName, kQuadVertex, kBlurFragment);
    m_renderState->m_program = m_program;
    m_renderState->addUniform(VRC::ShaderUniform::create("horizontal", m_horizontal));
    m_renderState->addUniform(VRC::ShaderUniform::create("radius", m_radius));
    m_renderState->addUniform(VRC::ShaderUniform::create("textureSize", sizeOf(context.input)));
    m_renderState->addUniform(VRC::ShaderUniform::create("weight", kBlurWeights, 5));
}

void BlurPostEffect::onProcess(const PostEffectContext& context) {
    // Steps are in texels of the current input: a view that changed size
    // since the first frame must not blur by the old texel size.
    setParameter("textureSize", sizeOf(context.input));
    pushDraw(context.renderEngine);
}

// ---------------------------------------------------------- bright pass

ExtractBrightPostEffect::ExtractBrightPostEffect(float threshold) : m_threshold(threshold) {}

void ExtractBrightPostEffect::setThreshold(float threshold) {
    m_threshold = threshold;
    setParameter("threshold", threshold);
}

void ExtractBrightPostEffect::onInit(const PostEffectContext& context) {
    PostEffect::onInit(context);
    m_program = context.renderEngine->getProgramManager()->getOrCreateProgram("ExtractBrightPostEffect", kQuadVertex,
                                                                             kBrightFragment);
    m_renderState->m_program = m_program;
    m_renderState->addUniform(VRC::ShaderUniform::create("threshold", m_threshold));
}

// ------------------------------------------------------------------- FXAA

void FxaaPostEffect::onInit(const PostEffectContext& context) {
    PostEffect::onInit(context);
    m_program =
        context.renderEngine->getProgramManager()->getOrCreateProgram("FxaaPostEffect", kFxaaVertex, kFxaaFragment);
    m_renderState->m_program = m_program;
    m_renderState->addUniform(VRC::ShaderUniform::create("FBS", sizeOf(context.input)));
}

void FxaaPostEffect::onProcess(const PostEffectContext& context) {
    setParameter("FBS", sizeOf(context.input));  // as the blur: texels of the current input
    pushDraw(context.renderEngine);
}

// --------------------------------------------------------- colour grading

ColorGrading::ColorGrading(const std::string& text) : m_text(text) {}

void ColorGrading::updateVarVec4(const std::string& name, const VRC::Vec4& value) {
    if (!m_renderState) return;
    if (VRC::ShaderUniform* uniform = m_renderState->getShaderUniform(name)) uniform->setData(value);
}

void ColorGrading::updateVarReal(const std::string& name, float value) {
    if (!m_renderState) return;
    if (VRC::ShaderUniform* uniform = m_renderState->getShaderUniform(name)) uniform->setData(value);
}

void ColorGrading::onInit(const PostEffectContext& context) {
    PostEffect::onInit(context);
    m_program = context.renderEngine->getProgramManager()->getOrCreateProgram("ColorGrading", kGradingVertex,
                                                                             kGradingFragment);
    m_renderState->m_program = m_program;
    for (const char* range : kGradingRanges)
        for (const char* part : kGradingParts) {
            const std::string name = std::string(range) + part;
            const bool offset = std::string(part) == "ColorOffset";
            m_renderState->addUniform(
                VRC::ShaderUniform::create(name, offset ? VRC::Vec4(0, 0, 0, 0) : VRC::Vec4(1, 1, 1, 1)));
        }
    m_renderState->addUniform(VRC::ShaderUniform::create("u_ColorCorrectionShadowsMax", 0.09f));
    m_renderState->addUniform(VRC::ShaderUniform::create("u_ColorCorrectionHightlightsMin", 0.5f));
    for (const auto& p : m_vec4Overrides) updateVarVec4(p.first, p.second);
    for (const auto& p : m_realOverrides) updateVarReal(p.first, p.second);
}

void ColorGrading::onProcess(const PostEffectContext& context) {
    // Discarded texels keep what the texture held: clear it first, or content
    // moving over transparent areas would leave a trail of earlier frames.
    VRC::BufferClearCommand clear(1, m_renderPipeline.get());
    context.renderEngine->pushCommand(&clear, VRC::RenderCommandQueue::RT_OPAQUE);
    pushDraw(context.renderEngine);
}

// ------------------------------------------------------------------ bloom

void BloomPostEffect::setBrightThreshold(float threshold) {
    m_brightThreshold = threshold;
    if (m_extractBright) m_extractBright->setThreshold(threshold);
}

void BloomPostEffect::setExposure(float exposure) {
    m_exposure = exposure;
    setParameter("exposure", exposure);
}

void BloomPostEffect::initExtractLight() {
    if (!m_extractBright) m_extractBright = new ExtractBrightPostEffect(m_brightThreshold);
}

void BloomPostEffect::initBlurHorizontal() {
    if (!m_horizontalBlur) m_horizontalBlur = new BlurPostEffect(true, m_blurRadius);
}

void BloomPostEffect::initBlurVertical() {
    if (!m_verticalBlur) m_verticalBlur = new BlurPostEffect(false, m_blurRadius);
}

void BloomPostEffect::bloomSize(unsigned width, unsigned height, unsigned& bloomWidth, unsigned& bloomHeight) const {
    // A count below 1 would divide by zero (or grow the image); a size of 0
    // would leave the bright pass without a texture.
    const float ds = static_cast<float>(std::max(1, m_downSampleCount));
    bloomWidth = std::max(1u, static_cast<unsigned>(static_cast<float>(width) / ds));
    bloomHeight = std::max(1u, static_cast<unsigned>(static_cast<float>(height) / ds));
}

void BloomPostEffect::onInit(const PostEffectContext&) {
    if (!m_quad) m_quad = makeQuad();
    initExtractLight();
    initBlurHorizontal();
    initBlurVertical();
}

void BloomPostEffect::onProcess(const PostEffectContext& context) {
    unsigned bw = 0, bh = 0;
    bloomSize(m_renderTexture->getWidth(), m_renderTexture->getHeight(), bw, bh);
    PostEffectContext copy = context;
    VRC::Texture* bright = m_extractBright->process(copy, bw, bh);
    copy.input = bright;
    // The horizontal blur writes back into the bright texture: the two blurs
    // ping-pong between it and the vertical blur's texture.
    m_horizontalBlur->m_renderTexture = bright;
    const int rounds = std::min(std::max(0, m_blurCount), kMaxBlurCount);
    for (int i = 0; i < rounds; ++i) {
        copy.input = m_verticalBlur->process(copy, bw, bh);
        copy.input = m_horizontalBlur->process(copy, bw, bh);
    }
    if (!m_renderState) {
        m_renderState = new VRC::RenderState(std::string());
        m_program =
            context.renderEngine->getProgramManager()->getOrCreateProgram("BloomPostEffect", kQuadVertex, kBloomFragment);
        m_renderState->m_program = m_program;
        m_renderState->addUniform(VRC::ShaderUniform::create("exposure", m_exposure));
        m_renderState->addUniform(VRC::ShaderUniform::create("color", m_bloomColor));
        m_renderState->addUniform(VRC::ShaderUniform::create("enableGammaCorrect", m_gammaCorrection ? 1.0f : 0.0f));
        m_sceneTexture = VRC::TextureState::create(context.input, "sceneTexture");
        m_renderState->addUniform(m_sceneTexture.get());
        m_renderState->addUniform(VRC::TextureState::create(copy.input, "bloomBlur"));
    }
    m_sceneTexture->setTexture(context.input);
    pushDraw(context.renderEngine);
}

}  // namespace QuorEngine
