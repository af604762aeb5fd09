#include "effect/Features/BigMouth/BigMouthFeature.h"

#include "effect/Features/BigMouth/BigMouthEmplaceFilter.h"
#include "effect/Features/BigMouth/BigMouthPickFilter.h"
#include "effect/Features/BigMouth/parser/BigMouthParser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace VQE {

void BigMouthFeature::registerFeature() {
    BigMouthParser::registerParser();
    VQEFilterFactory::registerFilter(BigMouthPickFilter::TYPE_NAME, []() -> VQEFilter* { return new BigMouthPickFilter(); });
    VQEFilterFactory::registerFilter(BigMouthEmplaceFilter::TYPE_NAME,
                                     []() -> VQEFilter* { return new BigMouthEmplaceFilter(); });
}

}  // namespace VQE
