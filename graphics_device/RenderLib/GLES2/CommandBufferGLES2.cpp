#include "graphics_device/RenderLib/GLES2/CommandBufferGLES2.h"

#include <algorithm>
#include <unordered_map>

#include "graphics_device/RenderLib/GLES2/ContextGLES2.h"
#include "graphics_device/RenderLib/GLES2/GLFunctions.h"
#include "graphics_device/RenderLib/GLES2/SamplerMaps.h"
#include "graphics_device/RenderLib/GLES2/internal/GLESTables.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"

namespace LustrinEngine {

std::optional<GL::Texture> GL::describe(const TextureBase* texture) {
    if (!texture) return std::nullopt;
    if (auto* gl = dynamic_cast<const GL::TextureObject*>(texture)) return gl->glTexture();
    GL::Texture t;
    t.name = static_cast<uint32_t>(texture->getId());
    t.wrapS = texture->getWrapModeU();
    t.wrapT = texture->getWrapModeV();
    t.magFilter = texture->getFilterModeMag();
    t.minFilter = texture->getFilterModeMin();
    t.mipmapMode = texture->getFilterModeMip();
    t.rtYFlip = texture->isRtYFlip();
    return t;
}

unsigned IndexDataTypeMap(LTGDataType type) {
    switch (type) {
        case LTGDataType::U8: return GL_UNSIGNED_BYTE;
        case LTGDataType::U16: return GL_UNSIGNED_SHORT;
        case LTGDataType::U32: return GL_UNSIGNED_INT;
        default: return 0;
    }
}

int IndexDataTypeSizeMap(LTGDataType type) {
    switch (type) {
        case LTGDataType::U8: return 1;
        case LTGDataType::U16: return 2;
        case LTGDataType::U32: return 4;
        default: return 0;
    }
}

namespace gles {

constexpr unsigned GL_HALF_FLOAT_OES = 0x8D61;  // the half-float vertex type of OES_vertex_half_float

unsigned vertexDataType(LTGDataType type) {
    static const unsigned kTypes[] = {0,
                                      GL_UNSIGNED_BYTE,
                                      GL_BYTE,
                                      GL_UNSIGNED_BYTE,
                                      GL_BYTE,
                                      GL_UNSIGNED_SHORT,
                                      GL_SHORT,
                                      GL_UNSIGNED_SHORT,
                                      GL_SHORT,
                                      GL_UNSIGNED_INT,
                                      GL_INT,
                                      GL_HALF_FLOAT_OES,
                                      GL_FLOAT};
    const int i = static_cast<int>(type);
    return (i >= 0 && i <= 12) ? kTypes[i] : 0;
}

bool isNormalized(LTGDataType type) {
    return type == LTGDataType::U8norm || type == LTGDataType::S8norm || type == LTGDataType::U16norm ||
           type == LTGDataType::S16norm;
}

bool isInteger(LTGDataType type) {
    const int i = static_cast<int>(type);
    return i >= 3 && i <= 10;
}

unsigned cullFace(LTGCullFace face) {
    switch (face) {
        case LTGCullFace::FRONT: return GL_FRONT;
        case LTGCullFace::BACK: return GL_BACK;
        default: return GL_FRONT_AND_BACK;
    }
}

unsigned frontFace(LTGFrontFace face) { return face == LTGFrontFace::CLOCKWISE ? GL_CW : GL_CCW; }

unsigned compareOp(LTGCompareOp op) { return GL_NEVER + (static_cast<unsigned>(op) & 7u); }

unsigned stencilOp(LTGStencilOp op) {
    static const unsigned kOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return kOps[static_cast<unsigned>(op) & 7u];
}

unsigned blendOp(LTGBlendOp op) {
    static const unsigned kOps[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    const unsigned i = static_cast<unsigned>(op);
    return i < 5 ? kOps[i] : GL_FUNC_ADD;
}

unsigned blendFactor(LTGBlendFactor factor) {
    static const unsigned kFactors[] = {GL_ZERO,
                                        GL_ONE,
                                        GL_SRC_COLOR,
                                        GL_ONE_MINUS_SRC_COLOR,
                                        GL_DST_COLOR,
                                        GL_ONE_MINUS_DST_COLOR,
                                        GL_SRC_ALPHA,
                                        GL_ONE_MINUS_SRC_ALPHA,
                                        GL_DST_ALPHA,
                                        GL_ONE_MINUS_DST_ALPHA,
                                        GL_CONSTANT_COLOR,
                                        GL_ONE_MINUS_CONSTANT_COLOR,
                                        GL_CONSTANT_ALPHA,
                                        GL_ONE_MINUS_CONSTANT_ALPHA};
    const unsigned i = static_cast<unsigned>(factor);
    return i < 14 ? kFactors[i] : GL_ONE;
}

// Uploads of the value kinds both back ends share; false when `type` is not one.
bool recordValueUniform(CommandBufferGLES2& cb, SymbolType type, int location, int count, const void* v) {
    const auto* f = static_cast<const float*>(v);
    const auto* i = static_cast<const int*>(v);
    switch (type) {
        case SymbolType::Bool: case SymbolType::Int: cb.logger_glUniform1iv(location, count, i); return true;
        case SymbolType::Bool2: case SymbolType::Int2: cb.logger_glUniform2iv(location, count, i); return true;
        case SymbolType::Bool3: case SymbolType::Int3: cb.logger_glUniform3iv(location, count, i); return true;
        case SymbolType::Bool4: case SymbolType::Int4: cb.logger_glUniform4iv(location, count, i); return true;
        case SymbolType::Float: cb.logger_glUniform1fv(location, count, f); return true;
        case SymbolType::Float2: cb.logger_glUniform2fv(location, count, f); return true;
        case SymbolType::Float3: cb.logger_glUniform3fv(location, count, f); return true;
        case SymbolType::Float4: cb.logger_glUniform4fv(location, count, f); return true;
        case SymbolType::Float2x2: cb.logger_glUniformMatrix2fv(location, count, 0, f); return true;
        case SymbolType::Float3x3: cb.logger_glUniformMatrix3fv(location, count, 0, f); return true;
        case SymbolType::Float4x4: cb.logger_glUniformMatrix4fv(location, count, 0, f); return true;
        default: return false;
    }
}

// The sampler elements a uniform can bind: no more than it has units for.
int samplerElements(const uniform_info& info, const uniform_data& data) {
    const int count = std::max(data.count, 0);
    if (static_cast<size_t>(count) > info.units.size()) {
        LGFX_LOGE("sampler uniform at location %d has %d elements but %d texture units", info.location, count,
                  static_cast<int>(info.units.size()));
        return static_cast<int>(info.units.size());
    }
    return count;
}

}  // namespace gles

using namespace gles;

CommandBufferGLES2::CommandBufferGLES2() : begin(new uint8_t[128]), capacity(128) {
    cursor = begin;
    GLFunctions::initOnce();  // the immediate calls may run before any cache exists
}

CommandBufferGLES2::~CommandBufferGLES2() { delete[] begin; }

void CommandBufferGLES2::alloc(int n) {
    const size_t used = static_cast<size_t>(cursor - begin);
    if (used + n <= capacity) return;
    uint32_t grown = capacity;
    while (used + n > grown) grown *= 2;
    uint8_t* fresh = new uint8_t[grown];
    std::memcpy(fresh, begin, used);
    delete[] begin;
    begin = fresh;
    capacity = grown;
    cursor = begin + used;
}

void CommandBufferGLES2::append(const CommandBufferGLES2* other) {
    if (!other || other == this) return;
    const int n = static_cast<int>(other->cursor - other->begin);
    if (n == 0) return;
    alloc(n);
    std::memcpy(cursor, other->begin, n);
    cursor += n;
    attached.insert(attached.end(), other->attached.begin(), other->attached.end());
}

void CommandBufferGLES2::attach(std::shared_ptr<CommandBufferGLES2> other) {
    // A buffer holding itself would never be freed; replaying itself is refused anyway.
    if (!other || other.get() == this) return;
    record(CMD_ATTACHED, reinterpret_cast<uint64_t>(other.get()));
    attached.push_back(std::move(other));
}

void CommandBufferGLES2::play() {
    if (!context) {
        LGFX_LOGE("command buffer replayed without a state cache");
        return;
    }
    uint8_t* const end = cursor;
    cursor = begin;
    while (cursor < end) {
        const uint32_t code = get<uint32_t>();
        if (!playOperation(code)) {
            LGFX_LOGE("unknown command code %u at offset %u; rest of the buffer skipped", code,
                      static_cast<unsigned>(cursor - 4 - begin));
            break;
        }
    }
    // Keep the recorded records: a stopped replay must not leave the cursor mid-buffer.
    cursor = end;
}

void CommandBufferGLES2::glBindSampledTexture(unsigned unit, unsigned target, unsigned texture) {
    glf().glActiveTexture(GL_TEXTURE0 + unit);
    glf().glBindTexture(target, texture);
}

void CommandBufferGLES2::recordUniform(uint32_t code, int location, int count, const void* values, int elementBytes) {
    const int bytes = std::max(count, 0) * elementBytes;
    alloc(12 + bytes);
    put(code);
    put(static_cast<int32_t>(location));
    put(static_cast<int32_t>(count));
    if (bytes) std::memcpy(cursor, values, bytes);
    cursor += bytes;
}

void CommandBufferGLES2::recordMatrix(uint32_t code, int location, int count, unsigned char transpose,
                                      const void* values, int elementBytes) {
    const int bytes = std::max(count, 0) * elementBytes;
    alloc(16 + bytes);
    put(code);
    put(static_cast<int32_t>(location));
    put(static_cast<int32_t>(count));
    put(static_cast<uint32_t>(transpose));
    if (bytes) std::memcpy(cursor, values, bytes);
    cursor += bytes;
}

void CommandBufferGLES2::recordMarker(uint32_t code, int length, const char* marker) {
    const int len = marker ? std::max(length, 0) : 0;
    const int field = (len + 4) & ~3;  // at least one NUL after the characters
    alloc(8 + field);
    put(code);
    put(static_cast<int32_t>(len));
    std::memset(cursor, 0, field);
    if (len) std::memcpy(cursor, marker, len);
    cursor += field;
}

// ---- recorders ----
void CommandBufferGLES2::logger_glBindSampledTexture(unsigned unit, unsigned target, unsigned texture) {
    record(CMD_BIND_SAMPLED_TEXTURE, uint32_t(unit), uint32_t(target), uint32_t(texture));
}
void CommandBufferGLES2::logger_glVertexAttribPointerData(unsigned index, int size, unsigned type,
                                                          unsigned char normalized, int stride, int byteCount,
                                                          const void* data) {
    const int n = data ? std::max(byteCount, 0) : 0;
    alloc(28 + n);
    put(uint32_t(CMD_VERTEX_ATTRIB_POINTER_DATA));
    put(uint32_t(index));
    put(int32_t(size));
    put(uint32_t(type));
    put(uint32_t(normalized));
    put(int32_t(stride));
    put(int32_t(n));
    if (n) std::memcpy(cursor, data, n);
    cursor += n;
}
void CommandBufferGLES2::logger_glInsertEventMarkerEXT(int length, const char* marker) {
    recordMarker(CMD_INSERT_EVENT_MARKER, length, marker);
}
void CommandBufferGLES2::logger_glPushGroupMarkerEXT(int length, const char* marker) {
    recordMarker(CMD_PUSH_GROUP_MARKER, length, marker);
}
void CommandBufferGLES2::logger_glPopGroupMarkerEXT() { record(CMD_POP_GROUP_MARKER); }
void CommandBufferGLES2::logger_glResolveMultisampleFramebufferAPPLE() { record(CMD_RESOLVE_MULTISAMPLE); }
void CommandBufferGLES2::logger_glActiveTexture(unsigned unit) { record(CMD_ACTIVE_TEXTURE, uint32_t(unit)); }
void CommandBufferGLES2::logger_glBindBuffer(unsigned target, unsigned buffer) {
    record(CMD_BIND_BUFFER, uint32_t(target), uint32_t(buffer));
}
void CommandBufferGLES2::logger_glBindFramebuffer(unsigned target, unsigned framebuffer) {
    record(CMD_BIND_FRAMEBUFFER, uint32_t(target), uint32_t(framebuffer));
}
void CommandBufferGLES2::logger_glBindTexture(unsigned target, unsigned texture) {
    record(CMD_BIND_TEXTURE, uint32_t(target), uint32_t(texture));
}
void CommandBufferGLES2::logger_glBlendColor(float r, float g, float b, float a) { record(CMD_BLEND_COLOR, r, g, b, a); }
void CommandBufferGLES2::logger_glBlendEquationSeparate(unsigned colour, unsigned alpha) {
    record(CMD_BLEND_EQUATION_SEPARATE, uint32_t(colour), uint32_t(alpha));
}
void CommandBufferGLES2::logger_glBlendFuncSeparate(unsigned srcRGB, unsigned dstRGB, unsigned srcAlpha,
                                                    unsigned dstAlpha) {
    record(CMD_BLEND_FUNC_SEPARATE, uint32_t(srcRGB), uint32_t(dstRGB), uint32_t(srcAlpha), uint32_t(dstAlpha));
}
void CommandBufferGLES2::logger_glClear(unsigned mask) { record(CMD_CLEAR, uint32_t(mask)); }
void CommandBufferGLES2::logger_glClearColor(float r, float g, float b, float a) { record(CMD_CLEAR_COLOR, r, g, b, a); }
void CommandBufferGLES2::logger_glClearDepthf(float depth) { record(CMD_CLEAR_DEPTHF, depth); }
void CommandBufferGLES2::logger_glClearStencil(int value) { record(CMD_CLEAR_STENCIL, int32_t(value)); }
void CommandBufferGLES2::logger_glColorMask(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    record(CMD_COLOR_MASK, uint32_t(r), uint32_t(g), uint32_t(b), uint32_t(a));
}
void CommandBufferGLES2::logger_glCullFace(unsigned mode) { record(CMD_CULL_FACE, uint32_t(mode)); }
void CommandBufferGLES2::logger_glDepthFunc(unsigned func) { record(CMD_DEPTH_FUNC, uint32_t(func)); }
void CommandBufferGLES2::logger_glDepthMask(unsigned char flag) { record(CMD_DEPTH_MASK, uint32_t(flag)); }
void CommandBufferGLES2::logger_glDepthRangef(float nearValue, float farValue) {
    record(CMD_DEPTH_RANGEF, nearValue, farValue);
}
void CommandBufferGLES2::logger_glDisable(unsigned capability) { record(CMD_DISABLE, uint32_t(capability)); }
void CommandBufferGLES2::logger_glDisableVertexAttribArray(unsigned index) {
    record(CMD_DISABLE_VERTEX_ATTRIB_ARRAY, uint32_t(index));
}
void CommandBufferGLES2::logger_glDrawArrays(unsigned mode, int first, int count) {
    record(CMD_DRAW_ARRAYS, uint32_t(mode), int32_t(first), int32_t(count));
}
void CommandBufferGLES2::logger_glDrawElements(unsigned mode, int count, unsigned type, uint64_t offset) {
    record(CMD_DRAW_ELEMENTS, uint32_t(mode), int32_t(count), uint32_t(type), uint64_t(offset));
}
void CommandBufferGLES2::logger_glEnable(unsigned capability) { record(CMD_ENABLE, uint32_t(capability)); }
void CommandBufferGLES2::logger_glEnableVertexAttribArray(unsigned index) {
    record(CMD_ENABLE_VERTEX_ATTRIB_ARRAY, uint32_t(index));
}
void CommandBufferGLES2::logger_glFramebufferTexture2D(unsigned target, unsigned attachment, unsigned texTarget,
                                                       unsigned texture, int level) {
    record(CMD_FRAMEBUFFER_TEXTURE_2D, uint32_t(target), uint32_t(attachment), uint32_t(texTarget), uint32_t(texture),
           int32_t(level));
}
void CommandBufferGLES2::logger_glFrontFace(unsigned mode) { record(CMD_FRONT_FACE, uint32_t(mode)); }
void CommandBufferGLES2::logger_glPolygonOffset(float factor, float units) { record(CMD_POLYGON_OFFSET, factor, units); }
void CommandBufferGLES2::logger_glScissor(int x, int y, int width, int height) {
    record(CMD_SCISSOR, int32_t(x), int32_t(y), int32_t(width), int32_t(height));
}
void CommandBufferGLES2::logger_glStencilFuncSeparate(unsigned face, unsigned func, int ref, unsigned mask) {
    record(CMD_STENCIL_FUNC_SEPARATE, uint32_t(face), uint32_t(func), int32_t(ref), uint32_t(mask));
}
void CommandBufferGLES2::logger_glStencilMaskSeparate(unsigned face, unsigned mask) {
    record(CMD_STENCIL_MASK_SEPARATE, uint32_t(face), uint32_t(mask));
}
void CommandBufferGLES2::logger_glStencilOpSeparate(unsigned face, unsigned fail, unsigned depthFail,
                                                    unsigned depthPass) {
    record(CMD_STENCIL_OP_SEPARATE, uint32_t(face), uint32_t(fail), uint32_t(depthFail), uint32_t(depthPass));
}
void CommandBufferGLES2::logger_glTexParameteri(unsigned target, unsigned name, int value) {
    record(CMD_TEX_PARAMETERI, uint32_t(target), uint32_t(name), int32_t(value));
}
void CommandBufferGLES2::logger_glUniform1fv(int l, int n, const float* v) { recordUniform(CMD_UNIFORM1FV, l, n, v, 4); }
void CommandBufferGLES2::logger_glUniform2fv(int l, int n, const float* v) { recordUniform(CMD_UNIFORM2FV, l, n, v, 8); }
void CommandBufferGLES2::logger_glUniform3fv(int l, int n, const float* v) { recordUniform(CMD_UNIFORM3FV, l, n, v, 12); }
void CommandBufferGLES2::logger_glUniform4fv(int l, int n, const float* v) { recordUniform(CMD_UNIFORM4FV, l, n, v, 16); }
void CommandBufferGLES2::logger_glUniform1iv(int l, int n, const int* v) { recordUniform(CMD_UNIFORM1IV, l, n, v, 4); }
void CommandBufferGLES2::logger_glUniform2iv(int l, int n, const int* v) { recordUniform(CMD_UNIFORM2IV, l, n, v, 8); }
void CommandBufferGLES2::logger_glUniform3iv(int l, int n, const int* v) { recordUniform(CMD_UNIFORM3IV, l, n, v, 12); }
void CommandBufferGLES2::logger_glUniform4iv(int l, int n, const int* v) { recordUniform(CMD_UNIFORM4IV, l, n, v, 16); }
void CommandBufferGLES2::logger_glUniformMatrix2fv(int l, int n, unsigned char t, const float* v) {
    recordMatrix(CMD_UNIFORM_MATRIX2FV, l, n, t, v, 16);
}
void CommandBufferGLES2::logger_glUniformMatrix3fv(int l, int n, unsigned char t, const float* v) {
    recordMatrix(CMD_UNIFORM_MATRIX3FV, l, n, t, v, 36);
}
void CommandBufferGLES2::logger_glUniformMatrix4fv(int l, int n, unsigned char t, const float* v) {
    recordMatrix(CMD_UNIFORM_MATRIX4FV, l, n, t, v, 64);
}
void CommandBufferGLES2::logger_glUseProgram(unsigned program) { record(CMD_USE_PROGRAM, uint32_t(program)); }
void CommandBufferGLES2::logger_glVertexAttribPointer(unsigned index, int size, unsigned type,
                                                      unsigned char normalized, int stride, uint64_t offset) {
    record(CMD_VERTEX_ATTRIB_POINTER, uint32_t(index), int32_t(size), uint32_t(type), uint32_t(normalized),
           int32_t(stride), uint64_t(offset));
}
void CommandBufferGLES2::logger_glViewport(int x, int y, int width, int height) {
    record(CMD_VIEWPORT, int32_t(x), int32_t(y), int32_t(width), int32_t(height));
}
void CommandBufferGLES2::logger_glGenerateMipmap(unsigned target) { record(CMD_GENERATE_MIPMAP, uint32_t(target)); }

// ---- players ----
int CommandBufferGLES2::playOperation(unsigned code) {
    const GLFunctions& gl = glf();
    ContextGLES2& c = *context;
    auto u = [this] { return get<uint32_t>(); };
    auto i = [this] { return get<int32_t>(); };
    auto f = [this] { return get<float>(); };
    auto b = [this] { return static_cast<unsigned char>(get<uint32_t>()); };
    switch (code) {
        case CMD_INLINE: {
            const uint32_t size = u();
            uint8_t* object = cursor;
            cursor += size;
            reinterpret_cast<InlineCommand*>(object)->execute();
            return 1;
        }
        case CMD_ATTACHED: {
            auto* other = reinterpret_cast<CommandBufferGLES2*>(get<uint64_t>());
            if (other && other != this) {
                other->context = context;
                other->play();
            }
            return 1;
        }
        case CMD_BIND_SAMPLED_TEXTURE: { const uint32_t a = u(), t = u(), n = u(); c.stub_glBindSampledTexture(a, t, n); return 1; }
        case CMD_VERTEX_ATTRIB_POINTER_DATA: {
            const uint32_t index = u();
            const int32_t size = i();
            const uint32_t type = u();
            const unsigned char norm = b();
            const int32_t stride = i();
            const int32_t n = i();
            gl.glVertexAttribPointer(index, size, type, norm, stride, take(n));
            return 1;
        }
        case CMD_INSERT_EVENT_MARKER:
        case CMD_PUSH_GROUP_MARKER: {
            const int32_t len = i();
            const char* text = reinterpret_cast<const char*>(take((len + 4) & ~3));
            if (code == CMD_INSERT_EVENT_MARKER)
                gl.glInsertEventMarkerEXT(len, text);
            else
                gl.glPushGroupMarkerEXT(len, text);
            return 1;
        }
        case CMD_POP_GROUP_MARKER: gl.glPopGroupMarkerEXT(); return 1;
        case CMD_RESOLVE_MULTISAMPLE: gl.glResolveMultisampleFramebufferAPPLE(); return 1;
        case CMD_ACTIVE_TEXTURE: c.setActiveTexture(u()); return 1;
        case CMD_BIND_BUFFER: { const uint32_t t = u(), n = u(); c.stub_glBindBuffer(t, n); return 1; }
        case CMD_BIND_FRAMEBUFFER: { const uint32_t t = u(), n = u(); c.stub_glBindFramebuffer(t, n); return 1; }
        case CMD_BIND_TEXTURE: { const uint32_t t = u(), n = u(); c.stub_glBindTexture(t, n); return 1; }
        case CMD_BLEND_COLOR: { const float r = f(), g = f(), bl = f(), a = f(); c.stub_glBlendColor(r, g, bl, a); return 1; }
        case CMD_BLEND_EQUATION_SEPARATE: { const uint32_t x = u(), y = u(); c.stub_glBlendEquationSeparate(x, y); return 1; }
        case CMD_BLEND_FUNC_SEPARATE: {
            const uint32_t s = u(), d = u(), sa = u(), da = u();
            c.stub_glBlendFuncSeparate(s, d, sa, da);
            return 1;
        }
        case CMD_CLEAR: gl.glClear(u()); return 1;
        case CMD_CLEAR_COLOR: { const float r = f(), g = f(), bl = f(), a = f(); gl.glClearColor(r, g, bl, a); return 1; }
        case CMD_CLEAR_DEPTHF: gl.glClearDepthf(f()); return 1;
        case CMD_CLEAR_STENCIL: gl.glClearStencil(i()); return 1;
        case CMD_COLOR_MASK: { const unsigned char r = b(), g = b(), bl = b(), a = b(); c.stub_glColorMask(r, g, bl, a); return 1; }
        case CMD_CULL_FACE: c.stub_glCullFace(u()); return 1;
        case CMD_DEPTH_FUNC: c.stub_glDepthFunc(u()); return 1;
        case CMD_DEPTH_MASK: c.stub_glDepthMask(b()); return 1;
        case CMD_DEPTH_RANGEF: { const float n = f(), fa = f(); c.stub_glDepthRangef(n, fa); return 1; }
        case CMD_DISABLE: c.toggle(u(), 0); return 1;
        case CMD_ENABLE: c.toggle(u(), 1); return 1;
        case CMD_DISABLE_VERTEX_ATTRIB_ARRAY: gl.glDisableVertexAttribArray(u()); return 1;
        case CMD_ENABLE_VERTEX_ATTRIB_ARRAY: gl.glEnableVertexAttribArray(u()); return 1;
        case CMD_DRAW_ARRAYS: { const uint32_t m = u(); const int32_t first = i(), n = i(); gl.glDrawArrays(m, first, n); return 1; }
        case CMD_DRAW_ELEMENTS: {
            const uint32_t m = u();
            const int32_t n = i();
            const uint32_t t = u();
            const uint64_t offset = get<uint64_t>();
            gl.glDrawElements(m, n, t, reinterpret_cast<const void*>(offset));
            return 1;
        }
        case CMD_FRAMEBUFFER_TEXTURE_2D: {
            const uint32_t t = u(), a = u(), tt = u(), tex = u();
            const int32_t level = i();
            gl.glFramebufferTexture2D(t, a, tt, tex, level);
            return 1;
        }
        case CMD_FRONT_FACE: c.stub_glFrontFace(u()); return 1;
        case CMD_POLYGON_OFFSET: { const float fa = f(), un = f(); c.stub_glPolygonOffset(fa, un); return 1; }
        case CMD_SCISSOR: { const int32_t x = i(), y = i(), w = i(), h = i(); c.stub_glScissor(x, y, w, h); return 1; }
        case CMD_VIEWPORT: { const int32_t x = i(), y = i(), w = i(), h = i(); c.stub_glViewport(x, y, w, h); return 1; }
        case CMD_STENCIL_FUNC_SEPARATE: {
            const uint32_t face = u(), fn = u();
            const int32_t ref = i();
            const uint32_t mask = u();
            c.stub_glStencilFuncSeparate(face, fn, ref, mask);
            return 1;
        }
        case CMD_STENCIL_MASK_SEPARATE: { const uint32_t face = u(), mask = u(); c.stub_glStencilMaskSeparate(face, mask); return 1; }
        case CMD_STENCIL_OP_SEPARATE: {
            const uint32_t face = u(), sf = u(), df = u(), dp = u();
            c.stub_glStencilOpSeparate(face, sf, df, dp);
            return 1;
        }
        case CMD_TEX_PARAMETERI: { const uint32_t t = u(), n = u(); const int32_t v = i(); gl.glTexParameteri(t, n, v); return 1; }
        case CMD_UNIFORM1FV: case CMD_UNIFORM2FV: case CMD_UNIFORM3FV: case CMD_UNIFORM4FV: {
            const int comps = 1 + static_cast<int>(code - CMD_UNIFORM1FV) / 2;
            const int32_t loc = i(), n = i();
            const void* v = take(static_cast<size_t>(std::max(n, 0)) * comps * 4);
            auto fn = comps == 1 ? gl.glUniform1fv : comps == 2 ? gl.glUniform2fv : comps == 3 ? gl.glUniform3fv : gl.glUniform4fv;
            fn(loc, n, static_cast<const GLfloat*>(v));
            return 1;
        }
        case CMD_UNIFORM1IV: case CMD_UNIFORM2IV: case CMD_UNIFORM3IV: case CMD_UNIFORM4IV: {
            const int comps = 1 + static_cast<int>(code - CMD_UNIFORM1IV) / 2;
            const int32_t loc = i(), n = i();
            const void* v = take(static_cast<size_t>(std::max(n, 0)) * comps * 4);
            auto fn = comps == 1 ? gl.glUniform1iv : comps == 2 ? gl.glUniform2iv : comps == 3 ? gl.glUniform3iv : gl.glUniform4iv;
            fn(loc, n, static_cast<const GLint*>(v));
            return 1;
        }
        case CMD_UNIFORM_MATRIX2FV: case CMD_UNIFORM_MATRIX3FV: case CMD_UNIFORM_MATRIX4FV: {
            const int dim = 2 + static_cast<int>(code - CMD_UNIFORM_MATRIX2FV);
            const int32_t loc = i(), n = i();
            const unsigned char t = b();
            const void* v = take(static_cast<size_t>(std::max(n, 0)) * dim * dim * 4);
            auto fn = dim == 2 ? gl.glUniformMatrix2fv : dim == 3 ? gl.glUniformMatrix3fv : gl.glUniformMatrix4fv;
            fn(loc, n, t, static_cast<const GLfloat*>(v));
            return 1;
        }
        case CMD_USE_PROGRAM: c.setProgram(u()); return 1;
        case CMD_VERTEX_ATTRIB_POINTER: {
            const uint32_t index = u();
            const int32_t size = i();
            const uint32_t type = u();
            const unsigned char norm = b();
            const int32_t stride = i();
            const uint64_t offset = get<uint64_t>();
            gl.glVertexAttribPointer(index, size, type, norm, stride, reinterpret_cast<const void*>(offset));
            return 1;
        }
        case CMD_GENERATE_MIPMAP: gl.glGenerateMipmap(u()); return 1;
        default: return 0;
    }
}

// ---- builders ----
void CommandBufferGLES2::buildProgramUniformCommands(PassGLES2* pass) {
    SymbolGLES2& symbol = *pass->symbol;
    logger_glUseProgram(symbol.program);
    pass->uniforms.resize(symbol.uniforms.size());
    for (size_t i = 0; i < symbol.uniforms.size(); ++i) {
        pass->uniforms[i].offset = size() / 4;
        appendUniformCommand(&symbol.uniforms[i], &pass->uniforms[i]);
    }
    pass->uniformEnd = size() / 4;
}

void CommandBufferGLES2::updateProgramUniformCommands(const PassGLES2& pass) {
    SymbolGLES2& symbol = *pass.symbol;
    logger_glUseProgram(symbol.program);
    const size_t n = std::min(symbol.uniforms.size(), pass.uniforms.size());
    for (size_t i = 0; i < n; ++i) {
        // The records are rewritten in place: same kind and count, same size.
        auto& data = const_cast<uniform_data&>(pass.uniforms[i]);
        if (!data.changed) continue;
        cursor = begin + 4 * static_cast<size_t>(data.offset);
        appendUniformCommand(&symbol.uniforms[i], &data);
    }
    cursor = begin + 4 * static_cast<size_t>(pass.uniformEnd);
}

void CommandBufferGLES2::appendUniformCommand(uniform_info* info, uniform_data* data) {
    data->changed = 0;
    const int kind = static_cast<int>(info->type);
    if (kind > 99) {
        unsigned target = 0;
        if (info->type == SymbolType::Texture2D) target = GL_TEXTURE_2D;
        if (info->type == SymbolType::TextureCube) target = GL_TEXTURE_CUBE_MAP;
        if (!target || !data->values) return;
        const auto* textures = static_cast<const DeviceTexture*>(data->values);
        const int n = samplerElements(*info, *data);
        for (int e = 0; e < n; ++e) {
            const unsigned unit = static_cast<unsigned>(info->units[e]);
            const std::optional<GL::Texture> t = GL::describe(textures[e].texture);
            logger_glBindSampledTexture(unit, target, t ? t->name : 0);
            logger_glTexParameteri(target, GL_TEXTURE_WRAP_S, int(t ? GL::WrapModeMap(t->wrapS) : GL_CLAMP_TO_EDGE));
            logger_glTexParameteri(target, GL_TEXTURE_WRAP_T, int(t ? GL::WrapModeMap(t->wrapT) : GL_CLAMP_TO_EDGE));
            logger_glTexParameteri(target, GL_TEXTURE_MAG_FILTER, int(t ? GL::MagFilterMap(t->magFilter) : GL_NEAREST));
            logger_glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                                   int(t ? GL::MinFilterMap(t->minFilter, t->mipmapMode) : GL_NEAREST));
        }
        return;
    }
    if (data->values) recordValueUniform(*this, info->type, info->location, data->count, data->values);
}

void CommandBufferGLES2::buildRenderStateCommands(const PipelineRenderState* state) {
    recordRenderState(state, false);
}

void CommandBufferGLES2::recordRenderState(const PipelineRenderState* state, bool rasterizerDiscard) {
    if (!state) {
        logger_glDepthRangef(0.0f, 1.0f);
        logger_glDisable(GL_SCISSOR_TEST);
        if (rasterizerDiscard) logger_glDisable(GL_RASTERIZER_DISCARD);
        logger_glDisable(GL_CULL_FACE);
        logger_glFrontFace(GL_CCW);
        logger_glDisable(GL_POLYGON_OFFSET_FILL);
        logger_glDisable(GL_STENCIL_TEST);
        logger_glStencilMaskSeparate(GL_FRONT, 0xFFFFFFFFu);
        logger_glStencilMaskSeparate(GL_BACK, 0xFFFFFFFFu);
        logger_glDisable(GL_DEPTH_TEST);
        logger_glDepthMask(1);
        logger_glDisable(GL_BLEND);
        logger_glColorMask(1, 1, 1, 1);
        logger_glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        return;
    }
    if (!(state->dynamic & PipelineRenderState::kDynamicViewport)) {
        if (state->viewport) {
            const PipelineViewport& v = *state->viewport;
            logger_glViewport(int(v.x), int(v.y), int(v.width), int(v.height));
            logger_glDepthRangef(v.near, v.far);
        } else {
            logger_glDepthRangef(0.0f, 1.0f);
        }
    }
    if (!(state->dynamic & PipelineRenderState::kDynamicScissor)) {
        if (state->scissor) {
            const PipelineScissor& s = *state->scissor;
            logger_glEnable(GL_SCISSOR_TEST);
            logger_glScissor(int(s.x), int(s.y), int(s.width), int(s.height));
        } else {
            logger_glDisable(GL_SCISSOR_TEST);
        }
    }
    if (state->rasterization) {
        const PipelineRasterization& r = *state->rasterization;
        if (rasterizerDiscard) {
            if (r.rasterizerDiscardEnable)
                logger_glEnable(GL_RASTERIZER_DISCARD);
            else
                logger_glDisable(GL_RASTERIZER_DISCARD);
        }
        if (r.cullMode == LTGCullFace::NONE) {
            logger_glDisable(GL_CULL_FACE);
        } else {
            logger_glEnable(GL_CULL_FACE);
            logger_glCullFace(cullFace(r.cullMode));
        }
        logger_glFrontFace(frontFace(r.frontFace));
        if (r.depthBiasEnable) {
            logger_glEnable(GL_POLYGON_OFFSET_FILL);
            logger_glPolygonOffset(r.depthBiasSlopeFactor, r.depthBiasConstantFactor);
        } else {
            logger_glDisable(GL_POLYGON_OFFSET_FILL);
        }
    } else {
        if (rasterizerDiscard) logger_glDisable(GL_RASTERIZER_DISCARD);
        logger_glDisable(GL_CULL_FACE);
        logger_glFrontFace(GL_CCW);
        logger_glDisable(GL_POLYGON_OFFSET_FILL);
    }
    bool depthWrite = true;
    if (state->depthstencil) {
        const PipelineDepthStencil& ds = *state->depthstencil;
        const std::pair<unsigned, const std::optional<PipelineStencilOp>*> faces[2] = {{GL_FRONT, &ds.stencilFront},
                                                                                        {GL_BACK, &ds.stencilBack}};
        if (ds.stencilTestEnable) {
            logger_glEnable(GL_STENCIL_TEST);
            for (const auto& [face, op] : faces)
                if (*op) logger_glStencilFuncSeparate(face, compareOp((*op)->compareOp), int((*op)->reference), (*op)->compareMask);
        } else {
            logger_glDisable(GL_STENCIL_TEST);
        }
        for (const auto& [face, op] : faces) {
            if (!*op) continue;
            logger_glStencilOpSeparate(face, stencilOp((*op)->failOp), stencilOp((*op)->depthFailOp),
                                       stencilOp((*op)->passOp));
            logger_glStencilMaskSeparate(face, (*op)->writeMask);
        }
        if (ds.depthTestEnable)
            logger_glEnable(GL_DEPTH_TEST);
        else
            logger_glDisable(GL_DEPTH_TEST);
        logger_glDepthFunc(compareOp(ds.depthCompareOp));
        depthWrite = ds.depthWriteEnable;
    } else {
        logger_glDisable(GL_STENCIL_TEST);
        logger_glStencilMaskSeparate(GL_FRONT, 0xFFFFFFFFu);
        logger_glStencilMaskSeparate(GL_BACK, 0xFFFFFFFFu);
        logger_glDisable(GL_DEPTH_TEST);
        logger_glDepthFunc(GL_LESS);
    }
    logger_glDepthMask(depthWrite ? 1 : 0);
    if (!state->colorBlend) {
        logger_glDisable(GL_BLEND);
        logger_glColorMask(1, 1, 1, 1);
        return;
    }
    const PipelineColorBlend& cb = *state->colorBlend;
    logger_glBlendColor(cb.blendConstants[0], cb.blendConstants[1], cb.blendConstants[2], cb.blendConstants[3]);
    for (const PipelineColorBlendAttachment& a : cb.attachments) {
        if (a.blendEnable) {
            logger_glEnable(GL_BLEND);
            logger_glBlendFuncSeparate(blendFactor(a.srcColorBlendFactor), blendFactor(a.dstColorBlendFactor),
                                       blendFactor(a.srcAlphaBlendFactor), blendFactor(a.dstAlphaBlendFactor));
            logger_glBlendEquationSeparate(blendOp(a.ColorBlendOp), blendOp(a.AlphaBlendOp));
        } else {
            logger_glDisable(GL_BLEND);
        }
        const int m = a.colorWriteMask;
        logger_glColorMask(m & 1, m & 2, m & 4, m & 8);
    }
}

void CommandBufferGLES2::buildDynamicRenderStateCommands(const PipelineRenderState* passState,
                                                         const SequenceDynamicState* dynamicState,
                                                         const GL::Framebuffer& framebuffer) {
    if (!passState) {
        logger_glViewport(0, 0, framebuffer.width, framebuffer.height);
        return;
    }
    if (passState->dynamic & PipelineRenderState::kDynamicViewport) {
        if (dynamicState && dynamicState->viewport) {
            const PipelineViewport& v = *dynamicState->viewport;
            logger_glViewport(int(v.x), int(v.y), int(v.width), int(v.height));
        }
    } else if (!passState->viewport) {
        logger_glViewport(0, 0, framebuffer.width, framebuffer.height);
    }
    if ((passState->dynamic & PipelineRenderState::kDynamicScissor) && dynamicState && dynamicState->scissor) {
        const PipelineScissor& s = *dynamicState->scissor;
        if (s.width == 0 && s.height == 0) {
            logger_glDisable(GL_SCISSOR_TEST);
        } else {
            logger_glEnable(GL_SCISSOR_TEST);
            logger_glScissor(int(s.x), int(s.y), int(s.width), int(s.height));
        }
    }
}

void CommandBufferGLES2::buildRtYFlipCommand(const PassGLES2& pass, const SequenceDynamicState* dynamicState,
                                             const GL::Framebuffer& framebuffer) {
    const TextureBase* target = nullptr;
    for (const AttachmentDesc& c : framebuffer.colors)
        if (c.texture.texture) {
            target = c.texture.texture;
            break;
        }
    if (!target) target = framebuffer.depth.texture.texture;
    const std::optional<GL::Texture> targetTexture = GL::describe(target);
    const bool flipped = targetTexture && targetTexture->rtYFlip;
    const float height = static_cast<float>(framebuffer.height);
    const PipelineRenderState* state = pass.state;
    if (state && flipped) {
        const bool dynViewport = state->dynamic & PipelineRenderState::kDynamicViewport;
        const bool dynScissor = state->dynamic & PipelineRenderState::kDynamicScissor;
        const std::optional<PipelineViewport>* viewport =
            dynViewport ? (dynamicState ? &dynamicState->viewport : nullptr) : &state->viewport;
        if (viewport && *viewport) {
            const PipelineViewport& v = **viewport;
            logger_glViewport(int(v.x), int(height - v.height - v.y), int(v.width), int(v.height));
        }
        const std::optional<PipelineScissor>* scissor =
            dynScissor ? (dynamicState ? &dynamicState->scissor : nullptr) : &state->scissor;
        if (scissor && *scissor && ((*scissor)->width != 0 || (*scissor)->height != 0)) {
            const PipelineScissor& s = **scissor;
            logger_glScissor(int(s.x), int(height - s.height - s.y), int(s.width), int(s.height));
        }
        if (state->rasterization) {
            if (state->rasterization->cullMode == LTGCullFace::BACK) logger_glCullFace(GL_FRONT);
            if (state->rasterization->cullMode == LTGCullFace::FRONT) logger_glCullFace(GL_BACK);
        }
    }
    if (const uniform_info* yUp = pass.symbol->findUniform("u_Is_Y_up")) {
        const float v = flipped ? -1.0f : 1.0f;
        logger_glUniform1fv(yUp->location, 1, &v);
    } else {
        LGFX_LOGE("cannot find uniform u_Is_Y_up in shader program");
    }
    if (const uniform_info* rtHeight = pass.symbol->findUniform("u_FlipPatch_Rt_height_"))
        logger_glUniform1fv(rtHeight->location, 1, &height);
}

void CommandBufferGLES2::recordVertexAttribute(const SymbolGLES2::Attribute& attribute,
                                               const GeometryDesc::Attribute& desc, const GeometryDesc::Buffer& slot,
                                               bool integerPointers) {
    const unsigned type = vertexDataType(desc.dataType);
    if (!type) return;  // no pointer for Invalid or unknown types
    const unsigned location = static_cast<unsigned>(attribute.location);
    const uint64_t offset = slot.offset + static_cast<uint64_t>(desc.offset);
    if (integerPointers && isInteger(desc.dataType)) {
        record(73u, uint32_t(location), int32_t(desc.componentCount), uint32_t(type), int32_t(slot.stride), offset);
        return;
    }
    logger_glVertexAttribPointer(location, desc.componentCount, type, isNormalized(desc.dataType) ? 1 : 0,
                                 slot.stride, offset);
}

void CommandBufferGLES2::recordVertexArray(PassGLES2* pass, const GeometryDesc& geometry, bool gles3) {
    std::unordered_map<int, size_t> bySemantic;
    std::unordered_map<std::string, size_t> byName;
    for (size_t i = 0; i < geometry.attributes.size(); ++i) {
        bySemantic[static_cast<int>(geometry.attributes[i].semantic)] = i;
        byName[geometry.attributes[i].name] = i;
    }
    uint32_t used = 0;
    for (const SymbolGLES2::Attribute& a : pass->symbol->attributes) {
        if (a.location < 0) continue;
        const GeometryDesc::Attribute* desc = nullptr;
        if (a.semantic == LTGVertexAttribType::UNKOWN) {
            auto it = byName.find(a.name);
            if (it == byName.end()) {
                LGFX_LOGE("RendererDevice: missing vertex attribute %s", a.name.c_str());
                continue;
            }
            desc = &geometry.attributes[it->second];
        } else {
            auto it = bySemantic.find(static_cast<int>(a.semantic));
            if (it == bySemantic.end()) {
                LGFX_LOGE("RendererDevice: missing vertex attribute %d", static_cast<int>(a.semantic));
                continue;
            }
            desc = &geometry.attributes[it->second];
        }
        if (desc->binding < 0 || static_cast<size_t>(desc->binding) >= geometry.buffers.size()) {
            LGFX_LOGE("RendererDevice: vertex attribute %s names buffer slot %d of %d", a.name.c_str(), desc->binding,
                      static_cast<int>(geometry.buffers.size()));
            continue;
        }
        const GeometryDesc::Buffer& slot = geometry.buffers[desc->binding];
        logger_glBindBuffer(GL_ARRAY_BUFFER, GL::bufferName(slot.buffer));
        logger_glEnableVertexAttribArray(static_cast<unsigned>(a.location));
        if (a.location < 32) used |= 1u << a.location;
        if (gles3) record(81u, uint32_t(a.location), uint32_t(std::max(slot.stepRate, 0)));  // glVertexAttribDivisor
        recordVertexAttribute(a, *desc, slot, gles3);
    }
    const uint32_t unused = pass->symbol->attribMask & ~used;
    for (unsigned loc = 0; loc < 32; ++loc)
        if (unused & (1u << loc)) logger_glDisableVertexAttribArray(loc);
    if (geometry.indexType != LTGDataType::Invalid)
        logger_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GL::bufferName(geometry.indexBuffer));
}

