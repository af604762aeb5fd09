#include "effect/Features/Text2D/Text2DFeature.h"

#include <cstring>

#include "effect/Features/Text2D/Text2DFilter.h"
#include "effect/Features/Text2D/Text2DParser.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace VQE {

namespace {
const char* orEmpty(const char* s) { return s ? s : ""; }
// The loose generation parameters of both text forms.
template <class Command>
void fillLoose(Command& c, const char* key, int length, float fontSizeRatio, int letterSpacing, float lineWidthRatio,
               float lineHeight, int textAlign, int textIndent, int split) {
    c.key = orEmpty(key);
    c.length = length;
    c.fontSizeRatio = fontSizeRatio;
    c.textAlign = textAlign;
    c.textIndent = textIndent;
    c.letterSpacing = letterSpacing;
    c.lineHeight = lineHeight;
    c.lineWidthRatio = lineWidthRatio;
    c.split = split;
}
void registerFilter() {
    VQEFilterFactory::registerFilter(Text2DFilter::TYPE_NAME, []() -> VQEFilter* { return new Text2DFilter(); });
}
}  // namespace

Text2DFeature::Text2DFeature() {
    m_type = FEATURE_TYPE;
    registerFilter();
}

bool Text2DFeature::registerFeature() {
    registerFilter();
    return Text2DParser::registerParser();
}

Text2DFilter* Text2DFeature::filter() { return dynamic_cast<Text2DFilter*>(m_protocol.get()); }

int Text2DFeature::pushCommandGenerate(const char* key, const uint32_t* text, int length, float fontSizeRatio,
                                       int letterSpacing, float lineWidthRatio, float lineHeight, int textAlign,
                                       int textIndent, int split) {
    Text2DFilter* f = filter();
    if (!f) return 0;
    VRC::SharePtr<Text2DCommandGenerate> c(new Text2DCommandGenerate());
    fillLoose(*c, key, length, fontSizeRatio, letterSpacing, lineWidthRatio, lineHeight, textAlign, textIndent, split);
    c->text = text;
    f->doCommand(c.get());
    return 1;
}

int Text2DFeature::pushCommandGenerateUTF8(const char* key, const char* text, float fontSizeRatio, int letterSpacing,
                                           float lineWidthRatio, float lineHeight, int textAlign, int textIndent,
                                           int split) {
    Text2DFilter* f = filter();
    if (!f) return 0;
    VRC::SharePtr<Text2DCommandGenerateUTF8> c(new Text2DCommandGenerateUTF8());
    fillLoose(*c, key, text ? static_cast<int>(std::strlen(text)) : 0, fontSizeRatio, letterSpacing, lineWidthRatio,
              lineHeight, textAlign, textIndent, split);
    c->text = text;
    f->doCommand(c.get());
    return 1;
}

int Text2DFeature::pushCommandGenerate(const char* key, const char* text, const vqe_text_layout_st& layout) {
    Text2DFilter* f = filter();
    if (!f) return 0;
    VRC::SharePtr<Text2DCommandGenerateText> c(new Text2DCommandGenerateText());
    c->key = orEmpty(key);
    c->text = text;
    c->length = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    c->layout = layout;
    f->doCommand(c.get());
    return 1;
}

int Text2DFeature::pushCommandMove(const char* key, const char* newKey) {
    Text2DFilter* f = filter();
    if (!f) return 0;
    VRC::SharePtr<Text2DCommandMove> c(new Text2DCommandMove());
    c->key = orEmpty(key);
    c->newKey = orEmpty(newKey);
    f->doCommand(c.get());
    return 1;
}

int Text2DFeature::pushCommandRemove(const char* key) {
    Text2DFilter* f = filter();
    if (!f) return 0;
    VRC::SharePtr<Text2DCommandRemove> c(new Text2DCommandRemove());
    c->key = orEmpty(key);
    f->doCommand(c.get());
    return 1;
}

}  // namespace VQE
