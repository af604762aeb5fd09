#include "effect/Features/ColorTransfer/ColorTransferFeature.h"

#include "effect/Features/ColorTransfer/filter/ColorTransferFilter.h"
#include "effect/Features/ColorTransfer/parser/ColorTransferParser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace VQE {

bool ColorTransferFeatureEffect::registerFeature() {
    const bool parsed = ColorTransferParser::registerParser();
    VQEFilterFactory::registerFilter(ColorTransferFilter::TYPE_NAME,
                                     []() -> VQEFilter* { return new ColorTransferFilter(); });
    return parsed;
}

}  // namespace VQE
