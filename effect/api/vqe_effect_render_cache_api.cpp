// Render-cache and text-input calls of the C interface: each works on the
// instance's "RenderCacheCap" or "TextCap" found in the context that the call
// frame installs.
#include "effect/api/vqe_effect_render_cache_api.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effect/Mosa/Cap/CapabilityForwards.h"
#include "effect/Mosa/Cap/RenderCacheCap.h"
#include "effect/Mosa/Cap/TextCap.h"
#include "effect/api/ApiFrame.h"
#include "effect/base/EffectManager.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/json/JsonUtil.h"

using namespace VQE;
using namespace VQE::api;

namespace {

constexpr const char* kMemojiKey = "MemojiMatchScanResult";
constexpr const char* kHairColor = "hair_color";
constexpr const char* kMouthColor = "mouth_color_rgb";

int nullArgument(const char* function, const char* argument, int code = kApiFail) {
    VQE_LOG(6, "%s: null %s", function, argument);
    return code;
}

int missingCapability(const char* function, const char* name) {
    VQE_LOG(6, "%s: the instance has no %s", function, name);
    return kEffectNotInitialised;
}

// A framed call on the instance's render-cache capability.
template <class Op>
int onRenderCache(const char* function, vqe_effect_handle_t handle, Op&& op) {
    return noThrow(function, [&]() {
        return callEffect(handle, [&](EffectManager& e) {
            RenderCacheCap* cap = CapabilityForwards::currentRenderCacheCap();
            return cap ? op(e, *cap) : missingCapability(function, "RenderCacheCap");
        });
    });
}

template <class Op>
int onText(const char* function, vqe_effect_handle_t handle, Op&& op) {
    return noThrow(function, [&]() {
        return callEffect(handle, [&](EffectManager&) {
            TextCap* cap = CapabilityForwards::currentTextCap();
            return cap ? op(*cap) : missingCapability(function, "TextCap");
        });
    });
}

// Stores the memoji colours of a scan result: the two float arrays under their
// names and, on the scene engine, their linear (gamma 2.2) values as the
// "memojiUniform" bundle of "LustrinFeature".  -1 when the text is not JSON.
int storeMemojiScan(EffectManager& e, RenderCacheCap& cap, const char* value) {
    std::unique_ptr<cJSON, void (*)(cJSON*)> json(cJSON_Parse(value), cJSON_Delete);
    if (!json) {
        VQE_LOG(6, "vqe_effect_set_render_cache_string_value  %s parse failed", value);
        return kApiFail;
    }
    std::vector<float> hair, mouth;
    VRC::JsonUtil::getFloatArray(json.get(), kHairColor, hair);
    VRC::JsonUtil::getFloatArray(json.get(), kMouthColor, mouth);
    cap.setRenderCacheFloatArray(kHairColor, hair);
    cap.setRenderCacheFloatArray(kMouthColor, mouth);
    if (e.getUseLustrin()) {
        for (float& v : hair) v = std::pow(v, 2.2f);
        for (float& v : mouth) v = std::pow(v, 2.2f);
        VRC::CBundle colours;
        colours.SetFloatArray(kHairColor, hair);
        colours.SetFloatArray(kMouthColor, mouth);
        VRC::CBundle feature;
        feature.SetBundle("memojiUniform", colours);
        cap.setRenderCacheBundle("LustrinFeature", feature);
    }
    return kApiOk;
}

// Queues a texture from a path; null handle first, then the key and the path.
template <class Queue>
int queuePath(const char* function, vqe_effect_handle_t handle, const char* key, const char* path, Queue queue) {
    trace(function, handle, key, path);
    if (!handle) return kApiNullHandle;
    if (!key) return nullArgument(function, "key");
    if (!path) return nullArgument(function, "path");
    return onRenderCache(function, handle, [&](EffectManager&, RenderCacheCap& cap) {
        queue(cap, std::string(key), std::string(path));
        return int{kApiOk};
    });
}

}  // namespace

// ---------------------------------------------------------------- render cache

VQE_EXPORT int vqe_effect_set_render_cache_int_value(vqe_effect_handle_t handle, const char* key, int value) {
    const char* fn = "vqe_effect_set_render_cache_int_value";
    trace(fn, handle, key, value);
    if (!handle) return kApiNullHandle;
    if (!key) return nullArgument(fn, "key");
    return onRenderCache(fn, handle, [&](EffectManager&, RenderCacheCap& cap) {
        cap.setRenderCacheIntValue(key, value);
        return int{kApiOk};
    });
}

