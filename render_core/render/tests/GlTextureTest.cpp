// Textures of both GL versions on a real context: upload and read-back per
// format, native-buffer backing, release/recreate, the reuse pool and the
// memory accounting.
#include <GLES3/gl3.h>
#include <stb_image_write.h>

#include <fstream>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/corevideo/PixelBuffer.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/TextureManager.h"
#include "render_core/render/gles20/TextureGLES20.h"
#include "render_core/render/gles30/TextureGLES30.h"
#include "render_core/render/tests/GlTestSupport.h"
#include "render_core/util/debug/MemoryInfo.h"
#include "render_core/util/image/Image.h"
#include "render_core/util/message/MessageCenter.h"

namespace {

using namespace VRC;

// Draws `texture` over a w x h RGBA8 target with nearest sampling and reads it back.
class Sampler {
public:
    explicit Sampler(bool cube = false) {
        const char* vs =
            "attribute vec2 p; varying vec2 uv;\n"
            "void main() { uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }\n";
        const char* fs2d =
            "precision mediump float; varying vec2 uv; uniform sampler2D t;\n"
            "void main() { gl_FragColor = texture2D(t, uv); }\n";
        const char* fsCube =
            "precision mediump float; varying vec2 uv; uniform samplerCube t;\n"
            "void main() { gl_FragColor = textureCube(t, vec3(1.0, uv.y * 2.0 - 1.0, "
            "1.0 - uv.x * 2.0)); }\n";
        m_program = glCreateProgram();
        GLuint v = compile(GL_VERTEX_SHADER, vs);
        GLuint f = compile(GL_FRAGMENT_SHADER, cube ? fsCube : fs2d);
        glAttachShader(m_program, v);
        glAttachShader(m_program, f);
        glBindAttribLocation(m_program, 0, "p");
        glLinkProgram(m_program);
        glDeleteShader(v);
        glDeleteShader(f);
        m_cube = cube;
    }
    ~Sampler() { glDeleteProgram(m_program); }

