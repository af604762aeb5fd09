#pragma once
// "Text2D": package scripts push commands that turn text into render-cache
// textures through the app's text callbacks (generate under a key, move a key,
// remove a key).  Each push runs its command at once on the calling thread.

#include <cstdint>
#include <string>

#include "effect/Features/Text2D/Text2DFeatureBase.h"
#include "effect/api/vqe_image_types.h"

namespace VQE {

class Text2DFilter;

class Text2DFeature : public Text2DFeatureBase {
public:
    static constexpr const char* FEATURE_TYPE = "Text2D";

    Text2DFeature();
    const char* getClassName() const override { return "Text2DFeature"; }

    // Registers the parser and the filter creator.
    static bool registerFeature();
    static void registerScriptClass();

    // Each returns 0 without a Text2DFilter protocol, otherwise runs the
    // command and returns 1.
    int pushCommandGenerate(const char* key, const uint32_t* text, int length, float fontSizeRatio,
                            int letterSpacing, float lineWidthRatio, float lineHeight, int textAlign, int textIndent,
                            int split);
    int pushCommandGenerateUTF8(const char* key, const char* text, float fontSizeRatio, int letterSpacing,
                                float lineWidthRatio, float lineHeight, int textAlign, int textIndent, int split);
    int pushCommandGenerate(const char* key, const char* text, const vqe_text_layout_st& layout);
    int pushCommandMove(const char* key, const char* newKey);
    int pushCommandRemove(const char* key);

    // The app chooses fonts; accepted and without effect.
    void updateFontPath() {}
    void updateFontPath(const char*, int) {}

private:
    Text2DFilter* filter();
};

}  // namespace VQE
