// The GLES3 renderer on a real OpenGL ES 3 context: capabilities, the pixel
// format table, textures of every kind with their sampler objects, levels and
// immutable storage, padded rows, depth comparison, anisotropy, external
// textures, setters, deletion, blit objects and the device factory.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GLES2/tests/RecordingGL.h"
#include "graphics_device/RenderLib/GLES30/PixelFormatMapES3.h"
#include "graphics_device/RenderLib/GLES30/tests/RendererGLES30Fixture.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceCreators.h"
#include "platform/ui/View.h"

namespace {

using namespace LustrinEngine;
using calv_testing::EngineLogCapture;
using gles_testing::glName;
using gles_testing::GlRendererGLES30Fixture;
using gles_testing::recordOf;

constexpr GLenum TEXTURE_MAX_ANISOTROPY_EXT = 0x84FE;

class GlRendererGLES30Textures : public GlRendererGLES30Fixture {
protected:
    DeviceTexture make(ImageType type, LTGPixelFormat format, int width, int height, int depth,
                       const void* const* levels, int levelCount = 1, bool generate = false, int pitch = 0) {
        tex_create_info info;
        info.type = type;
        info.format = format;
        info.width = width;
        info.height = height;
        info.depth = depth;
        info.pitch = pitch;
        info.mipLevels = levelCount;
        info.levels = levels;
        info.autoGenMipmap = generate;
        info.wrapS = info.wrapT = info.wrapR = LTGWrapMode::CLAMP;
        return device->createTexture(&info);
    }
    DeviceTexture make2D(LTGPixelFormat format, int width, int height, const void* data) {
        const void* one[1] = {data};
        return make(ImageType::Texture2D, format, width, height, 1, data ? one : nullptr);
    }
    static GLint samplerParam(GLuint sampler, GLenum name) {
        GLint v = -1;
        glGetSamplerParameteriv(sampler, name, &v);
        return v;
    }
};

// ------------------------------------------------------------ capabilities

TEST(GlRendererGLES30Caps, FixedBitsHoldWhateverTheListSays) {
    std::set<std::string> names;
    const DeviceCaps preset = (1u << 17) | kCapFramebufferFetch | (1u << 9);
    const DeviceCaps caps = RendererGLES30::capsFromExtensionList({}, preset, names);
    for (DeviceCaps bit : {0u, 1u, 2u, 3u, 8u, 10u, 11u, 13u}) EXPECT_TRUE(caps & (1u << bit)) << bit;
    EXPECT_FALSE(caps & (1u << 17));
    EXPECT_FALSE(caps & kCapFramebufferFetch);
    EXPECT_TRUE(caps & (1u << 9)) << "bits the probe does not name keep their value";
    EXPECT_TRUE(names.empty());
}

TEST(GlRendererGLES30Caps, ExtensionNamesGiveTheirBitsAndOnlySomeEnterTheNameSet) {
    std::set<std::string> names;
    const DeviceCaps caps = RendererGLES30::capsFromExtensionList(
        {"GL_ARM_shader_framebuffer_fetch_depth_stencil", nullptr, "GL_EXT_texture_filter_anisotropic",
         "GL_EXT_color_buffer_float", "GL_OES_texture_float_linear", "GL_EXT_debug_marker", "GL_KHR_something",
         "GL_EXT_shader_framebuffer_fetch", "GL_EXT_texture_filter_anisotropic_not"},
        0, names);
    EXPECT_TRUE(caps & kCapFramebufferFetchDepthStencil);
    EXPECT_TRUE(caps & kCapAnisotropicFiltering);
    EXPECT_TRUE(caps & kCapColorBufferFloat);
    EXPECT_TRUE(caps & kCapTextureFloatLinear);
    EXPECT_TRUE(caps & kCapDebugMarker);
    EXPECT_TRUE(caps & kCapFramebufferFetch);
    EXPECT_FALSE(caps & kCapTextureHalfFloatLinear);
    EXPECT_EQ(names, (std::set<std::string>{"GL_ARM_shader_framebuffer_fetch_depth_stencil", "GL_KHR_something",
                                            "GL_EXT_shader_framebuffer_fetch",
                                            "GL_EXT_texture_filter_anisotropic_not"}));
}

TEST_F(GlRendererGLES30Textures, TheRealProbeReadsTheIndexedExtensionList) {
    const DeviceCaps caps = *device->getOrInitCaps();
    for (DeviceCaps bit : {0u, 1u, 2u, 3u, 8u, 10u, 11u, 13u}) EXPECT_TRUE(caps & (1u << bit)) << bit;
    EXPECT_FALSE(caps & (1u << 17));
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    bool anisotropic = false;
    for (GLint i = 0; i < count; ++i)
        anisotropic |= std::string(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i))) ==
                       "GL_EXT_texture_filter_anisotropic";
    EXPECT_EQ((caps & kCapAnisotropicFiltering) != 0, anisotropic);
    EXPECT_EQ(device->extensionNames().count("GL_EXT_texture_filter_anisotropic"), 0u);
    EXPECT_EQ(device->getRendererType(), RendererType::GLES30);
    CALV_EXPECT_NO_GL_ERROR();
}

