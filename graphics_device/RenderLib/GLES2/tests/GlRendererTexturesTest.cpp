// The GLES2 renderer on a real context: textures of every mapped pixel format, levels,
// generated mip-maps, cube faces, padded rows, sampler state, external
// textures, retirement, deletion and the device buffers.

#include <gtest/gtest.h>
#include <GLES3/gl31.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GLES2/CommandBufferGLES2.h"
#include "graphics_device/RenderLib/GLES2/GLES2Objects.h"
#include "graphics_device/RenderLib/GLES2/tests/RecordDecoder.h"
#include "graphics_device/RenderLib/GLES2/tests/RecordingGL.h"
#include "graphics_device/RenderLib/GLES2/tests/RendererFixture.h"

namespace {

using namespace LustrinEngine;
using calv_testing::EngineLogCapture;
using gles_testing::GlRendererFixture;
using gles_testing::nameOf;

class GlRendererTextures : public GlRendererFixture {
protected:
    DeviceTexture make2D(LTGPixelFormat format, int width, int height, const void* data, int pitch = 0,
                         int levels = 1, const void* const* levelData = nullptr, bool generate = false) {
        const void* one[1] = {data};
        tex_create_info info;
        info.type = ImageType::Texture2D;
        info.format = format;
        info.width = width;
        info.height = height;
        info.depth = 1;
        info.pitch = pitch;
        info.mipLevels = levels;
        info.levels = levelData ? levelData : (data ? one : nullptr);
        info.autoGenMipmap = generate;
        info.magFilter = info.minFilter = LTGFilterMode::NEAREST;
        info.mipFilter = LTGFilterMipmapMode::NONE;
        return device->createTexture(&info);
    }
    static GLint unpackAlignment() {
        GLint v = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &v);
        return v;
    }
};

// ------------------------------------------------------------ every format

// The RGBA8 a pixel of `format` reads back as, or false when no rule is known.
bool expectedRgba(int format, const unsigned char* p, unsigned char out[4]) {
    auto u16 = [p] { uint16_t v; std::memcpy(&v, p, 2); return v; };
    auto scale = [](int v, int bits) { return static_cast<unsigned char>(std::lround(v * 255.0 / ((1 << bits) - 1))); };
    switch (format) {
        case 1: out[0] = out[1] = out[2] = 0; out[3] = p[0]; return true;
        case 2: out[0] = out[1] = out[2] = p[0]; out[3] = 255; return true;
        case 3: out[0] = out[1] = out[2] = p[0]; out[3] = p[1]; return true;
        case 5: { const uint16_t v = u16(); out[0] = scale(v >> 12, 4); out[1] = scale((v >> 8) & 15, 4); out[2] = scale((v >> 4) & 15, 4); out[3] = scale(v & 15, 4); return true; }
        case 9: { const uint16_t v = u16(); out[0] = scale(v >> 11, 5); out[1] = scale((v >> 5) & 63, 6); out[2] = scale(v & 31, 5); out[3] = 255; return true; }
        case 11: { const uint16_t v = u16(); out[0] = scale(v >> 11, 5); out[1] = scale((v >> 6) & 31, 5); out[2] = scale((v >> 1) & 31, 5); out[3] = (v & 1) ? 255 : 0; return true; }
        case 29: out[0] = p[0]; out[1] = p[1]; out[2] = p[2]; out[3] = 255; return true;
        case 43: std::memcpy(out, p, 4); return true;
        case 50: out[0] = p[2]; out[1] = p[1]; out[2] = p[0]; out[3] = p[3]; return true;
        default: return false;
    }
}

bool isFloatFormat(int format) { return format == 96 || format == 103 || format == 211 || format == 212; }
bool isDepthOrStencil(int format) { return format >= 130 && format <= 135; }

