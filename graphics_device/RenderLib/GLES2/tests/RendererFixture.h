#pragma once
// A GLES2 renderer on a real context owned by the test's thread (own-context
// mode), initialised in SetUp and de-initialised before the fixture checks
// that no GL object is left.  Helpers read textures back through a
// framebuffer of the test's own.

#include <GLES3/gl3.h>

#include <memory>
#include <vector>

#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"
#include "platform/gl/testing/GlTestFixture.h"

namespace gles_testing {

class GlRendererFixture : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        device = std::make_unique<LustrinEngine::RendererGLES2>(nullptr, flags());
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

    // Attaches (target, name, level) as colour 0 of a framebuffer of the
    // test's own; the result is empty when GL cannot render to it.
    std::vector<unsigned char> readColor(GLenum target, GLuint name, int level, int width, int height,
                                         GLenum type = GL_UNSIGNED_BYTE) {
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        if (target == GL_RENDERBUFFER)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, name);
        else
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, name, level);
        std::vector<unsigned char> pixels;
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            pixels.resize(static_cast<size_t>(width) * height * 4 * (type == GL_FLOAT ? 4 : 1));
            glReadPixels(0, 0, width, height, GL_RGBA, type, pixels.data());
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        return pixels;
    }

    std::unique_ptr<LustrinEngine::RendererGLES2> device;
};

inline GLuint nameOf(const LustrinEngine::DeviceTexture& texture) {
    return texture.texture ? static_cast<GLuint>(texture.texture->getId()) : 0;
}

}  // namespace gles_testing
