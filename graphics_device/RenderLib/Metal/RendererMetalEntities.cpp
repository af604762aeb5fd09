// Entities of the Metal renderer: creation and destruction of both
// generations, pipeline switches, property binding by name or enum id with
// the expanded layout, and encoding a refactored pass with defaults for
// arguments never bound.

#include <algorithm>
#include <cstring>

#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "graphics_device/RenderLib/Metal/MetalEntities.h"
#include "graphics_device/RenderLib/Metal/MetalStageEncoder.h"
#include "graphics_device/RenderLib/Metal/RendererMetal.h"
#include "graphics_device/RenderLib/RendererDevice/DeviceProperty.h"
#include "platform/metal/Device.h"
#include "platform/metal/RenderPass.h"

namespace LustrinEngine {

namespace {

using MTL::EntityPassMetal;
using RendererMetalOldCreator::EntityMetal;
using RendererMetalOldCreator::StorageRecord;
using LegacyPipeline = RendererMetalOldCreator::SymbolMetal;

bool isBoolType(SymbolType type) {
    const int t = static_cast<int>(type);
    return t >= 10 && t <= 13;
}

// Bytes the property's value holds (its own packed layout).
size_t sourceBytes(const DeviceProperty& p) {
    const int perElement = DeviceProperty::bytesPerElement(p.type);
    return perElement > 0 ? static_cast<size_t>(perElement) * static_cast<size_t>(std::max(1, p.count)) : 0;
}

// Writes n bytes of the value at dst in the platform's layout: packed 12-byte
// groups into 16-byte slots for the expanded types, 4-byte bools into 1-byte
// ones, everything else byte for byte.  Never reads past the value.
void writeValue(uint8_t* dst, size_t n, const DeviceProperty& p) {
    const auto* src = static_cast<const uint8_t*>(p.data);
    const size_t available = sourceBytes(p);
    std::memset(dst, 0, n);
    if (isExpandedType(p.type)) {
        for (size_t slot = 0; slot < n / 16 && (slot + 1) * 12 <= available; ++slot)
            std::memcpy(dst + slot * 16, src + slot * 12, 12);
    } else if (isBoolType(p.type)) {
        for (size_t i = 0; i < n && (i + 1) * 4 <= available; ++i) {
            uint32_t component;
            std::memcpy(&component, src + i * 4, 4);
            dst[i] = component != 0 ? 1 : 0;
        }
    } else {
        std::memcpy(dst, src, available ? std::min(n, available) : n);
    }
}

objc_ptr<platform::mtl::Buffer> newBuffer(platform::mtl::Device* device, size_t length) {
    objc_ptr<platform::mtl::Buffer> buffer;
    platform::mtl::Buffer* made = device->newBuffer(std::max<size_t>(1, length));
    buffer = made;
    if (made) made->release();
    return buffer;
}

template <class T, class... Args>
objc_ptr<T> make(Args&&... args) {
    objc_ptr<T> held;
    T* made = new T(std::forward<Args>(args)...);
    held = made;
    made->release();
    return held;
}

}  // namespace

size_t metalElementSize(SymbolType type) {
    switch (static_cast<int>(type)) {
    case 10: return 1;
    case 11: return 2;
    case 12: return 3;
    case 13: return 4;
    case 14: case 18: case 22: return 4;
    case 15: case 19: case 23: return 8;
    case 16: case 17: case 20: case 21: case 24: case 25: return 16;
    case 26: return 16;
    case 27: return 48;
    case 28: return 64;
    case 29: return 32;
    case 30: return 24;
    case 31: case 32: return 32;
    case 33: return 48;
    case 34: return 64;
    case 35: return 2;
    case 36: return 4;
    case 37: case 38: case 39: return 8;
    case 40: return 24;
    case 41: return 32;
    case 42: case 43: case 44: case 45: return 16;
    case 46: case 47: return 24;
    default: return 1;
    }
}

bool isExpandedType(SymbolType type) {
    switch (static_cast<int>(type)) {
    case 24: case 20: case 16: case 27: case 29: case 34: return true;
    default: return false;
    }
}

// ---------------------------------------------------------------- passes

void RendererMetal::initEntityPassMetal(MTL::EntityPassMetal& pass, const MTL::SymbolMetal& symbols) {
    if (symbols.uniformBufferSize != 0 && symbols.uniformOffsets && !symbols.uniformOffsets->empty()) {
        pass.uniformBuffer = make<BufferProperty>("buffer", symbols.uniformBufferIndex, 0);
        pass.uniformBuffer->buffer = newBuffer(m_device.get(), symbols.uniformBufferSize);
        pass.uniformOffsets = symbols.uniformOffsets;
    }
    pass.buffers.clear();
    for (const auto& [name, index] : symbols.bufferIndices) pass.buffers[name] = make<BufferProperty>(name, index, 0);
    pass.textures.clear();
    for (const auto& [name, index] : symbols.textureIndices)
        pass.textures[name] = make<TextureProperty>(name, index, symbols.samplerIndices.count(index) != 0);
}

const char* RendererMetal::propertyName(const DeviceProperty& property) const {
    if (property.name) return property.name;
    const std::vector<std::string>& names = getEnumNameList();
    if (property.id >= 0 && static_cast<size_t>(property.id) < names.size()) return names[static_cast<size_t>(property.id)].c_str();
    return nullptr;
}

bool RendererMetal::bindProperty(MTL::EntityPassMetal& pass, const DeviceProperty& property) {
    const char* name = propertyName(property);
    if (!name) {
        LGFX_LOGE("Property Name Is NULL!");
        return false;
    }
    if (!property.data) {
        LGFX_LOGE("Property Is NULL!: %s", name);
        return false;
    }
    const int type = static_cast<int>(property.type);
    if (type < 100) {
        const size_t n = metalElementSize(property.type) * static_cast<size_t>(std::max(1, property.count));
        bool inBlock = false;
        size_t offset = 0;
        if (pass.uniformOffsets) {
            const auto member = pass.uniformOffsets->find(name);
            inBlock = member != pass.uniformOffsets->end();
            if (inBlock) offset = static_cast<size_t>(member->second);
        }
        if (inBlock) {
            if (!pass.uniformBuffer || !pass.uniformBuffer->buffer) return false;
            // The block is never replaced: other members keep their values;
            // a value longer than the room to the block's end is cut to fit.
            platform::mtl::Buffer* block = pass.uniformBuffer->buffer.get();
            if (offset >= block->length()) return false;
            size_t length = n;
            if (length > block->length() - offset) {
                length = block->length() - offset;
                LGFX_LOGE("RendererMetal: value of %s (%zu bytes) cut to the %zu bytes left in its uniform block", name, n,
                          length);
            }
            writeValue(static_cast<uint8_t*>(block->contents()) + offset, length, property);
            return true;
        }
        const auto found = pass.buffers.find(name);
        if (found == pass.buffers.end()) return false;
        BufferProperty* destination = found->second.get();
        const size_t at = static_cast<size_t>(destination->offset());
        if (!destination->buffer || destination->buffer->length() < at + n)
            destination->buffer = newBuffer(m_device.get(), at + n);
        if (!destination->buffer) return false;
        writeValue(static_cast<uint8_t*>(destination->buffer->contents()) + at, n, property);
        return true;
    }
    if (type < 200) {
        const TextureBase* object = type < 150 ? static_cast<const DeviceTexture*>(property.data)->texture
                                               : static_cast<const AttachmentDesc*>(property.data)->texture.texture;
        const auto* record = dynamic_cast<const MTL::Texture*>(object);
        if (!record || !record->m_texture) {
            LGFX_LOGE("DeviceTexture Is NULL!: %s", name);
            return false;
        }
        const auto found = pass.textures.find(name);
        if (found == pass.textures.end()) return false;
        found->second->texture = record->m_texture;
        if (type < 150) found->second->sampler = found->second->useSampler() ? record->m_sampler.get() : nullptr;
        return true;
    }
    if (type == 200 || type == 202) {
        handle_DeviceBuffer_t* handle = *static_cast<handle_DeviceBuffer_t* const*>(property.data);
        MTL::Buffer* record = handle ? MTL::toBuffer(handle) : nullptr;
        if (!record || !record->m_buffer) {
            LGFX_LOGE("DeviceBuffer Is NULL!: %s", name);
            return false;
        }
        const auto found = pass.buffers.find(name);
        if (found != pass.buffers.end()) found->second->buffer = record->m_buffer;
        return true;
    }
    return true;
}

void RendererMetal::applyEncoder(platform::mtl::RenderCommandEncoder* encoder, MTL::EntityPassMetal& pass, bool vertex) {
    MTL::RenderStageEncoder stage(encoder, vertex);
    applyEncoder(stage, pass);
}

void RendererMetal::applyEncoder(MTL::StageEncoder& encoder, MTL::EntityPassMetal& pass) {
    const char* stage = encoder.stageName();
    for (auto& [name, property] : pass.textures) {
        if (!property->texture) {
            platform::mtl::Texture* made = m_device->newTexture(platform::mtl::TextureDescriptor());
            property->texture = made;
            if (made) made->release();
            LGFX_LOGE("Missing %s texture(%lu): %s", stage, static_cast<unsigned long>(property->index()), name.c_str());
        }
        const int index = static_cast<int>(property->index());
        encoder.setTexture(property->texture.get(), index);
        if (!property->useSampler()) continue;
        if (!property->sampler) {
            platform::mtl::SamplerState* made = m_device->newSamplerState(platform::mtl::SamplerDescriptor());
            property->sampler = made;
            if (made) made->release();
            LGFX_LOGE("Missing %s sampler(%lu)", stage, static_cast<unsigned long>(property->index()));
        }
        encoder.setSamplerState(property->sampler.get(), index);
    }
    static const std::vector<uint8_t> kZeros(4096, 0);
    for (auto& [name, property] : pass.buffers) {
        const int index = static_cast<int>(property->index());
        if (property->buffer)
            encoder.setBuffer(property->buffer.get(), property->offset(), index);
        else
            encoder.setBytes(kZeros.data(), kZeros.size(), index);
    }
    if (pass.uniformBuffer && pass.uniformBuffer->buffer)
        encoder.setBuffer(pass.uniformBuffer->buffer.get(), pass.uniformBuffer->offset(),
                          static_cast<int>(pass.uniformBuffer->index()));
}

// ---------------------------------------------------------------- render entities

handle_RenderEntity_t* RendererMetal::createEntity(const GeometryDesc* geometry, handle_RenderPipeline_t* pipeline,
                                                   SharePtr<PipelineRenderState> state, const char* name) {
    if (!pipeline || !m_device) return nullptr;
    platform::mtl::AutoreleasePool pool;
    if (m_legacy) {
        auto* entity = new EntityMetal();
        if (name) entity->name = name;
        entity->geometry = const_cast<GeometryDesc*>(geometry);
        applyLegacyPipeline(*entity, RendererMetalOldCreator::toLegacyPipeline(pipeline));
        apply(reinterpret_cast<handle_RenderEntity_t*>(entity), state.get());
        m_entityPipelines[entity] = pipeline;
        return reinterpret_cast<handle_RenderEntity_t*>(entity);
    }
    auto* entity = new MTL::RenderEntityMetal();
    auto* handle = reinterpret_cast<handle_RenderEntity_t*>(entity);
    apply(handle, pipeline);
    apply(handle, state.get());
    if (geometry) apply(handle, const_cast<GeometryDesc*>(geometry));
    return handle;
}

void RendererMetal::applyLegacyPipeline(RendererMetalOldCreator::EntityMetal& entity, LegacyPipeline* pipeline) {
    entity.pipeline = pipeline;
    entity.pipelineDescriptor.vertexFunction = pipeline->vertexFunction.get();
    entity.pipelineDescriptor.fragmentFunction = pipeline->fragmentFunction.get();
    entity.vertexSymbolCount = pipeline->stageSymbolCount[0];
    entity.fragmentSymbolCount = pipeline->stageSymbolCount[1];
    // Every value bound before goes; one zeroed record per slot of the pipeline.
    entity.storage.assign(pipeline->symbols.size(), StorageRecord());
    entity.pipelineCache.clear();
    applyLegacyGeometry(entity, entity.geometry);  // the new pipeline's attributes
}

void RendererMetal::apply(handle_RenderEntity_t* handle, handle_RenderPipeline_t* pipeline) {
    if (!handle || !pipeline) return;
    platform::mtl::AutoreleasePool pool;
    m_entityPipelines[handle] = pipeline;
    if (m_legacy) {
        applyLegacyPipeline(*RendererMetalOldCreator::toLegacyEntity(handle), RendererMetalOldCreator::toLegacyPipeline(pipeline));
        return;
    }
    MTL::RenderEntityMetal* entity = MTL::toRenderEntity(handle);
    const MTL::RenderPipelineMetal* p = MTL::toRenderPipeline(pipeline);
    entity->vertexFunction = p->vertexFunction;
    entity->fragmentFunction = p->fragmentFunction;
    entity->pipelineDescriptor.vertexFunction = p->vertexFunction.get();
    entity->pipelineDescriptor.fragmentFunction = p->fragmentFunction.get();
    entity->pipelineStates.clear();
    if (!entity->attributeMap) {
        entity->attributeMap = p->attributeMap;
    } else if (entity->attributeMap != p->attributeMap && p->attributeMap) {
        // The geometry was laid out for the first pipeline's attribute
        // indices: move each shared attribute's entry to the new index.
        auto& attributes = entity->pipelineDescriptor.vertexDescriptor.attributes;
        for (const auto& [name, mine] : entity->attributeMap->indexByName) {
            const auto theirs = p->attributeMap->indexByName.find(name);
            if (theirs == p->attributeMap->indexByName.end()) continue;
            if (mine < static_cast<uint64_t>(platform::mtl::VertexDescriptor::kMaxAttributes) &&
                theirs->second < static_cast<uint64_t>(platform::mtl::VertexDescriptor::kMaxAttributes))
                std::swap(attributes[mine], attributes[theirs->second]);
        }
    }
    entity->vertexPass = EntityPassMetal();
    entity->fragmentPass = EntityPassMetal();
    initEntityPassMetal(entity->vertexPass, p->vertexSymbols);
    initEntityPassMetal(entity->fragmentPass, p->fragmentSymbols);
}

void RendererMetal::destroyEntity(handle_RenderEntity_t* handle) {
    if (!handle) return;
    m_entityPipelines.erase(handle);
    if (m_legacy)
        delete RendererMetalOldCreator::toLegacyEntity(handle);
    else
        delete MTL::toRenderEntity(handle);
}

// ---------------------------------------------------------------- compute entities

handle_ComputeEntity_t* RendererMetal::createEntity(handle_ComputePipeline_t* pipeline) {
    if (!pipeline || !m_device) return nullptr;
    platform::mtl::AutoreleasePool pool;
    if (m_legacy) {
        auto* entity = new EntityMetal();
        LegacyPipeline* p = RendererMetalOldCreator::toLegacyPipeline(pipeline);
        entity->pipeline = p;
        entity->vertexSymbolCount = p->stageSymbolCount[0];
        entity->storage.assign(std::max<size_t>(p->symbols.size(), static_cast<size_t>(std::max(0, p->stageSymbolCount[0]))),
                               StorageRecord());
        m_computeEntityPipelines[entity] = pipeline;
        return reinterpret_cast<handle_ComputeEntity_t*>(entity);
    }
    const MTL::ComputePipelineMetal* p = MTL::toComputePipeline(pipeline);
    auto* entity = new MTL::ComputeEntityMetal();
    entity->pipelineState = p->pipelineState;
    std::copy(p->threadsPerThreadgroup, p->threadsPerThreadgroup + 3, entity->threadsPerThreadgroup);
    initEntityPassMetal(entity->pass, p->symbols);
    m_computeEntityPipelines[entity] = pipeline;
    return reinterpret_cast<handle_ComputeEntity_t*>(entity);
}

void RendererMetal::destroyEntity(handle_ComputeEntity_t* handle) {
    if (!handle) return;
    m_computeEntityPipelines.erase(handle);
    if (m_legacy)
        delete RendererMetalOldCreator::toLegacyEntity(handle);
    else
        delete MTL::toComputeEntity(handle);
}

// ---------------------------------------------------------------- binding

void RendererMetal::bindLegacy(RendererMetalOldCreator::EntityMetal& entity, const DeviceProperty& property) {
    const char* name = propertyName(property);
    if (!name || !entity.pipeline) return;
    const auto found = entity.pipeline->symbolSlots.find(name);
    if (found == entity.pipeline->symbolSlots.end()) return;
    const int type = static_cast<int>(property.type);
    const int count = std::max(1, property.count);
    for (int32_t slot : {found->second.first, found->second.second}) {
        if (slot < 0 || static_cast<size_t>(slot) >= entity.storage.size() ||
            static_cast<size_t>(slot) >= entity.pipeline->symbols.size())
            continue;
        RendererMetalOldCreator::SymbolRecord& symbol = entity.pipeline->symbols[static_cast<size_t>(slot)];
        StorageRecord& storage = entity.storage[static_cast<size_t>(slot)];
        symbol.type = type;  // shared by every entity of the pipeline
        if (!property.data) continue;
        if (type < 100) {
            const size_t element = static_cast<size_t>(std::max(1, symbol.dataSize));
            const size_t needed = element * static_cast<size_t>(count);
            // A later value with a larger count gets room instead of being
            // written past the first allocation.
            if (storage.data.size() < needed) storage.data.resize(needed);
            writeValue(storage.data.data(), needed, property);
            storage.count = count;
        } else if (type < 150) {
            storage.data.assign(sizeof(DeviceTexture) * static_cast<size_t>(count), 0);
            std::memcpy(storage.data.data(), property.data, storage.data.size());
            storage.count = count;
        } else if (type < 200) {
            const size_t records = static_cast<size_t>(std::max(symbol.count, count));
            std::vector<AttachmentDesc> values(records);
            std::copy(static_cast<const AttachmentDesc*>(property.data),
                      static_cast<const AttachmentDesc*>(property.data) + count, values.begin());
            storage.data.resize(records * sizeof(AttachmentDesc));
            std::memcpy(storage.data.data(), values.data(), storage.data.size());
            storage.count = count;
        } else if (type == 200 || type == 202) {
            storage.data.assign(sizeof(void*) * static_cast<size_t>(count), 0);
            std::memcpy(storage.data.data(), property.data, storage.data.size());
            storage.count = count;
        }
    }
}

void RendererMetal::bindToRenderEntity(handle_RenderEntity_t* handle, const DeviceProperty& property) {
    if (m_legacy) {
        bindLegacy(*RendererMetalOldCreator::toLegacyEntity(handle), property);
        return;
    }
    MTL::RenderEntityMetal* entity = MTL::toRenderEntity(handle);
    bindProperty(entity->vertexPass, property);
    bindProperty(entity->fragmentPass, property);
}

void RendererMetal::apply(handle_RenderEntity_t* handle, const DeviceProperty* properties, int count) {
    if (!handle || !properties) return;
    platform::mtl::AutoreleasePool pool;
    for (int i = 0; i < count; ++i) bindToRenderEntity(handle, properties[i]);
}

void RendererMetal::apply(handle_RenderEntity_t* handle, const PropertiesByName& properties) {
    if (!handle) return;
    platform::mtl::AutoreleasePool pool;
    for (const auto& entry : properties)
        if (entry.second) bindToRenderEntity(handle, *entry.second);
}

void RendererMetal::apply(handle_RenderEntity_t* handle, const PropertiesById& properties) {
    if (!handle) return;
    platform::mtl::AutoreleasePool pool;
    for (const auto& entry : properties)
        if (entry.second) bindToRenderEntity(handle, *entry.second);
}

void RendererMetal::apply(handle_ComputeEntity_t* handle, const DeviceProperty* properties, int count) {
    if (!handle || !properties) return;
    platform::mtl::AutoreleasePool pool;
    for (int i = 0; i < count; ++i) {
        if (m_legacy)
            bindLegacy(*RendererMetalOldCreator::toLegacyEntity(handle), properties[i]);
        else
            bindProperty(MTL::toComputeEntity(handle)->pass, properties[i]);
    }
}

}  // namespace LustrinEngine
