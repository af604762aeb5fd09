#pragma once
// The Metal back end over the Metal-shaped layer (platform::mtl).
//
// Design rules:
//  - Both generations are this one class: `legacy()` picks the older one's
//    log tags and its releaseResources (which leaves the shared manager's
//    caches alone); everything else behaves the same.
//  - Sequences record into one command buffer each; submit commits and waits
//    until scheduled; a fence, when asked for, completes with the buffer.
//  - The calling thread's current window and sequence are those of
//    ThreadContext; operations given no sequence use the current one.
//  - Operations whose Metal side is not built yet (image operations, native
//    buffers, compute dispatch) log "not available" and answer null/false.
//  - Pipeline handles are MTL::RenderPipelineMetal / MTL::ComputePipelineMetal
//    records in the refactored generation and RendererMetalOldCreator::SymbolMetal
//    records in the legacy one.

#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "graphics_device/RenderLib/GraphicDevice/SharedResourceManager.h"
#include "graphics_device/RenderLib/Metal/BuiltinPipeline.h"
#include "graphics_device/RenderLib/Metal/ComputelibMetal.h"
#include "graphics_device/RenderLib/Metal/MetalBlitRenderer.h"
#include "graphics_device/RenderLib/Metal/MetalRecords.h"
#include "graphics_device/RenderLib/Metal/MetalTexture.h"
#include "graphics_device/RenderLib/Metal/ObjcPtr.h"
#include "graphics_device/RenderLib/RendererDevice/RendererDeviceBase.h"

namespace platform::mtl {
class ComputeCommandEncoder;
class RenderCommandEncoder;
}

namespace LustrinEngine {

class BuiltinPipeline;
class ComputelibMetal;

namespace MTL {
struct EntityPassMetal;
struct SymbolMetal;
class StageEncoder;
class DrawExecutor;
}  // namespace MTL
namespace RendererMetalOldCreator {
struct EntityMetal;
struct SymbolMetal;
}  // namespace RendererMetalOldCreator

class RendererMetal : public RendererDeviceBase, public ComputerDeviceImpl, public Computelib {
public:
    RendererMetal(unsigned int flags, platform::mtl::Device* device, GraphicResource* resource, bool legacy);
    ~RendererMetal() override;

    bool legacy() const { return m_legacy; }
    bool contextSink() const { return m_contextSink; }
    bool internalBind() const { return m_internalBind; }
    uint32_t bindDepth() const { return m_bindDepth; }
    platform::mtl::Device* device() const { return m_device.get(); }
    platform::mtl::CommandQueue* commandQueue() const { return m_commandQueue.get(); }
    MTL::Sequence* defaultSequence() const { return m_defaultSequence; }
    BuiltinPipeline* builtinPipeline() const { return m_builtinPipeline.get(); }
    void setBuiltinPipeline(BuiltinPipeline* pipeline) { m_builtinPipeline = pipeline; }
    MetalBlitRenderer* blitRenderer() const { return m_blitRenderer.get(); }
    void setBlitRenderer(MetalBlitRenderer* renderer) { m_blitRenderer = renderer; }
    // Made on the first utilities request; null until then.
    ComputelibMetal* computelib() const { return m_computelib.get(); }
    unsigned bufferAlignment(int which) const { return m_alignment[which]; }
    // The record behind a registered buffer handle; null for any other.
    MTL::Texture* registeredTexture(DeviceTexture texture) const {
        return texture.texture && m_textures.count(texture.texture) ? static_cast<MTL::Texture*>(texture.texture)
                                                                    : nullptr;
    }
    MTL::Buffer* registeredBuffer(handle_DeviceBuffer_t* buffer) const {
        return m_buffers.count(buffer) ? MTL::toBuffer(buffer) : nullptr;
    }

    using RendererDeviceBase::clearAttachments;
    using RendererDeviceBase::draw;
    using RendererDeviceBase::createEntity;
    using RendererDeviceBase::createPipeline;
    using RendererDeviceBase::destroyPipeline;
    using RendererDeviceBase::destroyEntity;
    using RendererDeviceBase::apply;

    void* queryInterfaceById(unsigned long id) override;
    RendererType getRendererType() const override;
    void init() override;
    void deinit() override;
    void bind(bool force) override;
    void bindMainContext() override;
    void unbind(bool force) override;
    void unbindMainContext() override;
    void pause() override;
    void resume() override;
    void newFrame() override;
    void finish() override;
    void releaseCompilerResource() override;
    int64_t getAllocatedGPUMemory() override;
    SharePtr<SharedResourceManager> getSharedResourceManager() const override;