void CommandBufferGLES2::buildBufferBinding(PassGLES2*) {}

void CommandBufferGLES2::buildVertexArray(PassGLES2* pass, const GeometryDesc& geometry) {
    recordVertexArray(pass, geometry, false);
}

int CommandBufferGLES2::buildGeometryBinding(PassGLES2* pass, const GeometryDesc& geometry) {
    buildVertexArray(pass, geometry);
    // An indexed geometry starts at its first index (vertexStart) within the index data.
    if (geometry.indexType == LTGDataType::Invalid || geometry.vertexStart == 0) return 0;
    return geometry.vertexStart * IndexDataTypeSizeMap(geometry.indexType);
}

void CommandBufferGLES2::buildDraw(const GeometryDesc& geometry, int indexByteOffset) {
    const int mode = static_cast<int>(geometry.primitive);
    if (mode < 0 || mode > 6) return;  // UNKOWN draws nothing
    if (geometry.indexType == LTGDataType::Invalid) {
        logger_glDrawArrays(mode, geometry.vertexStart, geometry.vertexCount);
        return;
    }
    logger_glDrawElements(mode, geometry.indexCount, IndexDataTypeMap(geometry.indexType),
                          static_cast<uint64_t>(geometry.indexOffset) + static_cast<uint64_t>(indexByteOffset));
}

void CommandBufferGLES2::buildDrawWireframe(const GeometryDesc&, int) {}

void CommandBufferGLES2::buildVertexGeometryCommands(PassGLES2* pass, const GeometryDesc& geometry, bool) {
    buildBufferBinding(pass);
    const int offset = buildGeometryBinding(pass, geometry);
    buildDraw(geometry, offset);
}

}  // namespace LustrinEngine
