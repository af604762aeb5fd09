#include "effect/Features/GlobalFilter/VQEGlobalFilterBase.h"

#include <mutex>
#include <utility>

#include "foundation/log/VQELog.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

VQEGlobalFilterBase::VQEGlobalFilterBase(const char* className, int shaderCode, bool hasBlendModes, bool hasActiveArea)
    : m_hasBlendModes(hasBlendModes),
      m_hasActiveArea(hasActiveArea),
      m_shaderCode(shaderCode),
      m_pair(shaderCode > VQEGlobalFilterShaders::PAIR_BASE) {
    m_className = className;
    setTag(className);
    VQEGlobalFilterShaders::Built general = buildShader(m_variant);
    m_fragmentShader = std::move(general.source);
    m_reads = std::move(general.uniforms);
}

VQEGlobalFilterBase::~VQEGlobalFilterBase() = default;

void VQEGlobalFilterBase::setIntensity(const float& value) {
    m_leftIntensity = value;
    m_rightIntensity = value;
    pushUniforms();
}

void VQEGlobalFilterBase::setLeftIntensity(float value) {
    m_leftIntensity = value;
    pushUniforms();
}

void VQEGlobalFilterBase::setRightIntensity(float value) {
    m_rightIntensity = value;
    pushUniforms();
}

void VQEGlobalFilterBase::setHdrType(int type) {
    m_leftHdrType = type;
    m_rightHdrType = type;
}

void VQEGlobalFilterBase::setLeftHdrType(int type) { m_leftHdrType = type; }
void VQEGlobalFilterBase::setRightHdrType(int type) { m_rightHdrType = type; }

void VQEGlobalFilterBase::loadInitHdrFilterPath(const std::string& path) {
    if (path.empty()) return;
    m_leftHdrImagePath = path;
    m_rightHdrImagePath = path;
    m_imagesChanged = true;
}

void VQEGlobalFilterBase::updateDividedPosition(float position) {
    m_position = position;
    m_shaderPosition = position;
    pushUniforms();
}

void VQEGlobalFilterBase::loadInitFilterPath(const std::string& path) {
    if (path.empty()) return;
    m_leftImagePath = path;
    m_rightImagePath = path;
    m_imagesChanged = true;
}

void VQEGlobalFilterBase::loadTwoFilterPath(const std::string& left, const std::string& right, float position) {
    if (!left.empty()) m_leftImagePath = left;
    if (!right.empty()) m_rightImagePath = right;
    if (!left.empty() || !right.empty()) m_imagesChanged = true;
    m_position = position;
}

void VQEGlobalFilterBase::setActiveArea(const VRC::Vec4& area) {
    if (!m_hasActiveArea) return;
    m_activeArea = area;
    pushUniforms();
}

void VQEGlobalFilterBase::setBlendMode(float mode) {
    m_leftBlendMode = static_cast<int>(mode);
    m_rightBlendMode = static_cast<int>(mode);
    pushUniforms();
}

void VQEGlobalFilterBase::setLeftBlendMode(float mode) {
    m_leftBlendMode = static_cast<int>(mode);
    pushUniforms();
}

void VQEGlobalFilterBase::setRightBlendMode(float mode) {
    m_rightBlendMode = static_cast<int>(mode);
    pushUniforms();
}

bool VQEGlobalFilterBase::sideUsable(bool left) const {
    if (!sideReadsImage(left)) return true;
    return left ? static_cast<bool>(m_leftImage) : static_cast<bool>(m_rightImage);
}

VQEGlobalFilterShaders::Built VQEGlobalFilterBase::buildShader(const VQEGlobalFilterShaders::Variant& variant) const {
    return m_pair ? VQEGlobalFilterShaders::pairShader(m_shaderCode, variant)
                  : VQEGlobalFilterShaders::singleKindShader(m_shaderCode, variant);
}

bool VQEGlobalFilterBase::reads(const char* uniform) const {
    for (const std::string& name : m_reads) {
        if (name == uniform) return true;
    }
    return false;
}

void VQEGlobalFilterBase::pushUniforms() {
    if (!m_renderState) return;
    // A side without its image keeps the frame: intensity 0 for the lookup
    // table, and a mode outside 1..14 for the two-colour overlay (whose
    // intensity scales the frame itself).
    const bool leftOk = sideUsable(true);
    const bool rightOk = sideUsable(false);
    // A uniform the program lacks would be reported missing (a warning) when
    // the device looks it up, so those the variant does not read leave the state.
    auto send = [&](const char* name, auto value, auto setter) {
        if (reads(name)) {
            (this->*setter)(value, name);
        } else if (m_renderState->getShaderUniform(name)) {
            m_renderState->removeUniform(name);
        }
    };
    send("leftIntensity", leftOk ? m_leftIntensity : 0.f, &VQEGlobalFilterBase::setFloat);
    send("rightIntensity", rightOk ? m_rightIntensity : 0.f, &VQEGlobalFilterBase::setFloat);
    send("mposition", m_shaderPosition, &VQEGlobalFilterBase::setFloat);
    if (m_hasBlendModes) {
        send("leftTwoColorBlendMode", int32_t{leftOk ? m_leftBlendMode : PASS_THROUGH_MODE},
             &VQEGlobalFilterBase::setInteger);
        send("rightTwoColorBlendMode", int32_t{rightOk ? m_rightBlendMode : PASS_THROUGH_MODE},
             &VQEGlobalFilterBase::setInteger);
    }
    if (m_hasActiveArea) send("activeArea", m_activeArea, &VQEGlobalFilterBase::setFloatVec4);
}

