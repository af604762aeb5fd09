#pragma once
// A GLES2 renderer on a real context owned by the test's thread (own-context
// mode), initialised in SetUp and de-initialised before the fixture checks
// that no GL object is left.  Helpers read textures back through a
// framebuffer of the test's own.

#include <GLES3/gl3.h>

#include <vector>

#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"
#include "graphics_device/RenderLib/GLES2/tests/RendererDeviceFixture.h"

namespace gles_testing {

class GlRendererFixture : public RendererDeviceFixture<LustrinEngine::RendererGLES2> {
protected:
    // Attaches (target, name, level) as colour 0 of a framebuffer of the
    // test's own; the result is empty when GL cannot render to it.
    std::vector<unsigned char> readColor(GLenum target, GLuint name, int level, int width, int height,
                                         GLenum type = GL_UNSIGNED_BYTE) {
        return readColorAttachment(
            [&] {
                if (target == GL_RENDERBUFFER)
                    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, name);
                else
                    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, name, level);
            },
            width, height, type);
    }
};

// The renderer on the shared GL device: the process-wide context-sink switch
// is on while the device lives.
class GlRendererSinkFixture : public GlRendererFixture {
protected:
    void SetUp() override {
        LustrinEngine::RendererDevice::setContextSink(true);
        GlRendererFixture::SetUp();
    }
    void TearDown() override {
        GlRendererFixture::TearDown();
        LustrinEngine::RendererDevice::setContextSink(false);
    }
    unsigned flags() const override { return LustrinEngine::kGLFlagContextSink; }
};

inline GLuint nameOf(const LustrinEngine::DeviceTexture& texture) {
    return texture.texture ? static_cast<GLuint>(texture.texture->getId()) : 0;
}

}  // namespace gles_testing
