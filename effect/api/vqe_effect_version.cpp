#include "effect/api/vqe_effect_version.h"

#include <cstring>

#ifndef CALV_BUILD_REVISION
#define CALV_BUILD_REVISION "00000000000"
#endif

namespace {
constexpr char kSdkVersion[] = "9.6.0";
constexpr char kBuildRevision[] = CALV_BUILD_REVISION;
static_assert(sizeof kBuildRevision == 12, "the build revision has 11 characters");

// Copies a text with its terminating zero when it fits.
int copyText(char* out, int capacity, const char* text, int bytes) {
    if (!out) return -5;
    if (capacity < bytes) return -1;
    std::memcpy(out, text, static_cast<size_t>(bytes));
    return 0;
}
}  // namespace

VQE_EXPORT int vqe_effect_get_sdk_version(char* out, int capacity) {
    return copyText(out, capacity, kSdkVersion, static_cast<int>(sizeof kSdkVersion));
}

VQE_EXPORT int vqe_effect_get_sdk_commit(char* out, int capacity) {
    return copyText(out, capacity, kBuildRevision, static_cast<int>(sizeof kBuildRevision));
}
