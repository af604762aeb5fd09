// Property values from the host: the first byte picks the command key, the
// rest is the value as the host hands it over (its size given, no NUL added).
#include <cstdint>
#include <cstring>
#include <vector>

#include "extension/GHExtensionDelegate.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char* const kKeys[] = {
    "vqe_effect_ai_init",
    "vqe_effect_ai_composer_set_mode",
    "vqe_effect_ai_set_orientation",
    "vqe_effect_ai_composer_set_nodes",
    "vqe_effect_ai_composer_update_node",
    "vqe_effect_ai_set_effect",
    "vqe_effect_ai_set_color_filter_v2",
    "vqe_effect_ai_set_intensity",
    "some_other_key",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const char* key = kKeys[data[0] % (sizeof kKeys / sizeof kKeys[0])];
    // No engine: every value is read and checked, and the answer is the
    // no-engine code or a bad call; nothing else runs.
    static tavro::rtc::extension::GHExtensionDelegate delegate(nullptr);
    std::vector<char> value(data + 1, data + size);
    delegate.SetProperty(key, value.empty() ? nullptr : value.data(), value.size());
    return 0;
}
