#include <gtest/gtest.h>

#include <GLES3/gl3.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Files/FileUtils.h"
#include "foundation/Files/MemoryReader.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "scene_engine/Runtime/Engine/AssetModule/CompressedImageUtil.h"
#include "scene_engine/Runtime/Engine/AssetModule/HalfFloat.h"
#include "scene_engine/Runtime/Engine/AssetModule/Importer/ImageImporters.h"
#include "scene_engine/Runtime/Engine/AssetModule/Meta.h"
#include "scene_engine/Runtime/Engine/AssetModule/PngUtil.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerSetter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture2D.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture3D.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/TextureManager.h"

namespace calv_testing {
namespace {

using namespace LustrinEngine;

const char* kVertex =
    "#version 300 es\n"
    "void main() {\n"
    "  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));\n"
    "  gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n";

// uv = fragment position · scale + offset; `lod` < 0 lets GL pick the level.
const char* kFragment2D =
    "#version 300 es\nprecision highp float;\n"
    "uniform highp sampler2D tex;\nuniform vec2 scale;\nuniform vec2 offset;\nout vec4 o;\n"
    "void main() { o = texture(tex, gl_FragCoord.xy * scale + offset); }\n";

// Pixel (x, y) samples the volume at the centre of cell (x, y) of slice `slice`.
const char* kFragment3D =
    "#version 300 es\nprecision highp float;\n"
    "uniform highp sampler3D vol;\nuniform vec3 size;\nuniform float slice;\nout vec4 o;\n"
    "void main() { o = texture(vol, vec3(gl_FragCoord.xy / size.xy, (slice + 0.5) / size.z)); }\n";

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

GLuint compile(GLenum kind, const char* text) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    EXPECT_TRUE(ok) << text;
    return s;
}

// One engine instance loaded on the fixture's context with the real texture manager.
class GlImageImport : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        Quorer::setModuleHooks(QuorerModule::TextureManager, TextureManager::hooks());
        m_manager = new QuorerManager();
        m_manager->init();
        m_quorer = m_manager->createQuorer();
        m_quorer->m_rendererDeviceOptions = 1;
        m_setter = new QuorerSetter(m_quorer);
        m_quorer->init();
        m_quorer->onLoad(nullptr);
    }
    void TearDown() override {
        m_quorer->onUnload();
        delete m_setter;
        m_manager->destroyQuorer(m_quorer);
        delete m_manager;
        GlTest::TearDown();
    }
    template <class T>
    SharePtr<T> make() {
        return SharePtr<T>(lustrin_create_object<T>());
    }
    SharePtr<Image> decode(bool (*decoder)(Image*, Archive*), const std::vector<uint8_t>& bytes) {
        SharePtr<Image> img = make<Image>();
        SharePtr<MemoryReader> r = FileUtils::CreateMemoryReader(bytes.data(), int64_t(bytes.size()));
        EXPECT_TRUE(decoder(img.get(), r.get()));
        return img;
    }
    // A 2D texture over the image with the sampling settings of `meta`, in the order the import applies them.
    SharePtr<Texture2D> texture(Image* image, PngMeta* meta) {
        SharePtr<Texture2D> t = make<Texture2D>();
        t->storage(image);
        t->setEnableMipmap(meta->getEnableMipmap());
        t->setFilterMin(meta->getFilterMin());
        t->setFilterMag(meta->getFilterMag());
        t->setFilterMipmap(meta->getFilterMipmap());
        t->setWrapMode_S(meta->getWrapMode_S());
        t->setWrapMode_T(meta->getWrapMode_T());
        t->setWrapMode_R(meta->getWrapMode_R());
        t->setMaxAnisotropy(meta->getMaxAnisotropy());
        t->setIsColorTexture(meta->isColorTexture());
        return t;
    }
    GLuint glId(Texture* t) {
        DeviceTexture h = t->getHandle();
        EXPECT_FALSE(h.isNull());
        return h.isNull() ? 0 : GLuint(h.wrapper()->getId());
    }
    // Draws w x h pixels with the program and reads them back (GL row order).
    std::vector<unsigned char> draw(const char* fragment, GLenum target, GLuint texture, int w, int h,
                                    const std::function<void(GLuint)>& uniforms) {
        GLuint program = glCreateProgram();
        GLuint vs = compile(GL_VERTEX_SHADER, kVertex), fs = compile(GL_FRAGMENT_SHADER, fragment);
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_TRUE(linked);
        Target out = makeTarget(w, h);
        glViewport(0, 0, w, h);
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(target, texture);
        uniforms(program);
        GLuint vao = 0;
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        std::vector<unsigned char> px = readPixels(w, h);
        glBindVertexArray(0);
        glDeleteVertexArrays(1, &vao);
        glBindTexture(target, 0);
        glUseProgram(0);
        glDeleteProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        destroyTarget(out);
        CALV_EXPECT_NO_GL_ERROR();
        return px;
    }
    std::vector<unsigned char> draw2D(Texture2D* t, int w, int h, float sx, float sy, float ox = 0, float oy = 0) {
        return draw(kFragment2D, GL_TEXTURE_2D, glId(t), w, h, [&](GLuint p) {
            glUniform1i(glGetUniformLocation(p, "tex"), 0);
            glUniform2f(glGetUniformLocation(p, "scale"), sx, sy);
            glUniform2f(glGetUniformLocation(p, "offset"), ox, oy);
        });
    }
    SharePtr<PngMeta> settings() { return make<PngMeta>(); }

    QuorerManager* m_manager = nullptr;
    Quorer* m_quorer = nullptr;
    QuorerSetter* m_setter = nullptr;
};

