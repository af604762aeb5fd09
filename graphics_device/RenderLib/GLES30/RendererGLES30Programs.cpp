// The GLES3 renderer's programs with uniform blocks, passes with block
// buffers, kind-200 properties and the draw's rebuild rules.

#include <algorithm>
#include <mutex>

#include "graphics_device/RenderLib/GLES2/EntityGLES.h"
#include "graphics_device/RenderLib/GLES2/GLES2Objects.h"
#include "graphics_device/RenderLib/GLES30/CommandBufferGLES30.h"
#include "graphics_device/RenderLib/GLES30/RendererGLES30.h"
#include "graphics_device/RenderLib/GLES30/SymbolGLES30.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "graphics_device/RenderLib/RendererDevice/DeviceProperty.h"

namespace LustrinEngine {

namespace {

constexpr int kDirtyIndexBuffer = 0x08;
constexpr int kDirtyBlockBuffer = 0x10;
constexpr int kDirtyUniformBuffer = 0x20;
constexpr int kDirtyGeometryAgain = 0x100;
constexpr int kGeometryRebuild =
    PassGLES2::kDirtyGeometry | kDirtyIndexBuffer | kDirtyBlockBuffer | kDirtyUniformBuffer | kDirtyGeometryAgain;

}  // namespace

SymbolGLES2* RendererGLES30::createPipelineInternal(GLuint program, const VertexAttribMapWrap& attribs,
                                                    const SamplerFlipMap& flips) {
    auto* symbol = new SymbolGLES30();
    initPipeline(symbol, program, attribs, flips);
    const GLsizei uniformCount = static_cast<GLsizei>(symbol->uniforms.size());
    if (uniformCount > 0) {
        std::vector<GLuint> indices(static_cast<size_t>(uniformCount));
        for (GLsizei i = 0; i < uniformCount; ++i) indices[i] = static_cast<GLuint>(i);
        std::vector<GLint> blockIndices(static_cast<size_t>(uniformCount), -1);
        glGetActiveUniformsiv(program, uniformCount, indices.data(), GL_UNIFORM_BLOCK_INDEX, blockIndices.data());
        for (GLsizei i = 0; i < uniformCount; ++i) symbol->uniforms[i].blockIndex = blockIndices[i];
    }
    GLint blockCount = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blockCount);
    symbol->blockCount = std::max(blockCount, 0);
    symbol->blockSizes.assign(static_cast<size_t>(symbol->blockCount), 0);
    symbol->blocks.max_load_factor(1.0f);
    for (GLint i = 0; i < blockCount; ++i) {
        glUniformBlockBinding(program, static_cast<GLuint>(i), static_cast<GLuint>(i));
        // Names are read whole, however long.
        GLint length = 0;
        glGetActiveUniformBlockiv(program, static_cast<GLuint>(i), GL_UNIFORM_BLOCK_NAME_LENGTH, &length);
        std::vector<char> name(static_cast<size_t>(std::max(length, 1)) + 1, '\0');
        glGetActiveUniformBlockName(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), nullptr,
                                    name.data());
        symbol->blocks[name.data()] = i;
        glGetActiveUniformBlockiv(program, static_cast<GLuint>(i), GL_UNIFORM_BLOCK_DATA_SIZE, &symbol->blockSizes[i]);
    }
    return symbol;
}

PassGLES2* RendererGLES30::createPass() { return new PassGLES30(); }

void RendererGLES30::initPass(PassGLES2* pass, SymbolGLES2* symbol) {
    RendererGLES2::initPass(pass, symbol);
    if (auto* pass3 = dynamic_cast<PassGLES30*>(pass)) {
        const auto* symbol3 = dynamic_cast<const SymbolGLES30*>(symbol);
        pass3->blockBuffers.assign(symbol3 ? static_cast<size_t>(symbol3->blockCount) : 0, nullptr);
    }
}

