#pragma once
// Plain data the command-buffer builders read: the GL texture and buffer
// records, the framebuffer record, a linked program's reflection and one pass
// of an entity.  The GLES renderer fills them; the builders never own them.
//
// Device handles are pointers to incomplete types.  A GL back end's buffer
// handle points at a GL::Buffer (its object begins with one), its framebuffer
// handle at a GL::Framebuffer, and its textures derive from GL::TextureObject
// (GL::Texture is the device's own); any other TextureBase is read through its
// getters (sampler object 0).

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_set>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceTexture.h"
#include "graphics_device/RenderLib/GraphicDevice/RenderStateRecords.h"

namespace LustrinEngine {

class CommandBufferGLES2;
class GraphicResource;
struct PassGLES2;

namespace GL {

class Fence;
class Texture;

// A device texture of a GL back end.
class TextureObject : public TextureBase {
public:
    virtual const Texture& glTexture() const = 0;
};

// A frame held by a frame-list texture (image type 12); the owner of the frame
// says when the GPU is done with it.
class TextureFrame {
public:
    virtual ~TextureFrame() = default;
    virtual bool isFinished() const = 0;
};

// The texture record of the GL back ends.  The command-buffer
// builders read the GL name, the sampler fields and the render-target flip;
// the renderer fills the rest.  The fields keep the builders' defaults (clamp,
// nearest, no mip-maps); a texture the device makes starts from the device's
// defaults instead (RendererGLES2::createTexture()).  Copyable: a copy shares
// the frame entries.
class Texture : public TextureObject {
public:
    struct External {
        std::shared_ptr<TextureFrame> frame;
    };

    uint32_t name = 0;  // texture or renderbuffer name
    ImageType imageType = ImageType::Texture2D;
    LTGPixelFormat pixelFormat = LTGPixelFormat::Invalid;
    int width = 0;
    int height = 0;
    int depth = 1;
    int64_t size = 0;                        // bytes counted in the device's texture counter
    std::shared_ptr<void> sharedObject;      // not used by the GLES2 device
    std::unordered_set<void*> objectSet;     // not used by the GLES2 device
    std::list<External> frames;              // image type 12 only
    uint32_t externalName = 0;               // non-zero: the GL name belongs to the host
    void* nativeBuffer = nullptr;            // platform::cv::PixelBuffer of a native-buffer texture
    void* videoTexture = nullptr;            // platform::cv::CacheTexture owning the GL name
    bool textureYFlip = false;               // the image is stored upside down
    bool rtYFlip = false;                    // render target stored upside down
    uint32_t sampler = 0;                    // GLES3 sampler object holding wrap and filter
    LTGWrapMode wrapS = LTGWrapMode::CLAMP;
    LTGWrapMode wrapT = LTGWrapMode::CLAMP;
    LTGWrapMode wrapR = LTGWrapMode::CLAMP;
    LTGFilterMode magFilter = LTGFilterMode::NEAREST;
    LTGFilterMode minFilter = LTGFilterMode::NEAREST;
    LTGFilterMipmapMode mipmapMode = LTGFilterMipmapMode::NONE;
    int maxAnisotropy = 1;
    GraphicResource* owner = nullptr;  // the device that made it

