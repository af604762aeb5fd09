#include "render_core/render/gles30/GLFormat30.h"

#include "render_core/render/GLFormatCommon.h"
#include "render_core/render/gles20/GLFormat.h"

namespace VRC {

void GLFormat30::ToGLFormat(PixelFormat format, unsigned char& bits, unsigned int& internalFormat,
                            unsigned int& glFormat, unsigned int& type, unsigned int& extra) {
    extra = 0x3210;
    switch (format) {
        case PF_RGBA_HALF_FLOAT:
            bits = 16;
            internalFormat = GL_RGBA16F;
            glFormat = GL_RGBA;
            type = GL_HALF_FLOAT;
            return;
        case PF_RGBA_FLOAT:
            // Half-float storage uploaded from floats.
            bits = 32;
            internalFormat = GL_RGBA16F;
            glFormat = GL_RGBA;
            type = GL_FLOAT;
            return;
        case PF_ETC2_RGB8:
            bits = 4;
            internalFormat = GL_COMPRESSED_RGB8_ETC2;
            return;
        case PF_ETC2_RGBA8:
            bits = 8;
            internalFormat = GL_COMPRESSED_RGBA8_ETC2_EAC;
            return;
        case PF_ETC2_RGB8_A1:
            bits = 4;
            internalFormat = GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2;
            return;
        default:
            GLFormat::ToGLFormat(format, bits, internalFormat, glFormat, type);
            return;
    }
}

unsigned int GLFormat30::ToGLBlendFactor(BlendFactor f) { return glformat::blendFactor(f); }
unsigned int GLFormat30::ToGLBlendEquation(BlendEquation e) { return glformat::blendEquation(e); }
unsigned int GLFormat30::ToGLCompareFunc(CompareFunction f) { return glformat::compareFunc(f); }
unsigned int GLFormat30::ToGLBufferMask(unsigned int mask) { return glformat::bufferMask(mask); }
unsigned int GLFormat30::ToGLTextureTarget(TextureType t) { return glformat::textureTarget(t); }
unsigned int GLFormat30::ToGLTextureType(TextureType t) {
    return t == TT_3D ? GL_TEXTURE_3D : glformat::textureTarget(t);
}
unsigned int GLFormat30::ToGLWrapMode(WrapMode m) { return glformat::wrapMode(m); }
unsigned int GLFormat30::ToGLFilterMode(FilterMode m) { return glformat::filterMode(m); }

// GLES 3 has 32-bit indices and half floats in core, so those codes map too.
unsigned int GLFormat30::ToGLType(DataType t) {
    switch (t) {
        case DT_UINTV: return GL_UNSIGNED_INT;
        case DT_HALF_FLOAT: return GL_HALF_FLOAT;
        default: return glformat::dataType(t);
    }
}

unsigned int GLFormat30::ToGLBeginMode(BeginMode m) { return glformat::beginMode(m); }

// The GLES 3 core depth formats, so a 24/32-bit or packed request gets storage.
unsigned int GLFormat30::ToGLDepthFormat(DepthFormat f) {
    switch (f) {
        case DEPTH_16: return GL_DEPTH_COMPONENT16;
        case DEPTH_24: return GL_DEPTH_COMPONENT24;
        case DEPTH_32: return GL_DEPTH_COMPONENT32F;
        case DEPTH_24_STENCIL_8: return GL_DEPTH24_STENCIL8;
        default: return 0;
    }
}

unsigned int GLFormat30::ToGLStencilFormat(StencilFormat f) { return glformat::stencilFormat(f); }
unsigned int GLFormat30::ToGLStencilOperation(StencilOperations op) {
    return glformat::stencilOperation(op);
}
unsigned int GLFormat30::ToGLUsage(BufferUsage u) { return glformat::usage(u); }

int GLFormat30::checkGLError(const char* label) { return VRC::checkGLError(label); }

}  // namespace VRC
