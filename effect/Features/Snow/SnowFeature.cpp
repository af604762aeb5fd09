#include "effect/Features/Snow/SnowFeature.h"

#include "effect/Features/Snow/SnowFilter.h"
#include "effect/Features/Snow/SnowParser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace VQE {

bool SnowFeature::registerFeature() {
    VQEFilterFactory::registerFilter(SnowFilter::TYPE_NAME, []() -> VQEFilter* { return new SnowFilter(); });
    return SnowParser::registerParser();
}

}  // namespace VQE
