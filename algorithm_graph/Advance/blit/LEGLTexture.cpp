#include "algorithm_graph/Advance/blit/LEGLTexture.h"

#include <GLES3/gl3.h>

#include "algorithm_graph/Advance/blit/GLES20Env.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

const uint32_t LEFilterModeMap[2] = {GL_NEAREST, GL_LINEAR};
const uint32_t LEWrapModeMap[2] = {GL_REPEAT, GL_CLAMP_TO_EDGE};

namespace {
uint32_t tableValue(const uint32_t (&table)[2], int32_t index, uint32_t fallback) {
    return index >= 0 && index < 2 ? table[index] : fallback;
}

// Texture calls of a device that uses the current context run on the host's
// context: the 2D binding of the active unit goes back to what it was, and
// uploads read tight rows from client memory whatever unpack state the host left.
class HostTextureScope {
public:
    explicit HostTextureScope(bool upload) : m_upload(upload) {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_binding);
        if (!m_upload) return;
        m_es3 = currentContextIsEs3();
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &m_alignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        if (!m_es3) return;
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &m_unpackBuffer);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        for (int i = 0; i < 5; ++i) {
            glGetIntegerv(kUnpack[i], &m_unpack[i]);
            glPixelStorei(kUnpack[i], 0);
        }
    }
    ~HostTextureScope() {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_binding));
        if (!m_upload) return;
        glPixelStorei(GL_UNPACK_ALIGNMENT, m_alignment);
        if (!m_es3) return;
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(m_unpackBuffer));
        for (int i = 0; i < 5; ++i) glPixelStorei(kUnpack[i], m_unpack[i]);
    }
    HostTextureScope(const HostTextureScope&) = delete;
    HostTextureScope& operator=(const HostTextureScope&) = delete;

private:
    static constexpr GLenum kUnpack[5] = {GL_UNPACK_ROW_LENGTH, GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_ROWS,
                                          GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SKIP_IMAGES};
    bool m_upload;
    bool m_es3 = false;
    GLint m_binding = 0, m_alignment = 4, m_unpackBuffer = 0;
    GLint m_unpack[5] = {};
};
}  // namespace

bool LEPixelFormatMap(LEPixelFormat format, uint32_t& glFormat, uint32_t& glType, uint32_t& glInternalFormat) {
    switch (format) {
        case LE_PIXEL_FORMAT_RGBA8:
        case LE_PIXEL_FORMAT_BGRA8:
        case LE_PIXEL_FORMAT_GRAY8:
            glFormat = GL_RGBA;
            glType = GL_UNSIGNED_BYTE;
            glInternalFormat = GL_RGBA;
            return true;
        default:
            ZASK_ASSERT_LINE("false");
            return false;
    }
}

LEGLTexture::LEGLTexture()
    : glWrapS(GL_CLAMP_TO_EDGE),
      glWrapT(GL_CLAMP_TO_EDGE),
      glWrapR(GL_CLAMP_TO_EDGE),
      glMinFilter(GL_NEAREST),
      glMagFilter(GL_LINEAR),
      glInternalFormat(GL_INVALID_VALUE) {}

bool LEGLTexture::init(const LETextureDescriptor& d) {
    glMinFilter = tableValue(LEFilterModeMap, d.minFilter, GL_NEAREST);
    glMagFilter = tableValue(LEFilterModeMap, d.magFilter, GL_LINEAR);
    glWrapS = tableValue(LEWrapModeMap, d.wrapS, GL_CLAMP_TO_EDGE);
    glWrapT = tableValue(LEWrapModeMap, d.wrapT, GL_CLAMP_TO_EDGE);
    glWrapR = tableValue(LEWrapModeMap, d.wrapR, GL_CLAMP_TO_EDGE);
    type = d.type;
    pixelFormat = d.pixelFormat;
    width = d.width;
    height = d.height;
    depth = d.depth;
    mipmapLevels = d.mipmapLevels;
    renderTarget = d.renderTarget;
    wrapS = d.wrapS;
    wrapT = d.wrapT;
    wrapR = d.wrapR;
    magFilter = d.magFilter;
    minFilter = d.minFilter;
    external = false;
    if (type != LE_TEXTURE_2D) return true;

    uint32_t format = GL_INVALID_VALUE, glType = GL_INVALID_VALUE, internal = GL_INVALID_VALUE;
    // An unmapped format would only produce a GL error and an unusable name.
    if (!LEPixelFormatMap(pixelFormat, format, glType, internal)) return false;
    glInternalFormat = internal;
    HostTextureScope scope(true);
    glGenTextures(1, &glName);
    glBindTexture(GL_TEXTURE_2D, glName);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, format, glType, d.data);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(glWrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(glWrapT));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(glMagFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(glMinFilter));
    return true;
}

bool LEGLTexture::init(const LEExternalTextureDescriptor& d) {
    type = d.type;
    pixelFormat = d.pixelFormat;
    width = d.width;
    height = d.height;
    depth = d.depth;
    externalRenderTarget = d.renderTarget;
    externalFlipped = d.flipped;
    glName = static_cast<uint32_t>(d.textureId);
    external = true;
    uint32_t format = GL_INVALID_VALUE, glType = GL_INVALID_VALUE, internal = GL_INVALID_VALUE;
    LEPixelFormatMap(pixelFormat, format, glType, internal);
    glInternalFormat = internal;
    if (type != LE_TEXTURE_2D) return true;

    GLint minF = GL_NEAREST, magF = GL_NEAREST, ws = GL_CLAMP_TO_EDGE, wt = GL_CLAMP_TO_EDGE;
    {
        HostTextureScope scope(false);
        glBindTexture(GL_TEXTURE_2D, glName);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minF);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magF);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &ws);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wt);
    }
    glMinFilter = static_cast<uint32_t>(minF);
    glMagFilter = static_cast<uint32_t>(magF);
    glWrapS = static_cast<uint32_t>(ws);
    glWrapT = static_cast<uint32_t>(wt);
    return true;
}

bool LEGLTexture::update(uint32_t x, uint32_t y, uint32_t w, uint32_t h, LEPixelFormat format, const void* data) {
    uint32_t glFormat = GL_INVALID_VALUE, glType = GL_INVALID_VALUE, internal = GL_INVALID_VALUE;
    LEPixelFormatMap(format, glFormat, glType, internal);
    if (internal != glInternalFormat || internal == GL_INVALID_VALUE) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "Blit update texture failed");
        return false;
    }
    HostTextureScope scope(true);
    glBindTexture(GL_TEXTURE_2D, glName);
    glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(w),
                    static_cast<GLsizei>(h), glFormat, glType, data);
    return true;
}

}  // namespace Zask
