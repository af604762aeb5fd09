// The shared library's own translation unit.  The modules are linked in whole;
// only functions marked VQE_EXPORT are visible to callers.
#include <cstdio>

#include "inference/core/Thrustor.h"
#include "vision/modules/face/src/FaceModuleApi.h"

namespace {

// Runs once when the library is loaded.
__attribute__((constructor)) void AnnounceEngineVersion() {
    std::printf("brevalto version: %s\n", brevalto::kEngineVersion);
    std::fflush(stdout);
    vorpa::face2::RegisterFaceModule();
}

}  // namespace
