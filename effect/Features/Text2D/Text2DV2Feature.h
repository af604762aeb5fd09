#pragma once
// "Text2DV2": package scripts render text with the engine's own text renderer
// and publish it in the render cache under a key; the per-character layout of
// each key stays readable (getTextLayoutWithKey).  Texts, budget, language and
// keyboard as in "Text2D".

#include <cstdint>
#include <string>

#include "effect/Features/Text2D/Text2DFeatureBase.h"
#include "render_core/framework/text/TextBitmapTypes.h"

namespace VQE {

class LuaTextLayoutInfo;
class Text2DV2Filter;

class Text2DV2Feature : public Text2DFeatureBase {
public:
    static constexpr const char* FEATURE_TYPE = "Text2DV2";

    Text2DV2Feature();
    const char* getClassName() const override { return "Text2DV2Feature"; }

    static bool registerFeature();
    static void registerScriptClass();

    // Each answers false (or null) without a Text2DV2Filter protocol.
    bool generateBitmapUTF32(const std::string& key, const uint32_t* text, int length,
                             const VQETextLayoutParam* param, VQETextBitmapType type);
    bool generateBitmapUTF8(const std::string& key, const char* text, const VQETextLayoutParam* param,
                            VQETextBitmapType type);
    bool moveRenderCache(const char* key, const char* newKey);
    bool removeRenderCache(const char* key);
    LuaTextLayoutInfo* getTextLayoutWithKey(const char* key);

private:
    Text2DV2Filter* filter();
};

}  // namespace VQE
