// The shared library's own translation unit.  The modules are linked in whole;
// only functions marked VQE_EXPORT are visible to callers.
#include <cstdio>

#include "inference/core/Thrustor.h"
#include "vision/modules/SegmentationModules.h"

namespace {

// Runs once when the library is loaded: announces the engine and publishes
// the vision modules' function tables.
__attribute__((constructor)) void AnnounceEngineVersion() {
    vorpa::RegisterSegmentationModules();
    std::printf("brevalto version: %s\n", brevalto::kEngineVersion);
    std::fflush(stdout);
}

}  // namespace
