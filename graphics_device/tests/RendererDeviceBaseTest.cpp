#include <gtest/gtest.h>

#include <thread>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceUtils.h"
#include "graphics_device/RenderLib/RendererDevice/ThreadContext.h"
#include "graphics_device/tests/RecordingDevice.h"

namespace {

using namespace LustrinEngine;
using calv_testing::EngineLogCapture;
using gd_testing::RecordingDevice;

class DeviceBase : public ::testing::Test {
protected:
    void TearDown() override {
        delete static_cast<GPDevice*>(m_device);
        EXPECT_EQ(RecordingDevice::s_alive, 0);
    }

    DeviceTexture texture(int width, int height) {
        tex_create_info info;
        info.width = width;
        info.height = height;
        return m_renderer->createTexture(&info);
    }
    std::vector<std::string> callsFrom(size_t first) const {
        return {m_device->calls.begin() + static_cast<long>(first), m_device->calls.end()};
    }

    RecordingDevice* m_device = new RecordingDevice();
    RendererDevice* m_renderer = static_cast<GPDevice*>(m_device)->getRendererDevice();
    ComputerDevice* m_compute = static_cast<GPDevice*>(m_device)->getComputerDevice();
};

using Calls = std::vector<std::string>;

TEST_F(DeviceBase, DrawAppliesGlobalsThenPropertiesThenExtraThenDraws) {
    m_renderer->SetFloat(1, 1.0f);
    m_renderer->SetFloat("a", 1.0f);
    const float f = 2.0f;
    PropertiesById props, extra;
    props[2] = SharePtr<DeviceProperty>(new DeviceProperty(SymbolType::Float, 1, &f, true));
    extra[3] = SharePtr<DeviceProperty>(new DeviceProperty(SymbolType::Float, 1, &f, true));

    size_t mark = m_device->calls.size();
    m_renderer->draw(nullptr, props, &extra, nullptr);
    EXPECT_EQ(callsFrom(mark), (Calls{"apply(byId:1)", "apply(byName:a)", "apply(byId:2)", "apply(byId:3)", "draw"}));
    mark = m_device->calls.size();
    m_renderer->draw(nullptr, props, nullptr, nullptr);
    EXPECT_EQ(callsFrom(mark), (Calls{"apply(byId:1)", "apply(byName:a)", "apply(byId:2)", "draw"}));
}

TEST_F(DeviceBase, AttachmentClearsBuildTheirRecords) {
    m_renderer->clearColorAttachment(0.1f, 0.2f, 0.3f, 0.4f, nullptr);
    m_renderer->clearDepthAttachment(0.5f, nullptr);
    m_renderer->clearStencilAttachment(7, nullptr);
    m_renderer->clearAttachments(0.6f, 8u, nullptr);
    m_renderer->clearAttachments(1, 0, 0, 1, 0.7f, nullptr);
    m_renderer->clearAttachments(0, 1, 0, 1, 0.8f, 9u, nullptr);

    struct Expected {
        int colorCount;
        float r, g;
        bool hasDepth;
        float depth;
        bool hasStencil;
        uint32_t stencil;
        bool depthIsStencil;
    } expected[] = {
        {1, 0.1f, 0.2f, false, 0, false, 0, false}, {0, 0, 0, true, 0.5f, false, 0, false},
        {0, 0, 0, false, 0, true, 7, false},        {0, 0, 0, true, 0.6f, true, 8, true},
        {1, 1, 0, true, 0.7f, false, 0, false},     {1, 0, 1, true, 0.8f, true, 9, true},
    };
    ASSERT_EQ(m_device->clears.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        const auto& got = m_device->clears[i];
        const auto& want = expected[i];
        EXPECT_EQ(got.colorCount, want.colorCount) << i;
        if (want.colorCount) {
            EXPECT_EQ(got.color.r, want.r) << i;
            EXPECT_EQ(got.color.g, want.g) << i;
        }
        EXPECT_EQ(got.hasDepth, want.hasDepth) << i;
        if (want.hasDepth) {
            EXPECT_EQ(got.depth, want.depth) << i;
        }
        EXPECT_EQ(got.hasStencil, want.hasStencil) << i;
        if (want.hasStencil) {
            EXPECT_EQ(got.stencil, want.stencil) << i;
        }
        EXPECT_EQ(got.depthIsStencil, want.depthIsStencil) << i;
    }
    EXPECT_EQ(m_device->clears[0].color.a, 0.4f);
}

TEST_F(DeviceBase, ImageOperationsCheckTheirTextures) {
    DeviceTexture a = texture(8, 4);
    DeviceTexture b = texture(2, 2);
    DeviceTexture gone = texture(1, 1);
    m_renderer->destroyTexture(gone);

    struct Case {
        const char* what;
        DeviceTexture src, dst;
        bool result;
        const char* message;
    } cases[] = {
        {"identical", a, a, false, "blitImage(): src and dst are identical!"},
        {"destroyed source", gone, b, false, "blitImage(): invalid src or dst DeviceTexture"},
        {"destroyed destination", a, gone, false, "blitImage(): invalid src or dst DeviceTexture"},
        {"valid pair", a, b, true, nullptr},
    };
    for (const Case& c : cases) {
        EngineLogCapture log;
        EXPECT_EQ(m_renderer->blitImage(c.src, c.dst, FlipMode::Vertical, RotateMode::Rotate90, LTGFilterMode::LINEAR),
                  c.result)
            << c.what;
        if (c.message) {
            EXPECT_EQ(log.count(c.message), 1) << c.what;
        }
    }
    ASSERT_EQ(m_device->blits.size(), 1u);
    const image_blit_info& blit = m_device->blits[0];
    EXPECT_EQ(blit.src, a);
    EXPECT_EQ(blit.dst, b);
    EXPECT_EQ(blit.srcWidth, 8);
    EXPECT_EQ(blit.srcHeight, 4);
    EXPECT_EQ(blit.dstWidth, 2);
    EXPECT_EQ(blit.dstX, 0);
    EXPECT_EQ(blit.flip, FlipMode::Vertical);
    EXPECT_EQ(blit.rotate, RotateMode::Rotate90);

    unsigned char pixels[4];
    EXPECT_TRUE(m_renderer->readImage(a, 3, 5, pixels, FlipMode::Both, RotateMode::None, LTGFilterMode::NEAREST,
                                      LTGPixelFormat::R8Unorm));
    ASSERT_EQ(m_device->reads.size(), 1u);
    EXPECT_EQ(m_device->reads[0].srcWidth, 8);
    EXPECT_EQ(m_device->reads[0].dstWidth, 3);
    EXPECT_EQ(m_device->reads[0].dstHeight, 5);
    EXPECT_EQ(m_device->reads[0].format, LTGPixelFormat::R8Unorm);
    EXPECT_EQ(m_device->reads[0].pixels, pixels);

    EXPECT_TRUE(m_renderer->drawImage(b, FlipMode::None, RotateMode::None, LTGFilterMode::LINEAR));
    ASSERT_EQ(m_device->draws.size(), 1u);
    EXPECT_EQ(m_device->draws[0].srcWidth, 2);
    EXPECT_EQ(m_device->draws[0].dstWidth, 0);

    EngineLogCapture log;
    EXPECT_FALSE(m_renderer->drawImage(gone, FlipMode::None, RotateMode::None, LTGFilterMode::LINEAR));
    EXPECT_EQ(log.count("drawImage(): invalid DeviceTexture"), 1);
}

TEST_F(DeviceBase, Nv21BecomesTwoPlaneTexturesAndAConversion) {
    unsigned char data[12];
    for (int i = 0; i < 12; ++i) data[i] = static_cast<unsigned char>(i);
    DeviceTexture out = m_renderer->createTextureFromNv21Data(4, 2, data, FlipMode::Horizontal, RotateMode::Rotate180,
                                                              LTGPixelFormat::RGBA8Unorm, "out");
    ASSERT_EQ(m_device->created.size(), 3u);
    const tex_create_info& luma = m_device->created[0];
    const tex_create_info& chroma = m_device->created[1];
    const tex_create_info& output = m_device->created[2];
    EXPECT_EQ(luma.width, 4);
    EXPECT_EQ(luma.height, 2);
    EXPECT_EQ(luma.format, LTGPixelFormat::L8Unorm);
    EXPECT_EQ(luma.levels[0], data);
    EXPECT_EQ(chroma.width, 2);
    EXPECT_EQ(chroma.height, 1);
    EXPECT_EQ(chroma.format, LTGPixelFormat::LA8Unorm);
    EXPECT_EQ(chroma.levels[0], data + 8);
    EXPECT_EQ(output.width, 4);
    EXPECT_EQ(output.format, LTGPixelFormat::RGBA8Unorm);
    EXPECT_EQ(output.levels, nullptr);
    EXPECT_EQ(output.minFilter, LTGFilterMode::NEAREST);
    EXPECT_EQ(output.wrapS, LTGWrapMode::CLAMP);
    EXPECT_EQ(output.name, "out");

    ASSERT_EQ(m_device->yuv.size(), 1u);
    const auto& yuv = m_device->yuv[0];
    EXPECT_EQ(yuv.colorSpace, HALColorSpace::HALCOLORSPACE_BT601_VIDEO);
    EXPECT_TRUE(yuv.swapUV);
    EXPECT_EQ(yuv.flip, FlipMode::Horizontal);
    EXPECT_EQ(yuv.rotate, RotateMode::Rotate180);
    EXPECT_EQ(yuv.dst, out);
    // Both plane textures are gone; only the output lives.
    EXPECT_FALSE(m_device->checkValid(yuv.y));
    EXPECT_FALSE(m_device->checkValid(yuv.uv));
    EXPECT_EQ(m_device->liveTextures(), 1u);

    EngineLogCapture log;
    EXPECT_TRUE(m_renderer->createTextureFromNv21Data(4, 2, nullptr, FlipMode::None, RotateMode::None,
                                                      LTGPixelFormat::RGBA8Unorm, "x").isNull());
    EXPECT_EQ(m_device->created.size(), 3u);
}

TEST_F(DeviceBase, RawDataWithUFirstIsNotSwapped) {
    unsigned char y[4] = {}, uv[2] = {};
    raw_image_info image;
    image.format = 207;
    image.colorSpace = HALColorSpace::HALCOLORSPACE_BT709_FULL;
    image.planes[0] = {2, 1, y};
    image.planes[1] = {1, 2, uv};
    image.planes[2] = {1, 2, uv + 1};
    texture_convert_info info;
    info.srcWidth = info.srcHeight = 2;
    info.dstWidth = info.dstHeight = 2;
    info.image = &image;
    EXPECT_FALSE(m_renderer->createTextureFromRawData(&info).isNull());
    ASSERT_EQ(m_device->yuv.size(), 1u);
    EXPECT_FALSE(m_device->yuv[0].swapUV);
    EXPECT_EQ(m_device->yuv[0].colorSpace, HALColorSpace::HALCOLORSPACE_BT709_FULL);

    image.format = 43;
    EngineLogCapture log;
    EXPECT_TRUE(m_renderer->createTextureFromRawData(&info).isNull());
    EXPECT_EQ(log.count("createTextureFromRawData(): unsupported pixel format"), 1);
}

TEST_F(DeviceBase, SamplerDefaultsBuildSamplerOnlyRecords) {
    DeviceTexture t = texture(4, 4);
    m_renderer->setTextureWrapMode(t, LTGWrapMode::REPEAT, LTGWrapMode::Mirror, LTGWrapMode::CLAMP);
    ASSERT_EQ(m_device->samplerRecords.size(), 1u);
    const texture_create_info& r = m_device->samplerRecords[0];
    EXPECT_EQ(static_cast<int>(r.wrapS), 0);
    EXPECT_EQ(static_cast<int>(r.wrapT), 3);
    EXPECT_EQ(static_cast<int>(r.wrapR), 1);
    EXPECT_EQ(static_cast<int>(r.type), 15);
    EXPECT_EQ(r.format, LTGPixelFormat::Invalid);
    EXPECT_TRUE(r.flag);
    EXPECT_EQ(r.name, "lgfx: texture");

    m_renderer->setTextureFilterMode(t, LTGFilterMode::LINEAR, LTGFilterMode::NEAREST, LTGFilterMipmapMode::LINEAR);
    ASSERT_EQ(m_device->samplerRecords.size(), 2u);
    const texture_create_info& f = m_device->samplerRecords[1];
    EXPECT_EQ(f.type, ImageType::None);
    EXPECT_EQ(f.wrapS, LTGWrapMode::CLAMP);
    EXPECT_EQ(f.wrapT, LTGWrapMode::CLAMP);
    EXPECT_EQ(f.wrapR, LTGWrapMode::CLAMP);
    EXPECT_EQ(f.magFilter, LTGFilterMode::LINEAR);
    EXPECT_EQ(f.minFilter, LTGFilterMode::NEAREST);
    EXPECT_EQ(f.mipFilter, LTGFilterMipmapMode::LINEAR);

    m_renderer->setTextureMaxAnisotropy(t, 8);
    ASSERT_EQ(m_device->anisotropyRecords.size(), 1u);
    const tex_create_info& a = m_device->anisotropyRecords[0];
    EXPECT_EQ(a.type, ImageType::None);
    EXPECT_EQ(a.maxAnisotropy, 8);
    EXPECT_EQ(a.minLod, -1000.0f);
    EXPECT_EQ(a.maxLod, 1000.0f);
}

TEST_F(DeviceBase, TextureDefaultsFillCreationRecords) {
    m_renderer->createTexture2D(4, 2, nullptr, LTGPixelFormat::RGBA8Unorm, LTGFilterMode::LINEAR,
                                LTGFilterMode::NEAREST, LTGWrapMode::Mirror, LTGWrapMode::REPEAT, nullptr, "a", true,
                                false);
    m_renderer->createTexture3D(4, 2, 3, nullptr, LTGPixelFormat::R8Unorm, LTGFilterMode::LINEAR,
                                LTGFilterMode::LINEAR, LTGWrapMode::CLAMP, LTGWrapMode::CLAMP, nullptr, "b", false,
                                false);
    m_renderer->createTexture2D(4, 4, LTGFilterMipmapMode::LINEAR, 3, nullptr, LTGPixelFormat::RGBA8Unorm,
                                LTGFilterMode::LINEAR, LTGFilterMode::LINEAR, LTGWrapMode::CLAMP, LTGWrapMode::CLAMP,
                                nullptr, "c", false, false);
    m_renderer->createTexture2D(4, 4, LTGFilterMipmapMode::NONE, nullptr, LTGPixelFormat::RGBA8Unorm,
                                LTGFilterMode::LINEAR, LTGFilterMode::LINEAR, LTGWrapMode::CLAMP, LTGWrapMode::CLAMP,
                                nullptr, "d", false, false);
    texture_create_info old;
    old.width = 3;
    old.name = "e";
    m_renderer->createTexture(&old);

    ASSERT_EQ(m_device->created.size(), 5u);
    const auto& a = m_device->created[0];
    EXPECT_EQ(a.type, ImageType::Texture2D);
    EXPECT_EQ(a.mipLevels, 1);
    EXPECT_EQ(a.samples, 1);
    EXPECT_TRUE(a.flag);
    EXPECT_FALSE(a.autoGenMipmap);
    EXPECT_EQ(a.wrapS, LTGWrapMode::Mirror);
    EXPECT_EQ(a.wrapR, LTGWrapMode::CLAMP);
    EXPECT_EQ(a.minFilter, LTGFilterMode::NEAREST);
    EXPECT_EQ(a.minLod, -1000.0f);
    EXPECT_EQ(a.maxAnisotropy, 1);
    EXPECT_TRUE(a.textureYFlip);
    EXPECT_EQ(a.name, "a");
    EXPECT_EQ(m_device->created[1].type, ImageType::Texture3D);
    EXPECT_EQ(m_device->created[1].depth, 3);
    EXPECT_EQ(m_device->created[2].mipLevels, 3);
    EXPECT_TRUE(m_device->created[2].autoGenMipmap);
    EXPECT_EQ(m_device->created[2].mipFilter, LTGFilterMipmapMode::LINEAR);
    EXPECT_EQ(m_device->created[3].mipLevels, 1);
    EXPECT_FALSE(m_device->created[3].autoGenMipmap);
    EXPECT_EQ(m_device->created[4].width, 3);
    EXPECT_EQ(m_device->created[4].maxLod, 1000.0f);
    EXPECT_EQ(m_device->created[4].name, "e");
}

TEST_F(DeviceBase, UpdateWithDataChecksTheTextureFirst) {
    DeviceTexture t = texture(5, 6);
    size_t mark = m_device->calls.size();
    m_renderer->updateTexture(t, static_cast<const void*>(nullptr));
    EXPECT_EQ(callsFrom(mark), Calls{"updateTexture(info)"});
    m_renderer->destroyTexture(t);
    EngineLogCapture log;
    mark = m_device->calls.size();
    m_renderer->updateTexture(t, static_cast<const void*>(nullptr));
    EXPECT_TRUE(callsFrom(mark).empty());
    EXPECT_EQ(log.count("updateTexture(): invalid DeviceTexture"), 1);
}

TEST_F(DeviceBase, FacadeExceptions) {
    int surface = 0;
    EXPECT_EQ(m_renderer->createWindow(nullptr), nullptr);
    m_renderer->destroyWindow(nullptr);
    EXPECT_FALSE(m_device->called("createWindow"));
    EXPECT_FALSE(m_device->called("destroyWindow"));
    m_compute->createWindow(nullptr);
    m_compute->destroyWindow(nullptr);
    EXPECT_TRUE(m_device->called("createWindow"));
    EXPECT_TRUE(m_device->called("destroyWindow"));
    m_device->calls.clear();
    m_renderer->createWindow(&surface);
    EXPECT_TRUE(m_device->called("createWindow"));

    m_device->calls.clear();
    m_renderer->submit(nullptr, true);
    m_renderer->submit(nullptr, false);
    m_compute->submit(nullptr, true);
    EXPECT_EQ(m_device->calls, (Calls{"submit", "submit", "submit"}));

    m_device->getOrInitCaps()[0] = 0x15;
    EXPECT_EQ(m_renderer->getCaps(), 0x15u);
    EXPECT_EQ(m_renderer->getLimits(), m_device->getOrInitLimits());
}

TEST_F(DeviceBase, FacadeFormsWithoutANameUseTheirOwn) {
    m_device->calls.clear();
    int surface = 0;
    unsigned int id = 3;
    m_renderer->createBuffer(BufferType::Vertex, BufferUsage::Static, 4, nullptr);
    m_renderer->createEntity(nullptr, nullptr, nullptr);
    m_renderer->createTextureFromExternalTexture(&id, ImageType::Texture2D, LTGPixelFormat::RGBA8Unorm, 2, 2, true, true);
    m_renderer->createTextureFromExternalTexture(&id, ImageType::Texture2D, LTGPixelFormat::RGBA8Unorm, 2, 2, true, true,
                                                 "cam");
    m_renderer->createTextureFromNativeBuffer(&surface, true, true, true);
    m_renderer->createTextureFromNativeBuffer(&surface, false, false, false, "in");
    EXPECT_EQ(m_device->calls, (Calls{"createBuffer:lgfx: buffer", "createEntity:lgfx: render entity",
                                      "createTextureFromExternalTexture:lgfx: texture(external)",
                                      "createTextureFromExternalTexture:cam",
                                      "createTextureFromNativeBuffer:lgfx: texture(native buffer):bgra:clamp-linear",
                                      "createTextureFromNativeBuffer:in:clamp-linear"}));
}

TEST_F(DeviceBase, ComputeFacadeForwardsToTheComputePart) {
    m_device->calls.clear();
    ShaderDesc shader;
    shader.stage = LTGShaderType::COMPUTE;
    m_compute->beginCompute(nullptr);
    m_compute->createPipeline(shader);
    m_compute->createEntity(static_cast<handle_ComputePipeline_t*>(nullptr));
    m_compute->apply(nullptr, nullptr, 0);
    m_compute->dispatch(nullptr, 1, 2, 3, nullptr);
    m_compute->destroyEntity(static_cast<handle_ComputeEntity_t*>(nullptr));
    m_compute->destroyPipeline(static_cast<handle_ComputePipeline_t*>(nullptr));
    m_compute->endCompute(nullptr);
    EXPECT_EQ(m_device->calls, (Calls{"beginCompute", "createPipeline", "createEntity", "apply(compute)", "dispatch",
                                      "destroyEntity", "destroyPipeline", "endCompute"}));
    EXPECT_EQ(m_compute->getRendererType(), RendererType::GLES30);
}

TEST_F(DeviceBase, EveryPartAnswersItsQuery) {
    GPDevice* gp = m_device;
    EXPECT_EQ(gp->queryInterfaceById(0), static_cast<void*>(static_cast<RendererDeviceImpl*>(m_device)));
    EXPECT_EQ(gp->queryInterfaceById(1), static_cast<void*>(static_cast<ComputerDeviceImpl*>(m_device)));
    EXPECT_EQ(gp->queryInterfaceById(2), static_cast<void*>(static_cast<Computelib*>(m_device)));
    EXPECT_EQ(gp->queryInterfaceById(3), nullptr);
    EXPECT_EQ(m_renderer->getComputerDevice(), m_compute);
    EXPECT_EQ(m_compute->getRendererDevice(), m_renderer);
    EXPECT_EQ(m_compute->getGPDevice(), gp);

    // Queried from many threads at once, the answers agree.
    std::vector<std::thread> threads;
    std::vector<void*> answers(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { answers[i] = gp->queryInterfaceById(static_cast<unsigned long>(i % 3)); });
    for (auto& t : threads) t.join();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(answers[i], gp->queryInterfaceById(static_cast<unsigned long>(i % 3)));
}

TEST_F(DeviceBase, UtilitiesRunOnTheComputeLibrary) {
    m_device->calls.clear();
    Utils::bitonicSortU32(m_device, nullptr, 4, nullptr, nullptr, true, nullptr);
    Utils::waitUntilCompleted(m_device, nullptr);
    EXPECT_EQ(m_device->calls, (Calls{"getUtilsInternal", "bitonicSortU32", "utils destroyed", "getUtilsInternal",
                                      "waitUntilCompleted", "utils destroyed"}));
    m_device->calls.clear();
    Utils::getFriendTexture(m_renderer, DeviceTexture());
    EXPECT_EQ(m_device->calls, Calls{"getFriendTexture"});
}

TEST_F(DeviceBase, ScopeGuardsBracketInOrder) {
    m_device->calls.clear();
    { RendererDeviceBindWarpper bind(m_renderer); }
    EXPECT_EQ(m_device->calls, (Calls{"bind", "unbind"}));
    m_device->calls.clear();
    { RendererDeviceStateWarpper state(m_renderer); }
    EXPECT_EQ(m_device->calls, (Calls{"bind", "syncState", "pushState", "popState", "unbind"}));
    m_device->calls.clear();
    { RendererDeviceBindMainContextWrapper main(m_renderer); }
    EXPECT_EQ(m_device->calls, (Calls{"bindMainContext", "unbindMainContext"}));

    RendererDeviceBindWarpper a(nullptr);
    RendererDeviceStateWarpper b(nullptr);
    RendererDeviceBindMainContextWrapper c(nullptr);
}

TEST(ThreadContext, CurrentWindowAndSequenceArePerThread) {
    int w1 = 0, s1 = 0, w2 = 0;
    auto* window = reinterpret_cast<handle_DeviceWindow_t*>(&w1);
    auto* sequence = reinterpret_cast<handle_DeviceSequence_t*>(&s1);
    setCurrentWindow(window);
    setCurrentSequence(sequence);
    std::thread([&] {
        EXPECT_EQ(getCurrentWindow(), nullptr);
        EXPECT_EQ(getCurrentSequence(), nullptr);
        setCurrentWindow(reinterpret_cast<handle_DeviceWindow_t*>(&w2));
        EXPECT_EQ(getCurrentWindow(), reinterpret_cast<handle_DeviceWindow_t*>(&w2));
    }).join();
    EXPECT_EQ(getCurrentWindow(), window);
    EXPECT_EQ(getCurrentSequence(), sequence);
    setCurrentWindow(nullptr);
    setCurrentSequence(nullptr);
    EXPECT_EQ(getCurrentWindow(), nullptr);
    EXPECT_EQ(getCurrentSequence(), nullptr);
}

TEST(DeviceDeletion, DeletingAnyFacadeFreesTheWholeDeviceOnce) {
    GPDevice* gp = new RecordingDevice();
    delete gp;
    RecordingDevice* device = new RecordingDevice();
    delete static_cast<GPDevice*>(device)->getRendererDevice();
    device = new RecordingDevice();
    delete static_cast<GPDevice*>(device)->getComputerDevice();
    EXPECT_EQ(RecordingDevice::s_alive, 0);
}

}  // namespace
