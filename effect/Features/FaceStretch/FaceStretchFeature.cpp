#include "effect/Features/FaceStretch/FaceStretchFeature.h"

#include "effect/Features/FaceStretch/FaceStretchFilter.h"
#include "effect/Features/FaceStretch/parser/FaceStretchParser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace VQE {

namespace {
void registerFilterCreator() {
    VQEFilterFactory::registerFilter(FaceStretchFilter::TYPE_NAME,
                                     []() -> VQEFilter* { return new FaceStretchFilter(); });
}
}  // namespace

FaceStretchFeature::FaceStretchFeature() {
    m_type = FEATURE_TYPE;
    registerFilterCreator();
}

void FaceStretchFeature::registerFeature() {
    FaceStretchParser::registerParser();
    registerFilterCreator();
}

FaceStretchFilter* FaceStretchFeature::filter() const { return dynamic_cast<FaceStretchFilter*>(m_protocol.get()); }

int FaceStretchFeature::setIntensity(const float& value) {
    FaceStretchFilter* f = filter();
    return f ? f->setIntensity(value) : -8;
}

int FaceStretchFeature::setIndex(int index) {
    FaceStretchFilter* f = filter();
    return f ? f->setIndex(index) : -8;
}

void FaceStretchFeature::setDirty() {
    if (FaceStretchFilter* f = filter()) f->setDirty();
}

FaceStretchPointList FaceStretchFeature::getStretchQ() {
    FaceStretchFilter* f = filter();
    return f ? FaceStretchPointList(f->getStretchQ()) : FaceStretchPointList();
}

FaceStretchPointList FaceStretchFeature::getStretchP() {
    FaceStretchFilter* f = filter();
    return f ? FaceStretchPointList(f->getStretchP()) : FaceStretchPointList();
}

FaceStretchPointList FaceStretchFeature::getTemplateQ() {
    FaceStretchFilter* f = filter();
    return f ? FaceStretchPointList(f->getTemplateQ()) : FaceStretchPointList();
}

FaceStretchPointList FaceStretchFeature::getTemplateP() {
    FaceStretchFilter* f = filter();
    return f ? FaceStretchPointList(f->getTemplateP()) : FaceStretchPointList();
}

}  // namespace VQE
