#include "platform/metal/PixelFormat.h"

#include <GLES3/gl32.h>

namespace platform::mtl {

namespace {

struct Row {
    unsigned pixelFormat;
    GlFormat gl;
};

GlFormat plain(unsigned internalFormat, unsigned format, unsigned type, unsigned bpp) {
    GlFormat f;
    f.internalFormat = internalFormat;
    f.format = format;
    f.type = type;
    f.bytesPerPixel = bpp;
    return f;
}

GlFormat swapped(GlFormat f) {
    f.swapRedBlue = true;
    return f;
}

GlFormat alpha(GlFormat f) {
    f.alphaOnly = true;
    return f;
}

GlFormat depthStencil(GlFormat f, bool depth, bool stencil) {
    f.depth = depth;
    f.stencil = stencil;
    return f;
}

GlFormat compressed(unsigned internalFormat, unsigned blockBytes) {
    GlFormat f;
    f.internalFormat = internalFormat;
    f.compressed = true;
    f.blockBytes = blockBytes;
    return f;
}

GlFormat norm16(GlFormat f) {
    f.norm16 = true;
    return f;
}

// GL_EXT_texture_norm16's internal formats.
constexpr unsigned kR16 = 0x822A, kRG16 = 0x822C, kRGBA16 = 0x805B;
constexpr unsigned kR16Snorm = 0x8F98, kRG16Snorm = 0x8F99, kRGBA16Snorm = 0x8F9B;

const Row kRows[] = {
    {PixelFormatR16Unorm, norm16(plain(kR16, GL_RED, GL_UNSIGNED_SHORT, 2))},
    {PixelFormatRG16Unorm, norm16(plain(kRG16, GL_RG, GL_UNSIGNED_SHORT, 4))},
    {PixelFormatRGBA16Unorm, norm16(plain(kRGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 8))},
    {PixelFormatR16Snorm, norm16(plain(kR16Snorm, GL_RED, GL_SHORT, 2))},
    {PixelFormatRG16Snorm, norm16(plain(kRG16Snorm, GL_RG, GL_SHORT, 4))},
    {PixelFormatRGBA16Snorm, norm16(plain(kRGBA16Snorm, GL_RGBA, GL_SHORT, 8))},
    {PixelFormatA8Unorm, alpha(plain(GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1))},
    {PixelFormatR8Unorm, plain(GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1)},
    // GL ES has no one-channel sRGB storage: linear R8 keeps the bytes.
    {PixelFormatR8Unorm_sRGB, plain(GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1)},
    {PixelFormatR8Snorm, plain(GL_R8_SNORM, GL_RED, GL_BYTE, 1)},
    {PixelFormatR8Uint, plain(GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, 1)},
    {PixelFormatR8Sint, plain(GL_R8I, GL_RED_INTEGER, GL_BYTE, 1)},
    {PixelFormatR16Uint, plain(GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, 2)},
    {PixelFormatR16Sint, plain(GL_R16I, GL_RED_INTEGER, GL_SHORT, 2)},
    {PixelFormatR16Float, plain(GL_R16F, GL_RED, GL_HALF_FLOAT, 2)},
    {PixelFormatRG8Unorm, plain(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2)},
    {PixelFormatRG8Unorm_sRGB, plain(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2)},
    {PixelFormatRG8Snorm, plain(GL_RG8_SNORM, GL_RG, GL_BYTE, 2)},
    {PixelFormatRG8Uint, plain(GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE, 2)},
    {PixelFormatRG8Sint, plain(GL_RG8I, GL_RG_INTEGER, GL_BYTE, 2)},
    {PixelFormatB5G6R5Unorm, plain(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2)},
    {PixelFormatABGR4Unorm, plain(GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2)},
    {PixelFormatBGR5A1Unorm, plain(GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2)},
    {PixelFormatR32Uint, plain(GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, 4)},
    {PixelFormatR32Sint, plain(GL_R32I, GL_RED_INTEGER, GL_INT, 4)},
    {PixelFormatR32Float, plain(GL_R32F, GL_RED, GL_FLOAT, 4)},
    {PixelFormatRG16Uint, plain(GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT, 4)},
    {PixelFormatRG16Sint, plain(GL_RG16I, GL_RG_INTEGER, GL_SHORT, 4)},
    {PixelFormatRG16Float, plain(GL_RG16F, GL_RG, GL_HALF_FLOAT, 4)},
    {PixelFormatRGBA8Unorm, plain(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4)},
    {PixelFormatRGBA8Unorm_sRGB, plain(GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4)},
    {PixelFormatRGBA8Snorm, plain(GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, 4)},
    {PixelFormatRGBA8Uint, plain(GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, 4)},
    {PixelFormatRGBA8Sint, plain(GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE, 4)},
    {PixelFormatBGRA8Unorm, swapped(plain(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4))},
    {PixelFormatBGRA8Unorm_sRGB, swapped(plain(GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4))},
    {PixelFormatRGB10A2Unorm, plain(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4)},
    {PixelFormatRGB10A2Uint, plain(GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV, 4)},
    {PixelFormatRG11B10Float, plain(GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, 4)},
    {PixelFormatRGB9E5Float, plain(GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, 4)},
    {PixelFormatRG32Uint, plain(GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT, 8)},
    {PixelFormatRG32Sint, plain(GL_RG32I, GL_RG_INTEGER, GL_INT, 8)},
    {PixelFormatRG32Float, plain(GL_RG32F, GL_RG, GL_FLOAT, 8)},
    {PixelFormatRGBA16Uint, plain(GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, 8)},
    {PixelFormatRGBA16Sint, plain(GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT, 8)},
    {PixelFormatRGBA16Float, plain(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8)},
    {PixelFormatRGBA32Uint, plain(GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, 16)},
    {PixelFormatRGBA32Sint, plain(GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, 16)},
    {PixelFormatRGBA32Float, plain(GL_RGBA32F, GL_RGBA, GL_FLOAT, 16)},
    {PixelFormatEAC_R11Unorm, compressed(GL_COMPRESSED_R11_EAC, 8)},
    {PixelFormatEAC_R11Snorm, compressed(GL_COMPRESSED_SIGNED_R11_EAC, 8)},
    {PixelFormatEAC_RG11Unorm, compressed(GL_COMPRESSED_RG11_EAC, 16)},
    {PixelFormatEAC_RG11Snorm, compressed(GL_COMPRESSED_SIGNED_RG11_EAC, 16)},
    {PixelFormatEAC_RGBA8, compressed(GL_COMPRESSED_RGBA8_ETC2_EAC, 16)},
    {PixelFormatEAC_RGBA8_sRGB, compressed(GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 16)},
    {PixelFormatETC2_RGB8, compressed(GL_COMPRESSED_RGB8_ETC2, 8)},
    {PixelFormatETC2_RGB8_sRGB, compressed(GL_COMPRESSED_SRGB8_ETC2, 8)},
    {PixelFormatETC2_RGB8A1, compressed(GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 8)},
    {PixelFormatETC2_RGB8A1_sRGB, compressed(GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 8)},
    {PixelFormatDepth32Float, depthStencil(plain(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4), true, false)},
    {PixelFormatStencil8, depthStencil(plain(GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, 1), false, true)},
    {PixelFormatDepth24Unorm_Stencil8,
     depthStencil(plain(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4), true, true)},
    // The platform reads this format as 8 bytes per pixel (float depth, stencil, padding).
    {PixelFormatDepth32Float_Stencil8,
     depthStencil(plain(GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, 8), true, true)},
};

}  // namespace

bool glFormatOf(unsigned pixelFormat, GlFormat& out) {
    for (const Row& row : kRows) {
        if (row.pixelFormat == pixelFormat) {
            out = row.gl;
            return true;
        }
    }
    return false;
}

}  // namespace platform::mtl
