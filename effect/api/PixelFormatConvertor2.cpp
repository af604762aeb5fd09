#include "effect/api/PixelFormatConvertor2.h"

#include <GLES3/gl3.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "effect/api/YuvConvert.h"
#include "effect/api/vqe_pixel_format.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Shader.h"
#include "render_core/render/gles20/ProgramGLES20.h"

namespace VQE {

namespace {

// Chroma zero as the shaders see it: byte 128, the same centre as the CPU side.
#define CALV_CHROMA_ZERO "(128.0 / 255.0)"

const char* const kVertexShader =
    "attribute vec4 position;\n"
    "attribute vec2 textureCoord;\n"
    "varying highp vec2 m_textureCoord;\n"
    "void main() {\n"
    "    m_textureCoord = textureCoord;\n"
    "    gl_Position = position;\n"
    "}\n";

// Texture coordinates must resolve single texels of wide frames, so fragment
// shaders use high precision where the device has it.
#define CALV_FRAGMENT_HEADER                 \
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"   \
    "precision highp float;\n"              \
    "#else\n"                               \
    "precision mediump float;\n"            \
    "#endif\n"                              \
    "varying vec2 m_textureCoord;\n"        \
    "uniform mat3 colorConversionMatrix;\n"

const char* const kNV12FullRangeShader =
    CALV_FRAGMENT_HEADER
    "uniform sampler2D SamplerY;\n"
    "uniform sampler2D SamplerUV;\n"
    "void main() {\n"
    "    vec3 yuv;\n"
    "    yuv.x = texture2D(SamplerY, m_textureCoord).r;\n"
    "    yuv.yz = texture2D(SamplerUV, m_textureCoord).ra - vec2(" CALV_CHROMA_ZERO ");\n"
    "    gl_FragColor = vec4(colorConversionMatrix * yuv, 1.0);\n"
    "}\n";

const char* const kNV12VideoRangeShader =
    CALV_FRAGMENT_HEADER
    "uniform sampler2D SamplerY;\n"
    "uniform sampler2D SamplerUV;\n"
    "void main() {\n"
    "    vec3 yuv;\n"
    "    yuv.x = texture2D(SamplerY, m_textureCoord).r - (16.0 / 255.0);\n"
    "    yuv.yz = texture2D(SamplerUV, m_textureCoord).ra - vec2(" CALV_CHROMA_ZERO ");\n"
    "    gl_FragColor = vec4(colorConversionMatrix * yuv, 1.0);\n"
    "}\n";

const char* const kNV21Shader =
    CALV_FRAGMENT_HEADER
    "uniform sampler2D SamplerY;\n"
    "uniform sampler2D SamplerUV;\n"
    "void main() {\n"
    "    vec3 yuv;\n"
    "    yuv.x = texture2D(SamplerY, m_textureCoord).r;\n"
    "    yuv.yz = texture2D(SamplerUV, m_textureCoord).ar - vec2(" CALV_CHROMA_ZERO ");\n"
    "    gl_FragColor = vec4(colorConversionMatrix * yuv, 1.0);\n"
    "}\n";

const char* const kI420Shader =
    CALV_FRAGMENT_HEADER
    "uniform sampler2D SamplerY;\n"
    "uniform sampler2D SamplerU;\n"
    "uniform sampler2D SamplerV;\n"
    "void main() {\n"
    "    vec3 yuv;\n"
    "    yuv.x = texture2D(SamplerY, m_textureCoord).r;\n"
    "    yuv.y = texture2D(SamplerU, m_textureCoord).r - " CALV_CHROMA_ZERO ";\n"
    "    yuv.z = texture2D(SamplerV, m_textureCoord).r - " CALV_CHROMA_ZERO ";\n"
    "    gl_FragColor = vec4(colorConversionMatrix * yuv, 1.0);\n"
    "}\n";

const char* const kRgbToYuvShader =
    CALV_FRAGMENT_HEADER
    "uniform sampler2D SamplerRGBA;\n"
    "void main() {\n"
    "    vec3 rgb = texture2D(SamplerRGBA, m_textureCoord).rgb;\n"
    "    vec3 yuv = colorConversionMatrix * rgb + vec3(0.0, " CALV_CHROMA_ZERO ", " CALV_CHROMA_ZERO ");\n"
    "    gl_FragColor = vec4(yuv, 1.0);\n"
    "}\n";

// Column-major mat3 values.
const float kFullRangeMatrix[9] = {1.0f, 1.0f, 1.0f,
                                   0.0f, yuvcoef::kGU, yuvcoef::kBU,
                                   yuvcoef::kRV, yuvcoef::kGV, 0.0f};
const float kVideoRangeMatrix[9] = {1.164f, 1.164f, 1.164f,
                                    0.0f, -0.213f, 2.112f,
                                    1.793f, -0.533f, 0.0f};
const float kRgbToYuvMatrix[9] = {yuvcoef::kYR, yuvcoef::kUR, yuvcoef::kVR,
                                  yuvcoef::kYG, yuvcoef::kUG, yuvcoef::kVG,
                                  yuvcoef::kYB, yuvcoef::kUB, yuvcoef::kVB};

// Full-screen quad as a triangle strip: x, y, s, t.  Buffer row 0 lands on
// framebuffer row 0, so read-back returns rows in buffer order.
const float kQuad[16] = {-1.0f, -1.0f, 0.0f, 0.0f,
                         1.0f,  -1.0f, 1.0f, 0.0f,
                         -1.0f, 1.0f,  0.0f, 1.0f,
                         1.0f,  1.0f,  1.0f, 1.0f};

constexpr GLuint kFirstUnit = 2;  // units 2..4 carry the source planes

bool contextIsGles3() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version && std::strncmp(version, "OpenGL ES ", 10) == 0 && version[10] >= '3';
}

void setSampling(GLenum filter) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void deleteTexture(unsigned int& name) {
    if (name) glDeleteTextures(1, &name);
    name = 0;
}

// Validates a source buffer; logs and returns the failure code, or 0.
int checkBuffer(const char* what, const void* data, size_t size, size_t needed) {
    if (!data) {
        VQE_LOGE("vqe_effect_ai %s: null buffer", what);
        return PixelFormatConvertor2::kErrorNullBuffer;
    }
    if (needed == 0) {
        VQE_LOGE("vqe_effect_ai %s: unsupported frame size or format", what);
        return PixelFormatConvertor2::kErrorUnsupported;
    }
    if (size < needed) {
        VQE_LOGE("vqe_effect_ai %s: buffer of %zu bytes is smaller than the %zu the frame needs", what,
                 size, needed);
        return PixelFormatConvertor2::kErrorUnsupported;
    }
    return 0;
}

}  // namespace

