#include "vision/modules/SegmentationModules.h"

#include "vision/modules/clothesseg/src/ClothesSegInterface.h"
#include "vision/modules/groundSeg/src/GroundSegInterface.h"
#include "vision/modules/hairparser/src/HairParserInterface.h"
#include "vision/modules/headseg/src/HeadSegInterface.h"
#include "vision/modules/skyseg/src/SkySegInterface.h"

namespace vorpa {

void RegisterSegmentationModules() {
    skyseg::RegisterSkySegModule();
    hair::RegisterHairParserModule();
    module::clothes_seg::RegisterClothesSegModule();
    beautyengine3::RegisterHeadSegModule();
    module::groundSeg::RegisterGroundSegModule();
}

}  // namespace vorpa
