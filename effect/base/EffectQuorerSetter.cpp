#include "effect/base/EffectQuorerSetter.h"

#include "effect/base/LustrinBridgeHost.h"
#include "effect/base/LustrinEffectManager.h"
#include "effect/base/SceneEnginePort.h"

namespace VQE {

EffectQuorerSetter::EffectQuorerSetter(LustrinBridgeHost* owner) {
    SceneEnginePort* port = owner ? owner->sceneEnginePort() : nullptr;
    if (!port || !port->hasQuorerManager()) return;
    m_port = port;
    m_inUse = owner->useSceneEngine();
    if (LustrinEffectManager* bridge = owner->lustrinBridge()) m_manager = bridge->getLustrinManager();
    if (!m_inUse || !m_manager) {
        m_port->setCurrentInstance(nullptr);
        return;
    }
    m_previous = m_port->currentInstance();
    if (m_port->messageModeEnabled(m_manager))
        m_port->setThreadInstanceByMessage(m_manager);
    else
        m_port->setCurrentInstance(m_port->instanceOf(m_manager));
    m_installed = true;
}

EffectQuorerSetter::~EffectQuorerSetter() {
    if (!m_port || !m_port->hasQuorerManager()) return;
    if (m_installed && m_inUse && m_manager)
        m_port->setCurrentInstance(m_previous);
    else
        m_port->setCurrentInstance(nullptr);
}

}  // namespace VQE
