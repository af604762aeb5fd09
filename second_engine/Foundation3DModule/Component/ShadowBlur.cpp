#include "second_engine/Foundation3DModule/Component/ShadowBlur.h"

#include <string>
#include <vector>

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
#include "render_core/core/ToString.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "second_engine/RenderContext.h"

namespace QuorEngine {

const char* const kShadowBlurProgramName = "_LE_SHADOW_BLUR_PROGRAM_";

namespace {

const char* kBlurVertex =
    "attribute vec3 attPosition;\n"
    "attribute vec2 attUV;\n"
    "varying vec2 v_uv;\n"
    "void main() { v_uv = attUV; gl_Position = vec4(attPosition, 1.0); }\n";

// Nine taps of a Gaussian along one axis over unpacked depths; empty texels
// (depth above 0.9999) pass through, and empty neighbours count as the centre
// so the blur does not pull empty areas into shadow edges.
const char* kBlurFragment =
    "precision highp float;\n"
    "varying vec2 v_uv;\n"
    "uniform sampler2D u_latestEffectTexture;\n"
    "uniform bool horizontal;\n"
    "uniform float radius;\n"
    "uniform vec2 textureSize;\n"
    "uniform float esm_c;\n"
    "uniform float weight[5];\n"
    "float unpack(vec4 c) { return dot(c, vec4(1.0 / (255.0 * 255.0 * 255.0), 1.0 / (255.0 * 255.0), 1.0 / 255.0, 1.0)); }\n"
    "vec4 pack(float d) {\n"
    "  vec4 res = fract(d * vec4(255.0 * 255.0 * 255.0, 255.0 * 255.0, 255.0, 1.0));\n"
    "  res -= res.xxyz * vec4(0.0, 1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0);\n"
    "  return res;\n"
    "}\n"
    "void main() {\n"
    "  vec4 centre = texture2D(u_latestEffectTexture, v_uv);\n"
    "  float c = unpack(centre);\n"
    "  if (c > 0.9999) { gl_FragColor = centre; return; }\n"
    "  vec2 dir = horizontal ? vec2(1.0, 0.0) : vec2(0.0, 1.0);\n"
    "  vec2 stepUv = dir * radius / textureSize;\n"
    "  float sum = weight[0] * c;\n"
    "  for (int i = 1; i < 5; ++i) {\n"
    "    float a = unpack(texture2D(u_latestEffectTexture, v_uv + stepUv * float(i)));\n"
    "    float b = unpack(texture2D(u_latestEffectTexture, v_uv - stepUv * float(i)));\n"
    "    if (a > 0.99) a = c;\n"
    "    if (b > 0.99) b = c;\n"
    "    sum += weight[i] * (a + b);\n"
    "  }\n"
    "  gl_FragColor = pack(sum);\n"
    "}\n";

const float kWeights[5] = {0.22702709f, 0.19459459f, 0.12162162f, 0.054054055f, 0.016216217f};

}  // namespace

ShadowBlur::ShadowBlur(bool horizontal, float radius) : m_horizontal(horizontal), m_radius(radius) {}

ShadowBlur::~ShadowBlur() = default;

void ShadowBlur::setHorizontal(bool horizontal) {
    m_horizontal = horizontal;
    if (m_renderState)
        if (auto* u = m_renderState->getShaderUniform("horizontal")) u->setData(horizontal);
}

void ShadowBlur::setRadius(float radius) {
    m_radius = radius;
    if (m_renderState)
        if (auto* u = m_renderState->getShaderUniform("radius")) u->setData(radius);
}

void ShadowBlur::setEsm(float esm) {
    m_esm = esm;
    if (m_renderState)
        if (auto* u = m_renderState->getShaderUniform("esm_c")) u->setData(esm);
}

VRC::Texture* ShadowBlur::process(const RenderContext& context, VRC::Texture* input, unsigned width,
                                  unsigned height) {
    VRC::RenderEngine* engine = context.renderEngine;
    if (!engine || !engine->getTextureManager() || !engine->getProgramManager() || width == 0 || height == 0)
        return nullptr;
    if (!m_output) {
        m_output = engine->getTextureManager()->createTexture("ShdowBlurRenderTexture", VRC::TT_2D, width,
                                                              height, 1, VRC::PF_RGBA8, nullptr, false);
        if (!m_output) return nullptr;
    } else if (m_output->getWidth() != width || m_output->getHeight() != height) {
        if (!m_output->initWithData(nullptr, VRC::PF_RGBA8, width, height, false, 1)) return nullptr;
        if (m_pipeline && m_pipeline->m_colorTarget &&
            m_pipeline->m_colorTarget->getType() == VRC::TARGET_TEXTURE)
            static_cast<VRC::TextureTarget*>(m_pipeline->m_colorTarget.get())->setTexture(m_output.get());
    }
    if (!m_pipeline) {
        const std::string name =
            VRC::ToString(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this))) + "PostEffect::TextureTarget";
        m_pipeline = new VRC::RenderPipelineSingleAtt(name);
        m_pipeline->m_colorTarget = engine->createTextureTarget(name, m_output.get(), false,
                                                                VRC::Color(0.0f, 0.0f, 0.0f, 0.0f));
        if (!m_pipeline->m_colorTarget) return nullptr;
        m_pipeline->m_colorTarget->m_clearColor = VRC::Color(0.0f, 0.0f, 0.0f, 0.0f);
    }
    if (!m_quad) {
        static const std::vector<VRC::Vec3> positions = {
            {-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}};
        static const std::vector<VRC::Vec2> uvs = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
        static const std::vector<unsigned short> indices = {0, 1, 2, 1, 3, 2};
        m_quad = VRC::RenderObject::create(positions, indices, uvs, {}, {});
    }
    if (!m_renderState) {
        m_renderState = new VRC::RenderState("ShadowBlur");
        m_input = VRC::TextureState::create(nullptr, "u_latestEffectTexture");
        m_renderState->addUniform(m_input.get());
    }
    m_input->setTexture(input);
    m_pipeline->m_viewport = VRC::Viewport(0, 0, width, height);
    if (!m_program) {
        m_program = engine->getProgramManager()->getOrCreateProgram(kShadowBlurProgramName, kBlurVertex,
                                                                   kBlurFragment);
        if (!m_program) return nullptr;
        m_renderState->m_program = m_program;
        m_renderState->addUniform(VRC::ShaderUniform::create("horizontal", m_horizontal));
        m_renderState->addUniform(VRC::ShaderUniform::create("radius", m_radius));
        m_renderState->addUniform(VRC::ShaderUniform::create("textureSize", VRC::Vec2()));
        m_renderState->addUniform(VRC::ShaderUniform::create("esm_c", m_esm));
        m_renderState->addUniform(VRC::ShaderUniform::create("weight", kWeights, 5));
    }
    if (auto* size = m_renderState->getShaderUniform("textureSize"))
        size->setData(VRC::Vec2(static_cast<float>(width), static_cast<float>(height)));
    VRC::RenderCommand command(m_renderState.get(), m_quad.get(), m_pipeline.get());
    engine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
    return m_output.get();
}

}  // namespace QuorEngine
