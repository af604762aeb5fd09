#pragma once
// OpenGL ES 3 constants for the render core's codes.  The same functions as
// VRC::GLFormat; the rows that differ are the float formats, ETC2, 3D textures
// and the GLES 3 core depth formats and data types.

#include "render_core/core/RenderEnums.h"

namespace VRC {

class GLFormat30 {
public:
    // As GLFormat::ToGLFormat; the sixth output is always set to 0x3210.
    static void ToGLFormat(PixelFormat format, unsigned char& bits, unsigned int& internalFormat,
                           unsigned int& glFormat, unsigned int& type, unsigned int& extra);
    static unsigned int ToGLBlendFactor(BlendFactor factor);
    static unsigned int ToGLBlendEquation(BlendEquation equation);
    static unsigned int ToGLCompareFunc(CompareFunction func);
    static unsigned int ToGLBufferMask(unsigned int mask);
    static unsigned int ToGLTextureTarget(TextureType type);
    static unsigned int ToGLTextureType(TextureType type);
    static unsigned int ToGLWrapMode(WrapMode mode);
    static unsigned int ToGLFilterMode(FilterMode mode);
    static unsigned int ToGLType(DataType type);
    static unsigned int ToGLBeginMode(BeginMode mode);
    static unsigned int ToGLDepthFormat(DepthFormat format);
    static unsigned int ToGLStencilFormat(StencilFormat format);
    static unsigned int ToGLStencilOperation(StencilOperations op);
    static unsigned int ToGLUsage(BufferUsage usage);

    static int checkGLError(const char* label);
};

}  // namespace VRC