    std::vector<unsigned char> draw(unsigned texture, int w, int h) {
        GLuint tex = 0, fbo = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
        glViewport(0, 0, w, h);
        glUseProgram(m_program);
        const GLenum target = m_cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(target, texture);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glUniform1i(glGetUniformLocation(m_program, "t"), 0);
        const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        std::vector<unsigned char> out(static_cast<size_t>(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        glBindTexture(target, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &tex);
        glUseProgram(0);
        return out;
    }

private:
    static GLuint compile(GLenum type, const char* text) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        return s;
    }
    GLuint m_program = 0;
    bool m_cube = false;
};

std::unique_ptr<TextureManager> makeManager(bool es3, bool native = false) {
    if (es3) return std::make_unique<TextureManagerGLES30>(native);
    return std::make_unique<TextureManagerGLES20>(native);
}

// What a sampled texel of each format looks like in RGBA8.
struct FormatCase {
    PixelFormat format;
    int bytesPerPixel;
    const char* name;
};

std::vector<unsigned char> expand(const FormatCase& fc, const std::vector<unsigned char>& in,
                                  int pixels) {
    std::vector<unsigned char> out(static_cast<size_t>(pixels) * 4);
    for (int i = 0; i < pixels; ++i) {
        const unsigned char* s = &in[static_cast<size_t>(i) * fc.bytesPerPixel];
        unsigned char* d = &out[static_cast<size_t>(i) * 4];
        switch (fc.format) {
            case PF_RGBA8: std::memcpy(d, s, 4); break;
            case PF_RGB8: d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255; break;
            case PF_A8: d[0] = d[1] = d[2] = 0, d[3] = s[0]; break;
            case PF_L8: d[0] = d[1] = d[2] = s[0], d[3] = 255; break;
            case PF_LA8: d[0] = d[1] = d[2] = s[0], d[3] = s[1]; break;
            case PF_RGBA4:
                // 8-bit input quantised to 4 bits per channel.
                for (int c = 0; c < 4; ++c) {
                    const int q = static_cast<int>(std::lround(s[c] / 255.0 * 15.0));
                    d[c] = static_cast<unsigned char>(q * 17);
                }
                break;
            default: break;
        }
    }
    return out;
}

const FormatCase kFormats[] = {
    {PF_RGBA8, 4, "RGBA8"}, {PF_RGB8, 3, "RGB8"}, {PF_A8, 1, "A8"},
    {PF_L8, 1, "L8"},       {PF_LA8, 2, "LA8"},   {PF_RGBA4, 4, "RGBA4"},
};

class GlTexture : public rc_test::GlVersionTest {};

TEST_P(GlTexture, UploadAndSampleEqualsSourceForEverySupportedFormat) {
    auto manager = makeManager(es3());
    Sampler sampler;
    std::mt19937 rng(7);
    // An odd width checks that rows upload without alignment gaps.
    const int w = 7, h = 5;
    for (const FormatCase& fc : kFormats) {
        SCOPED_TRACE(fc.name);
        std::vector<unsigned char> data(static_cast<size_t>(w) * h * fc.bytesPerPixel);
        for (auto& b : data) b = static_cast<unsigned char>(rng());
        SharePtr<Texture> t(manager->createTexture("t", TT_2D, w, h, 0, fc.format, data.data(),
                                                   false));
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->isValid());
        auto actual = sampler.draw(t->getTextureId(), w, h);
        auto cmp = platform::testing::compareRgba(actual, expand(fc, data, w * h), w, h, 1,
                                                  std::string("upload_") + fc.name);
        EXPECT_TRUE(cmp.match) << "max diff " << cmp.maxDiff;
    }
    if (es3()) {
        // Float pixels go into half-float storage; half floats upload as they are.
        std::vector<float> floats(static_cast<size_t>(w) * h * 4);
        std::vector<uint16_t> halves(floats.size());
        std::vector<unsigned char> expected(floats.size());
        for (size_t i = 0; i < floats.size(); ++i) {
            const int level = static_cast<int>(rng() % 17);  // multiples of 1/16 are exact
            floats[i] = level / 16.0f;
            // Half of k/16: exponent and mantissa by hand (0 stays 0).
            uint16_t half = 0;
            if (level > 0) {
                int e = 0;
                float m = floats[i];
                while (m < 1.0f) m *= 2.0f, --e;
                half = static_cast<uint16_t>(((e + 15) << 10) |
                                             static_cast<int>((m - 1.0f) * 1024.0f));
            }
            halves[i] = half;
            expected[i] = static_cast<unsigned char>(std::lround(floats[i] * 255.0f));
        }
        for (auto [format, data, name] :
             {std::tuple<PixelFormat, const void*, const char*>{PF_RGBA_FLOAT, floats.data(), "float"},
              {PF_RGBA_HALF_FLOAT, halves.data(), "half"}}) {
            SCOPED_TRACE(name);
            SharePtr<Texture> t(manager->createTexture("f", TT_2D, w, h, 0, format, data, false));
            ASSERT_TRUE(t);
            auto cmp = platform::testing::compareRgba(sampler.draw(t->getTextureId(), w, h),
                                                      expected, w, h, 1,
                                                      std::string("upload_") + name);
            EXPECT_TRUE(cmp.match) << "max diff " << cmp.maxDiff;
        }
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_P(GlTexture, SecondUploadOfSameShapeKeepsNameAndResizeReaccounts) {
    auto manager = makeManager(es3());
    MemoryInfo* info = MemoryInfo::getInstance();
    info->setRecordMode(1);
    const int64_t before = info->getGpuTextureSize();
    SharePtr<Texture> t(manager->createTexture("t", TT_2D, 4, 4, 0, PF_RGBA8, nullptr, false));
    ASSERT_TRUE(t);
    EXPECT_EQ(info->getGpuTextureSize() - before, 64);
    const unsigned name = t->getTextureId();
    std::vector<unsigned char> red(4 * 4 * 4, 0);
    for (size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 3] = 255;
    EXPECT_TRUE(t->initWithData(red.data(), PF_RGBA8, 4, 4, false, 0));
    EXPECT_EQ(t->getTextureId(), name);
    EXPECT_EQ(info->getGpuTextureSize() - before, 64);
    EXPECT_TRUE(t->initWithData(nullptr, PF_RGBA8, 8, 4, false, 0));
    EXPECT_EQ(info->getGpuTextureSize() - before, 128);
    EXPECT_EQ(t->getWidth(), 8u);
    t.reset();
    EXPECT_EQ(info->getGpuTextureSize(), before);
}

// An error the host left pending is the host's: the copy neither swallows it
// nor fails because of it.
TEST_P(GlTexture, ConvertTextureCopiesAndLeavesAPendingHostErrorPending) {
    auto manager = makeManager(es3());
    std::vector<unsigned char> red(4 * 4 * 4, 0);
    for (size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 3] = 255;
    SharePtr<Texture> src(manager->createTexture("src", TT_2D, 4, 4, 0, PF_RGBA8, red.data(), false));
    SharePtr<Texture> dst(manager->createTexture("dst", TT_2D, 4, 4, 0, PF_RGBA8, nullptr, false));
    ASSERT_TRUE(src && dst);
    glEnable(GL_NONE);  // GL_INVALID_ENUM, the host's
    EXPECT_TRUE(manager->convertTexture(src.get(), COLOR_SPACE_UNSET, dst.get(), COLOR_SPACE_UNSET));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dst->getTextureId(), 0);
    std::vector<unsigned char> out(red.size(), 0);
    glReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    EXPECT_EQ(out, red);
}

TEST_P(GlTexture, TooLargeTextureFailsWithMessage) {
    auto manager = makeManager(es3());
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    rc_test::LogCounter log("Width or height is greater than maxSize");
    Texture* t = manager->createTexture("big", TT_2D, static_cast<unsigned>(maxSize) + 1, 1, 0,
                                        PF_RGBA8, nullptr, false);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(log.count(), 1);

    // A picture one pixel wider than a texture can be decodes (it is small) and
    // is refused where its texture is created.
    std::vector<unsigned char> grey(static_cast<size_t>(maxSize) + 1, 7), png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<unsigned char>*>(context);
            out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        },
        &png, maxSize + 1, 1, 1, grey.data(), maxSize + 1);
    EXPECT_EQ(manager->createTexture2DByBuffer(png.data(), static_cast<int>(png.size())), nullptr);
    EXPECT_EQ(log.count(), 2);
}

