#include "algorithm_graph/Base/ZaskBuffer.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "algorithm_graph/Base/blit/LEBlitter.h"
#include "algorithm_graph/Base/blit/LECommandEncoder.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

namespace {

uint32_t bytesPerPixelOf(LEPixelFormat format) {
    switch (static_cast<int32_t>(format)) {
        case 0:
        case 1:
        case 4:
            return 4;
        case 2:
        case 3:
            return 3;
        default:
            return 1;
    }
}

}  // namespace

ZaskBuffer::ZaskBuffer(AlgorithmResultType type) : m_type(type) {
    if (type == RESULT_INVALID) ZASK_ASSERT_LINE("type != AlgorithmResultType::INVALID");
}

ZaskMidBuffer::ZaskMidBuffer(AlgorithmResultType type) : m_type(type) {
    if (type == RESULT_INVALID) ZASK_ASSERT_LINE("type != AlgorithmResultType::INVALID");
}

uint64_t ZaskBaseImage::getBytesPerRow() const {
    const uint64_t align = m_align;
    return (uint64_t(m_width) * m_bytesPerPixel + align - 1) & ~(align - 1);
}

uint64_t ZaskBaseImage::getSize() const {
    const uint64_t row = getBytesPerRow();
    if (m_height != 0 && row > std::numeric_limits<uint64_t>::max() / m_height)
        return std::numeric_limits<uint64_t>::max();
    return uint64_t(m_height) * row;
}

void ZaskBaseImage::setWidth(uint32_t width) { assign(m_width, width); }
void ZaskBaseImage::setHeight(uint32_t height) { assign(m_height, height); }
void ZaskBaseImage::setRotateMode(LERotateMode mode) { assign(m_rotateMode, mode); }
void ZaskBaseImage::setFlipMode(LEFlipMode mode) { assign(m_flipMode, mode); }
void ZaskBaseImage::setXScale(float scale) { assign(m_xScale, scale); }
void ZaskBaseImage::setYScale(float scale) { assign(m_yScale, scale); }

void ZaskBaseImage::setAlign(uint32_t align) {
    // The row formula masks with align - 1, which is only right for a power of two.
    uint32_t value = 1;
    while (value < align && value < (1u << 31)) value <<= 1;
    assign(m_align, value);
}

void ZaskBaseImage::setPixelFormat(LEPixelFormat format) {
    if (format == m_pixelFormat) return;
    m_pixelFormat = format;
    m_bytesPerPixel = bytesPerPixelOf(format);
    setDirtyFlag();
}

void ZaskImage::freeData() {
    if (m_data && m_ownsMemory) {
        std::free(m_data);
        m_ownsMemory = false;
    }
    m_data = nullptr;
}

void ZaskImage::setData(void* data) {
    freeData();
    m_data = data;
}

void ZaskImage::genData() {
    freeData();
    m_ownsMemory = true;
    const uint64_t size = getSize();
    // No allocator serves more than the largest object the address space can
    // hold; asking for it anyway only fails later (or aborts under sanitizers).
    const uint64_t largest = static_cast<uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
    if (size <= largest) m_data = std::calloc(1, size == 0 ? 1 : size_t(size));
    if (!m_data) {
        m_ownsMemory = false;
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "ZaskImage::genData failed = %llu\n",
                static_cast<unsigned long long>(size));
    }
}

namespace {

void copyDescription(LustrinEngine::SharePtr<ZaskBaseImage>& target, const ZaskBaseImage& image, uint32_t align) {
    if (!target) target = LustrinEngine::makeShare<ZaskBaseImage>(image.getType());
    target->setWidth(image.getWidth());
    target->setHeight(image.getHeight());
    target->setPixelFormat(image.getPixelFormat());
    target->setAlign(align);
    target->setRotateMode(image.getRotateMode());
    target->setFlipMode(image.getFlipMode());
    target->clearDirty();
}

}  // namespace

void ZaskBlitImage::setSrcImage(const ZaskBaseImage* image) {
    if (!image) {
        ZASK_ASSERT_LINE("image");
        return;
    }
    copyDescription(m_srcImage, *image, image->getAlign());
}

void ZaskBlitImage::setSrcImage(const ZaskBaseImage* image, uint32_t align) {
    if (!image) {
        ZASK_ASSERT_LINE("image");
        return;
    }
    copyDescription(m_srcImage, *image, align);
}

void ZaskBlitTexture::setSrcImage(const ZaskBaseImage* image) {
    if (!image) {
        ZASK_ASSERT_LINE("image");
        return;
    }
    copyDescription(m_srcImage, *image, image->getAlign());
}

void ZaskGanImage::setMatrix(const float* matrix) {
    if (matrix) std::memcpy(m_matrix, matrix, sizeof(m_matrix));
}

void ZaskTexture::setTexture(_LETexture* texture, const std::shared_ptr<LEBlitter>& blitter) {
    if (texture != m_texture && m_texture && m_blitter) m_blitter->destroyTexture(m_texture);
    m_blitter = blitter;
    m_texture = texture;
}

ZaskTexture::~ZaskTexture() { setTexture(nullptr, nullptr); }

}  // namespace Zask
