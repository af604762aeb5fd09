#pragma once
// Reader of an "Instrument" package: the module's lines and zone borders as
// fractions of the frame, the worker's pause, the audio files by audio id and
// which audio each action plays.

#include <cstdint>
#include <string>
#include <vector>

#include "effect/base/BaseParser.h"
#include "effect/base/ProtocolParams.h"

struct cJSON;

namespace VQE {

struct vqe_instrument_action_audio_st {
    int32_t actionId = 0;
    int32_t audioId = 0;
};

struct vqe_filter_instrument_st : vqe_base_filter_st {
    static constexpr const char* FILTER_NAME = "Instrument";
    vqe_filter_instrument_st() { filterType = FILTER_NAME; }

    float aboveBeatline = 0.35f;
    float belowBeatline = 0.65f;
    float leftSplit = 0.25f;
    float middleSplit = 0.5f;
    float rightSplit = 0.75f;
    float dampling = 0.01f;
    int32_t sleepTime = 10;  // milliseconds
    // File names inside the package, by audio id; a name that would leave the
    // package is kept as "" so the ids stay in place, and is never played.
    std::vector<std::string> audio;
    std::vector<vqe_instrument_action_audio_st> actionAudio;
};

class InstrumentParser : public BaseParser {
public:
    static constexpr const char* PARSER_NAME = "Instrument";

    static bool registerParser();

    vqe_protocol_param_st* createProtocol() override { return new vqe_filter_instrument_st(); }
    // False for a null content or record and without an "audio" list.
    bool parseContent(cJSON* content, vqe_protocol_param_st* param) override;
};

}  // namespace VQE