// ------------------------------------------------------------ formats

TEST(GlRendererGLES30Formats, TableRows) {
    struct Case {
        LTGPixelFormat format;
        bool mapped;
        GLenum glFormat, glType, internalFormat;
    };
    const Case cases[] = {
        {LTGPixelFormat::RGBA8Unorm, true, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA8},
        {LTGPixelFormat::BGRA8Unorm, true, 0x80E1, GL_UNSIGNED_BYTE, 0x93A1},
        {LTGPixelFormat::R5G6B5Unorm, false, 0, 0, 0},
        {LTGPixelFormat::B5G6R5Unorm, true, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, GL_RGB565},
        {LTGPixelFormat::EAC_R11Snorm, true, GL_RED, GL_UNSIGNED_BYTE, GL_COMPRESSED_SIGNED_R11_EAC},
        {LTGPixelFormat::EAC_RG11Snorm, true, GL_RG, GL_UNSIGNED_BYTE, GL_COMPRESSED_SIGNED_RG11_EAC},
        {LTGPixelFormat::PVRTC1_RGB_2BPP, true, GL_RGB, GL_UNSIGNED_BYTE, 0x8C01},
        {static_cast<LTGPixelFormat>(212), true, GL_RGBA, GL_FLOAT, GL_RGBA16F},
        {static_cast<LTGPixelFormat>(122), false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE, internal = GL_RGBA8;
        unsigned swizzle = 0xFFFF;
        const bool mapped = GL::PixelFormatMapES3(c.format, format, type, internal, swizzle);
        EXPECT_EQ(mapped, c.mapped) << static_cast<int>(c.format);
        if (!mapped) {
            EXPECT_EQ(swizzle, 0xFFFFu);
            continue;
        }
        EXPECT_EQ(format, c.glFormat) << static_cast<int>(c.format);
        EXPECT_EQ(type, c.glType) << static_cast<int>(c.format);
        EXPECT_EQ(internal, c.internalFormat) << static_cast<int>(c.format);
        EXPECT_EQ(swizzle, 0x3210u);
    }
}

TEST(GlRendererGLES30Formats, UniformKinds) {
    struct Case {
        GLenum type;
        int kind, size;
    };
    const Case cases[] = {{GL_FLOAT_VEC3, 24, 12},   {GL_UNSIGNED_INT_VEC2, 15, 8}, {GL_BOOL_VEC4, 13, 16},
                          {GL_FLOAT_MAT3, 27, 36},   {GL_FLOAT_MAT4x3, 34, 48},     {GL_SAMPLER_2D_ARRAY, 130, 4},
                          {GL_SAMPLER_CUBE_SHADOW, 135, 4}, {GL_UNSIGNED_INT_SAMPLER_3D, 102, 4},
                          {0x8B5D /* GL_SAMPLER_1D */, 0, 0}};
    for (const Case& c : cases) {
        const SymbolTypeInfo info = GL::SymbolTypeMapES3(c.type);
        EXPECT_EQ(static_cast<int>(info.type), c.kind) << c.type;
        EXPECT_EQ(info.size, c.size) << c.type;
    }
}

// The RGBA8 a 2D texture of `format` reads back as, or false when it cannot
// be compared that way.
bool expectedRgba(int format, const unsigned char* p, unsigned char out[4]) {
    switch (format) {
        case 15: out[0] = p[0]; out[1] = out[2] = 0; out[3] = 255; return true;
        case 22: out[0] = p[0]; out[1] = p[1]; out[2] = 0; out[3] = 255; return true;
        case 29: out[0] = p[0]; out[1] = p[1]; out[2] = p[2]; out[3] = 255; return true;
        case 43: std::memcpy(out, p, 4); return true;
        case 50: out[0] = p[2]; out[1] = p[1]; out[2] = p[0]; out[3] = p[3]; return true;
        default: return false;
    }
}

// Every uncompressed row, 4×4, without and with data: made, or a null texture
// with its log line.  Without data every sized row gets immutable storage;
// with data GLES3 refuses GL_BGRA_EXT data into a non-BGRA internal format
// (except sRGB on this GL), the GLES2-only reversed packed types, stencil
// uploads and float data into the half-float rows 211 and 212.
TEST_F(GlRendererGLES30Textures, EveryUncompressedRowIsMadeOrRefusedAsTheTableSays) {
    struct Row {
        int format;
        bool withoutData;
        bool withData;
    };
    const Row rows[] = {
        {1, true, true}, {2, true, true}, {3, true, true}, {5, true, true}, {6, true, false}, {7, true, false},
        {8, true, false}, {9, true, true}, {11, true, true}, {12, true, false}, {13, true, false}, {14, true, false},
        {15, true, true}, {16, true, true}, {19, true, true}, {20, true, true}, {22, true, true}, {23, true, true},
        {26, true, true}, {27, true, true}, {29, true, true}, {30, true, true}, {33, true, true}, {34, true, true},
        {35, true, true}, {43, true, true}, {44, true, true}, {47, true, true}, {48, true, true}, {49, true, true},
        {50, true, true}, {51, true, false}, {56, true, true}, {64, true, false}, {70, true, true}, {74, true, true},
        {80, true, true}, {81, true, true}, {82, true, true}, {87, true, true}, {88, true, true}, {89, true, true},
        {94, true, true}, {95, true, true}, {96, true, true}, {101, true, true}, {102, true, true}, {103, true, true},
        {104, true, true}, {105, true, true}, {106, true, true}, {107, true, true}, {108, true, true}, {109, true, true},
        {110, true, true}, {111, true, true}, {112, true, true}, {113, true, true}, {114, true, true}, {115, true, true},
        {128, true, true}, {129, true, true}, {130, true, true}, {131, true, true}, {132, true, true}, {133, true, false},
        {135, true, true}, {136, true, true}, {211, true, false}, {212, true, false},
    };
    std::vector<unsigned char> data(4 * 4 * 16);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + 3);
    for (const Row& row : rows) {
        const auto format = static_cast<LTGPixelFormat>(row.format);
        for (bool withData : {false, true}) {
            EngineLogCapture log;
            const int64_t before = device->textureBytes();
            const DeviceTexture texture = make2D(format, 4, 4, withData ? data.data() : nullptr);
            const bool made = withData ? row.withData : row.withoutData;
            EXPECT_EQ(!texture.isNull(), made) << "format " << row.format << " data " << withData;
            if (texture.isNull()) {
                EXPECT_EQ(log.count("GL refused the storage"), 1) << row.format;
                EXPECT_EQ(device->textureBytes(), before);
                continue;
            }
            EXPECT_EQ(device->textureBytes() - before, 16 * getPixelFormatSize(format)) << row.format;
            EXPECT_NE(recordOf(texture)->sampler, 0u);
            unsigned char want[4];
            if (withData && expectedRgba(row.format, data.data(), want)) {
                const std::vector<unsigned char> pixels = readLayer(GL_TEXTURE_2D, glName(texture), 0, 0, 4, 4);
                ASSERT_FALSE(pixels.empty()) << row.format;
                const int size = getPixelFormatSize(format);
                for (int i = 0; i < 16; ++i) {
                    expectedRgba(row.format, data.data() + i * size, want);
                    EXPECT_EQ(0, std::memcmp(pixels.data() + i * 4, want, 4)) << row.format << " pixel " << i;
                }
            }
            device->destroyTexture(texture);
            EXPECT_EQ(device->textureBytes(), before);
        }
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRendererGLES30Textures, CompressedRowsUploadTheirBlocksOrAreRefused) {
    // One 4×4 EAC R11 block (8 bytes) of solid signed values; PVRTC does not exist on this GL.
    const std::vector<unsigned char> block(8, 0);
    int sizes[1] = {8};
    const void* levels[1] = {block.data()};
    tex_create_info info;
    info.format = LTGPixelFormat::EAC_R11Snorm;
    info.width = info.height = 4;
    info.levels = levels;
    info.levelSizes = sizes;
    const DeviceTexture eac = device->createTexture(&info);
    ASSERT_FALSE(eac.isNull());
    EXPECT_EQ(device->textureBytes(), 8);
    device->destroyTexture(eac);
    EngineLogCapture log;
    info.format = LTGPixelFormat::PVRTC1_RGB_2BPP;
    EXPECT_TRUE(device->createTexture(&info).isNull());
    EXPECT_EQ(log.count("GL refused the storage"), 1);
    CALV_EXPECT_NO_GL_ERROR();
}

// Compressed storage made without data or level sizes is counted from the
// format's blocks, every level and face (partial blocks count whole).
TEST_F(GlRendererGLES30Textures, CompressedStorageWithoutLevelSizesIsCountedFromItsBlocks) {
    struct Case {
        ImageType type;
        LTGPixelFormat format;
        int width, height, depth, levels;
        int64_t bytes;
    };
    const Case cases[] = {
        // 8×8: 4 blocks of 8 bytes; 4×4: 1; 2×2 and 1×1: one partial block each.
        {ImageType::Texture2D, LTGPixelFormat::ETC2_RGB8Unorm, 8, 8, 1, 4, (4 + 1 + 1 + 1) * 8},
        {ImageType::Texture2D, LTGPixelFormat::EAC_RG11Snorm, 6, 5, 1, 1, 2 * 2 * 16},
        {ImageType::TextureCube, LTGPixelFormat::ETC2_RGBA8Unorm, 4, 4, 1, 1, 6 * 16},
        {ImageType::Texture2DArray, LTGPixelFormat::EAC_R11Unorm, 8, 4, 3, 1, 3 * 2 * 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        tex_create_info info;
        info.type = c.type;
        info.format = c.format;
        info.width = c.width;
        info.height = c.height;
        info.depth = c.depth;
        info.mipLevels = c.levels;
        const DeviceTexture texture = device->createTexture(&info);
        ASSERT_FALSE(texture.isNull());
        EXPECT_EQ(recordOf(texture)->size, c.bytes);
        EXPECT_EQ(device->textureBytes(), c.bytes);
        device->destroyTexture(texture);
        EXPECT_EQ(device->textureBytes(), 0);
    }
    CALV_EXPECT_NO_GL_ERROR();
}

// ------------------------------------------------------------ levels

TEST_F(GlRendererGLES30Textures, ThreeLevelsAreCountedAndEachHoldsItsData) {
    std::vector<std::vector<unsigned char>> data;
    for (int i = 0; i < 3; ++i) {
        data.emplace_back(static_cast<size_t>(256 >> i) * (128 >> i) * 4, 0);
        for (size_t p = 0; p < data[i].size(); p += 4) data[i][p + i] = 255, data[i][p + 3] = 255;
    }
    const void* levels[3] = {data[0].data(), data[1].data(), data[2].data()};
    const DeviceTexture texture = make(ImageType::Texture2D, LTGPixelFormat::RGBA8Unorm, 256, 128, 1, levels, 3);
    ASSERT_FALSE(texture.isNull());
    EXPECT_EQ(device->textureBytes(), (32768 + 8192 + 2048) * 4);
    for (int i = 0; i < 3; ++i) {
        const auto pixels = readLayer(GL_TEXTURE_2D, glName(texture), i, 0, 256 >> i, 128 >> i);
        ASSERT_EQ(pixels, data[i]) << "level " << i;
    }
    device->destroyTexture(texture);
    EXPECT_EQ(device->textureBytes(), 0);
}

TEST_F(GlRendererGLES30Textures, TheGenerateFlagIgnoresHigherLevelDataAndGeneratesOnce) {
    std::vector<unsigned char> red(8 * 8 * 4), green(4 * 4 * 4), blue(2 * 2 * 4);
    for (size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
    for (size_t i = 0; i < green.size(); i += 4) green[i + 1] = green[i + 3] = 255;
    for (size_t i = 0; i < blue.size(); i += 4) blue[i + 2] = blue[i + 3] = 255;
    const void* levels[3] = {red.data(), green.data(), blue.data()};
    gles_testing::RecordingGL::Scope recording;
    const DeviceTexture texture = make(ImageType::Texture2D, LTGPixelFormat::RGBA8Unorm, 8, 8, 1, levels, 3, true);
    ASSERT_FALSE(texture.isNull());
    EXPECT_EQ(gles_testing::RecordingGL::named("glGenerateMipmap(").size(), 1u);
    for (int level : {1, 2}) {
        const auto pixels = readLayer(GL_TEXTURE_2D, glName(texture), level, 0, 8 >> level, 8 >> level);
        ASSERT_FALSE(pixels.empty());
        EXPECT_EQ(pixels[0], 255) << "level " << level << " comes from level 0";
        EXPECT_EQ(pixels[1], 0);
    }
    device->destroyTexture(texture);
}

TEST_F(GlRendererGLES30Textures, MoreLevelsThanTheChainWorkWithAndWithoutData) {
    const unsigned char pixel[4] = {10, 20, 30, 40};
    const void* levels[4] = {pixel, pixel, pixel, pixel};
    for (const void* const* data : {static_cast<const void* const*>(levels), static_cast<const void* const*>(nullptr)}) {
        const DeviceTexture texture = make(ImageType::Texture2D, LTGPixelFormat::RGBA8Unorm, 1, 1, 1, data, 4);
        ASSERT_FALSE(texture.isNull()) << (data ? "with data" : "without data");
        CALV_EXPECT_NO_GL_ERROR();
        if (data) {
            const auto pixels = readLayer(GL_TEXTURE_2D, glName(texture), 0, 0, 1, 1);
            EXPECT_EQ(0, std::memcmp(pixels.data(), pixel, 4));
        }
        device->destroyTexture(texture);
    }
}

TEST_F(GlRendererGLES30Textures, WithoutDataSizedFormatsUseImmutableStorageAndUnsizedOnesStillGetStorage) {
    struct Case {
        LTGPixelFormat format;
        bool immutable;
    };
    for (const Case& c : {Case{LTGPixelFormat::RGBA8Unorm, true}, Case{LTGPixelFormat::A8Unorm, false},
                          Case{LTGPixelFormat::L8Unorm, false}, Case{LTGPixelFormat::LA8Unorm, false},
                          Case{LTGPixelFormat::BGRA8Unorm, false}, Case{LTGPixelFormat::RGBA16Sfloat, true}}) {
        const DeviceTexture texture = make(ImageType::Texture2D, c.format, 16, 8, 1, nullptr, 2);
        ASSERT_FALSE(texture.isNull()) << static_cast<int>(c.format);
        glBindTexture(GL_TEXTURE_2D, glName(texture));
        GLint immutable = -1;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(immutable != 0, c.immutable) << static_cast<int>(c.format);
        EXPECT_EQ(device->textureBytes(), (16 * 8 + 8 * 4) * getPixelFormatSize(c.format)) << static_cast<int>(c.format);
        device->destroyTexture(texture);
    }
    CALV_EXPECT_NO_GL_ERROR();
}

// ------------------------------------------------------------ padded rows

TEST_F(GlRendererGLES30Textures, APaddedUpdateSetsTheRowLengthForTheUploadOnly) {
    const DeviceTexture texture = make(ImageType::Texture2D, LTGPixelFormat::RGBA8Unorm, 200, 4, 1, nullptr);
    ASSERT_FALSE(texture.isNull());
    std::vector<unsigned char> rows(1024 * 4, 0xEE);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 200 * 4; ++x) rows[y * 1024 + x] = static_cast<unsigned char>(x + y * 3);
    texture_update_info update;
    update.width = 200;
    update.height = 4;
    update.pitch = 1024;
    update.data = rows.data();
    {
        gles_testing::RecordingGL::Scope recording;
        device->updateTexture(texture, &update);
        EXPECT_EQ(gles_testing::RecordingGL::named("glPixelStorei(3314, "),
                  (std::vector<std::string>{"glPixelStorei(3314, 256)", "glPixelStorei(3314, 0)"}));
    }
    GLint rowLength = -1;
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    EXPECT_EQ(rowLength, 0);
    const auto pixels = readLayer(GL_TEXTURE_2D, glName(texture), 0, 0, 200, 4);
    for (int y = 0; y < 4; ++y)
        ASSERT_EQ(0, std::memcmp(pixels.data() + y * 800, rows.data() + y * 1024, 800)) << "row " << y;
    device->destroyTexture(texture);
}

TEST_F(GlRendererGLES30Textures, APaddedLevelZeroAtCreationReadsItsRealRows) {
    std::vector<unsigned char> rows(64 * 3, 0xEE);  // 10 RGBA8 pixels in 64-byte rows
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 40; ++x) rows[y * 64 + x] = static_cast<unsigned char>(x * 5 + y);
    const void* levels[1] = {rows.data()};
    const DeviceTexture texture =
        make(ImageType::Texture2D, LTGPixelFormat::RGBA8Unorm, 10, 3, 1, levels, 1, false, 64);
    ASSERT_FALSE(texture.isNull());
    const auto pixels = readLayer(GL_TEXTURE_2D, glName(texture), 0, 0, 10, 3);
    for (int y = 0; y < 3; ++y) ASSERT_EQ(0, std::memcmp(pixels.data() + y * 40, rows.data() + y * 64, 40));
    device->destroyTexture(texture);
}

// ------------------------------------------------------------ other kinds

TEST_F(GlRendererGLES30Textures, ThreeDimensionalAndArrayTexturesHoldEveryLayerAndTakeRegionUpdates) {
    for (ImageType type : {ImageType::Texture3D, ImageType::Texture2DArray}) {
        const GLenum target = type == ImageType::Texture3D ? GL_TEXTURE_3D : GL_TEXTURE_2D_ARRAY;
        std::vector<unsigned char> data(4 * 4 * 3 * 4);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i);
        const void* levels[1] = {data.data()};
        const DeviceTexture texture = make(type, LTGPixelFormat::RGBA8Unorm, 4, 4, 3, levels);
        ASSERT_FALSE(texture.isNull());
        EXPECT_EQ(device->textureBytes(), 4 * 4 * 3 * 4);
        for (int layer = 0; layer < 3; ++layer) {
            const auto pixels = readLayer(target, glName(texture), 0, layer, 4, 4);
            ASSERT_EQ(0, std::memcmp(pixels.data(), data.data() + layer * 64, 64)) << layer;
        }
        const std::vector<unsigned char> patch(2 * 2 * 4, 0xAB);
        texture_update_info update;
        update.x = 1;
        update.y = 1;
        update.z = 2;
        update.width = update.height = 2;
        update.depth = 1;
        update.data = patch.data();
        device->updateTexture(texture, &update);
        const auto pixels = readLayer(target, glName(texture), 0, 2, 4, 4);
        EXPECT_EQ(pixels[(1 * 4 + 1) * 4], 0xAB);
        EXPECT_EQ(pixels[0], data[128]);
        device->destroyTexture(texture);
        EXPECT_EQ(device->textureBytes(), 0);
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRendererGLES30Textures, CubeFacesTakeTheirOwnData) {
    std::vector<unsigned char> data(6 * 2 * 2 * 4);
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 16; ++i) data[face * 16 + i] = static_cast<unsigned char>(face * 40 + i);
    const void* levels[1] = {data.data()};
    const DeviceTexture texture = make(ImageType::TextureCube, LTGPixelFormat::RGBA8Unorm, 2, 2, 1, levels);
    ASSERT_FALSE(texture.isNull());
    EXPECT_EQ(device->textureBytes(), 6 * 16);
    for (int face = 0; face < 6; ++face) {
        const auto pixels = readLayer(GL_TEXTURE_CUBE_MAP, glName(texture), 0, face, 2, 2);
        ASSERT_EQ(0, std::memcmp(pixels.data(), data.data() + face * 16, 16)) << face;
    }
    device->destroyTexture(texture);
}

