#include "render_core/render/gles20/GLFormat.h"

#include <atomic>

#include "foundation/log/VQELog.h"
#include "render_core/render/GLFormatCommon.h"

namespace VRC {

namespace {
constexpr unsigned int kHalfFloatOes = 0x8D61;
constexpr unsigned int kBgraExt = 0x80E1;
constexpr unsigned int kDepth24Oes = 0x81A6;
constexpr unsigned int kDepth32Oes = 0x81A7;
constexpr unsigned int kDepth24Stencil8Oes = 0x88F0;

#ifdef NDEBUG
std::atomic<bool> g_checkEnabled{false};
#else
std::atomic<bool> g_checkEnabled{true};
#endif
std::atomic<unsigned long> g_errorCount{0};
}  // namespace

void GLFormat::ToGLFormat(PixelFormat format, unsigned char& bits, unsigned int& internalFormat,
                          unsigned int& glFormat, unsigned int& type) {
    auto set = [&](unsigned char b, unsigned int i, unsigned int f, unsigned int t) {
        bits = b;
        internalFormat = i;
        glFormat = f;
        type = t;
    };
    auto setCompressed = [&](unsigned char b, unsigned int i) {
        bits = b;
        internalFormat = i;
    };
    switch (format) {
        case PF_RGBA_HALF_FLOAT: set(16, GL_RGBA, GL_RGBA, kHalfFloatOes); break;
        case PF_RGBA8: set(32, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE); break;
        case PF_RGB8: set(24, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE); break;
        case PF_BGRA8: set(32, GL_RGBA, kBgraExt, GL_UNSIGNED_BYTE); break;
        case PF_A8: set(8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE); break;
        case PF_L8: set(8, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE); break;
        case PF_LA8: set(16, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE); break;
        case PF_RGBA4: set(16, GL_RGBA4, GL_RGBA, GL_UNSIGNED_BYTE); break;
        case PF_PVRTC_RGB_4BPP: setCompressed(4, 0x8C00); break;
        case PF_PVRTC_RGBA_4BPP: setCompressed(4, 0x8C02); break;
        case PF_PVRTC_RGB_2BPP: setCompressed(2, 0x8C01); break;
        case PF_PVRTC_RGBA_2BPP: setCompressed(2, 0x8C03); break;
        default: break;
    }
}

unsigned int GLFormat::ToGLBlendFactor(BlendFactor f) { return glformat::blendFactor(f); }
unsigned int GLFormat::ToGLBlendEquation(BlendEquation e) { return glformat::blendEquation(e); }
unsigned int GLFormat::ToGLCompareFunc(CompareFunction f) { return glformat::compareFunc(f); }
unsigned int GLFormat::ToGLBufferMask(unsigned int mask) { return glformat::bufferMask(mask); }
unsigned int GLFormat::ToGLTextureTarget(TextureType t) { return glformat::textureTarget(t); }
unsigned int GLFormat::ToGLTextureType(TextureType t) { return glformat::textureTarget(t); }
unsigned int GLFormat::ToGLWrapMode(WrapMode m) { return glformat::wrapMode(m); }
unsigned int GLFormat::ToGLFilterMode(FilterMode m) { return glformat::filterMode(m); }

unsigned int GLFormat::ToGLType(DataType t) {
    switch (t) {
        case DT_UINTV: return GL_UNSIGNED_INT;
        case DT_HALF_FLOAT: return kHalfFloatOes;
        default: return glformat::dataType(t);
    }
}

unsigned int GLFormat::ToGLBeginMode(BeginMode m) { return glformat::beginMode(m); }

unsigned int GLFormat::ToGLDepthFormat(DepthFormat f) {
    switch (f) {
        case DEPTH_16: return GL_DEPTH_COMPONENT16;
        case DEPTH_24: return kDepth24Oes;
        case DEPTH_32: return kDepth32Oes;
        case DEPTH_24_STENCIL_8: return kDepth24Stencil8Oes;
        default: return 0;
    }
}

unsigned int GLFormat::ToGLStencilFormat(StencilFormat f) { return glformat::stencilFormat(f); }
unsigned int GLFormat::ToGLStencilOperation(StencilOperations op) {
    return glformat::stencilOperation(op);
}
unsigned int GLFormat::ToGLUsage(BufferUsage u) { return glformat::usage(u); }

int checkGLError(const char* label) {
    if (!g_checkEnabled.load(std::memory_order_relaxed)) return 0;
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return 0;
    g_errorCount.fetch_add(1, std::memory_order_relaxed);
    VQE_LOGE("GL error 0x%04x after %s", error, label ? label : "(unnamed call)");
    return static_cast<int>(error);
}

void setGLErrorCheckEnabled(bool enabled) { g_checkEnabled.store(enabled); }
bool isGLErrorCheckEnabled() { return g_checkEnabled.load(); }
unsigned long glErrorCount() { return g_errorCount.load(); }

}  // namespace VRC
