#pragma once
// Recorded GL work of the GLES back ends.  Design rules:
//  - Recording never touches GL: each `logger_` call appends one flat record
//    (32-bit code, 4-byte fields, 8-byte fields unaligned, no padding).
//  - `play` runs on the thread that owns the GL context and replays through
//    the state cache set in `context`, which removes redundant state changes.
//  - The buffer owns its byte array; it only grows (doubling) and a reset
//    (cursor back to begin) keeps the capacity.
//  - An unknown code ends a replay with one error line; records are never
//    partly decoded.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics_device/RenderLib/GLES2/GLES2Records.h"

namespace LustrinEngine {

class ContextGLES2;

// Codes of the records of this class.
enum CommandCodeGLES2 : uint32_t {
    CMD_INLINE = 0,
    CMD_ATTACHED = 1,
    CMD_BIND_SAMPLED_TEXTURE = 2,
    CMD_VERTEX_ATTRIB_POINTER_DATA = 3,
    CMD_INSERT_EVENT_MARKER = 4,
    CMD_PUSH_GROUP_MARKER = 5,
    CMD_POP_GROUP_MARKER = 6,
    CMD_RESOLVE_MULTISAMPLE = 7,
    CMD_ACTIVE_TEXTURE = 9,
    CMD_BIND_BUFFER = 10,
    CMD_BIND_FRAMEBUFFER = 11,
    CMD_BIND_TEXTURE = 13,
    CMD_BLEND_COLOR = 14,
    CMD_BLEND_EQUATION_SEPARATE = 16,
    CMD_BLEND_FUNC_SEPARATE = 18,
    CMD_CLEAR = 20,
    CMD_CLEAR_COLOR = 21,
    CMD_CLEAR_DEPTHF = 22,
    CMD_CLEAR_STENCIL = 23,
    CMD_COLOR_MASK = 24,
    CMD_CULL_FACE = 25,
    CMD_DEPTH_FUNC = 26,
    CMD_DEPTH_MASK = 27,
    CMD_DEPTH_RANGEF = 28,
    CMD_DISABLE = 29,
    CMD_DISABLE_VERTEX_ATTRIB_ARRAY = 30,
    CMD_DRAW_ARRAYS = 31,
    CMD_DRAW_ELEMENTS = 32,
    CMD_ENABLE = 33,
    CMD_ENABLE_VERTEX_ATTRIB_ARRAY = 34,
    CMD_FRAMEBUFFER_TEXTURE_2D = 35,
    CMD_FRONT_FACE = 36,
    CMD_POLYGON_OFFSET = 38,
    CMD_SCISSOR = 40,
    CMD_STENCIL_FUNC_SEPARATE = 42,
    CMD_STENCIL_MASK_SEPARATE = 44,
    CMD_STENCIL_OP_SEPARATE = 46,
    CMD_TEX_PARAMETERI = 47,
    CMD_UNIFORM1FV = 48,
    CMD_UNIFORM1IV = 49,
    CMD_UNIFORM2FV = 50,
    CMD_UNIFORM2IV = 51,
    CMD_UNIFORM3FV = 52,
    CMD_UNIFORM3IV = 53,
    CMD_UNIFORM4FV = 54,
    CMD_UNIFORM4IV = 55,
    CMD_UNIFORM_MATRIX2FV = 56,
    CMD_UNIFORM_MATRIX3FV = 57,
    CMD_UNIFORM_MATRIX4FV = 58,
    CMD_USE_PROGRAM = 59,
    CMD_VERTEX_ATTRIB_POINTER = 60,
    CMD_VIEWPORT = 61,
    CMD_GENERATE_MIPMAP = 62,
};

// The object a code-0 record carries; its first virtual operation runs it.
class InlineCommand {
public:
    virtual void execute() = 0;

protected:
    ~InlineCommand() = default;
};

unsigned IndexDataTypeMap(LTGDataType type);
int IndexDataTypeSizeMap(LTGDataType type);

class CommandBufferGLES2 {
public:
    CommandBufferGLES2();
    virtual ~CommandBufferGLES2();
    CommandBufferGLES2(const CommandBufferGLES2&) = delete;
    CommandBufferGLES2& operator=(const CommandBufferGLES2&) = delete;