// Saves the GL state a conversion touches, puts it into a known form (no
// blending or tests, tight pixel rows, no pixel buffers bound) and restores
// everything on scope exit, so a conversion can sit anywhere in a caller's
// GL command stream.
class PixelFormatConvertor2::StateGuard {
public:
    StateGuard() : m_gles3(contextIsGles3()) {
        if (m_gles3) {
            glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_drawFramebuffer);
            glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_readFramebuffer);
            glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &m_vertexArray);
            glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &m_packBuffer);
            glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &m_unpackBuffer);
            glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
            for (int i = 0; i < kStoreCount; ++i) {
                glGetIntegerv(kStores[i], &m_stores[i]);
                glPixelStorei(kStores[i], 0);
            }
        } else {
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_drawFramebuffer);
        }
        glGetIntegerv(GL_VIEWPORT, m_viewport);
        glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &m_arrayBuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &m_activeTexture);
        for (int i = 0; i < kUnitCount; ++i) {
            glActiveTexture(GL_TEXTURE0 + kFirstUnit + i);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_textures[i]);
        }
        glActiveTexture(GL_TEXTURE0 + kFirstUnit);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &m_unpackAlignment);
        glGetIntegerv(GL_PACK_ALIGNMENT, &m_packAlignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetBooleanv(GL_COLOR_WRITEMASK, m_colorMask);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        const int caps = m_gles3 ? kCapCount : kCapCount - 1;
        for (int i = 0; i < caps; ++i) {
            m_caps[i] = glIsEnabled(kCaps[i]);
            if (m_caps[i]) glDisable(kCaps[i]);
        }
    }

    ~StateGuard() {
        const int caps = m_gles3 ? kCapCount : kCapCount - 1;
        for (int i = 0; i < caps; ++i)
            if (m_caps[i]) glEnable(kCaps[i]);
        glColorMask(m_colorMask[0], m_colorMask[1], m_colorMask[2], m_colorMask[3]);
        glPixelStorei(GL_UNPACK_ALIGNMENT, m_unpackAlignment);
        glPixelStorei(GL_PACK_ALIGNMENT, m_packAlignment);
        for (int i = 0; i < kUnitCount; ++i) {
            glActiveTexture(GL_TEXTURE0 + kFirstUnit + i);
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_textures[i]));
        }
        glActiveTexture(static_cast<GLenum>(m_activeTexture));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(m_arrayBuffer));
        glUseProgram(static_cast<GLuint>(m_program));
        glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
        if (m_gles3) {
            for (int i = 0; i < kStoreCount; ++i) glPixelStorei(kStores[i], m_stores[i]);
            glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(m_packBuffer));
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(m_unpackBuffer));
            glBindVertexArray(static_cast<GLuint>(m_vertexArray));
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_drawFramebuffer));
            glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_readFramebuffer));
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_drawFramebuffer));
        }
    }

    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;

    bool gles3() const { return m_gles3; }

