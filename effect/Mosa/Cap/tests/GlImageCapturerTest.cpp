// The image capturer on a real context: captures under a key and their
// collection, and texture reads in five pixel formats through the GPU and
// through a native pixel buffer, against CPU references.

#include "effect/Mosa/Cap/ImageCapturer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "effect/api/ApiFrame.h"
#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "platform/corevideo/PixelBuffer.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace {

constexpr int N = 8;

std::vector<unsigned char> pattern(int seed) {
    std::vector<unsigned char> p(N * N * 4);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<unsigned char>((i * 37 + seed * 11) & 0xff);
    return p;
}

// Rows [first, first + rows) and columns [x, x + w) of an N-wide RGBA image.
std::vector<unsigned char> crop(const std::vector<unsigned char>& img, int x, int first, int w, int rows) {
    std::vector<unsigned char> out;
    for (int y = first; y < first + rows; ++y)
        out.insert(out.end(), img.begin() + (y * N + x) * 4, img.begin() + (y * N + x + w) * 4);
    return out;
}

std::vector<unsigned char> pixelsOf(const vqe_image_t& image, int bytesPerPixel) {
    if (!image.data) return {};
    return std::vector<unsigned char>(image.data, image.data + static_cast<size_t>(image.width) * image.height *
                                                                   bytesPerPixel);
}

class GlImageCapturer : public api_test::GlApiEngineTest<32, 32> {
protected:
    void SetUp() override {
        GlApiEngineTest::SetUp();
        auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(m_handle));
        m_manager = guard.get();
        m_setter.reset(new VQE::VQEContextSetter(m_manager->getContext()));
        m_render = m_manager->renderManager();
        ASSERT_NE(m_render, nullptr);
        if (!m_render->getRenderEngine()->getTextureManager()) m_render->initRenderEngine();
        m_texture = m_render->getRenderEngine()->getTextureManager()->createTexture(
            "capture_source", VRC::TT_2D, N, N, 1, VRC::PF_RGBA8, m_source.data(), false);
        ASSERT_TRUE(m_texture);
    }
    void TearDown() override {
        if (m_texture) m_texture->setNativeBuffer(nullptr);
        if (m_buffer) m_buffer->release();
        m_texture.reset();
        m_setter.reset();
        GlApiEngineTest::TearDown();
    }
    // Gives the texture a native 'BGRA' buffer holding `bgra`.
    void attachNativeBuffer(const std::vector<unsigned char>& bgra) {
        m_buffer = platform::cv::PixelBuffer::create(N, N, platform::cv::kPixelFormat32BGRA);
        ASSERT_NE(m_buffer, nullptr);
        ASSERT_EQ(m_buffer->lock(), 0);
        for (int y = 0; y < N; ++y)
            std::memcpy(static_cast<unsigned char*>(m_buffer->baseAddress()) + y * m_buffer->bytesPerRow(),
                        bgra.data() + y * N * 4, N * 4);
        m_buffer->unlock();
        m_texture->setNativeBuffer(m_buffer);
    }

    const std::vector<unsigned char> m_source = pattern(1);
    VQE::EffectManager* m_manager = nullptr;
    VQE::RenderManager* m_render = nullptr;
    std::unique_ptr<VQE::VQEContextSetter> m_setter;
    VRC::SharePtr<VRC::Texture> m_texture;
    platform::cv::PixelBuffer* m_buffer = nullptr;
    VQE::ImageCapturer m_capturer;
};