    virtual void play();
    virtual void buildBufferBinding(PassGLES2* pass);
    virtual void buildVertexArray(PassGLES2* pass, const GeometryDesc& geometry);
    virtual int buildGeometryBinding(PassGLES2* pass, const GeometryDesc& geometry);
    virtual void buildDraw(const GeometryDesc& geometry, int indexByteOffset);
    virtual void buildDrawWireframe(const GeometryDesc& geometry, int indexByteOffset);
    virtual void buildRenderStateCommands(const PipelineRenderState* state);
    virtual void buildDynamicRenderStateCommands(const PipelineRenderState* passState,
                                                 const SequenceDynamicState* dynamicState,
                                                 const GL::Framebuffer& framebuffer);
    virtual void buildVertexGeometryCommands(PassGLES2* pass, const GeometryDesc& geometry, bool wireframe);
    virtual int playOperation(unsigned code);
    virtual void appendUniformCommand(uniform_info* info, uniform_data* data);

    void buildProgramUniformCommands(PassGLES2* pass);
    void updateProgramUniformCommands(const PassGLES2& pass);
    void buildRtYFlipCommand(const PassGLES2& pass, const SequenceDynamicState* dynamicState,
                             const GL::Framebuffer& framebuffer);

    // Storage.
    void alloc(int n);
    // Copies the other's records (and keeps what they attached alive).
    void append(const CommandBufferGLES2* other);
    // Records a replay of the other buffer as it stands at play time; the
    // recording holds it until the next reset.
    void attach(std::shared_ptr<CommandBufferGLES2> other);
    void reset() {
        cursor = begin;
        attached.clear();
    }
    uint32_t size() const { return static_cast<uint32_t>(cursor - begin); }
    uint32_t getCapacity() const { return capacity; }
    const uint8_t* data() const { return begin; }
    void setContext(ContextGLES2* ctx) { context = ctx; }
    void setCursorOffset(uint32_t bytes) { cursor = begin + bytes; }

    // Immediate: bypasses the cache.
    void glBindSampledTexture(unsigned unit, unsigned target, unsigned texture);

