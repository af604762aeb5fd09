#include "effect/Features/FacePartBeauty/FacePartBeautyFeature.h"

#include "effect/Features/FacePartBeauty/FacePartBeautyFilter.h"
#include "effect/Features/FacePartBeauty/parser/FacePartBeautyParser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace VQE {

void FacePartBeautyFeature::registerFeature() {
    FacePartBeautyParser::registerParser();
    VQEFilterFactory::registerFilter(FacePartBeautyFilter::TYPE_NAME,
                                     []() -> VQEFilter* { return new FacePartBeautyFilter(); });
}

int FacePartBeautyFeature::setIntensity(const float&) {
    return dynamic_cast<FacePartBeautyFilter*>(m_protocol.get()) ? 0 : -1;
}

}  // namespace VQE
