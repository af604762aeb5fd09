#include "effect/base/StickerPracticeStatistics.h"

#include "foundation/log/TrevixTracker.h"

namespace VQE {

void StickerPracticeStatistics::resetStickerInfo(int stickerId, const std::string& digest) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stickerId = stickerId;
    m_digest = digest;
}

void StickerPracticeStatistics::setNeedReport(bool need) {
    if (!need) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_needReport = true;
}

void StickerPracticeStatistics::addStaticEvents(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_staticEvents.push_back(name);
}

void StickerPracticeStatistics::reportUserEvent(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_eventOrder.push_back(name);
}

bool StickerPracticeStatistics::flush(const std::string& creationId) {
    std::vector<std::string> staticEvents;
    std::vector<std::string> eventOrder;
    int stickerId = 0;
    std::string digest;
    bool report = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        report = m_needReport && !m_staticEvents.empty() && m_stickerId > 0 && m_digest.size() == kDigestLength;
        staticEvents.swap(m_staticEvents);
        eventOrder.swap(m_eventOrder);
        m_needReport = false;
        stickerId = m_stickerId;
        digest = m_digest;
    }
    if (!report) return false;
    VQEBasic::TrevixTracker tracker(kEventName, "behavior");
    tracker.putVal("sticker_id", stickerId);
    tracker.putVal("sticker_md5", digest);
    tracker.putVal("creation_id", creationId.empty() ? std::string(kFakeCreationId) : creationId);
    tracker.putVals("static_events", staticEvents);
    tracker.putVals("event_order", eventOrder);
    tracker.flush();
    return true;
}

int StickerPracticeStatistics::stickerId() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stickerId;
}

std::string StickerPracticeStatistics::digest() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_digest;
}

bool StickerPracticeStatistics::needReport() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_needReport;
}

size_t StickerPracticeStatistics::staticEventCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_staticEvents.size();
}

size_t StickerPracticeStatistics::userEventCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_eventOrder.size();
}

}  // namespace VQE
