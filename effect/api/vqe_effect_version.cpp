#include "effect/api/vqe_effect_version.h"

#include <cstring>

namespace {
constexpr char kSdkVersion[] = "9.6.0";
}

VQE_EXPORT int vqe_effect_get_sdk_version(char* out, int capacity) {
    if (!out) return -5;
    if (capacity < static_cast<int>(sizeof kSdkVersion)) return -1;
    std::memcpy(out, kSdkVersion, sizeof kSdkVersion);
    return 0;
}