private:
    static constexpr int kUnitCount = 3;
    // The last entry exists only in GLES 3.
    static constexpr int kCapCount = 7;
    static constexpr GLenum kCaps[kCapCount] = {GL_BLEND,        GL_DEPTH_TEST, GL_SCISSOR_TEST,
                                                GL_STENCIL_TEST, GL_CULL_FACE,  GL_DITHER,
                                                GL_RASTERIZER_DISCARD};
    static constexpr int kStoreCount = 6;
    static constexpr GLenum kStores[kStoreCount] = {GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS,
                                                    GL_UNPACK_SKIP_PIXELS, GL_PACK_ROW_LENGTH,
                                                    GL_PACK_SKIP_ROWS,    GL_PACK_SKIP_PIXELS};

    bool m_gles3;
    GLint m_drawFramebuffer = 0;
    GLint m_readFramebuffer = 0;
    GLint m_vertexArray = 0;
    GLint m_packBuffer = 0;
    GLint m_unpackBuffer = 0;
    GLint m_stores[kStoreCount] = {};
    GLint m_viewport[4] = {};
    GLint m_program = 0;
    GLint m_arrayBuffer = 0;
    GLint m_activeTexture = GL_TEXTURE0;
    GLint m_textures[kUnitCount] = {};
    GLint m_unpackAlignment = 4;
    GLint m_packAlignment = 4;
    GLboolean m_colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLboolean m_caps[kCapCount] = {};
};

PixelFormatConvertor2::PixelFormatConvertor2(int type) : m_type(type) {
    switch (type) {
        case NV21_TO_RGBA:
        case I420_TO_RGBA:
        case NV12_TO_RGBA: m_matrix = kFullRangeMatrix; break;
        case NV12_VIDEO_TO_RGBA: m_matrix = kVideoRangeMatrix; break;
        case RGBA_TO_NV12:
        case RGBA_TO_NV21:
        case RGBA_TO_I420: m_matrix = kRgbToYuvMatrix; break;
        default: VQE_LOGE("vqe_effect_ai pls use the supported type (%d)", type); break;
    }
}