TEST_P(GlTexture, CubeWithFiveFacesAllocatesTheSixthAndCountsSixFaces) {
    auto manager = makeManager(es3());
    MemoryInfo* info = MemoryInfo::getInstance();
    info->setRecordMode(1);
    const int64_t before = info->getGpuTextureSize();
    std::vector<unsigned char> green(2 * 2 * 4, 0);
    for (size_t i = 0; i < green.size(); i += 4) green[i + 1] = 255, green[i + 3] = 255;
    std::vector<void*> faces(5, green.data());
    EXPECT_EQ(manager->createTextureCubeByBuffers(faces, "cube", PF_RGBA8, 2), nullptr);
    faces.push_back(green.data());
    SharePtr<Texture> cube(manager->createTextureCubeByBuffers(faces, "cube", PF_RGBA8, 2));
    ASSERT_TRUE(cube);
    EXPECT_EQ(info->getGpuTextureSize() - before, 6 * 16);
    Sampler sampler(true);
    auto px = sampler.draw(cube->getTextureId(), 2, 2);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(px[0], 0);
    // Short list: the missing faces are allocated without data.
    std::vector<void*> three(3, green.data());
    TextureCubeGLES30 partial("partial");
    EXPECT_TRUE(partial.initWithDataList(three, 3, PF_RGBA8, 2));
    EXPECT_TRUE(partial.isValid());
    cube.reset();
}

TEST_P(GlTexture, PoolLendsFreeTexturesAndReusesReturnedOnes) {
    auto manager = makeManager(es3());
    struct Host : TextureManagerHost {
        int clears = 0;
        void clearTextureAtNextRender(Texture*) override { ++clears; }
    } host;
    manager->setRenderEngine(&host);

    Texture* a = manager->fetchTextureFromPool("", TT_2D, 8, 8, 0, false, PF_RGBA8, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getTag(), "shared_render_texture");
    EXPECT_EQ(host.clears, 0);
    {
        TextureReuseGuard guard(a);
        Texture* b = manager->fetchTextureFromPool("", TT_2D, 8, 8, 0, true, PF_RGBA8, false);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b);
        EXPECT_EQ(host.clears, 1);
        TextureReuseGuard copy(guard);
        EXPECT_EQ(a->occupyCount(), 2);
        // Another size never matches.
        Texture* c = manager->fetchTextureFromPool("", TT_2D, 4, 8, 0, false, PF_RGBA8, false);
        EXPECT_NE(c, a);
        EXPECT_NE(c, b);
    }
    EXPECT_EQ(a->occupyCount(), 0);
    Texture* again = manager->fetchTextureFromPool("", TT_2D, 8, 8, 0, false, PF_RGBA8, false);
    EXPECT_TRUE(again == a || again->getRefCount() == 1);
    EXPECT_EQ(manager->getPoolSize(), 3u);

    // Retain skips a free texture that someone else also holds.
    SharePtr<Texture> heldA(a);
    Texture* retained = manager->retainTextureFromPool(TT_2D, 8, 8, 0, false, PF_RGBA8, false);
    ASSERT_NE(retained, nullptr);
    EXPECT_NE(retained, a);
    EXPECT_EQ(retained->getRefCount(), 0);
    EXPECT_EQ(retained->getTag(), "");
    EXPECT_EQ(host.clears, 2);
    EXPECT_EQ(manager->getPoolSize(), 2u);
    SharePtr<Texture> own(retained);

    // An occupied shared texture at the end of the frame is reported, and kept.
    a->addOccupy();
    {
        rc_test::LogCounter log("FATAL: occupyCount not zero");
        manager->checkoutOccupyCount();
        EXPECT_EQ(log.count(), 1);
    }
    EXPECT_EQ(a->occupyCount(), 1);
    a->setTag("grabframefilter");
    manager->checkoutOccupyCount();
    EXPECT_EQ(a->occupyCount(), 0);
    EXPECT_EQ(a->getTag(), "shared_render_texture");
    heldA.reset();
    manager->clearTexturePool();
}

