#include "effect/Mosa/Cap/ImageCapturer.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "effect/base/CapabilityNames.h"
#include "effect/base/RenderManager.h"
#include "effect/base/RenderUtils.h"
#include "effect/effect_framework/protocol/VQEFilter.h"
#include "effect/base/VQEContext.h"
#include "foundation/log/VQELog.h"
#include "platform/corevideo/PixelBuffer.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/util/message/MessageCenter.h"

namespace VQE {

namespace {

vqe_image_t emptyImage() { return vqe_image_t{nullptr, 0, 0, 0, VQE_PIXEL_FORMAT_RGBA, 0}; }

// width x height x channels bytes; null when the count overflows or allocation fails.
unsigned char* allocPixels(int64_t width, int64_t height, int64_t channels) {
    if (width <= 0 || height <= 0) return nullptr;
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * channels;
    if (bytes / static_cast<uint64_t>(width) / static_cast<uint64_t>(height) != static_cast<uint64_t>(channels) ||
        bytes > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return nullptr;
    // Every user writes all the bytes (or frees them unread).
    return static_cast<unsigned char*>(std::malloc(bytes));
}

// The viewport inside a width x height texture: empty means all of it;
// false for a negative origin or one that reaches beyond the texture.
bool resolveViewport(const VRC::Viewport& in, unsigned width, unsigned height, VRC::Viewport& out) {
    out = in.isValid() ? in : VRC::Viewport(0, 0, width, height);
    if (out.m_left < 0 || out.m_bottom < 0) return false;
    return static_cast<uint64_t>(out.m_left) + out.m_width <= width &&
           static_cast<uint64_t>(out.m_bottom) + out.m_height <= height;
}

// Converts a 4-channel read (RGBA or BGRA order) into the requested format
// with OpenCV's conversions into new memory.  An owned read's pixels are
// freed (or become the result when no conversion is needed); a borrowed
// read's pixels are only read.
vqe_image_t convertRead(vqe_image_t read, int32_t format, bool owned) {
    static const int kChannels[] = {4, 4, 3, 3, 1};
    const int channels = kChannels[format];
    const bool readIsRgba = read.format == VQE_PIXEL_FORMAT_RGBA;
    int code = -1;
    switch (format) {
        case VQE_PIXEL_FORMAT_RGBA: code = readIsRgba ? -1 : cv::COLOR_BGRA2RGBA; break;
        case VQE_PIXEL_FORMAT_BGRA: code = readIsRgba ? cv::COLOR_RGBA2BGRA : -1; break;
        case VQE_PIXEL_FORMAT_BGR: code = readIsRgba ? cv::COLOR_RGBA2BGR : cv::COLOR_BGRA2BGR; break;
        case VQE_PIXEL_FORMAT_RGB: code = readIsRgba ? cv::COLOR_RGBA2RGB : cv::COLOR_BGRA2RGB; break;
        case VQE_PIXEL_FORMAT_GRAY: code = readIsRgba ? cv::COLOR_RGBA2GRAY : cv::COLOR_BGRA2GRAY; break;
    }
    vqe_image_t out = read;
    if (code >= 0 || !owned) {
        unsigned char* pixels = allocPixels(read.width, read.height, channels);
        if (pixels) {
            const cv::Mat src(read.height, read.width, CV_8UC4, read.data, static_cast<size_t>(read.stride));
            cv::Mat dst(read.height, read.width, CV_8UC(channels), pixels);
            if (code >= 0)
                cv::cvtColor(src, dst, code);
            else
                src.copyTo(dst);
        }
        if (owned) std::free(read.data);
        if (!pixels) return emptyImage();
        out.data = pixels;
    }
    out.stride = read.width * channels;
    out.format = format;
    return out;
}

}  // namespace

int32_t getCVPixelFormat(VRC::Texture* texture) {
    platform::cv::PixelBuffer* buffer = texture ? texture->getNativeBuffer() : nullptr;
    if (!buffer || buffer->pixelFormat() != platform::cv::kPixelFormat32BGRA) return -1;
    return VQE_PIXEL_FORMAT_BGRA;
}

ImageCapturer::~ImageCapturer() { clearAllCapturedImages(); }

RenderManager* ImageCapturer::getRenderManager() {
    VQEContext* ctx = VQEContext::instance();
    return ctx ? ctx->getManagerAs<RenderManager>(kRenderManagerCap) : nullptr;
}

int32_t ImageCapturer::captureTexture(const std::string& key, VRC::Texture* texture, const VRC::Viewport& viewport) {
    if (!texture || texture->getPixelFormat() != VRC::PF_RGBA8) return 0;
    RenderManager* manager = getRenderManager();
    if (!manager) return 0;
    VRC::Viewport vp;
    if (!resolveViewport(viewport, texture->getWidth(), texture->getHeight(), vp)) {
        VQE_LOG(6, "ImageCapturer::captureTexture viewport (%d, %d, %u, %u) is outside the %u x %u texture",
                viewport.m_left, viewport.m_bottom, viewport.m_width, viewport.m_height, texture->getWidth(),
                texture->getHeight());
        return 0;
    }
    vqe_image_t image = readCVPixelBuffer(manager, texture, vp);
    if (!image.data) image = readPixels(manager, texture, vp, 1.0f);
    if (!image.data) return 0;
    addImage(key, image);
    return 1;
}

int32_t ImageCapturer::captureBitmap(const std::string& key, const unsigned char* pixels, int32_t width,
                                     int32_t height, int32_t format) {
    if (key.empty() || !pixels || format != VQE_PIXEL_FORMAT_RGBA) return 0;
    unsigned char* copy = allocPixels(width, height, 4);
    if (!copy) {
        VQE_LOG(6, "ImageCapturer::captureBitmap refused %d x %d", width, height);
        return 0;
    }
    std::memcpy(copy, pixels, static_cast<size_t>(width) * height * 4);
    addImage(key, vqe_image_t{copy, width, height, width * 4, VQE_PIXEL_FORMAT_RGBA, 0});
    return 1;
}

void ImageCapturer::addImage(const std::string& key, const vqe_image_t& image) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_images.find(key);
        if (it != m_images.end()) {
            std::free(it->second.data);
            it->second = image;
        } else {
            m_images.emplace(key, image);
        }
    }
    VRC::MessageCenter::postMessage(kImageCapturedMessage, 0, 0, key.c_str());
}