    const Texture& glTexture() const override { return *this; }
    uint64_t getId() const override { return name; }
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    int getDepth() const override { return depth; }
    ImageType getImageType() const override { return imageType; }
    LTGPixelFormat getPixelFormat() const override { return pixelFormat; }
    bool isTextureYFlip() const override { return textureYFlip; }
    bool isRtYFlip() const override { return rtYFlip; }
    void* getNativeBuffer() const override { return nativeBuffer; }
    // Asks the owner; the null device type without one.
    RendererType getRendererType() const override;
    GPDevice* getGPDevice() const override;
    LTGWrapMode getWrapModeU() const override { return wrapS; }
    LTGWrapMode getWrapModeV() const override { return wrapT; }
    LTGWrapMode getWrapModeW() const override { return wrapR; }
    LTGFilterMode getFilterModeMag() const override { return magFilter; }
    LTGFilterMode getFilterModeMin() const override { return minFilter; }
    LTGFilterMipmapMode getFilterModeMip() const override { return mipmapMode; }
};

// The GL record of any device texture (null: the texture is not there).
std::optional<Texture> describe(const TextureBase* texture);

struct Buffer {
    uint32_t name = 0;
    BufferUsage usage = BufferUsage::Static;
    int64_t size = 0;
    int copyIndex = 0;          // dynamic buffers: the copy in use
    int64_t alignedCopySize = 0;
    uint32_t target = 0;        // GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER (GLES2 device)
    // GLES3 device: copies of the data (one unless a ring is asked for), the
    // copy the next write goes to, the pointer of the open map and the passes
    // that read the buffer.
    int copyCount = 1;
    int nextCopyIndex = 0;
    void* mapped = nullptr;
    std::unordered_set<PassGLES2*> users;
    // Per copy: a bit when GL work (a recorded draw or a data write) may
    // still touch it, and a fence that follows all such work (null: none
    // known, e.g. after a write or a draw without a fence).
    std::vector<std::shared_ptr<Fence>> fences;
    uint32_t usedCopies = 0;
};

inline const Buffer* bufferOf(const handle_DeviceBuffer_t* handle) {
    return reinterpret_cast<const Buffer*>(handle);
}
inline uint32_t bufferName(const handle_DeviceBuffer_t* handle) { return handle ? bufferOf(handle)->name : 0; }

// A render target.  The builders read the size and the
// attachments' textures; with multisampling the passes draw into the twin,
// whose attachments are the multisample companions, and endRender resolves it.
struct Framebuffer {
    uint32_t name = 0;  // GL framebuffer
    AttachmentDesc depth;
    AttachmentDesc stencil;
    std::vector<AttachmentDesc> colors;  // colour attachments; an entry may have no texture
    int width = 0;                       // of the last attachment seen
    int height = 0;
    Framebuffer* twin = nullptr;  // multisample twin, null without multisampling
    LTGMSAAMode mode = LTGMSAAMode::NONE;
};

}  // namespace GL

// One active uniform of a linked program.
struct uniform_info {
    SymbolType type = SymbolType::Unknown;
    int location = -1;
    std::vector<int> units;  // samplers: texture unit per element
    int blockIndex = -1;     // GLES3: -1 in the default block
    int count = 1;           // elements (at least 1)
    int elementSize = 0;     // bytes of one element
    // Y-flip patching: the uniform holding this sampler's flip flag and the
    // component of it that does.
    int flipUniform = -1;
    int flipComponent = 0;
    bool hasFlip = false;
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
        LTGVertexAttribType semantic = LTGVertexAttribType::UNKOWN;  // UNKOWN: match by name
        int arraySize = 1;
        uint32_t glType = 0;
    };
    virtual ~SymbolGLES2() = default;

    uint32_t program = 0;
    std::vector<uniform_info> uniforms;
    std::unordered_map<std::string, int> uniformIndex;
    std::vector<Attribute> attributes;
    uint32_t attribMask = 0;  // bit per attribute location the program uses
    // For every property name of the device: the uniform index, or -1.
    std::vector<int> propertyUniforms;
    // Uniform kinds by name, filled on the first getUniformNames.
    std::unordered_map<std::string, SymbolType> uniformKinds;

    const uniform_info* findUniform(const std::string& name) const {
        auto it = uniformIndex.find(name);
        return it == uniformIndex.end() ? nullptr : &uniforms[it->second];
    }
};

// The dynamic state a sequence carries: the viewport and scissor
// that passes marking them dynamic take, and the depth-stencil, rasterization
// and colour-blend records a render pass resets.  A scissor of width and
// height 0 means no scissor test.
struct SequenceDynamicState {
    std::optional<PipelineViewport> viewport;
    std::optional<PipelineScissor> scissor;
    std::optional<PipelineRasterization> rasterization;
    std::optional<PipelineDepthStencil> depthstencil;
    std::optional<PipelineColorBlend> colorBlend;
};

struct PassGLES2 {
    // Dirty bits: what draw must rebuild before appending the pass.
    enum : int {
        kDirtyUniformValues = 0x01,   // re-record the changed uniforms in place
        kDirtyNewSymbol = 0x02,
        kDirtyGeometry = 0x04,        // any of 0x3C rebuilds the vertex and draw commands
        kDirtyGeometryMask = 0x3C,
        kDirtyUniformLayout = 0x40,   // rebuild all uniform commands
    };

    virtual ~PassGLES2() = default;  // the GLES3 pass extends it

    SymbolGLES2* symbol = nullptr;
    PipelineRenderState* state = nullptr;  // may be null; kept alive by stateRef
    SharePtr<PipelineRenderState> stateRef;
    std::atomic<int> dirty{0};
    GeometryDesc* geometry = nullptr;
    std::vector<uniform_data> uniforms;  // one per uniform of the symbol
    uint32_t uniformEnd = 0;             // end of the uniform records, in 32-bit words
    CommandBufferGLES2* uniformCommands = nullptr;
    CommandBufferGLES2* stateCommands = nullptr;
    CommandBufferGLES2* geometryCommands = nullptr;
};

}  // namespace LustrinEngine
