#include "effect/effect_framework/res/BaseDrawer.h"

#include "foundation/log/VQELog.h"
#include "render_core/core/Command.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

namespace VQE {

namespace {

// The texture drawer's program: positions already in clip space, the UV
// passed on unchanged, the colour the texture's sample there.  Subclasses
// that bring their own program sample the same names.
constexpr char kTextureDrawerVertexShader[] = R"(attribute vec3 attPosition;
attribute vec2 attUV;
varying vec2 textureCoords;
void main() {
    gl_Position = vec4(attPosition, 1.0);
    textureCoords = attUV;
}
)";

constexpr char kTextureDrawerFragmentShader[] = R"(precision mediump float;
varying vec2 textureCoords;
uniform sampler2D textureSampler;
void main() {
    gl_FragColor = texture2D(textureSampler, textureCoords);
}
)";

}  // namespace

BaseDrawer::BaseDrawer(const std::string& name, VRC::RenderEngine* engine) : m_name(name), m_engine(engine) {}

BaseDrawer::~BaseDrawer() = default;

void BaseDrawer::attach(VRC::RenderEngine* engine) {
    m_engine = engine;
    m_initialized = false;
    init();
}

bool BaseDrawer::isReady() const {
    if (m_engine) return true;
    VQE_LOGD("BaseDrawer: no render engine, not ready yet......");
    return false;
}

void BaseDrawer::init() {
    if (!isReady()) {
        VQE_LOGI("BaseDrawer: init error, not ready....");
        return;
    }
    if (m_initialized) return;
    m_renderState = new VRC::RenderState("");
    m_renderObject = VRC::RenderObject::create(std::vector<VRC::Vec3>(), std::vector<unsigned short>(),
                                               std::vector<VRC::Vec2>(), std::vector<VRC::Vec3>(),
                                               std::vector<VRC::Vec3>());
    m_initialized = true;
}

void BaseDrawer::createProgram(const char* vertexSource, const char* fragmentSource) {
    m_program.reset();
    if (!m_engine || !m_engine->getProgramManager()) return;
    m_program = m_engine->getProgramManager()->createProgram(m_name, vertexSource, fragmentSource);
}

void BaseDrawer::setProgram(VRC::Program* program) { m_program = program; }

void BaseDrawer::setRenderTarget(VRC::Texture* texture) {
    if (!m_engine || !texture) return;
    m_renderTarget = m_engine->createTextureTarget(m_name, texture, true, VRC::Color(0.f, 0.f, 0.f, 0.f));
}

void BaseDrawer::setRenderTarget(VRC::RenderTarget* target) { m_renderTarget = target; }

void BaseDrawer::setVertexPos(const std::vector<VRC::Vec3>& positions) {
    if (m_renderObject) m_renderObject->setAttributeArray("attPosition", positions, VRC::BU_STATIC);
}

void BaseDrawer::setVertexUV(const std::vector<VRC::Vec2>& uvs) {
    if (m_renderObject) m_renderObject->setAttributeArray("attUV", uvs, VRC::BU_STATIC);
}

void BaseDrawer::setVertexIndex(const std::vector<unsigned short>& indices) {
    if (m_renderObject) m_renderObject->setIndexArray(indices, VRC::BU_STATIC);
}

void BaseDrawer::setBeginMode(VRC::BeginMode mode) {
    if (m_renderObject) m_renderObject->setBeginMode(mode);
}

void BaseDrawer::addUniform(VRC::Uniform* uniform) {
    if (m_renderState) m_renderState->addUniform(uniform);
}

VRC::TextureState* BaseDrawer::getTextureState(const std::string& name) const {
    return m_renderState ? m_renderState->getTextureState(name) : nullptr;
}

void BaseDrawer::applyRenderPipeLine() {
    if (m_pipeline && m_engine) m_engine->applyRenderPipeline(m_pipeline.get());
}

void BaseDrawer::configurePipeline() {
    if (m_renderTarget && !m_pipeline) m_pipeline = new VRC::RenderPipelineSingleAtt("");
    if (!m_pipeline) return;
    m_pipeline->m_colorTarget = m_renderTarget;
    if (m_renderTarget) {
        m_renderTarget->m_clearMask = 1;
        m_renderTarget->m_clearColor = VRC::Color(0.f, 0.f, 0.f, 0.f);
    }
    m_pipeline->m_viewport = m_viewport;
}

void BaseDrawer::configureRenderState() {
    if (m_renderState) m_renderState->m_program = m_program;
}

void BaseDrawer::draw() {
    if (!isReady() || !m_initialized) {
        VQE_LOGI("BaseDrawer: draw error, not ready....");
        return;
    }
    configurePipeline();
    configureRenderState();
    VRC::SharePtr<VRC::RenderCommand> command(
        new VRC::RenderCommand(m_renderState.get(), m_renderObject.get(), m_pipeline.get()));
    m_engine->pushCommand(command.get(), VRC::RenderCommandQueue::RT_OPAQUE);
}

void BaseDrawer::bindTexture(const char* name, VRC::Texture* texture) {
    if (!m_renderState) return;
    if (!texture) {
        VQE_LOGW("TextureDrawer: Note: set no Texture explictyly !!!");
        return;
    }
    if (VRC::TextureState* ts = m_renderState->getTextureState(name)) {
        ts->setTexture(texture);
        return;
    }
    m_renderState->addUniform(VRC::TextureState::create(texture, name));
}

void TextureDrawer::init() {
    BaseDrawer::init();
    if (m_initialized) createProgram(kTextureDrawerVertexShader, kTextureDrawerFragmentShader);
}

void TextureDrawer::configureRenderState() {
    BaseDrawer::configureRenderState();
    bindTexture("textureSampler", m_texture);
}

void QuadTextureDrawer::init() {
    TextureDrawer::init();
    if (!m_renderObject) return;
    setVertexIndex({0, 1, 2, 2, 3, 0});
    setVertexUV({VRC::Vec2(0, 1), VRC::Vec2(1, 1), VRC::Vec2(1, 0), VRC::Vec2(0, 0)});
}

}  // namespace VQE