    handle_DeviceSequence_t* createSequence() override;
    void destroySequence(handle_DeviceSequence_t* sequence) override;
    void beginSequence(handle_DeviceSequence_t* sequence) override;
    void beginSequence(handle_DeviceSequence_t* sequence, bool withFence) override;
    void endSequence(handle_DeviceSequence_t* sequence) override;
    handle_DeviceFence_t* submit(handle_DeviceSequence_t* sequence) override;
    handle_DeviceFence_t* obtainFence() override;
    void releaseFence(handle_DeviceFence_t* fence) override;
    void wait(handle_DeviceFence_t* fence) override;
    handle_DeviceWindow_t* createWindow(void* nativeSurface) override;
    void destroyWindow(handle_DeviceWindow_t* window) override;
    void beginFrame(handle_DeviceWindow_t* window) override;
    void beginFrame(bool withFence, handle_DeviceWindow_t* window) override;
    void endFrame() override;
    void releaseResources(bool keepObjects) override;

    // Textures.
    DeviceTexture createTexture(const tex_create_info* info) override;
    void destroyTexture(DeviceTexture texture) override;
    void updateTexture(DeviceTexture texture, const texture_update_info* info) override;
    void genTextureMipmap(DeviceTexture texture, handle_DeviceSequence_t* sequence) override;
    void setTextureWrapMode(DeviceTexture texture, const texture_create_info* info) override;
    void setTextureFilterMode(DeviceTexture texture, const texture_create_info* info) override;
    void setTextureMaxAnisotropy(DeviceTexture texture, const tex_create_info* info) override;
    bool checkValid(DeviceTexture texture) override;
    using RendererDeviceBase::setTextureWrapMode;
    using RendererDeviceBase::setTextureFilterMode;
    using RendererDeviceBase::setTextureMaxAnisotropy;
    using RendererDeviceBase::updateTexture;
    using RendererDeviceBase::createTexture;
    // The process-wide empty record.
    static DeviceTexture getTextureNull();
    // Builds the levels above 0 and waits for the GPU.
    void generateMips(platform::mtl::Texture* texture);
    // Stores the six settings and rebuilds the record's sampler (no compare).
    void setTexFilterWrapMode(MTL::Texture* record, int32_t mag, int32_t min, int32_t mip, int32_t wrapU,
                              int32_t wrapV, int32_t wrapW);
    // The record's sampler from its stored settings, comparing when asked.
    void rebuildSampler(MTL::Texture* record, bool compare, int compareFunc);
    // An unregistered record over the platform texture whose pointer ids holds.
    DeviceTexture createTextureFromExternalTexture(unsigned int* ids, void* nativeBuffer, ImageType type,
                                                   LTGPixelFormat format, int width, int height, bool textureYFlip,
                                                   bool rtYFlip, const char* name) override;

    // Compute (its kernels come with the compute side of the back end).
    void beginCompute(handle_DeviceSequence_t* sequence) override;
    void endCompute(handle_DeviceSequence_t* sequence) override;
    handle_ComputeEntity_t* createEntity(handle_ComputePipeline_t* pipeline) override;
    handle_ComputePipeline_t* createPipeline(const ShaderDesc& shader) override;
    void destroyPipeline(handle_ComputePipeline_t* pipeline) override;
    void destroyEntity(handle_ComputeEntity_t* entity) override;
    void apply(handle_ComputeEntity_t* entity, const DeviceProperty* properties, int count) override;
    void dispatch(handle_ComputeEntity_t* entity, unsigned int x, unsigned int y, unsigned int z,
                  handle_DeviceSequence_t* sequence) override;
    std::unique_ptr<ComputeUtils> getUtilsInternal(handle_DeviceSequence_t* sequence) override;

    // Framebuffers and render passes.
    handle_DeviceFramebuffer_t* createFramebuffer(const RenderTargetDesc* desc) override;
    void destroyFramebuffer(handle_DeviceFramebuffer_t* framebuffer) override;
    void attachColor(handle_DeviceFramebuffer_t* framebuffer, DeviceTexture texture, LTGMSAAMode msaa) override;
    void beginRender(handle_DeviceFramebuffer_t* framebuffer, const framebuffer_clear_info* clear,
                     handle_DeviceSequence_t* sequence) override;
    void endRender(handle_DeviceSequence_t* sequence) override;
    void clearFramebuffer(const framebuffer_clear_info* info, handle_DeviceSequence_t* sequence) override;
    // Ends an open encoder that is not a render encoder and opens one with the
    // sequence's descriptor; afterwards the descriptor loads what was drawn.
    platform::mtl::RenderCommandEncoder* renderEncoder(MTL::Sequence* sequence);

