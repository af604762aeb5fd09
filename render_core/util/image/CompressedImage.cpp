#include <cstdlib>
#include <cstring>

#include "foundation/log/VQELog.h"
#include "render_core/util/image/Image.h"

namespace VRC {

namespace {

constexpr int kHeaderSize = 16;
constexpr int kTypeEtc2Rgba8 = 3;  // ETC2 RGBA8 with EAC alpha
constexpr int kBlockBytes = 16;    // one 4x4 block of that type

int readBigEndian16(const unsigned char* p) { return (p[0] << 8) | p[1]; }

}  // namespace

bool CompressedImage::initWithFileData(const unsigned char* data, int size) {
    if (m_data) reset();
    if (!data || size < 1) {
        VQE_LOGE("CompressedImage::initWithFileData error: file buffer is null.");
        return false;
    }
    if (size < kHeaderSize) {
        VQE_LOGE("CompressedImage::initWithFileData error: file buffer is error.");
        return false;
    }
    m_bytePerPixel = 1;
    if (readBigEndian16(data + 6) != kTypeEtc2Rgba8) {
        VQE_LOGE("CompressedImage::initWithFileData error: pixelFormat: %d not support.", data[6] | (data[7] << 8));
        return false;
    }
    m_pixelFormat = PF_ETC2_RGBA8;
    if (size == kHeaderSize) {
        VQE_LOGE("CompressedImage::initWithFileData error: file buffer is error 1.");
        return false;
    }
    const int width = readBigEndian16(data + 8);
    const int height = readBigEndian16(data + 10);
    // The blocks the header promises must all be there: uploading a shorter
    // payload would read past the buffer.
    const long long needed = static_cast<long long>((width + 3) / 4) * ((height + 3) / 4) * kBlockBytes;
    const int payload = size - kHeaderSize;
    if (width == 0 || height == 0 || payload < needed) {
        VQE_LOGE("CompressedImage::initWithFileData error: %dx%d needs %lld bytes of blocks, the file has %d.",
                 width, height, needed, payload);
        return false;
    }
    auto* copy = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(payload)));
    if (!copy) {
        VQE_LOGE("CompressedImage::initWithFileData error: file buffer is error.");
        return false;
    }
    std::memcpy(copy, data + kHeaderSize, static_cast<size_t>(payload));
    m_width = width;
    m_height = height;
    setData(copy, payload, &std::free);
    return true;
}

}  // namespace VRC