void ImageCapturer::getCapturedImageWithKey(const char* key, vqe_image_t** out) {
    if (!out) return;
    *out = nullptr;
    if (!key) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_images.find(key);
    if (it == m_images.end()) return;
    auto* record = static_cast<vqe_image_t*>(std::malloc(sizeof(vqe_image_t)));
    if (!record) return;
    *record = it->second;
    m_images.erase(it);
    *out = record;
}

void ImageCapturer::clearAllCapturedImages() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : m_images) std::free(entry.second.data);
    m_images.clear();
}

size_t ImageCapturer::capturedImageCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_images.size();
}

vqe_image_t ImageCapturer::readCVPixelBuffer(RenderManager* manager, VRC::Texture* texture,
                                             const VRC::Viewport& viewport) {
    const int32_t order = getCVPixelFormat(texture);
    platform::cv::PixelBuffer* buffer = texture ? texture->getNativeBuffer() : nullptr;
    if (order < 0 || !buffer || !viewport.isValid()) return emptyImage();
    // Pending GPU work into the buffer lands before the CPU reads it.
    if (manager && manager->getRenderEngine() && manager->getRenderEngine()->getRenderDevice())
        manager->getRenderEngine()->getRenderDevice()->flush();
    if (buffer->lock(platform::cv::kLockReadOnly) != platform::cv::kStatusSuccess) return emptyImage();
    const auto* base = static_cast<const unsigned char*>(buffer->baseAddress());
    const size_t bytesPerRow = buffer->bytesPerRow();
    const int64_t rows = static_cast<int64_t>(buffer->height()) + static_cast<int64_t>(buffer->extendedPixels().bottom);
    const int64_t firstRow = rows - viewport.m_bottom - static_cast<int64_t>(viewport.m_height);
    const size_t rowBytes = static_cast<size_t>(viewport.m_width) * 4;
    const size_t column = static_cast<size_t>(viewport.m_left) * 4;
    unsigned char* pixels = nullptr;
    // The viewport must lie inside the buffer's rows.
    if (base && firstRow >= 0 && viewport.m_left >= 0 && column + rowBytes <= bytesPerRow)
        pixels = allocPixels(viewport.m_width, viewport.m_height, 4);
    if (pixels) {
        for (unsigned y = 0; y < viewport.m_height; ++y)
            std::memcpy(pixels + rowBytes * y, base + bytesPerRow * static_cast<size_t>(firstRow + y) + column,
                        rowBytes);
    }
    buffer->unlock(platform::cv::kLockReadOnly);
    if (!pixels) return emptyImage();
    return vqe_image_t{pixels, static_cast<int32_t>(viewport.m_width), static_cast<int32_t>(viewport.m_height),
                       static_cast<int32_t>(rowBytes), order, 0};
}

