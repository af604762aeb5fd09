#pragma once
// Plain data the command-buffer builders read: the GL texture and buffer
// records, the framebuffer record, a linked program's reflection and one pass
// of an entity.  The GLES renderer fills them; the builders never own them.
//
// Device handles are pointers to incomplete types.  A GL back end's buffer
// handle points at a GL::Buffer (its object begins with one), and its textures
// derive from GL::TextureObject; any other TextureBase is read through its
// getters (sampler object 0).

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceTexture.h"
#include "graphics_device/RenderLib/GraphicDevice/RenderStateRecords.h"

namespace LustrinEngine {

class CommandBufferGLES2;

namespace GL {

struct Texture {
    uint32_t name = 0;
    LTGWrapMode wrapS = LTGWrapMode::CLAMP;
    LTGWrapMode wrapT = LTGWrapMode::CLAMP;
    LTGFilterMode magFilter = LTGFilterMode::NEAREST;
    LTGFilterMode minFilter = LTGFilterMode::NEAREST;
    LTGFilterMipmapMode mipmapMode = LTGFilterMipmapMode::NONE;
    bool rtYFlip = false;  // render target stored upside down
    uint32_t sampler = 0;  // GLES3 sampler object holding wrap and filter
};

// A device texture of a GL back end.
class TextureObject : public TextureBase {
public:
    virtual const Texture& glTexture() const = 0;
};

// The GL record of any device texture (null: the texture is not there).
std::optional<Texture> describe(const TextureBase* texture);

struct Buffer {
    uint32_t name = 0;
    BufferUsage usage = BufferUsage::Static;
    int64_t size = 0;
    int copyIndex = 0;          // dynamic buffers: the copy in use
    int64_t alignedCopySize = 0;
};

inline const Buffer* bufferOf(const handle_DeviceBuffer_t* handle) {
    return reinterpret_cast<const Buffer*>(handle);
}
inline uint32_t bufferName(const handle_DeviceBuffer_t* handle) { return handle ? bufferOf(handle)->name : 0; }

struct Framebuffer {
    int width = 0;
    int height = 0;
    std::vector<DeviceTexture> colors;  // colour attachments; an entry may be empty
    DeviceTexture depth;
};

}  // namespace GL

// One active uniform of a linked program.
struct uniform_info {
    SymbolType type = SymbolType::Unknown;
    int location = -1;
    std::vector<int> units;  // samplers: texture unit per element
    int blockIndex = -1;     // GLES3: -1 in the default block
};

// The value of one uniform in a pass.
struct uniform_data {
    int count = 0;
    uint32_t offset = 0;           // of its record, in 32-bit words from the buffer's start
    const void* values = nullptr;  // samplers: one DeviceTexture per element
    uint8_t changed = 0;
};

struct SymbolGLES2 {
    struct Attribute {
        int location = -1;
        std::string name;
        LTGVertexAttribType semantic = LTGVertexAttribType::UNKOWN;
    };
    uint32_t program = 0;
    std::vector<uniform_info> uniforms;
    std::unordered_map<std::string, int> uniformIndex;
    std::vector<Attribute> attributes;
    uint32_t attribMask = 0;  // bit per attribute location the program uses

    const uniform_info* findUniform(const std::string& name) const {
        auto it = uniformIndex.find(name);
        return it == uniformIndex.end() ? nullptr : &uniforms[it->second];
    }
};

// Viewport and scissor a sequence sets for the passes that mark them dynamic.
struct SequenceDynamicState {
    std::optional<PipelineViewport> viewport;
    std::optional<PipelineScissor> scissor;
};

struct PassGLES2 {
    virtual ~PassGLES2() = default;  // the GLES3 pass extends it

    SymbolGLES2* symbol = nullptr;
    PipelineRenderState* state = nullptr;  // may be null
    GeometryDesc* geometry = nullptr;
    std::vector<uniform_data> uniforms;  // one per uniform of the symbol
    uint32_t uniformEnd = 0;             // end of the uniform records, in 32-bit words
    CommandBufferGLES2* uniformCommands = nullptr;
    CommandBufferGLES2* stateCommands = nullptr;
    CommandBufferGLES2* geometryCommands = nullptr;
};

}  // namespace LustrinEngine
