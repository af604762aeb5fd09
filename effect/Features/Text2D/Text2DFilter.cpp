#include "effect/Features/Text2D/Text2DFilter.h"

#include <cstdlib>

#include "effect/Mosa/Cap/TextCap.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/RenderCache.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

TextCap* currentTextCap() {
    VQEContext* context = VQEContext::instance();
    return context ? context->getCapAs<TextCap>(kTextCap) : nullptr;
}

int32_t truncRatio(float ratio, int size) { return static_cast<int32_t>(ratio * static_cast<float>(size) + 0.5f); }

int askApp(TextCap& cap, unsigned char** bitmap, int* w, int* h, int* n, const uint32_t* text, int length,
           const vqe_text_layout_st& layout) {
    return cap.generateBitmapUTF32(bitmap, w, h, n, text, length, layout);
}
int askApp(TextCap& cap, unsigned char** bitmap, int* w, int* h, int* n, const char* text, int length,
           const vqe_text_layout_st& layout) {
    return cap.generateBitmap(bitmap, w, h, n, text, length, layout);
}

// The app's bitmap, released with free whatever happens to it.
struct AppBitmap {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0, count = 0;
    ~AppBitmap() { std::free(pixels); }
};

}  // namespace

void Text2DFilter::doCommand(Text2DCommandBase* command) {
    VRC::SharePtr<Text2DCommandBase> keep(command);
    RenderCache* cache = renderCache();
    if (!command || !cache) return;
    processCommand(keep, m_effectInterface->getInputWidth(), m_effectInterface->getInputHeight(), cache);
}

int Text2DFilter::processCommand(const VRC::SharePtr<Text2DCommandBase>& command, int inputWidth, int inputHeight,
                                 RenderCache* cache) {
    if (!command || !cache) return 1;
    switch (command->getType()) {
        case Text2DCommandBase::GENERATE: {
            auto* c = static_cast<Text2DCommandGenerate*>(command.get());
            generateTexture(cache, c->key, c->text, c->length, truncRatio(c->fontSizeRatio, inputHeight),
                            c->letterSpacing, truncRatio(c->lineWidthRatio, inputWidth), c->lineHeight, c->textAlign,
                            c->textIndent, c->split, inputWidth, inputHeight);
            break;
        }
        case Text2DCommandBase::GENERATE_UTF8: {
            auto* c = static_cast<Text2DCommandGenerateUTF8*>(command.get());
            generateTextureUTF8(cache, c->key, c->text, c->length, truncRatio(c->fontSizeRatio, inputHeight),
                                c->letterSpacing, truncRatio(c->lineWidthRatio, inputWidth), c->lineHeight,
                                c->textAlign, c->textIndent, c->split, inputWidth, inputHeight);
            break;
        }
        case Text2DCommandBase::REMOVE: {
            auto* c = static_cast<Text2DCommandRemove*>(command.get());
            cache->removeRenderResult(c->key);
            m_results[c->key] = VRC::SharePtr<RCResultBase>();
            break;
        }
        case Text2DCommandBase::MOVE: {
            auto* c = static_cast<Text2DCommandMove*>(command.get());
            moveResult(*cache, c->key, c->newKey);
            break;
        }
        case Text2DCommandBase::GENERATE_TEXT: {
            auto* c = static_cast<Text2DCommandGenerateText*>(command.get());
            generateTexture(cache, c->key, c->text, c->length, c->layout, inputWidth, inputHeight);
            break;
        }
        default:
            break;
    }
    return 1;
}

