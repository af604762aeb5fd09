// The shared library's own translation unit.  The modules are linked in whole;
// only functions marked VQE_EXPORT are visible to callers.
#include <cstdio>

#include "inference/core/Thrustor.h"
#include "vision/api/ActionApi.h"
#include "vision/api/JointsApi.h"
#include "vision/api/SkeletonApi.h"

namespace {

// Runs once when the library is loaded.
__attribute__((constructor)) void AnnounceEngineVersion() {
    std::printf("brevalto version: %s\n", brevalto::kEngineVersion);
    std::fflush(stdout);
}

// The vision modules publish their function tables for the algorithm side.
__attribute__((constructor)) void RegisterVisionModules() {
    vision::registerSkeletonModule();
    vision::registerActionDetectionModule();
    vision::registerJointsModule();
}

}  // namespace
