#include "effect/Features/FaceMakeupV2/filter/BackgroundV2Filter.h"

#include "effect/Features/FaceMakeupV2/filter/MakeupMeshShaders.h"

#include "foundation/log/VQELog.h"
#include "render_core/core/Command.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureState.h"

namespace VQE {

namespace {

// The texture coordinate is taken from the transformed position, so what is
// copied is always the source pixel under the destination pixel.
const char* const kVertex =
    "attribute vec2 attPosition;\n"
    "uniform mat4 uMVPMatrix;\n"
    "varying vec2 texCoord;\n"
    "void main() {\n"
    "    gl_Position = uMVPMatrix * vec4(attPosition, 0.0, 1.0);\n"
    "    texCoord = gl_Position.xy * 0.5 + 0.5;\n"
    "}\n";
const char* const kFragment =
    "precision highp float;\n"
    "varying vec2 texCoord;\n"
    "uniform sampler2D inputImageTexture;\n"
    "void main() { gl_FragColor = texture2D(inputImageTexture, texCoord); }\n";

const std::string kPositionAttribute = "attPosition";

const std::vector<VRC::Vec2>& quadPositions() {
    static const std::vector<VRC::Vec2> p = {VRC::Vec2(-1, -1), VRC::Vec2(1, -1), VRC::Vec2(-1, 1), VRC::Vec2(1, 1)};
    return p;
}
const std::vector<unsigned short>& quadIndices() {
    static const std::vector<unsigned short> i = {0, 1, 2, 1, 2, 3};
    return i;
}

}  // namespace

BackgroundV2Filter::BackgroundV2Filter()
    : m_renderObject(VRC::RenderObject::create(quadPositions(), quadIndices(), {})),
      m_renderState(new VRC::RenderState("")) {}

BackgroundV2Filter::~BackgroundV2Filter() = default;

bool BackgroundV2Filter::initialize() {
    if (m_isInit) return true;
    VRC::ProgramManager* programs = m_renderEngine ? m_renderEngine->getProgramManager() : nullptr;
    if (!programs) return false;
    m_program = programs->getOrCreateProgram(m_className, kVertex, kFragment);
    if (!m_program) {
        VQE_LOGE("%s: program could not be made", m_className.c_str());
        return false;
    }
    m_renderState->m_program = m_program;
    m_renderState->m_graphicsState.m_blend = false;
    m_renderPipeline = new VRC::RenderPipelineSingleAtt("");
    m_renderPipeline->m_colorTarget =
        m_renderEngine->createTextureTarget("background", nullptr, true, VRC::Color(0.f, 0.f, 0.f, 0.f));
    if (!m_renderPipeline->m_colorTarget) return false;
    m_mvp = VRC::Mat4::IDENTITY;
    m_renderState->addUniform(VRC::ShaderUniform::create("uMVPMatrix", m_mvp));
    m_isInit = true;
    return true;
}

bool BackgroundV2Filter::draw(VRC::Texture* source, VRC::Texture* target, const VRC::SharePtr<VRC::RenderObject>& mesh,
                              const VRC::Mat4& matrix) {
    if (mesh) return drawMesh(source, target, mesh.get(), matrix);
    return drawMesh(source, target, m_renderObject.get(), VRC::Mat4::IDENTITY);
}

bool BackgroundV2Filter::drawRect(VRC::Texture* source, VRC::Texture* target, const std::vector<VRC::Vec2>& positions,
                                  const std::vector<uint16_t>& indices, const VRC::Mat4& matrix) {
    if (positions.empty() || indices.empty()) return false;
    if (!m_rectObject) {
        m_rectObject = VRC::RenderObject::create(positions, indices, {});
    } else {
        m_rectObject->setAttributeArray(kPositionAttribute, positions, VRC::BU_DYNAMIC);
        m_rectObject->setIndexArray(indices, VRC::BU_DYNAMIC);
    }
    return drawMesh(source, target, m_rectObject.get(), matrix);
}

bool BackgroundV2Filter::drawMesh(VRC::Texture* source, VRC::Texture* target, VRC::RenderObject* mesh,
                                  const VRC::Mat4& matrix) {
    if (!source || !target || !mesh || !initialize()) return false;
    if (VRC::TextureState* binding = m_renderState->getTextureState(MakeupMeshShaders::INPUT_SAMPLER)) {
        binding->setTexture(source);
    } else {
        m_renderState->addUniform(VRC::TextureState::create(source, MakeupMeshShaders::INPUT_SAMPLER));
    }
    auto* colour = dynamic_cast<VRC::TextureTarget*>(m_renderPipeline->m_colorTarget.get());
    if (!colour) return false;
    colour->setTexture(target);
    // Neither copy clears: the whole-target quad is drawn without blending
    // and replaces every pixel, so clearing first would only cost a pass over
    // the target (a full frame each time), and a mesh copy must keep what
    // lies outside it.
    colour->m_clearMask = 0u;
    m_renderPipeline->m_viewport = VRC::Viewport(0, 0, target->getWidth(), target->getHeight());
    m_mvp = matrix;
    if (VRC::ShaderUniform* u = m_renderState->getShaderUniform("uMVPMatrix")) u->setData(m_mvp);
    VRC::RenderCommand command(m_renderState.get(), mesh, m_renderPipeline.get());
    m_renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
    return true;
}

}  // namespace VQE
