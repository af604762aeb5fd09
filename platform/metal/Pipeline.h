#pragma once
// Render and compute pipeline states and their reflection.
//
// Design rules:
//  - A pipeline state is a linked GL program of its functions' GLSL, made on
//    the device's worker; it is immutable and freed on the worker.
//  - Reflection comes from GL program introspection.  Uniform and storage
//    blocks are buffer arguments at their binding with struct members at
//    their GL offsets; the uniform block the platform calls "buffer" is
//    declared under the reserved block name kBufferBlockName.  A sampler
//    uniform is a texture argument and a sampler argument at its binding; an
//    image uniform is a read/write texture.  A kernel that declares its
//    local size gets a threadgroup-memory argument "layout" whose members
//    local_size_x/y/z are arrays of those sizes.
//  - Blocks whose layout differs from the platform's are refused (no state,
//    the error names the member): a member in a vec3's last four bytes or a
//    bool member in any block; in std140 (uniform) blocks also arrays of
//    scalars or two-component vectors, two-row matrices and nested structs,
//    which std140 pads to 16 bytes.  Declare such members in std430 storage
//    blocks.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/metal/Library.h"
#include "platform/metal/Object.h"
#include "platform/metal/RenderState.h"
#include "platform/metal/Texture.h"

namespace platform::mtl {

class Device;

constexpr const char* kBufferBlockName = "MetalBufferArgument";

enum class VertexFormat : unsigned {
    Invalid = 0,
    UChar2 = 1, UChar3 = 2, UChar4 = 3, Char2 = 4, Char3 = 5, Char4 = 6,
    UChar2Normalized = 7, UChar3Normalized = 8, UChar4Normalized = 9,
    Char2Normalized = 10, Char3Normalized = 11, Char4Normalized = 12,
    UShort2 = 13, UShort3 = 14, UShort4 = 15, Short2 = 16, Short3 = 17, Short4 = 18,
    UShort2Normalized = 19, UShort3Normalized = 20, UShort4Normalized = 21,
    Short2Normalized = 22, Short3Normalized = 23, Short4Normalized = 24,
    Half2 = 25, Half3 = 26, Half4 = 27,
    Float = 28, Float2 = 29, Float3 = 30, Float4 = 31,
    Int = 32, Int2 = 33, Int3 = 34, Int4 = 35,
    UInt = 36, UInt2 = 37, UInt3 = 38, UInt4 = 39,
    Int1010102Normalized = 40, UInt1010102Normalized = 41, UChar4Normalized_BGRA = 42,
    UChar = 45, Char = 46, UCharNormalized = 47, CharNormalized = 48,
    UShort = 49, Short = 50, UShortNormalized = 51, ShortNormalized = 52, Half = 53,
};

enum class VertexStepFunction : unsigned { Constant = 0, PerVertex = 1, PerInstance = 2 };

struct VertexDescriptor {
    static constexpr int kMaxAttributes = 31;
    static constexpr int kMaxBuffers = 31;
    struct Attribute {
        VertexFormat format = VertexFormat::Invalid;
        size_t offset = 0;
        unsigned bufferIndex = 0;
    };
    struct Layout {
        size_t stride = 0;
        unsigned stepRate = 1;
        VertexStepFunction stepFunction = VertexStepFunction::PerVertex;
    };
    Attribute attributes[kMaxAttributes];
    Layout layouts[kMaxBuffers];
};

struct RenderPipelineColorAttachment {
    unsigned pixelFormat = 0;
    bool blendingEnabled = false;
    BlendFactor sourceRGBBlendFactor = BlendFactor::One;
    BlendFactor destinationRGBBlendFactor = BlendFactor::Zero;
    BlendOperation rgbBlendOperation = BlendOperation::Add;
    BlendFactor sourceAlphaBlendFactor = BlendFactor::One;
    BlendFactor destinationAlphaBlendFactor = BlendFactor::Zero;
    BlendOperation alphaBlendOperation = BlendOperation::Add;
    unsigned writeMask = ColorWriteMaskAll;
};

struct RenderPipelineDescriptor {
    static constexpr int kMaxColorAttachments = 8;
    Function* vertexFunction = nullptr;  // not retained by the descriptor
    Function* fragmentFunction = nullptr;
    VertexDescriptor vertexDescriptor;
    RenderPipelineColorAttachment colorAttachments[kMaxColorAttachments];
    unsigned depthAttachmentPixelFormat = 0;
    unsigned stencilAttachmentPixelFormat = 0;
    bool rasterizationEnabled = true;
};

enum PipelineOption : unsigned {
    PipelineOptionNone = 0,
    PipelineOptionArgumentInfo = 1,
    PipelineOptionBufferTypeInfo = 2,
};

enum class ArgumentType : unsigned { Buffer = 0, ThreadgroupMemory = 1, Texture = 2, Sampler = 3 };
enum class ArgumentAccess : unsigned { ReadOnly = 0, ReadWrite = 1, WriteOnly = 2 };

struct StructType;
struct ArrayType {
    DataType elementType = DataType::None;
    size_t arrayLength = 0;
    size_t stride = 0;
};
struct StructMember {
    std::string name;
    size_t offset = 0;
    DataType dataType = DataType::None;
    std::shared_ptr<ArrayType> arrayType;  // dataType Array
};
struct StructType {
    std::vector<StructMember> members;
    const StructMember* memberByName(const std::string& name) const;
};

struct Argument {
    std::string name;
    ArgumentType type = ArgumentType::Buffer;
    unsigned index = 0;
    bool active = true;
    ArgumentAccess access = ArgumentAccess::ReadOnly;
    // Buffers.
    size_t bufferDataSize = 0;
    DataType bufferDataType = DataType::None;
    std::shared_ptr<StructType> bufferStructType;
    // Textures.
    TextureType textureType = TextureType::Type2D;
    DataType textureDataType = DataType::None;
    // Threadgroup memory.
    std::shared_ptr<StructType> threadgroupMemoryStructType;
};

struct RenderPipelineReflection {
    std::vector<Argument> vertexArguments;
    std::vector<Argument> fragmentArguments;
};
struct ComputePipelineReflection {
    std::vector<Argument> arguments;
};

class RenderPipelineState : public Object {
public:
    // Null with *error set when the functions do not link or a block's layout
    // differs from the platform's.  reflection may be null.
    static RenderPipelineState* create(Device* device, const RenderPipelineDescriptor& descriptor, unsigned options,
                                       RenderPipelineReflection* reflection, std::string* error);
    const RenderPipelineDescriptor& descriptor() const { return m_descriptor; }
    // Worker side.
    unsigned glProgram() const { return m_program; }
    // The image uniforms of the program: their binding, and whether only the
    // vertex stage reads them (so their texture is a vertex slot's).
    struct ImageUniform {
        unsigned binding = 0;
        bool vertexOnly = false;
    };
    const std::vector<ImageUniform>& imageUniforms() const { return m_images; }

protected:
    ~RenderPipelineState() override;

private:
    RenderPipelineState(Device* device, const RenderPipelineDescriptor& descriptor);
    Device* m_device;
    RenderPipelineDescriptor m_descriptor;
    unsigned m_program = 0;
    std::vector<ImageUniform> m_images;
};

class ComputePipelineState : public Object {
public:
    static ComputePipelineState* create(Device* device, Function* function, unsigned options,
                                        ComputePipelineReflection* reflection, std::string* error);
    // The local size the kernel declares (1, 1, 1 when it declares none).
    const unsigned* threadsPerThreadgroup() const { return m_localSize; }
    unsigned glProgram() const { return m_program; }
    bool declaresLocalSize() const { return m_declaresLocalSize; }
    Device* device() const { return m_device; }
    // Worker only: the program that runs threadgroups of the given size (the
    // declared one when the kernel declares its size); 0 when it fails.
    unsigned programFor(unsigned x, unsigned y, unsigned z);
    // The bindings of the kernel's image uniforms (its write/read textures).
    const std::vector<unsigned>& imageBindings() const { return m_images; }

protected:
    ~ComputePipelineState() override;

private:
    explicit ComputePipelineState(Device* device);
    Device* m_device;
    unsigned m_program = 0;
    unsigned m_localSize[3] = {1, 1, 1};
    bool m_declaresLocalSize = false;
    std::string m_source;
    std::vector<unsigned> m_images;
    // Worker side: programs by local size, made on first use.
    std::vector<std::pair<std::array<unsigned, 3>, unsigned>> m_sized;
};

// The data type of a GL type (GL_FLOAT_VEC3 → Float3, sampler types → Texture).
DataType dataTypeOfGl(unsigned glType);

}  // namespace platform::mtl
