#include "effect/Features/FaceMeshLandmark/FaceMeshLandmarkFeature.h"

#include "effect/Features/FaceMeshLandmark/filter/FaceMeshLandmarkFilter.h"
#include "effect/Features/FaceMeshLandmark/parser/FaceMeshLandmarkParser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace VQE {

bool FaceMeshLandmarkFeature::registerFeature() {
    VQEFilterFactory::registerFilter(FaceMeshLandmarkFilter::TYPE_NAME,
                                     []() -> VQEFilter* { return new FaceMeshLandmarkFilter(); });
    return FaceMeshLandmarkParser::registerParser();
}

}  // namespace VQE
