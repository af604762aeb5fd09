#include "scene_engine/Runtime/Engine/LustrinFramework/System.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Event.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"

namespace LustrinEngine {

// Abstract: no pool, no creation by name.
class SystemRTTI : public RTTIType<System, Object, SystemRTTI> {
public:
    SystemRTTI() : RTTIType(Name("System"), Name("LustrinEngine::System")) { m_kind = RTTI_KIND_CLASS; }
    void bind() override {
        Property::bind("scene", &System::getScene, &System::setScene, 31);
        Method::bind(Method::sig("setEnable", "b"), &System::enable);
    }
    Variant createInstance() override { return Variant(); }
};
LTG_IMPLEMENT_RTTI(System, SystemRTTI, "System")

void EventTypeFilter::addEventType(int type) {
    if (!m_types) m_types.reset(new std::set<int>());
    m_types->insert(type);
}

void EventTypeFilter::removeEventType(int type) {
    if (m_types) m_types->erase(type);
}

void EventTypeFilter::clearAllEventType() {
    if (!m_types) m_types.reset(new std::set<int>());
    m_types->clear();
}

bool EventTypeFilter::shouldProcessEvent(const Event* event) const {
    if (!event) return false;
    return !m_types || m_types->count(event->getType()) != 0;
}

void System::enable(bool on) {
    if (m_enabled == on) return;
    m_enabled = on;
    if (on) {
        onEnabled();
    } else {
        onDisabled();
    }
}

}  // namespace LustrinEngine