void expectNear(const std::vector<unsigned char>& got, const std::vector<int>& want, int tolerance,
                const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(int(got[i]), want[i], tolerance) << what << " byte " << i;
}

TEST_F(GlImageImport, DecodedPngDrawnOneToOneReadsBackAsTheCpuPixels) {
    const int w = 8, h = 6;
    std::vector<uint8_t> rgba(size_t(w * h * 4));
    for (int i = 0; i < w * h; ++i) {
        rgba[size_t(i) * 4 + 0] = uint8_t(i * 5);
        rgba[size_t(i) * 4 + 1] = uint8_t(255 - i * 3);
        rgba[size_t(i) * 4 + 2] = uint8_t(i * 11);
        rgba[size_t(i) * 4 + 3] = uint8_t(40 + i * 4);
    }
    std::vector<uint8_t> png;
    stbi_write_png_to_func(appendBytes, &png, w, h, 4, rgba.data(), w * 4);
    SharePtr<Image> img = decode(&PngUtil::DecodePNG, png);  // default flags: premultiplied
    const std::vector<unsigned char> cpu(static_cast<const uint8_t*>(img->getData(0)),
                                         static_cast<const uint8_t*>(img->getData(0)) + w * h * 4);
    SharePtr<PngMeta> meta = settings();
    meta->setFilterMin(LTGFilterMode::NEAREST);
    meta->setFilterMag(LTGFilterMode::NEAREST);
    SharePtr<Texture2D> t = texture(img.get(), meta.get());
    // Texel rows in file order: the first row is at t = 0, where GL's first row is read.
    std::vector<unsigned char> got = draw2D(t.get(), w, h, 1.0f / w, 1.0f / h);
    EXPECT_EQ(got, cpu);
    t = nullptr;
}

