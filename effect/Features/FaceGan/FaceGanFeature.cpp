#include "effect/Features/FaceGan/FaceGanFeature.h"

#include "effect/Features/FaceGan/FaceGanFilter.h"
#include "effect/Features/FaceGan/parser/FaceGanParser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace VQE {

void FaceGanFeature::registerFeature() {
    FaceGanParser::registerParser();
    VQEFilterFactory::registerFilter(FaceGanFilter::TYPE_NAME, []() -> VQEFilter* { return new FaceGanFilter(); });
}

int FaceGanFeature::setIntensity(const float&) { return dynamic_cast<FaceGanFilter*>(m_protocol.get()) ? 0 : -1; }

}  // namespace VQE