PixelFormatConvertor2::~PixelFormatConvertor2() {
    if (m_framebuffer) glDeleteFramebuffers(1, &m_framebuffer);
    if (m_quadBuffer) glDeleteBuffers(1, &m_quadBuffer);
    if (m_vertexArray) glDeleteVertexArrays(1, &m_vertexArray);
    for (PlaneTexture* plane : {&m_output, &m_planeY, &m_planeUV, &m_planeU, &m_planeV, &m_rgbaInput})
        deleteTexture(plane->name);
    m_program.reset();
}

bool PixelFormatConvertor2::isSupportedType() const { return m_matrix != nullptr; }

bool PixelFormatConvertor2::convertsFromYuv() const { return m_type >= NV21_TO_RGBA && m_type <= NV12_TO_RGBA; }

bool PixelFormatConvertor2::convertsToYuv() const { return m_type >= RGBA_TO_NV12 && m_type <= RGBA_TO_I420; }

int PixelFormatConvertor2::yuvFormat() const {
    switch (m_type) {
        case NV21_TO_RGBA:
        case RGBA_TO_NV21: return VQE_AI_PIXEL_FORMAT_NV21;
        case I420_TO_RGBA:
        case RGBA_TO_I420: return VQE_AI_PIXEL_FORMAT_I420;
        case NV12_VIDEO_TO_RGBA:
        case NV12_TO_RGBA:
        case RGBA_TO_NV12: return VQE_AI_PIXEL_FORMAT_NV12;
        default: return -1;
    }
}

