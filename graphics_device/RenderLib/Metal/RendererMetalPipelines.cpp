// Pipelines of the Metal renderer: libraries from shader descriptions,
// function choice, reflection into the per-stage (refactored) or flat
// (legacy) symbol records, compute threadgroup sizes, uniform names.

#include <cstdio>
#include <cstring>
#include <string>

#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "graphics_device/RenderLib/Metal/MetalEntities.h"
#include "graphics_device/RenderLib/Metal/MetalPipelines.h"
#include "graphics_device/RenderLib/Metal/RendererMetal.h"
#include "platform/metal/Device.h"

namespace LustrinEngine {

namespace {

using platform::mtl::Argument;
using platform::mtl::ArgumentType;
using platform::mtl::DataType;
using platform::mtl::Function;
using platform::mtl::FunctionType;
using platform::mtl::Library;
using platform::mtl::TextureType;
using platform::mtl::VertexFormat;

constexpr unsigned kReflectionOptions = platform::mtl::PipelineOptionArgumentInfo | platform::mtl::PipelineOptionBufferTypeInfo;

// A library from one description: the packed container when the code starts
// "MTLB", else source text (read no further than its size or its first NUL).
objc_ptr<Library> loadLibrary(platform::mtl::Device* device, const ShaderDesc& desc, std::string& error) {
    error.clear();
    objc_ptr<Library> library;
    Library* made = nullptr;
    if (desc.size >= 4 && std::memcmp(desc.data, "MTLB", 4) == 0) {
        made = Library::fromData(device, desc.data, static_cast<size_t>(desc.size), &error);
    } else {
        const std::string source(desc.data, strnlen(desc.data, static_cast<size_t>(desc.size)));
        made = Library::fromSource(device, source.c_str(), &error);
    }
    library = made;
    if (made) made->release();
    return library;
}

objc_ptr<Function> newFunction(Library* library, const std::string& name) {
    objc_ptr<Function> function;
    Function* made = library->newFunction(name);
    function = made;
    if (made) made->release();
    return function;
}

// The name rule: the text after the last underscore as "%hux%hux%hu", each
// number present replacing a default in order.
void parseThreadgroups(const std::string& name, uint16_t size[3]) {
    const size_t underscore = name.rfind('_');
    if (underscore == std::string::npos) return;
    unsigned short values[3] = {size[0], size[1], size[2]};
    const int read = std::sscanf(name.c_str() + underscore + 1, "%hux%hux%hu", &values[0], &values[1], &values[2]);
    for (int i = 0; i < read && i < 3; ++i) size[i] = values[i];
}

// The layout rule: a threadgroup-memory argument "layout" whose struct has
// array members local_size_x/y/z gives their lengths (cut to 16 bits).
bool layoutThreadgroups(const Argument& argument, uint16_t size[3]) {
    if (argument.type != ArgumentType::ThreadgroupMemory || argument.name != "layout" ||
        !argument.threadgroupMemoryStructType)
        return false;
    const char* names[3] = {"local_size_x", "local_size_y", "local_size_z"};
    uint16_t found[3];
    for (int i = 0; i < 3; ++i) {
        const platform::mtl::StructMember* member = argument.threadgroupMemoryStructType->memberByName(names[i]);
        if (!member || !member->arrayType) return false;
        found[i] = static_cast<uint16_t>(member->arrayType->arrayLength);
    }
    for (int i = 0; i < 3; ++i) size[i] = found[i];
    return true;
}

MTL::SymbolMetal reflectSymbol(const std::vector<Argument>& arguments) {
    MTL::SymbolMetal symbols;
    for (const Argument& a : arguments) {
        switch (a.type) {
        case ArgumentType::Buffer:
            if (a.name.find('.') != std::string::npos) break;
            if (a.name == "buffer") {
                auto offsets = std::make_shared<std::unordered_map<std::string, uint64_t>>();
                if (a.bufferStructType)
                    for (const platform::mtl::StructMember& m : a.bufferStructType->members) (*offsets)[m.name] = m.offset;
                symbols.uniformOffsets = offsets;
                symbols.uniformBufferSize = a.bufferDataSize;
                symbols.uniformBufferIndex = a.index;
            } else {
                symbols.bufferIndices[a.name] = a.index;
            }
            break;
        case ArgumentType::Texture: symbols.textureIndices[a.name] = a.index; break;
        case ArgumentType::Sampler: symbols.samplerIndices.insert(a.index); break;
        default: break;
        }
    }
    return symbols;
}

// Adds the names of one stage's buffer arguments and uniform-block members;
// arguments after the uniform block are not looked at; present names stay.
void mergeSymbolTypeMap(const std::vector<Argument>& arguments, std::unordered_map<std::string, SymbolType>& target) {
    std::unordered_map<std::string, SymbolType> found;
    for (const Argument& a : arguments) {
        if (a.type != ArgumentType::Buffer || a.name.find('.') != std::string::npos) continue;
        if (a.name == "buffer") {
            found.clear();
            if (a.bufferStructType)
                for (const platform::mtl::StructMember& m : a.bufferStructType->members)
                    found.emplace(m.name, getSymbolType(m.dataType));
            break;
        }
        found.emplace(a.name, getSymbolType(a.bufferDataType));
    }
    for (const auto& entry : found) target.emplace(entry);
}

// The descriptor that only serves to reflect: the functions, every stage
// input from buffer 30, one RGBA8 colour target and a float depth target.
platform::mtl::RenderPipelineDescriptor reflectionDescriptor(Function* vertex, Function* fragment) {
    platform::mtl::RenderPipelineDescriptor d;
    d.vertexFunction = vertex;
    d.fragmentFunction = fragment;
    const auto& inputs = vertex->vertexAttributes();
    for (size_t i = 0; i < inputs.size() && i < static_cast<size_t>(platform::mtl::VertexDescriptor::kMaxAttributes); ++i) {
        d.vertexDescriptor.attributes[i].format = stageInputFormat(inputs[i].attributeType);
        d.vertexDescriptor.attributes[i].offset = 0;
        d.vertexDescriptor.attributes[i].bufferIndex = 30;
    }
    d.vertexDescriptor.layouts[30].stepRate = 1;
    d.vertexDescriptor.layouts[30].stride = 4096;
    d.vertexDescriptor.layouts[30].stepFunction = platform::mtl::VertexStepFunction::PerVertex;
    d.colorAttachments[0].pixelFormat = platform::mtl::PixelFormatRGBA8Unorm;
    d.depthAttachmentPixelFormat = platform::mtl::PixelFormatDepth32Float;
    return d;
}

int legacyBufferType(const Argument& a) {
    return a.bufferDataType == DataType::Struct ? 200 : static_cast<int>(getSymbolType(a.bufferDataType));
}

int legacyTextureType(const Argument& a, const std::vector<Argument>& list) {
    for (const Argument& other : list)
        if (other.type == ArgumentType::Sampler && other.index == a.index) return TextureSymbolTypeMap(a.textureType);
    return ImageSymbolTypeMap(a.textureType);
}

}  // namespace

SymbolType getSymbolType(DataType type) {
    const int t = static_cast<int>(type);
    if (t >= 3 && t <= 6) return static_cast<SymbolType>(22 + (t - 3));             // Float..Float4
    switch (type) {
    case DataType::Float2x2: return static_cast<SymbolType>(26);
    case DataType::Float3x3: return static_cast<SymbolType>(27);
    case DataType::Float4x4: return static_cast<SymbolType>(28);
    case DataType::Float2x3: return static_cast<SymbolType>(29);
    case DataType::Float3x2: return static_cast<SymbolType>(30);
    case DataType::Float2x4: return static_cast<SymbolType>(31);
    case DataType::Float4x2: return static_cast<SymbolType>(32);
    case DataType::Float3x4: return static_cast<SymbolType>(33);
    case DataType::Float4x3: return static_cast<SymbolType>(34);
    case DataType::Half2x2: return static_cast<SymbolType>(39);
    case DataType::Half3x3: return static_cast<SymbolType>(40);
    case DataType::Half4x4: return static_cast<SymbolType>(41);
    case DataType::Half2x3: return static_cast<SymbolType>(42);
    case DataType::Half3x2: return static_cast<SymbolType>(43);
    case DataType::Half2x4: return static_cast<SymbolType>(44);
    case DataType::Half4x2: return static_cast<SymbolType>(45);
    case DataType::Half3x4: return static_cast<SymbolType>(46);
    case DataType::Half4x3: return static_cast<SymbolType>(47);
    default: break;
    }
    if (t >= 16 && t <= 19) return static_cast<SymbolType>(35 + (t - 16));          // Half..Half4
    if (t >= 29 && t <= 32) return static_cast<SymbolType>(18 + (t - 29));          // Int..Int4
    if (t >= 33 && t <= 36) return static_cast<SymbolType>(14 + (t - 33));          // UInt..UInt4
    if (t >= 53 && t <= 56) return static_cast<SymbolType>(10 + (t - 53));          // Bool..Bool4
    return SymbolType::Unknown;
}

int TextureSymbolTypeMap(TextureType type) {
    switch (type) {
    case TextureType::Type1D: return 122;
    case TextureType::Type1DArray: return 129;
    case TextureType::Type2D: return 123;
    case TextureType::Type2DArray: return 130;
    case TextureType::Type2DMultisample: return 128;
    case TextureType::TypeCube: return 125;
    case TextureType::TypeCubeArray: return 131;
    case TextureType::Type3D: return 124;
    case TextureType::TypeTextureBuffer: return 127;
    }
    return 0;
}

int ImageSymbolTypeMap(TextureType type) {
    const int sampled = TextureSymbolTypeMap(type);
    return sampled ? sampled + 50 : 0;
}

VertexFormat stageInputFormat(DataType type) {
    switch (type) {
    case DataType::Float: return VertexFormat::Float;
    case DataType::Float2: return VertexFormat::Float2;
    case DataType::Float3: return VertexFormat::Float3;
    case DataType::Float4: return VertexFormat::Float4;
    case DataType::Half: return VertexFormat::Half;
    case DataType::Half2: return VertexFormat::Half2;
    case DataType::Half3: return VertexFormat::Half3;
    case DataType::Half4: return VertexFormat::Half4;
    case DataType::Int: return VertexFormat::Int;
    case DataType::Int2: return VertexFormat::Int2;
    case DataType::Int3: return VertexFormat::Int3;
    case DataType::Int4: return VertexFormat::Int4;
    case DataType::UInt: return VertexFormat::UInt;
    case DataType::UInt2: return VertexFormat::UInt2;
    case DataType::UInt3: return VertexFormat::UInt3;
    case DataType::UInt4: return VertexFormat::UInt4;
    case DataType::Short: return VertexFormat::Short;
    case DataType::Short2: return VertexFormat::Short2;
    case DataType::Short3: return VertexFormat::Short3;
    case DataType::Short4: return VertexFormat::Short4;
    case DataType::UShort: return VertexFormat::UShort;
    case DataType::UShort2: return VertexFormat::UShort2;
    case DataType::UShort3: return VertexFormat::UShort3;
    case DataType::UShort4: return VertexFormat::UShort4;
    case DataType::Char: return VertexFormat::Char;
    case DataType::Char2: return VertexFormat::Char2;
    case DataType::Char3: return VertexFormat::Char3;
    case DataType::Char4: return VertexFormat::Char4;
    case DataType::UChar: return VertexFormat::UChar;
    case DataType::UChar2: return VertexFormat::UChar2;
    case DataType::UChar3: return VertexFormat::UChar3;
    case DataType::UChar4: return VertexFormat::UChar4;
    default: return VertexFormat::Invalid;
    }
}

// ---------------------------------------------------------------- render pipelines

handle_RenderPipeline_t* RendererMetal::createPipeline(const std::vector<ShaderDesc>& shaders,
                                                       const VertexAttribMapWrap& attribs) {
    if (!m_device) return nullptr;
    platform::mtl::AutoreleasePool pool;
    return m_legacy ? createLegacyPipeline(shaders, attribs) : createRenderPipeline(shaders, attribs);
}

handle_RenderPipeline_t* RendererMetal::createRenderPipeline(const std::vector<ShaderDesc>& shaders,
                                                             const VertexAttribMapWrap& attribs) {
    objc_ptr<Function> vertex, fragment;
    std::string error;
    for (const ShaderDesc& desc : shaders) {
        if (!desc.data || desc.size < 4) continue;
        objc_ptr<Library> library = loadLibrary(m_device.get(), desc, error);
        if (!error.empty()) LGFX_LOGE("RendererDevice: RendererMetal::createPipeline() failed: %s\n", error.c_str());
        if (!library) continue;
        FunctionType wanted;
        if (desc.stage == LTGShaderType::FRAGMENT)
            wanted = FunctionType::Fragment;
        else if (desc.stage == LTGShaderType::VERTEX)
            wanted = FunctionType::Vertex;
        else
            continue;
        for (const std::string& name : library->functionNames()) {
            objc_ptr<Function> function = newFunction(library.get(), name);
            if (!function || function->functionType() != wanted) continue;
            (wanted == FunctionType::Vertex ? vertex : fragment) = function;
            break;
        }
    }
    if (!vertex || !fragment) return nullptr;

    platform::mtl::RenderPipelineReflection reflection;
    platform::mtl::RenderPipelineState* state = platform::mtl::RenderPipelineState::create(
        m_device.get(), reflectionDescriptor(vertex.get(), fragment.get()), kReflectionOptions, &reflection, &error);
    if (!state) {
        LGFX_LOGE("RendererDevice: RendererMetal::createPipeline() failed: %s\n", error.c_str());
        return nullptr;
    }
    state->release();  // only the reflection is wanted here

    auto attributeMap = std::make_shared<MTL::AttributeMap>();
    for (const platform::mtl::VertexAttribute& a : vertex->vertexAttributes()) {
        attributeMap->indexByName[a.name] = a.attributeIndex;
        const LTGVertexAttribType semantic = attribs.getVertexAttribType(a.name.c_str());
        if (semantic != LTGVertexAttribType::UNKOWN)
            attributeMap->semanticByIndex[a.attributeIndex] = static_cast<int64_t>(semantic);
    }
    auto* pipeline = new MTL::RenderPipelineMetal();
    pipeline->vertexFunction = vertex;
    pipeline->fragmentFunction = fragment;
    pipeline->attributeMap = attributeMap;
    pipeline->vertexSymbols = reflectSymbol(reflection.vertexArguments);
    pipeline->fragmentSymbols = reflectSymbol(reflection.fragmentArguments);
    pipeline->symbolTypes.max_load_factor(1.0f);
    mergeSymbolTypeMap(reflection.vertexArguments, pipeline->symbolTypes);
    mergeSymbolTypeMap(reflection.fragmentArguments, pipeline->symbolTypes);
    return reinterpret_cast<handle_RenderPipeline_t*>(pipeline);
}

namespace {

using RendererMetalOldCreator::SymbolMetal;

#define LEGACY_LOGE(fmt, ...) LE_LOGT(::LustrinEngine::LE_LOG_ERROR, "LGFX_TAG", fmt, ##__VA_ARGS__)

// Legacy step: fill a symbol record for one argument of one stage; false when
// the argument takes no slot.
bool fillLegacyRecord(const Argument& a, const std::vector<Argument>& list, bool dotTest,
                      RendererMetalOldCreator::SymbolRecord& record) {
    if (a.type == ArgumentType::Buffer) {
        if (dotTest && a.name.find('.') != std::string::npos) return false;
        record.dataSize = static_cast<int32_t>(a.bufferDataSize);
        record.type = legacyBufferType(a);
    } else if (a.type == ArgumentType::Texture) {
        record.type = legacyTextureType(a, list);
    } else {
        return false;
    }
    record.binding = a.index;
    record.count = 1;
    return true;
}

// Walks a kernel's arguments into the legacy record (compute paths).
void fillLegacyCompute(SymbolMetal& rec, const std::vector<Argument>& arguments) {
    rec.symbols.assign(arguments.size(), RendererMetalOldCreator::SymbolRecord());
    int32_t s = 0;
    for (const Argument& a : arguments) {
        if (a.type == ArgumentType::ThreadgroupMemory) {
            layoutThreadgroups(a, rec.threadgroupSize);
            continue;
        }
        if (!fillLegacyRecord(a, arguments, false, rec.symbols[static_cast<size_t>(s)])) continue;
        rec.symbolSlots[a.name] = {s, -1};
        ++s;
    }
    rec.stageSymbolCount[0] = s;
}

}  // namespace

handle_RenderPipeline_t* RendererMetal::createLegacyPipeline(const std::vector<ShaderDesc>& shaders,
                                                             const VertexAttribMapWrap& attribs) {
    auto* rec = new SymbolMetal();
    rec->symbolSlots.max_load_factor(1.0f);
    std::string error;
    for (const ShaderDesc& desc : shaders) {
        if (!desc.data || desc.size < 4) continue;
        objc_ptr<Library> library = loadLibrary(m_device.get(), desc, error);
        if (!error.empty()) LEGACY_LOGE("RendererDevice: RendererMetal::createPipeline() failed: %s\n", error.c_str());
        if (!library) continue;
        const std::vector<std::string> names = library->functionNames();
        if (names.empty()) continue;
        objc_ptr<Function> function = newFunction(library.get(), names.front());
        if (!function) continue;
        switch (desc.stage) {
        case LTGShaderType::COMPUTE:
            rec->computeFunction = function;
            parseThreadgroups(names.front(), rec->threadgroupSize);
            break;
        case LTGShaderType::FRAGMENT: rec->fragmentFunction = function; break;
        case LTGShaderType::VERTEX: {
            rec->vertexFunction = function;
            const auto& inputs = function->vertexAttributes();
            rec->attributeCount = static_cast<int32_t>(inputs.size());
            // A later vertex description with more attributes grows the table
            // instead of writing past it.
            if (rec->attributes.size() < inputs.size()) rec->attributes.resize(inputs.size());
            for (size_t i = 0; i < inputs.size(); ++i) {
                RendererMetalOldCreator::AttributeRecord& r = rec->attributes[i];
                std::memset(r.name, 0, sizeof(r.name));
                std::strncpy(r.name, inputs[i].name.c_str(), sizeof(r.name) - 1);
                r.dataType = static_cast<uint32_t>(inputs[i].attributeType);
                r.index = inputs[i].attributeIndex;
                r.semantic = static_cast<int32_t>(attribs.getVertexAttribType(inputs[i].name.c_str()));
            }
            break;
        }
        default: break;
        }
    }
    if (rec->vertexFunction && rec->fragmentFunction) {
        platform::mtl::RenderPipelineReflection reflection;
        platform::mtl::RenderPipelineState* state = platform::mtl::RenderPipelineState::create(
            m_device.get(), reflectionDescriptor(rec->vertexFunction.get(), rec->fragmentFunction.get()),
            platform::mtl::PipelineOptionArgumentInfo, &reflection, &error);
        if (!state)
            LEGACY_LOGE("RendererDevice: RendererMetal::createPipeline() failed: %s\n", error.c_str());
        else
            state->release();
        const std::vector<Argument>* lists[2] = {&reflection.vertexArguments, &reflection.fragmentArguments};
        if (rec->symbols.empty()) rec->symbols.resize(lists[0]->size() + lists[1]->size());
        int32_t s = 0;
        for (int stage = 0; stage < 2; ++stage) {
            for (const Argument& a : *lists[stage]) {
                if (static_cast<size_t>(s) >= rec->symbols.size()) break;
                if (!fillLegacyRecord(a, *lists[stage], true, rec->symbols[static_cast<size_t>(s)])) continue;
                auto slot = rec->symbolSlots.find(a.name);
                if (slot == rec->symbolSlots.end()) {
                    std::pair<int32_t, int32_t> slots(-1, -1);
                    (stage == 0 ? slots.first : slots.second) = s;
                    rec->symbolSlots.emplace(a.name, slots);
                    ++rec->stageSymbolCount[stage];
                } else {
                    int32_t& mine = stage == 0 ? slot->second.first : slot->second.second;
                    if (mine == -1) {
                        mine = s;
                        ++rec->stageSymbolCount[stage];
                    }
                }
                ++s;
            }
        }
        return reinterpret_cast<handle_RenderPipeline_t*>(rec);
    }
    if (rec->computeFunction) {
        platform::mtl::ComputePipelineReflection reflection;
        platform::mtl::ComputePipelineState* state = platform::mtl::ComputePipelineState::create(
            m_device.get(), rec->computeFunction.get(), kReflectionOptions, &reflection, &error);
        if (!state)
            LEGACY_LOGE("RendererDevice: RendererMetal::createPipeline() failed: %s\n", error.c_str());
        else
            state->release();
        fillLegacyCompute(*rec, reflection.arguments);
        return reinterpret_cast<handle_RenderPipeline_t*>(rec);
    }
    delete rec;
    return nullptr;
}

// ---------------------------------------------------------------- compute pipelines

handle_ComputePipeline_t* RendererMetal::createPipeline(const ShaderDesc& shader) {
    if (!m_device || !shader.data || shader.size < 4) return nullptr;  // no code, no pipeline
    platform::mtl::AutoreleasePool pool;
    std::string error;
    objc_ptr<Library> library = loadLibrary(m_device.get(), shader, error);
    if (m_legacy) {
        if (!error.empty()) LEGACY_LOGE("%s", error.c_str());
        if (!library) return nullptr;
        const std::vector<std::string> names = library->functionNames();
        if (names.empty()) return nullptr;
        auto* rec = new SymbolMetal();
        rec->symbolSlots.max_load_factor(1.0f);
        rec->computeFunction = newFunction(library.get(), names.front());
        parseThreadgroups(names.front(), rec->threadgroupSize);
        platform::mtl::ComputePipelineReflection reflection;
        platform::mtl::ComputePipelineState* state = platform::mtl::ComputePipelineState::create(
            m_device.get(), rec->computeFunction.get(), kReflectionOptions, &reflection, &error);
        if (!state) LEGACY_LOGE("%s", error.c_str());
        rec->computePipelineState = state;
        if (state) state->release();
        fillLegacyCompute(*rec, reflection.arguments);
        return reinterpret_cast<handle_ComputePipeline_t*>(rec);
    }
    if (!error.empty()) LGFX_LOGE("%s", error.c_str());
    objc_ptr<Function> kernel;
    if (library) {
        for (const std::string& name : library->functionNames()) {
            objc_ptr<Function> function = newFunction(library.get(), name);
            if (function && function->functionType() == FunctionType::Kernel) {
                kernel = function;
                break;
            }
        }
    }
    if (!kernel) {
        LGFX_LOGE("Entry Point Not Found!");
        return nullptr;
    }
    platform::mtl::ComputePipelineReflection reflection;
    platform::mtl::ComputePipelineState* state = platform::mtl::ComputePipelineState::create(
        m_device.get(), kernel.get(), kReflectionOptions, &reflection, &error);
    if (!state) {
        LGFX_LOGE("%s", error.c_str());
        return nullptr;
    }
    uint16_t size[3] = {1, 1, 1};
    parseThreadgroups(kernel->name(), size);
    for (const Argument& a : reflection.arguments) {
        if (a.type != ArgumentType::ThreadgroupMemory) continue;
        layoutThreadgroups(a, size);  // the first threadgroup argument decides
        break;
    }
    auto* pipeline = new MTL::ComputePipelineMetal();
    pipeline->pipelineState = state;
    state->release();
    for (int i = 0; i < 3; ++i) pipeline->threadsPerThreadgroup[i] = size[i];
    pipeline->symbols = reflectSymbol(reflection.arguments);
    return reinterpret_cast<handle_ComputePipeline_t*>(pipeline);
}

// ---------------------------------------------------------------- destruction and names

void RendererMetal::destroyPipeline(handle_RenderPipeline_t* pipeline) {
    if (!pipeline) return;
    // Entities still on the pipeline let go of it; their draws are refused.
    for (auto& [entity, current] : m_entityPipelines) {
        if (current != pipeline) continue;
        current = nullptr;
        if (!m_legacy) continue;
        auto* legacy = RendererMetalOldCreator::toLegacyEntity(reinterpret_cast<handle_RenderEntity_t*>(entity));
        legacy->pipeline = nullptr;
        legacy->pipelineDescriptor.vertexFunction = nullptr;
        legacy->pipelineDescriptor.fragmentFunction = nullptr;
        legacy->pipelineCache.clear();
    }
    if (m_legacy)
        delete RendererMetalOldCreator::toLegacyPipeline(pipeline);
    else
        delete MTL::toRenderPipeline(pipeline);
}

void RendererMetal::destroyPipeline(handle_ComputePipeline_t* pipeline) {
    if (!pipeline) return;
    // Compute entities still on the pipeline let go of it; their dispatches
    // are refused.
    for (auto& [entity, current] : m_computeEntityPipelines) {
        if (current != pipeline) continue;
        current = nullptr;
        if (m_legacy)
            RendererMetalOldCreator::toLegacyEntity(entity)->pipeline = nullptr;
    }
    if (m_legacy)
        delete RendererMetalOldCreator::toLegacyPipeline(pipeline);
    else
        delete MTL::toComputePipeline(pipeline);
}

std::unordered_map<std::string, SymbolType> RendererMetal::getUniformNames(handle_RenderPipeline_t* pipeline) {
    if (!pipeline) return {};
    if (!m_legacy) return MTL::toRenderPipeline(pipeline)->symbolTypes;
    std::unordered_map<std::string, SymbolType> names;
    const SymbolMetal* rec = RendererMetalOldCreator::toLegacyPipeline(pipeline);
    for (const auto& [name, slots] : rec->symbolSlots) {
        const int32_t slot = slots.first != -1 ? slots.first : slots.second;
        if (slot >= 0 && static_cast<size_t>(slot) < rec->symbols.size())
            names[name] = static_cast<SymbolType>(rec->symbols[static_cast<size_t>(slot)].type);
    }
    return names;
}

}  // namespace LustrinEngine
