#pragma once
// Scripted double of the hand module.  A run reports the hands a test put in
// `hands` (the count is their number), the extra and ring records likewise.
// Ring memory is tracked per handle, so a test can see it freed with the
// handle that made it and never after that handle was released.

#include <cstdint>
#include <map>
#include <vector>

#include "vision/api/HandApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedHandModule : public ScriptedModule {
public:
    ScriptedHandModule();
    ~ScriptedHandModule();

    std::vector<HSHandInfo> hands;           // what a prediction reports (at most two are written)
    std::vector<HSHandExtraInfo> extras;     // what the extra call reports
    std::vector<HSRingInfo> rings;       // what the ring call reports
    std::vector<uint8_t> ringMask;          // ring mask bytes, ringMaskWidth x ringMaskHeight
    int32_t ringMaskWidth = 0;
    int32_t ringMaskHeight = 0;

    // Models loaded per handle, by kind.
    std::map<const void*, std::vector<int64_t>> models;
    int liveRingMemory() const { return static_cast<int>(m_rings.size()); }
    // Ring memory freed through another handle than its maker's, or after the
    // maker was released.
    int misplacedRingFrees() const { return m_misplacedFrees; }
    // Ring memory still alive when its handle was released.
    int ringMemoryOrphaned() const { return m_orphaned; }

    static ScriptedHandModule* current();

private:
    HandApi m_table{};
    std::map<HSRingResult*, const void*> m_rings;  // memory -> handle that made it
    int m_misplacedFrees = 0;
    int m_orphaned = 0;
    friend struct HandCalls;
};

}  // namespace testing
}  // namespace vision
