#include "effect/Features/Face2D/Face2DFeature.h"

#include "effect/Features/Face2D/filter/Face2DFilter.h"
#include "effect/Features/Face2D/parser/Face2DParser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace VQE {

Face2DFeature::Face2DFeature() { m_type = FEATURE_TYPE; }

Face2DFeature::~Face2DFeature() = default;

void Face2DFeature::registerFeature() {
    VQEFilterFactory::registerFilter(Face2DFilter::TYPE_NAME, []() -> VQEFilter* { return new Face2DFilter(); });
    Face2DParser::registerParser();
}

int32_t Face2DFeature::getFacePickNum() {
    auto* filter = dynamic_cast<Face2DFilter*>(m_protocol.get());
    return filter ? filter->getFacePickNum() : 0;
}

}  // namespace VQE
