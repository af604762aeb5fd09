#include "effect/effect_framework/protocol/VQEProtocol.h"

#include <chrono>

#include "effect/base/RCResultTexture.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/config/EffectContext.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Command.h"
#include "render_core/core/CommandQueue.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

int32_t VQEProtocol::chainIndex = 0;

struct VQEProtocol::RenderBinding {
    VRC::SharePtr<VRC::TextureTarget> outputTarget;
    VRC::SharePtr<VRC::RenderPipeline> pipeline;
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

bool VQEProtocol::isSwitchedOn() {
    // Asked every frame; the key is kept as a string so asking builds none.
    static const std::string kAllKey = EXCLUSIVE_ALL_PARAM;
    return m_param && m_param->enable && !getExclusive(kAllKey);
}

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

VRC::RenderPipeline* VQEProtocol::getRenderPipeline() const { return m_binding->pipeline.get(); }
VRC::TextureTarget* VQEProtocol::getOutputTarget() const { return m_binding->outputTarget.get(); }

void VQEProtocol::releasePipeline() {
    if (!m_binding->pipeline) return;
    onNotifyReleaseRenderPipeline(m_binding->pipeline.get());
    m_binding->pipeline.reset();
}

void VQEProtocol::unregisterTargets(int32_t width, int32_t height) {
    if (!m_renderEngine) return;
    m_renderEngine->removeRenderTarget(getRenderTargetName(width, height));
    if (m_hasDepth) m_renderEngine->removeRenderTarget(getDepthTargetName(width, height));
}

void VQEProtocol::applyPipelineViewport() {
    if (m_binding->pipeline) m_binding->pipeline->m_viewport = m_viewport;
}

void VQEProtocol::applyRenderPipeline() {
    if (m_renderEngine && m_binding->pipeline) m_renderEngine->applyRenderPipeline(m_binding->pipeline.get());
}

void VQEProtocol::pushRenderCommand(VRC::RenderState* state, VRC::RenderObject* object) {
    if (!m_renderEngine || !state || !object) return;
    // The queue stores its own copy, so the command handed to it can live on the stack.
    VRC::RenderCommand command(state, object, m_binding->pipeline.get());
    m_renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
}

void VQEProtocol::pushRenderCommand(VRC::RenderState* state, VRC::VertexIndexSource* source) {
    if (!m_renderEngine || !state || !source) return;
    VRC::RenderCommand command(state, source, m_binding->pipeline.get());
    m_renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
}

void VQEProtocol::renderNow() {
    if (m_renderEngine) m_renderEngine->render();
}

bool VQEProtocol::readOutputPixels(const VRC::Viewport& viewport, unsigned char* out, size_t size) {
    if (!m_renderEngine || !m_renderEngine->getRenderDevice() || !out) return false;
    VRC::Texture* texture = getOutputTexture();
    if (!texture) return false;
    if (size < static_cast<size_t>(viewport.m_width) * viewport.m_height * 4) return false;
    m_renderEngine->getRenderDevice()->readPixels(viewport, VRC::PF_RGBA8, out, texture);
    return true;
}

RenderResourceContext VQEProtocol::resourceContext() const {
    RenderResourceContext context;
    if (m_renderEngine) {
        context.textureManager = m_renderEngine->getTextureManager();
        context.programManager = m_renderEngine->getProgramManager();
    }
    return context;
}

namespace {
VRC::Texture* fetchPooled(VRC::TextureManager* tm, const std::string& tag, int32_t w, int32_t h) {
    return tm ? tm->fetchTextureFromPool(tag, VRC::TT_2D, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                                         false, VRC::PF_RGBA8, false)
              : nullptr;
}
}  // namespace

bool VQEProtocol::checkRenderEnv(const VRC::Viewport& viewport, VRC::SharePtr<VRC::Texture> texture) {
    if (!m_renderEngine || !viewport.isValid() || m_tag.empty()) {
        VQE_LOGI("check rendenEngine (use attachRenderEngine) and viewport");
        return false;
    }
    RenderBinding& b = *m_binding;
    if (!m_useRenderTarget) {
        if (!b.pipeline) {
            b.pipeline = new VRC::RenderPipelineWindow("");
            b.pipeline->m_viewport = viewport;
            onHandleReleaseRenderPipeline(b.pipeline.get());
        }
        return true;
    }
    if (m_lastViewport != m_viewport || m_pipelineDirty) {
        if (b.pipeline) {
            // Targets are named after the texture size they were made for.
            unregisterTargets(m_targetNameWidth, m_targetNameHeight);
            releasePipeline();
        }
        m_lastViewport = m_viewport;
        m_pipelineDirty = false;
    }
    VRC::TextureManager* tm = m_renderEngine->getTextureManager();
    const std::string name = getRenderTargetName(m_textureWidth, m_textureHeight);
    const auto sizeMatches = [this](VRC::Texture* t) {
        return t && static_cast<int32_t>(t->getWidth()) == m_textureWidth &&
               static_cast<int32_t>(t->getHeight()) == m_textureHeight;
    };

    if (b.pipeline) {
        if (!m_rtTextureFlag) {
            if (b.outputTarget && sizeMatches(texture.get())) b.outputTarget->setTexture(texture.get());
            return true;
        }
        if (auto* found = dynamic_cast<VRC::TextureTarget*>(m_renderEngine->getRenderTarget(name)))
            b.outputTarget = found;
        if (b.outputTarget) {
            VRC::Texture* current = b.outputTarget->getTexture();
            if (current && current->occupyCount() >= 1) {
                if (VRC::Texture* fresh = fetchPooled(tm, m_tag, m_textureWidth, m_textureHeight))
                    b.outputTarget->setTexture(fresh);
            } else if (current != m_inputTexture.get()) {
                VRC::SharePtr<VRC::BufferClearCommand> clear(new VRC::BufferClearCommand(7, b.pipeline.get()));
                m_renderEngine->pushCommand(clear.get(), VRC::RenderCommandQueue::RT_OPAQUE);
            }
            setOutputTexture(b.outputTarget->getTexture());
        }
        return true;
    }

    VRC::SharePtr<VRC::TextureTarget> target(dynamic_cast<VRC::TextureTarget*>(m_renderEngine->getRenderTarget(name)));
    if (!target) {
        if (tm) tm->removeTexture(m_tag);
        VRC::SharePtr<VRC::Texture> made;
        if (m_rtTextureFlag) {
            made = fetchPooled(tm, m_tag, m_textureWidth, m_textureHeight);
        } else if (texture) {
            if (sizeMatches(texture.get())) made = texture;
        } else if (tm) {
            made = tm->createTexture(m_tag, VRC::TT_2D, static_cast<unsigned>(m_textureWidth),
                                     static_cast<unsigned>(m_textureHeight), 0, VRC::PF_RGBA8, nullptr, false);
        }
        if (!made) {
            VQE_LOGI("VQEProtocol::checkRenderEnv: createTexture fail!");
            return false;
        }
        if (m_effectInterface && !m_cacheTargetKey.empty()) {
            const vqe_rectf_t whole{0.f, 0.f, 1.f, 1.f};
            if (!m_resultTexture) {
                m_resultTexture = new RCResultTexture(m_cacheTargetKey, whole, 1.f, 1.f);
            } else {
                m_resultTexture->setName(m_cacheTargetKey);
                m_resultTexture->setRegion(whole);
                m_resultTexture->setSize(1.f, 1.f);
            }
            m_resultTexture->setTexture(made.get(), VRC::PF_RGBA8);
            if (RenderCache* cache = m_effectInterface->getRenderCache())
                cache->setRenderResult(m_cacheTargetKey, VRC::SharePtr<RCResultBase>(m_resultTexture.get()));
        }
        target = dynamic_cast<VRC::TextureTarget*>(
            m_renderEngine->createTextureTarget(name, made.get(), true, VRC::Color(0.f, 0.f, 0.f, 0.f)));
        if (!target) {
            VQE_LOGI("VQEProtocol::checkRenderEnv: createTexture fail!");
            return false;
        }
        m_renderEngine->addRenderTarget(target.get());
    }
    b.outputTarget = target;
    m_targetNameWidth = m_textureWidth;
    m_targetNameHeight = m_textureHeight;
    target->m_clearMask = 1;
    auto* pipeline = new VRC::RenderPipelineSingleAtt("");
    VRC::SharePtr<VRC::RenderPipeline> keep(pipeline);
    pipeline->m_colorTarget = target.get();
    if (m_hasDepth) {
        const std::string depthName = getDepthTargetName(m_textureWidth, m_textureHeight);
        m_renderEngine->removeRenderTarget(depthName);
        VRC::TargetSetting setting;
        setting.width = static_cast<unsigned>(m_textureWidth);
        setting.height = static_cast<unsigned>(m_textureHeight);
        setting.colorFormat = VRC::PF_UNKNOWN;
        setting.depthFormat = VRC::DEPTH_16;
        VRC::RenderTarget* depth = m_rtTextureFlag ? m_renderEngine->fetchDepthStencilTargetFromPool(setting)
                                                   : m_renderEngine->createDepthStencilTarget(depthName, setting);
        target->m_clearMask = 3;
        if (depth) {
            pipeline->m_depthStencilTarget = depth;
            m_renderEngine->addRenderTarget(depth);
        }
    }
    pipeline->m_viewport = viewport;
    b.pipeline = keep;
    onHandleReleaseRenderPipeline(pipeline);
    return true;
}

void VQEProtocol::setOutputTexture(VRC::Texture* texture) {
    RenderBinding& b = *m_binding;
    if (m_rtTextureFlag && !texture) {
        if (b.outputTarget) {
            unregisterTargets(m_targetNameWidth, m_targetNameHeight);
            releasePipeline();
        }
        return;
    }
    if (!texture) return;
    if (b.outputTarget) {
        if (m_renderEngine) m_renderEngine->removeRenderTarget(b.outputTarget->getName());
    } else if (m_renderEngine) {
        const std::string name = getRenderTargetName(static_cast<int32_t>(texture->getWidth()),
                                                     static_cast<int32_t>(texture->getHeight()));
        b.outputTarget = dynamic_cast<VRC::TextureTarget*>(
            m_renderEngine->createTextureTarget(name, nullptr, true, VRC::Color(0.f, 0.f, 0.f, 0.f)));
    } else {
        // Without an engine the node still holds its output for its targets.
        b.outputTarget = new VRC::TextureTarget("");
    }
    if (!b.outputTarget) return;
    b.outputTarget->setTexture(texture);
    const int32_t w = static_cast<int32_t>(texture->getWidth());
    const int32_t h = static_cast<int32_t>(texture->getHeight());
    b.outputTarget->setName(getRenderTargetName(w, h));
    if (m_renderEngine) m_renderEngine->addRenderTarget(b.outputTarget.get());
}

VRC::Texture* VQEProtocol::getOutputTexture() {
    return m_binding->outputTarget ? m_binding->outputTarget->getTexture() : nullptr;
}

}  // namespace VQE
