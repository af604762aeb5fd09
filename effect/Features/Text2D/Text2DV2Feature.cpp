#include "effect/Features/Text2D/Text2DV2Feature.h"

#include "effect/Features/Text2D/Text2DParser.h"
#include "effect/Features/Text2D/Text2DV2Filter.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace VQE {

namespace {
void registerFilter() {
    VQEFilterFactory::registerFilter(Text2DV2Filter::TYPE_NAME, []() -> VQEFilter* { return new Text2DV2Filter(); });
}
}  // namespace

Text2DV2Feature::Text2DV2Feature() {
    m_type = FEATURE_TYPE;
    registerFilter();
}

bool Text2DV2Feature::registerFeature() {
    registerFilter();
    return Text2DV2Parser::registerParser();
}

Text2DV2Filter* Text2DV2Feature::filter() { return dynamic_cast<Text2DV2Filter*>(m_protocol.get()); }

bool Text2DV2Feature::generateBitmapUTF32(const std::string& key, const uint32_t* text, int length,
                                          const VQETextLayoutParam* param, VQETextBitmapType type) {
    Text2DV2Filter* f = filter();
    return f && f->generateBitmapUTF32(key, text, length, param, type);
}

bool Text2DV2Feature::generateBitmapUTF8(const std::string& key, const char* text, const VQETextLayoutParam* param,
                                         VQETextBitmapType type) {
    Text2DV2Filter* f = filter();
    return f && f->generateBitmapUTF8(key, text, param, type);
}

bool Text2DV2Feature::moveRenderCache(const char* key, const char* newKey) {
    Text2DV2Filter* f = filter();
    return f && f->moveRenderCache(key, newKey);
}

bool Text2DV2Feature::removeRenderCache(const char* key) {
    Text2DV2Filter* f = filter();
    return f && f->removeRenderCache(key);
}

LuaTextLayoutInfo* Text2DV2Feature::getTextLayoutWithKey(const char* key) {
    Text2DV2Filter* f = filter();
    return f ? f->getTextLayoutWithKey(key) : nullptr;
}

}  // namespace VQE