TEST_F(GlRendererTextures, EveryMappedFormatMakesATextureThatReadsBackOrIsNullWithItsLogLine) {
    const int formats[] = {1, 2, 3, 5, 6, 7, 8, 9, 11, 12, 13, 14, 29, 43, 50, 96, 103, 130, 131, 133, 135,
                           192, 193, 194, 195, 198, 199, 200, 201, 211, 212};
    std::vector<int> readBack, refused;
    for (int format : formats) {
        SCOPED_TRACE("format " + std::to_string(format));
        const auto pf = static_cast<LTGPixelFormat>(format);
        const bool compressed = format > 136;
        const int bpp = getPixelFormatSize(pf);
        std::vector<unsigned char> data(compressed ? 32 : 16 * bpp);
        if (format == 96 || format == 103) {
            // Halves of 0, 0.25, 0.5 and 1.
            const uint16_t halves[] = {0x0000, 0x3400, 0x3800, 0x3C00};
            for (size_t i = 0; i < data.size() / 2; ++i) std::memcpy(&data[i * 2], &halves[(i * 7) % 4], 2);
        } else if (format == 211 || format == 212) {
            const float values[] = {0.0f, 0.25f, 0.5f, 1.0f};
            for (size_t i = 0; i < data.size() / 4; ++i) std::memcpy(&data[i * 4], &values[(i * 7) % 4], 4);
        } else {
            for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 37 + 11);
        }
        int compressedSize = 32;
        EngineLogCapture log;
        tex_create_info info;
        info.type = ImageType::Texture2D;
        info.format = pf;
        info.width = info.height = 4;
        const void* levels[1] = {data.data()};
        info.levels = levels;
        info.levelSizes = &compressedSize;
        const DeviceTexture texture = device->createTexture(&info);
        CALV_EXPECT_NO_GL_ERROR();
        if (texture.isNull()) {
            refused.push_back(format);
            EXPECT_EQ(log.count("GL refused the storage of pixel format " + std::to_string(format) + " "), 1);
            continue;
        }
        EXPECT_EQ(log.count("GL refused"), 0);
        EXPECT_EQ(texture.texture->getWidth(), 4);
        EXPECT_EQ(texture.texture->getPixelFormat(), pf);
        if (isDepthOrStencil(format) || compressed) {
            device->destroyTexture(texture);
            continue;
        }
        const bool asFloat = isFloatFormat(format);
        const std::vector<unsigned char> pixels =
            readColor(GL_TEXTURE_2D, nameOf(texture), 0, 4, 4, asFloat ? GL_FLOAT : GL_UNSIGNED_BYTE);
        CALV_EXPECT_NO_GL_ERROR();
        if (!pixels.empty()) {
            readBack.push_back(format);
            for (int i = 0; i < 16; ++i) {
                if (asFloat) {
                    const int channels = (format == 96 || format == 211) ? 3 : 4;
                    for (int c = 0; c < 4; ++c) {
                        float got;
                        std::memcpy(&got, &pixels[(i * 4 + c) * 4], 4);
                        float want = 1.0f;
                        if (c < channels) {
                            const size_t k = static_cast<size_t>(i * channels + c);
                            if (format == 211 || format == 212) {
                                std::memcpy(&want, &data[k * 4], 4);
                            } else {
                                const float values[] = {0.0f, 0.25f, 0.5f, 1.0f};
                                want = values[(k * 7) % 4];
                            }
                        }
                        ASSERT_FLOAT_EQ(got, want) << "pixel " << i << " channel " << c;
                    }
                } else {
                    unsigned char want[4];
                    ASSERT_TRUE(expectedRgba(format, &data[static_cast<size_t>(i) * bpp], want))
                        << "renders but has no read-back rule";
                    for (int c = 0; c < 4; ++c)
                        ASSERT_NEAR(pixels[i * 4 + c], want[c], 1) << "pixel " << i << " channel " << c;
                }
            }
        }
        device->destroyTexture(texture);
    }
    EXPECT_EQ(device->textureBytes(), 0);
    // The core colour formats must have been compared, whatever else Mesa offers.
    for (int must : {5, 9, 11, 29, 43})
        EXPECT_NE(std::find(readBack.begin(), readBack.end(), must), readBack.end()) << must;
    std::string summary;
    for (int f : readBack) summary += std::to_string(f) + " ";
    summary += "| refused: ";
    for (int f : refused) summary += std::to_string(f) + " ";
    RecordProperty("formats", summary);
}

