#include "render_core/util/gif_movie/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace VRC {

namespace {

Color4Byte* allocatePixels(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (count > SIZE_MAX / sizeof(Color4Byte)) return nullptr;
    return new (std::nothrow) Color4Byte[static_cast<size_t>(count)];
}

}  // namespace

Bitmap::Bitmap(int width, int height) { allocateBuffer(width, height); }

Bitmap::Bitmap(const Bitmap& other) { *this = other; }

Bitmap& Bitmap::operator=(const Bitmap& other) {
    if (this == &other || !other.isValid()) return *this;
    if (m_width != other.m_width || m_height != other.m_height || !m_pixels) {
        if (!allocateBuffer(other.m_width, other.m_height)) return *this;
    }
    std::memcpy(m_pixels, other.m_pixels, static_cast<size_t>(other.getPixelLength()) * sizeof(Color4Byte));
    return *this;
}

Bitmap::~Bitmap() { releaseBuffer(); }

bool Bitmap::allocateBuffer(int width, int height) {
    Color4Byte* pixels = allocatePixels(width, height);
    if (!pixels) return false;
    delete[] m_pixels;
    m_pixels = pixels;
    m_width = width;
    m_height = height;
    return true;
}

void Bitmap::clear(const Color4Byte& colour) {
    if (!isValid()) return;
    std::fill(m_pixels, m_pixels + getPixelLength(), colour);
}

void Bitmap::swapBuffer(Bitmap* other) {
    if (!other) return;
    std::swap(m_width, other->m_width);
    std::swap(m_height, other->m_height);
    std::swap(m_pixels, other->m_pixels);
}

void Bitmap::releaseBuffer() {
    delete[] m_pixels;
    m_pixels = nullptr;
    m_width = 0;
    m_height = 0;
}

ImageFrame::ImageFrame(const ImageFrame& other) { *this = other; }

ImageFrame& ImageFrame::operator=(const ImageFrame& other) {
    if (this == &other) return *this;
    m_delay = other.m_delay;
    m_index = other.m_index;
    setBitmap(other.m_bitmap ? new (std::nothrow) Bitmap(*other.m_bitmap) : nullptr);
    return *this;
}

ImageFrame::~ImageFrame() { delete m_bitmap; }

Color4Byte* ImageFrame::getColorBuffer() { return m_bitmap ? m_bitmap->getBuffer() : nullptr; }
const Color4Byte* ImageFrame::getColorBuffer() const { return m_bitmap ? m_bitmap->getBuffer() : nullptr; }

void ImageFrame::releaseData() {
    delete m_bitmap;
    m_bitmap = nullptr;
    m_delay = -1;
    m_index = 0xFFFF;
}

void ImageFrame::setBitmap(Bitmap* bitmap) {
    if (bitmap == m_bitmap) return;
    delete m_bitmap;
    m_bitmap = bitmap;
}

void ImageFrameBundle::releaseData() {
    m_frames.clear();
    m_duration = 0;
}

void ImageFrameBundle::reset(uint16_t count) {
    m_frames.clear();
    m_frames.resize(count);
    m_duration = 0;
}

}  // namespace VRC
