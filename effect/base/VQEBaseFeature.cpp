#include "effect/base/VQEBaseFeature.h"

#include <algorithm>
#include <cstring>

#include "effect/base/BaseParser.h"
#include "effect/base/FeatureHookFilter.h"
#include "effect/base/VQEEffect.h"
#include "effect/base/VQEFeatureFactory.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/effect_framework/config/EffectContext.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "effect/effect_framework/protocol/VQEGroup.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/message/MessageCenter.h"

namespace VQE {

namespace {
constexpr int kMsgShowKeyboard = 32;
constexpr int kMsgHideKeyboard = 33;

// The script host of an effect manager seen through its effect interface.
LuaEventBase* scriptHostOf(EffectInterface* effect) { return dynamic_cast<LuaEventBase*>(effect); }

// Hook filters of this feature's clones draw through the source's protocol.
void hookInto(FeatureHookFilter* hook, EffectContext* context, VQEProtocol* inner) {
    VQEProtocol* node = hook->asProtocol();
    node->attachContext(context);
    if (inner) node->setViewport(inner->getViewport());
    hook->setInnerProtocol(inner);
    hook->setHooked(true);
}
}  // namespace

// ------------------------------------------------------------ hook filter maker

namespace {
FeatureHookFilter::Maker& hookMaker() {
    static FeatureHookFilter::Maker maker;
    return maker;
}
}  // namespace

void FeatureHookFilter::setMaker(Maker maker) { hookMaker() = std::move(maker); }
FeatureHookFilter* FeatureHookFilter::make(int flag) { return hookMaker() ? hookMaker()(flag) : nullptr; }
FeatureHookFilter* FeatureHookFilter::of(VQEProtocol* protocol) { return dynamic_cast<FeatureHookFilter*>(protocol); }

// ------------------------------------------------------------------ life cycle

VQEBaseFeature::VQEBaseFeature() = default;

VQEBaseFeature::~VQEBaseFeature() {
    onDestroy();
    if (m_cloneSource) m_cloneSource->removeCloneFeature(this);
    if (m_effectManager) m_effectManager->removeFeatureFromHandlesManager(this);
    releaseClone();
    // The protocol may reach back to this feature while it goes: delete it
    // while the feature is still whole.
    m_protocol.reset();
}

bool VQEBaseFeature::initWithlua(LuaEventBase* effect, const std::string& folder) {
    if (!m_effectInterface) m_effectInterface = dynamic_cast<EffectInterface*>(effect);
    return LuaEventBase::initWithlua(effect, folder);
}

void VQEBaseFeature::InitEventSystem(VQS::VqeEventSystem* eventSystem) {
    LuaEventBase::InitEventSystem(eventSystem);
    if (m_protocol) m_protocol->InitEventSystem(eventSystem);
}

void VQEBaseFeature::scriptUpdate(VRC::CBundle* bundle, double t) { LuaEventBase::scriptUpdate(bundle, t); }
void VQEBaseFeature::scriptRenderFinished() { LuaEventBase::scriptRenderFinished(); }

int VQEBaseFeature::initWithFile(const std::string& folder) {
    std::unique_ptr<BaseParser> parser(ParserFactory::getParser(m_type));
    if (!parser) {
        VQE_LOGE("VQEBaseFeature: type: %s, has no correspond parser", m_type.c_str());
        return -1;
    }
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/') {
        VQE_LOGW("Note!!! the dirPath %s does not end with / , just append / ....", dir.c_str());
        dir += "/";
    }
    parser->setResourceDir(dir);
    std::string file = dir + "content.json";
    std::unique_ptr<vqe_protocol_param_st> param = parser->parse(file);
    if (!param) {
        VQE_LOGE("VQEBaseFeature: parse Config file %s fail!!!!!!", file.c_str());
        return -1;
    }
    // The node takes the record when it is built; otherwise the record stays ours.
    VQEProtocol* protocol = VQEGroup::buildProtocol(param.get(), this, m_effectInterface);
    if (!protocol) {
        VQE_LOGE("VQEBaseFeature: m_protocol is null");
        return -1;
    }
    param.release();
    attachProtocol(protocol);
    LuaEventBase* host = m_effect ? m_effect : scriptHostOf(m_effectInterface);
    m_protocol->initWithlua(host, dir);
    m_protocol->buildParam();
    m_rootDir = dir;
    return 0;
}

void VQEBaseFeature::attachProtocol(VQEProtocol* protocol) {
    if (m_protocol.get() == protocol) return;
    m_protocol.reset(protocol);
}

void VQEBaseFeature::resetProtocol() { m_protocol.reset(); }

void VQEBaseFeature::forceInitProtocol() {
    if (!m_protocol) return;
    m_protocol->setEffectInterface(m_effectInterface);
    m_protocol->setFeature(this);
}

