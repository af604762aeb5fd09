// A package's event file: event-to-action rules as JSON.
#include <cstdint>
#include <vector>

#include "effect/base/EffectEventParser.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string path = calv_fuzz::writeInput("effect.event", data, size);
    std::vector<VQE::EventToAction> rules;
    VQE::EffectEventParser::parseEventsFromContent(rules, path);
    return 0;
}