// ------------------------------------------------------------ levels

TEST_F(GlRendererTextures, FiveByThreeWithThreeLevelsHasLevelsFiveByThreeTwoByOneOneByOne) {
    const DeviceTexture texture = make2D(LTGPixelFormat::RGBA8Unorm, 5, 3, nullptr, 0, 3);
    ASSERT_FALSE(texture.isNull());
    glBindTexture(GL_TEXTURE_2D, nameOf(texture));
    const int want[3][2] = {{5, 3}, {2, 1}, {1, 1}};
    for (int level = 0; level < 3; ++level) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        EXPECT_EQ(w, want[level][0]) << level;
        EXPECT_EQ(h, want[level][1]) << level;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(device->textureBytes(), (15 + 2 + 1) * 4);
    EXPECT_EQ(device->getAllocatedGPUMemory(), (15 + 2 + 1) * 4);
    device->destroyTexture(texture);
    EXPECT_EQ(device->textureBytes(), 0);
}

// An error the host left pending is the host's: creating a texture (made or
// refused) neither swallows it nor takes it for its own.
TEST_F(GlRendererTextures, AHostErrorPendingBeforeCreationIsStillPendingAfterIt) {
    for (const int width : {4, 1 << 20}) {
        glEnable(GL_NONE);  // GL_INVALID_ENUM, the host's
        const DeviceTexture texture = make2D(LTGPixelFormat::RGBA8Unorm, width, 4, nullptr);
        EXPECT_EQ(texture.isNull(), width != 4) << width;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM)) << width;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << width;
        if (!texture.isNull()) device->destroyTexture(texture);
    }
}

TEST_F(GlRendererTextures, TheGenerateFlagUploadsLevelZeroOnlyAndGeneratesOnce) {
    std::vector<unsigned char> red(4 * 4 * 4), green(2 * 2 * 4), blue(4);
    for (size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 3] = 255;
    for (size_t i = 0; i < green.size(); i += 4) green[i + 1] = 255, green[i + 3] = 255;
    blue[2] = blue[3] = 255;
    const void* levels[3] = {red.data(), green.data(), blue.data()};
    gles_testing::RecordingGL::Scope recording;
    const DeviceTexture texture = make2D(LTGPixelFormat::RGBA8Unorm, 4, 4, nullptr, 0, 3, levels, true);
    ASSERT_FALSE(texture.isNull());
    EXPECT_EQ(gles_testing::RecordingGL::named("glGenerateMipmap(").size(), 1u);
    for (int level : {1, 2}) {
        const int size = 4 >> level;
        const std::vector<unsigned char> pixels = readColor(GL_TEXTURE_2D, nameOf(texture), level, size, size);
        ASSERT_FALSE(pixels.empty());
        EXPECT_EQ(pixels[0], 255) << "level " << level << " comes from level 0, not from its own data";
        EXPECT_EQ(pixels[1], 0) << level;
    }
    device->destroyTexture(texture);
}

TEST_F(GlRendererTextures, CubeFacesReadConsecutiveBlocksAndCountSixFaces) {
    std::vector<unsigned char> data(384);
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 16; ++i) {
            unsigned char* p = &data[static_cast<size_t>(face) * 64 + i * 4];
            p[0] = static_cast<unsigned char>(face * 40);
            p[1] = static_cast<unsigned char>(face * 40 + 1);
            p[2] = static_cast<unsigned char>(200 - face);
            p[3] = 255;
        }
    const void* levels[1] = {data.data()};
    tex_create_info info;
    info.type = ImageType::TextureCube;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = info.height = 4;
    info.levels = levels;
    const DeviceTexture cube = device->createTexture(&info);
    ASSERT_FALSE(cube.isNull());
    EXPECT_EQ(device->textureBytes(), 384);
    for (int face = 0; face < 6; ++face) {
        const std::vector<unsigned char> pixels =
            readColor(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, nameOf(cube), 0, 4, 4);
        ASSERT_EQ(pixels.size(), 64u);
        EXPECT_EQ(0, std::memcmp(pixels.data(), &data[static_cast<size_t>(face) * 64], 64)) << "face " << face;
    }
    device->destroyTexture(cube);
    EXPECT_EQ(device->textureBytes(), 0);
}

