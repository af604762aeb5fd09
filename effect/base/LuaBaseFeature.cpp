#include "effect/base/LuaBaseFeature.h"

#include "effect/effect_framework/protocol/EffectInterface.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"

namespace VQE {

int LuaBaseFeature::initWithFile(const std::string& folder) {
    if (VQEBaseFeature::initWithFile(folder) != 0) return -1;
    LuaEventBase* host = m_effect ? m_effect : dynamic_cast<LuaEventBase*>(getEffectInterface());
    if (!host) return 0;
    LuaScriptsMgr& mgr = host->scriptsMgr();
    if (!mgr.getState()) mgr.Init();
    BaseLuaObject* bound = m_protocol ? static_cast<BaseLuaObject*>(m_protocol.get()) : this;
    m_luaSelf = mgr.getLuaObject(bound);
    return 0;
}

void LuaBaseFeature::InitEventSystem(VQS::VqeEventSystem* eventSystem) {
    VQS::IEventProducer::InitEventSystem(eventSystem);
    if (m_protocol) m_protocol->InitEventSystem(eventSystem);
}

}  // namespace VQE
