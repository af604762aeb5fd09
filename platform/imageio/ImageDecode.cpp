#include "platform/imageio/ImageDecode.h"

#include <stb_image.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform::imageio {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

}  // namespace

bool isImageSource(const uint8_t* bytes, size_t size) {
    if (!bytes) return false;
    if (size >= 8 && std::memcmp(bytes, kPngSignature, 8) == 0) return true;
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool readImageSize(const uint8_t* bytes, size_t size, int* width, int* height) {
    if (!bytes || size == 0 || size > size_t(INT_MAX)) return false;
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, int(size), &w, &h, &channels)) return false;
    *width = w;
    *height = h;
    return true;
}

void premultiplyRGBA(uint8_t* rgba, size_t pixelCount) {
    for (size_t i = 0; i < pixelCount; ++i, rgba += 4) {
        const unsigned a = rgba[3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c) {
            // Exact round(c * a / 255) for products up to 255 * 255.
            const unsigned t = unsigned(rgba[c]) * a + 128u;
            rgba[c] = uint8_t((t + (t >> 8)) >> 8);
        }
    }
}

DecodeResult decodePremultipliedRGBA(const uint8_t* bytes, size_t size, int64_t maxPixels, DecodedImage* out) {
    if (!out || !isImageSource(bytes, size) || size > size_t(INT_MAX)) return DecodeResult::NoSource;
    int width = 0, height = 0;
    if (!readImageSize(bytes, size, &width, &height) || width <= 0 || height <= 0) return DecodeResult::NoImage;
    if (int64_t(width) * height > maxPixels) return DecodeResult::OverBudget;
    int channels = 0;
    unsigned char* pixels = stbi_load_from_memory(bytes, int(size), &width, &height, &channels, 4);
    if (!pixels) return DecodeResult::NoImage;
    const size_t count = size_t(width) * size_t(height);
    out->width = width;
    out->height = height;
    premultiplyRGBA(pixels, count);
    out->rgba = pixels;
    return DecodeResult::Ok;
}

}  // namespace platform::imageio