// ------------------------------------------------------------ rows

TEST_F(GlRendererTextures, APitchOfSixIsReadWithAlignmentTwoAndFourIsLeftBehind) {
    // 3 × 2 of RGB565: rows of 6 bytes, which alignment 4 would read 8 apart.
    const uint16_t pixels[6] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0xF81F};
    gles_testing::RecordingGL::Scope recording;
    const DeviceTexture texture = make2D(LTGPixelFormat::B5G6R5Unorm, 3, 2, pixels, 6);
    ASSERT_FALSE(texture.isNull());
    const auto stores = gles_testing::RecordingGL::named("glPixelStorei(3317, ");  // GL_UNPACK_ALIGNMENT
    ASSERT_GE(stores.size(), 2u);
    EXPECT_EQ(stores.front(), "glPixelStorei(3317, 2)");
    EXPECT_EQ(stores.back(), "glPixelStorei(3317, 4)");
    EXPECT_EQ(unpackAlignment(), 4);
    const std::vector<unsigned char> read = readColor(GL_TEXTURE_2D, nameOf(texture), 0, 3, 2);
    ASSERT_EQ(read.size(), 24u);
    const unsigned char want[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}, {255, 0, 255}};
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(read[i * 4 + c], want[i][c]) << i << "," << c;
    device->destroyTexture(texture);
}

TEST_F(GlRendererTextures, AWidthNineRgbImageWith64ByteRowsReadsBackRightOnCreateAndUpdate) {
    constexpr int width = 9, height = 3, pitch = 64;
    std::vector<unsigned char> image(pitch * height, 0xEE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x) image[y * pitch + x] = static_cast<unsigned char>(y * 50 + x * 3);
    auto check = [&](const DeviceTexture& texture, int shift) {
        EXPECT_EQ(unpackAlignment(), 4);
        const std::vector<unsigned char> read = readColor(GL_TEXTURE_2D, nameOf(texture), 0, width, height);
        ASSERT_EQ(read.size(), static_cast<size_t>(width * height * 4));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(read[(y * width + x) * 4 + c], static_cast<unsigned char>(image[y * pitch + x * 3 + c] + shift))
                        << x << "," << y;
    };
    const DeviceTexture texture = make2D(LTGPixelFormat::RGB8Unorm, width, height, image.data(), pitch);
    ASSERT_FALSE(texture.isNull());
    check(texture, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x) ++image[y * pitch + x];
    texture_update_info update;
    update.width = width;
    update.height = height;
    update.pitch = pitch;
    update.data = image.data();
    device->updateTexture(texture, &update);
    check(texture, 0);
    device->destroyTexture(texture);
}

// ------------------------------------------------------------ sampler state

