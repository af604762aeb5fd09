#include "effect/base/LustrinDeviceStateSetter.h"

#include "effect/base/SceneEnginePort.h"

namespace VQE {

void LustrinDeviceStateSetter::pushState(int32_t rendererType) {
    if (m_depth > 0) popState(rendererType);
    // Without an engine instance there is no device state to save.
    LustrinEngine::Quorer* instance = m_port ? m_port->currentInstance() : nullptr;
    if (!instance) return;
    m_port->syncDeviceState(instance, rendererType);
    m_port->pushDeviceState(instance, rendererType);
    m_depth += 1;
}

void LustrinDeviceStateSetter::popState(int32_t rendererType) {
    if (m_depth <= 0) return;
    m_depth -= 1;
    LustrinEngine::Quorer* instance = m_port ? m_port->currentInstance() : nullptr;
    if (instance) m_port->popDeviceState(instance, rendererType);
}

}  // namespace VQE
