// The GLES3 renderer's buffers (every buffer kind, aligned copy sizes,
// mapping, copy index changes) and fences.

#include <algorithm>

#include "graphics_device/RenderLib/GLES2/GLFunctions.h"
#include "graphics_device/RenderLib/GLES30/CommandBufferGLES30.h"
#include "graphics_device/RenderLib/GLES30/FenceGLES30.h"
#include "graphics_device/RenderLib/GLES30/RendererGLES30.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"

namespace LustrinEngine {

namespace {

GLenum targetOf(BufferType type) {
    switch (type) {
        case BufferType::Vertex: return GL_ARRAY_BUFFER;
        case BufferType::Index: return GL_ELEMENT_ARRAY_BUFFER;
        case BufferType::PixelPack: return GL_PIXEL_PACK_BUFFER;
        case BufferType::PixelUnpack: return GL_PIXEL_UNPACK_BUFFER;
        case BufferType::TransformFeedback: return GL_TRANSFORM_FEEDBACK_BUFFER;
        case BufferType::Uniform: return GL_UNIFORM_BUFFER;
    }
    return 0;
}

GLenum usageOf(BufferUsage usage) { return usage == BufferUsage::Dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW; }

int64_t roundUp(int64_t size, int64_t unit) { return unit > 0 ? (size + unit - 1) / unit * unit : size; }

// A write GL may still have pending: no fence follows it, so the next map of
// the copy lets GL synchronise (an unsynchronised map could be overwritten by it).
void markWritten(GL::Buffer& buffer, int copy) {
    if (buffer.fences.size() <= static_cast<size_t>(copy)) buffer.fences.resize(static_cast<size_t>(copy) + 1);
    buffer.fences[static_cast<size_t>(copy)].reset();
    buffer.usedCopies |= 1u << copy;
}

}  // namespace

handle_DeviceBuffer_t* RendererGLES30::createBuffer(BufferType type, BufferUsage usage, int size, const void* data,
                                                    const char*) {
    const GLenum target = targetOf(type);
    if (!target) {
        LGFX_LOGE("createBuffer(): buffer type %d does not exist", static_cast<int>(type));
        return nullptr;
    }
    if (size < 0) {
        LGFX_LOGE("createBuffer(): negative size %d", size);
        return nullptr;
    }
    auto* buffer = new GL::Buffer();
    buffer->target = target;
    buffer->usage = usage;
    buffer->size = size;
    buffer->copyCount = 1;
    buffer->fences.resize(1);
    if (target == GL_ARRAY_BUFFER || target == GL_ELEMENT_ARRAY_BUFFER)
        buffer->alignedCopySize = roundUp(size, m_vertexBufferAlignment);
    else if (target == GL_UNIFORM_BUFFER)
        buffer->alignedCopySize = roundUp(size, m_uniformBufferAlignment);
    glGenBuffers(1, &buffer->name);
    glBindBuffer(target, buffer->name);
    glBufferData(target, size, data, usageOf(usage));
    glBindBuffer(target, 0);
    if (data) markWritten(*buffer, 0);
    if (m_buffers.insert(buffer).second) m_bufferBytes += buffer->size;
    return reinterpret_cast<handle_DeviceBuffer_t*>(buffer);
}

void RendererGLES30::renewBuffer(handle_DeviceBuffer_t* handle, int size, const void* data) {
    auto* buffer = reinterpret_cast<GL::Buffer*>(handle);
    if (!m_buffers.count(buffer)) return;
    if (size < 0) {
        LGFX_LOGE("renewBuffer(): negative size %d", size);
        return;
    }
    glBindBuffer(buffer->target, buffer->name);
    glBufferData(buffer->target, size, data, usageOf(buffer->usage));
    glBindBuffer(buffer->target, 0);
    m_bufferBytes += size - buffer->size;
    buffer->size = size;
    buffer->mapped = nullptr;  // reallocation ends any map
    // New storage: no work reads it yet.
    buffer->usedCopies = 0;
    for (auto& fence : buffer->fences) fence.reset();
    if (data) markWritten(*buffer, 0);
}

void RendererGLES30::updateBuffer(handle_DeviceBuffer_t* handle, int offset, int size, const void* data) {
    auto* buffer = reinterpret_cast<GL::Buffer*>(handle);
    if (!m_buffers.count(buffer)) return;
    if (offset < 0 || size < 0 || int64_t(offset) + size > buffer->size) {
        LGFX_LOGE("updateBuffer(): range %d+%d outside the buffer's %lld bytes", offset, size,
                  static_cast<long long>(buffer->size));
        return;
    }
    // GL orders a sub-data write after the work that reads the copy; only a
    // ring needs the next free copy picked.
    if (buffer->copyCount > 1) checkFence(buffer);
    glBindBuffer(buffer->target, buffer->name);
    glBufferSubData(buffer->target, offset + buffer->alignedCopySize * buffer->nextCopyIndex, size, data);
    glBindBuffer(buffer->target, 0);
    markWritten(*buffer, buffer->nextCopyIndex);
}

void* RendererGLES30::mapBuffer(handle_DeviceBuffer_t* handle) {
    auto* buffer = reinterpret_cast<GL::Buffer*>(handle);
    if (!m_buffers.count(buffer) || buffer->size <= 0) return nullptr;
    const bool free = checkFence(buffer);
    glBindBuffer(buffer->target, buffer->name);
    buffer->mapped = glMapBufferRange(buffer->target, buffer->nextCopyIndex * buffer->alignedCopySize, buffer->size,
                                      GL_MAP_WRITE_BIT | (free ? GL_MAP_UNSYNCHRONIZED_BIT : 0));
    glBindBuffer(buffer->target, 0);
    return buffer->mapped;
}

void RendererGLES30::unmapBuffer(handle_DeviceBuffer_t* handle) {
    auto* buffer = reinterpret_cast<GL::Buffer*>(handle);
    if (!m_buffers.count(buffer) || !buffer->mapped) return;
    glBindBuffer(buffer->target, buffer->name);
    glUnmapBuffer(buffer->target);
    glBindBuffer(buffer->target, 0);
    buffer->mapped = nullptr;
}

void RendererGLES30::updateIndex(GL::Buffer* buffer) {
    if (!m_buffers.count(buffer)) return;
    buffer->copyIndex = buffer->nextCopyIndex;
    int flag = 0;
    switch (buffer->target) {
        case GL_UNIFORM_BUFFER: flag = 0x20; break;
        case GL_ELEMENT_ARRAY_BUFFER: flag = 0x8; break;
        case GL_ARRAY_BUFFER: flag = 0x4; break;
        default: return;
    }
    for (PassGLES2* pass : buffer->users) pass->dirty.fetch_or(flag);
}

bool RendererGLES30::checkFence(GL::Buffer* buffer) {
    if (!m_buffers.count(buffer)) return false;
    const int count = std::max(buffer->copyCount, 1);
    if (buffer->fences.size() < static_cast<size_t>(count)) buffer->fences.resize(static_cast<size_t>(count));
    const auto read = [buffer](int copy) { return (buffer->usedCopies >> copy & 1u) != 0; };
    if (count > 1 && read(buffer->copyIndex)) buffer->nextCopyIndex = (buffer->copyIndex + 1) % count;
    const int copy = buffer->nextCopyIndex;
    if (!read(copy)) return true;
    std::shared_ptr<GL::Fence>& fence = buffer->fences[static_cast<size_t>(copy)];
    // Without a fence (fences disabled, or a write since) nothing tells when
    // GL is done; an unplaced one follows work GL has not received yet.
    if (!fence || !fence->placed()) return false;
    fence->wait();
    fence.reset();
    buffer->usedCopies &= ~(1u << copy);
    return true;
}

void RendererGLES30::markCopiesRead(const PassGLES2& pass, const std::shared_ptr<GL::Fence>& fence) {
    auto mark = [&](handle_DeviceBuffer_t* handle) {
        auto* buffer = reinterpret_cast<GL::Buffer*>(handle);
        if (!buffer || !m_buffers.count(buffer)) return;
        const int copy = buffer->copyIndex;
        if (buffer->fences.size() <= static_cast<size_t>(copy)) buffer->fences.resize(static_cast<size_t>(copy) + 1);
        buffer->fences[static_cast<size_t>(copy)] = fence;
        buffer->usedCopies |= 1u << copy;
    };
    if (const auto* pass3 = dynamic_cast<const PassGLES30*>(&pass))
        for (handle_DeviceBuffer_t* handle : pass3->blockBuffers) mark(handle);
    if (const GeometryDesc* geometry = pass.geometry) {
        for (const GeometryDesc::Buffer& vertices : geometry->buffers) mark(vertices.buffer);
        mark(geometry->indexBuffer);
    }
}

// ---------------------------------------------------------------- fences

std::shared_ptr<GL::Fence> RendererGLES30::makeSharedFence() { return std::make_shared<GL::FenceGLES30>(); }

GL::Fence* RendererGLES30::createFence() { return new GL::FenceGLES30(); }

}  // namespace LustrinEngine