TEST_P(GlTexture, RegistryAndGetOrCreate) {
    auto manager = makeManager(es3());
    Texture* t = manager->getOrCreate("frame", TT_2D, 4, 4, 0, PF_RGBA8, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(manager->getTexture("frame"), t);
    Texture* same = manager->getOrCreate("frame", TT_2D, 8, 2, 0, PF_RGBA8, false);
    EXPECT_EQ(same, t);
    EXPECT_EQ(t->getWidth(), 8u);
    EXPECT_EQ(t->getHeight(), 2u);
    {
        rc_test::LogCounter log("already exist");
        manager->addTexture(SharePtr<Texture>(manager->createTexture("frame", TT_2D, 1, 1, 0,
                                                                     PF_RGBA8, nullptr, false)));
        EXPECT_EQ(log.count(), 1);
    }
    EXPECT_EQ(manager->getTexture("frame"), t);

    // A host texture keeps the format it is given.
    GLuint host = 0;
    glGenTextures(1, &host);
    Texture* wrapped = manager->getOrCreate("src_texture", host, TT_2D, 16, 8, PF_BGRA8);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->getPixelFormat(), PF_BGRA8);
    EXPECT_EQ(wrapped->getTextureId(), host);
    EXPECT_EQ(wrapped->getWidth(), 16u);
    EXPECT_EQ(manager->createTexture("zero", TT_2D, 0, 4, 0, PF_RGBA8, nullptr, false), nullptr);
    manager->clear();
    glDeleteTextures(1, &host);
}

TEST_P(GlTexture, CompressedAndUnsupportedFormatsAreRefused) {
    auto manager = makeManager(es3());
    {
        rc_test::LogCounter log("format not support for this device. format--> 13.");
        EXPECT_EQ(manager->doCreate("pvr", TT_2D, PF_PVRTC_RGBA_4BPP), nullptr);
        EXPECT_EQ(log.count(), 1);
    }
    if (!es3()) {
        EXPECT_EQ(manager->doCreate("lut", TT_3D, PF_RGBA8), nullptr);
        // GLES 2 has no compressed upload: it must say so rather than succeed.
        Texture2DGLES20 etc("etc", false);
        std::vector<unsigned char> block(8, 0);
        EXPECT_FALSE(etc.initWithData(block.data(), PF_ETC2_RGB8, 4, 4, false, 0));
    }
}

