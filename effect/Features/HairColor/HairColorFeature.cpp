#include "effect/Features/HairColor/HairColorFeature.h"

#include "effect/Features/HairColor/HairColorFilter.h"
#include "effect/Features/HairColor/parser/HairColorParser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace VQE {

void HairColorFeature::registerFeature() {
    HairColorParser::registerParser();
    VQEFilterFactory::registerFilter(HairColorFilter::TYPE_NAME, []() -> VQEFilter* { return new HairColorFilter(); });
}

}  // namespace VQE
