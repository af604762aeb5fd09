#include <stb_image.h>

#include <cstdlib>
#include <cstring>

#include "foundation/log/VQELog.h"
#include "render_core/util/image/DecodeBudget.h"
#include "render_core/util/image/Image.h"

namespace VRC {

namespace {

void freeStbPixels(void* p) { stbi_image_free(p); }

}  // namespace

bool CommonImage::initWithFileData(const unsigned char* data, int size) {
    if (m_data) reset();
    if (!data || size < 1) {
        VQE_LOGE("CommonImage::initWithFileData error: file data is empty.");
        return false;
    }
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, size, &width, &height, &channels)) return false;  // not decodable
    if (!withinDecodeBudget(width, height)) {
        VQE_LOGE("CommonImage::initWithFileData error: %dx%d is above the decoding budget.", width, height);
        return false;
    }
    unsigned char* pixels = stbi_load_from_memory(data, size, &width, &height, &channels, 0);
    if (!pixels) return false;  // not decodable: the image stays invalid

    m_width = width;
    m_height = height;
    m_bytePerPixel = channels;
    setData(pixels, width * height * channels, &freeStbPixels);
    switch (channels) {
        case 1: m_pixelFormat = PF_L8; break;
        case 2: m_pixelFormat = PF_LA8; break;
        case 3: m_pixelFormat = PF_RGB8; break;
        case 4:
            m_pixelFormat = PF_RGBA8;
            if (m_premultAlpha) premultipliedAlpha(pixels, width, height);
            break;
        default:
            VQE_LOGE("CommonImage::initWithFileData error: m_bytePrePixel: %d not support.", channels);
            reset();
            return false;
    }
    return true;
}

void CommonImage::premultipliedAlpha(unsigned char* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) {
        unsigned char* p = pixels + 4 * i;
        const unsigned a = p[3] + 1u;
        p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
        p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
        p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
    }
}

bool CommonImage::initWithData(const std::string& name, const unsigned char* data, int size, int width, int height) {
    if (!data || size <= 0 || width <= 0 || height <= 0) {
        VQE_LOGE("CommonImage::initWithData error: data is invalid.");
        return false;
    }
    auto* copy = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (!copy) {
        VQE_LOGE("CommonImage::initWithData error: data is invalid.");
        return false;
    }
    std::memcpy(copy, data, static_cast<size_t>(size));
    reset();
    m_name = name;
    setData(copy, size, &std::free);
    m_width = width;
    m_height = height;

    const long long pixels = static_cast<long long>(width) * height;
    m_bytePerPixel = static_cast<int>(size / pixels);
    switch (m_bytePerPixel) {
        case 1: m_pixelFormat = PF_A8; break;
        case 3: m_pixelFormat = PF_RGB8; break;
        case 4: m_pixelFormat = PF_RGBA8; break;
        default:
            VQE_LOGE("CommonImage::initWithData error: m_bytePrePixel: %d not support.", m_bytePerPixel);
            m_pixelFormat = PF_UNKNOWN;
            return false;
    }
    return true;
}

}  // namespace VRC
