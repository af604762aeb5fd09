#include <cstring>

#include "graphics_device/RenderLib/Metal/MetalTexture.h"
#include "graphics_device/RenderLib/Metal/RendererMetal.h"

namespace LustrinEngine {

namespace {

struct Row {
    int engine;
    unsigned metal;
};

// Uncompressed and ETC/EAC rows; the ASTC and PVRTC families are computed below.
const Row kRows[] = {
    {1, 1},     {2, 1},     {5, 42},    {9, 40},    {11, 41},   {14, 43},   {15, 10},   {16, 12},   {19, 13},
    {20, 14},   {21, 11},   {22, 30},   {23, 32},   {26, 33},   {27, 34},   {28, 31},   {29, 70},   {43, 70},
    {30, 72},   {44, 72},   {31, 73},   {33, 73},   {47, 73},   {32, 74},   {34, 74},   {48, 74},   {35, 71},
    {49, 71},   {50, 80},   {56, 81},   {64, 94},   {70, 90},   {74, 91},   {76, 20},   {77, 22},   {80, 23},
    {81, 24},   {82, 25},   {83, 60},   {84, 62},   {87, 63},   {88, 64},   {89, 65},   {90, 110},  {97, 110},
    {91, 112},  {98, 112},  {92, 113},  {94, 113},  {101, 113}, {93, 114},  {95, 114},  {102, 114}, {96, 115},
    {103, 115}, {104, 53},  {105, 54},  {106, 55},  {107, 103}, {108, 104}, {109, 105}, {110, 123}, {113, 123},
    {111, 124}, {114, 124}, {112, 125}, {115, 125}, {128, 92},  {129, 93},  {130, 252}, {132, 252}, {131, 260},
    {136, 260}, {133, 253}, {204, 240}, {205, 241}, {154, 180}, {155, 181}, {156, 182}, {157, 183}, {158, 178},
    {159, 179}, {160, 170},  {161, 172}, {162, 174}, {163, 176}, {192, 160}, {193, 162}, {194, 164}, {195, 166},
    {198, 161}, {199, 163}, {200, 165}, {201, 167},
};

template <class T, uint64_t Fill>
std::vector<uint8_t> addAlphaChannel(const void* src, int width, int rows, size_t srcRowBytes) {
    std::vector<uint8_t> out(static_cast<size_t>(width) * rows * 4 * sizeof(T));
    T* dst = reinterpret_cast<T*>(out.data());
    const T fill = static_cast<T>(Fill);
    for (int y = 0; y < rows; ++y) {
        const T* s = reinterpret_cast<const T*>(static_cast<const uint8_t*>(src) + y * srcRowBytes);
        for (int x = 0; x < width; ++x) {
            std::memcpy(dst, s + x * 3, 3 * sizeof(T));
            dst[3] = fill;
            dst += 4;
        }
    }
    return out;
}

}  // namespace

bool PixelFormatMap(LTGPixelFormat format, unsigned& out) {
    const int f = static_cast<int>(format);
    for (const Row& row : kRows)
        if (row.engine == f) {
            out = row.metal;
            return true;
        }
    // ASTC: LDR and sRGB alternate over fourteen block sizes.
    if (f >= 164 && f <= 191) {
        int block = (f - 164) / 2;
        bool srgb = (f - 164) % 2 == 1;
        int base = srgb ? 186 : 204;
        int skip = srgb ? 191 : 209;
        unsigned value = static_cast<unsigned>(base + block);
        if (static_cast<int>(value) >= skip) ++value;
        out = value;
        return true;
    }
    return false;
}

AlphaExpander alphaExpanderFor(LTGPixelFormat format) {
    switch (static_cast<int>(format)) {
    case 29: case 31: case 33: case 35: return &addAlphaChannel<uint8_t, 255>;
    case 30: case 32: case 34: return &addAlphaChannel<int8_t, 127>;
    case 90: case 92: case 94: return &addAlphaChannel<uint16_t, 65535>;
    case 91: case 93: case 95: return &addAlphaChannel<int16_t, 32767>;
    case 96: return &addAlphaChannel<uint16_t, 15360>;
    case 110: return &addAlphaChannel<uint32_t, 4294967295ull>;
    case 111: return &addAlphaChannel<int32_t, 2147483647>;
    case 112: return &addAlphaChannel<uint32_t, 1065353216>;
    default: return nullptr;
    }
}

bool textureTypeFor(ImageType type, platform::mtl::TextureType& out) {
    using T = platform::mtl::TextureType;
    static const T kTypes[] = {T::Type2D,      T::Type2DMultisample, T::Type1D,          T::Type2D,
                               T::Type3D,      T::TypeCube,          T::TypeTextureBuffer, T::Type2DMultisample,
                               T::Type1DArray, T::Type2DArray,       T::TypeCubeArray};
    int t = static_cast<int>(type);
    if (t < 0 || t > 10) return false;
    out = kTypes[t];
    return true;
}

platform::mtl::SamplerAddressMode WrapModeMap(int32_t wrap) {
    using platform::mtl::SamplerAddressMode;
    static const SamplerAddressMode kMap[4] = {SamplerAddressMode::Repeat, SamplerAddressMode::ClampToEdge,
                                               SamplerAddressMode::ClampToZero, SamplerAddressMode::MirrorRepeat};
    return wrap >= 0 && wrap < 4 ? kMap[wrap] : SamplerAddressMode::ClampToEdge;
}

platform::mtl::SamplerMinMagFilter FilterModeMap(int32_t filter) {
    return filter == 1 ? platform::mtl::SamplerMinMagFilter::Linear : platform::mtl::SamplerMinMagFilter::Nearest;
}

platform::mtl::SamplerMipFilter FilterMipmapModeMap(int32_t mip) {
    return mip >= 0 && mip <= 2 ? static_cast<platform::mtl::SamplerMipFilter>(mip)
                                : platform::mtl::SamplerMipFilter::NotMipmapped;
}

platform::mtl::CompareFunction CompareOpMap(int32_t op) {
    return op >= 0 && op <= 7 ? static_cast<platform::mtl::CompareFunction>(op) : platform::mtl::CompareFunction::Never;
}

namespace MTL {

int Texture::getDepth() const {
    if (!m_texture) return 0;
    return m_texture->textureType() == platform::mtl::TextureType::Type3D ? m_texture->depth()
                                                                          : m_texture->arrayLength();
}

RendererType Texture::getRendererType() const {
    return m_device ? m_device->getRendererType() : static_cast<RendererType>(0);
}

GPDevice* Texture::getGPDevice() const { return m_device ? dynamic_cast<GPDeviceImpl*>(m_device) : nullptr; }

}  // namespace MTL
}  // namespace LustrinEngine