TEST_P(GlTexture, ImagesFromFilesBuffersAndTags) {
    auto manager = makeManager(es3());
    const int w = 4, h = 3;
    std::vector<unsigned char> rgb(w * h * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 20);
    std::vector<unsigned char> png;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            auto* out = static_cast<std::vector<unsigned char>*>(ctx);
            out->insert(out->end(), static_cast<unsigned char*>(data),
                        static_cast<unsigned char*>(data) + size);
        },
        &png, w, h, 3, rgb.data(), w * 3);
    SharePtr<Texture> fromBuffer(
        manager->createTexture2DByBuffer(png.data(), static_cast<int>(png.size())));
    ASSERT_TRUE(fromBuffer);
    EXPECT_EQ(fromBuffer->getPixelFormat(), PF_RGB8);
    Sampler sampler;
    auto seen = sampler.draw(fromBuffer->getTextureId(), w, h);
    EXPECT_EQ(seen, expand({PF_RGB8, 3, "RGB8"}, rgb, w * h));

    // One file per test instance: the GLES 2 and GLES 3 runs may execute at once.
    std::string instance = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& ch : instance) {
        if (ch == '/') ch = '_';
    }
    const std::string path = platform::testing::testOutputDir() + "/texture_source_" + instance + ".png";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    Texture* tagged = manager->createTexture2DByFileWithTag(path, "logo");
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(tagged->getSourcePath(), path);
    EXPECT_EQ(manager->createTexture2DByFileWithTag("/no/such/file.png", "logo"), tagged);
    // Another colour space still gives the loaded picture, not a blank texture.
    SharePtr<Texture> wide(manager->createTexture2DByFile(path, 2));
    ASSERT_TRUE(wide);
    EXPECT_EQ(sampler.draw(wide->getTextureId(), w, h), seen);
    EXPECT_EQ(manager->createTexture2DByFile("/no/such/file.png", 0), nullptr);

    {
        rc_test::LogCounter log("sdr texture is nullptr!");
        EXPECT_EQ(manager->createHDRTexture2DBySDRTexture(nullptr, "", TT_2D, 0), nullptr);
        EXPECT_EQ(log.count(), 1);
    }
    SharePtr<Texture> hdr(manager->createHDRTexture2DBySDRTexture(wide.get(), "", TT_2D, 0));
    ASSERT_TRUE(hdr);
    EXPECT_EQ(hdr->getWidth(), 4u);
    EXPECT_EQ(hdr->getPixelFormat(), PF_RGBA8);

    // With the fallback switch on, a failed initialisation still yields the object.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const unsigned tooWide = static_cast<unsigned>(maxSize) + 1;
    EXPECT_EQ(manager->createTextureWithAB("ab", TT_2D, tooWide, 1, 0, PF_RGBA8, nullptr, false),
              nullptr);
    TextureManager::s_enable_create_texture_fail_fallback = true;
    SharePtr<Texture> fallback(
        manager->createTextureWithAB("ab", TT_2D, tooWide, 1, 0, PF_RGBA8, nullptr, false));
    TextureManager::s_enable_create_texture_fail_fallback = false;
    EXPECT_TRUE(fallback);
    manager->clear();
}

INSTANTIATE_TEST_SUITE_P(GlTexture, GlTexture, ::testing::Values(20, 30), rc_test::versionName);

class GlTexture30 : public platform::testing::GlTest {};

TEST_F(GlTexture30, ReleasedTextureIsRecreatedEmptyOnDemand) {
    TextureManagerGLES30 manager(false);
    MemoryInfo* info = MemoryInfo::getInstance();
    info->setRecordMode(1);
    const int64_t before = info->getGpuTextureSize();
    Texture* t = manager.fetchTextureFromPool("", TT_2D, 4, 4, 0, false, PF_RGBA8, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(info->getGpuTextureSize() - before, 64);
    manager.releaseHWTexturePool();
    EXPECT_TRUE(t->needsRecreate());
    EXPECT_EQ(info->getGpuTextureSize(), before);
    EXPECT_TRUE(t->isValid());
    EXPECT_NE(t->getTextureId(), 0u);
    EXPECT_EQ(info->getGpuTextureSize() - before, 64);
    manager.clearTexturePool();
    EXPECT_EQ(info->getGpuTextureSize(), before);
}

TEST_F(GlTexture30, LookupTexture3DUploadsAllSlicesAndRefusesShortImages) {
    TextureManagerGLES30 manager(false);
    MemoryInfo* info = MemoryInfo::getInstance();
    info->setRecordMode(1);
    const int64_t before = info->getGpuTextureSize();
    CommonImage image;
    std::vector<unsigned char> lut(4 * 4 * 4 * 4, 128);
    ASSERT_TRUE(image.initWithData("lut.png", lut.data(), static_cast<int>(lut.size()), 16, 4));
    SharePtr<Texture> t(manager.createTexture3DByImage(&image, 4, 4, 4, false));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getDepth(), 4u);
    EXPECT_EQ(info->getGpuTextureSize() - before, 4 * 4 * 4 * 4);
    // A volume larger than the picture would read past its pixels.
    EXPECT_EQ(manager.createTexture3DByImage(&image, 8, 8, 8, false), nullptr);
    t.reset();
    EXPECT_EQ(info->getGpuTextureSize(), before);
}

