// An entity whose pipeline is destroyed under it lets go of it: its next
// draw is refused with one line and leaves the target as the pass cleared it,
// on every back end that draws entities.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"
#include "graphics_device/RenderLib/GLES30/RendererGLES30.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceCreators.h"
#include "graphics_device/RenderLib/Metal/RendererMetal.h"
#include "graphics_device/RenderLib/RendererDevice/ThreadContext.h"
#include "platform/gl/testing/GlTestFixture.h"

using namespace LustrinEngine;

namespace {

const char* kGlesVertex = "attribute vec2 position;\nvoid main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* kGlesFragment = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";
const char* kMetalVertex = R"(#version 320 es
#pragma function vs vertex
layout(location = 0) in vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); }
)";
const char* kMetalFragment = R"(#version 320 es
precision mediump float;
#pragma function fs fragment
out vec4 color;
void main() { color = vec4(1.0, 0.0, 0.0, 1.0); }
)";

struct Backend {
    const char* name;
    std::function<RendererDeviceImpl*()> make;
    const char* vertex;
    const char* fragment;
};

RendererDeviceImpl* metal(bool refactored) {
    registerMetalDeviceCreators();
    const bool saved = RendererDevice::getMetalRefactorEnable();
    RendererDevice::setMetalRefactorEnable(refactored);
    RendererDeviceImpl* device = dynamic_cast<RendererDeviceImpl*>(GPDeviceImpl::createDevice(RendererType::Metal, 0));
    RendererDevice::setMetalRefactorEnable(saved);
    return device;
}

class GlDestroyedPipeline : public platform::testing::GlTest {};

TEST_F(GlDestroyedPipeline, EntityDrawIsRefusedWithOneLineAndTheTargetKeepsItsClear) {
    const std::vector<Backend> backends = {
        {"GLES2", [] { return new RendererGLES2(nullptr, 0); }, kGlesVertex, kGlesFragment},
        {"GLES3", [] { return new RendererGLES30(nullptr, 0); }, kGlesVertex, kGlesFragment},
        {"Metal", [] { return metal(true); }, kMetalVertex, kMetalFragment},
        {"Metal legacy", [] { return metal(false); }, kMetalVertex, kMetalFragment},
    };
    ThreadContext::init();
    for (const Backend& backend : backends) {
        SCOPED_TRACE(backend.name);
        std::unique_ptr<RendererDeviceImpl> device(backend.make());
        ASSERT_NE(device, nullptr);
        device->init();
        tex_create_info info;
        info.format = LTGPixelFormat::RGBA8Unorm;
        info.width = info.height = 2;
        const DeviceTexture target = device->createTexture(&info);
        AttachmentDesc color;
        color.texture = target;
        RenderTargetDesc desc;
        desc.colorCount = 1;
        desc.colors = &color;
        handle_DeviceFramebuffer_t* framebuffer = device->createFramebuffer(&desc);
        const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        handle_DeviceBuffer_t* vertices =
            device->createBuffer(BufferType::Vertex, BufferUsage::Static, sizeof(quad), quad, "quad");
        GeometryDesc geometry;
        geometry.attributes = {{"position", LTGVertexAttribType::UNKOWN, 0, 2, LTGDataType::F32, 0}};
        geometry.buffers = {{vertices, 0, 8, 0}};
        geometry.primitive = LTGPrimitive::TRIANGLE_STRIP;
        geometry.vertexCount = 4;
        std::vector<ShaderDesc> shaders(2);
        shaders[0].stage = LTGShaderType::VERTEX;
        shaders[0].data = backend.vertex;
        shaders[0].size = static_cast<int>(std::strlen(backend.vertex) + 1);
        shaders[1].stage = LTGShaderType::FRAGMENT;
        shaders[1].data = backend.fragment;
        shaders[1].size = static_cast<int>(std::strlen(backend.fragment) + 1);
        handle_RenderPipeline_t* pipeline = device->createPipeline(shaders, VertexAttribMapWrap());
        ASSERT_NE(pipeline, nullptr);
        handle_RenderEntity_t* entity =
            device->createEntity(&geometry, pipeline, SharePtr<PipelineRenderState>(), "orphan");
        ASSERT_NE(entity, nullptr);

        // One pass cleared to blue with the entity drawn; the target's pixels.
        const auto pass = [&]() {
            handle_DeviceSequence_t* sequence = device->createSequence();
            device->beginSequence(sequence, true);
            framebuffer_clear_value blue;
            blue.b = 1.0f;
            blue.a = 1.0f;
            framebuffer_clear_info clear;
            clear.colorCount = 1;
            clear.colors = &blue;
            device->beginRender(framebuffer, &clear, sequence);
            device->draw(entity, sequence);
            device->endRender(sequence);
            device->endSequence(sequence);
            device->wait(device->submit(sequence));
            device->destroySequence(sequence);
            std::vector<unsigned char> pixels(16, 7);
            EXPECT_TRUE(device->readImage(target, 2, 2, pixels.data(), FlipMode::None, RotateMode::None,
                                          LTGFilterMode::NEAREST, LTGPixelFormat::RGBA8Unorm));
            return pixels;
        };
        std::vector<unsigned char> red, blue;
        for (int i = 0; i < 4; ++i) {
            red.insert(red.end(), {255, 0, 0, 255});
            blue.insert(blue.end(), {0, 0, 255, 255});
        }
        EXPECT_EQ(pass(), red);

        device->destroyPipeline(pipeline);
        calv_testing::EngineLogCapture log;
        EXPECT_EQ(pass(), blue);
        EXPECT_EQ(log.count("whose pipeline was destroyed"), 1);

        device->destroyEntity(entity);
        device->destroyBuffer(vertices);
        device->destroyFramebuffer(framebuffer);
        device->destroyTexture(target);
        device->deinit();
    }
}

}  // namespace