TEST_F(GlImageCapturer, CapturedTexturesAreCollectedOnceByKey) {
    struct Case {
        const char* what;
        VRC::Viewport viewport;
        bool captured;
    } cases[] = {
        {"one column too wide", VRC::Viewport(0, 0, N + 1, N), false},
        {"one row too high", VRC::Viewport(0, 1, N, N), false},
        {"negative origin", VRC::Viewport(-1, 0, 2, 2), false},
        {"empty: the whole texture", VRC::Viewport(), true},
        {"a region", VRC::Viewport(2, 1, 3, 4), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m_capturer.captureTexture("shot", m_texture.get(), c.viewport), c.captured ? 1 : 0);
        vqe_image_t* image = nullptr;
        m_capturer.getCapturedImageWithKey("shot", &image);
        if (!c.captured) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        ASSERT_NE(image, nullptr);
        const int w = c.viewport.isValid() ? static_cast<int>(c.viewport.m_width) : N;
        const int h = c.viewport.isValid() ? static_cast<int>(c.viewport.m_height) : N;
        EXPECT_EQ(image->width, w);
        EXPECT_EQ(image->height, h);
        EXPECT_EQ(image->stride, w * 4);
        EXPECT_EQ(image->format, VQE_PIXEL_FORMAT_RGBA);
        // The viewport counts rows from the bottom; the image starts at its top row.
        const int firstRow = N - c.viewport.m_bottom - h;
        EXPECT_EQ(pixelsOf(*image, 4), crop(m_source, c.viewport.m_left, firstRow, w, h));
        std::free(image->data);
        std::free(image);
        m_capturer.getCapturedImageWithKey("shot", &image);
        EXPECT_EQ(image, nullptr) << "a second collect finds nothing";
    }
    EXPECT_EQ(m_capturer.captureTexture("shot", nullptr, VRC::Viewport()), 0);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlImageCapturer, BitmapsAreCopiedOnlyWhenRgba) {
    const std::vector<unsigned char> pixels = pattern(3);
    EXPECT_EQ(m_capturer.captureBitmap("bmp", pixels.data(), N, N, VQE_PIXEL_FORMAT_BGRA), 0);
    EXPECT_EQ(m_capturer.captureBitmap("", pixels.data(), N, N, VQE_PIXEL_FORMAT_RGBA), 0);
    EXPECT_EQ(m_capturer.captureBitmap("bmp", nullptr, N, N, VQE_PIXEL_FORMAT_RGBA), 0);
    EXPECT_EQ(m_capturer.captureBitmap("bmp", pixels.data(), 0, N, VQE_PIXEL_FORMAT_RGBA), 0);
    EXPECT_EQ(m_capturer.captureBitmap("bmp", pixels.data(), 1 << 20, 1 << 20, VQE_PIXEL_FORMAT_RGBA), 0)
        << "a byte count that does not fit is refused";
    EXPECT_EQ(m_capturer.capturedImageCount(), 0u);
    EXPECT_EQ(m_capturer.captureBitmap("bmp", m_source.data(), N, N, VQE_PIXEL_FORMAT_RGBA), 1);
    EXPECT_EQ(m_capturer.captureBitmap("bmp", pixels.data(), N, N, VQE_PIXEL_FORMAT_RGBA), 1) << "replaces";
    EXPECT_EQ(m_capturer.captureBitmap("other", pixels.data(), N, N, VQE_PIXEL_FORMAT_RGBA), 1);
    vqe_image_t* image = nullptr;
    m_capturer.getCapturedImageWithKey("bmp", &image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(pixelsOf(*image, 4), pixels);
    std::free(image->data);
    std::free(image);
    m_capturer.getCapturedImageWithKey(nullptr, &image);
    EXPECT_EQ(image, nullptr);
    m_capturer.clearAllCapturedImages();
    EXPECT_EQ(m_capturer.capturedImageCount(), 0u);
}

TEST_F(GlImageCapturer, TextureReadsInEveryFormatMatchTheCpuReference) {
    struct Case {
        int format;
        int bytesPerPixel;
    } cases[] = {{VQE_PIXEL_FORMAT_RGBA, 4}, {VQE_PIXEL_FORMAT_BGRA, 4}, {VQE_PIXEL_FORMAT_BGR, 3},
                 {VQE_PIXEL_FORMAT_RGB, 3},  {VQE_PIXEL_FORMAT_GRAY, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::vector<unsigned char> expected;
        for (size_t i = 0; i < m_source.size(); i += 4) {
            const unsigned char r = m_source[i], g = m_source[i + 1], b = m_source[i + 2], a = m_source[i + 3];
            switch (c.format) {
                case VQE_PIXEL_FORMAT_RGBA: expected.insert(expected.end(), {r, g, b, a}); break;
                case VQE_PIXEL_FORMAT_BGRA: expected.insert(expected.end(), {b, g, r, a}); break;
                case VQE_PIXEL_FORMAT_BGR: expected.insert(expected.end(), {b, g, r}); break;
                case VQE_PIXEL_FORMAT_RGB: expected.insert(expected.end(), {r, g, b}); break;
                default:
                    expected.push_back(static_cast<unsigned char>(std::lround(0.299 * r + 0.587 * g + 0.114 * b)));
            }
        }
        vqe_image_t image = VQE::ImageCapturer::readTexBuffer(m_render, m_texture.get(), c.format, 1.0f, VRC::Viewport());
        ASSERT_NE(image.data, nullptr);
        EXPECT_EQ(image.width, N);
        EXPECT_EQ(image.height, N);
        EXPECT_EQ(image.stride, N * c.bytesPerPixel);
        EXPECT_EQ(image.format, c.format);
        const std::vector<unsigned char> actual = pixelsOf(image, c.bytesPerPixel);
        ASSERT_EQ(actual.size(), expected.size());
        EXPECT_LE(api_test::maxDiff(actual, expected), c.format == VQE_PIXEL_FORMAT_GRAY ? 1 : 0);
        std::free(image.data);
    }
    vqe_image_t none = VQE::ImageCapturer::readTexBuffer(m_render, m_texture.get(), 5, 1.0f, VRC::Viewport());
    EXPECT_EQ(none.data, nullptr) << "format 5 is not a CPU image format";
    none = VQE::ImageCapturer::readTexBuffer(m_render, m_texture.get(), VQE_PIXEL_FORMAT_RGBA, 0.0f, VRC::Viewport());
    EXPECT_EQ(none.data, nullptr) << "scale 0";
    none = VQE::ImageCapturer::readTexBuffer(nullptr, m_texture.get(), VQE_PIXEL_FORMAT_RGBA, 1.0f, VRC::Viewport());
    EXPECT_EQ(none.data, nullptr) << "no render manager";
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlImageCapturer, ANativeBufferIsReadDirectlyOnlyAtScaleOne) {
    // The buffer holds other pixels than the GL texture, so the path shows.
    const std::vector<unsigned char> native = pattern(7);
    attachNativeBuffer(native);
    EXPECT_EQ(VQE::getCVPixelFormat(m_texture.get()), 1);
    vqe_image_t direct = VQE::ImageCapturer::readTexBuffer(m_render, m_texture.get(), VQE_PIXEL_FORMAT_BGRA, 1.0f,
                                                           VRC::Viewport());
    ASSERT_NE(direct.data, nullptr);
    EXPECT_EQ(pixelsOf(direct, 4), native) << "a BGRA buffer read as BGRA is copied as it is";
    std::free(direct.data);

    // At scale 0.5 the read goes through the GPU: a 16 x 16 image of the GL texture.
    vqe_image_t scaled = VQE::ImageCapturer::readTexBuffer(m_render, m_texture.get(), VQE_PIXEL_FORMAT_RGBA, 0.5f,
                                                           VRC::Viewport());
    ASSERT_NE(scaled.data, nullptr);
    EXPECT_EQ(scaled.width, 2 * N);
    EXPECT_EQ(scaled.height, 2 * N);
    // Pixel (1, 1) of the doubled image samples the GL texture a quarter pixel
    // right of and above the centre of source pixel (0, 0): bilinear weights 3/4, 1/4.
    const std::vector<unsigned char> doubled = pixelsOf(scaled, 4);
    auto src = [&](int x, int y) { return double(m_source[(y * N + x) * 4]); };
    const double expected = 0.75 * (0.75 * src(0, 0) + 0.25 * src(1, 0)) + 0.25 * (0.75 * src(0, 1) + 0.25 * src(1, 1));
    EXPECT_NEAR(doubled[(1 * 2 * N + 1) * 4], expected, 2.0);
    std::free(scaled.data);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlImageCapturer, TheEffectManagersCapturesLastUntilTheNextSwitchEnds) {
    EXPECT_EQ(m_manager->captureTexture2Bitmap("frame", m_texture.get(), VRC::Viewport(0, 0, 2, 2)), 1);
    EXPECT_EQ(m_manager->captureTexture2Bitmap("frame", m_texture.get(), VRC::Viewport(0, 0, N + 1, 2)), 0);
    EXPECT_EQ(m_manager->captureBitmap(nullptr, "entity", "image"), 0);
    int notAScene = 0;
    EXPECT_EQ(m_manager->captureBitmap(&notAScene, "entity", ""), 0);
    EXPECT_EQ(m_manager->imageCapturer().capturedImageCount(), 1u);
    m_manager->onSwitchEnd("", VqeRequirement(), 0);
    EXPECT_EQ(m_manager->imageCapturer().capturedImageCount(), 0u) << "dropped at the end of a switch";
    EXPECT_EQ(m_manager->captureTexture2Bitmap("left", m_texture.get(), VRC::Viewport()), 1);
    CALV_EXPECT_NO_GL_ERROR();
}  // the manager's capturer frees "left" when the instance goes

}  // namespace
