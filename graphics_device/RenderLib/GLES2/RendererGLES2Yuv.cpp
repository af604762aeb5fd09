// YUV to RGB conversion of the GLES2 device: a luminance texture and a
// half-size luminance-alpha chroma texture drawn into an RGBA texture by a
// small program, with the offsets and matrices of the device's one colour
// space table.

#include <string>

#include "graphics_device/RenderLib/GLES2/ContextGLES2.h"
#include "graphics_device/RenderLib/GLES2/GLES2Objects.h"
#include "graphics_device/RenderLib/GLES2/GLFunctions.h"
#include "graphics_device/RenderLib/GLES2/ImageQuad.h"
#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"
#include "graphics_device/RenderLib/GLES2/SamplerMaps.h"
#include "graphics_device/RenderLib/GraphicDevice/HALColorSpace.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"

namespace LustrinEngine {

namespace {

const char* kYuvVertex =
    "attribute vec4 position;\nattribute vec2 texCoord;\nvarying vec2 uv;\nvoid main()\n{\n"
    "    gl_Position = position;\n    uv = texCoord;\n}\n";
const char* kYuvFragment =
    "precision mediump float;\nvarying vec2 uv;\nuniform sampler2D yTexture;\nuniform sampler2D uvTexture;\n"
    "uniform vec3 offset;\nuniform mat3 coefficient;\nvoid main() {\n    vec3 yuv = vec3(\n"
    "                    texture2D(yTexture, uv).r,\n                    texture2D(uvTexture, uv).r,\n"
    "                    texture2D(uvTexture, uv).a\n                    ) + offset;\n"
    "    vec3 rgb = yuv * coefficient;\n    gl_FragColor = vec4(rgb, 1.0);\n}\n";

const GLenum kCopyDisables[] = {GL_CULL_FACE, GL_POLYGON_OFFSET_FILL, GL_SAMPLE_COVERAGE,
                                GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SCISSOR_TEST, GL_STENCIL_TEST,
                                GL_DEPTH_TEST, GL_DITHER, GL_BLEND};

}  // namespace

bool RendererGLES2::yuvConstants(HALColorSpace colorSpace, bool swapUV, float offset[3], float matrix[9]) {
    const HALColorSpaceCoefficients* k = getHALColorSpaceCoefficients(colorSpace);
    if (!k) return false;
    offset[0] = -k->yOffset;
    offset[1] = -0.5f;
    offset[2] = -0.5f;
    // Columns give R, G and B from (Y, U, V).
    const float plain[9] = {k->a, 0.0f, k->b, k->a, k->c, k->d, k->a, k->e, 0.0f};
    for (int column = 0; column < 3; ++column) {
        matrix[3 * column] = plain[3 * column];
        // Chroma stored V first: the U and V inputs trade places.
        matrix[3 * column + 1] = plain[3 * column + (swapUV ? 2 : 1)];
        matrix[3 * column + 2] = plain[3 * column + (swapUV ? 1 : 2)];
    }
    return true;
}

void RendererGLES2::initYuvConversion() {
    if (RendererDevice::getGLInitRefactorEnable()) {
        LGFX_LOGI("GLBlitRefactorEnalble For YUV is Enabled!");
        return;
    }
    m_yuvProgram = getOrCreateYuvConversionProgram();
}

void RendererGLES2::deinitYuvConversion() {
    if (m_yuvProgram) {
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        if (static_cast<GLuint>(current) == m_yuvProgram) {
            if (ContextGLES2* stub = getStubContext())
                stub->setProgram(0);
            else
                glUseProgram(0);
        }
        glDeleteProgram(m_yuvProgram);
    }
    m_yuvProgram = 0;
    for (GLint& location : m_yuvLocations) location = 0;
}

GLuint RendererGLES2::getOrCreateYuvConversionProgram() {
    if (m_yuvProgram) return m_yuvProgram;
    for (GLint location : m_yuvLocations)
        if (location) return 0;  // a failed build is not tried again
    requestSync([this] {
        const GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
        glShaderSource(vertex, 1, &kYuvVertex, nullptr);
        glCompileShader(vertex);
        GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(fragment, 1, &kYuvFragment, nullptr);
        glCompileShader(fragment);
        GLint compiled = 0;
        glGetShaderiv(fragment, GL_COMPILE_STATUS, &compiled);
        if (!compiled) {
            GLint length = 0;
            glGetShaderiv(fragment, GL_INFO_LOG_LENGTH, &length);
            if (length > 0) {
                std::string log(static_cast<size_t>(length) + 1, '\0');
                glGetShaderInfoLog(fragment, length, nullptr, &log[0]);
                LGFX_LOGE("Compile Error:\n%s\n", log.c_str());
            }
            glDeleteShader(fragment);
            fragment = 0;
        }
        GLuint program = glCreateProgram();
        if (!program) LGFX_LOGE("yuv_conversion program create failed");
        glAttachShader(program, vertex);
        if (fragment) glAttachShader(program, fragment);
        glBindAttribLocation(program, 0, "position");
        glBindAttribLocation(program, 1, "texCoord");
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked) {
            m_yuvLocations[0] = glGetUniformLocation(program, "yTexture");
            m_yuvLocations[1] = glGetUniformLocation(program, "uvTexture");
            m_yuvLocations[2] = glGetUniformLocation(program, "offset");
            m_yuvLocations[3] = glGetUniformLocation(program, "coefficient");
        } else {
            LGFX_LOGE("Compile Y-UV Shader Failed!");
            GLint length = 0;
            glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
            if (length > 0) {
                std::string log(static_cast<size_t>(length) + 1, '\0');
                glGetProgramInfoLog(program, length, nullptr, &log[0]);
                LGFX_LOGE("Link Error:\n%s\n", log.c_str());
            }
            glDeleteProgram(program);
            program = 0;
        }
        m_yuvProgram = program;
        glDeleteShader(vertex);
        if (fragment) glDeleteShader(fragment);
    });
    return m_yuvProgram;
}

