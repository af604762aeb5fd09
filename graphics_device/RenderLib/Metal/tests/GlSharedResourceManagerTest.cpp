// Textures shared between the GL and the Metal device through one pixel
// buffer: both views show one set of pixels, friends outlive the first
// texture, the buffer goes with the last view, and the GL device brings a
// manager-made Metal texture in through the manager.

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GLES2/GLDevice.h"
#include "graphics_device/RenderLib/GLES2/GLES2Records.h"
#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceCreators.h"
#include "graphics_device/RenderLib/GraphicDevice/SharedResourceManager.h"
#include "graphics_device/RenderLib/Metal/RendererMetal.h"
#include "graphics_device/RenderLib/RendererDevice/ThreadContext.h"
#include "platform/corevideo/PixelBuffer.h"
#include "platform/gl/GLContext.h"
#include "platform/metal/Device.h"
#include "platform/metal/Texture.h"

namespace LustrinEngine {
namespace {

using calv_testing::EngineLogCapture;
using Pixels = std::vector<uint8_t>;

constexpr int W = 3, H = 2;

Pixels pattern(uint8_t seed) {
    Pixels p(W * H * 4);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(seed + 7 * i);
    return p;
}

// RGBA bytes of a GL texture as the GL device's main context reads it.
Pixels readGl(unsigned name) {
    Pixels out(W * H * 4);
    GL::Device::getInstance().requestSync([&] {
        GLuint fb = 0;
        glGenFramebuffers(1, &fb);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fb);
    });
    return out;
}

void writeGl(unsigned name, const Pixels& rgba) {
    GL::Device::getInstance().requestSync([&] {
        glBindTexture(GL_TEXTURE_2D, name);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        glFinish();
    });
}

// The bytes of a Metal texture in its format's platform order.
Pixels readMetal(TextureBase* texture) {
    Pixels out(W * H * 4);
    static_cast<MTL::Texture*>(texture)->m_texture->getBytes(out.data(), W * 4, platform::mtl::Region::make2D(0, 0, W, H),
                                                             0);
    return out;
}

Pixels swapRedBlue(Pixels p) {
    for (size_t i = 0; i < p.size(); i += 4) std::swap(p[i], p[i + 2]);
    return p;
}

class GlSharedResourceManager : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!platform::glAvailable()) GTEST_SKIP() << "no OpenGL ES";
        ThreadContext::init();
        registerMetalDeviceCreators();
        m_saved = RendererDevice::getMetalRefactorEnable();
        RendererDevice::setMetalRefactorEnable(GetParam());
        m_manager = SharePtr<SharedResourceManager>(new SharedResourceManager());
    }
    void TearDown() override {
        m_manager = nullptr;
        RendererDevice::setMetalRefactorEnable(m_saved);
        s_gl_device_enable = 0;
    }
    DeviceTexture make(LTGPixelFormat format, const Pixels& data, RendererType type = RendererType::Metal) {
        const void* levels[1] = {data.data()};
        tex_create_info info;
        info.format = format;
        info.width = W;
        info.height = H;
        info.levels = levels;
        return m_manager->createTexture(&info, type);
    }
    SharePtr<SharedResourceManager> m_manager;
    bool m_saved = false;
};

TEST_P(GlSharedResourceManager, AGlTextureAndItsMetalFriendShowOnePixelsAfterAWriteThroughEither) {
    const Pixels first = pattern(1);
    DeviceTexture metal = make(LTGPixelFormat::RGBA8Unorm, first);
    ASSERT_NE(dynamic_cast<MTL::Texture*>(metal.texture), nullptr);
    ASSERT_TRUE(static_cast<MTL::Texture*>(metal.texture)->m_texture);
    EXPECT_EQ(metal.texture->getWidth(), W);
    EXPECT_EQ(metal.texture->getImageType(), ImageType::Texture2D);
    DeviceTexture gl = m_manager->createFriendTexture(metal, RendererType::GLES30);
    auto* glRecord = dynamic_cast<GL::Texture*>(gl.texture);
    ASSERT_NE(glRecord, nullptr);
    ASSERT_NE(glRecord->name, 0u);
    EXPECT_EQ(glRecord->nativeBuffer, metal.texture->getNativeBuffer());
    EXPECT_EQ(glRecord->width, W);
    EXPECT_EQ(glRecord->pixelFormat, LTGPixelFormat::RGBA8Unorm);

    EXPECT_EQ(readMetal(metal.texture), first);
    EXPECT_EQ(readGl(glRecord->name), first);

    const Pixels second = pattern(50);
    writeGl(glRecord->name, second);
    EXPECT_EQ(readMetal(metal.texture), second);

    const Pixels third = pattern(99);
    static_cast<MTL::Texture*>(metal.texture)
        ->m_texture->replaceRegion(platform::mtl::Region::make2D(0, 0, W, H), 0, third.data(), W * 4);
    EXPECT_EQ(readGl(glRecord->name), third);

    EXPECT_TRUE(m_manager->releaseTexture(metal));
    EXPECT_TRUE(m_manager->releaseTexture(gl));
    delete static_cast<MTL::Texture*>(metal.texture);
    delete glRecord;
}