    // Recorders.
    void logger_glBindSampledTexture(unsigned unit, unsigned target, unsigned texture);
    void logger_glVertexAttribPointerData(unsigned index, int size, unsigned type, unsigned char normalized,
                                          int stride, int byteCount, const void* data);
    void logger_glInsertEventMarkerEXT(int length, const char* marker);
    void logger_glPushGroupMarkerEXT(int length, const char* marker);
    void logger_glPopGroupMarkerEXT();
    void logger_glResolveMultisampleFramebufferAPPLE();
    void logger_glActiveTexture(unsigned unit);
    void logger_glBindBuffer(unsigned target, unsigned buffer);
    void logger_glBindFramebuffer(unsigned target, unsigned framebuffer);
    void logger_glBindTexture(unsigned target, unsigned texture);
    void logger_glBlendColor(float r, float g, float b, float a);
    void logger_glBlendEquationSeparate(unsigned colour, unsigned alpha);
    void logger_glBlendFuncSeparate(unsigned srcRGB, unsigned dstRGB, unsigned srcAlpha, unsigned dstAlpha);
    void logger_glClear(unsigned mask);
    void logger_glClearColor(float r, float g, float b, float a);
    void logger_glClearDepthf(float depth);
    void logger_glClearStencil(int value);
    void logger_glColorMask(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    void logger_glCullFace(unsigned mode);
    void logger_glDepthFunc(unsigned func);
    void logger_glDepthMask(unsigned char flag);
    void logger_glDepthRangef(float nearValue, float farValue);
    void logger_glDisable(unsigned capability);
    void logger_glDisableVertexAttribArray(unsigned index);
    void logger_glDrawArrays(unsigned mode, int first, int count);
    void logger_glDrawElements(unsigned mode, int count, unsigned type, uint64_t offset);
    void logger_glEnable(unsigned capability);
    void logger_glEnableVertexAttribArray(unsigned index);
    void logger_glFramebufferTexture2D(unsigned target, unsigned attachment, unsigned texTarget, unsigned texture,
                                       int level);
    void logger_glFrontFace(unsigned mode);
    void logger_glPolygonOffset(float factor, float units);
    void logger_glScissor(int x, int y, int width, int height);
    void logger_glStencilFuncSeparate(unsigned face, unsigned func, int ref, unsigned mask);
    void logger_glStencilMaskSeparate(unsigned face, unsigned mask);
    void logger_glStencilOpSeparate(unsigned face, unsigned fail, unsigned depthFail, unsigned depthPass);
    void logger_glTexParameteri(unsigned target, unsigned name, int value);
    void logger_glUniform1fv(int location, int count, const float* v);
    void logger_glUniform2fv(int location, int count, const float* v);
    void logger_glUniform3fv(int location, int count, const float* v);
    void logger_glUniform4fv(int location, int count, const float* v);
    void logger_glUniform1iv(int location, int count, const int* v);
    void logger_glUniform2iv(int location, int count, const int* v);
    void logger_glUniform3iv(int location, int count, const int* v);
    void logger_glUniform4iv(int location, int count, const int* v);
    void logger_glUniformMatrix2fv(int location, int count, unsigned char transpose, const float* v);
    void logger_glUniformMatrix3fv(int location, int count, unsigned char transpose, const float* v);
    void logger_glUniformMatrix4fv(int location, int count, unsigned char transpose, const float* v);
    void logger_glUseProgram(unsigned program);
    void logger_glVertexAttribPointer(unsigned index, int size, unsigned type, unsigned char normalized, int stride,
                                      uint64_t offset);
    void logger_glViewport(int x, int y, int width, int height);
    void logger_glGenerateMipmap(unsigned target);

protected:
    // Writes a record of 4-byte (and 8-byte) fields.
    template <class... F>
    void record(uint32_t code, F... fields) {
        static_assert(((sizeof(F) == 4 || sizeof(F) == 8) && ...), "record fields are 4 or 8 bytes");
        alloc(static_cast<int>(4 + (sizeof(F) + ... + 0)));
        put(code);
        (put(fields), ...);
    }
    // A uniform upload: location, count, [transpose,] then count * elementBytes bytes.
    void recordUniform(uint32_t code, int location, int count, const void* values, int elementBytes);
    void recordMatrix(uint32_t code, int location, int count, unsigned char transpose, const void* values,
                      int elementBytes);
    void recordMarker(uint32_t code, int length, const char* marker);

    template <class T>
    void put(const T& v) {
        std::memcpy(cursor, &v, sizeof(T));
        cursor += sizeof(T);
    }
    template <class T>
    T get() {
        T v;
        std::memcpy(&v, cursor, sizeof(T));
        cursor += sizeof(T);
        return v;
    }
    // Points at `n` payload bytes at the cursor and skips them.
    const uint8_t* take(size_t n) {
        const uint8_t* p = cursor;
        cursor += n;
        return p;
    }

    // Texture, sampler-state and pointer steps the GLES3 class replaces.
    void recordVertexAttribute(const SymbolGLES2::Attribute& attribute, const GeometryDesc::Attribute& desc,
                               const GeometryDesc::Buffer& slot, bool integerPointers);
    void recordRenderState(const PipelineRenderState* state, bool rasterizerDiscard);
    void recordVertexArray(PassGLES2* pass, const GeometryDesc& geometry, bool gles3);

    uint8_t* begin = nullptr;
    uint32_t capacity = 0;
    uint8_t* cursor = nullptr;
    ContextGLES2* context = nullptr;
    // Buffers whose replay is recorded here, alive as long as the records.
    std::vector<std::shared_ptr<CommandBufferGLES2>> attached;
};

}  // namespace LustrinEngine