void RendererGLES30::initPass(PassGLES2* pass, GeometryDesc* geometry) {
    pass->geometry = geometry;
    pass->dirty.fetch_or(PassGLES2::kDirtyGeometry);
}

void RendererGLES30::deinitPassSymbol(PassGLES2* pass) {
    if (auto* pass3 = dynamic_cast<PassGLES30*>(pass)) {
        for (handle_DeviceBuffer_t* handle : pass3->blockBuffers) {
            auto* buffer = reinterpret_cast<GL::Buffer*>(handle);
            if (buffer && m_buffers.count(buffer)) buffer->users.erase(pass);
        }
        pass3->blockBuffers.clear();
    }
    RendererGLES2::deinitPassSymbol(pass);
}

void RendererGLES30::deinitPassGeometry(PassGLES2*) {}

bool RendererGLES30::apply(PassGLES2* pass, const DeviceProperty& property) {
    if (RendererGLES2::apply(pass, property)) return true;
    if (property.type != SymbolType::Buffer) return false;
    if (!property.data) return true;  // no value: nothing to bind
    auto* pass3 = dynamic_cast<PassGLES30*>(pass);
    const auto* symbol = pass ? dynamic_cast<const SymbolGLES30*>(pass->symbol) : nullptr;
    if (!pass3 || !symbol || !property.name) return true;
    const auto it = symbol->blocks.find(property.name);
    if (it == symbol->blocks.end() || static_cast<size_t>(it->second) >= pass3->blockBuffers.size()) return true;
    auto* buffer = static_cast<GL::Buffer*>(property.data);
    if (!m_buffers.count(buffer) || buffer->target != GL_UNIFORM_BUFFER) {
        LGFX_LOGE("RendererDevice: property %s does not hold a uniform buffer of this device", property.name);
        return true;
    }
    handle_DeviceBuffer_t*& slot = pass3->blockBuffers[it->second];
    if (auto* previous = reinterpret_cast<GL::Buffer*>(slot); previous && previous != buffer) {
        // The pass stops reading the previous buffer unless another block still holds it.
        const auto held = std::count(pass3->blockBuffers.begin(), pass3->blockBuffers.end(), slot);
        if (held == 1 && m_buffers.count(previous)) previous->users.erase(pass);
    }
    slot = reinterpret_cast<handle_DeviceBuffer_t*>(buffer);
    buffer->users.insert(pass);
    pass->dirty.fetch_or(kDirtyBlockBuffer);
    return true;
}

void RendererGLES30::destroyBuffer(handle_DeviceBuffer_t* handle) {
    auto* buffer = reinterpret_cast<GL::Buffer*>(handle);
    if (!m_buffers.count(buffer)) return;
    for (PassGLES2* pass : buffer->users) {
        if (auto* pass3 = dynamic_cast<PassGLES30*>(pass)) {
            for (handle_DeviceBuffer_t*& slot : pass3->blockBuffers)
                if (slot == handle) slot = nullptr;
            pass->dirty.fetch_or(kDirtyBlockBuffer);
        }
    }
    buffer->users.clear();
    RendererGLES2::destroyBuffer(handle);
}

void RendererGLES30::draw(handle_RenderEntity_t* handle, handle_DeviceSequence_t* sequenceHandle) {
    GL::Sequence* sequence = nullptr;
    PassGLES2* pass = passToDraw(handle, sequenceHandle, sequence);
    if (!pass) return;
    const int dirty = pass->dirty.exchange(0);
    rebuildPassCommands(pass, dirty, kGeometryRebuild);
    // A new geometry is built once more on the next draw.
    if (dirty & PassGLES2::kDirtyGeometry) pass->dirty.fetch_or(kDirtyGeometryAgain);
    appendPassCommands(*pass, *sequence);
    markCopiesRead(*pass, sequence->fence);
    updateFence(pass, sequence->fence.get());
}

}  // namespace LustrinEngine
