#pragma once
// Pipeline records of the Metal back end: what reflection says about a
// pipeline's arguments, kept once at creation for the entities that bind
// properties against it.  The refactored generation keeps one SymbolMetal
// per stage with name-keyed maps; the legacy one a flat symbol table with a
// name-to-slot map.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"
#include "graphics_device/RenderLib/Metal/ObjcPtr.h"
#include "platform/metal/Library.h"
#include "platform/metal/Pipeline.h"

namespace LustrinEngine {

// The engine's symbol type of a platform data type (0 for what the engine
// cannot bind).
SymbolType getSymbolType(platform::mtl::DataType type);
// Sampled-texture and read/write-image symbol types of a texture type.
int TextureSymbolTypeMap(platform::mtl::TextureType type);
int ImageSymbolTypeMap(platform::mtl::TextureType type);
// The vertex format of a stage input's data type, never normalised.
platform::mtl::VertexFormat stageInputFormat(platform::mtl::DataType type);

namespace MTL {

struct SymbolMetal {
    // Members of the stage's uniform block "buffer"; null when it has none.
    std::shared_ptr<const std::unordered_map<std::string, uint64_t>> uniformOffsets;
    std::unordered_map<std::string, uint64_t> bufferIndices;
    std::unordered_map<std::string, uint64_t> textureIndices;
    std::set<uint64_t> samplerIndices;
    uint64_t uniformBufferSize = 0;
    uint64_t uniformBufferIndex = 0;
};

// Attribute name → index, and index → semantic for names that have one.
struct AttributeMap {
    std::unordered_map<std::string, uint64_t> indexByName;
    std::unordered_map<uint64_t, int64_t> semanticByIndex;
};

struct RenderPipelineMetal {
    objc_ptr<platform::mtl::Function> vertexFunction;
    objc_ptr<platform::mtl::Function> fragmentFunction;
    std::shared_ptr<const AttributeMap> attributeMap;
    SymbolMetal vertexSymbols;
    SymbolMetal fragmentSymbols;
    std::unordered_map<std::string, SymbolType> symbolTypes;
};

struct ComputePipelineMetal {
    objc_ptr<platform::mtl::ComputePipelineState> pipelineState;
    uint64_t threadsPerThreadgroup[3] = {1, 1, 1};
    SymbolMetal symbols;
};

inline RenderPipelineMetal* toRenderPipeline(handle_RenderPipeline_t* h) { return reinterpret_cast<RenderPipelineMetal*>(h); }
inline ComputePipelineMetal* toComputePipeline(handle_ComputePipeline_t* h) { return reinterpret_cast<ComputePipelineMetal*>(h); }

}  // namespace MTL

namespace RendererMetalOldCreator {

// The name holds at most 31 characters and its terminator, so that the
// comparisons that read it always stop.
struct AttributeRecord {
    uint32_t index = 0;
    uint32_t dataType = 0;
    char name[32] = {};
    int32_t semantic = static_cast<int32_t>(LTGVertexAttribType::UNKOWN);
};

struct SymbolRecord {
    int32_t type = 0;
    uint32_t binding = 0;
    int32_t count = 0;
    int32_t dataSize = 0;
};

struct SymbolMetal {
    objc_ptr<platform::mtl::ComputePipelineState> computePipelineState;
    int32_t attributeCount = 0;
    std::vector<AttributeRecord> attributes;
    objc_ptr<platform::mtl::Function> vertexFunction;
    objc_ptr<platform::mtl::Function> fragmentFunction;
    objc_ptr<platform::mtl::Function> computeFunction;
    uint16_t threadgroupSize[3] = {1, 1, 1};
    int32_t stageSymbolCount[2] = {0, 0};
    std::vector<SymbolRecord> symbols;
    std::unordered_map<std::string, std::pair<int32_t, int32_t>> symbolSlots;
};

inline SymbolMetal* toLegacyPipeline(void* h) { return reinterpret_cast<SymbolMetal*>(h); }

}  // namespace RendererMetalOldCreator

}  // namespace LustrinEngine
