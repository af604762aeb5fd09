#pragma once
// An engine event: a type, Variant arguments, an optional component, a
// priority queue (LOW 0, NORMAL 1, HIGH 2) and a handled flag set during
// delivery.  Events are pooled and live while referenced.

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/EngineEnums.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Component.h"

namespace LustrinEngine {

class Event : public Object {
    LTG_DECLARE_RTTI(Event)
public:
    Event() = default;

    int getType() const { return m_type; }
    void setType(int type) { m_type = type; }
    Vector getArgs() const { return m_args; }
    void setArgs(const Vector& args) { m_args = args; }
    Component* getComponent() const { return m_component.get(); }
    void setComponent(Component* c) { m_component = c; }
    bool isHandled() const { return m_isHandled; }
    void setHandled(bool on) { m_isHandled = on; }
    int getPriority() const { return m_priority; }
    void setPriority(int p) { m_priority = p; }
    int getEventSource() const { return m_eventSource; }
    void setEventSource(int s) { m_eventSource = s; }

    static Event* create(int type, int priority = 1);

private:
    friend class EventRTTI;
    int m_type = 0;
    Vector m_args;
    SharePtr<Component> m_component;
    bool m_isHandled = false;
    int m_priority = 1;
    int m_eventSource = 2;
};

}  // namespace LustrinEngine