bool VQEGlobalFilterBase::sidesSame(const VRC::Texture* frame) const {
    if (m_pair) return false;  // two different kinds
    const bool leftOk = sideUsable(true);
    const bool rightOk = sideUsable(false);
    if ((leftOk ? m_leftIntensity : 0.f) != (rightOk ? m_rightIntensity : 0.f)) return false;
    if (m_hasBlendModes &&
        (leftOk ? m_leftBlendMode : PASS_THROUGH_MODE) != (rightOk ? m_rightBlendMode : PASS_THROUGH_MODE))
        return false;
    if (!sideReadsImage(true)) return true;
    const VRC::Texture* left = m_leftImage ? m_leftImage.get() : frame;
    const VRC::Texture* right = m_rightImage ? m_rightImage.get() : frame;
    return left == right;
}

void VQEGlobalFilterBase::useFrameVariant(const VRC::Texture* frame) {
    // A code without a shader draws with the pass-through program.
    if (!m_renderState || m_fragmentShader.empty() || !m_renderEngine) return;
    VQEGlobalFilterShaders::FrameState state;
    state.position = m_shaderPosition;
    state.sidesSame = sidesSame(frame);
    state.hasActiveArea = m_hasActiveArea;
    state.activeArea[0] = m_activeArea.x;
    state.activeArea[1] = m_activeArea.y;
    state.activeArea[2] = m_activeArea.z;
    state.activeArea[3] = m_activeArea.w;
    const VQEGlobalFilterShaders::Variant variant = VQEGlobalFilterShaders::variantFor(state);
    if (m_variantProgram && m_renderState->m_program == m_variantProgram && variant == m_variant) return;
    VRC::ProgramManager* programs = m_renderEngine->getProgramManager();
    if (!programs) return;
    VQEGlobalFilterShaders::Built built = buildShader(variant);
    // Named by what decides the text, so every filter of the code shares it.
    const std::string name = "VQEGlobalFilterShaders " + std::to_string(m_shaderCode) + " " + variant.key();
    VRC::SharePtr<VRC::Program> program = programs->getOrCreateProgram(
        name, m_vertexShader.empty() ? kDefaultVertexShader : m_vertexShader, built.source);
    if (!program) return;  // logged; the current program stays
    m_renderState->m_program = program;
    m_variantProgram = program;
    m_variant = variant;
    m_reads = std::move(built.uniforms);
    pushUniforms();
}

void VQEGlobalFilterBase::bindSampler(const char* name, VRC::Texture* texture, bool& added) {
    if (!m_renderState) return;
    if (reads(name)) {
        updateSampler(name, texture, added);
        return;
    }
    if (m_renderState->getTextureState(name)) m_renderState->removeUniform(name);
    added = false;
}

void VQEGlobalFilterBase::loadImages() {
    if (!m_renderEngine || !m_renderEngine->getTextureManager()) return;
    VRC::TextureManager* textures = m_renderEngine->getTextureManager();
    auto load = [&](const std::string& path, int hdrType) -> VRC::SharePtr<VRC::Texture> {
        if (path.empty()) return VRC::SharePtr<VRC::Texture>();
        // Package images: one that is a link out of its folder is refused.
        VRC::SharePtr<VRC::Texture> texture(textures->createTexture2DByPackageFile(std::string(), path, hdrType));
        if (!texture) VQE_LOGE("%s: colour filter image %s could not be loaded", m_className.c_str(), path.c_str());
        return texture;
    };
    m_leftImage = load(m_leftImagePath, loaderHdrType(true));
    if (m_rightImagePath == m_leftImagePath && loaderHdrType(false) == loaderHdrType(true)) {
        m_rightImage = m_leftImage;
    } else {
        m_rightImage = load(m_rightImagePath, loaderHdrType(false));
    }
    m_imagesChanged = false;
    m_gotSecondInput = true;
    m_gotThirdInput = true;
    pushUniforms();
}

bool VQEGlobalFilterBase::draw(VRC::CBundle&) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_initialized) {
        if (!m_renderEngine) return false;
        initialize();
        if (!m_initialized) return false;
        m_shaderPosition = m_position;
        pushUniforms();
    }
    ensureVertexSource();
    if (m_imagesChanged) loadImages();
    // A side without an image samples the frame; its result is the frame anyway.
    VRC::Texture* frame = m_inputTexture.get();
    useFrameVariant(frame);
    updateFirstTextureSampler();
    bindSampler("inputImageTexture2", m_leftImage ? m_leftImage.get() : frame, m_leftSamplerAdded);
    bindSampler("inputImageTexture3", m_rightImage ? m_rightImage.get() : frame, m_rightSamplerAdded);
    sendRenderCommand();
    return true;
}

void VQEGlobalFilterBase::processNewFrame(VRC::CBundle& bundle, int32_t index) {
    if (!m_gotFirstInput) return;
    VQEFilter::processNewFrame(bundle, index);
    m_gotFirstInput = false;
    m_gotSecondInput = true;
    m_gotThirdInput = true;
}

void VQEGlobalFilterBase::loadResource() {
    if (m_imagesChanged) loadImages();
}

}  // namespace VQE
