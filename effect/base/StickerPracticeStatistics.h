#pragma once
// Which events of the loaded sticker the user actually used, and in which
// order, reported once per sticker as the usage event
// "effect_event_sticker_practice".
//
// The frame thread fills the lists; any thread may flush.  Every operation
// takes the one mutex.  The usage callbacks run outside it, so a callback may
// call back into the statistics without deadlocking.

#include <mutex>
#include <string>
#include <vector>

namespace VQE {

class StickerPracticeStatistics {
public:
    static constexpr const char* kEventName = "effect_event_sticker_practice";
    static constexpr const char* kFakeCreationId = "fake_creation_id";
    static constexpr size_t kDigestLength = 32;

    void resetStickerInfo(int stickerId, const std::string& digest);
    // true sets the report flag; false leaves it as it is (only a flush clears it).
    void setNeedReport(bool need);
    void addStaticEvents(const std::string& name);
    void reportUserEvent(const std::string& name);

    // Reports the collected events when the report flag is set, at least one
    // static event was seen, the sticker id is above 0 and the digest has 32
    // characters.  Reported or not, the flag and both lists are cleared (the
    // sticker id and digest stay).  An empty creation id is reported as
    // "fake_creation_id".  True when the event went out.
    bool flush(const std::string& creationId);

    int stickerId() const;
    std::string digest() const;
    bool needReport() const;
    size_t staticEventCount() const;
    size_t userEventCount() const;

private:
    mutable std::mutex m_mutex;
    bool m_needReport = false;
    std::vector<std::string> m_staticEvents;
    std::vector<std::string> m_eventOrder;
    int m_stickerId = 0;
    std::string m_digest;
};

}  // namespace VQE
