#pragma once
// Scripted double of the instrument-play module.  Frame-thread calls are
// logged; the playback poll (Instrument_GetPlayInstruct) may come from any
// thread: it is not logged, takes the double's own lock and hands out the
// audio ids queued with queueAudio, once each.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "vision/api/InstrumentApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedInstrumentModule : public ScriptedModule {
public:
    ScriptedInstrumentModule();
    ~ScriptedInstrumentModule();

    // The answer Instrument_CheckPosition writes.
    bool positionReady = false;
    // The action ids each Instrument_UpdateInstruct reports.
    std::vector<uint32_t> actions;
    // The key points and configuration of the last calls.
    std::vector<ZVKeyPoint> lastPoints;
    std::vector<InstrumentActionAudio> config;

    // Audio ids the next poll reports (any thread).
    void queueAudio(const std::vector<int32_t>& ids);
    int polls() const { return m_polls.load(); }

    static ScriptedInstrumentModule* current();

private:
    InstrumentApi m_table{};
    std::mutex m_audioMutex;
    std::vector<int32_t> m_queued;
    std::vector<int32_t> m_reported;
    std::atomic<int> m_polls{0};
    friend struct InstrumentCalls;
};

}  // namespace testing
}  // namespace vision
