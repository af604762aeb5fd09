#pragma once
// C functions and records of the instrument-play module (the air drum): the
// caller hands it 18 body key points per frame; it recognises beats in the
// screen's zones, schedules the audio configured for each action and reports
// the audio that is due when polled.  Every function answers 0 for success.
//
// Threads: UpdateInstruct (frame thread) and GetPlayInstruct (a playback
// thread) share the scheduled play list under the module's own lock; the
// result records belong to the module and are replaced by the next call.

#include <cstdint>

#include "vision/api/ModuleRegistry.h"
#include "vision/core/VisionTypes.h"

namespace vision {

constexpr int32_t kInstrumentKeyPoints = 18;
// Instrument_CreateHandle without memory.
constexpr int32_t kInstrumentNoMemory = -101;
// An unknown parameter id (and the answer for the damping, which is stored).
constexpr int32_t kInstrumentBadParam = -107;

// Parameter ids of Instrument_SetParam: lines and borders in pixels.
enum InstrumentParamId : int32_t {
    kInstrumentStartTime = 1,      // seconds
    kInstrumentBelowBeatline = 102,
    kInstrumentLeftSplit = 103,
    kInstrumentRightSplit = 104,
    kInstrumentDamping = 105,
    kInstrumentAboveBeatline = 106,
    kInstrumentMiddleSplit = 107,
};

struct InstrumentActionAudio {
    int32_t action_id;
    int32_t audio_id;
    int32_t reserved;  // 0
};

struct InstrumentConfig {
    const InstrumentActionAudio* entries;
    int32_t count;
};

// This frame's action ids.
struct ActionResult {
    const uint32_t* action_ids;
    int32_t count;
};

// The audio ids that are due.
struct AudioResult {
    const int32_t* audio_ids;
    int32_t count;
};

struct InstrumentApi {
    int32_t (*Instrument_CreateHandle)(void** handle);
    int32_t (*Instrument_SetParam)(void* handle, int32_t id, float value);
    int32_t (*Instrument_SetConfig)(void* handle, const InstrumentConfig* config);
    // `points` holds kInstrumentKeyPoints entries.
    int32_t (*Instrument_CheckPosition)(void* handle, const ZVKeyPoint* points, bool* ready);
    int32_t (*Instrument_UpdateInstruct)(void* handle, const ZVKeyPoint* points, ActionResult* result);
    int32_t (*Instrument_GetPlayInstruct)(void* handle, AudioResult* result);
    int32_t (*Instrument_Release)(void* handle);
};

}  // namespace vision