TEST_F(GlRendererTextures, SamplerSettersReachTheRecordAndGl) {
    const DeviceTexture texture = make2D(LTGPixelFormat::RGBA8Unorm, 2, 2, nullptr);
    ASSERT_FALSE(texture.isNull());
    texture_create_info wrap;
    wrap.wrapS = LTGWrapMode::Mirror;
    wrap.wrapT = LTGWrapMode::CLAMP;
    device->setTextureWrapMode(texture, &wrap);
    texture_create_info filter;
    filter.magFilter = LTGFilterMode::LINEAR;
    filter.minFilter = LTGFilterMode::LINEAR;
    filter.mipFilter = LTGFilterMipmapMode::NEAREST;
    device->setTextureFilterMode(texture, &filter);
    EXPECT_EQ(texture.texture->getWrapModeU(), LTGWrapMode::Mirror);
    EXPECT_EQ(texture.texture->getFilterModeMip(), LTGFilterMipmapMode::NEAREST);
    GLint s = 0, t = 0, mag = 0, min = 0;
    glBindTexture(GL_TEXTURE_2D, nameOf(texture));
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    EXPECT_EQ(s, GL_MIRRORED_REPEAT);
    EXPECT_EQ(t, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(mag, GL_LINEAR);
    EXPECT_EQ(min, GL_LINEAR_MIPMAP_NEAREST);

    // Anisotropy only where the device has the extension.
    tex_create_info aniso;
    aniso.maxAnisotropy = 4;
    device->setTextureMaxAnisotropy(texture, &aniso);
    const bool hasAniso = (*device->getOrInitCaps() & kCapAnisotropicFiltering) != 0;
    EXPECT_EQ(static_cast<const GL::Texture*>(texture.texture)->maxAnisotropy, hasAniso ? 4 : 1);
    glBindTexture(GL_TEXTURE_2D, 0);
    device->destroyTexture(texture);
}

TEST_F(GlRendererTextures, AnisotropyIsLeftAloneWithoutTheCapability) {
    const DeviceTexture texture = make2D(LTGPixelFormat::RGBA8Unorm, 2, 2, nullptr);
    ASSERT_FALSE(texture.isNull());
    *device->getOrInitCaps() &= ~kCapAnisotropicFiltering;
    gles_testing::RecordingGL::Scope recording;
    tex_create_info aniso;
    aniso.maxAnisotropy = 8;
    device->setTextureMaxAnisotropy(texture, &aniso);
    EXPECT_EQ(static_cast<const GL::Texture*>(texture.texture)->maxAnisotropy, 1);
    device->destroyTexture(texture);
}

TEST_F(GlRendererTextures, MipmapsOfASequenceAreRecordedAndWithoutOneIssuedAtOnce) {
    const DeviceTexture texture = make2D(LTGPixelFormat::RGBA8Unorm, 4, 4, nullptr, 0, 3);
    ASSERT_FALSE(texture.isNull());
    handle_DeviceSequence_t* handle = device->createSequence();
    auto* sequence = GL::sequenceOf(handle);
    device->genTextureMipmap(texture, handle);
    const auto records =
        gles_testing::decode(sequence->commandBuffer->data(), sequence->commandBuffer->size());
    ASSERT_EQ(gles_testing::codesOf(records), (std::vector<uint32_t>{CMD_BIND_TEXTURE, CMD_GENERATE_MIPMAP}));
    EXPECT_EQ(records[0].u(0), static_cast<uint32_t>(GL_TEXTURE_2D));
    EXPECT_EQ(records[0].u(1), nameOf(texture));
    {
        gles_testing::RecordingGL::Scope recording;
        device->genTextureMipmap(texture, nullptr);  // no current sequence on this thread: at once
        EXPECT_EQ(gles_testing::RecordingGL::named("glGenerateMipmap(").size(), 1u);
    }
    device->destroySequence(handle);
    device->destroyTexture(texture);
}

// ------------------------------------------------------------ external textures

TEST_F(GlRendererTextures, HostTexturesTakeTheirSamplerStateAndOneNameIsOneRecord) {
    GLuint host = 0;
    glGenTextures(1, &host);
    glBindTexture(GL_TEXTURE_2D, host);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    const DeviceTexture first = device->createTextureFromExternalTexture(
        &host, nullptr, ImageType::Texture2D, LTGPixelFormat::RGBA8Unorm, 4, 4, true, false, "host");
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.texture->getFilterModeMin(), LTGFilterMode::LINEAR);
    EXPECT_EQ(first.texture->getFilterModeMip(), LTGFilterMipmapMode::NEAREST);
    EXPECT_EQ(first.texture->getFilterModeMag(), LTGFilterMode::NEAREST);
    EXPECT_EQ(first.texture->getWrapModeU(), LTGWrapMode::Mirror);
    EXPECT_EQ(first.texture->getWrapModeV(), LTGWrapMode::CLAMP);
    EXPECT_TRUE(first.texture->isTextureYFlip());
    EXPECT_EQ(first.texture->getRendererType(), RendererType::GLES2);
    const size_t count = device->textureCount();

    const DeviceTexture second = device->createTextureFromExternalTexture(
        &host, nullptr, ImageType::Texture2D, LTGPixelFormat::RGBA8Unorm, 8, 2, false, true, "host");
    EXPECT_EQ(second.texture, first.texture);
    EXPECT_EQ(device->textureCount(), count);
    EXPECT_EQ(second.texture->getWidth(), 8);
    EXPECT_TRUE(second.texture->isRtYFlip());
    EXPECT_EQ(device->textureBytes(), 0);

    // Destroying the record never deletes the host's texture.
    device->destroyTexture(second);
    EXPECT_FALSE(device->checkValid(second));
    EXPECT_TRUE(glIsTexture(host));
    glDeleteTextures(1, &host);
}

