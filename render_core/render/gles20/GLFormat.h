#pragma once
// OpenGL ES 2 constants for the render core's codes (VRC::GLFormat), and the GL
// error check that follows the GL calls of the GLES back ends.
//
// Every function is a bounds check and a table read: stateless, allocation
// free and callable from any thread.  Results are GLenum values returned as
// unsigned int so that this header needs no GL header.

#include "render_core/core/RenderEnums.h"

namespace VRC {

class GLFormat {
public:
    // Fills the outputs for a mapped format; an unmapped format leaves them as
    // the caller set them.  Compressed formats write only bits and internal format.
    static void ToGLFormat(PixelFormat format, unsigned char& bits, unsigned int& internalFormat,
                           unsigned int& glFormat, unsigned int& type);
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
};

// Called after GL calls with a label naming the call.  When checking is on
// (by default in debug builds; tests switch it on) it reads the GL error,
// logs a pending error at level 6 with the label and counts it; it returns the
// error read, 0 when none or when checking is off.  Callers do not branch on it.
int checkGLError(const char* label);
void setGLErrorCheckEnabled(bool enabled);
bool isGLErrorCheckEnabled();
// Number of GL errors the check has seen since the process started.
unsigned long glErrorCount();

}  // namespace VRC
