#include "scene_engine/Runtime/Engine/AssetModule/CompressedImageUtil.h"

#include <cstring>

#include "foundation/Files/Archive.h"
#include "foundation/log/LELogSystem.h"
#include "render_core/util/image/DecodeBudget.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"

namespace LustrinEngine {

namespace {

constexpr int64_t kHeaderSize = 16;
constexpr char kMagic[6] = {'P', 'K', 'M', ' ', '2', '0'};
constexpr uint16_t kEtc2Rgba = 3;

uint16_t bigEndian16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

void putBigEndian16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

}  // namespace

bool CompressedImageUtil::isPKM(Archive* archive) {
    if (!archive) return false;
    const int64_t position = archive->Tell();
    if (position < 0 || archive->Size() - position < int64_t(sizeof kMagic)) return false;
    char head[sizeof kMagic];
    const bool read = archive->Serialize(head, sizeof head);
    archive->Seek(position);
    return read && std::memcmp(head, kMagic, sizeof kMagic) == 0;
}

bool CompressedImageUtil::DecodePKM(Image* image, Archive* archive) {
    if (!image || !archive || !isPKM(archive)) return false;
    const int64_t size = archive->Size();
    if (size <= kHeaderSize) return false;
    uint8_t header[kHeaderSize];
    if (!archive->Seek(0) || !archive->Serialize(header, kHeaderSize)) return false;
    const uint16_t format = bigEndian16(header + 6);
    if (format != kEtc2Rgba) {
        LE_LOGD("CompressedImage::initWithFileData error: pixelFormat: %d not support.", int(format));
        return false;
    }
    const int width = bigEndian16(header + 8), height = bigEndian16(header + 10);
    if (!VRC::withinDecodeBudget(width, height)) {
        LE_LOGE("CompressedImageUtil::DecodePKM: %d x %d is refused", width, height);
        return false;
    }
    // Every 4 x 4 block of 16 bytes must be there: a short file would be read past its end on upload.
    const int64_t needed = int64_t((width + 3) / 4) * ((height + 3) / 4) * 16;
    const int64_t dataSize = size - kHeaderSize;
    if (dataSize < needed) {
        LE_LOGE("CompressedImageUtil::DecodePKM: %d x %d needs %lld bytes, the file has %lld", width, height,
                static_cast<long long>(needed), static_cast<long long>(dataSize));
        return false;
    }
    std::vector<uint8_t> data(static_cast<size_t>(dataSize));
    if (!archive->Serialize(data.data(), dataSize)) return false;
    return image->loadCompressed(data.data(), dataSize, width, height, 1, LTGPixelFormat::ETC2_RGBA8Unorm,
                                 LTGDataType::U8norm);
}

bool CompressedImageUtil::EncodePKM(Image* image, Archive* archive) {
    if (!image || !archive) return false;
    if (image->getFormat() != LTGPixelFormat::ETC2_RGBA8Unorm) {
        LE_LOGD("Image EncodePKM: pixelFormat: %d not support.", int(image->getFormat()));
        return false;
    }
    uint8_t header[kHeaderSize];
    std::memcpy(header, kMagic, sizeof kMagic);
    putBigEndian16(header + 6, kEtc2Rgba);
    putBigEndian16(header + 8, uint16_t(image->getWidth()));
    putBigEndian16(header + 10, uint16_t(image->getHeight()));
    putBigEndian16(header + 12, uint16_t(image->getWidth()));
    putBigEndian16(header + 14, uint16_t(image->getHeight()));
    const uint32_t dataSize = image->getDataSizeOfMipmap(0);
    if (!archive->Serialize(header, kHeaderSize)) return false;
    return dataSize == 0 || archive->Serialize(const_cast<void*>(image->getData(0)), dataSize);
}

}  // namespace LustrinEngine
