#include "effect/Features/2DStickerV2/Sticker2DV2Feature.h"

#include "effect/Features/2DStickerV2/filter/Sticker2DV2Filter.h"
#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DV2Parser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace VQE {

Sticker2DV2Feature::Sticker2DV2Feature() {
    m_type = FEATURE_TYPE;
    m_orderKey = Sticker2DV2Filter::ORDER_KEY;
}

Sticker2DV2Feature::~Sticker2DV2Feature() = default;

void Sticker2DV2Feature::registerFeature() {
    VQEFilterFactory::registerFilter(Sticker2DV2Filter::TYPE_NAME,
                                     []() -> VQEFilter* { return new Sticker2DV2Filter(); });
    Sticker2DV2Parser::registerParser();
}

VqeRequirement Sticker2DV2Feature::getRequirement() {
    VqeRequirement requirement;
    requirement.algorithmReq.set(CAT_FACE_REQUIREMENT_BIT);
    return requirement;
}

}  // namespace VQE