// -------------------------------------------------------------------- status

bool VQEBaseFeature::setFeatureStatus(ENUM_FEATURE_STATUS bit, bool on) {
    bool isSet = (m_status & bit) != 0;
    if (isSet == on) return false;
    if (!on) {
        m_status &= ~static_cast<uint32_t>(bit);
        if (bit == VQE_FEATURE_STATUS_ENABLED && m_protocol) {
            m_protocol->onDisable();
            m_protocol->setEnable(false);
        }
        return true;
    }
    m_status |= bit;
    if (!m_protocol) return true;
    const uint32_t loadedAndEnabled = VQE_FEATURE_STATUS_LOADED | VQE_FEATURE_STATUS_ENABLED;
    switch (bit) {
        case VQE_FEATURE_STATUS_INITED:
            m_protocol->onInit();
            break;
        case VQE_FEATURE_STATUS_LOADED:
            m_protocol->onLoaded();
            if ((m_status & loadedAndEnabled) == loadedAndEnabled) raiseFeatureEvent();
            break;
        case VQE_FEATURE_STATUS_ENABLED:
            m_protocol->setEnable(true);
            m_protocol->onEnable();
            if ((m_status & loadedAndEnabled) == loadedAndEnabled) raiseFeatureEvent();
            break;
        default:
            break;
    }
    return true;
}

void VQEBaseFeature::raiseFeatureEvent() {
    VQS::FeatureEvent payload{};
    VQS::copyEventText(payload.featureTag, m_protocol ? m_protocol->getTag().c_str() : "");
    payload.eventCode = VQS::VQE_FEATURE_START;
    VQS::NtfEvent<VQS::FeatureEvent> event(payload, VQS::EVENT_QUEUE_LAYER_5);
    event.m_forwardToEngine = 1;
    outsideNtfEvent(event);
}

void VQEBaseFeature::setChangeType(int32_t type) {
    if (type < BUILDIN_CHANGE_TYPE_NONE || type > BUILDIN_CHANGE_TYPE_LASTLOAD) {
        VQE_LOGE("%s:%s:%d changetype show be between BUILDIN_CHANGE_TYPE_NONE(%d) ~ "
                 "BUILDIN_CHANGE_TYPE_LASTLOAD(%d)，but get a %d, so set it to default value: "
                 "BUILDIN_CHANGE_TYPE_LASTLOAD",
                 "VQEBaseFeature", "setChangeType", __LINE__, BUILDIN_CHANGE_TYPE_NONE, BUILDIN_CHANGE_TYPE_LASTLOAD,
                 type);
        type = BUILDIN_CHANGE_TYPE_LASTLOAD;
    }
    m_changeType = type;
}

// ---------------------------------------------------------- built-in override

void VQEBaseFeature::applyBuildInConfig(const vqe_build_in_item_st* item) {
    if (!item || !m_protocol || item->type != m_type) return;
    if (!m_buildInConfig) m_buildInConfig.reset(new vqe_build_in_item_st());
    m_buildInConfig->type = item->type;
    m_buildInConfig->enable = m_protocol->isEnable();
    m_buildInConfig->needblend = m_protocol->isNeedBlend();
    m_buildInConfig->zorder = m_protocol->getOrderKey();
    m_buildInConfig->changeType = item->changeType;
    m_protocol->setEnable(item->enable);
    m_protocol->setNeedBlend(item->needblend);
    m_protocol->setOrderKey(item->zorder);
}

void VQEBaseFeature::resumeConfig() {
    if (!m_buildInConfig || !m_protocol || m_buildInConfig->changeType != BUILDIN_CHANGE_TYPE_LASTLOAD) return;
    m_protocol->setEnable(m_buildInConfig->enable);
    m_protocol->setNeedBlend(m_buildInConfig->needblend);
    m_protocol->setOrderKey(m_buildInConfig->zorder);
}

void VQEBaseFeature::clearBuildIn() {
    if (!m_buildInConfig) return;
    if (m_protocol) {
        m_protocol->setEnable(m_buildInConfig->enable);
        m_protocol->setNeedBlend(m_buildInConfig->needblend);
        m_protocol->setOrderKey(m_buildInConfig->zorder);
    }
    m_buildInConfig.reset();
}

// -------------------------------------------------------------------- clones

