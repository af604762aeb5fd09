#include "effect/Features/2DSticker/Sticker2DFeature.h"

#include "effect/Features/2DSticker/filter/Sticker2DFilter.h"
#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DParser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace VQE {

Sticker2DFeature::Sticker2DFeature() {
    m_type = FEATURE_TYPE;
    m_orderKey = Sticker2DFilter::ORDER_KEY;
}

Sticker2DFeature::~Sticker2DFeature() = default;

void Sticker2DFeature::registerFeature() {
    VQEFilterFactory::registerFilter(Sticker2DFilter::TYPE_NAME, []() -> VQEFilter* { return new Sticker2DFilter(); });
    Sticker2DParser::registerParser();
}

}  // namespace VQE