TEST_F(GlRendererTextures, AnotherDevicesTextureIsIgnored) {
    LustrinEngine::RendererGLES2 other(nullptr, 0);
    other.init();
    const DeviceTexture mine = make2D(LTGPixelFormat::RGBA8Unorm, 2, 2, nullptr);
    ASSERT_FALSE(mine.isNull());
    EXPECT_FALSE(other.checkValid(mine));
    other.destroyTexture(mine);
    texture_create_info wrap;
    wrap.wrapS = LTGWrapMode::Mirror;
    other.setTextureWrapMode(mine, &wrap);
    EXPECT_TRUE(device->checkValid(mine));
    EXPECT_EQ(mine.texture->getWrapModeU(), LTGWrapMode::REPEAT);
    EXPECT_EQ(device->textureBytes(), 16);
    EXPECT_EQ(other.textureBytes(), 0);
    other.deinit();
    device->destroyTexture(mine);
}

// ------------------------------------------------------------ retirement and release

class FinishedWhenTold : public GL::TextureFrame {
public:
    explicit FinishedWhenTold(bool* finished) : m_finished(finished) {}
    bool isFinished() const override { return *m_finished; }

private:
    bool* m_finished;
};

TEST_F(GlRendererTextures, RetirementDropsTheFirstFrameOnceItIsFinished) {
    GLuint name = 77;  // never bound as a texture: frame lists are bookkeeping only
    const DeviceTexture list = device->createTextureFromExternalTexture(
        &name, nullptr, ImageType::External, LTGPixelFormat::RGBA8Unorm, 1, 1, false, false, nullptr);
    CALV_EXPECT_NO_GL_ERROR();
    glGetError();
    auto* record = const_cast<GL::Texture*>(static_cast<const GL::Texture*>(list.texture));
    bool firstDone = false, secondDone = false;
    record->frames.push_back({std::make_shared<FinishedWhenTold>(&firstDone)});
    record->frames.push_back({std::make_shared<FinishedWhenTold>(&secondDone)});
    EXPECT_FALSE(device->retireTexture(list));
    EXPECT_EQ(record->frames.size(), 2u);
    firstDone = true;
    device->retireTexture(list);
    EXPECT_EQ(record->frames.size(), 1u);
    device->retireTexture(list);
    EXPECT_EQ(record->frames.size(), 1u);  // the second is still in use
    device->destroyTexture(list);
    glDeleteTextures(1, &name);  // the host's name, which the wrap bound once
}