VQEBaseFeature* VQEBaseFeature::clone(const std::string& relativePath, bool keepProtocol) {
    for (VQEBaseFeature* existing : m_clones) {
        if (!existing || existing->m_relativePath != relativePath) continue;
        if (existing->m_cloneKind == CLONE_OWN_PROTOCOL) return existing;
        if (FeatureHookFilter* hook = FeatureHookFilter::of(existing->m_protocol.get())) {
            hookInto(hook, m_context, m_protocol.get());
            existing->m_context = m_context;
            existing->m_status = m_status;
            existing->m_rootDir = m_rootDir;
            existing->m_relativePath = relativePath;
            return existing;
        }
    }

    std::unique_ptr<VQEBaseFeature> made(VQEFeatureFactory::createFeature(m_type));
    if (!made) return nullptr;
    if (keepProtocol) {
        made->m_cloneKind = CLONE_OWN_PROTOCOL;
        // Named by its path too, so that asking again finds it instead of
        // piling up a new clone per call.
        made->m_relativePath = relativePath;
    } else {
        FeatureHookFilter* hook = FeatureHookFilter::make(1);
        if (!hook) {
            VQE_LOGE("VQEBaseFeature: clone %s of %s needs a hook filter, none is registered", relativePath.c_str(),
                     m_type.c_str());
            return nullptr;
        }
        made->m_cloneKind = CLONE_HOOKED;
        hookInto(hook, m_context, m_protocol.get());
        hook->asProtocol()->setTag((m_protocol ? m_protocol->getTag() : std::string()) + relativePath);
        made->attachProtocol(hook->asProtocol());
        made->m_context = m_context;
        made->m_renderEngine = m_renderEngine;
        made->m_status = m_status;
        made->m_rootDir = m_rootDir;
        made->m_effectInterface = m_effectInterface;
        made->m_effect = m_effect;
        made->m_effectManager = m_effectManager;
        made->m_relativePath = relativePath;
    }
    VQEBaseFeature* clone = made.release();
    m_clones.push_back(clone);
    clone->m_cloneSource = this;
    return clone;
}

void VQEBaseFeature::releaseClone() {
    std::vector<VQEBaseFeature*> clones;
    clones.swap(m_clones);
    for (VQEBaseFeature* clone : clones) {
        if (!clone) continue;
        clone->removeFromEffect();
        clone->m_cloneSource = nullptr;
        delete clone;
    }
}

void VQEBaseFeature::removeCloneFeature(VQEBaseFeature* feature) {
    m_clones.erase(std::remove(m_clones.begin(), m_clones.end(), feature), m_clones.end());
}

void VQEBaseFeature::removeFromEffect() {
    if (m_ownerEffect) m_ownerEffect->removeFeature(this);
    m_ownerEffect = nullptr;
}

// --------------------------------------------------------------- forwarding

void VQEBaseFeature::draw(VRC::CBundle& bundle) {
    if (m_protocol) m_protocol->processNewFrame(bundle, 0);
}

int32_t VQEBaseFeature::checkResExistOrLoaded() {
    if (m_status & VQE_FEATURE_STATUS_DESTROYED) return FEATURE_RES_STATE_DESTROYED;
    return m_protocol ? m_protocol->checkResExistOrLoaded() : 0;
}

void VQEBaseFeature::active(bool value) {
    if (m_protocol) m_protocol->active(value);
}

void VQEBaseFeature::onNotifyBuildChainEnd() {
    if (m_protocol) m_protocol->onNotifyBuildChainEnd();
}

int VQEBaseFeature::setIntensity(const std::string& key, float value) {
    if (!key.empty()) return -3;
    return setIntensity(value);
}

void VQEBaseFeature::setExclusive(const std::string& key, bool value) {
    if (m_protocol) m_protocol->setExclusive(key, value);
}
bool VQEBaseFeature::getExclusive(const std::string& key) { return m_protocol && m_protocol->getExclusive(key); }
void VQEBaseFeature::clearExclusive() {
    if (m_protocol) m_protocol->clearExclusive();
}

void VQEBaseFeature::setInputTexture(VRC::Texture* texture, int index) {
    if (m_protocol) m_protocol->setInputTexture(texture, index);
}
VRC::Texture* VQEBaseFeature::getOutputTexture() { return m_protocol ? m_protocol->getOutputTexture() : nullptr; }
VqeRequirement VQEBaseFeature::getRequirement() { return m_protocol ? m_protocol->getRequirement() : VqeRequirement(); }
VRC::CBundle* VQEBaseFeature::getRequireParam() { return m_protocol ? m_protocol->getRequireParam() : nullptr; }

void VQEBaseFeature::attachContext(EffectContext* context) {
    m_context = context;
    m_renderEngine = context ? context->getRenderEngine() : nullptr;
    if (m_protocol) m_protocol->attachContext(context);
}

void VQEBaseFeature::setViewPort(const VRC::Viewport& viewport) {
    if (m_protocol) {
        m_protocol->setViewport(viewport);
        return;
    }
    VQE_LOGD("%s %s %p=(%d %d %d %d)", "setViewPort", m_relativePath.c_str(), static_cast<void*>(this),
             viewport.m_left, viewport.m_bottom, static_cast<int>(viewport.m_width),
             static_cast<int>(viewport.m_height));
}