int PixelFormatConvertor2::setupProgram() {
    if (!isSupportedType()) return kErrorUnsupported;
    if (m_program) return 0;
    if (!glGetString(GL_VERSION)) {
        if (!m_programFailedLogged) VQE_LOGE("vqe_effect_ai no current GL context for the converter");
        m_programFailedLogged = true;
        return kErrorProgram;
    }
    const char* fragment = nullptr;
    switch (m_type) {
        case NV21_TO_RGBA: fragment = kNV21Shader; break;
        case I420_TO_RGBA: fragment = kI420Shader; break;
        case NV12_VIDEO_TO_RGBA: fragment = kNV12VideoRangeShader; break;
        case NV12_TO_RGBA: fragment = kNV12FullRangeShader; break;
        default: fragment = kRgbToYuvShader; break;
    }
    VRC::SharePtr<VRC::ProgramGLES20> program(new VRC::ProgramGLES20("PixelFormatConvertor2"));
    program->setShader(VRC::Shader::create("PixelFormatConvertor2.vs", VRC::Shader::SHADER_VERTEX,
                                           kVertexShader));
    program->setShader(VRC::Shader::create("PixelFormatConvertor2.fs", VRC::Shader::SHADER_FRAGMENT,
                                           fragment));
    program->prepare();
    const int position = program->getAttributeId("position");
    const int texCoord = program->getAttributeId("textureCoord");
    const int matrix = program->getUniformId("colorConversionMatrix");
    if (program->getProgramId() == 0 || position < 0 || texCoord < 0 || matrix < 0) {
        if (!m_programFailedLogged) VQE_LOGE("vqe_effect_ai linkProgram error...");
        m_programFailedLogged = true;
        return kErrorProgram;
    }

    StateGuard guard;
    m_gles3 = guard.gles3();
    m_attrPosition = position;
    m_attrTexCoord = texCoord;
    m_uniMatrix = matrix;
    static const char* const kYuvSamplers[] = {"SamplerY", "SamplerUV", nullptr};
    static const char* const kI420Samplers[] = {"SamplerY", "SamplerU", "SamplerV"};
    static const char* const kRgbaSamplers[] = {"SamplerRGBA", nullptr, nullptr};
    const char* const* samplers = convertsToYuv() ? kRgbaSamplers
                                  : m_type == I420_TO_RGBA ? kI420Samplers
                                                           : kYuvSamplers;
    glUseProgram(program->getProgramId());
    glUniformMatrix3fv(m_uniMatrix, 1, GL_FALSE, m_matrix);
    for (int i = 0; i < 3; ++i) {
        m_uniSampler[i] = samplers[i] ? program->getUniformId(samplers[i]) : -1;
        if (m_uniSampler[i] >= 0) glUniform1i(m_uniSampler[i], static_cast<GLint>(kFirstUnit + i));
    }

    if (!m_quadBuffer) {
        glGenBuffers(1, &m_quadBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, m_quadBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    }
    if (m_gles3) {
        // The quad's attribute setup lives in a vertex array of our own so the
        // caller's vertex state is never touched.
        glGenVertexArrays(1, &m_vertexArray);
        glBindVertexArray(m_vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, m_quadBuffer);
        glVertexAttribPointer(m_attrPosition, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
        glVertexAttribPointer(m_attrTexCoord, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                              reinterpret_cast<const void*>(2 * sizeof(float)));
        glEnableVertexAttribArray(m_attrPosition);
        glEnableVertexAttribArray(m_attrTexCoord);
    }
    m_program = program;
    return 0;
}

int PixelFormatConvertor2::ensureReady() {
    if (!isSupportedType()) {
        VQE_LOGE("vqe_effect_ai pls use the supported type (%d)", m_type);
        return kErrorUnsupported;
    }
    return setupProgram();
}

int PixelFormatConvertor2::init_buf(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxFrameDimension || height > kMaxFrameDimension) {
        VQE_LOGE("vqe_effect_ai init_buf: bad size %dx%d", width, height);
        return kErrorUnsupported;
    }
    StateGuard guard;
    return ensureFramebuffer() && ensureOutput(width, height) ? 0 : kErrorUnsupported;
}

bool PixelFormatConvertor2::ensureFramebuffer() {
    if (m_framebuffer == 0) glGenFramebuffers(1, &m_framebuffer);
    return m_framebuffer != 0;
}

bool PixelFormatConvertor2::ensureOutput(int width, int height) {
    if (m_output.name && !glIsTexture(m_output.name)) m_output = PlaneTexture{};
    uploadPlane(m_output, width, height, GL_RGBA, nullptr);
    return m_output.name != 0;
}

void PixelFormatConvertor2::uploadPlane(PlaneTexture& plane, int width, int height,
                                        unsigned int glFormat, const void* data) {
    if (plane.name && !glIsTexture(plane.name)) plane = PlaneTexture{};
    if (plane.name == 0) {
        glGenTextures(1, &plane.name);
        glBindTexture(GL_TEXTURE_2D, plane.name);
        // Nearest sampling: each chroma sample covers exactly its 2x2 block, as on the CPU side.
        setSampling(GL_NEAREST);
    } else {
        glBindTexture(GL_TEXTURE_2D, plane.name);
    }
    if (plane.width == width && plane.height == height) {
        if (data)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, glFormat, GL_UNSIGNED_BYTE, data);
        return;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(glFormat), width, height, 0, glFormat,
                 GL_UNSIGNED_BYTE, data);
    plane.width = width;
    plane.height = height;
}

bool PixelFormatConvertor2::prepareTarget(int width, int height) {
    glActiveTexture(GL_TEXTURE0 + kFirstUnit);
    return ensureFramebuffer() && ensureOutput(width, height);
}

bool PixelFormatConvertor2::drawQuad(int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_output.name, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        VQE_LOGE("vqe_effect_ai converter framebuffer incomplete");
        return false;
    }
    glViewport(0, 0, width, height);
    glUseProgram(m_program->getProgramId());
    if (m_vertexArray) {
        glBindVertexArray(m_vertexArray);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, m_quadBuffer);
        glVertexAttribPointer(m_attrPosition, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
        glVertexAttribPointer(m_attrTexCoord, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                              reinterpret_cast<const void*>(2 * sizeof(float)));
        glEnableVertexAttribArray(m_attrPosition);
        glEnableVertexAttribArray(m_attrTexCoord);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(m_attrPosition);
        glDisableVertexAttribArray(m_attrTexCoord);
    }
    return true;
}