TEST_P(GlSharedResourceManager, TheFriendKeepsThePixelsAfterTheFirstGoesAndTheBufferGoesWithTheLast) {
    const Pixels data = pattern(3);
    DeviceTexture gl = make(LTGPixelFormat::RGBA8Unorm, data, RendererType::GLES2);
    auto* glRecord = dynamic_cast<GL::Texture*>(gl.texture);
    ASSERT_NE(glRecord, nullptr);
    DeviceTexture metal = m_manager->createFriendTexture(gl, RendererType::Metal);
    ASSERT_NE(metal.texture, nullptr);
    auto* buffer = static_cast<platform::cv::PixelBuffer*>(glRecord->nativeBuffer);
    ASSERT_NE(buffer, nullptr);
    buffer->retain();  // watch the buffer's life

    EXPECT_TRUE(m_manager->releaseTexture(gl));
    delete glRecord;
    EXPECT_EQ(readMetal(metal.texture), data);
    EXPECT_GT(buffer->retainCount(), 1);

    EXPECT_TRUE(m_manager->releaseTexture(metal));
    delete static_cast<MTL::Texture*>(metal.texture);
    EXPECT_EQ(buffer->retainCount(), 1);  // only the watcher's reference is left
    buffer->release();
}

TEST_P(GlSharedResourceManager, BgraAndRgbaReadTheSameBytesInOppositeChannelOrder) {
    const Pixels data = pattern(5);
    DeviceTexture bgra = make(LTGPixelFormat::BGRA8Unorm, data);
    DeviceTexture rgba = make(LTGPixelFormat::RGBA8Unorm, data);
    ASSERT_NE(bgra.texture, nullptr);
    ASSERT_NE(rgba.texture, nullptr);
    EXPECT_EQ(static_cast<MTL::Texture*>(bgra.texture)->m_texture->pixelFormat(), platform::mtl::PixelFormatBGRA8Unorm);
    EXPECT_EQ(static_cast<MTL::Texture*>(rgba.texture)->m_texture->pixelFormat(), platform::mtl::PixelFormatRGBA8Unorm);
    // The buffer holds the bytes as given; each view reads them in its own order.
    EXPECT_EQ(readMetal(bgra.texture), data);
    EXPECT_EQ(readMetal(rgba.texture), data);
    DeviceTexture glBgra = m_manager->createFriendTexture(bgra, RendererType::GLES30);
    DeviceTexture glRgba = m_manager->createFriendTexture(rgba, RendererType::GLES30);
    const Pixels asRgba = readGl(static_cast<GL::Texture*>(glRgba.texture)->name);
    EXPECT_EQ(asRgba, data);
    EXPECT_EQ(readGl(static_cast<GL::Texture*>(glBgra.texture)->name), swapRedBlue(data));
    for (DeviceTexture t : {glBgra, glRgba}) {
        EXPECT_TRUE(m_manager->releaseTexture(t));
        delete t.texture;
    }
    for (DeviceTexture t : {bgra, rgba}) {
        EXPECT_TRUE(m_manager->releaseTexture(t));
        delete t.texture;
    }
}

TEST_P(GlSharedResourceManager, DataFillsTheVisibleImageInsideTheBuffersBorder) {
    // Every source row lands once, in order, at the buffer's visible origin.
    const Pixels data = pattern(11);
    DeviceTexture metal = make(LTGPixelFormat::RGBA8Unorm, data);
    ASSERT_NE(metal.texture, nullptr);
    auto* buffer = static_cast<platform::cv::PixelBuffer*>(metal.texture->getNativeBuffer());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->pixelFormat(), platform::cv::kPixelFormat32BGRA);
    buffer->lock(platform::cv::kLockReadOnly);
    const auto* base = static_cast<const uint8_t*>(buffer->baseAddress());
    const platform::cv::ExtendedPixels ext = buffer->extendedPixels();
    for (int r = 0; r < H; ++r)
        EXPECT_EQ(Pixels(base + (ext.top + r) * buffer->bytesPerRow() + ext.left * 4,
                         base + (ext.top + r) * buffer->bytesPerRow() + ext.left * 4 + W * 4),
                  Pixels(data.begin() + r * W * 4, data.begin() + (r + 1) * W * 4))
            << "row " << r;
    buffer->unlock(platform::cv::kLockReadOnly);
    EXPECT_TRUE(m_manager->releaseTexture(metal));
    delete metal.texture;
}

