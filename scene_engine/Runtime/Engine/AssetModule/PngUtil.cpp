#include "scene_engine/Runtime/Engine/AssetModule/PngUtil.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/log/LELogSystem.h"
#include "platform/imageio/ImageDecode.h"
#include "render_core/util/image/DecodeBudget.h"
#include "scene_engine/Runtime/Engine/AssetModule/ArchiveBytes.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"

namespace LustrinEngine {

namespace {

constexpr const char* kEffectTag = "LE_EFFECT_TAG";

bool isRGBA8(const Image* image) {
    return image && image->getFormat() == LTGPixelFormat::RGBA8Unorm && image->getDataType() == LTGDataType::U8norm &&
           image->getData(0);
}

bool refuseAboveBudget(int width, int height) {
    if (VRC::withinDecodeBudget(width, height)) return false;
    LE_LOGE("PngUtil::DecodePNG: %d x %d is above the decode budget", width, height);
    return true;
}

}  // namespace

bool PngUtil::DecodePNG(Image* image, Archive* archive) {
    if (!image) return false;
    const bool inner = image->getInnerAlphaPremul();
    const bool outer = image->getOuterAlphaPremul();
    if (inner && !outer) return DecodePNG_OS_API(image, archive);
    if (outer && !inner)
        LE_LOGT(LE_LOG_WARNING, kEffectTag,
                "PNG inner data don't need to alpha premultiply, but outer data did alpha premultiply.");
    return DecodePNG_STB_API(image, archive, false);
}

bool PngUtil::DecodePNG_OS_API(Image* image, Archive* archive) {
    if (!image) return false;
    std::vector<uint8_t> bytes;
    if (!readArchiveBytes(archive, bytes)) return false;
    platform::imageio::DecodedImage decoded;
    switch (platform::imageio::decodePremultipliedRGBA(bytes.data(), bytes.size(), VRC::kMaxDecodePixels, &decoded)) {
        case platform::imageio::DecodeResult::Ok: break;
        case platform::imageio::DecodeResult::NoSource:
            LE_LOGE("the data of png is null, DecodePNG failed!");
            return false;
        case platform::imageio::DecodeResult::OverBudget: {
            int w = 0, h = 0;
            platform::imageio::readImageSize(bytes.data(), bytes.size(), &w, &h);
            refuseAboveBudget(w, h);
            return false;
        }
        case platform::imageio::DecodeResult::NoImage: return false;
    }
    // The decoder's malloc buffer is adopted, as the image frees with free().
    if (!image->loadwithoutcpy(decoded.rgba, decoded.width, decoded.height, 1, LTGPixelFormat::RGBA8Unorm,
                               LTGDataType::U8norm, true)) {
        std::free(decoded.rgba);
        return false;
    }
    return true;
}

bool PngUtil::DecodePNG_STB_API(Image* image, Archive* archive, bool premultiply) {
    if (!image) return false;
    std::vector<uint8_t> bytes;
    readArchiveBytes(archive, bytes);
    const size_t size = bytes.size();
    LE_ASSERT_RETURN(size > 0, false);
    int w = 0, h = 0, channels = 0;
    const bool known = size <= size_t(INT_MAX) && stbi_info_from_memory(bytes.data(), int(size), &w, &h, &channels);
    if (known && refuseAboveBudget(w, h)) return false;
    unsigned char* pixels = known ? stbi_load_from_memory(bytes.data(), int(size), &w, &h, &channels, 0) : nullptr;
    if (!pixels) w = h = 0;
    LE_ASSERT_RETURN(w > 0 && h > 0, false);
    const size_t count = size_t(w) * size_t(h);
    LTGPixelFormat format = LTGPixelFormat::Invalid;
    switch (channels) {
        case 1: format = LTGPixelFormat::R8Unorm; break;
        case 2: {
            // Grey and alpha become RGBA with the grey in R, G and B.
            unsigned char* rgba = static_cast<unsigned char*>(std::malloc(count * 4));
            if (!rgba) {
                stbi_image_free(pixels);
                return false;
            }
            for (size_t i = 0; i < count; ++i) {
                rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = pixels[i * 2];
                rgba[i * 4 + 3] = pixels[i * 2 + 1];
            }
            stbi_image_free(pixels);
            pixels = rgba;
            format = LTGPixelFormat::RGBA8Unorm;
            break;
        }
        case 3: format = LTGPixelFormat::RGB8Unorm; break;
        case 4: format = LTGPixelFormat::RGBA8Unorm; break;
        default: break;
    }
    if (premultiply && format == LTGPixelFormat::RGBA8Unorm) {
        for (size_t i = 0; i < count; ++i) {
            unsigned char* p = pixels + i * 4;
            const unsigned a = p[3] + 1u;
            for (int c = 0; c < 3; ++c) p[c] = uint8_t((p[c] * a) >> 8);
        }
    }
    if (format == LTGPixelFormat::Invalid) {
        // stb_image only gives 1 to 4 channels; anything else has no layout to describe.
        LE_LOGE("PngUtil::DecodePNG: %d channels have no pixel format", channels);
        stbi_image_free(pixels);
        return false;
    }
    // stb allocates with malloc, as the image frees: it adopts the pixels.
    if (!image->loadwithoutcpy(pixels, w, h, 1, format, LTGDataType::U8norm, true)) {
        stbi_image_free(pixels);
        return false;
    }
    return true;
}

void PngUtil::PNGAlphaPremul(Image* image) {
    if (!isRGBA8(image)) return;
    platform::imageio::premultiplyRGBA(static_cast<uint8_t*>(const_cast<void*>(image->getData(0))),
                                       size_t(image->getWidth()) * size_t(image->getHeight()) *
                                           size_t(std::max(image->getDepth(), 1)));
}

void PngUtil::ResetPNGAlpha(Image* image, float alpha) {
    if (!isRGBA8(image)) return;
    const uint8_t value = uint8_t(std::min(std::max(alpha, 0.0f), 1.0f) * 255.0f);
    uint8_t* p = static_cast<uint8_t*>(const_cast<void*>(image->getData(0)));
    const size_t count =
        size_t(image->getWidth()) * size_t(image->getHeight()) * size_t(std::max(image->getDepth(), 1));
    for (size_t i = 0; i < count; ++i) p[i * 4 + 3] = value;
}

int PngUtil::convertPFToComp(Image* image) {
    if (!image) return 0;
    switch (image->getFormat()) {
        case LTGPixelFormat::A8Unorm:
        case LTGPixelFormat::L8Unorm:
        case LTGPixelFormat::R8Unorm: return 1;
        case LTGPixelFormat::RG8Unorm: return 2;
        case LTGPixelFormat::RGB8Unorm:
        case LTGPixelFormat::BGR8Unorm: return 3;
        case LTGPixelFormat::RGBA8Unorm:
        case LTGPixelFormat::BGRA8Unorm: return 4;
        default:
            LE_LOGE("pixelFormat: [%d] Unknow perPixelSize!", int(image->getFormat()));
            return 0;
    }
}

}  // namespace LustrinEngine