TEST_F(GlRendererGLES30Textures, RenderbuffersAndUnknownKinds) {
    const DeviceTexture plain = make(ImageType::RenderBuffer, LTGPixelFormat::RGBA8Unorm, 8, 4, 1, nullptr);
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(recordOf(plain)->sampler, 0u) << "renderbuffers are not sampled";
    EXPECT_EQ(device->textureBytes(), 8 * 4 * 4);
    tex_create_info info;
    info.type = ImageType::RenderBufferMultisample;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = 8;
    info.height = 4;
    info.samples = 4096;  // clamped to what GL offers
    const DeviceTexture multi = device->createTexture(&info);
    ASSERT_FALSE(multi.isNull());
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    EXPECT_EQ(device->textureBytes(), 8 * 4 * 4 + int64_t(8) * 4 * 4 * maxSamples);
    device->destroyTexture(plain);
    device->destroyTexture(multi);
    for (ImageType type : {ImageType::Texture1D, ImageType::TextureCubeArray, ImageType::External})
        EXPECT_TRUE(make(type, LTGPixelFormat::RGBA8Unorm, 4, 4, 1, nullptr).isNull()) << static_cast<int>(type);
    EXPECT_EQ(device->textureCount(), 0u);
    CALV_EXPECT_NO_GL_ERROR();
}