VQE_EXPORT int vqe_effect_set_render_cache_string_value(vqe_effect_handle_t handle, const char* key,
                                                        const char* value) {
    const char* fn = "vqe_effect_set_render_cache_string_value";
    if (!handle) return kApiNullHandle;
    if (!key) return nullArgument(fn, "key");
    if (!value) return nullArgument(fn, "value");
    return onRenderCache(fn, handle, [&](EffectManager& e, RenderCacheCap& cap) {
        if (std::string(key) == kMemojiKey) return storeMemojiScan(e, cap, value);
        cap.setRenderCacheStringValue(key, value);
        return int{kApiOk};
    });
}

VQE_EXPORT int vqe_effect_set_render_cache_texture_orientation(vqe_effect_handle_t handle, const char* key,
                                                               int orientation) {
    const char* fn = "vqe_effect_set_render_cache_texture_orientation";
    trace(fn, handle, key, orientation);
    if (!key) return nullArgument(fn, "key");
    const std::string name = std::string(key) + "_orientation";
    return vqe_effect_set_render_cache_int_value(handle, name.c_str(), orientation);
}

VQE_EXPORT int vqe_effect_set_render_cache_texture_with_buffer(vqe_effect_handle_t handle, const char* key,
                                                               const vqe_image_t* image) {
    const char* fn = "vqe_effect_set_render_cache_texture_with_buffer";
    trace(fn, handle, key);
    if (!handle) return kApiNullHandle;
    if (!key) return nullArgument(fn, "key");
    if (!image) return nullArgument(fn, "image");
    return onRenderCache(fn, handle, [&](EffectManager&, RenderCacheCap& cap) {
        if (!cap.setRenderCacheTextureWithBuffer(key, image)) return int{kApiFail};
        cap.getRenderCache()->addExternUserTextureName(key);
        return int{kApiOk};
    });
}

VQE_EXPORT int vqe_effect_set_render_cache_texture_with_buffer_multiple(vqe_effect_handle_t handle,
                                                                        const char** keys,
                                                                        const vqe_image_t** images, int count) {
    const char* fn = "vqe_effect_set_render_cache_texture_with_buffer_multiple";
    VQE_LOG(8, "[multi] input");
    trace(fn, handle, count);
    if (!handle) return kApiNullHandle;
    if (count < 1 || !keys || !images) {
        VQE_LOG(8, "[multi] num=0");
        return kApiFail;
    }
    return onRenderCache(fn, handle, [&](EffectManager&, RenderCacheCap& cap) {
        std::vector<std::string> names;
        std::vector<const vqe_image_t*> list;
        for (int i = 0; i < count; ++i) {
            if (!keys[i]) {
                VQE_LOG(8, "[multi] key is NULL");
                return int{kApiFail};
            }
            const vqe_image_t* image = images[i];
            if (image)
                VQE_LOG(8, "[multi] key=%s, format=%d, width=%d, height=%d, data=%p, stride=%d, ori=%d", keys[i],
                        image->format, image->width, image->height, static_cast<const void*>(image->data),
                        image->stride, image->orientation);
            else
                VQE_LOG(8, "[multi] key=%s, image is NULL", keys[i]);
            names.emplace_back(keys[i]);
            list.push_back(image);
        }
        return cap.setRenderCacheTextureWithBufferMultiple(names, list) ? int{kApiOk} : int{kApiFail};
    });
}

VQE_EXPORT int vqe_effect_set_render_cache_texture(vqe_effect_handle_t handle, const char* key, const char* path) {
    return queuePath("vqe_effect_set_render_cache_texture", handle, key, path,
                     [](RenderCacheCap& cap, const std::string& k, const std::string& p) {
                         cap.setRenderCacheTexture(k, p);
                     });
}

VQE_EXPORT int vqe_effect_set_render_cache_texture_resize_safe(vqe_effect_handle_t handle, const char* key,
                                                               const char* path) {
    return queuePath("vqe_effect_set_render_cache_texture_resize_safe", handle, key, path,
                     [](RenderCacheCap& cap, const std::string& k, const std::string& p) {
                         cap.setRenderCacheTextureResizeSafe(k, p);
                     });
}

VQE_EXPORT int vqe_effect_get_render_cache_texture(vqe_effect_handle_t handle, const char* key,
                                                   ::vqe_texture_param_st* param) {
    const char* fn = "vqe_effect_get_render_cache_texture";
    if (!handle) return kApiNullHandle;
    if (!key) return nullArgument(fn, "key");
    if (!param) return nullArgument(fn, "texture record");
    return onRenderCache(fn, handle, [&](EffectManager&, RenderCacheCap& cap) {
        return cap.getRenderCacheTextureParam(key, param) == 1 ? int{kApiOk} : int{kApiFail};
    });
}

