#include "effect/effect_framework/protocol/VQEProtocol.h"

#include <chrono>

#include "effect/base/RCResultTexture.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/config/EffectContext.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Texture.h"

namespace VQE {

int32_t VQEProtocol::chainIndex = 0;

struct VQEProtocol::RenderBinding {
    VRC::SharePtr<VRC::Texture> outputTexture;
};

namespace {
int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

VQEProtocol::VQEProtocol() : m_param(new vqe_protocol_param_st()), m_binding(new RenderBinding()) {}

VQEProtocol::~VQEProtocol() {
    delete m_param;
    m_param = nullptr;
    if (m_renderEngine && getOutputTarget()) unregisterTargets(m_targetNameWidth, m_targetNameHeight);
    if (m_effectInterface && !m_cacheTargetKey.empty()) {
        if (RenderCache* cache = m_effectInterface->getRenderCache()) cache->removeRenderResult(m_cacheTargetKey);
    }
}

void VQEProtocol::setTag(const std::string& tag) {
    if (m_param) m_param->tag = tag;
    m_tag = tag;
}

void VQEProtocol::setParam(vqe_protocol_param_st* param) {
    if (m_param && m_param != param) delete m_param;
    m_param = param;
    if (m_param) {
        m_needBlend = m_param->needblend;
        m_cacheTargetKey = m_param->cacheTargetKey;
    }
}

void VQEProtocol::setEnable(bool value) {
    if (m_param) m_param->enable = value;
}
bool VQEProtocol::isEnable() { return m_param && m_param->enable; }
void VQEProtocol::setNeedBlend(bool value) {
    if (m_param) m_param->needblend = value;
}
bool VQEProtocol::isNeedBlend() { return m_param && m_param->needblend; }

VqeRequirement VQEProtocol::getRequirement() { return m_param ? m_param->requirement : VqeRequirement(); }

VRC::CBundle* VQEProtocol::getRequireParam() { return m_param ? m_param->requireparam.get() : nullptr; }

bool VQEProtocol::setRequireParam() {
    if (!m_param || m_param->requireparam) return false;
    m_param->requireparam.reset(new VRC::CBundle());
    return true;
}

void VQEProtocol::attachRenderEngine(VRC::RenderEngine* engine) { m_renderEngine = engine; }

void VQEProtocol::attachContext(EffectContext* context) {
    if (context) {
        attachRenderEngine(context->getRenderEngine());
        m_context = context;
    } else {
        m_context = nullptr;
    }
}

void VQEProtocol::setExclusive(const std::string& key, bool value) { m_exclusiveMap[key] = value; }

bool VQEProtocol::getExclusive(const std::string& key) {
    auto it = m_exclusiveMap.find(key);
    return it != m_exclusiveMap.end() && it->second;
}

void VQEProtocol::clearExclusive() { m_exclusiveMap.clear(); }

bool VQEProtocol::isSwitchedOn() { return m_param && m_param->enable && !getExclusive(EXCLUSIVE_ALL_PARAM); }

// ---- inputs ---------------------------------------------------------------

void VQEProtocol::setInputTexture(VRC::Texture* texture, int32_t index) { m_inputTextures[index] = texture; }

VRC::Texture* VQEProtocol::getInputTextureFromMap(int32_t index) {
    auto it = m_inputTextures.find(index);
    return it == m_inputTextures.end() ? nullptr : it->second.get();
}

void VQEProtocol::clearAllInputs() { m_inputTextures.clear(); }

VRC::Texture* VQEProtocol::getMainInputTexture() const { return m_inputTexture.get(); }

bool VQEProtocol::checkInputs() {
    if (m_effectInterface) {
        for (const auto& entry : m_inputRenderCaches) {
            if (VRC::Texture* t = m_effectInterface->getRenderCacheTexture(entry.second.c_str()))
                setInputTexture(t, entry.first);
        }
    }
    for (int32_t index : m_requiresInputsIndex) {
        auto it = m_inputTextures.find(index);
        if (it == m_inputTextures.end() || !it->second) return false;
    }
    return true;
}

// ---- targets --------------------------------------------------------------

void VQEProtocol::addTarget(VQEOutput* target, int32_t index) {
    auto* node = dynamic_cast<VQEProtocol*>(target);
    if (!node) {
        // Only chain nodes can receive a frame; anything else is refused like null.
        VQE_LOGF("%s %d:Error: VQEProtocol pTarget is NULL", "addTarget", __LINE__);
        return;
    }
    for (VQEProtocol* t : m_targets)
        if (t == node) return;
    m_targets.push_back(node);
    m_targetIndexes.push_back(index);
    if (m_context && !node->m_context) {
        node->attachContext(m_context);
        node->setViewport(m_viewport);
    }
}

void VQEProtocol::addTarget(VQEOutput* target) {
    auto* node = dynamic_cast<VQEProtocol*>(target);
    if (!node) {
        VQE_LOGF("%s %d:Error: VQEProtocol pTarget is NULL", "addTarget", __LINE__);
        return;
    }
    for (VQEProtocol* t : m_targets)
        if (t == node) return;
    m_targets.push_back(node);
    m_targetIndexes.push_back(-1);
}

void VQEProtocol::removeTarget(VQEOutput* target) {
    for (size_t i = 0; i < m_targets.size(); ++i) {
        if (static_cast<VQEOutput*>(m_targets[i]) == target) {
            m_targets.erase(m_targets.begin() + static_cast<std::ptrdiff_t>(i));
            if (i < m_targetIndexes.size())
                m_targetIndexes.erase(m_targetIndexes.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void VQEProtocol::removeAllTargets() {
    m_targets.clear();
    m_targetIndexes.clear();
}

void VQEProtocol::notifyAllTarget(VRC::CBundle& bundle) {
    afterDraw(bundle);
    notifyAllTargetPure(bundle, getStageOutputTexture());
}

void VQEProtocol::notifyAllTargetPure(VRC::CBundle& bundle, VRC::Texture* texture) {
    const int32_t n = chainIndex;
    chainIndex = n + 1;
    const int64_t start = nowMs();
    // A target may drop the last other reference of the texture while it is handed round.
    VRC::SharePtr<VRC::Texture> keep(texture);
    // Every target gets its input before the first of them processes the frame.
    for (size_t i = m_targets.size(); i-- > 0;) {
        VQEProtocol* target = m_targets[i];
        if (!target) {
            VQE_LOGF("%s %d:Error: notifyAllTarget m_targets is NULL", "notifyAllTargetPure", __LINE__);
            continue;
        }
        target->setInputTexture(texture, i < m_targetIndexes.size() ? m_targetIndexes[i] : -1);
    }
    for (size_t i = m_targets.size(); i-- > 0;) {
        if (i >= m_targetIndexes.size()) continue;
        VQEProtocol* target = m_targets[i];
        if (!target) {
            VQE_LOGF("%s %d:Error: notifyAllTarget m_targets is NULL", "notifyAllTargetPure", __LINE__);
            continue;
        }
        target->processNewFrame(bundle, m_targetIndexes[i]);
    }
    if (m_effectInterface) m_effectInterface->addChainCost(n + 1, nowMs() - start);
}

VRC::Texture* VQEProtocol::getStageOutputTexture() {
    if (isSwitchedOn()) return getOutputTexture();
    return m_inputTexture.get();
}

// ---- viewport, names, status ------------------------------------------------

void VQEProtocol::setViewport(const VRC::Viewport& viewport) {
    if (viewport == m_viewport) return;
    setTextureSize(static_cast<int32_t>(viewport.m_width), static_cast<int32_t>(viewport.m_height));
    m_viewport = viewport;
    if (m_param) {
        const vqe_viewport_scale_st& s = m_param->viewportScale;
        if (!(s.width == 1.f && s.height == 1.f && s.x == 0.f && s.y == 0.f)) {
            const float w = static_cast<float>(m_textureWidth);
            const float h = static_cast<float>(m_textureHeight);
            m_viewport.m_left = static_cast<int>(s.x * w);
            m_viewport.m_bottom = static_cast<int>(s.y * h);
            m_viewport.m_width = static_cast<unsigned>(s.width * w);
            m_viewport.m_height = static_cast<unsigned>(s.height * h);
        }
    }
    applyPipelineViewport();
}

std::string VQEProtocol::getRenderTargetName(int32_t width, int32_t height) const {
    return (m_rtTag.empty() ? m_tag : m_rtTag) + "_" + std::to_string(width) + "_" + std::to_string(height);
}

std::string VQEProtocol::getDepthTargetName(int32_t width, int32_t height) const {
    return getRenderTargetName(width, height) + "_depth";
}

void VQEProtocol::tikEnableStatus() {
    m_enableStatusIndex = 1 - m_enableStatusIndex;
    m_enableStatus[m_enableStatusIndex] = isSwitchedOn() ? 1 : 0;
}

bool VQEProtocol::queryEnableStatusChange() const { return m_enableStatus[0] != m_enableStatus[1]; }

int32_t VQEProtocol::getReuseForbidLevel() {
    if (!m_cacheTargetKey.empty()) m_reuseForbidLevel |= 1;
    return m_reuseForbidLevel;
}

// ---- render environment -----------------------------------------------------

VRC::RenderPipeline* VQEProtocol::getRenderPipeline() const { return nullptr; }
VRC::TextureTarget* VQEProtocol::getOutputTarget() const { return nullptr; }
void VQEProtocol::releasePipeline() {}
void VQEProtocol::unregisterTargets(int32_t, int32_t) {}
void VQEProtocol::applyPipelineViewport() {}
void VQEProtocol::applyRenderPipeline() {}
void VQEProtocol::pushRenderCommand(VRC::RenderState*, VRC::RenderObject*) {}
void VQEProtocol::renderNow() {}
bool VQEProtocol::readOutputPixels(const VRC::Viewport&, unsigned char*, size_t) { return false; }
RenderResourceContext VQEProtocol::resourceContext() const { return RenderResourceContext(); }

bool VQEProtocol::checkRenderEnv(const VRC::Viewport& viewport, VRC::SharePtr<VRC::Texture>) {
    if (!m_renderEngine || !viewport.isValid() || m_tag.empty()) {
        VQE_LOGI("check rendenEngine (use attachRenderEngine) and viewport");
        return false;
    }
    return false;
}

void VQEProtocol::setOutputTexture(VRC::Texture* texture) {
    if (!texture) return;
    m_binding->outputTexture = texture;
}

VRC::Texture* VQEProtocol::getOutputTexture() { return m_binding->outputTexture.get(); }

}  // namespace VQE