GLint RendererGLES2::getOrCreateyTexLocation() {
    if (!m_yuvLocations[0]) getOrCreateYuvConversionProgram();
    return m_yuvLocations[0];
}
GLint RendererGLES2::getOrCreateuvTexLocation() {
    if (!m_yuvLocations[1]) getOrCreateYuvConversionProgram();
    return m_yuvLocations[1];
}
GLint RendererGLES2::getOrCreateoffsetLocation() {
    if (!m_yuvLocations[2]) getOrCreateYuvConversionProgram();
    return m_yuvLocations[2];
}
GLint RendererGLES2::getOrCreatecoefficientLocation() {
    if (!m_yuvLocations[3]) getOrCreateYuvConversionProgram();
    return m_yuvLocations[3];
}

void RendererGLES2::convertYuv2Rgb(HALColorSpace colorSpace, bool swapUV, FlipMode flip, RotateMode rotate,
                                   DeviceTexture yHandle, DeviceTexture uvHandle, DeviceTexture dstHandle) {
    if (colorSpace == HALColorSpace::HALCOLORSPACE_UNKNOWN) {
        LGFX_LOGE("convertYuv2Rgb called with HALColorSpace::HALCOLORSPACE_UNKNOWN!");
        return;
    }
    float offset[3];
    float matrix[9];
    if (!yuvConstants(colorSpace, swapUV, offset, matrix)) {
        LGFX_LOGE("convertYuv2Rgb called with colour space %d outside the enumeration", static_cast<int>(colorSpace));
        return;
    }
    const GL::Texture* y = textureOf(yHandle);
    const GL::Texture* uv = textureOf(uvHandle);
    const GL::Texture* dst = textureOf(dstHandle);
    if (!y || !uv || !dst) {
        LGFX_LOGE("convertYuv2Rgb called with a texture this device does not hold");
        return;
    }
    const GLFunctions& gl = GLFunctions::current();
    gl.glFlush();
    requestBlit([&] {
        ContextGLES2* stub = getStubContext();
        const GLuint framebuffer = getOrCreateBlitFrameBuffer();
        const GLuint program = getOrCreateYuvConversionProgram();
        if (!stub || !framebuffer || !program) return;
        stub->stub_glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dst->name, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            LGFX_LOGE("convertYuv2Rgb: output of pixel format %d cannot be drawn into",
                      static_cast<int>(dst->pixelFormat));
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
            return;
        }
        const GL::Texture* planes[2] = {y, uv};
        for (unsigned unit = 0; unit < 2; ++unit) {
            const GL::Texture& plane = *planes[unit];
            stub->setActiveTexture(GL_TEXTURE0 + unit);
            stub->stub_glBindTexture(GL_TEXTURE_2D, plane.name);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, int(GL::WrapModeMap(plane.wrapS)));
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, int(GL::WrapModeMap(plane.wrapT)));
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, int(GL::MagFilterMap(plane.magFilter)));
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                               int(GL::MinFilterMap(plane.minFilter, plane.mipmapMode)));
        }
        stub->setProgram(program);
        const GLint unitY = 0, unitUV = 1;
        gl.glUniform1iv(getOrCreateyTexLocation(), 1, &unitY);
        gl.glUniform1iv(getOrCreateuvTexLocation(), 1, &unitUV);
        gl.glUniform3fv(getOrCreateoffsetLocation(), 1, offset);
        gl.glUniformMatrix3fv(getOrCreatecoefficientLocation(), 1, GL_FALSE, matrix);
        const ImageQuad quad = makeImageQuad(flip, rotate, 0.0f, 0.0f, 1.0f, 1.0f);
        stub->stub_glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl.glEnableVertexAttribArray(0);
        gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad.positions);
        gl.glEnableVertexAttribArray(1);
        gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, quad.texcoords);
        stub->stub_glViewport(0, 0, dst->width, dst->height);
        for (GLenum capability : kCopyDisables) stub->toggle(capability, 0);
        stub->stub_glColorMask(1, 1, 1, 1);
        gl.glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        gl.glFlush();
    });
}

}  // namespace LustrinEngine