VRC::Viewport VQEBaseFeature::getViewPort() { return m_protocol ? m_protocol->getViewport() : VRC::Viewport(); }

void VQEBaseFeature::setRootDir(const std::string& folder) {
    m_rootDir = folder;
    if (m_protocol) m_protocol->setRootDir(folder);
}

void VQEBaseFeature::showInputKeyboard(int a, int b, const std::string& text) {
    VRC::MessageCenter::postMessage(kMsgShowKeyboard, a, b, text.c_str());
}
void VQEBaseFeature::hideInputKeyboard(int a, int b, const std::string& text) {
    VRC::MessageCenter::postMessage(kMsgHideKeyboard, a, b, text.c_str());
}

void VQEBaseFeature::setStartTime(double t) {
    if (!m_protocol) return;
    VQE_LOGD("MVFeature %s %f\n", "setStartTime", t);
    m_protocol->setStartTime(t);
}

void VQEBaseFeature::setActiveTimeLength(double t) {
    if (!m_protocol) return;
    VQE_LOGD("MVFeature %s %f\n", "setActiveTimeLength", t);
    m_protocol->setActiveTimeLength(t);
}

void VQEBaseFeature::tick(double t) {
    if (m_protocol) m_protocol->tick(t);
}
void VQEBaseFeature::stepToTimeStamp(double t) {
    if (m_protocol) m_protocol->stepToTimeStamp(t);
}
void VQEBaseFeature::onPause(int kind) {
    if (m_protocol) m_protocol->onPause(kind);
}
void VQEBaseFeature::onResume(int kind) {
    if (m_protocol) m_protocol->onResume(kind);
}

void VQEBaseFeature::addTarget(VQEBaseFeature* target) {
    if (target && m_protocol && target->m_protocol) m_protocol->addTarget(target->m_protocol.get());
}
void VQEBaseFeature::addTarget(VQEBaseFeature* target, int index) {
    if (target && m_protocol && target->m_protocol) m_protocol->addTarget(target->m_protocol.get(), index);
}
void VQEBaseFeature::removeTarget(VQEBaseFeature* target) {
    if (target && m_protocol && target->m_protocol) m_protocol->removeTarget(target->m_protocol.get());
}
void VQEBaseFeature::removeAllTargets() {
    if (m_protocol) m_protocol->removeAllTargets();
}

void VQEBaseFeature::setFaceIndex(const std::vector<int32_t>& faces) {
    m_faceIndex = faces;
    if (m_protocol) m_protocol->setFaceIndex(faces);
}

double VQEBaseFeature::getTimeStamp() { return m_effectInterface ? m_effectInterface->getTimeStamp() : 0.0; }
int32_t VQEBaseFeature::getDisplayWidth() { return m_effectInterface ? m_effectInterface->getInputWidth() : 0; }
int32_t VQEBaseFeature::getDisplayHeight() { return m_effectInterface ? m_effectInterface->getInputHeight() : 0; }

// --------------------------------------------------------------- exclusivity

std::vector<vqe_exclusive_item_st> VQEBaseFeature::getExclusiveItems() {
    if (!m_ownerEffect || !m_ownerEffect->getConfig()) return {};
    for (const vqe_link_item_st& link : m_ownerEffect->getConfig()->links)
        if (link.path == m_relativePath) return link.exclusiveScene;
    return {};
}

bool VQEBaseFeature::findExclusiveSceneItem(const std::string& sceneKey, vqe_exclusive_item_st& out) {
    for (const vqe_exclusive_item_st& item : getExclusiveItems()) {
        if (item.sceneKey != sceneKey) continue;
        out = item;
        return true;
    }
    return false;
}

bool VQEBaseFeature::getExclusivePriority(const std::string& sceneKey, int& priority) {
    vqe_exclusive_item_st item;
    if (!findExclusiveSceneItem(sceneKey, item)) return false;
    priority = item.priority;
    return true;
}

void VQEBaseFeature::setSceneKeyExclusive(const std::string& sceneKey, bool value) {
    vqe_exclusive_item_st item;
    if (!findExclusiveSceneItem(sceneKey, item)) return;
    for (const std::string& tag : item.tagName) {
        if (tag == m_relativePath)
            setExclusive(EXCLUSIVE_ALL_PARAM, value);
        else
            setExclusive(tag, value);
    }
}

bool VQEBaseFeature::getSceneKeyExclusive(const std::string& sceneKey) {
    vqe_exclusive_item_st item;
    if (!findExclusiveSceneItem(sceneKey, item)) return false;
    for (const std::string& tag : item.tagName) {
        if (tag == m_relativePath) return getExclusive(EXCLUSIVE_ALL_PARAM);
        if (getExclusive(tag)) return true;
    }
    return false;
}

}  // namespace VQE
