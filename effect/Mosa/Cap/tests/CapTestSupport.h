#pragma once
// Shared pieces of the capability tests: a recorder of render-cache change
// notifications on an instance's event bus.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "effect/effect_framework/event/IEventConsumer.h"
#include "effect/effect_framework/event/VqeEvents.h"

namespace cap_test {

// Collects the RCValueChangedEvent notifications delivered by the bus.
class ChangeRecorder : public VQS::IEventConsumer {
public:
    struct Change {
        std::string key;
        int type;
        int status;
        bool operator==(const Change& o) const { return key == o.key && type == o.type && status == o.status; }
    };
    explicit ChangeRecorder(VQS::VqeEventSystem* bus) : m_bus(bus) {
        InitEventSystem(bus);
        addConsumerFunc(&ChangeRecorder::onChange);
    }
    ~ChangeRecorder() override { InitEventSystem(nullptr); }
    // Delivers what is queued and hands out what arrived since the last call.
    std::vector<Change> take() {
        m_bus->processNtf(1000);
        return std::exchange(m_changes, {});
    }

private:
    bool onChange(const VQS::NtfEvent<VQS::RCValueChangedEvent>* e) {
        m_changes.push_back({std::string(e->data().key), e->data().type, e->data().status});
        return true;
    }
    VQS::VqeEventSystem* m_bus;
    std::vector<Change> m_changes;
};

inline void PrintTo(const ChangeRecorder::Change& c, std::ostream* os) {
    *os << "{" << c.key << ", " << c.type << ", " << c.status << "}";
}

}  // namespace cap_test
