#include "effect/Features/Base/VQEImageProcessFilter.h"

#include "effect/effect_framework/protocol/PassThroughShader.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Mat3.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"
#include "render_core/core/VertexIndexSource.h"

namespace VQE {

const char* const VQEImageProcessFilter::kDefaultVertexShader = kPassThroughVertexShader;
const char* const VQEImageProcessFilter::kDefaultFragmentShader = kPassThroughFragmentShader;

const std::vector<VRC::Vec3>& VQEImageProcessFilter::vertexList() {
    static const std::vector<VRC::Vec3> v = {VRC::Vec3(-1, -1, 0), VRC::Vec3(1, -1, 0), VRC::Vec3(-1, 1, 0),
                                             VRC::Vec3(1, 1, 0)};
    return v;
}
const std::vector<VRC::Vec2>& VQEImageProcessFilter::uvList() {
    static const std::vector<VRC::Vec2> v = {VRC::Vec2(0, 0), VRC::Vec2(1, 0), VRC::Vec2(0, 1), VRC::Vec2(1, 1)};
    return v;
}
const std::vector<unsigned short>& VQEImageProcessFilter::indexList() {
    static const std::vector<unsigned short> v = {0, 1, 2, 1, 3, 2};
    return v;
}

VQEImageProcessFilter::VQEImageProcessFilter() {
    m_className = "VQEImageProcessFilter";
    setTag("VQEImageProcessFilter");
    m_needBlend = false;
}

VQEImageProcessFilter::~VQEImageProcessFilter() = default;

void VQEImageProcessFilter::initialize() {
    const std::string vs = m_vertexShader.empty() ? kDefaultVertexShader : m_vertexShader;
    const std::string fs = m_fragmentShader.empty() ? kDefaultFragmentShader : m_fragmentShader;
    initialize(vs, fs);
}

void VQEImageProcessFilter::initialize(const std::string& vertexSource, const std::string& fragmentSource) {
    if (m_initialized || !m_renderEngine) return;
    VRC::ProgramManager* programs = m_renderEngine->getProgramManager();
    if (!programs) return;
    VRC::SharePtr<VRC::Program> program = programs->getOrCreateProgram(getProgramName(), vertexSource, fragmentSource);
    if (!program) {
        VQE_LOGE("%s: program %s could not be made", m_className.c_str(), getProgramName().c_str());
        return;
    }
    m_renderState = new VRC::RenderState("");
    m_renderState->m_program = program;
    if (m_needBlend) m_renderState->m_graphicsState.setBlendType(VRC::BT_TRANSPARENT_ALPHA);
    // Only a filter whose program exists counts as initialised, so one set up
    // before its engine was attached tries again later.
    m_initialized = true;
    initializeExtraConfiguration();
}

template <class T>
void VQEImageProcessFilter::setUniformValue(const std::string& name, const T& value) {
    if (!m_renderState) return;
    if (VRC::ShaderUniform* u = m_renderState->getShaderUniform(name)) {
        u->setData(value);
        return;
    }
    m_renderState->addUniform(VRC::ShaderUniform::create(name, value));
}

template <class T>
void VQEImageProcessFilter::setUniformArray(const std::string& name, const T* values, int32_t count) {
    if (!m_renderState || !values || count <= 0) return;
    if (VRC::ShaderUniform* u = m_renderState->getShaderUniform(name)) {
        u->setData(values, static_cast<size_t>(count));
        return;
    }
    m_renderState->addUniform(VRC::ShaderUniform::create(name, values, static_cast<size_t>(count)));
}

void VQEImageProcessFilter::setInteger(int32_t value, const std::string& name) { setUniformValue(name, static_cast<int>(value)); }
void VQEImageProcessFilter::setFloat(float value, const std::string& name) { setUniformValue(name, value); }
void VQEImageProcessFilter::setSize(const VRC::Vec2& value, const std::string& name) { setUniformValue(name, value); }
void VQEImageProcessFilter::setPoint(const VRC::Vec2& value, const std::string& name) { setUniformValue(name, value); }
void VQEImageProcessFilter::setFloatVec3(const VRC::Vec3& value, const std::string& name) { setUniformValue(name, value); }
void VQEImageProcessFilter::setFloatVec4(const VRC::Vec4& value, const std::string& name) { setUniformValue(name, value); }
void VQEImageProcessFilter::setMatrix3f(const VRC::Mat3& value, const std::string& name) { setUniformValue(name, value); }
void VQEImageProcessFilter::setMatrix4f(const VRC::Mat4& value, const std::string& name) { setUniformValue(name, value); }
void VQEImageProcessFilter::setIntegerArray(const int32_t* values, int32_t count, const std::string& name) {
    setUniformArray(name, reinterpret_cast<const int*>(values), count);
}
void VQEImageProcessFilter::setFloatArray(const float* values, int32_t count, const std::string& name) {
    setUniformArray(name, values, count);
}
void VQEImageProcessFilter::setPointArray(const VRC::Vec2* values, int32_t count, const std::string& name) {
    setUniformArray(name, values, count);
}
void VQEImageProcessFilter::setFloatVec4Array(const VRC::Vec4* values, int32_t count, const std::string& name) {
    setUniformArray(name, values, count);
}

void VQEImageProcessFilter::setBackgroundColor(float r, float g, float b, float a) {
    if (VRC::TextureTarget* target = getOutputTarget()) target->m_clearColor = VRC::Color(r, g, b, a);
}

bool VQEImageProcessFilter::validDraw() {
    if (m_initialized) return m_renderEngine != nullptr;
    if (!m_renderEngine) return false;
    initialize();
    return m_initialized;
}

void VQEImageProcessFilter::updateSampler(const char* name, VRC::Texture* texture, bool& added) {
    if (!m_renderState) return;
    if (!added) {
        if (VRC::TextureState* ts = m_renderState->getTextureState(name)) {
            ts->setTexture(texture);
        } else {
            m_renderState->addUniform(VRC::TextureState::create(texture, name));
        }
        added = true;
        return;
    }
    if (VRC::TextureState* ts = m_renderState->getTextureState(name)) ts->setTexture(texture);
}

void VQEImageProcessFilter::updateFirstTextureSampler() {
    updateSampler("inputImageTexture1", m_inputTexture.get(), m_firstSamplerAdded);
}

void VQEImageProcessFilter::ensureVertexSource() {
    if (m_vertexIndexSource || !m_renderEngine) return;
    if (VRC::VertexIndexSourceManager* manager = m_renderEngine->getVertexIndexSourceManager())
        m_vertexIndexSource = manager->createVertexIndexSource(vertexList(), indexList(), uvList(), {}, {});
}

void VQEImageProcessFilter::sendRenderCommand() {
    pushRenderCommand(m_renderState.get(), m_vertexIndexSource.get());
    renderNow();
}

bool VQEImageProcessFilter::draw(VRC::CBundle& bundle) {
    if (!validDraw()) return false;
    updateFirstTextureSampler();
    ensureVertexSource();
    if (!prepareDraw(bundle)) return false;
    sendRenderCommand();
    return true;
}

// ---- two inputs -------------------------------------------------------------

VQEImageProcessTwoInputFilter::VQEImageProcessTwoInputFilter() {
    m_className = "VQEImageProcessTwoInputFilter";
    setTag("VQEImageProcessTwoInputFilter");
}

void VQEImageProcessTwoInputFilter::setInputTexture(VRC::Texture* texture, int32_t index) {
    VQEFilter::setInputTexture(texture, index);
    if (index == 1) {
        m_secondInputTexture = texture;
        m_gotSecondInput = true;
    } else if (index == 0) {
        m_gotFirstInput = true;
    }
}

void VQEImageProcessTwoInputFilter::processNewFrame(VRC::CBundle& bundle, int32_t index) {
    if (!(m_gotFirstInput && m_gotSecondInput)) return;
    VQEFilter::processNewFrame(bundle, index);
    m_gotFirstInput = false;
    m_gotSecondInput = false;
}

bool VQEImageProcessTwoInputFilter::draw(VRC::CBundle&) {
    if (!validDraw()) return false;
    updateFirstTextureSampler();
    updateSampler("inputImageTexture2", m_secondInputTexture.get(), m_secondSamplerAdded);
    ensureVertexSource();
    sendRenderCommand();
    return true;
}

// ---- three inputs -----------------------------------------------------------

VQEImageProcessThreeInputFilter::VQEImageProcessThreeInputFilter() {
    m_className = "VQEImageProcessThreeInputFilter";
    setTag("VQEImageProcessThreeInputFilter");
}

void VQEImageProcessThreeInputFilter::setInputTexture(VRC::Texture* texture, int32_t index) {
    VQEImageProcessTwoInputFilter::setInputTexture(texture, index);
    if (index == 2) {
        m_thirdInputTexture = texture;
        m_gotThirdInput = true;
    }
}

void VQEImageProcessThreeInputFilter::processNewFrame(VRC::CBundle& bundle, int32_t index) {
    if (!(m_gotFirstInput && m_gotSecondInput && m_gotThirdInput)) return;
    VQEFilter::processNewFrame(bundle, index);
    m_gotFirstInput = false;
    m_gotSecondInput = false;
    m_gotThirdInput = false;
}

bool VQEImageProcessThreeInputFilter::draw(VRC::CBundle&) {
    if (!validDraw()) return false;
    updateFirstTextureSampler();
    updateSampler("inputImageTexture2", m_secondInputTexture.get(), m_secondSamplerAdded);
    updateSampler("inputImageTexture3", m_thirdInputTexture.get(), m_thirdSamplerAdded);
    ensureVertexSource();
    sendRenderCommand();
    return true;
}

}  // namespace VQE