unsigned int PixelFormatConvertor2::cvtYUVBufToTexture(int width, int height, const uint8_t* yuv,
                                                       size_t size) {
    if (!convertsFromYuv()) {
        VQE_LOGE("vqe_effect_ai cvtYUVBufToTexture: converter type %d does not read YUV", m_type);
        return 0;
    }
    if (checkBuffer("cvtYUVBufToTexture", yuv, size, pixelBufferSize(yuvFormat(), width, height)) != 0)
        return 0;
    if (ensureReady() != 0) return 0;

    StateGuard guard;
    if (!prepareTarget(width, height)) return 0;
    const size_t lumaSize = static_cast<size_t>(width) * height;
    const int cw = width / 2;
    const int ch = height / 2;
    uploadPlane(m_planeY, width, height, GL_LUMINANCE, yuv);
    glActiveTexture(GL_TEXTURE0 + kFirstUnit + 1);
    if (m_type == I420_TO_RGBA) {
        uploadPlane(m_planeU, cw, ch, GL_LUMINANCE, yuv + lumaSize);
        glActiveTexture(GL_TEXTURE0 + kFirstUnit + 2);
        uploadPlane(m_planeV, cw, ch, GL_LUMINANCE, yuv + lumaSize + lumaSize / 4);
    } else {
        uploadPlane(m_planeUV, cw, ch, GL_LUMINANCE_ALPHA, yuv + lumaSize);
    }
    glActiveTexture(GL_TEXTURE0 + kFirstUnit);
    return drawQuad(width, height) ? m_output.name : 0;
}

unsigned int PixelFormatConvertor2::BufToTexture(int width, int height, int format,
                                                 const uint8_t* buffer, size_t size) {
    if (format != VQE_AI_PIXEL_FORMAT_RGBA && format != VQE_AI_PIXEL_FORMAT_BGRA) {
        VQE_LOGE("vqe_effect_ai input fomat not supported,should be BGRA8888 or RGBA8888!! (%d)", format);
        return 0;
    }
    if (checkBuffer("BufToTexture", buffer, size, pixelBufferSize(format, width, height)) != 0)
        return 0;

    const size_t bytes = static_cast<size_t>(width) * height * 4;
    std::vector<uint8_t> swapped;
    const uint8_t* pixels = buffer;
    if (format == VQE_AI_PIXEL_FORMAT_BGRA) {
        // GLES has no portable BGRA upload; swap on the CPU.
        swapped.assign(buffer, buffer + bytes);
        for (size_t i = 0; i < bytes; i += 4) std::swap(swapped[i], swapped[i + 2]);
        pixels = swapped.data();
    }
    StateGuard guard;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    setSampling(GL_LINEAR);
    return texture;
}

int PixelFormatConvertor2::cvtTextureToBuf(int width, int height, unsigned int texture, int format,
                                           uint8_t* out, size_t size) {
    if (format != VQE_AI_PIXEL_FORMAT_RGBA && format != VQE_AI_PIXEL_FORMAT_BGRA) {
        VQE_LOGE("vqe_effect_ai output fomat not supported,should be RGBA8888!! (%d)", format);
        return kErrorUnsupported;
    }
    if (int rc = checkBuffer("cvtTextureToBuf", out, size, pixelBufferSize(format, width, height)))
        return rc;
    if (texture == 0 || !glIsTexture(texture)) {
        VQE_LOGE("vqe_effect_ai cvtTextureToBuf: %u is not a texture", texture);
        return kErrorInvalidTexture;
    }
    StateGuard guard;
    if (!ensureFramebuffer()) return kErrorUnsupported;
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    int rc = 0;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        VQE_LOGE("vqe_effect_ai cvtTextureToBuf: texture %u cannot be read as RGBA", texture);
        rc = kErrorInvalidTexture;
    } else {
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
        if (format == VQE_AI_PIXEL_FORMAT_BGRA) {
            const size_t bytes = static_cast<size_t>(width) * height * 4;
            for (size_t i = 0; i < bytes; i += 4) std::swap(out[i], out[i + 2]);
        }
    }
    // Do not keep the caller's texture alive through our framebuffer.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    return rc;
}

