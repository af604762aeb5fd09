#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/Files/FileUtils.h"
#include "foundation/Files/MemoryReader.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/AssetModule/CompressedImageUtil.h"
#include "scene_engine/Runtime/Engine/AssetModule/PngUtil.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"

namespace LustrinEngine {

namespace {

struct EnumName {
    const char* name;
    int value;
};

// The device's formats 0 to 203 by name; 122 has none, and the video layouts
// from 204 on are the device's alone.
const EnumName kPixelFormatNames[] = {
    {"Invalid", 0}, {"A8Unorm", 1}, {"L8Unorm", 2}, {"LA8Unorm", 3}, {"GR4Unorm", 4}, {"ABGR4Unorm", 5},
    {"ARGB4Unorm", 6}, {"RGBA4Unorm", 7}, {"BGRA4Unorm", 8}, {"B5G6R5Unorm", 9}, {"R5G6B5Unorm", 10},
    {"A1BGR5Unorm", 11}, {"A1RGB5Unorm", 12}, {"RGB5A1Unorm", 13}, {"BGR5A1Unorm", 14}, {"R8Unorm", 15},
    {"R8Snorm", 16}, {"R8Uscaleld", 17}, {"R8Sscaled", 18}, {"R8Uint", 19}, {"R8Sint", 20}, {"R8_sRGB", 21},
    {"RG8Unorm", 22}, {"RG8Snorm", 23}, {"RG8Uscaled", 24}, {"RG8Sscaled", 25}, {"RG8Uint", 26}, {"RG8Sint", 27},
    {"RG8_sRGB", 28}, {"RGB8Unorm", 29}, {"RGB8Snorm", 30}, {"RGB8Uscaled", 31}, {"RGB8Sscaled", 32},
    {"RGB8Uint", 33}, {"RGB8Sint", 34}, {"RGB8_sRGB", 35}, {"BGR8Unorm", 36}, {"BGR8Snorm", 37}, {"BGR8Uscaled", 38},
    {"BGR8Sscaled", 39}, {"BGR8Uint", 40}, {"BGR8Sint", 41}, {"BGR8_sRGB", 42}, {"RGBA8Unorm", 43},
    {"RGBA8Snorm", 44}, {"RGBA8Uscaled", 45}, {"RGBA8Sscaled", 46}, {"RGBA8Uint", 47}, {"RGBA8Sint", 48},
    {"RGBA8_sRGB", 49}, {"BGRA8Unorm", 50}, {"BGRA8Snorm", 51}, {"BGRA8Uscaled", 52}, {"BGRA8Sscaled", 53},
    {"BGRA8Uint", 54}, {"BGRA8Sint", 55}, {"BGRA8_sRGB", 56}, {"ABGR8Unorm", 57}, {"ABGR8Snorm", 58},
    {"ABGR8Uscaled", 59}, {"ABGR8Sscaled", 60}, {"ABGR8Uint", 61}, {"ABGR8Sint", 62}, {"ABGR8_sRGB", 63},
    {"BGR10A2Unorm", 64}, {"BGR10A2Snorm", 65}, {"BGR10A2Uscaled", 66}, {"BGR10A2Sscaled", 67}, {"BGR10A2Uint", 68},
    {"BGR10A2Sint", 69}, {"RGB10A2Unorm", 70}, {"RGB10A2Snorm", 71}, {"RGB10A2Uscaled", 72}, {"RGB10A2Sscaled", 73},
    {"RGB10A2Uint", 74}, {"RGB10A2Sint", 75}, {"R16Unorm", 76}, {"R16Snorm", 77}, {"R16Uscaleld", 78},
    {"R16Sscaled", 79}, {"R16Uint", 80}, {"R16Sint", 81}, {"R16Sfloat", 82}, {"RG16Unorm", 83}, {"RG16Snorm", 84},
    {"RG16Uscaled", 85}, {"RG16Sscaled", 86}, {"RG16Uint", 87}, {"RG16Sint", 88}, {"RG16Sfloat", 89},
    {"RGB16Unorm", 90}, {"RGB16Snorm", 91}, {"RGB16Uscaled", 92}, {"RGB16Sscaled", 93}, {"RGB16Uint", 94},
    {"RGB16Sint", 95}, {"RGB16Sfloat", 96}, {"RGBA16Unorm", 97}, {"RGBA16Snorm", 98}, {"RGBA16Uscaled", 99},
    {"RGBA16Sscaled", 100}, {"RGBA16Uint", 101}, {"RGBA16Sint", 102}, {"RGBA16Sfloat", 103}, {"R32Uint", 104},
    {"R32Sint", 105}, {"R32Sfloat", 106}, {"RG32Uint", 107}, {"RG32Sint", 108}, {"RG32Sfloat", 109},
    {"RGB32Uint", 110}, {"RGB32Sint", 111}, {"RGB32Sfloat", 112}, {"RGBA32Uint", 113}, {"RGBA32Sint", 114},
    {"RGBA32Sfloat", 115}, {"R64Uint", 116}, {"R64Sint", 117}, {"R64Sfloat", 118}, {"RG64Uint", 119},
    {"RG64Sint", 120}, {"RG64Sfloat", 121}, {"RGB64Sint", 123}, {"RGB64Sfloat", 124}, {"RGBA64Uint", 125},
    {"RGBA64Sint", 126}, {"RGBA64Sfloat", 127}, {"RG11B10Ufloat", 128}, {"RGB9E5Ufloat", 129}, {"D16Unorm", 130},
    {"D24X8Unorm", 131}, {"D32Sfloat", 132}, {"S8Uint", 133}, {"D16UnormS8Uint", 134}, {"D24UnormS8Uint", 135},
    {"D32SfloatS8Uint", 136}, {"BC1_RGBUnorm", 137}, {"BC1_RGB_sRGB", 138}, {"BC1_RGBAUnorm", 139},
    {"BC1_RGBA_sRGB", 140}, {"BC2_RGBAUnorm", 141}, {"BC2_RGBA_sRGB", 142}, {"BC3_RGBAUnorm", 143},
    {"BC3_RGBA_sRGB", 144}, {"BC4_RUnorm", 145}, {"BC4_RSnorm", 146}, {"BC5_RGUnorm", 147}, {"BC5_RGSnorm", 148},
    {"BC6H_RGBUfloat", 149}, {"BC6H_RGBSfloat", 150}, {"BC7_RGBAUnorm", 151}, {"BC7_RGBAUnorm_sRGB", 152},
    {"ETC1_RGB8Unorm", 153}, {"ETC2_RGB8Unorm", 154}, {"ETC2_RGB8_sRGB", 155}, {"ETC2_RGB8A1Unorm", 156},
    {"ETC2_RGB8A1_sRGB", 157}, {"ETC2_RGBA8Unorm", 158}, {"ETC2_RGBA8_sRGB", 159}, {"EAC_R11Unorm", 160},
    {"EAC_R11Snorm", 161}, {"EAC_RG11Unorm", 162}, {"EAC_RG11Snorm", 163}, {"ASTC_4x4_LDR", 164},
    {"ASTC_4x4_sRGB", 165}, {"ASTC_5x4_LDR", 166}, {"ASTC_5x4_sRGB", 167}, {"ASTC_5x5_LDR", 168},
    {"ASTC_5x5_sRGB", 169}, {"ASTC_6x5_LDR", 170}, {"ASTC_6x5_sRGB", 171}, {"ASTC_6x6_LDR", 172},
    {"ASTC_6x6_sRGB", 173}, {"ASTC_8x5_LDR", 174}, {"ASTC_8x5_sRGB", 175}, {"ASTC_8x6_LDR", 176},
    {"ASTC_8x6_sRGB", 177}, {"ASTC_8x8_LDR", 178}, {"ASTC_8x8_sRGB", 179}, {"ASTC_10x5_LDR", 180},
    {"ASTC_10x5_sRGB", 181}, {"ASTC_10x6_LDR", 182}, {"ASTC_10x6_sRGB", 183}, {"ASTC_10x8_LDR", 184},
    {"ASTC_10x8_sRGB", 185}, {"ASTC_10x10_LDR", 186}, {"ASTC_10x10_sRGB", 187}, {"ASTC_12x10_LDR", 188},
    {"ASTC_12x10_sRGB", 189}, {"ASTC_12x12_LDR", 190}, {"ASTC_12x12_sRGB", 191}, {"PVRTC1_RGB_2BPP", 192},
    {"PVRTC1_RGB_4BPP", 193}, {"PVRTC1_RGBA_2BPP", 194}, {"PVRTC1_RGBA_4BPP", 195}, {"PVRTC2_RGBA_2BPP", 196},
    {"PVRTC2_RGBA_4BPP", 197}, {"PVRTC1_RGB_2BPP_sRGB", 198}, {"PVRTC1_RGB_4BPP_sRGB", 199},
    {"PVRTC1_RGBA_2BPP_sRGB", 200}, {"PVRTC1_RGBA_4BPP_sRGB", 201}, {"PVRTC2_RGBA_2BPP_sRGB", 202},
    {"PVRTC2_RGBA_4BPP_sRGB", 203},
};

const EnumName kDataTypeNames[] = {
    {"Invalid", 0}, {"U8norm", 1}, {"S8norm", 2}, {"U8", 3},    {"S8", 4},    {"U16norm", 5}, {"S16norm", 6},
    {"U16", 7},     {"S16", 8},    {"U32", 9},    {"S32", 10}, {"F16", 11}, {"F32", 12},
};

// Widest the adopting load takes without a note in the log: one 720p RGBA frame.
constexpr int64_t kQuietAdoptBytes = int64_t(1280) * 720 * 4;

}  // namespace

class PixelFormatRTTI : public RTTIType<LTGPixelFormat, LTGPixelFormat, PixelFormatRTTI> {
public:
    PixelFormatRTTI() : RTTIType(Name("PixelFormat"), Name("LTGPixelFormat")) { m_kind = RTTI_KIND_ENUM; }
    Variant createInstance() override { return Variant(); }
    void bind() override {
        for (const EnumName& e : kPixelFormatNames) addEnum(e.name, e.value);
    }
};
RTTI* _RTTIOf(const LTGPixelFormat*) { return PixelFormatRTTI::instance("PixelFormat"); }

class DataTypeRTTI : public RTTIType<LTGDataType, LTGDataType, DataTypeRTTI> {
public:
    DataTypeRTTI() : RTTIType(Name("DataType"), Name("LTGDataType")) { m_kind = RTTI_KIND_ENUM; }
    Variant createInstance() override { return Variant(); }
    void bind() override {
        for (const EnumName& e : kDataTypeNames) addEnum(e.name, e.value);
    }
};
RTTI* _RTTIOf(const LTGDataType*) { return DataTypeRTTI::instance("DataType"); }

LTG_CLASS_RTTI(Image, Object, "Image", "LustrinEngine::Image",
               Property::bind("width", &Image::getWidth, &Image::setWidth, 2);
               Property::bind("height", &Image::getHeight, &Image::setHeight, 2);
               Property::bind("format", &Image::getFormat, &Image::setFormat, 2);
               Property::bind("dataType", &Image::getDataType, &Image::setDataType, 2);
               Property::bind("alphaPermul", &Image::getInnerAlphaPremul, &Image::initInnerAlphaPremul, 1);
               Property::bind("outerAlphaPermul", &Image::getOuterAlphaPremul, &Image::initOuterAlphaPremul, 1);
               Property::bind("origData", &Image::getOuterData, &Image::setOuterData, 1);)

Image::Image(int width, int height, LTGPixelFormat pixelFormat, int depth, LTGDataType dataType, bool alphaPremultiplied)
    : m_width(width), m_height(height), m_depth(depth), m_format(pixelFormat), m_dataType(dataType),
      m_innerAlphaPremul(alphaPremultiplied) {
    LE_ASSERT_RETURN(!isCompressed(pixelFormat));
    const int64_t size = checkedSize(width, height, 1, getPixelFormatSize(pixelFormat));
    if (size <= 0) return;
    m_data = std::calloc(size_t(size), 1);
    if (m_data) m_dataSize = uint32_t(size);
}

Image::~Image() {
    freeLevels();
    freePixels();
}

int64_t Image::checkedSize(int width, int height, int depth, int64_t bytesPerPixel) const {
    if (width < 0 || height < 0 || depth < 0) {
        LE_LOGE("Image: negative size %d x %d x %d refused", width, height, depth);
        return -1;
    }
    const int64_t size = int64_t(width) * height * depth * bytesPerPixel;
    if (size > kMaxDataSize) {
        LE_LOGE("Image: %lld bytes (%d x %d x %d) refused", static_cast<long long>(size), width, height, depth);
        return -1;
    }
    return size;
}

int64_t Image::getImageSize(int width, int height) const {
    if (isCompressed(m_format)) return m_dataSize;
    return int64_t(width) * height * perPixelSize();
}

void Image::freeLevels() {
    for (MipmapLevel& level : m_levels) std::free(const_cast<void*>(level.data));
    m_levels.clear();
}

void Image::freePixels() {
    // Borrowed bytes stay with their lender; only the keep-alive is let go.
    if (m_ownsMemory) std::free(m_data);
    m_data = nullptr;
    m_dataSize = 0;
    m_keepAlive = nullptr;
}

void Image::releaseMemoryData() {
    freePixels();
    freeLevels();
}

void Image::assignMemoryData(uint32_t bytes) {
    void* buffer = std::malloc(bytes ? bytes : 1);
    if (!buffer) {
        LE_LOGE("Image::assignMemoryData: out of memory for %u bytes", bytes);
        return;
    }
    freePixels();
    m_ownsMemory = true;
    m_data = buffer;
    // The recorded size follows the buffer, so no reader trusts a larger one.
    m_dataSize = bytes;
}

// The first steps of the copying loads: own the pixels from here on (borrowed
// bytes are never written or freed) and drop the mipmap levels.
void Image::beginCopyingLoad() {
    if (!m_ownsMemory) freePixels();
    m_ownsMemory = true;
    freeLevels();
}

bool Image::copyIn(const void* bytes, int64_t size, int width, int height, int depth, LTGPixelFormat pixelFormat,
                   LTGDataType dataType) {
    if (!bytes && size > 0) {
        LE_LOGE("Image::load: no bytes for %lld", static_cast<long long>(size));
        return false;
    }
    if (!m_data || int64_t(m_dataSize) != size) {
        void* buffer = std::malloc(size > 0 ? size_t(size) : 1);
        if (!buffer) {
            LE_LOGE("Image::load: out of memory for %lld bytes", static_cast<long long>(size));
            return false;
        }
        freePixels();
        m_data = buffer;
    }
    m_width = width;
    m_height = height;
    m_depth = depth;
    m_format = pixelFormat;
    m_dataType = dataType;
    m_dataSize = uint32_t(size);
    if (size > 0) std::memcpy(m_data, bytes, size_t(size));
    return true;
}

bool Image::load(const void* bytes, int width, int height, int depth, LTGPixelFormat pixelFormat, LTGDataType dataType) {
    beginCopyingLoad();
    if (bytes && bytes == m_data) return false;
    LE_ASSERT_RETURN(!isCompressed(pixelFormat), false);
    const int64_t size = checkedSize(width, height, depth, getPixelFormatSize(pixelFormat));
    if (size < 0) return false;
    return copyIn(bytes, size, width, height, depth, pixelFormat, dataType);
}

bool Image::loadwithoutcpy(void* bytes, int width, int height, int depth, LTGPixelFormat pixelFormat, LTGDataType dataType,
                           bool owns, RefBase* keepAlive) {
    if (m_ownsMemory) {
        if (bytes == m_data) {
            if (!owns) LE_LOGE("Image::load error!");
            return false;
        }
        releaseMemoryData();
    }
    if (!bytes || bytes == m_data) return false;
    LE_ASSERT_RETURN(!isCompressed(pixelFormat), false);
    const int bpp = getPixelFormatSize(pixelFormat);
    const int64_t size = checkedSize(width, height, depth, bpp);
    if (size < 0) return false;
    if (size == 0 || size > kQuietAdoptBytes) {
        LE_LOGW("Image::load w:%d h:%d d:%d bpp:%d size:%lld", width, height, depth, bpp,
                static_cast<long long>(size));
    }
    if (!m_ownsMemory) freePixels();  // a previous lender's bytes
    m_ownsMemory = owns;
    m_width = width;
    m_height = height;
    m_depth = depth;
    m_format = pixelFormat;
    m_dataType = dataType;
    m_data = bytes;
    m_dataSize = uint32_t(size);
    m_keepAlive = keepAlive;
    return true;
}

bool Image::loadCompressed(const void* bytes, int64_t byteCount, int width, int height, int depth,
                           LTGPixelFormat pixelFormat, LTGDataType dataType) {
    beginCopyingLoad();
    if (bytes && bytes == m_data) return false;
    LE_ASSERT_RETURN(isCompressed(pixelFormat), false);
    if (checkedSize(width, height, depth, 0) < 0) return false;
    if (byteCount < 0 || byteCount > kMaxDataSize) {
        LE_LOGE("Image::loadCompressed: %lld bytes refused", static_cast<long long>(byteCount));
        return false;
    }
    return copyIn(bytes, byteCount, width, height, depth, pixelFormat, dataType);
}

bool Image::load(const std::vector<MipmapLevel>& levels, LTGPixelFormat pixelFormat, LTGDataType dataType) {
    if (levels.empty()) return false;
    int64_t total = 0;
    for (const MipmapLevel& level : levels) {
        total += level.size;
        if (total > kMaxDataSize || (!level.data && level.size > 0)) {
            LE_LOGE("Image::load: mipmap levels refused");
            return false;
        }
    }
    releaseMemoryData();
    m_ownsMemory = true;
    m_width = levels[0].width;
    m_height = levels[0].height;
    m_depth = levels[0].depth;
    m_format = pixelFormat;
    m_dataType = dataType;
    m_dataSize = uint32_t(total);
    for (const MipmapLevel& level : levels) {
        void* copy = std::malloc(level.size ? level.size : 1);
        if (!copy) {
            releaseMemoryData();
            return false;
        }
        if (level.size) std::memcpy(copy, level.data, level.size);
        m_levels.push_back(MipmapLevel{level.width, level.height, level.depth, copy, level.size});
    }
    return true;
}

const void* Image::getData(int level) const {
    if (level >= 0 && level < int(m_levels.size())) return m_levels[size_t(level)].data;
    if (level == 0 && m_levels.empty()) return m_data;
    return nullptr;
}

uint32_t Image::getDataSizeOfMipmap(int level) const {
    if (level >= 0 && level < int(m_levels.size())) return m_levels[size_t(level)].size;
    if (level == 0 && m_levels.empty()) return m_dataSize;
    return 0;
}

const uint32_t* Image::getImageSizes() const { return isCompressed(m_format) ? &m_dataSize : nullptr; }

void* Image::getDataBy(int x, int y, int z) const {
    if (!m_data || isCompressed(m_format)) return nullptr;
    if (x < 0 || y < 0 || z < 0 || x >= m_width || y >= m_height || z >= m_depth) return nullptr;
    const int64_t offset = (int64_t(x) + int64_t(m_width) * (int64_t(y) + int64_t(z) * m_height)) * perPixelSize();
    if (offset >= int64_t(m_dataSize)) return nullptr;
    return static_cast<unsigned char*>(m_data) + offset;
}

int Image::calcImageMipCount() const {
    auto log2Floor = [](int v) {
        int e = 0;
        while (v > 1) {
            v >>= 1;
            ++e;
        }
        return e;
    };
    return 1 + std::max(log2Floor(m_width), log2Floor(m_height));
}

void Image::setOuterData(MemoryView* view) { loadInnerDataFromOuterData(view); }

void Image::loadInnerDataFromOuterData(MemoryView* view) {
    m_outerData = view;
    if (!view || view->getSize() <= 0) return;
    SharePtr<MemoryReader> reader = FileUtils::CreateMemoryReader(view->getData(), view->getSize());
    if (!reader) return;
    if (CompressedImageUtil::isPKM(reader.get())) {
        CompressedImageUtil::DecodePKM(this, reader.get());
    } else {
        PngUtil::DecodePNG(this, reader.get());
    }
}

}  // namespace LustrinEngine
