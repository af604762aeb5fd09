#include "graphics_device/RenderLib/GLES30/CommandBufferGLES30.h"

#include <algorithm>

#include "graphics_device/RenderLib/GLES2/GLFunctions.h"
#include "graphics_device/RenderLib/GLES2/internal/GLESTables.h"
#include "graphics_device/RenderLib/GLES30/ContextGLES30.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"

namespace LustrinEngine {
namespace {

// Texture target of a GLES3 sampler kind, 0 for kinds that bind nothing.
unsigned samplerTarget(int kind) {
    switch (kind) {
        case 101: case 112: case 123: case 134: return GL_TEXTURE_2D;
        case 102: case 113: case 124: return GL_TEXTURE_3D;
        case 103: case 114: case 125: case 135: return GL_TEXTURE_CUBE_MAP;
        case 108: case 119: case 130: case 138: return GL_TEXTURE_2D_ARRAY;
        default: return 0;
    }
}

}  // namespace

CommandBufferGLES30::~CommandBufferGLES30() = default;

void CommandBufferGLES30::logger_glUniformMatrix2x3fv(int l, int n, unsigned char t, const float* v) {
    recordMatrix(CMD_UNIFORM_MATRIX2X3FV, l, n, t, v, 24);
}
void CommandBufferGLES30::logger_glUniformMatrix3x2fv(int l, int n, unsigned char t, const float* v) {
    recordMatrix(CMD_UNIFORM_MATRIX3X2FV, l, n, t, v, 24);
}
void CommandBufferGLES30::logger_glUniformMatrix2x4fv(int l, int n, unsigned char t, const float* v) {
    recordMatrix(CMD_UNIFORM_MATRIX2X4FV, l, n, t, v, 32);
}
void CommandBufferGLES30::logger_glUniformMatrix4x2fv(int l, int n, unsigned char t, const float* v) {
    recordMatrix(CMD_UNIFORM_MATRIX4X2FV, l, n, t, v, 32);
}
void CommandBufferGLES30::logger_glUniformMatrix3x4fv(int l, int n, unsigned char t, const float* v) {
    recordMatrix(CMD_UNIFORM_MATRIX3X4FV, l, n, t, v, 48);
}
void CommandBufferGLES30::logger_glUniformMatrix4x3fv(int l, int n, unsigned char t, const float* v) {
    recordMatrix(CMD_UNIFORM_MATRIX4X3FV, l, n, t, v, 48);
}
void CommandBufferGLES30::logger_glBlitFramebuffer(int sx0, int sy0, int sx1, int sy1, int dx0, int dy0, int dx1,
                                                   int dy1, unsigned mask, unsigned filter) {
    record(CMD_BLIT_FRAMEBUFFER, int32_t(sx0), int32_t(sy0), int32_t(sx1), int32_t(sy1), int32_t(dx0), int32_t(dy0),
           int32_t(dx1), int32_t(dy1), uint32_t(mask), uint32_t(filter));
}
void CommandBufferGLES30::logger_glBindVertexArray(unsigned array) { record(CMD_BIND_VERTEX_ARRAY, uint32_t(array)); }
void CommandBufferGLES30::logger_glBindBufferRange(unsigned target, unsigned index, unsigned buffer, int64_t offset,
                                                   int64_t size) {
    record(CMD_BIND_BUFFER_RANGE, uint32_t(target), uint32_t(index), uint32_t(buffer), int64_t(offset), int64_t(size));
}
void CommandBufferGLES30::logger_glBindBufferBase(unsigned target, unsigned index, unsigned buffer) {
    record(CMD_BIND_BUFFER_BASE, uint32_t(target), uint32_t(index), uint32_t(buffer));
}
void CommandBufferGLES30::logger_glVertexAttribIPointer(unsigned index, int size, unsigned type, int stride,
                                                        uint64_t offset) {
    record(CMD_VERTEX_ATTRIB_IPOINTER, uint32_t(index), int32_t(size), uint32_t(type), int32_t(stride), offset);
}
void CommandBufferGLES30::logger_glUniform1uiv(int l, int n, const unsigned* v) { recordUniform(CMD_UNIFORM1UIV, l, n, v, 4); }
void CommandBufferGLES30::logger_glUniform2uiv(int l, int n, const unsigned* v) { recordUniform(CMD_UNIFORM2UIV, l, n, v, 8); }
void CommandBufferGLES30::logger_glUniform3uiv(int l, int n, const unsigned* v) { recordUniform(CMD_UNIFORM3UIV, l, n, v, 12); }
void CommandBufferGLES30::logger_glUniform4uiv(int l, int n, const unsigned* v) { recordUniform(CMD_UNIFORM4UIV, l, n, v, 16); }
void CommandBufferGLES30::logger_glDrawArraysInstanced(unsigned mode, int first, int count, int instances) {
    record(CMD_DRAW_ARRAYS_INSTANCED, uint32_t(mode), int32_t(first), int32_t(count), int32_t(instances));
}
void CommandBufferGLES30::logger_glDrawElementsInstanced(unsigned mode, int count, unsigned type, uint64_t offset,
                                                         int instances) {
    record(CMD_DRAW_ELEMENTS_INSTANCED, uint32_t(mode), int32_t(count), uint32_t(type), offset, int32_t(instances));
}
void CommandBufferGLES30::logger_glBindSampler(unsigned unit, unsigned sampler) {
    record(CMD_BIND_SAMPLER, uint32_t(unit), uint32_t(sampler));
}
void CommandBufferGLES30::logger_glVertexAttribDivisor(unsigned index, unsigned divisor) {
    record(CMD_VERTEX_ATTRIB_DIVISOR, uint32_t(index), uint32_t(divisor));
}
void CommandBufferGLES30::logger_glDrawBuffers(int n, const unsigned* buffers) {
    const int count = buffers ? std::max(n, 0) : 0;
    alloc(8 + 4 * count);
    put(uint32_t(CMD_DRAW_BUFFERS));
    put(int32_t(count));
    for (int i = 0; i < count; ++i) put(uint32_t(buffers[i]));
}
void CommandBufferGLES30::logger_glReadBuffer(unsigned mode) { record(CMD_READ_BUFFER, uint32_t(mode)); }

int CommandBufferGLES30::playOperation(unsigned code) {
    if (CommandBufferGLES2::playOperation(code)) return 1;
    const GLFunctions& gl = glf();
    // A GLES2 cache has no slots for these bindings: they then go to GL uncached.
    auto* c = dynamic_cast<ContextGLES30*>(context);
    auto u = [this] { return get<uint32_t>(); };
    auto i = [this] { return get<int32_t>(); };
    switch (code) {
        case CMD_UNIFORM_MATRIX2X3FV: case CMD_UNIFORM_MATRIX3X2FV: case CMD_UNIFORM_MATRIX2X4FV:
        case CMD_UNIFORM_MATRIX4X2FV: case CMD_UNIFORM_MATRIX3X4FV: case CMD_UNIFORM_MATRIX4X3FV: {
            static const int kFloats[] = {6, 6, 8, 8, 12, 12};
            const int k = static_cast<int>(code - CMD_UNIFORM_MATRIX2X3FV);
            const int32_t loc = i(), n = i();
            const unsigned char t = static_cast<unsigned char>(u());
            const auto* v = reinterpret_cast<const GLfloat*>(take(static_cast<size_t>(std::max(n, 0)) * kFloats[k] * 4));
            decltype(gl.glUniformMatrix2x3fv) fns[] = {gl.glUniformMatrix2x3fv, gl.glUniformMatrix3x2fv,
                                                       gl.glUniformMatrix2x4fv, gl.glUniformMatrix4x2fv,
                                                       gl.glUniformMatrix3x4fv, gl.glUniformMatrix4x3fv};
            fns[k](loc, n, t, v);
            return 1;
        }
        case CMD_BLIT_FRAMEBUFFER: {
            int32_t v[8];
            for (int32_t& x : v) x = i();
            const uint32_t mask = u(), filter = u();
            gl.glBlitFramebuffer(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], mask, filter);
            return 1;
        }
        case CMD_BIND_VERTEX_ARRAY: {
            const uint32_t array = u();
            if (c)
                c->setVertexArray(array);
            else
                gl.glBindVertexArray(array);
            return 1;
        }
        case CMD_BIND_BUFFER_RANGE: {
            const uint32_t target = u(), index = u(), buffer = u();
            const int64_t offset = get<int64_t>(), size = get<int64_t>();
            if (c)
                c->stub_glBindBufferRange(target, index, buffer, offset, size);
            else
                gl.glBindBufferRange(target, index, buffer, offset, size);
            return 1;
        }
        case CMD_BIND_BUFFER_BASE: {
            const uint32_t target = u(), index = u(), buffer = u();
            if (c)
                c->stub_glBindBufferBase(target, index, buffer);
            else
                gl.glBindBufferBase(target, index, buffer);
            return 1;
        }
        case CMD_VERTEX_ATTRIB_IPOINTER: {
            const uint32_t index = u();
            const int32_t size = i();
            const uint32_t type = u();
            const int32_t stride = i();
            const uint64_t offset = get<uint64_t>();
            gl.glVertexAttribIPointer(index, size, type, stride, reinterpret_cast<const void*>(offset));
            return 1;
        }
        case CMD_UNIFORM1UIV: case CMD_UNIFORM2UIV: case CMD_UNIFORM3UIV: case CMD_UNIFORM4UIV: {
            const int comps = 1 + static_cast<int>(code - CMD_UNIFORM1UIV);
            const int32_t loc = i(), n = i();
            const auto* v = reinterpret_cast<const GLuint*>(take(static_cast<size_t>(std::max(n, 0)) * comps * 4));
            decltype(gl.glUniform1uiv) fns[] = {gl.glUniform1uiv, gl.glUniform2uiv, gl.glUniform3uiv, gl.glUniform4uiv};
            fns[comps - 1](loc, n, v);
            return 1;
        }
        case CMD_DRAW_ARRAYS_INSTANCED: {
            const uint32_t mode = u();
            const int32_t first = i(), count = i(), instances = i();
            gl.glDrawArraysInstanced(mode, first, count, instances);
            return 1;
        }
        case CMD_DRAW_ELEMENTS_INSTANCED: {
            const uint32_t mode = u();
            const int32_t count = i();
            const uint32_t type = u();
            const uint64_t offset = get<uint64_t>();
            const int32_t instances = i();
            gl.glDrawElementsInstanced(mode, count, type, reinterpret_cast<const void*>(offset), instances);
            return 1;
        }
        case CMD_BIND_SAMPLER: { const uint32_t unit = u(), sampler = u(); gl.glBindSampler(unit, sampler); return 1; }
        case CMD_VERTEX_ATTRIB_DIVISOR: { const uint32_t index = u(), divisor = u(); gl.glVertexAttribDivisor(index, divisor); return 1; }
        case CMD_DRAW_BUFFERS: {
            const int32_t n = i();
            std::vector<GLenum> buffers(static_cast<size_t>(std::max(n, 0)));
            for (GLenum& b : buffers) b = u();
            gl.glDrawBuffers(n, buffers.data());
            return 1;
        }
        case CMD_READ_BUFFER: gl.glReadBuffer(u()); return 1;
        default: return 0;
    }
}