int PixelFormatConvertor2::renderToYuv(int width, int height, unsigned int texture, uint8_t* out) {
    // Caller holds a StateGuard and has validated the sizes, `out` and the program.
    if (!prepareTarget(width, height)) return kErrorUnsupported;
    glBindTexture(GL_TEXTURE_2D, texture);
    // A mipmapped minification filter on a texture without mipmaps would sample
    // black; read texels directly and give the caller its filter back.
    GLint minFilter = GL_LINEAR;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    const bool drawn = drawQuad(width, height);
    glActiveTexture(GL_TEXTURE0 + kFirstUnit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    if (!drawn) return kErrorUnsupported;

    const size_t bytes = static_cast<size_t>(width) * height * 4;
    try {
        if (m_readback.size() < bytes) m_readback.resize(bytes);
    } catch (const std::bad_alloc&) {
        VQE_LOGE("vqe_effect_ai out of memory for a %dx%d read-back", width, height);
        return kErrorUnsupported;
    }
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, m_readback.data());

    Yuv420MutablePlanes planes;
    if (!yuv420Planes(yuvFormat(), out, width, height, &planes)) return kErrorUnsupported;
    packYuvxTo420(m_readback.data(), width, height, planes);
    return 0;
}

int PixelFormatConvertor2::cvtTexture2YUVBuf(int width, int height, unsigned int texture,
                                             uint8_t* out, size_t size) {
    if (!convertsToYuv()) {
        VQE_LOGE("vqe_effect_ai cvtTexture2YUVBuf: converter type %d does not write YUV", m_type);
        return kErrorUnsupported;
    }
    if (int rc = checkBuffer("cvtTexture2YUVBuf", out, size, pixelBufferSize(yuvFormat(), width, height)))
        return rc;
    if (texture == 0 || !glIsTexture(texture)) {
        VQE_LOGE("vqe_effect_ai cvtTexture2YUVBuf: %u is not a texture", texture);
        return kErrorInvalidTexture;
    }
    if (int rc = ensureReady()) return rc;
    StateGuard guard;
    return renderToYuv(width, height, texture, out);
}

int PixelFormatConvertor2::cvtRGBA2YUV(int width, int height, const uint8_t* rgba, size_t rgbaSize,
                                       uint8_t* out, size_t outSize) {
    if (!convertsToYuv()) {
        VQE_LOGE("vqe_effect_ai cvtRGBA2YUV: converter type %d does not write YUV", m_type);
        return kErrorUnsupported;
    }
    if (int rc = checkBuffer("cvtRGBA2YUV", rgba, rgbaSize,
                             pixelBufferSize(VQE_AI_PIXEL_FORMAT_RGBA, width, height)))
        return rc;
    if (int rc = checkBuffer("cvtRGBA2YUV", out, outSize, pixelBufferSize(yuvFormat(), width, height)))
        return rc;
    if (int rc = ensureReady()) return rc;
    StateGuard guard;
    glActiveTexture(GL_TEXTURE0 + kFirstUnit);
    uploadPlane(m_rgbaInput, width, height, GL_RGBA, rgba);
    return renderToYuv(width, height, m_rgbaInput.name, out);
}

int PixelFormatConvertor2::cvtNV12ToRGBA_CPU(int width, int height, const uint8_t* nv12,
                                             size_t nv12Size, uint8_t* rgba, size_t rgbaSize) {
    if (int rc = checkBuffer("cvtNV12ToRGBA_CPU", nv12, nv12Size,
                             pixelBufferSize(VQE_AI_PIXEL_FORMAT_NV12, width, height)))
        return rc;
    if (int rc = checkBuffer("cvtNV12ToRGBA_CPU", rgba, rgbaSize,
                             pixelBufferSize(VQE_AI_PIXEL_FORMAT_RGBA, width, height)))
        return rc;
    Yuv420ConstPlanes planes;
    yuv420Planes(VQE_AI_PIXEL_FORMAT_NV12, nv12, width, height, &planes);
    yuv420ToRgba(planes, width, height, rgba, static_cast<size_t>(width) * 4);
    return 0;
}

