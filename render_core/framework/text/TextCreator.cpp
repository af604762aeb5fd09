#include "render_core/framework/text/TextCreator.h"

#include <vector>

#include "foundation/log/VQELog.h"
#include "platform/text/TextBreaks.h"
#include "render_core/framework/text/Text2DLayoutEngine.h"
#include "render_core/framework/text/Text2DNormalLayoutEngine.h"

namespace VQE {

namespace {

int generate(const std::vector<uint32_t>& text, const VQETextLayoutParam* param, VQETextBitmapResult* result,
             int type) {
    switch (type) {
        case VQETextBitmapAlpha:
        case VQETextBitmapRGBA:
            return Text2DNormalLayoutEngine::generate2DTextBitmapWithText(text, *param, result, type);
        case VQETextBitmapAtlasAlpha:
        case VQETextBitmapAtlasRGBA:
            return Text2DNormalLayoutEngine::generate2DTextAtals(text, *param, result, type);
        case VQETextBitmapNeon:
        case VQETextBitmapShake:
            generateDecorativeBitmap(text, *param, result, type);
            return 0;
        default:
            VQE_LOGE("text: unknown bitmap type %d", type);
            return -1;
    }
}

}  // namespace

int TextCreator::generateBitmapUTF8(const char* text, int length, const VQETextLayoutParam* param,
                                    VQETextBitmapResult* result, VQETextBitmapType type) {
    if (!text || length <= 0 || !param || !result) {
        VQE_LOGE("text: empty text or missing style or result");
        return -1;
    }
    std::vector<uint32_t> codePoints;
    if (!platform::text::decodeUtf8(text, length, codePoints) || codePoints.empty()) {
        VQE_LOGE("text: the text is not valid UTF-8");
        return -1;
    }
    return generate(codePoints, param, result, type);
}

int TextCreator::generateBitmapUTF32(const uint32_t* text, int length, const VQETextLayoutParam* param,
                                     VQETextBitmapResult* result, VQETextBitmapType type) {
    if (!text || length <= 0 || !param || !result) {
        VQE_LOGE("text: empty text or missing style or result");
        return -1;
    }
    std::vector<uint32_t> codePoints(text, text + length);
    for (uint32_t c : codePoints) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            VQE_LOGE("text: U+%X is not a Unicode scalar value", c);
            return -1;
        }
    }
    return generate(codePoints, param, result, type);
}

}  // namespace VQE
