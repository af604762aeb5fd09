#pragma once
// Handles, info records, capabilities and limits of the device interface.
// Callers fill the records on the stack and pass them by pointer; a device reads
// them during the call and keeps no pointer to them.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceTexture.h"

// Opaque back-end objects; a null handle means "none" or "failed".
struct handle_DeviceSequence_t;     // one command buffer or command stream
struct handle_DeviceFence_t;        // a completion fence
struct handle_DeviceWindow_t;       // a presentation surface
struct handle_DeviceBuffer_t;       // a GPU buffer
struct handle_DeviceFramebuffer_t;  // a render target

namespace LustrinEngine {

using ::handle_DeviceBuffer_t;
using ::handle_DeviceFence_t;
using ::handle_DeviceFramebuffer_t;
using ::handle_DeviceSequence_t;
using ::handle_DeviceWindow_t;

struct handle_DeviceShader_t;
struct handle_RenderPipeline_t;
struct handle_RenderEntity_t;
struct handle_ComputePipeline_t;
struct handle_ComputeEntity_t;

// Record of GraphicResource::createTexture.
struct tex_create_info {
    ImageType type = ImageType::Texture2D;
    LTGPixelFormat format = LTGPixelFormat::Invalid;
    int mipLevels = 1;             // values below 2 mean 1
    int width = 0;                 // values below 2 mean 1
    int height = 0;
    int depth = 0;                 // depth of 3D textures, layer count of arrays
    int pitch = 0;                 // bytes per row; 0 (or not above width * pixel size) is tightly packed
    int samples = 1;
    int* levelSizes = nullptr;     // byte size of each level, compressed formats
    const void* const* levels = nullptr;  // one pointer per level, null: no initial data
    bool flag = false;
    bool autoGenMipmap = false;    // build levels above 0 from level 0
    LTGWrapMode wrapS = LTGWrapMode::REPEAT;
    LTGWrapMode wrapT = LTGWrapMode::REPEAT;
    LTGWrapMode wrapR = LTGWrapMode::REPEAT;
    LTGFilterMode magFilter = LTGFilterMode::NEAREST;
    LTGFilterMode minFilter = LTGFilterMode::NEAREST;
    LTGFilterMipmapMode mipFilter = LTGFilterMipmapMode::NONE;
    int reserved = 0;
    float minLod = -1000.0f;
    float maxLod = 1000.0f;
    int maxAnisotropy = 1;
    bool compareEnable = false;
    int compareFunc = 0;           // never, less, equal, less-equal, greater, not-equal, greater-equal, always
    bool textureYFlip = false;
    bool rtYFlip = false;
    std::string name;
};

// The older public form of tex_create_info, without pitch, reserved, the LOD
// range and the anisotropy.
struct texture_create_info {
    ImageType type = ImageType::Texture2D;
    LTGPixelFormat format = LTGPixelFormat::Invalid;
    int mipLevels = 1;
    int width = 0;
    int height = 0;
    int depth = 0;
    int samples = 1;
    int* levelSizes = nullptr;
    const void* const* levels = nullptr;
    bool flag = false;
    bool autoGenMipmap = false;
    LTGWrapMode wrapS = LTGWrapMode::REPEAT;
    LTGWrapMode wrapT = LTGWrapMode::REPEAT;
    LTGWrapMode wrapR = LTGWrapMode::REPEAT;
    LTGFilterMode magFilter = LTGFilterMode::NEAREST;
    LTGFilterMode minFilter = LTGFilterMode::NEAREST;
    LTGFilterMipmapMode mipFilter = LTGFilterMipmapMode::NONE;
    bool compareEnable = false;
    int compareFunc = 0;
    bool textureYFlip = false;
    bool rtYFlip = false;
    std::string name;
};

// Field by field, with pitch 0, reserved 0, LOD range -1000..1000 and anisotropy 1.
tex_create_info toTexCreateInfo(const texture_create_info& info);

// Record of updateTexture.
struct texture_update_info {
    int face = 0;        // cube face 0 to 5
    int level = 0;
    int x = 0, y = 0, z = 0;
    int width = 0, height = 0, depth = 0;
    int pitch = 0;       // bytes per row, as in tex_create_info
    int dataSize = 0;    // byte size of compressed data
    const void* data = nullptr;
    bool autoGenMipmap = false;
};

// Record of createTextureFromNativeBuffer.
struct texture_from_nativeBuffer_create_info {
    void* buffer = nullptr;  // a platform pixel buffer
    LTGWrapMode wrapS = LTGWrapMode::CLAMP;
    LTGWrapMode wrapT = LTGWrapMode::CLAMP;
    LTGFilterMode magFilter = LTGFilterMode::LINEAR;
    LTGFilterMode minFilter = LTGFilterMode::LINEAR;
    bool flag = false;
    bool textureYFlip = false;
    bool rtYFlip = false;
    bool keepBGRA = false;   // true: 32-bit BGRA stays BGRA8Unorm (50); false: typed RGBA8Unorm (43)
    DeviceTexture target;    // a texture to convert a two-plane 4:2:0 buffer into
    std::string name;
};

// Record of createTextureFromPlane and updateTextureWithPlane.
struct nativeBuffer_convert_info {
    void* buffer = nullptr;
    uint64_t plane = 0;
    LTGWrapMode wrapS = LTGWrapMode::CLAMP;
    LTGWrapMode wrapT = LTGWrapMode::CLAMP;
    LTGFilterMode magFilter = LTGFilterMode::LINEAR;
    LTGFilterMode minFilter = LTGFilterMode::LINEAR;
    int reserved = 0;
    DeviceTexture texture;
    std::string name = "lgfx: texture(native buffer)";
};

// One plane of a raw image: width in samples, bytes between samples, first sample.
struct raw_image_plane {
    int width = 0;
    int pixelStride = 0;
    const void* data = nullptr;
};

// Raw YUV image; format 207 (two-plane 4:2:0) is the only one accepted.
// Planes: 0 luma, 1 U, 2 V.
struct raw_image_info {
    int format = 0;
    HALColorSpace colorSpace = HALColorSpace::HALCOLORSPACE_UNKNOWN;
    raw_image_plane planes[3];
};

// Record of createTextureFromRawData.
struct texture_convert_info {
    uint64_t reserved = 0;
    int srcWidth = 0;
    int srcHeight = 0;
    LTGPixelFormat dstFormat = LTGPixelFormat::Invalid;
    int dstWidth = 0;
    int dstHeight = 0;
    LTGWrapMode wrap = LTGWrapMode::CLAMP;       // S and T
    LTGFilterMode filter = LTGFilterMode::LINEAR; // mag and min
    FlipMode flip = FlipMode::None;
    RotateMode rotate = RotateMode::None;
    const raw_image_info* image = nullptr;
    std::string name;
};

// Record of drawImage.  A destination width or height of 0 means the size of
// the current render target (GL) or the source size (Metal).
struct image_draw_info {
    DeviceTexture texture;
    int srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
    int dstX = 0, dstY = 0, dstWidth = 0, dstHeight = 0;
    FlipMode flip = FlipMode::None;
    RotateMode rotate = RotateMode::None;
    LTGFilterMode filter = LTGFilterMode::NEAREST;
};

// Record of readImage; pixels receives dstWidth x dstHeight pixels of format,
// rows tightly packed.
struct image_read_info {
    DeviceTexture texture;
    LTGPixelFormat format = LTGPixelFormat::Invalid;
    int reserved0 = 0;
    int reserved1 = 0;
    int srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
    int dstWidth = 0, dstHeight = 0;
    FlipMode flip = FlipMode::None;
    RotateMode rotate = RotateMode::None;
    LTGFilterMode filter = LTGFilterMode::NEAREST;
    void* pixels = nullptr;
};

// Record of blitImage.
struct image_blit_info {
    DeviceTexture src;
    DeviceTexture dst;
    int srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
    int dstX = 0, dstY = 0, dstWidth = 0, dstHeight = 0;
    FlipMode flip = FlipMode::None;
    RotateMode rotate = RotateMode::None;
    LTGFilterMode filter = LTGFilterMode::NEAREST;
};

// One clear value; each use reads only its own fields, so one value may serve
// as both the depth and the stencil entry.
struct framebuffer_clear_value {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
    float depth = 0.0f;
    uint32_t stencil = 0;
};

// Record of beginRender and clearFramebuffer; null depth or stencil is not cleared.
struct framebuffer_clear_info {
    int colorCount = 0;
    const framebuffer_clear_value* colors = nullptr;
    const framebuffer_clear_value* depth = nullptr;
    const framebuffer_clear_value* stencil = nullptr;
};

struct AttachmentDesc {
    DeviceTexture texture;
    int face = 0;   // cube face 0 to 5
    int level = 0;  // mip level
    int layer = 0;  // array layer or depth slice
};

// Record of createFramebuffer.
struct RenderTargetDesc {
    LTGMSAAMode msaa = LTGMSAAMode::NONE;
    int colorCount = 0;
    const AttachmentDesc* colors = nullptr;
    const AttachmentDesc* depth = nullptr;
    const AttachmentDesc* stencil = nullptr;
    const char* name = nullptr;
};

struct ShaderDesc {
    LTGShaderType stage = LTGShaderType::VERTEX;
    const char* data = nullptr;  // source text, or a compiled Metal library starting "MTLB"
    int size = 0;
    std::string label;
};

// Record of createEntity and apply.
struct GeometryDesc {
    struct Attribute {
        std::string name;
        LTGVertexAttribType semantic = LTGVertexAttribType::UNKOWN;
        int binding = 0;         // index into buffers
        int componentCount = 0;  // 1 to 4
        LTGDataType dataType = LTGDataType::Invalid;
        int offset = 0;          // bytes
    };
    struct Buffer {
        handle_DeviceBuffer_t* buffer = nullptr;
        int stepRate = 0;        // below 1 per vertex, else per instance with that rate
        int stride = 0;
        uint64_t offset = 0;
    };
    std::vector<Attribute> attributes;
    std::vector<Buffer> buffers;
    handle_DeviceBuffer_t* indexBuffer = nullptr;
    LTGDataType indexType = LTGDataType::Invalid;  // Invalid: no index buffer, U16 or U32
    int indexOffset = 0;
    LTGPrimitive primitive = LTGPrimitive::TRIANGLES;
    int vertexStart = 0;
    int vertexCount = 0;
    int indexCount = 0;
    int instanceCount = 0;  // 0 means 1
    handle_DeviceBuffer_t* indirectBuffer = nullptr;
    int indirectOffset = 0;
    // Debug label of the geometry; static text, may be null.
    const char* label = nullptr;
};

struct VertexAttrib {
    // Components per semantic, indexed by LTGVertexAttribType 0 to 31.
    static const int* ComponentCountMap();
};

// Gives a vertex attribute name its semantic; UNKOWN when the name has none.
class VertexAttribMapWrap {
public:
    LTGVertexAttribType getVertexAttribType(const char* name) const;
    void setAttribType(const char* name, LTGVertexAttribType type);

private:
    std::unordered_map<std::string, LTGVertexAttribType> m_types;
};

// Capability word: the low 20 bits are feature flags, set when available.
using DeviceCaps = uint32_t;
enum DeviceCapBits : uint32_t {
    kCapBasic = 0x1,
    kCapStencil8 = 0x2,
    kCapDepth24 = 0x4,
    kCapPackedDepthStencil = 0x8,
    kCapFramebufferFetch = 0x10,
    kCapFramebufferFetchDepthStencil = 0x20,
    kCapPixelLocalStorage = 0x40,
    kCapMultisampleAttachments = 0x80,
    kCapFences = 0x100,
    kCapTextureRG = 0x400,
    kCapTextureFloat = 0x800,
    kCapTextureFloatLinear = 0x1000,
    kCapTextureHalfFloat = 0x2000,
    kCapTextureHalfFloatLinear = 0x4000,
    kCapColorBufferFloat = 0x8000,
    kCapColorBufferHalfFloat = 0x10000,
    kCapDebugMarker = 0x40000,
    kCapAnisotropicFiltering = 0x80000,
};

struct DeviceLimits {
    int maxTextureSize = 0;
    int maxTextureImageUnits = 0;
    int maxVertexUniformVectors = 0;
    int maxFragmentUniformVectors = 0;
    int maxVaryingVectors = 0;
};

}  // namespace LustrinEngine
