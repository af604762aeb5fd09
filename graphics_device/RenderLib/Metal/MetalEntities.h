#pragma once
// Entity records of the Metal back end.  A refactored entity turns each
// reflected argument into a property object (BufferProperty, TextureProperty)
// and writes numeric values straight into Metal buffers it owns; a legacy
// entity copies every value into per-slot storage and encodes from the
// pipeline's symbol table.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"
#include "graphics_device/RenderLib/GraphicDevice/RenderStateRecords.h"
#include "graphics_device/RenderLib/Metal/MetalPipelines.h"
#include "graphics_device/RenderLib/Metal/MetalRenderState.h"
#include "graphics_device/RenderLib/Metal/ObjcPtr.h"
#include "platform/metal/Buffer.h"
#include "platform/metal/Object.h"
#include "platform/metal/Pipeline.h"
#include "platform/metal/Sampler.h"
#include "platform/metal/Texture.h"

namespace LustrinEngine {

// A buffer argument of an entity: its index and offset are fixed, the buffer
// is whatever was bound (nil until then).
class BufferProperty : public platform::mtl::Object {
public:
    BufferProperty(std::string name, uint64_t index, uint64_t offset)
        : name(std::move(name)), m_index(index), m_offset(offset) {}
    uint64_t index() const { return m_index; }
    uint64_t offset() const { return m_offset; }

    std::string name;
    objc_ptr<platform::mtl::Buffer> buffer;

private:
    uint64_t m_index;
    uint64_t m_offset;
};

// A texture argument of an entity, with the sampler it is read through when
// the stage samples it.
class TextureProperty : public platform::mtl::Object {
public:
    TextureProperty(std::string name, uint64_t index, bool useSampler)
        : name(std::move(name)), m_index(index), m_useSampler(useSampler) {}
    uint64_t index() const { return m_index; }
    bool useSampler() const { return m_useSampler; }

    std::string name;
    objc_ptr<platform::mtl::Texture> texture;
    objc_ptr<platform::mtl::SamplerState> sampler;

private:
    uint64_t m_index;
    bool m_useSampler;
};

namespace MTL {

struct EntityPassMetal {
    std::unordered_map<std::string, objc_ptr<BufferProperty>> buffers;
    std::unordered_map<std::string, objc_ptr<TextureProperty>> textures;
    std::shared_ptr<const std::unordered_map<std::string, uint64_t>> uniformOffsets;
    objc_ptr<BufferProperty> uniformBuffer;
};

struct RenderEntityMetal {
    std::shared_ptr<const AttributeMap> attributeMap;
    std::vector<objc_ptr<BufferProperty>> vertexBuffers;
    std::unordered_map<uint64_t, objc_ptr<platform::mtl::RenderPipelineState>> pipelineStates;
    objc_ptr<platform::mtl::DepthStencilState> depthStencilState;
    platform::mtl::RenderPipelineDescriptor pipelineDescriptor;
    // The descriptor does not hold its functions; the entity does.
    objc_ptr<platform::mtl::Function> vertexFunction;
    objc_ptr<platform::mtl::Function> fragmentFunction;
    EntityPassMetal vertexPass;
    EntityPassMetal fragmentPass;
    std::unique_ptr<IEncoderExecutor> viewportExecutor;
    std::unique_ptr<IEncoderExecutor> scissorExecutor;
    std::unique_ptr<IEncoderExecutor> rasterizationExecutor;
    std::unique_ptr<IEncoderExecutor> stencilReferenceExecutor;
    std::unique_ptr<IEncoderExecutor> blendColorExecutor;
    std::unique_ptr<DrawExecutor> drawExecutor;
};

struct ComputeEntityMetal {
    objc_ptr<platform::mtl::ComputePipelineState> pipelineState;
    uint64_t threadsPerThreadgroup[3] = {1, 1, 1};
    EntityPassMetal pass;
};

inline RenderEntityMetal* toRenderEntity(handle_RenderEntity_t* h) { return reinterpret_cast<RenderEntityMetal*>(h); }
inline ComputeEntityMetal* toComputeEntity(handle_ComputeEntity_t* h) { return reinterpret_cast<ComputeEntityMetal*>(h); }

}  // namespace MTL

namespace RendererMetalOldCreator {

// The last value bound to one symbol slot: count elements in data (empty
// until a value arrives).
struct StorageRecord {
    int32_t count = 0;
    std::vector<uint8_t> data;
};

struct EntityMetal {
    SymbolMetal* pipeline = nullptr;  // not owned
    SharePtr<PipelineRenderState> renderState;
    GeometryDesc* geometry = nullptr;  // the caller's, read at every draw
    std::vector<StorageRecord> storage;
    int32_t vertexSymbolCount = 0;
    int32_t fragmentSymbolCount = 0;
    std::vector<void*> vertexBuffers;
    std::vector<uint64_t> vertexBufferOffsets;  // the geometry offset of each
    platform::mtl::RenderPipelineDescriptor pipelineDescriptor;
    std::unordered_map<uint64_t, objc_ptr<platform::mtl::RenderPipelineState>> pipelineCache;
    objc_ptr<platform::mtl::DepthStencilState> depthStencilState;
    // The GPU fan conversion's states (16-bit, 32-bit indices), made on the
    // first indexed fan.
    objc_ptr<platform::mtl::RenderPipelineState> fanStates[2];
    bool fanStatesTried = false;
    std::string name = "lgfx: render entity";
};

inline EntityMetal* toLegacyEntity(void* h) { return reinterpret_cast<EntityMetal*>(h); }

}  // namespace RendererMetalOldCreator

// Metal bytes of one numeric element of a symbol type (1 for other types below 100).
size_t metalElementSize(SymbolType type);
// Whether values of the type are written in 16-byte slots from packed 12-byte groups.
bool isExpandedType(SymbolType type);

}  // namespace LustrinEngine