int PixelFormatConvertor2::cvtNV12ToNV21(int width, int height, const uint8_t* nv12,
                                         size_t nv12Size, uint8_t* nv21, size_t nv21Size) {
    const size_t needed = pixelBufferSize(VQE_AI_PIXEL_FORMAT_NV12, width, height);
    if (int rc = checkBuffer("cvtNV12ToNV21", nv12, nv12Size, needed)) return rc;
    if (int rc = checkBuffer("cvtNV12ToNV21", nv21, nv21Size, needed)) return rc;
    const size_t lumaSize = static_cast<size_t>(width) * height;
    // memmove: converting in place is allowed.
    std::memmove(nv21, nv12, lumaSize);
    for (size_t i = lumaSize; i + 1 < needed; i += 2) {
        const uint8_t u = nv12[i];
        const uint8_t v = nv12[i + 1];
        nv21[i] = v;
        nv21[i + 1] = u;
    }
    return 0;
}

int PixelFormatConvertor2::cvtNV12ToI420(int width, int height, const uint8_t* nv12,
                                         size_t nv12Size, uint8_t* i420, size_t i420Size) {
    const size_t needed = pixelBufferSize(VQE_AI_PIXEL_FORMAT_NV12, width, height);
    if (int rc = checkBuffer("cvtNV12ToI420", nv12, nv12Size, needed)) return rc;
    if (int rc = checkBuffer("cvtNV12ToI420", i420, i420Size, needed)) return rc;
    if (nv12 == i420) {
        VQE_LOGE("vqe_effect_ai cvtNV12ToI420: cannot convert in place");
        return kErrorUnsupported;
    }
    const size_t lumaSize = static_cast<size_t>(width) * height;
    const size_t quarter = lumaSize / 4;
    std::memcpy(i420, nv12, lumaSize);
    const uint8_t* uv = nv12 + lumaSize;
    uint8_t* u = i420 + lumaSize;
    uint8_t* v = u + quarter;
    for (size_t k = 0; k < quarter; ++k) {
        u[k] = uv[2 * k];
        v[k] = uv[2 * k + 1];
    }
    return 0;
}

int PixelFormatConvertor2::cvtRGBAToYUV_CPU(int width, int height, const uint8_t* rgba,
                                            size_t rgbaSize, uint8_t* out, size_t outSize) const {
    if (!convertsToYuv()) {
        VQE_LOGE("vqe_effect_ai cvtRGBAToYUV_CPU: converter type %d does not write YUV", m_type);
        return kErrorUnsupported;
    }
    if (int rc = checkBuffer("cvtRGBAToYUV_CPU", rgba, rgbaSize,
                             pixelBufferSize(VQE_AI_PIXEL_FORMAT_RGBA, width, height)))
        return rc;
    if (int rc = checkBuffer("cvtRGBAToYUV_CPU", out, outSize, pixelBufferSize(yuvFormat(), width, height)))
        return rc;
    // The kernels read and write through non-aliasing pointers, and the luma
    // plane would overwrite pixels not yet read: a caller converting in place
    // gets a copy of its input first.
    std::vector<uint8_t> copy;
    const auto begin = reinterpret_cast<uintptr_t>(rgba);
    const auto outBegin = reinterpret_cast<uintptr_t>(out);
    if (begin < outBegin + outSize && outBegin < begin + rgbaSize) {
        copy.assign(rgba, rgba + pixelBufferSize(VQE_AI_PIXEL_FORMAT_RGBA, width, height));
        rgba = copy.data();
    }
    Yuv420MutablePlanes planes;
    yuv420Planes(yuvFormat(), out, width, height, &planes);
    rgbaToYuv420(rgba, static_cast<size_t>(width) * 4, width, height, planes);
    return 0;
}

}  // namespace VQE
