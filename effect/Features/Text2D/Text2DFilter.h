#pragma once
// The filter of "Text2D": runs the commands of the feature's scripts at once.
// Generation has the app draw the text through the text capability of the
// current context: one 8-bit alpha value per pixel for the loose forms, RGBA
// with a full layout; the bitmap is published as described in
// Text2DResultFilter.  Commands with an input frame of no size do nothing
// (the ratios would be undefined).

#include <cstdint>
#include <string>

#include "effect/Features/Text2D/Text2DCommand.h"
#include "effect/Features/Text2D/Text2DResultFilter.h"
#include "render_core/core/SharePtr.h"

namespace VQE {

class RenderCache;

class Text2DFilter : public Text2DResultFilter {
public:
    static constexpr const char* TYPE_NAME = "Text2D";

    Text2DFilter() { m_className = "Text2DFilter"; }
    const char* getClassName() const override { return "Text2DFilter"; }

    // Runs the command with the effect's render cache and input size; nothing
    // without a render cache.
    void doCommand(Text2DCommandBase* command);
    // Dispatches on the command's type; always 1.
    int processCommand(const VRC::SharePtr<Text2DCommandBase>& command, int inputWidth, int inputHeight,
                       RenderCache* cache);

    bool generateTexture(RenderCache* cache, const std::string& key, const uint32_t* text, int length, int charSize,
                         int letterSpacing, int lineWidth, float lineHeight, int textAlign, int textIndent, int split,
                         int inputWidth, int inputHeight);
    bool generateTextureUTF8(RenderCache* cache, const std::string& key, const char* text, int length, int charSize,
                             int letterSpacing, int lineWidth, float lineHeight, int textAlign, int textIndent,
                             int split, int inputWidth, int inputHeight);
    bool generateTexture(RenderCache* cache, const std::string& key, const char* text, int length,
                         const vqe_text_layout_st& layout, int inputWidth, int inputHeight);

    // The app chooses fonts; these are accepted and change nothing.
    void updateFontPath() {}
    void updateFontPath(const std::string&, int) {}

private:
    template <class Char>
    bool generateLoose(RenderCache* cache, const std::string& key, const Char* text, int length, int charSize,
                       int letterSpacing, int lineWidth, float lineHeight, int textAlign, int textIndent, int split,
                       int inputWidth, int inputHeight);
};

}  // namespace VQE
