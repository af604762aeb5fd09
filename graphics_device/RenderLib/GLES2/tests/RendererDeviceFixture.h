#pragma once
// What the GLES renderer fixtures share: a renderer of type Device on a real
// context owned by the test's thread (own-context mode), initialised in SetUp
// and de-initialised before the fixture checks that no GL object is left, and
// the read-back of colour 0 through a framebuffer of the test's own.

#include <GLES3/gl3.h>

#include <memory>
#include <vector>

#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"
#include "platform/gl/testing/GlTestFixture.h"

namespace gles_testing {

template <class Device>
class RendererDeviceFixture : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        device = std::make_unique<Device>(nullptr, flags());
        device->init();
    }
    void TearDown() override {
        if (device) {
            device->deinit();
            device.reset();
        }
        GlTest::TearDown();
    }
    virtual unsigned flags() const { return 0; }

    // A framebuffer of the device with target as its only colour attachment.
    LustrinEngine::handle_DeviceFramebuffer_t* colorFramebuffer(const LustrinEngine::DeviceTexture& target) {
        LustrinEngine::AttachmentDesc color;
        color.texture = target;
        LustrinEngine::RenderTargetDesc desc;
        desc.colorCount = 1;
        desc.colors = &color;
        return device->createFramebuffer(&desc);
    }
    // A pipeline of the device from the texts of a vertex and a fragment shader.
    LustrinEngine::handle_RenderPipeline_t* buildPipeline(
        const char* vertex, const char* fragment,
        const LustrinEngine::VertexAttribMapWrap& attribs = LustrinEngine::VertexAttribMapWrap()) {
        std::vector<LustrinEngine::ShaderDesc> shaders(2);
        shaders[0].stage = LustrinEngine::LTGShaderType::VERTEX;
        shaders[0].data = vertex;
        shaders[1].stage = LustrinEngine::LTGShaderType::FRAGMENT;
        shaders[1].data = fragment;
        return device->createPipeline(shaders, attribs);
    }
    // Opens the render pass of framebuffer in sequence, colour 0 cleared to
    // the default clear value.
    void beginClearedRender(LustrinEngine::handle_DeviceFramebuffer_t* framebuffer,
                            LustrinEngine::handle_DeviceSequence_t* sequence) {
        LustrinEngine::framebuffer_clear_value black;
        LustrinEngine::framebuffer_clear_info clear;
        clear.colorCount = 1;
        clear.colors = &black;
        device->beginRender(framebuffer, &clear, sequence);
    }

    std::unique_ptr<Device> device;
};

// Colour 0 of a framebuffer of the test's own, with attach() attaching the
// image, read as RGBA8 (or RGBA float); empty when GL cannot render to it.
template <class Attach>
std::vector<unsigned char> readColorAttachment(Attach attach, int width, int height, GLenum type) {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    attach();
    std::vector<unsigned char> pixels;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        pixels.resize(static_cast<size_t>(width) * height * 4 * (type == GL_FLOAT ? 4 : 1));
        glReadPixels(0, 0, width, height, GL_RGBA, type, pixels.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

}  // namespace gles_testing
