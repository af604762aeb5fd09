#pragma once
// A GLES3 renderer on a real OpenGL ES 3 context owned by the test's thread,
// initialised in SetUp and de-initialised before the fixture checks that no GL
// object is left.  Helpers read textures and texture layers back.

#include <GLES3/gl3.h>

#include <cstring>
#include <vector>

#include "graphics_device/RenderLib/GLES30/RendererGLES30.h"
#include "graphics_device/RenderLib/GLES2/tests/RendererDeviceFixture.h"

namespace gles_testing {

class GlRendererGLES30Fixture : public RendererDeviceFixture<LustrinEngine::RendererGLES30> {
protected:
    // Colour 0 of a framebuffer of the test's own over (target, name, level,
    // layer), read as RGBA8 (or RGBA float); empty when GL cannot render to it.
    std::vector<unsigned char> readLayer(GLenum target, GLuint name, int level, int layer, int width, int height,
                                         GLenum type = GL_UNSIGNED_BYTE) {
        return readColorAttachment(
            [&] {
                if (target == GL_RENDERBUFFER)
                    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, name);
                else if (target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY)
                    glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, name, level, layer);
                else if (target == GL_TEXTURE_CUBE_MAP)
                    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + layer,
                                           name, level);
                else
                    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, name, level);
            },
            width, height, type);
    }
};

inline GLuint glName(const LustrinEngine::DeviceTexture& texture) {
    return texture.texture ? static_cast<GLuint>(texture.texture->getId()) : 0;
}

// RGBA8 pattern of w × h: red x * xStep, green y * yStep, blue x ^ y, opaque.
inline std::vector<unsigned char> rgbaPattern(int width, int height, int xStep, int yStep) {
    std::vector<unsigned char> p(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* q = &p[(static_cast<size_t>(y) * width + x) * 4];
            q[0] = static_cast<unsigned char>(x * xStep);
            q[1] = static_cast<unsigned char>(y * yStep);
            q[2] = static_cast<unsigned char>(x ^ y);
            q[3] = 255;
        }
    return p;
}

// Rows in reverse order (a vertical flip of tightly packed RGBA8).
inline std::vector<unsigned char> flipRows(const std::vector<unsigned char>& p, int width, int height) {
    std::vector<unsigned char> out(p.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) std::memcpy(&out[y * row], &p[(height - 1 - y) * row], row);
    return out;
}

inline const LustrinEngine::GL::Texture* recordOf(const LustrinEngine::DeviceTexture& texture) {
    return dynamic_cast<const LustrinEngine::GL::Texture*>(texture.texture);
}

}  // namespace gles_testing
