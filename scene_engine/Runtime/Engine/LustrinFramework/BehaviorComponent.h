#pragma once
// Components that act on their own each frame and react to events, the
// context handed to them, and the system that starts and updates them.

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Component.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/System.h"

namespace LustrinEngine {

class FrameContext : public Object {
    LTG_DECLARE_RTTI(FrameContext)
public:
    double frameTime = 0.0;
    Scene* scene = nullptr;
};

// The render-time counterpart of FrameContext; it carries nothing yet.
class RenderContext : public Object {
    LTG_DECLARE_RTTI(RenderContext)
};

class BehaviorComponent : public Component {
    LTG_DECLARE_RTTI(BehaviorComponent)
public:
    void onNotifyAttachedToEntity() override { m_started = false; }
    virtual void onStarted(const SharePtr<FrameContext>&) {}
    virtual void onUpdate(const SharePtr<FrameContext>&) {}
    // True consumes the event.
    virtual bool onEvent(Event*, const SharePtr<FrameContext>&) { return false; }

    bool isStarted() const { return m_started; }
    void setStarted(bool on) { m_started = on; }
    void addEventType(int type) { m_filter.addEventType(type); }
    void removeEventType(int type) { m_filter.removeEventType(type); }
    void clearAllEventType() { m_filter.clearAllEventType(); }
    void addAllEventType() { m_filter.addAllEventType(); }
    bool shouldProcessEvent(const Event* event) const { return m_filter.shouldProcessEvent(event); }

private:
    EventTypeFilter m_filter;
    bool m_started = false;
};

class BehaviorSystem : public System {
    LTG_DECLARE_RTTI(BehaviorSystem)
public:
    BehaviorSystem();
    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;
    void onStart() override;
    void onUpdate(double dt) override;

private:
    Vector m_behaviors;
    SharePtr<FrameContext> m_context;
};

}  // namespace LustrinEngine