template <class Char>
bool Text2DFilter::generateLoose(RenderCache* cache, const std::string& key, const Char* text, int length,
                                 int charSize, int letterSpacing, int lineWidth, float lineHeight, int textAlign,
                                 int textIndent, int split, int inputWidth, int inputHeight) {
    if (!cache || !text || inputWidth <= 0 || inputHeight <= 0) {
        VQE_LOGE("Text2DFilter: no render cache, text or input size (%d x %d) for %s", inputWidth, inputHeight,
                 key.c_str());
        return false;
    }
    TextCap* cap = currentTextCap();
    if (!cap) return false;
    vqe_text_layout_st layout{};
    layout.charSize = charSize;
    layout.letterSpacing = letterSpacing;
    layout.lineWidth = lineWidth;
    layout.lineHeight = lineHeight;
    layout.textAlign = textAlign;
    layout.textIndent = textIndent;
    layout.split = split;
    AppBitmap bitmap;
    askApp(*cap, &bitmap.pixels, &bitmap.width, &bitmap.height, &bitmap.count, text, length, layout);
    if (!bitmap.pixels) return false;
    const float rw = static_cast<float>(bitmap.width) / static_cast<float>(inputWidth);
    const float rh = static_cast<float>(bitmap.height) / static_cast<float>(inputHeight);
    const float record[16] = {static_cast<float>(length), static_cast<float>(charSize),
                              static_cast<float>(letterSpacing), static_cast<float>(lineWidth),
                              lineHeight, static_cast<float>(textAlign), static_cast<float>(textIndent),
                              static_cast<float>(split),
                              static_cast<float>(inputWidth), static_cast<float>(inputHeight),
                              static_cast<float>(bitmap.width), static_cast<float>(bitmap.height),
                              rw, rh, 0.f, static_cast<float>(bitmap.count)};
    return publishBitmap(*cache, key, bitmap.pixels, bitmap.width, bitmap.height, VRC::PF_A8, inputWidth,
                         inputHeight, record);
}

bool Text2DFilter::generateTexture(RenderCache* cache, const std::string& key, const uint32_t* text, int length,
                                   int charSize, int letterSpacing, int lineWidth, float lineHeight, int textAlign,
                                   int textIndent, int split, int inputWidth, int inputHeight) {
    return generateLoose(cache, key, text, length, charSize, letterSpacing, lineWidth, lineHeight, textAlign,
                         textIndent, split, inputWidth, inputHeight);
}

bool Text2DFilter::generateTextureUTF8(RenderCache* cache, const std::string& key, const char* text, int length,
                                       int charSize, int letterSpacing, int lineWidth, float lineHeight,
                                       int textAlign, int textIndent, int split, int inputWidth, int inputHeight) {
    return generateLoose(cache, key, text, length, charSize, letterSpacing, lineWidth, lineHeight, textAlign,
                         textIndent, split, inputWidth, inputHeight);
}

bool Text2DFilter::generateTexture(RenderCache* cache, const std::string& key, const char* text, int length,
                                   const vqe_text_layout_st& layout, int inputWidth, int inputHeight) {
    if (!cache || !text || inputWidth <= 0 || inputHeight <= 0) {
        VQE_LOGE("Text2DFilter: no render cache, text or input size (%d x %d) for %s", inputWidth, inputHeight,
                 key.c_str());
        return false;
    }
    TextCap* cap = currentTextCap();
    if (!cap) return false;
    AppBitmap bitmap;
    cap->generateBitmap(&bitmap.pixels, &bitmap.width, &bitmap.height, &bitmap.count, text, length, layout);
    if (!bitmap.pixels) return false;
    const float rw = static_cast<float>(bitmap.width) / static_cast<float>(inputWidth);
    const float rh = static_cast<float>(bitmap.height) / static_cast<float>(inputHeight);
    const float record[16] = {static_cast<float>(length), static_cast<float>(layout.charSize), 0.f,
                              static_cast<float>(layout.lineWidth),
                              0.f, static_cast<float>(layout.textAlign), 0.f, layout.isPlaceholder ? 1.f : 0.f,
                              static_cast<float>(inputWidth), static_cast<float>(inputHeight),
                              static_cast<float>(bitmap.width), static_cast<float>(bitmap.height),
                              rw, rh, static_cast<float>(layout.lineCount), static_cast<float>(bitmap.count)};
    return publishBitmap(*cache, key, bitmap.pixels, bitmap.width, bitmap.height, VRC::PF_RGBA8, inputWidth,
                         inputHeight, record);
}

}  // namespace VQE
