#pragma once
// A GLES3 renderer on a real OpenGL ES 3 context owned by the test's thread,
// initialised in SetUp and de-initialised before the fixture checks that no GL
// object is left.  Helpers read textures and texture layers back.

#include <GLES3/gl3.h>

#include <memory>
#include <vector>

#include "graphics_device/RenderLib/GLES30/RendererGLES30.h"
#include "platform/gl/testing/GlTestFixture.h"

namespace gles_testing {

class GlRendererGLES30Fixture : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        device = std::make_unique<LustrinEngine::RendererGLES30>(nullptr, flags());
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

    // Colour 0 of a framebuffer of the test's own over (target, name, level,
    // layer), read as RGBA8 (or RGBA float); empty when GL cannot render to it.
    std::vector<unsigned char> readLayer(GLenum target, GLuint name, int level, int layer, int width, int height,
                                         GLenum type = GL_UNSIGNED_BYTE) {
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        if (target == GL_RENDERBUFFER)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, name);
        else if (target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY)
            glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, name, level, layer);
        else if (target == GL_TEXTURE_CUBE_MAP)
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + layer, name,
                                   level);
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

    std::unique_ptr<LustrinEngine::RendererGLES30> device;
};

inline GLuint glName(const LustrinEngine::DeviceTexture& texture) {
    return texture.texture ? static_cast<GLuint>(texture.texture->getId()) : 0;
}

inline const LustrinEngine::GL::Texture* recordOf(const LustrinEngine::DeviceTexture& texture) {
    return dynamic_cast<const LustrinEngine::GL::Texture*>(texture.texture);
}

}  // namespace gles_testing