TEST_P(GlSharedResourceManager, UnknownTexturesGiveNoFriendAndAreNotReleasedAndLogNothing) {
    MTL::Texture stranger;
    EngineLogCapture log;
    EXPECT_EQ(m_manager->createFriendTexture(DeviceTexture(&stranger), RendererType::GLES2).texture, nullptr);
    EXPECT_FALSE(m_manager->releaseTexture(DeviceTexture(&stranger)));
    EXPECT_TRUE(log.lines().empty());
}

TEST_P(GlSharedResourceManager, AnUnsupportedRendererTypeIsRefusedWithItsLine) {
    EngineLogCapture log;
    DeviceTexture none = make(LTGPixelFormat::RGBA8Unorm, pattern(0), RendererType::Null);
    EXPECT_EQ(none.texture, nullptr);
    EXPECT_EQ(log.count("SharedResourceManager::createDeviceTexture(): unsupported RendererType"), 1);
}

TEST_P(GlSharedResourceManager, ReleasingTheCachesKeepsLiveTexturesAndLaterOnesStillShare) {
    DeviceTexture before = make(LTGPixelFormat::RGBA8Unorm, pattern(20));
    m_manager->releaseCache();
    DeviceTexture after = make(LTGPixelFormat::RGBA8Unorm, pattern(40));
    DeviceTexture gl = m_manager->createFriendTexture(after, RendererType::GLES30);
    ASSERT_NE(gl.texture, nullptr);
    EXPECT_EQ(readMetal(before.texture), pattern(20));
    EXPECT_EQ(readGl(static_cast<GL::Texture*>(gl.texture)->name), pattern(40));
    for (DeviceTexture t : {before, after, gl}) {
        EXPECT_TRUE(m_manager->releaseTexture(t));
        delete t.texture;
    }
}

// The Metal renderer's shared path and the GL device's friend lookup.
TEST_P(GlSharedResourceManager, TheGlDeviceBringsAManagerMadeMetalTextureInThroughTheManager) {
    s_gl_device_enable = 1;
    GPDeviceImpl* metalDevice = GPDeviceImpl::createDevice(RendererType::Metal, 8);
    auto* metal = dynamic_cast<RendererMetal*>(metalDevice);
    ASSERT_NE(metal, nullptr);
    metal->init();
    ASSERT_TRUE(metal->contextSink());
    GPDeviceImpl* glMade = GPDeviceImpl::createDevice(RendererType::GLES2, metal, 8);
    auto* glDevice = dynamic_cast<RendererGLES2*>(glMade);
    ASSERT_NE(glDevice, nullptr);
    SharePtr<SharedResourceManager> manager = metal->getSharedResourceManager();
    ASSERT_TRUE(manager);
    EXPECT_EQ(glDevice->getSharedResourceManager().get(), manager.get());

    const Pixels data = pattern(7);
    const void* levels[1] = {data.data()};
    tex_create_info info;
    info.format = LTGPixelFormat::RGBA8Unorm;
    info.width = W;
    info.height = H;
    info.levels = levels;
    DeviceTexture made = metal->createTexture(&info);
    ASSERT_TRUE(metal->checkValid(made));
    ASSERT_NE(made.texture->getNativeBuffer(), nullptr);

    DeviceTexture friendTexture = glDevice->getFriendTexture(made, false);
    auto* glRecord = dynamic_cast<GL::Texture*>(friendTexture.texture);
    ASSERT_NE(glRecord, nullptr);
    EXPECT_EQ(glDevice->getFriendTexture(made, false).texture, friendTexture.texture);  // entered once
    EXPECT_EQ(readGl(glRecord->name), data);

    auto* buffer = static_cast<platform::cv::PixelBuffer*>(made.texture->getNativeBuffer());
    buffer->retain();
    glDevice->destroyTexture(friendTexture);  // offered back to the manager
    EXPECT_EQ(manager->createFriendTexture(friendTexture, RendererType::GLES2).texture, nullptr);
    EXPECT_GT(buffer->retainCount(), 1);
    metal->destroyTexture(made);
    EXPECT_EQ(buffer->retainCount(), 1);
    buffer->release();

    delete glMade;
    metal->deinit();
    delete metalDevice;
}

INSTANTIATE_TEST_SUITE_P(Generations, GlSharedResourceManager, ::testing::Bool());

}  // namespace
}  // namespace LustrinEngine
