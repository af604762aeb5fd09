#include "scene_engine/Runtime/Engine/AssetModule/CompressedImageUtil.h"

#include <cstring>

#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/AssetModule/ArchiveBytes.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"

namespace LustrinEngine {

namespace {

constexpr size_t kHeaderSize = 16;

uint16_t bigEndian16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

bool hasPkmHeader(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= kHeaderSize && std::memcmp(bytes.data(), "PKM ", 4) == 0 &&
           (std::memcmp(bytes.data() + 4, "10", 2) == 0 || std::memcmp(bytes.data() + 4, "20", 2) == 0);
}

struct PkmKind {
    LTGPixelFormat format;
    int blockBytes;  // per 4 x 4 block
};

// The data types of the header, by number; 2 is unused.
bool pkmKind(uint16_t type, PkmKind* kind) {
    switch (type) {
        case 0: *kind = {LTGPixelFormat::ETC1_RGB8Unorm, 8}; return true;
        case 1: *kind = {LTGPixelFormat::ETC2_RGB8Unorm, 8}; return true;
        case 3: *kind = {LTGPixelFormat::ETC2_RGBA8Unorm, 16}; return true;
        case 4: *kind = {LTGPixelFormat::ETC2_RGB8A1Unorm, 8}; return true;
        case 5: *kind = {LTGPixelFormat::EAC_R11Unorm, 8}; return true;
        case 6: *kind = {LTGPixelFormat::EAC_RG11Unorm, 16}; return true;
        case 7: *kind = {LTGPixelFormat::EAC_R11Snorm, 8}; return true;
        case 8: *kind = {LTGPixelFormat::EAC_RG11Snorm, 16}; return true;
        default: return false;
    }
}

}  // namespace

bool CompressedImageUtil::isPKM(Archive* reader) {
    std::vector<uint8_t> bytes;
    return readArchiveBytes(reader, bytes) && hasPkmHeader(bytes);
}

bool CompressedImageUtil::DecodePKM(Image* image, Archive* reader) {
    if (!image) return false;
    std::vector<uint8_t> bytes;
    if (!readArchiveBytes(reader, bytes) || !hasPkmHeader(bytes)) {
        LE_LOGE("CompressedImageUtil::DecodePKM: not a PKM file");
        return false;
    }
    const uint8_t* h = bytes.data();
    PkmKind kind;
    if (!pkmKind(bigEndian16(h + 6), &kind)) {
        LE_LOGE("CompressedImageUtil::DecodePKM: unknown data type %d", bigEndian16(h + 6));
        return false;
    }
    // The padded size gives the blocks; the original size is the picture's.
    const int paddedWidth = bigEndian16(h + 8), paddedHeight = bigEndian16(h + 10);
    const int width = bigEndian16(h + 12), height = bigEndian16(h + 14);
    const int64_t dataSize = int64_t((paddedWidth + 3) / 4) * ((paddedHeight + 3) / 4) * kind.blockBytes;
    if (width > paddedWidth || height > paddedHeight || dataSize > int64_t(bytes.size() - kHeaderSize)) {
        LE_LOGE("CompressedImageUtil::DecodePKM: %d x %d needs %lld bytes, the file has %zu", width, height,
                static_cast<long long>(dataSize), bytes.size() - kHeaderSize);
        return false;
    }
    return image->loadCompressed(h + kHeaderSize, dataSize, width, height, 1, kind.format, LTGDataType::U8norm);
}

}  // namespace LustrinEngine