namespace {

// Reads the viewport (in the texture scaled by 1 / scale; origin at the
// bottom left) as RGBA into `out` (viewport width x height x 4 bytes); false
// when nothing could be read.
bool readPixelsInto(RenderManager* manager, VRC::Texture* texture, const VRC::Viewport& viewport, float scale,
                    unsigned char* out) {
    if (!manager || !texture || !(scale > 0.0f) || !viewport.isValid() || !texture->isValid()) return false;
    VRC::RenderEngine* engine = manager->getRenderEngine();
    VRC::RenderDevice* device = engine ? engine->getRenderDevice() : nullptr;
    if (!device) return false;
    const unsigned scaledW = static_cast<unsigned>(texture->getWidth() / scale);
    const unsigned scaledH = static_cast<unsigned>(texture->getHeight() / scale);
    if (viewport.m_left < 0 || viewport.m_bottom < 0 ||
        static_cast<uint64_t>(viewport.m_left) + viewport.m_width > scaledW ||
        static_cast<uint64_t>(viewport.m_bottom) + viewport.m_height > scaledH)
        return false;
    const int flippedY = static_cast<int>(scaledH) - viewport.m_bottom - static_cast<int>(viewport.m_height);
    const VRC::Viewport region(viewport.m_left, flippedY, viewport.m_width, viewport.m_height);
    if (std::fabs(scale - 1.0f) <= 0.00001f) {
        // At scale 1 the scaling pass would copy the texture as it is: read it directly.
        device->readPixels(region, VRC::PF_RGBA8, out, texture);
        return true;
    }
    RenderUtils* utils = manager->getRenderUtils();
    return utils && utils->scaleTexture(texture->getTextureId(), VRC::Viewport(0, 0, scaledW, scaledH)) == 0 &&
           utils->getTexBuffer(VRC::PF_RGBA8, out, static_cast<size_t>(viewport.m_width) * viewport.m_height * 4,
                               region) == 0;
}

}  // namespace

vqe_image_t ImageCapturer::readPixels(RenderManager* manager, VRC::Texture* texture, const VRC::Viewport& viewport,
                                      float scale) {
    unsigned char* pixels = allocPixels(viewport.m_width, viewport.m_height, 4);
    if (!pixels) return emptyImage();
    if (!readPixelsInto(manager, texture, viewport, scale, pixels)) {
        std::free(pixels);
        return emptyImage();
    }
    return vqe_image_t{pixels, static_cast<int32_t>(viewport.m_width), static_cast<int32_t>(viewport.m_height),
                       static_cast<int32_t>(viewport.m_width * 4), VQE_PIXEL_FORMAT_RGBA, 0};
}

vqe_image_t ImageCapturer::readTexBuffer(RenderManager* manager, VRC::Texture* texture, int32_t format, float scale,
                                         const VRC::Viewport& viewport) {
    if (!(scale > 0.0f) || !manager || !texture || texture->getPixelFormat() != VRC::PF_RGBA8) return emptyImage();
    if (format < VQE_PIXEL_FORMAT_RGBA || format > VQE_PIXEL_FORMAT_GRAY) {
        VQE_LOG(6, "ImageCapturer::readTexBuffer pixelFormat %d is not support", format);
        return emptyImage();
    }
    const VRC::Viewport vp =
        viewport.isValid() ? viewport
                           : VRC::Viewport(0, 0, static_cast<unsigned>(texture->getWidth() / scale),
                                           static_cast<unsigned>(texture->getHeight() / scale));
    const bool unitScale = std::fabs(scale - 1.0f) <= 0.00001f;
    // RGBA and RGB take the native buffer only when it is in RGBA order.
    const bool rgbaOrder = format == VQE_PIXEL_FORMAT_RGBA || format == VQE_PIXEL_FORMAT_RGB;
    vqe_image_t read = emptyImage();
    if (unitScale && (!rgbaOrder || getCVPixelFormat(texture) == VQE_PIXEL_FORMAT_RGBA))
        read = readCVPixelBuffer(manager, texture, vp);
    if (read.data) return convertRead(read, format, true);
    if (format == VQE_PIXEL_FORMAT_RGBA) return readPixels(manager, texture, vp, scale);
    // A read that is converted afterwards lands in this thread's scratch
    // buffer, so only the result is allocated per call.
    thread_local std::vector<unsigned char> scratch;
    const size_t bytes = static_cast<size_t>(vp.m_width) * vp.m_height * 4;
    if (bytes == 0 || bytes > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return emptyImage();
    scratch.resize(bytes);
    if (!readPixelsInto(manager, texture, vp, scale, scratch.data())) return emptyImage();
    read = vqe_image_t{scratch.data(), static_cast<int32_t>(vp.m_width), static_cast<int32_t>(vp.m_height),
                       static_cast<int32_t>(vp.m_width * 4), VQE_PIXEL_FORMAT_RGBA, 0};
    return convertRead(read, format, false);
}

}  // namespace VQE