void CommandBufferGLES30::appendUniformCommand(uniform_info* info, uniform_data* data) {
    data->changed = 0;
    const int kind = static_cast<int>(info->type);
    if (kind > 99) {
        const unsigned target = samplerTarget(kind);
        if (!target || !data->values) return;
        const auto* textures = static_cast<const DeviceTexture*>(data->values);
        const int n = gles::samplerElements(*info, *data);
        for (int e = 0; e < n; ++e) {
            const unsigned unit = static_cast<unsigned>(info->units[e]);
            const std::optional<GL::Texture> t = GL::describe(textures[e].texture);
            logger_glBindSampledTexture(unit, target, t ? t->name : 0);
            logger_glBindSampler(unit, t ? t->sampler : 0);
        }
        return;
    }
    // Uniforms inside a block take their values from the bound buffer.
    if (info->blockIndex != -1 || !data->values) return;
    const int loc = info->location, n = data->count;
    const auto* f = static_cast<const float*>(data->values);
    const auto* ui = static_cast<const unsigned*>(data->values);
    switch (info->type) {
        case SymbolType::Uint: logger_glUniform1uiv(loc, n, ui); return;
        case SymbolType::Uint2: logger_glUniform2uiv(loc, n, ui); return;
        case SymbolType::Uint3: logger_glUniform3uiv(loc, n, ui); return;
        case SymbolType::Uint4: logger_glUniform4uiv(loc, n, ui); return;
        case SymbolType::Float2x3: logger_glUniformMatrix2x3fv(loc, n, 0, f); return;
        case SymbolType::Float3x2: logger_glUniformMatrix3x2fv(loc, n, 0, f); return;
        case SymbolType::Float2x4: logger_glUniformMatrix2x4fv(loc, n, 0, f); return;
        case SymbolType::Float4x2: logger_glUniformMatrix4x2fv(loc, n, 0, f); return;
        case SymbolType::Float3x4: logger_glUniformMatrix3x4fv(loc, n, 0, f); return;
        case SymbolType::Float4x3: logger_glUniformMatrix4x3fv(loc, n, 0, f); return;
        default: gles::recordValueUniform(*this, info->type, loc, n, data->values); return;
    }
}