    // Not built yet on this back end.
    handle_DeviceBuffer_t* createBuffer(BufferType type, BufferUsage usage, int size, const void* data, const char* name) override;
    void destroyBuffer(handle_DeviceBuffer_t* buffer) override;
    void renewBuffer(handle_DeviceBuffer_t* buffer, int size, const void* data) override;
    void updateBuffer(handle_DeviceBuffer_t* buffer, int offset, int size, const void* data) override;
    void* mapBuffer(handle_DeviceBuffer_t* buffer) override;
    void unmapBuffer(handle_DeviceBuffer_t* buffer) override;
    DeviceTexture getFriendTexture(DeviceTexture texture, bool create) override;
    void setViewport(float x, float y, float width, float height, handle_DeviceSequence_t* sequence) override;
    void setScissor(float x, float y, float width, float height, handle_DeviceSequence_t* sequence) override;
    void draw(handle_RenderEntity_t* entity, handle_DeviceSequence_t* sequence) override;
    handle_RenderEntity_t* createEntity(const GeometryDesc* geometry, handle_RenderPipeline_t* pipeline, SharePtr<PipelineRenderState> state, const char* name) override;
    handle_RenderPipeline_t* createPipeline(const std::vector<ShaderDesc>& shaders, const VertexAttribMapWrap& attribs) override;
    bool drawImage(const image_draw_info* info, handle_DeviceSequence_t* sequence) override;
    bool readImage(const image_read_info* info) override;
    bool blitImage(const image_blit_info* info) override;
    // Through the compute utilities; a flip or rotation converts into a
    // temporary and copies it with the blit renderer.
    void convertYuv2Rgb(HALColorSpace colorSpace, bool swapUV, FlipMode flip, RotateMode rotate, DeviceTexture luma,
                        DeviceTexture chroma, DeviceTexture output) override;
    void destroyPipeline(handle_RenderPipeline_t* pipeline) override;
    std::unordered_map<std::string, SymbolType> getUniformNames(handle_RenderPipeline_t* pipeline) override;
    void destroyEntity(handle_RenderEntity_t* entity) override;
    void apply(handle_RenderEntity_t* entity, PipelineRenderState* state) override;
    void apply(handle_RenderEntity_t* entity, GeometryDesc* geometry) override;
    void apply(handle_RenderEntity_t* entity, handle_RenderPipeline_t* pipeline) override;
    void apply(handle_RenderEntity_t* entity, const DeviceProperty* properties, int count) override;
    void apply(handle_RenderEntity_t* entity, const PropertiesByName& properties) override;
    void apply(handle_RenderEntity_t* entity, const PropertiesById& properties) override;
    DeviceTexture createTextureFromNativeBuffer(const texture_from_nativeBuffer_create_info* info) override;
    bool updateTextureWithNativeBuffer(DeviceTexture texture, void* buffer, bool keepBGRA) override;
    DeviceTexture createTextureFromPlane(LTGPixelFormat format, nativeBuffer_convert_info* info) override;
    bool updateTextureWithPlane(DeviceTexture texture, LTGPixelFormat format, nativeBuffer_convert_info* info) override;

    // Native buffers: the engine format of a one-plane pixel buffer (Invalid
    // when it has none here), the YUV colour space of a buffer, the binding
    // of one plane into a record (false leaves the record unchanged), the
    // conversion of a bi-planar YUV buffer into a record, and the release of
    // a record's binding (its pixel buffer and shared-manager entry).
    static LTGPixelFormat getPixelFormat(void* buffer, bool keepBGRA);
    static HALColorSpace getColorSpace(void* buffer, uint32_t cvFormat);
    bool convertBuffer(void* buffer, size_t plane, LTGPixelFormat format, MTL::Texture& record);
    void convertYuvBuffer(void* buffer, MTL::Texture& output);
    void deleteTexture(MTL::Texture& record);