TEST_F(GlRendererTextures, TheNullTextureAndEmptyRecordsHaveTheDeviceDefaults) {
    const DeviceTexture null = RendererGLES2::getTextureNull();
    EXPECT_FALSE(null.isNull());
    EXPECT_EQ(null.texture, RendererGLES2::getTextureNull().texture);
    EXPECT_FALSE(device->checkValid(null));
    std::unique_ptr<GL::Texture> empty(device->createTexture());
    EXPECT_EQ(empty->wrapS, LTGWrapMode::REPEAT);
    EXPECT_EQ(empty->magFilter, LTGFilterMode::LINEAR);
    EXPECT_EQ(empty->minFilter, LTGFilterMode::NEAREST);
    EXPECT_EQ(empty->mipmapMode, LTGFilterMipmapMode::LINEAR);
    EXPECT_EQ(empty->maxAnisotropy, 1);
    EXPECT_EQ(empty->getGPDevice(), static_cast<GPDevice*>(device.get()));
}

TEST_F(GlRendererTextures, UnknownFormatsAndUnsupportedTypesGiveNullSilently) {
    EngineLogCapture log;
    EXPECT_TRUE(make2D(static_cast<LTGPixelFormat>(4), 2, 2, nullptr).isNull());
    tex_create_info info;
    info.type = ImageType::Texture3D;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = info.height = 2;
    EXPECT_TRUE(device->createTexture(&info).isNull());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(device->textureCount(), 0u);
}

// ------------------------------------------------------------ buffers

TEST_F(GlRendererTextures, BuffersKeepTheCounterAndTheirData) {
    std::vector<unsigned char> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
    handle_DeviceBuffer_t* vertices = device->createBuffer(BufferType::Vertex, BufferUsage::Dynamic, 100, bytes.data(), "v");
    handle_DeviceBuffer_t* indices = device->createBuffer(BufferType::Index, BufferUsage::Static, 12, nullptr, "i");
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(GL::bufferOf(vertices)->target, static_cast<uint32_t>(GL_ARRAY_BUFFER));
    EXPECT_EQ(GL::bufferOf(indices)->target, static_cast<uint32_t>(GL_ELEMENT_ARRAY_BUFFER));
    EXPECT_EQ(device->bufferBytes(), 112);
    EXPECT_EQ(device->createBuffer(BufferType::Uniform, BufferUsage::Static, 16, nullptr, "u"), nullptr);

    device->renewBuffer(vertices, 40, bytes.data());
    EXPECT_EQ(device->bufferBytes(), 112 - 60);
    const unsigned char patch[4] = {200, 201, 202, 203};
    device->updateBuffer(vertices, 8, 4, patch);
    glBindBuffer(GL_ARRAY_BUFFER, GL::bufferName(vertices));
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 40);
    auto* mapped = static_cast<const unsigned char*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, 40, GL_MAP_READ_BIT));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped[7], 7);
    EXPECT_EQ(mapped[8], 200);
    EXPECT_EQ(mapped[11], 203);
    glUnmapBuffer(GL_ARRAY_BUFFER);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(device->mapBuffer(vertices), nullptr);

    device->destroyBuffer(vertices);
    EXPECT_EQ(device->bufferBytes(), 12);
    device->destroyBuffer(vertices);  // not registered any more: nothing
    EXPECT_EQ(device->bufferCount(), 1u);
    // indices are left for releaseResources at deinit.
}

TEST_F(GlRendererTextures, ReleaseResourcesDeletesEverythingAndZeroesTheCounters) {
    make2D(LTGPixelFormat::RGBA8Unorm, 8, 8, nullptr);
    device->createBuffer(BufferType::Vertex, BufferUsage::Static, 64, nullptr, "v");
    EXPECT_EQ(device->getAllocatedGPUMemory(), 256 + 64);
    device->releaseResources(true);  // keeps objects
    EXPECT_EQ(device->textureCount(), 1u);
    device->releaseResources(false);
    EXPECT_EQ(device->getAllocatedGPUMemory(), 0);
    EXPECT_EQ(device->textureCount(), 0u);
    EXPECT_EQ(device->bufferCount(), 0u);
}

}  // namespace
