#include "effect/Features/Text2D/Text2DV2Filter.h"

#include <cstdlib>
#include <cstring>

#include "effect/base/ProtocolParams.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/framework/text/TextCreator.h"

namespace VQE {

namespace {

// Releases what the renderer allocated, whoever returns first.
struct ResultBuffers {
    VQETextBitmapResult* result;
    ~ResultBuffers() {
        std::free(result->bitmap);
        delete[] result->charLayouts;
        result->bitmap = nullptr;
        result->charLayouts = nullptr;
        result->charLayoutCount = 0;
    }
};

}  // namespace

const VQETextLayoutParam* Text2DV2Filter::confineFont(const VQETextLayoutParam* param, VQETextLayoutParam& copy,
                                                      std::string& folder, std::string& name) {
    if (!param || !param->fontPath || !param->familyName || !*param->fontPath || !*param->familyName) return param;
    const auto* record = dynamic_cast<const vqe_base_filter_st*>(getParam());
    const std::string root = record ? record->resourceDir : std::string();
    std::string joined;
    if (root.empty() ||
        !VQEBasic::PackagePath::resolve(root, std::string(param->fontPath) + "/" + param->familyName, joined) ||
        !VQEBasic::PackagePath::staysInside(root, joined)) {
        VQE_LOGE("Text2DV2Filter: font %s/%s is not a readable font file of the package", param->fontPath,
                 param->familyName);
        return nullptr;
    }
    const size_t slash = joined.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : joined.substr(0, slash + 1);
    name = slash == std::string::npos ? joined : joined.substr(slash + 1);
    copy = *param;
    copy.fontPath = &folder[0];
    copy.familyName = &name[0];
    return &copy;
}

template <class Render>
bool Text2DV2Filter::render(const std::string& key, int length, const VQETextLayoutParam* param, Render renderText) {
    VQETextLayoutParam copy;
    std::string folder, name;
    const VQETextLayoutParam* style = confineFont(param, copy, folder, name);
    if (!style) return false;
    VQETextBitmapResult result;
    result.bitmapType = -1;
    if (renderText(style, &result) != 0) return false;
    if (!result.bitmap) {
        delete[] result.charLayouts;
        return false;
    }
    return emplaceBitmapToRenderCache(key, length, style, &result);
}

bool Text2DV2Filter::generateBitmapUTF32(const std::string& key, const uint32_t* text, int length,
                                         const VQETextLayoutParam* param, VQETextBitmapType type) {
    return render(key, length, param, [&](const VQETextLayoutParam* style, VQETextBitmapResult* result) {
        return TextCreator::generateBitmapUTF32(text, length, style, result, type);
    });
}

bool Text2DV2Filter::generateBitmapUTF8(const std::string& key, const char* text, const VQETextLayoutParam* param,
                                        VQETextBitmapType type) {
    const int length = text ? static_cast<int>(std::strlen(text)) : 0;
    return render(key, length, param, [&](const VQETextLayoutParam* style, VQETextBitmapResult* result) {
        return TextCreator::generateBitmapUTF8(text, length, style, result, type);
    });
}

bool Text2DV2Filter::emplaceBitmapToRenderCache(const std::string& key, int length, const VQETextLayoutParam* param,
                                                VQETextBitmapResult* result) {
    if (!result) return false;
    ResultBuffers release{result};
    RenderCache* cache = renderCache();
    if (!cache || !param) return false;
    const int inputWidth = m_effectInterface->getInputWidth();
    const int inputHeight = m_effectInterface->getInputHeight();
    if (inputWidth <= 0 || inputHeight <= 0) {
        VQE_LOGE("Text2DV2Filter: no input size (%d x %d) for %s", inputWidth, inputHeight, key.c_str());
        return false;
    }
    VRC::PixelFormat format = VRC::PF_UNKNOWN;
    if (result->channels == 4) format = VRC::PF_RGBA8;
    if (result->channels == 1) format = VRC::PF_A8;
    if (format == VRC::PF_UNKNOWN) {
        VQE_LOGE("Text2DV2Filter: bitmap of %d channels for %s", result->channels, key.c_str());
        return false;
    }
    const float rw = static_cast<float>(result->width) / static_cast<float>(inputWidth);
    const float rh = static_cast<float>(result->height) / static_cast<float>(inputHeight);
    const float record[16] = {static_cast<float>(length), param->fontSize, param->letterSpacing,
                              static_cast<float>(param->lineWidth),
                              param->lineSpacingMult, static_cast<float>(param->textAlign), 0.f,
                              static_cast<float>(param->lineBreakMode),
                              static_cast<float>(inputWidth), static_cast<float>(inputHeight),
                              static_cast<float>(result->width), static_cast<float>(result->height),
                              rw, rh, 0.f, static_cast<float>(result->lineCount)};
    if (!publishBitmap(*cache, key, result->bitmap, result->width, result->height, format, inputWidth, inputHeight,
                       record))
        return false;
    LuaTextLayoutInfo layout;
    if (result->charLayouts && result->charLayoutCount > 0)
        layout.m_chars.assign(result->charLayouts, result->charLayouts + result->charLayoutCount);
    layout.m_lineCount = 0;
    m_layouts[key] = std::move(layout);
    return true;
}

bool Text2DV2Filter::moveRenderCache(const char* key, const char* newKey) {
    RenderCache* cache = renderCache();
    if (!cache || !key || !newKey) return false;
    moveResult(*cache, key, newKey);
    return true;
}

bool Text2DV2Filter::removeRenderCache(const char* key) {
    RenderCache* cache = renderCache();
    if (!cache || !key) return false;
    cache->removeRenderResult(key);
    m_results.erase(key);
    return true;
}

LuaTextLayoutInfo* Text2DV2Filter::getTextLayoutWithKey(const char* key) {
    if (!key) return nullptr;
    auto it = m_layouts.find(key);
    return it == m_layouts.end() ? nullptr : &it->second;
}

}  // namespace VQE
