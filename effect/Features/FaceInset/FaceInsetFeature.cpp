#include "effect/Features/FaceInset/FaceInsetFeature.h"

#include "effect/Features/FaceInset/FaceInsetFilter.h"
#include "effect/Features/FaceInset/parser/FaceInsetParser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace VQE {

namespace {
void registerFilterCreator() {
    VQEFilterFactory::registerFilter(FaceInsetFilter::TYPE_NAME, []() -> VQEFilter* { return new FaceInsetFilter(); });
}
}  // namespace

FaceInsetFeature::FaceInsetFeature() {
    m_type = FEATURE_TYPE;
    registerFilterCreator();
}

void FaceInsetFeature::registerFeature() {
    FaceInsetParser::registerParser();
    registerFilterCreator();
}

int FaceInsetFeature::setIntensity(const float& value) {
    auto* filter = dynamic_cast<FaceInsetFilter*>(m_protocol.get());
    if (!filter) return -8;
    return filter->setIntensity(value);
}

}  // namespace VQE
