#pragma once
// The device without a GPU.  Every operation succeeds trivially with an empty
// or neutral result and writes "Null Renderer Running" (error level, tag
// "LE_RenderLib"), so that a log shows rendering is not happening; the type and
// interface queries, createWindow, destroyWindow and attachColor stay silent.
// Null devices hold no state: they hand out shared, read-only static objects
// (the null texture, a dummy buffer and a dummy pipeline).

#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"

namespace LustrinEngine {

class RendererNull : public RendererDeviceImpl {
public:
    RendererNull();
    ~RendererNull() override;

    // The texture every texture-making operation of the null device returns.
    static TextureBase* nullTextureObject();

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
    void syncState() override;
    void syncState(unsigned long long mask) override;
    void pushState() override;
    void pushState(unsigned long long mask) override;
    void popState() override;
    void resetState(unsigned long long mask) override;
    int64_t getAllocatedGPUMemory() override;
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
    handle_DeviceBuffer_t* createBuffer(BufferType type, BufferUsage usage, int size, const void* data, const char* name) override;
    void destroyBuffer(handle_DeviceBuffer_t* buffer) override;
    void renewBuffer(handle_DeviceBuffer_t* buffer, int size, const void* data) override;
    void updateBuffer(handle_DeviceBuffer_t* buffer, int offset, int size, const void* data) override;
    void* mapBuffer(handle_DeviceBuffer_t* buffer) override;
    void unmapBuffer(handle_DeviceBuffer_t* buffer) override;
    DeviceTexture createTexture(const tex_create_info* info) override;
    void destroyTexture(DeviceTexture texture) override;
    void updateTexture(DeviceTexture texture, const texture_update_info* info) override;
    void genTextureMipmap(DeviceTexture texture, handle_DeviceSequence_t* sequence) override;
    bool retireTexture(DeviceTexture texture) override;
    void setTextureWrapMode(DeviceTexture texture, const texture_create_info* info) override;
    void setTextureFilterMode(DeviceTexture texture, const texture_create_info* info) override;
    void setTextureMaxAnisotropy(DeviceTexture texture, const tex_create_info* info) override;
    void releaseResources(bool keepObjects) override;
    SharePtr<SharedResourceManager> getSharedResourceManager() const override;
    DeviceTexture getFriendTexture(DeviceTexture texture, bool create) override;
    bool checkValid(DeviceTexture texture) override;
    DeviceCaps* getOrInitCaps() override;
    DeviceLimits* getOrInitLimits() override;
    std::unordered_set<std::string> getSupportedMacros() override;
    void beginRender(handle_DeviceFramebuffer_t* framebuffer, const framebuffer_clear_info* clear, handle_DeviceSequence_t* sequence) override;
    void endRender(handle_DeviceSequence_t* sequence) override;
    void beginFrame(handle_DeviceWindow_t* window) override;
    void beginFrame(bool withFence, handle_DeviceWindow_t* window) override;
    void endFrame() override;
    handle_DeviceFramebuffer_t* createFramebuffer(const RenderTargetDesc* desc) override;
    void destroyFramebuffer(handle_DeviceFramebuffer_t* framebuffer) override;
    void attachColor(handle_DeviceFramebuffer_t* framebuffer, DeviceTexture texture, LTGMSAAMode msaa) override;
    void clearFramebuffer(const framebuffer_clear_info* info, handle_DeviceSequence_t* sequence) override;
    void clearColorAttachment(float r, float g, float b, float a, handle_DeviceSequence_t* sequence) override;
    void clearDepthAttachment(float depth, handle_DeviceSequence_t* sequence) override;
    void clearStencilAttachment(unsigned int stencil, handle_DeviceSequence_t* sequence) override;
    void clearAttachments(float depth, unsigned int stencil, handle_DeviceSequence_t* sequence) override;
    void clearAttachments(float r, float g, float b, float a, float depth, handle_DeviceSequence_t* sequence) override;
    void clearAttachments(float r, float g, float b, float a, float depth, unsigned int stencil, handle_DeviceSequence_t* sequence) override;
    void setViewport(float x, float y, float width, float height, handle_DeviceSequence_t* sequence) override;
    void setScissor(float x, float y, float width, float height, handle_DeviceSequence_t* sequence) override;
    void draw(handle_RenderEntity_t* entity, handle_DeviceSequence_t* sequence) override;
    void draw(handle_RenderEntity_t* entity, const PropertiesById& properties, const PropertiesById* extra, handle_DeviceSequence_t* sequence) override;
    handle_RenderEntity_t* createEntity(const GeometryDesc* geometry, handle_RenderPipeline_t* pipeline, SharePtr<PipelineRenderState> state, const char* name) override;
    handle_RenderPipeline_t* createPipeline(const std::vector<ShaderDesc>& shaders, const VertexAttribMapWrap& attribs) override;
    bool drawImage(const image_draw_info* info, handle_DeviceSequence_t* sequence) override;
    bool readImage(const image_read_info* info) override;
    bool blitImage(const image_blit_info* info) override;
    SharePtr<PropertyBlockBase<int>> GetPropertyBlockInt() override;
    SharePtr<PropertyBlockBase<std::string>> GetPropertyBlockStr() override;
    void destroyPipeline(handle_RenderPipeline_t* pipeline) override;
    std::unordered_map<std::string, SymbolType> getUniformNames(handle_RenderPipeline_t* pipeline) override;
    void destroyEntity(handle_RenderEntity_t* entity) override;
    void apply(handle_RenderEntity_t* entity, PipelineRenderState* state) override;
    void apply(handle_RenderEntity_t* entity, GeometryDesc* geometry) override;
    void apply(handle_RenderEntity_t* entity, handle_RenderPipeline_t* pipeline) override;
    void apply(handle_RenderEntity_t* entity, const DeviceProperty* properties, int count) override;
    void apply(handle_RenderEntity_t* entity, const PropertiesByName& properties) override;
    void apply(handle_RenderEntity_t* entity, const PropertiesById& properties) override;
    void releaseCompilerResource() override;
    void finish() override;
    void SetFloat(int id, float value) override;
    void SetVector(int id, const Vector4f& value) override;
    void SetMatrix(int id, const Matrix4x4f& value) override;
    void SetTexture2D(int id, DeviceTexture texture) override;
    void SetTextureCube(int id, DeviceTexture texture) override;
    void SetProperty(int id, const float* values, unsigned char rows, unsigned char columns, unsigned int count) override;
    void SetFloat(const std::string& name, float value) override;
    void SetVector(const std::string& name, const Vector4f& value) override;
    void SetMatrix(const std::string& name, const Matrix4x4f& value) override;
    void SetTexture2D(const std::string& name, DeviceTexture texture) override;
    void SetTextureCube(const std::string& name, DeviceTexture texture) override;
    void SetProperty(const std::string& name, const float* values, unsigned char rows, unsigned char columns, unsigned int count) override;
    void setEnumNameList(const std::vector<std::string>& names) override;
    DeviceTexture createTextureFromExternalTexture(unsigned int* ids, void* native, ImageType type, LTGPixelFormat format, int width, int height, bool textureYFlip, bool rtYFlip, const char* name) override;
    DeviceTexture createTextureFromNativeBuffer(const texture_from_nativeBuffer_create_info* info) override;
    bool updateTextureWithNativeBuffer(DeviceTexture texture, void* buffer, bool keepBGRA) override;
    void convertYuv2Rgb(HALColorSpace colorSpace, bool swapUV, FlipMode flip, RotateMode rotate, DeviceTexture y, DeviceTexture uv, DeviceTexture dst) override;
};

}  // namespace LustrinEngine
