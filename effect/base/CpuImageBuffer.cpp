#include "effect/base/CpuImageBuffer.h"

#include <cstdlib>

namespace VQE {

CpuImageBuffer::~CpuImageBuffer() {
    if (ownsData) std::free(data);
}

LustrinEngine::SharePtr<CpuImageBuffer> CpuImageBuffer::createOwned(int width, int height, int bytesPerPixel,
                                                                    int pixelFormat) {
    if (width <= 0 || height <= 0 || bytesPerPixel <= 0) return nullptr;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bytesPerPixel);
    auto* pixels = static_cast<uint8_t*>(std::calloc(bytes, 1));
    if (!pixels) return nullptr;
    LustrinEngine::SharePtr<CpuImageBuffer> buffer(new CpuImageBuffer());
    buffer->width = width;
    buffer->height = height;
    buffer->pixelFormat = pixelFormat;
    buffer->data = pixels;
    buffer->ownsData = true;
    return buffer;
}

LustrinEngine::SharePtr<CpuImageBuffer> CpuImageBuffer::wrap(uint8_t* data, int width, int height, int pixelFormat) {
    LustrinEngine::SharePtr<CpuImageBuffer> buffer(new CpuImageBuffer());
    buffer->width = width;
    buffer->height = height;
    buffer->pixelFormat = pixelFormat;
    buffer->data = data;
    return buffer;
}

}  // namespace VQE
