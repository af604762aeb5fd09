#include "effect/Features/ElementDrawer/ElementDrawerFeature.h"

#include "effect/Features/ElementDrawer/filter/ElementDrawerFilter.h"
#include "effect/Features/ElementDrawer/parser/ElementDrawerParser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace VQE {

ElementDrawerFilter* ElementDrawerFeature::filter() { return dynamic_cast<ElementDrawerFilter*>(getRenderProtocol()); }

void ElementDrawerFeature::addLine(const char* name, float width, int32_t interpolateType, int32_t samples) {
    if (ElementDrawerFilter* f = filter()) f->addLine(name ? name : "", width, interpolateType, samples);
}

void ElementDrawerFeature::setLinePoint(const char* name, float x, float y, int32_t index) {
    if (ElementDrawerFilter* f = filter()) f->setLinePoint(name ? name : "", x, y, index);
}

void ElementDrawerFeature::removeLine(const char* name) {
    if (ElementDrawerFilter* f = filter()) f->removeLine(name ? name : "");
}

void ElementDrawerFeature::formLines() {
    if (ElementDrawerFilter* f = filter()) f->formLines();
}

void ElementDrawerFeature::setColor(float r, float g, float b, float a) {
    if (ElementDrawerFilter* f = filter()) f->setColor(r, g, b, a);
}

bool ElementDrawerFeature::registerFeature() {
    const bool parser = ElementDrawerParser::registerParser();
    VQEFilterFactory::registerFilter(ElementDrawerFilter::TYPE_NAME,
                                     []() -> VQEFilter* { return new ElementDrawerFilter(VRC::Vec4(1.f, 1.f, 1.f, 1.f)); });
    return parser;
}

}  // namespace VQE