    // Entities: a pass built from one stage's symbols, the bind of one
    // property to a pass (whether it was bound), the name a property binds
    // under (its own, else its id in the enum name list; null without both),
    // and a pass's arguments set on a render encoder's stage, with a default
    // texture and sampler for arguments never bound.
    void initEntityPassMetal(MTL::EntityPassMetal& pass, const MTL::SymbolMetal& symbols);
    bool bindProperty(MTL::EntityPassMetal& pass, const DeviceProperty& property);
    const char* propertyName(const DeviceProperty& property) const;
    void applyEncoder(platform::mtl::RenderCommandEncoder* encoder, MTL::EntityPassMetal& pass, bool vertexStage);
    void applyEncoder(MTL::StageEncoder& encoder, MTL::EntityPassMetal& pass);
    // Ends an open encoder that is not a compute encoder and opens one on the
    // sequence's command buffer.
    platform::mtl::ComputeCommandEncoder* computeEncoder(MTL::Sequence* sequence);

private:
    void applyLegacyPipeline(RendererMetalOldCreator::EntityMetal& entity, RendererMetalOldCreator::SymbolMetal* pipeline);
    void bindLegacy(RendererMetalOldCreator::EntityMetal& entity, const DeviceProperty& property);
    void bindToRenderEntity(handle_RenderEntity_t* entity, const DeviceProperty& property);
    void applyLegacyGeometry(RendererMetalOldCreator::EntityMetal& entity, GeometryDesc* geometry);
    // The draw command of a geometry (a fan becomes an indexed triangle list).
    std::unique_ptr<MTL::DrawExecutor> buildDraw(const GeometryDesc& geometry);
    void drawLegacy(RendererMetalOldCreator::EntityMetal& entity, MTL::Sequence* sequence);
    // A legacy indexed fan's triangle list made on the GPU with the built-in
    // conversion functions, ending the encoder; null where the CPU list stands.
    objc_ptr<platform::mtl::Buffer> convertFanOnGpu(RendererMetalOldCreator::EntityMetal& entity,
                                                    const GeometryDesc& geometry, MTL::Sequence* sequence,
                                                    platform::mtl::RenderCommandEncoder* encoder);
public:
    // Pipeline-state keys of a framebuffer's attachment formats: 10-bit
    // fields (refactored) or the legacy 6-bit codes.
    static uint64_t pipelineKey(const MTL::Framebuffer* framebuffer);
    static uint64_t generateHash(const MTL::Framebuffer* framebuffer);
private:
    void encodeLegacySymbols(platform::mtl::RenderCommandEncoder* encoder, RendererMetalOldCreator::EntityMetal& entity);
    // The symbols of the first stage (vertex, or a kernel's) and, when given, the second.
    void encodeLegacySymbols(MTL::StageEncoder& first, MTL::StageEncoder* second,
                             RendererMetalOldCreator::EntityMetal& entity);
    handle_RenderPipeline_t* createRenderPipeline(const std::vector<ShaderDesc>& shaders, const VertexAttribMapWrap& attribs);
    handle_RenderPipeline_t* createLegacyPipeline(const std::vector<ShaderDesc>& shaders, const VertexAttribMapWrap& attribs);
    MTL::Sequence* sequenceOr(handle_DeviceSequence_t* sequence) const;
    void notAvailable(const char* operation) const;

    bool m_legacy;
    objc_ptr<platform::mtl::Device> m_device;
    objc_ptr<platform::mtl::CommandQueue> m_commandQueue;
    std::unordered_set<void*> m_buffers;
    std::unordered_set<void*> m_textures;
    std::unordered_set<void*> m_framebuffers;
    // Render entity -> its pipeline; null once the pipeline was destroyed
    // under it (its draws are refused until another pipeline is applied).
    std::unordered_map<void*, void*> m_entityPipelines;
    // The same for compute entities: the legacy ones point into their
    // pipeline's record, so a destroyed pipeline must not be reached again.
    std::unordered_map<void*, void*> m_computeEntityPipelines;
    objc_ptr<platform::mtl::TextureCache> m_textureCache;
    MTL::Sequence* m_defaultSequence = nullptr;
    unsigned m_alignment[3] = {0, 0, 0};
    bool m_contextSink = false;
    bool m_internalBind = false;
    SharePtr<SharedResourceManager> m_sharedResourceManager;
    int32_t m_bindDepth = 0;
    objc_ptr<BuiltinPipeline> m_builtinPipeline;
    objc_ptr<MetalBlitRenderer> m_blitRenderer;
    // Pixel buffer → the Metal record made for it (context-sink mode).
    std::unordered_map<void*, MTL::Texture*> m_nativeTextures;
    std::unique_ptr<ComputelibMetal> m_computelib;
};

namespace RendererMetalCreator {
// The current generation when the Metal refactor switch is on, else the legacy one.
GPDeviceImpl* create(unsigned int flags);
GPDeviceImpl* create(GraphicResource* resource, unsigned int flags);
}  // namespace RendererMetalCreator

namespace RendererMetalOldCreator {
using RendererMetal = ::LustrinEngine::RendererMetal;
GPDeviceImpl* create(unsigned int flags);
GPDeviceImpl* create(GraphicResource* resource, unsigned int flags);
}  // namespace RendererMetalOldCreator

// The system device, autoreleased (null without one).
platform::mtl::Device* QueryMTLDevice();

struct HALColorSpaceCoefficients;
// The conversion kernel's transform: columns multiplying Y, U, V and 1,
// chroma columns exchanged when swapUV (chroma stored V first).
void yuvTransformOf(const HALColorSpaceCoefficients& coefficients, bool swapUV, float out[4][4]);

// Replaces the compressed built-in library that devices load (null puts the
// program's own back) and forgets the loaded ones; for tests of load failures.
void setBuiltinLibraryForTesting(const uint8_t* data, size_t size);

// Puts the two Metal creators into device creation's table (idempotent).
void registerMetalDeviceCreators();

}  // namespace LustrinEngine
