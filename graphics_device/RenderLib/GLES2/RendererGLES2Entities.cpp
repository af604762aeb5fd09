// Entities of the GLES2 device: a pass holding a pipeline, a render state, a
// geometry and the values of the pipeline's uniforms, and the draw that
// appends its pre-recorded commands to a sequence.  Properties may arrive on
// one thread while another draws: the dirty bits are atomic and the append is
// under the sequence's lock.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "graphics_device/RenderLib/GLES2/CommandBufferGLES2.h"
#include "graphics_device/RenderLib/GLES2/EntityGLES.h"
#include "graphics_device/RenderLib/GLES2/GLES2Objects.h"
#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"
#include "graphics_device/RenderLib/GLES2/SymbolTypes.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"

namespace LustrinEngine {

namespace {

// Uniform values are zeroed blocks owned by the pass.
void* allocValues(size_t bytes) { return std::calloc(bytes, 1); }
void freeValues(uniform_data& data) {
    std::free(const_cast<void*>(data.values));
    data.values = nullptr;
}

}  // namespace

handle_RenderEntity_t* RendererGLES2::createEntity(const GeometryDesc* geometry, handle_RenderPipeline_t* pipeline,
                                                   SharePtr<PipelineRenderState> state, const char* name) {
    SymbolGLES2* symbol = symbolOf(pipeline);
    if (!symbol || !m_pipelines.count(symbol)) {
        LGFX_LOGE("RendererDevice: createEntity() with a pipeline of another device or none");
        return nullptr;
    }
    auto* entity = new EntityGLES();
    entity->pass = createPass();
    initPass(entity->pass, symbol);
    initPass(entity->pass, state);
    initPass(entity->pass, const_cast<GeometryDesc*>(geometry));
    if (name) entity->label = name;
    m_entities.insert(entity);
    return reinterpret_cast<handle_RenderEntity_t*>(entity);
}

PassGLES2* RendererGLES2::createPass() { return new PassGLES2(); }

void RendererGLES2::initPass(PassGLES2* pass, SymbolGLES2* symbol) {
    pass->symbol = symbol;
    pass->dirty |= PassGLES2::kDirtyUniformLayout | PassGLES2::kDirtyGeometry | PassGLES2::kDirtyNewSymbol;
    pass->uniformCommands = createCommandBuffer();
    pass->stateCommands = createCommandBuffer();
    pass->geometryCommands = createCommandBuffer();
    pass->uniforms.assign(symbol ? symbol->uniforms.size() : 0, uniform_data());
    pass->uniformEnd = 0;
    // A pipeline replaced on a live entity keeps its render state: the fresh
    // buffer is recorded again from the stored state.
    if (pass->stateRef || pass->state) pass->stateCommands->buildRenderStateCommands(pass->state);
}

void RendererGLES2::initPass(PassGLES2* pass, SharePtr<PipelineRenderState> state) {
    pass->stateRef = state;
    pass->state = state.get();
    if (!pass->stateCommands) return;
    pass->stateCommands->reset();
    pass->stateCommands->buildRenderStateCommands(pass->state);
}

void RendererGLES2::initPass(PassGLES2* pass, GeometryDesc* geometry) {
    pass->geometry = geometry;
    pass->dirty |= PassGLES2::kDirtyGeometry;
}

void RendererGLES2::deinitPassSymbol(PassGLES2* pass) {
    for (uniform_data& data : pass->uniforms) freeValues(data);
    pass->uniforms.clear();
    delete pass->uniformCommands;
    delete pass->stateCommands;
    delete pass->geometryCommands;
    pass->uniformCommands = pass->stateCommands = pass->geometryCommands = nullptr;
}

void RendererGLES2::deinitPassGeometry(PassGLES2*) {}

void RendererGLES2::apply(handle_RenderEntity_t* handle, PipelineRenderState* state) {
    EntityGLES* entity = entityOf(handle);
    if (!entity || !m_entities.count(entity)) return;
    initPass(entity->pass, SharePtr<PipelineRenderState>(state));
}

void RendererGLES2::apply(handle_RenderEntity_t* handle, GeometryDesc* geometry) {
    EntityGLES* entity = entityOf(handle);
    if (!entity || !m_entities.count(entity)) return;
    deinitPassGeometry(entity->pass);
    initPass(entity->pass, geometry);
}

void RendererGLES2::apply(handle_RenderEntity_t* handle, handle_RenderPipeline_t* pipeline) {
    EntityGLES* entity = entityOf(handle);
    SymbolGLES2* symbol = symbolOf(pipeline);
    if (!entity || !m_entities.count(entity) || !symbol || !m_pipelines.count(symbol)) return;
    deinitPassSymbol(entity->pass);
    initPass(entity->pass, symbol);
}

void RendererGLES2::apply(handle_RenderEntity_t* handle, const DeviceProperty* properties, int count) {
    EntityGLES* entity = entityOf(handle);
    if (!entity || !m_entities.count(entity) || !properties || count < 0) return;
    for (int i = 0; i < count; ++i) apply(entity->pass, properties[i]);
}

void RendererGLES2::apply(handle_RenderEntity_t* handle, const PropertiesByName& properties) {
    EntityGLES* entity = entityOf(handle);
    if (!entity || !m_entities.count(entity)) return;
    for (const auto& entry : properties)
        if (entry.second) apply(entity->pass, *entry.second);
}

void RendererGLES2::apply(handle_RenderEntity_t* handle, const PropertiesById& properties) {
    EntityGLES* entity = entityOf(handle);
    if (!entity || !m_entities.count(entity)) return;
    for (const auto& entry : properties)
        if (entry.second) apply(entity->pass, *entry.second);
}

bool RendererGLES2::apply(PassGLES2* pass, const DeviceProperty& property) {
    if (static_cast<int>(property.type) >= 200) return false;
    const SymbolGLES2* symbol = pass->symbol;
    if (!symbol) return true;
    int index = -1;
    if (property.id >= 0) {
        if (static_cast<size_t>(property.id) < symbol->propertyUniforms.size())
            index = symbol->propertyUniforms[property.id];
    } else if (property.name) {
        const auto it = symbol->uniformIndex.find(property.name);
        if (it != symbol->uniformIndex.end()) index = it->second;
    }
    if (index < 0 || static_cast<size_t>(index) >= pass->uniforms.size()) return true;
    const uniform_info& info = symbol->uniforms[index];
    uniform_data& data = pass->uniforms[index];
    if (info.blockIndex != -1) return true;
    if (baseSymbolType(info.type) != baseSymbolType(property.type)) {
        LGFX_LOGE("RendererDevice: Property base symbol type does not match!\n");
        return true;
    }
    if (!property.data || property.count <= 0) return true;
    const int count = std::min(property.count, info.count);
    if (count != data.count) {
        data.count = count;
        pass->dirty |= PassGLES2::kDirtyUniformLayout;
    }
    if (isSamplerSymbol(info.type)) return apply(pass, info, data, property);

    const int propertySize = DeviceProperty::bytesPerElement(property.type);
    if (propertySize <= 0 || info.elementSize <= 0) return true;
    if (!data.values) {
        data.values = allocValues(static_cast<size_t>(info.elementSize) * info.count);
        pass->dirty |= PassGLES2::kDirtyUniformLayout;
    }
    auto* out = static_cast<uint8_t*>(const_cast<void*>(data.values));
    const auto* in = static_cast<const uint8_t*>(property.data);
    if (symbolDimension(info.type) == symbolDimension(property.type) && propertySize == info.elementSize) {
        std::memcpy(out, in, static_cast<size_t>(count) * info.elementSize);
    } else {
        const int bytes = std::min(info.elementSize, propertySize);
        for (int e = 0; e < count; ++e)
            std::memcpy(out + static_cast<size_t>(e) * info.elementSize, in + static_cast<size_t>(e) * propertySize,
                        static_cast<size_t>(bytes));
    }
    data.changed = 1;
    pass->dirty |= PassGLES2::kDirtyUniformValues;
    return true;
}

bool RendererGLES2::apply(PassGLES2* pass, const uniform_info& info, uniform_data& data,
                          const DeviceProperty& property) {
    if (DeviceProperty::bytesPerElement(property.type) != static_cast<int>(sizeof(DeviceTexture))) return true;
    if (!data.values) {
        data.values = allocValues(sizeof(DeviceTexture) * static_cast<size_t>(info.count));
        pass->dirty |= PassGLES2::kDirtyUniformLayout;
    }
    std::memcpy(const_cast<void*>(data.values), property.data, sizeof(DeviceTexture) * static_cast<size_t>(data.count));
    data.changed = 1;
    pass->dirty |= PassGLES2::kDirtyUniformValues;

    const auto* textures = static_cast<const DeviceTexture*>(data.values);
    if (!(getFlags() & kGLFlagYFlipPatch) || !textures[0].texture || !info.hasFlip) return true;
    if (data.count != 1) LGFX_LOGE("RendererDevice: [yFlipPatch] receiving array sampler uniform data!");
    if (info.flipUniform < 0 || static_cast<size_t>(info.flipUniform) >= pass->uniforms.size()) return true;
    uniform_data& flip = pass->uniforms[info.flipUniform];
    if (!flip.values) {
        flip.values = allocValues(4 * sizeof(float));
        flip.count = 1;
        pass->dirty |= PassGLES2::kDirtyUniformLayout;
    }
    auto* components = static_cast<float*>(const_cast<void*>(flip.values));
    components[info.flipComponent & 3] = textures[0].texture->isTextureYFlip() ? 1.0f : 0.0f;
    flip.changed = 1;
    pass->dirty |= PassGLES2::kDirtyUniformValues;
    return true;
}

PassGLES2* RendererGLES2::passToDraw(handle_RenderEntity_t* handle, handle_DeviceSequence_t* sequenceHandle,
                                     GL::Sequence*& sequence) {
    EntityGLES* entity = entityOf(handle);
    if (!entity || !m_entities.count(entity)) return nullptr;
    PassGLES2* pass = entity->pass;
    sequence = sequenceOrCurrent(sequenceHandle);
    if (!sequence || !sequence->framebuffer || !sequence->commandBuffer) {
        LGFX_LOGE("RendererDevice: draw() without an open render pass");
        return nullptr;
    }
    if (!pass->symbol) {
        LGFX_LOGE("RendererDevice: draw() of entity \"%s\" whose pipeline was destroyed", entity->label.c_str());
        return nullptr;
    }
    if (!pass->uniformCommands) return nullptr;
    return pass;
}

void RendererGLES2::rebuildPassCommands(PassGLES2* pass, int dirty, int geometryMask) {
    if (dirty & PassGLES2::kDirtyUniformLayout) {
        pass->uniformCommands->reset();
        pass->uniformCommands->buildProgramUniformCommands(pass);
    } else if (dirty & PassGLES2::kDirtyUniformValues) {
        pass->uniformCommands->reset();
        pass->uniformCommands->updateProgramUniformCommands(*pass);
    }
    if (dirty & geometryMask) {
        pass->geometryCommands->reset();
        if (pass->geometry) pass->geometryCommands->buildVertexGeometryCommands(pass, *pass->geometry, false);
    }
}

void RendererGLES2::appendPassCommands(PassGLES2& pass, GL::Sequence& sequence) {
    std::lock_guard<std::mutex> lock(sequence.mutex);
    CommandBufferGLES2* target = sequence.commandBuffer;
    target->append(pass.uniformCommands);
    target->append(pass.stateCommands);
    target->buildDynamicRenderStateCommands(pass.state, &sequence.dynamicState, *sequence.framebuffer);
    if (getFlags() & kGLFlagYFlipPatch)
        target->buildRtYFlipCommand(pass, &sequence.dynamicState, *sequence.framebuffer);
    target->append(pass.geometryCommands);
}

void RendererGLES2::draw(handle_RenderEntity_t* handle, handle_DeviceSequence_t* sequenceHandle) {
    GL::Sequence* sequence = nullptr;
    PassGLES2* pass = passToDraw(handle, sequenceHandle, sequence);
    if (!pass) return;
    rebuildPassCommands(pass, pass->dirty.exchange(0), PassGLES2::kDirtyGeometryMask);
    appendPassCommands(*pass, *sequence);
    updateFence(pass, sequence->fence.get());
}

void RendererGLES2::destroyEntity(handle_RenderEntity_t* handle) {
    EntityGLES* entity = entityOf(handle);
    if (!entity || !m_entities.erase(entity)) return;
    deleteEntity(entity);
}

void RendererGLES2::deleteEntity(EntityGLES* entity) {
    deinitPassGeometry(entity->pass);
    deinitPassSymbol(entity->pass);
    delete entity->pass;
    delete entity;
}

}  // namespace LustrinEngine
