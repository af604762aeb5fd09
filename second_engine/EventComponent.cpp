#include "second_engine/EventComponent.h"

#include "second_engine/QuorRegistry.h"

namespace QuorEngine {

Component* EventComponent::clone() {
    auto* copy = QuorRegistry::create<EventComponent>();
    if (!copy) return nullptr;
    copy->m_name = m_name;
    copy->m_eventHandler = m_eventHandler;
    return copy;
}

}  // namespace QuorEngine