TEST_F(GlImageImport, TwoByTwoMagnifiedNearestAndLinear) {
    const uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    for (LTGFilterMode mode : {LTGFilterMode::NEAREST, LTGFilterMode::LINEAR}) {
        SharePtr<Image> img = make<Image>();
        ASSERT_TRUE(img->load(px, 2, 2, 1, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm));
        SharePtr<PngMeta> meta = settings();
        meta->setFilterMag(mode);
        meta->setFilterMin(mode);
        SharePtr<Texture2D> t = texture(img.get(), meta.get());
        std::vector<unsigned char> got = draw2D(t.get(), 4, 4, 0.25f, 0.25f);
        std::vector<int> want;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // Sample positions 0.125 .. 0.875; texel centres at 0.25 and 0.75, clamped outside.
                auto weight = [&](float u) {
                    return mode == LTGFilterMode::NEAREST ? (u < 0.5f ? 0.0f : 1.0f)
                                                          : std::min(std::max((u - 0.25f) / 0.5f, 0.0f), 1.0f);
                };
                const float fx = weight((x + 0.5f) / 4), fy = weight((y + 0.5f) / 4);
                for (int c = 0; c < 4; ++c) {
                    const float v = px[0 * 4 + c] * (1 - fx) * (1 - fy) + px[1 * 4 + c] * fx * (1 - fy) +
                                    px[2 * 4 + c] * (1 - fx) * fy + px[3 * 4 + c] * fx * fy;
                    want.push_back(int(std::lround(v)));
                }
            }
        expectNear(got, want, 2, mode == LTGFilterMode::NEAREST ? "NEAREST" : "LINEAR");
        t = nullptr;
    }
}

TEST_F(GlImageImport, RepeatAgainstClampPastOne) {
    const uint8_t px[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    for (LTGWrapMode wrap : {LTGWrapMode::REPEAT, LTGWrapMode::CLAMP}) {
        SharePtr<Image> img = make<Image>();
        ASSERT_TRUE(img->load(px, 2, 1, 1, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm));
        SharePtr<PngMeta> meta = settings();
        meta->setFilterMin(LTGFilterMode::NEAREST);
        meta->setFilterMag(LTGFilterMode::NEAREST);
        meta->setWrapMode_S(wrap);
        SharePtr<Texture2D> t = texture(img.get(), meta.get());
        // u = 0.25, 0.75, 1.25, 1.75
        std::vector<unsigned char> got = draw2D(t.get(), 4, 1, 0.5f, 1.0f);
        const bool repeat = wrap == LTGWrapMode::REPEAT;
        std::vector<int> want = {255, 0, 0, 255, 0, 255, 0, 255};
        const std::vector<int> third = repeat ? std::vector<int>{255, 0, 0, 255} : std::vector<int>{0, 255, 0, 255};
        want.insert(want.end(), third.begin(), third.end());
        want.insert(want.end(), {0, 255, 0, 255});
        expectNear(got, want, 0, repeat ? "REPEAT" : "CLAMP");
        t = nullptr;
    }
}

TEST_F(GlImageImport, MipmapsMinifyFourByFourToItsAverage) {
    std::vector<uint8_t> px(64);
    int sum[4] = {};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c) {
            px[size_t(i * 4 + c)] = uint8_t(c == 3 ? 255 : (i * 16 + c * 40) % 256);
            sum[c] += px[size_t(i * 4 + c)];
        }
    SharePtr<Image> img = make<Image>();
    ASSERT_TRUE(img->load(px.data(), 4, 4, 1, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm));
    SharePtr<PngMeta> meta = settings();
    meta->setEnableMipmap(true);
    meta->setFilterMipmap(LTGFilterMipmapMode::NEAREST);
    SharePtr<Texture2D> t = texture(img.get(), meta.get());
    // One pixel covering the whole texture: a derivative of 4 texels picks level 2.
    std::vector<unsigned char> got = draw2D(t.get(), 1, 1, 1.0f, 1.0f);
    expectNear(got, {int(std::lround(sum[0] / 16.0)), int(std::lround(sum[1] / 16.0)), int(std::lround(sum[2] / 16.0)), 255},
               2, "level 2");
    t = nullptr;
}

