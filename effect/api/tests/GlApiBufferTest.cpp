// The simplified interface's buffer path on a real GL context: a frame
// through an engine without an active effect comes back as it went in,
// refused input leaves the output alone, and no GL object outlives a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effect/api/ApiFrame.h"
#include "effect/api/YuvConvert.h"
#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/api/vqe_effect_api.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "platform/gl/testing/ImageCompare.h"

namespace {

constexpr int kW = 64;
constexpr int kH = 48;

// A frame no flip, mirror or channel swap leaves unchanged: every pixel
// differs in every channel from its mirror images.
std::vector<unsigned char> gradient(int w, int h) {
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<unsigned char>(20 + x * 3);
            p[1] = static_cast<unsigned char>(30 + y * 4);
            p[2] = static_cast<unsigned char>(200 - x - y);
            p[3] = 255;
        }
    }
    return rgba;
}

using api_test::maxDiff;

class GlApiBuffer : public api_test::GlApiEngineTest<kW, kH> {};

TEST_F(GlApiBuffer, FrameWithoutAnActiveEffectComesBackUnchanged) {
    const std::vector<unsigned char> in = gradient(kW, kH);
    std::vector<unsigned char> out(in.size(), 0);
    ASSERT_EQ(vqe_effect_ai_process_buffer(m_handle, in.data(), VQE_AI_PIXEL_FORMAT_RGBA, kW, kH, kW * 4, out.data(),
                                           VQE_AI_PIXEL_FORMAT_RGBA, 0.0),
              0);
    const auto cmp = platform::testing::compareRgba(out, in, kW, kH, 2, "api_buffer_rgba");
    EXPECT_TRUE(cmp.match) << "max difference " << cmp.maxDiff;

    // In place, as the host adapter renders.
    std::vector<unsigned char> frame = in;
    ASSERT_EQ(vqe_effect_ai_process_buffer(m_handle, frame.data(), VQE_AI_PIXEL_FORMAT_RGBA, kW, kH, kW * 4,
                                           frame.data(), VQE_AI_PIXEL_FORMAT_RGBA, 0.033),
              0);
    EXPECT_LE(maxDiff(frame, in), 2);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlApiBuffer, BgraAndYuvFramesTakeTheSameRoad) {
    const std::vector<unsigned char> rgba = gradient(kW, kH);
    std::vector<unsigned char> bgra = rgba;
    for (size_t i = 0; i < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
    std::vector<unsigned char> out(bgra.size(), 0);
    ASSERT_EQ(vqe_effect_ai_process_buffer(m_handle, bgra.data(), VQE_AI_PIXEL_FORMAT_BGRA, kW, kH, 0, out.data(),
                                           VQE_AI_PIXEL_FORMAT_BGRA, 0.0),
              0);
    EXPECT_LE(maxDiff(out, bgra), 2);

    // YUV in and out: the engine's frame is the RGBA of the input converter,
    // so the way back gives the CPU conversion of that frame.
    for (int format : {VQE_AI_PIXEL_FORMAT_I420, VQE_AI_PIXEL_FORMAT_NV12, VQE_AI_PIXEL_FORMAT_NV21}) {
        SCOPED_TRACE(format);
        const size_t bytes = VQE::pixelBufferSize(format, kW, kH);
        std::vector<unsigned char> yuv(bytes), back(bytes + 16, 0xAB);
        ASSERT_EQ(cvt_rgba2yuv(rgba.data(), yuv.data(), format, kW, kH), 0);
        ASSERT_EQ(vqe_effect_ai_process_buffer(m_handle, yuv.data(), format, kW, kH, 0, back.data(), format, 0.0), 0);
        EXPECT_LE(maxDiff(std::vector<unsigned char>(back.begin(), back.begin() + bytes), yuv), 2);
        for (size_t i = bytes; i < back.size(); ++i) ASSERT_EQ(back[i], 0xAB) << "written past the frame";
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlApiBuffer, RefusedFramesLeaveTheOutputUntouched) {
    const std::vector<unsigned char> in = gradient(kW, kH);
    const std::vector<unsigned char> untouched(in.size(), 0x5A);
    struct Case {
        const char* name;
        vqe_effect_handle_t handle;
        int inFormat, outFormat, w, h;
        int code;
    };
    const vqe_effect_handle_t unknown = reinterpret_cast<vqe_effect_handle_t>(uintptr_t{0x7ffffff1});
    const Case cases[] = {
        {"unknown handle", unknown, 0, 0, kW, kH, -1},
        {"null handle", nullptr, 0, 0, kW, kH, -5},
        {"packed format 3 in", m_handle, 3, 0, kW, kH, -1},
        {"packed format 4 out", m_handle, 0, 4, kW, kH, -1},
        {"format 8", m_handle, 8, 0, kW, kH, -1},
        {"negative format", m_handle, 0, -1, kW, kH, -1},
        {"odd YUV width", m_handle, 5, 0, kW - 1, kH, -1},
        {"zero height", m_handle, 0, 0, kW, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> out = untouched;
        EXPECT_EQ(vqe_effect_ai_process_buffer(c.handle, in.data(), c.inFormat, c.w, c.h, 0, out.data(), c.outFormat,
                                               0.0),
                  c.code);
        EXPECT_EQ(out, untouched);
    }
    std::vector<unsigned char> out = untouched;
    EXPECT_EQ(vqe_effect_ai_process_buffer(m_handle, nullptr, 0, kW, kH, 0, out.data(), 0, 0.0), -47);
    EXPECT_EQ(vqe_effect_ai_process_buffer(m_handle, in.data(), 0, kW, kH, 0, nullptr, 0, 0.0), -47);
    EXPECT_EQ(vqe_effect_ai_algorithm_buffer(m_handle, in.data(), 9, kW, kH, 0, 0.0), -1);
    EXPECT_EQ(vqe_effect_ai_algorithm_buffer(unknown, in.data(), 0, kW, kH, 0, 0.0), -6);
    EXPECT_EQ(vqe_effect_ai_algorithm_buffer(nullptr, in.data(), 0, kW, kH, 0, 0.0), -5);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlApiBuffer, FailedProcessingWritesNothingAndFreesItsTextures) {
    const auto before = platform::testing::liveGlObjects();
    vqe_effect_handle_t bare = nullptr;  // created, never initialised: nothing can render
    ASSERT_EQ(vqe_effect_create(&bare), 0);
    const std::vector<unsigned char> in = gradient(kW, kH);
    std::vector<unsigned char> out(in.size(), 0x5A);
    EXPECT_EQ(vqe_effect_ai_process_buffer(bare, in.data(), 0, kW, kH, 0, out.data(), 0, 0.0), -9);
    EXPECT_EQ(out, std::vector<unsigned char>(in.size(), 0x5A));
    // Only the instance's kept input and output textures remain, and they go with it.
    const auto during = platform::testing::liveGlObjects();
    EXPECT_LE(during.size(), before.size() + 2);
    vqe_effect_destroy(bare);
    EXPECT_EQ(platform::testing::liveGlObjects(), before);
}

TEST_F(GlApiBuffer, NoGlObjectOutlivesAFrameOverAHundredFrames) {
    const std::vector<unsigned char> rgba = gradient(kW, kH);
    const size_t nv12Bytes = VQE::pixelBufferSize(VQE_AI_PIXEL_FORMAT_NV12, kW, kH);
    std::vector<unsigned char> nv12(nv12Bytes), outNv12(nv12Bytes), out(rgba.size());
    ASSERT_EQ(cvt_rgba2yuv(rgba.data(), nv12.data(), VQE_AI_PIXEL_FORMAT_NV12, kW, kH), 0);
    auto frame = [&](int i) {
        const double t = i / 30.0;
        EXPECT_EQ(vqe_effect_ai_algorithm_buffer(m_handle, rgba.data(), 0, kW, kH, 0, t), -11);  // nothing to detect
        EXPECT_EQ(vqe_effect_ai_process_buffer(m_handle, rgba.data(), 0, kW, kH, 0, out.data(), 0, t), 0);
        EXPECT_EQ(vqe_effect_ai_process_buffer(m_handle, nv12.data(), 6, kW, kH, 0, outNv12.data(), 6, t), 0);
    };
    frame(0);  // the first frame builds what the engine keeps (programs, converter objects)
    const auto warm = platform::testing::liveGlObjects();
    for (int i = 1; i <= 100; ++i) frame(i);
    EXPECT_EQ(platform::testing::liveGlObjects(), warm);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlApiBuffer, TextureEntryPoints) {
    const std::vector<unsigned char> in = gradient(kW, kH);
    Target source = makeTarget(kW, kH);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, in.data());
    Target destination = makeTarget(kW, kH);
    EXPECT_EQ(vqe_effect_ai_process_texture(m_handle, source.texture, destination.texture, 0.0), 0);
    glBindFramebuffer(GL_FRAMEBUFFER, destination.framebuffer);
    EXPECT_LE(maxDiff(readPixels(kW, kH), in), 2);

    // Detection with nothing to detect; a CPU copy must be RGBA of the frame's size.
    EXPECT_EQ(vqe_effect_ai_algorithm_texture(m_handle, source.texture, 0.0), -11);
    EXPECT_EQ(vqe_effect_ai_algorithm_texture_force(m_handle, source.texture, 0.0, true), -11);
    EXPECT_EQ(vqe_effect_ai_algorithm_texture_with_buffer(m_handle, source.texture, in.data(), 0, kW, kH, 0.0), -11);
    EXPECT_EQ(vqe_effect_ai_algorithm_texture_with_buffer(m_handle, source.texture, in.data(), 5, kW, kH, 0.0), -1);
    EXPECT_EQ(vqe_effect_ai_algorithm_texture(m_handle, 0, 0.0), -152);  // not a texture
    destroyTarget(source);
    destroyTarget(destination);
    CALV_EXPECT_NO_GL_ERROR();
}

// A frame must read one live texture and write another.
TEST_F(GlApiBuffer, TextureFramesRefuseTexturesTheyCannotUse) {
    Target source = makeTarget(kW, kH);
    Target destination = makeTarget(kW, kH);
    GLuint unused = 0;
    glGenBuffers(1, &unused);  // a live name, but no texture
    struct Row {
        const char* name;
        unsigned source;
        unsigned destination;
        int code;
    };
    const Row rows[] = {
        {"source 0", 0, destination.texture, -36},
        {"destination 0", source.texture, 0, -36},
        {"source is destination", source.texture, source.texture, -36},
        {"source not a texture", 4000, destination.texture, -36},
        {"destination not a texture", source.texture, unused, -36},
        {"two textures", source.texture, destination.texture, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(vqe_effect_ai_process_texture(m_handle, row.source, row.destination, 0.0), row.code) << row.name;
    glDeleteBuffers(1, &unused);
    destroyTarget(source);
    destroyTarget(destination);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlApiBuffer, IntensityByType) {
    EXPECT_EQ(vqe_effect_ai_set_intensity(m_handle, 11, 0.5f), -1);  // no such type
    EXPECT_EQ(vqe_effect_ai_set_intensity(m_handle, 1, 0.5f), 0);    // the beauty feature
    EXPECT_EQ(vqe_effect_ai_set_intensity(m_handle, 10, 0.5f), 0);   // the skin-tone feature
    EXPECT_EQ(vqe_effect_ai_set_intensity(m_handle, 17, 0.5f), 0);   // the makeup feature
    EXPECT_EQ(vqe_effect_ai_set_intensity(m_handle, 12, 0.5f), 0);   // the colour filter
    EXPECT_EQ(vqe_effect_ai_set_intensity(nullptr, 12, 0.5f), -5);
    vqe_effect_handle_t bare = nullptr;
    ASSERT_EQ(vqe_effect_create(&bare), 0);
    EXPECT_EQ(vqe_effect_ai_set_intensity(bare, 12, 0.5f), -1);  // before init: no built-ins yet
    vqe_effect_destroy(bare);
    EXPECT_EQ(vqe_effect_ai_set_intensity(bare, 12, 0.5f), -6);
}

TEST_F(GlApiBuffer, BuiltinSettersNameTheMissingBuiltin) {
    // The reshape feature exists; "/x" holds no reshape package.
    EXPECT_EQ(vqe_effect_ai_set_reshape_face(m_handle, "/x"), -1);
    EXPECT_EQ(vqe_effect_ai_set_buildin_makeup(m_handle, "/x"), 0);  // the makeup feature exists
    EXPECT_EQ(vqe_effect_ai_set_beauty(nullptr, "/x"), -5);
    EXPECT_EQ(vqe_effect_ai_set_beauty(m_handle, "/x"), 0);  // the beauty feature exists
}

TEST(ApiFeatureList, CopiesWhatFitsAndReportsTheLength) {
    int count = 0;
    EXPECT_EQ(vqe_effect_available_features(nullptr, &count), -1);  // capacity 0 below any length
    const int length = count;
    ASSERT_GE(length, 3);

    char names[2][VQE_FEATURE_NAME_CAPACITY];
    std::memset(names, 0x7F, sizeof names);
    count = 2;
    EXPECT_EQ(vqe_effect_available_features(names, &count), -1);
    EXPECT_EQ(count, length);
    EXPECT_LT(std::strlen(names[0]), size_t(VQE_FEATURE_NAME_CAPACITY));
    EXPECT_GT(std::strlen(names[1]), 0u);

    std::vector<char> storage(static_cast<size_t>(length + 1) * VQE_FEATURE_NAME_CAPACITY);
    auto* all = reinterpret_cast<char(*)[VQE_FEATURE_NAME_CAPACITY]>(storage.data());
    count = length + 1;
    EXPECT_EQ(vqe_effect_available_features(all, &count), 0);
    EXPECT_EQ(count, length);
    bool hasFilter = false;
    for (int i = 0; i < length; ++i) hasFilter |= std::string(all[i]) == "Filter";
    EXPECT_TRUE(hasFilter);
    EXPECT_EQ(vqe_effect_available_features(names, nullptr), -47);
}

TEST(ApiVersion, CopiesAtCapacityAndRefusesBelowIt) {
    char text[16];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(vqe_effect_get_sdk_version(text, 5), -1);
    EXPECT_EQ(text[0], 'x');
    EXPECT_EQ(vqe_effect_get_sdk_version(text, 6), 0);
    EXPECT_STREQ(text, "9.6.0");
    EXPECT_EQ(text[6], 'x');  // nothing past the terminating zero

    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(vqe_effect_get_sdk_commit(text, 11), -1);
    EXPECT_EQ(text[0], 'x');
    EXPECT_EQ(vqe_effect_get_sdk_commit(text, 12), 0);
    EXPECT_EQ(std::strlen(text), 11u);
    EXPECT_EQ(text[12], 'x');
    EXPECT_EQ(vqe_effect_get_sdk_commit(nullptr, 12), -5);
}

}  // namespace
