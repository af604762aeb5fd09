#pragma once
// The filter of "Text2DV2": renders text with the engine's own text renderer
// when a script asks, publishes the bitmap as described in
// Text2DResultFilter and keeps each key's character layout.  Layouts stay
// after their key is moved away or removed, until the filter dies.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "effect/Features/Text2D/LuaTextLayoutInfo.h"
#include "effect/Features/Text2D/Text2DResultFilter.h"
#include "render_core/framework/text/TextBitmapTypes.h"

namespace VQE {

class Text2DV2Filter : public Text2DResultFilter {
public:
    static constexpr const char* TYPE_NAME = "Text2DV2";

    Text2DV2Filter() { m_className = "Text2DV2Filter"; }
    const char* getClassName() const override { return "Text2DV2Filter"; }

    bool generateBitmapUTF32(const std::string& key, const uint32_t* text, int length, const VQETextLayoutParam* param,
                             VQETextBitmapType type);
    bool generateBitmapUTF8(const std::string& key, const char* text, const VQETextLayoutParam* param,
                            VQETextBitmapType type);
    // Publishes the renderer's result and releases its buffers in every case.
    bool emplaceBitmapToRenderCache(const std::string& key, int length, const VQETextLayoutParam* param,
                                    VQETextBitmapResult* result);
    bool moveRenderCache(const char* key, const char* newKey);
    bool removeRenderCache(const char* key);
    // The layout of the key's last rendering, or null.
    LuaTextLayoutInfo* getTextLayoutWithKey(const char* key);

private:
    // The renderer's style with a package font confined to the package:
    // `folder` and `name` hold the resolved path; null when it is refused.
    const VQETextLayoutParam* confineFont(const VQETextLayoutParam* param, VQETextLayoutParam& copy,
                                          std::string& folder, std::string& name);
    template <class Render>
    bool render(const std::string& key, int length, const VQETextLayoutParam* param, Render renderText);

    std::unordered_map<std::string, LuaTextLayoutInfo> m_layouts;
};

}  // namespace VQE