TEST_F(GlImageImport, HandBuiltEtc2RgbaBlockFromAPkmSamplesToItsColour) {
    // EAC alpha: base 200, multiplier 1, table 0, every index 4 (+2) -> 202.
    // ETC2 colour, individual mode: R 0xF, G 0x8, B 0x0 in both halves, table 0,
    // every index 0 (+2) -> (255, 138, 2).
    const uint8_t block[16] = {0xC8, 0x10, 0x92, 0x49, 0x24, 0x92, 0x49, 0x24,
                               0xFF, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::vector<uint8_t> pkm = {'P', 'K', 'M', ' ', '2', '0', 0, 3, 0, 4, 0, 4, 0, 4, 0, 4};
    pkm.insert(pkm.end(), block, block + 16);
    SharePtr<Image> img = decode(&CompressedImageUtil::DecodePKM, pkm);
    ASSERT_EQ(img->getFormat(), LTGPixelFormat::ETC2_RGBA8Unorm);
    SharePtr<PngMeta> meta = settings();
    meta->setFilterMin(LTGFilterMode::NEAREST);
    meta->setFilterMag(LTGFilterMode::NEAREST);
    SharePtr<Texture2D> t = texture(img.get(), meta.get());
    std::vector<unsigned char> got = draw2D(t.get(), 4, 4, 0.25f, 0.25f);
    std::vector<int> want;
    for (int i = 0; i < 16; ++i) want.insert(want.end(), {255, 138, 2, 202});
    expectNear(got, want, 1, "ETC2 RGBA");
    t = nullptr;
}

TEST_F(GlImageImport, VfVolumeSliceSampledInGlsl300EqualsTheHalfValues) {
    // 2 x 2 x 2 cells of three components each.
    std::vector<float> values;
    for (int i = 0; i < 8 * 3; ++i) values.push_back(float(i + 1) / 32.0f);
    std::vector<uint8_t> vf = {'V', 'F', '_', 'V', 2, 0, 2, 0, 2, 0};
    for (float f : values) {
        uint8_t b[4];
        std::memcpy(b, &f, 4);
        vf.insert(vf.end(), b, b + 4);
    }
    SharePtr<Image> img = decode(&VfImporter::DecodeVF, vf);
    SharePtr<Texture3D> t = make<Texture3D>();
    t->storage(img.get());
    VfImporter::setUpTexture3D(t.get());
    EXPECT_EQ(t->getFilterMin(), LTGFilterMode::LINEAR);
    EXPECT_EQ(t->getFilterMag(), LTGFilterMode::LINEAR);
    EXPECT_EQ(t->getFilterMipmap(), LTGFilterMipmapMode::NONE);
    EXPECT_EQ(t->getWrapMode_S(), LTGWrapMode::CLAMP);
    EXPECT_EQ(t->getWrapMode_T(), LTGWrapMode::CLAMP);
    EXPECT_EQ(t->getWrapMode_R(), LTGWrapMode::CLAMP);
    EXPECT_EQ(t->getMaxAnisotropy(), 1);
    const uint16_t* halves = static_cast<const uint16_t*>(img->getData(0));
    std::vector<uint16_t> copy(halves, halves + 24);
    // The GLES 3 device keeps sampling state in a sampler object that its own
    // draws bind; this raw draw binds one made from the texture's settings.
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, t->getFilterMin() == LTGFilterMode::LINEAR ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, t->getFilterMag() == LTGFilterMode::LINEAR ? GL_LINEAR : GL_NEAREST);
    for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
        glSamplerParameteri(sampler, wrap, GL_CLAMP_TO_EDGE);
    glBindSampler(0, sampler);
    for (int slice = 0; slice < 2; ++slice) {
        std::vector<unsigned char> got = draw(kFragment3D, GL_TEXTURE_3D, glId(t.get()), 2, 2, [&](GLuint p) {
            glUniform1i(glGetUniformLocation(p, "vol"), 0);
            glUniform3f(glGetUniformLocation(p, "size"), 2, 2, 2);
            glUniform1f(glGetUniformLocation(p, "slice"), float(slice));
        });
        std::vector<int> want;
        for (int cell = 0; cell < 4; ++cell) {
            for (int c = 0; c < 3; ++c)
                want.push_back(int(std::lround(Half2Float(copy[size_t((slice * 4 + cell) * 3 + c)]) * 255.0f)));
            want.push_back(255);
        }
        expectNear(got, want, 1, slice ? "slice 1" : "slice 0");
    }
    glBindSampler(0, 0);
    glDeleteSamplers(1, &sampler);
    t = nullptr;
}

}  // namespace
}  // namespace calv_testing