void CommandBufferGLES30::buildRenderStateCommands(const PipelineRenderState* state) { recordRenderState(state, true); }

void CommandBufferGLES30::buildBufferBinding(PassGLES2* pass) {
    auto* pass3 = dynamic_cast<PassGLES30*>(pass);
    if (!pass3) return;
    for (size_t i = 0; i < pass3->blockBuffers.size(); ++i) {
        const handle_DeviceBuffer_t* handle = pass3->blockBuffers[i];
        if (!handle) continue;
        const GL::Buffer& b = *GL::bufferOf(handle);
        if (b.usage == BufferUsage::Dynamic)
            logger_glBindBufferRange(GL_UNIFORM_BUFFER, static_cast<unsigned>(i), b.name,
                                     static_cast<int64_t>(b.copyIndex) * b.alignedCopySize, b.size);
        else
            logger_glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<unsigned>(i), b.name);
    }
}

void CommandBufferGLES30::buildVertexArray(PassGLES2* pass, const GeometryDesc& geometry) {
    // Pointers, divisors and the element buffer go into array 0, not the host's array object.
    logger_glBindVertexArray(0);
    recordVertexArray(pass, geometry, true);
}

void CommandBufferGLES30::buildDraw(const GeometryDesc& geometry, int indexByteOffset) {
    if (geometry.instanceCount <= 0) {
        CommandBufferGLES2::buildDraw(geometry, indexByteOffset);
        return;
    }
    const int mode = static_cast<int>(geometry.primitive);
    if (mode < 0 || mode > 6) return;
    if (geometry.indexType == LTGDataType::Invalid) {
        logger_glDrawArraysInstanced(mode, geometry.vertexStart, geometry.vertexCount, geometry.instanceCount);
        return;
    }
    logger_glDrawElementsInstanced(mode, geometry.indexCount, IndexDataTypeMap(geometry.indexType),
                                   static_cast<uint64_t>(geometry.indexOffset) + static_cast<uint64_t>(indexByteOffset),
                                   geometry.instanceCount);
}

void CommandBufferGLES30::buildDrawWireframe(const GeometryDesc&, int) {}

}  // namespace LustrinEngine