// ------------------------------------------------------------ samplers

TEST_F(GlRendererGLES30Textures, DepthComparisonGoesIntoTheSampler) {
    tex_create_info info;
    info.format = LTGPixelFormat::D32Sfloat;
    info.width = info.height = 4;
    info.compareEnable = true;
    info.compareFunc = static_cast<int>(LTGCompareOp::LESS_OR_EQUAL);
    const DeviceTexture compared = device->createTexture(&info);
    ASSERT_FALSE(compared.isNull());
    const GLuint sampler = recordOf(compared)->sampler;
    EXPECT_EQ(samplerParam(sampler, GL_TEXTURE_COMPARE_MODE), GL_COMPARE_REF_TO_TEXTURE);
    EXPECT_EQ(samplerParam(sampler, GL_TEXTURE_COMPARE_FUNC), GL_LEQUAL);
    info.compareEnable = false;
    const DeviceTexture plain = device->createTexture(&info);
    EXPECT_EQ(samplerParam(recordOf(plain)->sampler, GL_TEXTURE_COMPARE_MODE), GL_NONE);
    device->destroyTexture(compared);
    device->destroyTexture(plain);
}

TEST_F(GlRendererGLES30Textures, AnisotropyReachesTheSamplerOnlyWhenTheDeviceHasIt) {
    const bool has = (*device->getOrInitCaps() & kCapAnisotropicFiltering) != 0;
    tex_create_info info;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = info.height = 4;
    info.maxAnisotropy = 8;
    const DeviceTexture texture = device->createTexture(&info);
    ASSERT_FALSE(texture.isNull());
    const GLuint sampler = recordOf(texture)->sampler;
    if (has) {
        GLfloat value = 0;
        glGetSamplerParameterfv(sampler, TEXTURE_MAX_ANISOTROPY_EXT, &value);
        EXPECT_EQ(value, 8.0f);
        info.maxAnisotropy = 2;
        device->setTextureMaxAnisotropy(texture, &info);
        glGetSamplerParameterfv(sampler, TEXTURE_MAX_ANISOTROPY_EXT, &value);
        EXPECT_EQ(value, 2.0f);
    }
    EXPECT_EQ(recordOf(texture)->maxAnisotropy, has ? 2 : 8);
    device->destroyTexture(texture);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRendererGLES30Textures, SettersChangeRecordSamplerAndTextureTogether) {
    const DeviceTexture texture = make2D(LTGPixelFormat::RGBA8Unorm, 4, 4, nullptr);
    ASSERT_FALSE(texture.isNull());
    const GLuint sampler = recordOf(texture)->sampler;
    EXPECT_EQ(samplerParam(sampler, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    texture_create_info modes;
    modes.wrapS = LTGWrapMode::REPEAT;
    modes.wrapT = LTGWrapMode::Mirror;
    modes.wrapR = LTGWrapMode::REPEAT;
    modes.magFilter = LTGFilterMode::LINEAR;
    modes.minFilter = LTGFilterMode::LINEAR;
    modes.mipFilter = LTGFilterMipmapMode::NONE;
    device->setTextureWrapMode(texture, &modes);
    device->setTextureFilterMode(texture, &modes);
    EXPECT_EQ(samplerParam(sampler, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(samplerParam(sampler, GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
    EXPECT_EQ(samplerParam(sampler, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(samplerParam(sampler, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, glName(texture));
    GLint wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(wrapT, GL_MIRRORED_REPEAT);
    EXPECT_EQ(recordOf(texture)->wrapT, LTGWrapMode::Mirror);
    EXPECT_EQ(recordOf(texture)->magFilter, LTGFilterMode::LINEAR);
    // A texture this device does not know is left alone.
    GL::Texture stranger;
    device->setTextureWrapMode(DeviceTexture(&stranger), &modes);
    EXPECT_EQ(stranger.wrapS, LTGWrapMode::CLAMP);
    device->destroyTexture(texture);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRendererGLES30Textures, AnExternalTextureGetsASamplerAndOnlyTheSamplerIsDeleted) {
    GLuint host = 0;
    glGenTextures(1, &host);
    glBindTexture(GL_TEXTURE_2D, host);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 4, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    const DeviceTexture wrapped = device->createTextureFromExternalTexture(
        &host, nullptr, ImageType::Texture2D, LTGPixelFormat::RGBA8Unorm, 4, 4, false, false, "host");
    ASSERT_FALSE(wrapped.isNull());
    const GLuint sampler = recordOf(wrapped)->sampler;
    ASSERT_NE(sampler, 0u);
    EXPECT_EQ(samplerParam(sampler, GL_TEXTURE_WRAP_S), GL_MIRRORED_REPEAT);
    EXPECT_EQ(samplerParam(sampler, GL_TEXTURE_COMPARE_MODE), GL_NONE);
    // Wrapping the same name again keeps the one sampler.
    const DeviceTexture again = device->createTextureFromExternalTexture(
        &host, nullptr, ImageType::Texture2D, LTGPixelFormat::RGBA8Unorm, 4, 4, false, false, "host");
    EXPECT_EQ(recordOf(again)->sampler, sampler);
    device->destroyTexture(wrapped);
    EXPECT_FALSE(glIsSampler(sampler));
    EXPECT_TRUE(glIsTexture(host));
    glDeleteTextures(1, &host);
    CALV_EXPECT_NO_GL_ERROR();
}

// Window records are freed by the shared GL device, not through the texture
// deletion: they carry no sampler object to leave behind (the fixture checks).
TEST_F(GlRendererGLES30Textures, AWindowLeavesNoSamplerBehind) {
    platform::ui::View view(3, 2);
    handle_DeviceWindow_t* window = device->createWindow(&view);
    ASSERT_NE(window, nullptr);
    device->destroyWindow(window);
    CALV_EXPECT_NO_GL_ERROR();
}

// ------------------------------------------------------------ blit objects

TEST_F(GlRendererGLES30Textures, BlitObjectsAlignmentsAndPrimitiveRestart) {
    EXPECT_EQ(device->vertexBufferAlignment(), 64);
    GLint alignment = 0;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    EXPECT_EQ(device->uniformBufferAlignment(), alignment);
    EXPECT_TRUE(glIsEnabled(GL_PRIMITIVE_RESTART_FIXED_INDEX));
    // With the refactor switch on (the default) the objects come at first use, once.
    const GLuint renderbuffer = device->getOrCreateBlitRenderBuffer();
    EXPECT_NE(renderbuffer, 0u);
    EXPECT_EQ(device->getOrCreateBlitRenderBuffer(), renderbuffer);
    EXPECT_NE(device->getOrCreateBlitReadFrameBuffer(), 0u);
    EXPECT_NE(device->getOrCreateBlitDrawFrameBuffer(), device->getOrCreateBlitReadFrameBuffer());
}

TEST_F(GlRendererGLES30Textures, WithTheRefactorSwitchOffTheBlitObjectsComeAtInit) {
    const bool previous = RendererDevice::getGLInitRefactorEnable();
    RendererDevice::setGLInitRefactorEnable(false);
    auto other = std::make_unique<RendererGLES30>(nullptr, 0);
    other->init();
    gles_testing::RecordingGL::Scope recording;
    EXPECT_NE(other->getOrCreateBlitRenderBuffer(), 0u);
    EXPECT_NE(other->getOrCreateBlitReadFrameBuffer(), 0u);
    EXPECT_NE(other->getOrCreateBlitDrawFrameBuffer(), 0u);
    other->deinit();
    RendererDevice::setGLInitRefactorEnable(previous);
}

// ------------------------------------------------------------ factory

class GlRendererGLES30Factory : public platform::testing::GlTest,
                                public ::testing::WithParamInterface<platform::GLApi> {
protected:
    platform::GLApi api() const override { return GetParam(); }
};

TEST_P(GlRendererGLES30Factory, TheContextVersionChoosesTheDevice) {
    const RendererType expected = GetParam() == platform::GLApi::ES3 ? RendererType::GLES30 : RendererType::GLES2;
    for (unsigned flags : {0u, 4u}) {
        GPDevice* device = GPDevice::createGLESX(flags);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->getRendererType(), expected) << flags;
        delete device;
    }
}

INSTANTIATE_TEST_SUITE_P(Apis, GlRendererGLES30Factory,
                         ::testing::Values(platform::GLApi::ES3, platform::GLApi::ES2));

}  // namespace
