#include "vision/modules/SegmentationModules.h"

#include "vision/modules/skyseg/src/SkySegInterface.h"

namespace vorpa {

void RegisterSegmentationModules() {
    skyseg::RegisterSkySegModule();
}

}  // namespace vorpa
