#include "effect/Features/GlobalFilter/VQEGlobalFilterBase.h"

#include <mutex>
#include <utility>

#include "foundation/log/VQELog.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

VQEGlobalFilterBase::VQEGlobalFilterBase(const char* className, std::string fragmentShader, bool hasBlendModes,
                                         bool hasActiveArea)
    : m_hasBlendModes(hasBlendModes), m_hasActiveArea(hasActiveArea) {
    m_className = className;
    setTag(className);
    m_fragmentShader = std::move(fragmentShader);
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

void VQEGlobalFilterBase::pushUniforms() {
    if (!m_renderState) return;
    // A side without its image keeps the frame: intensity 0 for the lookup
    // table, and a mode outside 1..14 for the two-colour overlay (whose
    // intensity scales the frame itself).
    const bool leftOk = sideUsable(true);
    const bool rightOk = sideUsable(false);
    setFloat(leftOk ? m_leftIntensity : 0.f, "leftIntensity");
    setFloat(rightOk ? m_rightIntensity : 0.f, "rightIntensity");
    setFloat(m_shaderPosition, "mposition");
    if (m_hasBlendModes) {
        setInteger(leftOk ? m_leftBlendMode : PASS_THROUGH_MODE, "leftTwoColorBlendMode");
        setInteger(rightOk ? m_rightBlendMode : PASS_THROUGH_MODE, "rightTwoColorBlendMode");
    }
    if (m_hasActiveArea) setFloatVec4(m_activeArea, "activeArea");
}

void VQEGlobalFilterBase::loadImages() {
    if (!m_renderEngine || !m_renderEngine->getTextureManager()) return;
    VRC::TextureManager* textures = m_renderEngine->getTextureManager();
    auto load = [&](const std::string& path, int hdrType) -> VRC::SharePtr<VRC::Texture> {
        if (path.empty()) return VRC::SharePtr<VRC::Texture>();
        VRC::SharePtr<VRC::Texture> texture(textures->createTexture2DByFile(path, hdrType));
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
    updateFirstTextureSampler();
    updateSampler("inputImageTexture2", m_leftImage ? m_leftImage.get() : frame, m_leftSamplerAdded);
    updateSampler("inputImageTexture3", m_rightImage ? m_rightImage.get() : frame, m_rightSamplerAdded);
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
