#pragma once
// Base of everything that takes part in an event bus: holds the bus (null until
// attached) and the display size, and has a per-frame hook.

#include <cstdint>

namespace VQS {

class VqeEventSystem;

class ObjectOfEventSystem {
public:
    ObjectOfEventSystem() = default;
    virtual ~ObjectOfEventSystem() = default;
    ObjectOfEventSystem(const ObjectOfEventSystem&) = delete;
    ObjectOfEventSystem& operator=(const ObjectOfEventSystem&) = delete;

    // Attaches the bus; derived classes subscribe their handlers after calling this.
    virtual void InitEventSystem(VqeEventSystem* eventSystem) { m_eventSystem = eventSystem; }
    virtual void setDisplayMetirc(int width, int height) {
        m_displayWidth = width;
        m_displayHeight = height;
    }
    // Per-frame hook, run between request and notification draining.
    virtual void update() {}

    VqeEventSystem* getEventSystem() const { return m_eventSystem; }
    int getDisplayWidth() const { return m_displayWidth; }
    int getDisplayHeight() const { return m_displayHeight; }

protected:
    VqeEventSystem* m_eventSystem = nullptr;
    int32_t m_displayWidth = 0;
    int32_t m_displayHeight = 0;
};

}  // namespace VQS
