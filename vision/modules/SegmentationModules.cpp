#include "vision/modules/SegmentationModules.h"

#include "vision/modules/hairparser/src/HairParserInterface.h"
#include "vision/modules/skyseg/src/SkySegInterface.h"

namespace vorpa {

void RegisterSegmentationModules() {
    skyseg::RegisterSkySegModule();
    hair::RegisterHairParserModule();
}

}  // namespace vorpa
