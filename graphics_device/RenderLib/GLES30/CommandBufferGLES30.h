#pragma once
// The GLES3 command buffer: the GLES2 records plus codes 63 to 83.  Textures
// are bound with sampler objects instead of texture parameters, uniforms that
// live in blocks come from their bound buffers, and geometry commands start
// by binding vertex array 0 so the host's array object is never written.

#include <vector>

#include "graphics_device/RenderLib/GLES2/CommandBufferGLES2.h"

namespace LustrinEngine {

enum CommandCodeGLES30 : uint32_t {
    CMD_UNIFORM_MATRIX2X3FV = 63,
    CMD_UNIFORM_MATRIX3X2FV = 64,
    CMD_UNIFORM_MATRIX2X4FV = 65,
    CMD_UNIFORM_MATRIX4X2FV = 66,
    CMD_UNIFORM_MATRIX3X4FV = 67,
    CMD_UNIFORM_MATRIX4X3FV = 68,
    CMD_BLIT_FRAMEBUFFER = 69,
    CMD_BIND_VERTEX_ARRAY = 70,
    CMD_BIND_BUFFER_RANGE = 71,
    CMD_BIND_BUFFER_BASE = 72,
    CMD_VERTEX_ATTRIB_IPOINTER = 73,
    CMD_UNIFORM1UIV = 74,
    CMD_UNIFORM2UIV = 75,
    CMD_UNIFORM3UIV = 76,
    CMD_UNIFORM4UIV = 77,
    CMD_DRAW_ARRAYS_INSTANCED = 78,
    CMD_DRAW_ELEMENTS_INSTANCED = 79,
    CMD_BIND_SAMPLER = 80,
    CMD_VERTEX_ATTRIB_DIVISOR = 81,
    CMD_DRAW_BUFFERS = 82,
    CMD_READ_BUFFER = 83,
};

// A GLES3 pass: the uniform-block buffers by block index (null: none bound).
struct PassGLES30 : PassGLES2 {
    std::vector<handle_DeviceBuffer_t*> blockBuffers;
};

class CommandBufferGLES30 : public CommandBufferGLES2 {
public:
    CommandBufferGLES30() = default;
    ~CommandBufferGLES30() override;

    void buildBufferBinding(PassGLES2* pass) override;
    void buildVertexArray(PassGLES2* pass, const GeometryDesc& geometry) override;
    void buildDraw(const GeometryDesc& geometry, int indexByteOffset) override;
    void buildDrawWireframe(const GeometryDesc& geometry, int indexByteOffset) override;
    void buildRenderStateCommands(const PipelineRenderState* state) override;
    int playOperation(unsigned code) override;
    void appendUniformCommand(uniform_info* info, uniform_data* data) override;

    void logger_glUniformMatrix2x3fv(int location, int count, unsigned char transpose, const float* v);
    void logger_glUniformMatrix3x2fv(int location, int count, unsigned char transpose, const float* v);
    void logger_glUniformMatrix2x4fv(int location, int count, unsigned char transpose, const float* v);
    void logger_glUniformMatrix4x2fv(int location, int count, unsigned char transpose, const float* v);
    void logger_glUniformMatrix3x4fv(int location, int count, unsigned char transpose, const float* v);
    void logger_glUniformMatrix4x3fv(int location, int count, unsigned char transpose, const float* v);
    void logger_glBlitFramebuffer(int srcX0, int srcY0, int srcX1, int srcY1, int dstX0, int dstY0, int dstX1,
                                  int dstY1, unsigned mask, unsigned filter);
    void logger_glBindVertexArray(unsigned array);
    void logger_glBindBufferRange(unsigned target, unsigned index, unsigned buffer, int64_t offset, int64_t size);
    void logger_glBindBufferBase(unsigned target, unsigned index, unsigned buffer);
    void logger_glVertexAttribIPointer(unsigned index, int size, unsigned type, int stride, uint64_t offset);
    void logger_glUniform1uiv(int location, int count, const unsigned* v);
    void logger_glUniform2uiv(int location, int count, const unsigned* v);
    void logger_glUniform3uiv(int location, int count, const unsigned* v);
    void logger_glUniform4uiv(int location, int count, const unsigned* v);
    void logger_glDrawArraysInstanced(unsigned mode, int first, int count, int instances);
    void logger_glDrawElementsInstanced(unsigned mode, int count, unsigned type, uint64_t offset, int instances);
    void logger_glBindSampler(unsigned unit, unsigned sampler);
    void logger_glVertexAttribDivisor(unsigned index, unsigned divisor);
    void logger_glDrawBuffers(int n, const unsigned* buffers);
    void logger_glReadBuffer(unsigned mode);
};

}  // namespace LustrinEngine