VQE_EXPORT int vqe_effect_ai_set_render_cache_texture_with_buffer(vqe_effect_handle_t handle, const char* key,
                                                                  const vqe_image_t* image) {
    return vqe_effect_set_render_cache_texture_with_buffer(handle, key, image);
}

VQE_EXPORT int vqe_effect_ai_set_render_cache_texture(vqe_effect_handle_t handle, const char* key,
                                                      const char* path) {
    return vqe_effect_set_render_cache_texture(handle, key, path);
}

// ---------------------------------------------------------------- text

VQE_EXPORT int vqe_effect_set_input_text(vqe_effect_handle_t handle, const char* text, int a, int b,
                                         const char* extra) {
    const char* fn = "vqe_effect_set_input_text";
    trace(fn, handle, text, a, b);
    return onText(fn, handle, [&](TextCap& cap) {
        cap.setInputText(text, a, b, extra);
        return int{kApiOk};
    });
}

VQE_EXPORT int vqe_effect_notify_keyboard_hide(vqe_effect_handle_t handle, bool hidden) {
    return onText("vqe_effect_notify_keyboard_hide", handle, [&](TextCap& cap) {
        cap.setKeyboardHide(hidden);
        return int{kApiOk};
    });
}

VQE_EXPORT int vqe_effect_get_text_content(vqe_effect_handle_t handle, vqe_text_content_st* content) {
    const char* fn = "vqe_effect_get_text_content";
    if (!handle) return kApiNullHandle;
    if (!content) return nullArgument(fn, "text content", kApiNullArgument);
    *content = vqe_text_content_st{nullptr, nullptr, 0};
    return onText(fn, handle, [&](TextCap& cap) {
        cap.getTextContent(content);
        return int{kApiOk};
    });
}

VQE_EXPORT int vqe_effect_free_text_content(vqe_text_content_st* content) {
    return noThrow("vqe_effect_free_text_content", [&]() {
        TextCap::freeTextContent(content);
        return int{kApiOk};
    });
}

VQE_EXPORT int vqe_effect_get_text_max_count(vqe_effect_handle_t handle, int* count) {
    const char* fn = "vqe_effect_get_text_max_count";
    if (!count) return nullArgument(fn, "count");
    return onText(fn, handle, [&](TextCap& cap) {
        *count = cap.getTextMaxCount();
        return int{kApiOk};
    });
}

VQE_EXPORT int vqe_effect_set_language(vqe_effect_handle_t handle, const char* language) {
    const char* fn = "vqe_effect_set_language";
    if (!language) return nullArgument(fn, "language");
    return onText(fn, handle, [&](TextCap& cap) {
        cap.setLanguage(language);
        return int{kApiOk};
    });
}

VQE_EXPORT int vqe_effect_set_font_path(vqe_effect_handle_t handle, const char* path, int face_index) {
    const char* fn = "vqe_effect_set_font_path";
    return onText(fn, handle, [&](TextCap& cap) {
        if (!path) return nullArgument(fn, "path");
        cap.setFontPath(path, face_index);
        return int{kApiOk};
    });
}

VQE_EXPORT int vqe_effect_set_srt_utf32(vqe_effect_handle_t handle, const vqe_srt_data_st* data) {
    const char* fn = "vqe_effect_set_srt_utf32";
    return onText(fn, handle, [&](TextCap& cap) {
        if (!data) return nullArgument(fn, "subtitles");
        cap.setSRTutf32(data);
        return int{kApiOk};
    });
}

VQE_EXPORT int vqe_effect_set_generate_bitmap_func(vqe_effect_handle_t handle, vqe_generate_bitmap_func utf8,
                                                   vqe_generate_bitmap_utf32_func utf32, void* user_data) {
    return onText("vqe_effect_set_generate_bitmap_func", handle,
                  [&](TextCap& cap) { return cap.setGenerateBitmapFunc(utf8, utf32, user_data); });
}

VQE_EXPORT int vqe_effect_set_generate_text_bitmap_func(vqe_effect_handle_t handle, vqe_generate_bitmap_func utf8,
                                                        void* user_data) {
    return onText("vqe_effect_set_generate_text_bitmap_func", handle,
                  [&](TextCap& cap) { return cap.setGenerateTextBitmapFunc(utf8, user_data); });
}
