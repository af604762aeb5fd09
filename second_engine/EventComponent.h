#pragma once
// A component that handles events with a callable, offered an event after
// every behaviour on its layer declined it.

#include <functional>

#include "second_engine/Component.h"

namespace QuorEngine {

class EventComponent : public Component {
    QUOR_CLASS_NAMES("EventComponent", "Component")

public:
    // True: the event is consumed.
    using Handler = std::function<bool(const Event&, const FrameContext&)>;

    Component* clone() override;
    void setEventHandler(Handler handler) { m_eventHandler = std::move(handler); }
    const Handler& getEventHandler() const { return m_eventHandler; }

    Handler m_eventHandler;
};

}  // namespace QuorEngine
