#pragma once
// Timed behaviours attached to an entity: an action starts, is updated every
// frame until it reports it is done, then finishes and leaves the running list.
//
// Design rules: a container holds its actions (counted references) and a
// running list of the started, unfinished ones; removing an action takes it
// out of both.  ActionSystem starts the containers of the first layer it
// updates after start() and then drives them every frame.  Callbacks may add
// or remove actions and containers: walks go over copies and skip whatever
// left in the meantime.  Frame thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render_core/core/Referenced.h"
#include "render_core/core/SharePtr.h"
#include "second_engine/Component.h"
#include "second_engine/System.h"

namespace QuorEngine {

class ActionEventContainer;

class ActionEvent : public VRC::Referenced {
public:
    ~ActionEvent() override = default;
    virtual void onStart(ActionEventContainer* container) = 0;
    virtual void onFinish(ActionEventContainer* container) = 0;
    // True while the action goes on.
    virtual bool onUpdate(ActionEventContainer* container, float seconds) = 0;
};

class ActionEventContainer : public Component {
    QUOR_CLASS_NAMES("ActionEventContainer", "Component")
public:
    Component* clone() override;

    void addActionEvent(ActionEvent* action);
    // Out of both lists; an index outside the list does nothing.
    void removeActionEvent(size_t index);
    void onStarted();
    void onAction(float seconds);

    size_t getActionEventCount() const { return m_actionEvents.size(); }
    const std::vector<ActionEvent*>& getRunning() const { return m_running; }

    std::vector<VRC::SharePtr<ActionEvent>> m_actionEvents;
    std::vector<ActionEvent*> m_running;
};

class ActionSystem : public System {
    QUOR_CLASS_NAMES("ActionSystem", "System")
public:
    enum State : uint8_t { kStartRequested = 1, kStopped = 2, kRunning = 4 };

    void start() { m_state = kStartRequested; }
    void stop() { m_state = kStopped; }
    uint8_t getState() const { return m_state; }

    void onUpdate(unsigned int layer, double deltaTime) override;
    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;

    const std::vector<ActionEventContainer*>& getContainers() const { return m_containers; }

    std::vector<ActionEventContainer*> m_containers;
    uint8_t m_state = kStopped;

private:
    bool isListed(const ActionEventContainer* container) const;
};

}  // namespace QuorEngine