TEST_F(GlTexture30, NativeBackedTextureSharesPixelsBothWays) {
    TextureManagerGLES30 manager(true);
    const int w = 5, h = 3;
    std::vector<unsigned char> data(w * h * 4);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7);
    SharePtr<Texture> t(manager.createTexture("n", TT_2D, w, h, 0, PF_RGBA8, data.data(), false));
    ASSERT_TRUE(t);
    platform::cv::PixelBuffer* buffer = t->getNativeBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_GE(buffer->bytesPerRow(), static_cast<size_t>(w * 4));
    Sampler sampler;
    auto seen = sampler.draw(t->getTextureId(), w, h);
    EXPECT_EQ(seen, data);

    // A GPU write shows in the buffer's memory after lock.
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->getTextureId(),
                           0);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    buffer->lock(platform::cv::kLockReadOnly);
    const auto* row = static_cast<const unsigned char*>(buffer->baseAddress()) +
                      buffer->bytesPerRow() * 2;
    EXPECT_EQ(row[4 * 4 + 0], 0);
    EXPECT_EQ(row[4 * 4 + 1], 255);
    buffer->unlock(platform::cv::kLockReadOnly);

    // Mipmapped or other formats are ordinary textures.
    SharePtr<Texture> plain(manager.createTexture("p", TT_2D, 4, 4, 0, PF_RGBA8, nullptr, true));
    EXPECT_EQ(plain->getNativeBuffer(), nullptr);
    t.reset();
    plain.reset();
    manager.flushTextureCache();
}

// A host's 32BGRA buffer is seen in the order its format names: pure red
// (B 0, G 0, R 255) samples as red, and what is drawn into the texture lands
// in the buffer in B, G, R, A order.
TEST_F(GlTexture30, HostBgraBufferReadsAndWritesInItsOwnOrder) {
    TextureManagerGLES30 manager(true);
    const int w = 4, h = 2;
    SharePtr<Texture> t(manager.createTexture("host", TT_2D, w, h, 0, PF_RGBA8, nullptr, false));
    ASSERT_TRUE(t);
    platform::cv::PixelBuffer* buffer =
        platform::cv::PixelBuffer::create(w, h, platform::cv::kPixelFormat32BGRA, {}, nullptr);
    ASSERT_NE(buffer, nullptr);
    buffer->lock(0);
    for (int y = 0; y < h; ++y) {
        auto* row = static_cast<unsigned char*>(buffer->baseAddress()) + buffer->bytesPerRow() * static_cast<size_t>(y);
        for (int x = 0; x < w; ++x) {
            row[4 * x + 0] = 0;    // B
            row[4 * x + 1] = 0;    // G
            row[4 * x + 2] = 255;  // R
            row[4 * x + 3] = 255;  // A
        }
    }
    buffer->unlock(0);
    ASSERT_TRUE(t->attachNativeBuffer(buffer));
    buffer->release();  // the texture keeps its own reference
    Sampler sampler;
    const std::vector<unsigned char> seen = sampler.draw(t->getTextureId(), w, h);
    for (int i = 0; i < w * h; ++i) {
        EXPECT_EQ(seen[4 * i + 0], 255) << i;
        EXPECT_EQ(seen[4 * i + 1], 0) << i;
        EXPECT_EQ(seen[4 * i + 2], 0) << i;
    }

    // Blue drawn into the texture: the buffer holds B 255, R 0.
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->getTextureId(), 0);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    platform::cv::PixelBuffer* kept = t->getNativeBuffer();
    ASSERT_EQ(kept, buffer);
    kept->lock(platform::cv::kLockReadOnly);
    const auto* first = static_cast<const unsigned char*>(kept->baseAddress());
    EXPECT_EQ(first[0], 255);
    EXPECT_EQ(first[1], 0);
    EXPECT_EQ(first[2], 0);
    EXPECT_EQ(first[3], 255);
    kept->unlock(platform::cv::kLockReadOnly);
    t.reset();
    manager.flushTextureCache();
}

TEST_F(GlTexture30, NativeBackedTextureMayOutliveItsManager) {
    SharePtr<Texture> kept;
    {
        TextureManagerGLES30 manager(true);
        kept = manager.createTexture("n", TT_2D, 4, 4, 0, PF_RGBA8, nullptr, false);
        ASSERT_TRUE(kept);
        ASSERT_NE(kept->getNativeBuffer(), nullptr);
    }
    // The cache lives on with the texture: resizing still works.
    EXPECT_TRUE(kept->initWithData(nullptr, PF_RGBA8, 8, 8, false, 0));
    EXPECT_TRUE(kept->isValid());
    kept.reset();  // the fixture then finds no GL texture left behind
}

}  // namespace
