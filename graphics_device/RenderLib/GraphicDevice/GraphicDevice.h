#pragma once
// The graphics device interface: one API over OpenGL ES, Metal and the null
// device.
//
// Design rules:
//  - Callers hold the facades GPDevice, RendererDevice and ComputerDevice.  They
//    carry no state; each function forwards to the virtual operation of the
//    implementation object behind it (a few add defaults or build a record).
//    A GPDevice* is the device's GPDeviceImpl part, a RendererDevice* its
//    RendererDeviceImpl part, a ComputerDevice* its ComputerDeviceImpl part.
//  - GPDeviceImpl (lifecycle, binding, state stack) and GraphicResource
//    (sequences, fences, windows, buffers, textures) are virtual bases, so a
//    device holds one of each, shared by its rendering and compute sides.
//  - The creator of a device owns it and deletes it through its GPDevice*; that
//    destroys and frees the whole object.  Every handle a create operation
//    returns belongs to the caller until passed to the matching destroy on the
//    same device.
//  - Failures are a null handle, a null DeviceTexture or false, with a log
//    line; nothing throws across the interface.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceTexture.h"
#include "graphics_device/RenderLib/GraphicDevice/RenderStateRecords.h"

namespace LustrinEngine {

struct Vector4f;
class Matrix4x4f;
class DeviceProperty;
template <class Key>
class PropertyBlockBase;
class SharedResourceManager;

class GPDevice;
class RendererDevice;
class ComputerDevice;
class GPDeviceImpl;
class GraphicResource;
class RendererDeviceImpl;
class ComputerDeviceImpl;
class Computelib;

using PropertiesById = std::unordered_map<int, SharePtr<DeviceProperty>>;
using PropertiesByName = std::unordered_map<std::string, SharePtr<DeviceProperty>>;

// ---------------------------------------------------------------- facades

// Forwarders shared by the facades: each calls the implementation's operation
// of the same name.  They are instantiated where the implementation classes
// below are complete.
template <class Facade, class Impl>
class DeviceLifecycleFacade {
public:
    void* queryInterfaceById(unsigned long id) { return facadeImpl()->queryInterfaceById(id); }
    RendererType getRendererType() const { return facadeImpl()->getRendererType(); }
    GPDevice* getGPDevice() { return facadeImpl()->getGPDevice(); }
    ComputerDevice* getComputerDevice() { return facadeImpl()->getComputerDevice(); }
    RendererDevice* getRendererDevice() { return facadeImpl()->getRendererDevice(); }
    void init() { facadeImpl()->init(); }
    void deinit() { facadeImpl()->deinit(); }
    void bind(bool force) { facadeImpl()->bind(force); }
    void bindMainContext() { facadeImpl()->bindMainContext(); }
    void unbind(bool force) { facadeImpl()->unbind(force); }
    void unbindMainContext() { facadeImpl()->unbindMainContext(); }
    void pause() { facadeImpl()->pause(); }
    void resume() { facadeImpl()->resume(); }
    void newFrame() { facadeImpl()->newFrame(); }
    void syncState() { facadeImpl()->syncState(); }
    void syncState(unsigned long long mask) { facadeImpl()->syncState(mask); }
    void pushState() { facadeImpl()->pushState(); }
    void pushState(unsigned long long mask) { facadeImpl()->pushState(mask); }
    void popState() { facadeImpl()->popState(); }
    void resetState(unsigned long long mask) { facadeImpl()->resetState(mask); }
    int64_t getAllocatedGPUMemory() { return facadeImpl()->getAllocatedGPUMemory(); }

protected:
    Impl* facadeImpl() { return static_cast<Impl*>(static_cast<Facade*>(this)); }
    const Impl* facadeImpl() const { return static_cast<const Impl*>(static_cast<const Facade*>(this)); }
};

template <class Facade, class Impl>
class DeviceResourceFacade {
public:
    handle_DeviceSequence_t* createSequence() { return facadeImpl()->createSequence(); }
    void destroySequence(handle_DeviceSequence_t* sequence) { facadeImpl()->destroySequence(sequence); }
    void beginSequence(handle_DeviceSequence_t* sequence) { facadeImpl()->beginSequence(sequence); }
    void beginSequence(handle_DeviceSequence_t* sequence, bool withFence) { facadeImpl()->beginSequence(sequence, withFence); }
    void endSequence(handle_DeviceSequence_t* sequence) { facadeImpl()->endSequence(sequence); }
    handle_DeviceFence_t* submit(handle_DeviceSequence_t* sequence) { return facadeImpl()->submit(sequence); }
    handle_DeviceFence_t* obtainFence() { return facadeImpl()->obtainFence(); }
    void releaseFence(handle_DeviceFence_t* fence) { facadeImpl()->releaseFence(fence); }
    void wait(handle_DeviceFence_t* fence) { facadeImpl()->wait(fence); }
    handle_DeviceWindow_t* createWindow(void* nativeSurface) { return facadeImpl()->createWindow(nativeSurface); }
    void destroyWindow(handle_DeviceWindow_t* window) { facadeImpl()->destroyWindow(window); }
    handle_DeviceBuffer_t* createBuffer(BufferType type, BufferUsage usage, int size, const void* data, const char* name) { return facadeImpl()->createBuffer(type, usage, size, data, name); }
    void destroyBuffer(handle_DeviceBuffer_t* buffer) { facadeImpl()->destroyBuffer(buffer); }
    void renewBuffer(handle_DeviceBuffer_t* buffer, int size, const void* data) { facadeImpl()->renewBuffer(buffer, size, data); }
    void updateBuffer(handle_DeviceBuffer_t* buffer, int offset, int size, const void* data) { facadeImpl()->updateBuffer(buffer, offset, size, data); }
    void* mapBuffer(handle_DeviceBuffer_t* buffer) { return facadeImpl()->mapBuffer(buffer); }
    void unmapBuffer(handle_DeviceBuffer_t* buffer) { facadeImpl()->unmapBuffer(buffer); }
    DeviceTexture createTexture(const tex_create_info* info) { return facadeImpl()->createTexture(info); }
    void destroyTexture(DeviceTexture texture) { facadeImpl()->destroyTexture(texture); }
    void updateTexture(DeviceTexture texture, const texture_update_info* info) { facadeImpl()->updateTexture(texture, info); }
    void genTextureMipmap(DeviceTexture texture, handle_DeviceSequence_t* sequence) { facadeImpl()->genTextureMipmap(texture, sequence); }
    bool retireTexture(DeviceTexture texture) { return facadeImpl()->retireTexture(texture); }
    void setTextureWrapMode(DeviceTexture texture, const texture_create_info* info) { facadeImpl()->setTextureWrapMode(texture, info); }
    void setTextureWrapMode(DeviceTexture texture, LTGWrapMode s, LTGWrapMode t, LTGWrapMode r) { facadeImpl()->setTextureWrapMode(texture, s, t, r); }
    void setTextureFilterMode(DeviceTexture texture, const texture_create_info* info) { facadeImpl()->setTextureFilterMode(texture, info); }
    void setTextureMaxAnisotropy(DeviceTexture texture, int maxAnisotropy) { facadeImpl()->setTextureMaxAnisotropy(texture, maxAnisotropy); }
    void setTextureMaxAnisotropy(DeviceTexture texture, const tex_create_info* info) { facadeImpl()->setTextureMaxAnisotropy(texture, info); }
    void releaseResources(bool keepObjects) { facadeImpl()->releaseResources(keepObjects); }
    void updateTexture(DeviceTexture texture, const void* data) { facadeImpl()->updateTexture(texture, data); }
    DeviceTexture createTexture2D(int width, int height, const void* const* levels, LTGPixelFormat format, LTGFilterMode magFilter, LTGFilterMode minFilter, LTGWrapMode wrapS, LTGWrapMode wrapT, int* levelSizes, const char* name, bool textureYFlip, bool rtYFlip) { return facadeImpl()->createTexture2D(width, height, levels, format, magFilter, minFilter, wrapS, wrapT, levelSizes, name, textureYFlip, rtYFlip); }
    DeviceTexture createTexture3D(int width, int height, int depth, const void* const* levels, LTGPixelFormat format, LTGFilterMode magFilter, LTGFilterMode minFilter, LTGWrapMode wrapS, LTGWrapMode wrapT, int* levelSizes, const char* name, bool textureYFlip, bool rtYFlip) { return facadeImpl()->createTexture3D(width, height, depth, levels, format, magFilter, minFilter, wrapS, wrapT, levelSizes, name, textureYFlip, rtYFlip); }
    DeviceTexture createTexture2D(int width, int height, LTGFilterMipmapMode mipMode, int mipLevels, const void* const* levels, LTGPixelFormat format, LTGFilterMode magFilter, LTGFilterMode minFilter, LTGWrapMode wrapS, LTGWrapMode wrapT, int* levelSizes, const char* name, bool textureYFlip, bool rtYFlip) { return facadeImpl()->createTexture2D(width, height, mipMode, mipLevels, levels, format, magFilter, minFilter, wrapS, wrapT, levelSizes, name, textureYFlip, rtYFlip); }
    void setTextureFilterMode(DeviceTexture texture, LTGFilterMode magFilter, LTGFilterMode minFilter, LTGFilterMipmapMode mipFilter) { facadeImpl()->setTextureFilterMode(texture, magFilter, minFilter, mipFilter); }
    SharePtr<SharedResourceManager> getSharedResourceManager() const { return facadeImpl()->getSharedResourceManager(); }
    DeviceTexture getFriendTexture(DeviceTexture texture, bool create) { return facadeImpl()->getFriendTexture(texture, create); }
    bool checkValid(DeviceTexture texture) { return facadeImpl()->checkValid(texture); }
    // The flag is not used.
    handle_DeviceFence_t* submit(handle_DeviceSequence_t* sequence, bool) { return facadeImpl()->submit(sequence); }
    // Converted to a tex_create_info (pitch 0, LOD range -1000..1000, anisotropy 1).
    DeviceTexture createTexture(const texture_create_info* info) {
        if (!info) return facadeImpl()->createTexture(static_cast<const tex_create_info*>(nullptr));
        const tex_create_info converted = toTexCreateInfo(*info);
        return facadeImpl()->createTexture(&converted);
    }
    // One mip level.
    DeviceTexture createTexture2D(int width, int height, LTGFilterMipmapMode mipMode, const void* const* levels, LTGPixelFormat format, LTGFilterMode magFilter, LTGFilterMode minFilter, LTGWrapMode wrapS, LTGWrapMode wrapT, int* levelSizes, const char* name, bool textureYFlip, bool rtYFlip) {
        return facadeImpl()->createTexture2D(width, height, mipMode, 1, levels, format, magFilter, minFilter, wrapS, wrapT, levelSizes, name, textureYFlip, rtYFlip);
    }

protected:
    Impl* facadeImpl() { return static_cast<Impl*>(static_cast<Facade*>(this)); }
    const Impl* facadeImpl() const { return static_cast<const Impl*>(static_cast<const Facade*>(this)); }
};

class GPDevice : public DeviceLifecycleFacade<GPDevice, GPDeviceImpl> {
public:
    static GPDevice* createDevice(RendererType type, unsigned int flags);
    static GPDevice* createDevice(RendererType type, ShareMode mode, unsigned int flags);
    // Shares the resources of `shared` (its renderer part, else its compute part).
    static GPDevice* createDevice(RendererType type, GPDevice* shared, unsigned int flags);
    // An OpenGL ES device for the calling thread's current context; never null
    // (falls back to OpenGL ES 2, then to the null device).
    static GPDevice* createGLESX(unsigned int flags);
    static GPDevice* createGLESX(ShareMode mode, unsigned int flags);
    static GPDevice* createGLESX(GPDevice* shared, unsigned int flags);

    virtual ~GPDevice() = default;

protected:
    GPDevice() = default;
    GPDevice(const GPDevice&) = delete;
    GPDevice& operator=(const GPDevice&) = delete;
};

class RendererDevice : public DeviceLifecycleFacade<RendererDevice, RendererDeviceImpl>,
                       public DeviceResourceFacade<RendererDevice, RendererDeviceImpl> {
public:
    // Process-wide switches; set them before creating devices.
    static void setMetalRefactorEnable(bool enable);
    static bool getMetalRefactorEnable();
    static void setGLInitRefactorEnable(bool enable);
    static bool getGLInitRefactorEnable();
    static void setContextSink(bool enable);
    static void setInternalBind(bool enable);
    static void initEGLLibraryWithPath(const char* path, int flags);
    static void initGLESv2LibraryWithPath(const char* path, int flags);

    virtual ~RendererDevice() = default;

    using DeviceResourceFacade::createBuffer;
    // Named "lgfx: buffer".
    handle_DeviceBuffer_t* createBuffer(BufferType type, BufferUsage usage, int size, const void* data);
    // A null surface gives null without reaching the back end.
    handle_DeviceWindow_t* createWindow(void* nativeSurface);
    // A null window is ignored.
    void destroyWindow(handle_DeviceWindow_t* window);

    DeviceCaps* getOrInitCaps();
    DeviceLimits* getOrInitLimits();
    std::unordered_set<std::string> getSupportedMacros();
    void beginRender(handle_DeviceFramebuffer_t* framebuffer, const framebuffer_clear_info* clear, handle_DeviceSequence_t* sequence);
    void endRender(handle_DeviceSequence_t* sequence);
    void beginFrame(handle_DeviceWindow_t* window);
    void beginFrame(bool withFence, handle_DeviceWindow_t* window);
    void endFrame();
    handle_DeviceFramebuffer_t* createFramebuffer(const RenderTargetDesc* desc);
    void destroyFramebuffer(handle_DeviceFramebuffer_t* framebuffer);
    void attachColor(handle_DeviceFramebuffer_t* framebuffer, DeviceTexture texture, LTGMSAAMode msaa);
    void clearFramebuffer(const framebuffer_clear_info* info, handle_DeviceSequence_t* sequence);
    void clearColorAttachment(float r, float g, float b, float a, handle_DeviceSequence_t* sequence);
    void clearDepthAttachment(float depth, handle_DeviceSequence_t* sequence);
    void clearStencilAttachment(unsigned int stencil, handle_DeviceSequence_t* sequence);
    void clearAttachments(float depth, unsigned int stencil, handle_DeviceSequence_t* sequence);
    void clearAttachments(float r, float g, float b, float a, float depth, handle_DeviceSequence_t* sequence);
    void clearAttachments(float r, float g, float b, float a, float depth, unsigned int stencil, handle_DeviceSequence_t* sequence);
    void setViewport(float x, float y, float width, float height, handle_DeviceSequence_t* sequence);
    void setScissor(float x, float y, float width, float height, handle_DeviceSequence_t* sequence);
    void draw(handle_RenderEntity_t* entity, handle_DeviceSequence_t* sequence);
    void draw(handle_RenderEntity_t* entity, const PropertiesById& properties, const PropertiesById* extra, handle_DeviceSequence_t* sequence);
    handle_RenderEntity_t* createEntity(const GeometryDesc* geometry, handle_RenderPipeline_t* pipeline, SharePtr<PipelineRenderState> state, const char* name);
    handle_RenderPipeline_t* createPipeline(const std::vector<ShaderDesc>& shaders, const VertexAttribMapWrap& attribs);
    bool drawImage(const image_draw_info* info, handle_DeviceSequence_t* sequence);
    bool drawImage(DeviceTexture texture, FlipMode flip, RotateMode rotate, LTGFilterMode filter);
    bool readImage(const image_read_info* info);
    bool readImage(DeviceTexture texture, int width, int height, void* pixels, FlipMode flip, RotateMode rotate, LTGFilterMode filter, LTGPixelFormat format);
    bool blitImage(const image_blit_info* info);
    bool blitImage(DeviceTexture src, DeviceTexture dst, FlipMode flip, RotateMode rotate, LTGFilterMode filter);
    SharePtr<PropertyBlockBase<int>> GetPropertyBlockInt();
    SharePtr<PropertyBlockBase<std::string>> GetPropertyBlockStr();
    void destroyPipeline(handle_RenderPipeline_t* pipeline);
    std::unordered_map<std::string, SymbolType> getUniformNames(handle_RenderPipeline_t* pipeline);
    void destroyEntity(handle_RenderEntity_t* entity);
    void apply(handle_RenderEntity_t* entity, PipelineRenderState* state);
    void apply(handle_RenderEntity_t* entity, GeometryDesc* geometry);
    void apply(handle_RenderEntity_t* entity, handle_RenderPipeline_t* pipeline);
    void apply(handle_RenderEntity_t* entity, const DeviceProperty* properties, int count);
    void apply(handle_RenderEntity_t* entity, const PropertiesByName& properties);
    void apply(handle_RenderEntity_t* entity, const PropertiesById& properties);
    void releaseCompilerResource();
    void finish();
    void SetFloat(int id, float value);
    void SetVector(int id, const Vector4f& value);
    void SetMatrix(int id, const Matrix4x4f& value);
    void SetTexture2D(int id, DeviceTexture texture);
    void SetTextureCube(int id, DeviceTexture texture);
    void SetProperty(int id, const float* values, unsigned char rows, unsigned char columns, unsigned int count);
    void SetFloat(const std::string& name, float value);
    void SetVector(const std::string& name, const Vector4f& value);
    void SetMatrix(const std::string& name, const Matrix4x4f& value);
    void SetTexture2D(const std::string& name, DeviceTexture texture);
    void SetTextureCube(const std::string& name, DeviceTexture texture);
    void SetProperty(const std::string& name, const float* values, unsigned char rows, unsigned char columns, unsigned int count);
    void setEnumNameList(const std::vector<std::string>& names);
    DeviceTexture createTextureFromExternalTexture(unsigned int* ids, void* native, ImageType type, LTGPixelFormat format, int width, int height, bool textureYFlip, bool rtYFlip, const char* name);
    DeviceTexture createTextureFromNativeBuffer(void* buffer, bool textureYFlip, bool rtYFlip, bool keepBGRA, const char* name);
    DeviceTexture createTextureFromNativeBuffer(const texture_from_nativeBuffer_create_info* info);
    bool updateTextureWithNativeBuffer(DeviceTexture texture, void* buffer, bool keepBGRA);
    DeviceTexture createTextureFromPlane(LTGPixelFormat format, nativeBuffer_convert_info* info);
    bool updateTextureWithPlane(DeviceTexture texture, LTGPixelFormat format, nativeBuffer_convert_info* info);
    DeviceTexture createTextureFromRawData(const texture_convert_info* info);
    DeviceTexture createTextureFromNv21Data(int width, int height, const void* data, FlipMode flip, RotateMode rotate, LTGPixelFormat format, const char* name);
    void convertYuv2Rgb(HALColorSpace colorSpace, bool swapUV, FlipMode flip, RotateMode rotate, DeviceTexture y, DeviceTexture uv, DeviceTexture dst);
    DeviceCaps getCaps();
    DeviceLimits* getLimits();
    // Named "lgfx: render entity".
    handle_RenderEntity_t* createEntity(const GeometryDesc* geometry, handle_RenderPipeline_t* pipeline, SharePtr<PipelineRenderState> state);
    // No native object; named "lgfx: texture(external)" unless a name is given.
    DeviceTexture createTextureFromExternalTexture(unsigned int* ids, ImageType type, LTGPixelFormat format, int width, int height, bool textureYFlip, bool rtYFlip);
    DeviceTexture createTextureFromExternalTexture(unsigned int* ids, ImageType type, LTGPixelFormat format, int width, int height, bool textureYFlip, bool rtYFlip, const char* name);
    // Named "lgfx: texture(native buffer)".
    DeviceTexture createTextureFromNativeBuffer(void* buffer, bool textureYFlip, bool rtYFlip, bool keepBGRA);
    // A default nativeBuffer_convert_info with the buffer and plane index.
    DeviceTexture createTextureFromPlane(void* buffer, unsigned long plane, LTGPixelFormat format);
    bool updateTextureWithPlane(DeviceTexture texture, void* buffer, unsigned long plane, LTGPixelFormat format);

protected:
    RendererDevice() = default;
    RendererDevice(const RendererDevice&) = delete;
    RendererDevice& operator=(const RendererDevice&) = delete;
};

class ComputerDevice : public DeviceLifecycleFacade<ComputerDevice, ComputerDeviceImpl>,
                       public DeviceResourceFacade<ComputerDevice, ComputerDeviceImpl> {
public:
    virtual ~ComputerDevice() = default;

    void beginCompute(handle_DeviceSequence_t* sequence);
    void endCompute(handle_DeviceSequence_t* sequence);
    handle_ComputeEntity_t* createEntity(handle_ComputePipeline_t* pipeline);
    handle_ComputePipeline_t* createPipeline(const ShaderDesc& shader);
    void destroyPipeline(handle_ComputePipeline_t* pipeline);
    void destroyEntity(handle_ComputeEntity_t* entity);
    void apply(handle_ComputeEntity_t* entity, const DeviceProperty* properties, int count);
    void dispatch(handle_ComputeEntity_t* entity, unsigned int x, unsigned int y, unsigned int z, handle_DeviceSequence_t* sequence);

protected:
    ComputerDevice() = default;
    ComputerDevice(const ComputerDevice&) = delete;
    ComputerDevice& operator=(const ComputerDevice&) = delete;
};

// The operations of the two virtual bases, made visible in each implementation
// class over the facade forwarders of the same names.
#define LGFX_DEVICE_BASE_OPERATIONS \
    using GPDeviceImpl::queryInterfaceById; \
    using GPDeviceImpl::getRendererType; \
    using GPDeviceImpl::getGPDevice; \
    using GPDeviceImpl::getComputerDevice; \
    using GPDeviceImpl::getRendererDevice; \
    using GPDeviceImpl::init; \
    using GPDeviceImpl::deinit; \
    using GPDeviceImpl::bind; \
    using GPDeviceImpl::bindMainContext; \
    using GPDeviceImpl::unbind; \
    using GPDeviceImpl::unbindMainContext; \
    using GPDeviceImpl::pause; \
    using GPDeviceImpl::resume; \
    using GPDeviceImpl::newFrame; \
    using GPDeviceImpl::syncState; \
    using GPDeviceImpl::pushState; \
    using GPDeviceImpl::popState; \
    using GPDeviceImpl::resetState; \
    using GPDeviceImpl::getAllocatedGPUMemory; \
    using GraphicResource::createSequence; \
    using GraphicResource::destroySequence; \
    using GraphicResource::beginSequence; \
    using GraphicResource::endSequence; \
    using GraphicResource::submit; \
    using GraphicResource::obtainFence; \
    using GraphicResource::releaseFence; \
    using GraphicResource::wait; \
    using GraphicResource::createWindow; \
    using GraphicResource::destroyWindow; \
    using GraphicResource::createBuffer; \
    using GraphicResource::destroyBuffer; \
    using GraphicResource::renewBuffer; \
    using GraphicResource::updateBuffer; \
    using GraphicResource::mapBuffer; \
    using GraphicResource::unmapBuffer; \
    using GraphicResource::createTexture; \
    using GraphicResource::destroyTexture; \
    using GraphicResource::updateTexture; \
    using GraphicResource::genTextureMipmap; \
    using GraphicResource::retireTexture; \
    using GraphicResource::setTextureWrapMode; \
    using GraphicResource::setTextureFilterMode; \
    using GraphicResource::setTextureMaxAnisotropy; \
    using GraphicResource::releaseResources; \
    using GraphicResource::createTexture2D; \
    using GraphicResource::createTexture3D; \
    using GraphicResource::getSharedResourceManager; \
    using GraphicResource::getFriendTexture; \
    using GraphicResource::checkValid;

// ---------------------------------------------------------- implementation

// Lifecycle, context binding, state stack and interface query.
class GPDeviceImpl : public GPDevice {
public:
    static GPDeviceImpl* createDevice(RendererType type, unsigned int flags);
    static GPDeviceImpl* createDevice(RendererType type, GraphicResource* shared, unsigned int flags);
    static GPDeviceImpl* createGLESX(unsigned int flags);
    static GPDeviceImpl* createGLESX(GraphicResource* shared, unsigned int flags);

    ~GPDeviceImpl() override = default;

    virtual void* queryInterfaceById(unsigned long id) = 0;
    virtual RendererType getRendererType() const = 0;
    GPDevice* getGPDevice();
    ComputerDevice* getComputerDevice();
    RendererDevice* getRendererDevice();
    virtual void init() = 0;
    virtual void deinit() = 0;
    virtual void bind(bool force) = 0;
    virtual void bindMainContext() = 0;
    virtual void unbind(bool force) = 0;
    virtual void unbindMainContext() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void newFrame() = 0;
    virtual void syncState() = 0;
    virtual void syncState(unsigned long long mask) = 0;
    virtual void pushState() = 0;
    virtual void pushState(unsigned long long mask) = 0;
    virtual void popState() = 0;
    virtual void resetState(unsigned long long mask) = 0;
    virtual int64_t getAllocatedGPUMemory() = 0;

protected:
    GPDeviceImpl() = default;
};

// Resources shared by rendering and compute.  The non-pure operations build a
// record and call the back end's own record form.
class GraphicResource {
public:
    virtual ~GraphicResource() = default;

    virtual handle_DeviceSequence_t* createSequence() = 0;
    virtual void destroySequence(handle_DeviceSequence_t* sequence) = 0;
    virtual void beginSequence(handle_DeviceSequence_t* sequence) = 0;
    virtual void beginSequence(handle_DeviceSequence_t* sequence, bool withFence) = 0;
    virtual void endSequence(handle_DeviceSequence_t* sequence) = 0;
    virtual handle_DeviceFence_t* submit(handle_DeviceSequence_t* sequence) = 0;
    virtual handle_DeviceFence_t* obtainFence() = 0;
    virtual void releaseFence(handle_DeviceFence_t* fence) = 0;
    virtual void wait(handle_DeviceFence_t* fence) = 0;
    virtual handle_DeviceWindow_t* createWindow(void* nativeSurface) = 0;
    virtual void destroyWindow(handle_DeviceWindow_t* window) = 0;
    virtual handle_DeviceBuffer_t* createBuffer(BufferType type, BufferUsage usage, int size, const void* data, const char* name) = 0;
    virtual void destroyBuffer(handle_DeviceBuffer_t* buffer) = 0;
    virtual void renewBuffer(handle_DeviceBuffer_t* buffer, int size, const void* data) = 0;
    virtual void updateBuffer(handle_DeviceBuffer_t* buffer, int offset, int size, const void* data) = 0;
    virtual void* mapBuffer(handle_DeviceBuffer_t* buffer) = 0;
    virtual void unmapBuffer(handle_DeviceBuffer_t* buffer) = 0;
    virtual DeviceTexture createTexture(const tex_create_info* info) = 0;
    virtual void destroyTexture(DeviceTexture texture) = 0;
    virtual void updateTexture(DeviceTexture texture, const texture_update_info* info) = 0;
    virtual void genTextureMipmap(DeviceTexture texture, handle_DeviceSequence_t* sequence) = 0;
    virtual bool retireTexture(DeviceTexture texture) = 0;
    virtual void setTextureWrapMode(DeviceTexture texture, const texture_create_info* info) = 0;
    virtual void setTextureWrapMode(DeviceTexture texture, LTGWrapMode s, LTGWrapMode t, LTGWrapMode r);
    virtual void setTextureFilterMode(DeviceTexture texture, const texture_create_info* info) = 0;
    virtual void setTextureMaxAnisotropy(DeviceTexture texture, int maxAnisotropy);
    virtual void setTextureMaxAnisotropy(DeviceTexture texture, const tex_create_info* info) = 0;
    virtual void releaseResources(bool keepObjects) = 0;
    virtual void updateTexture(DeviceTexture texture, const void* data);
    virtual DeviceTexture createTexture2D(int width, int height, const void* const* levels, LTGPixelFormat format, LTGFilterMode magFilter, LTGFilterMode minFilter, LTGWrapMode wrapS, LTGWrapMode wrapT, int* levelSizes, const char* name, bool textureYFlip, bool rtYFlip);
    virtual DeviceTexture createTexture3D(int width, int height, int depth, const void* const* levels, LTGPixelFormat format, LTGFilterMode magFilter, LTGFilterMode minFilter, LTGWrapMode wrapS, LTGWrapMode wrapT, int* levelSizes, const char* name, bool textureYFlip, bool rtYFlip);
    virtual DeviceTexture createTexture2D(int width, int height, LTGFilterMipmapMode mipMode, int mipLevels, const void* const* levels, LTGPixelFormat format, LTGFilterMode magFilter, LTGFilterMode minFilter, LTGWrapMode wrapS, LTGWrapMode wrapT, int* levelSizes, const char* name, bool textureYFlip, bool rtYFlip);
    virtual void setTextureFilterMode(DeviceTexture texture, LTGFilterMode magFilter, LTGFilterMode minFilter, LTGFilterMipmapMode mipFilter);
    virtual SharePtr<SharedResourceManager> getSharedResourceManager() const = 0;
    virtual DeviceTexture getFriendTexture(DeviceTexture texture, bool create) = 0;
    virtual bool checkValid(DeviceTexture texture) = 0;

protected:
    GraphicResource() = default;
    GraphicResource(const GraphicResource&) = delete;
    GraphicResource& operator=(const GraphicResource&) = delete;
};

// Rendering.  The non-pure operations are conveniences built on the back end's
// primitives.
class RendererDeviceImpl : public RendererDevice, public virtual GPDeviceImpl, public virtual GraphicResource {
public:
    LGFX_DEVICE_BASE_OPERATIONS

    virtual DeviceCaps* getOrInitCaps() = 0;
    virtual DeviceLimits* getOrInitLimits() = 0;
    virtual std::unordered_set<std::string> getSupportedMacros() = 0;
    virtual void beginRender(handle_DeviceFramebuffer_t* framebuffer, const framebuffer_clear_info* clear, handle_DeviceSequence_t* sequence) = 0;
    virtual void endRender(handle_DeviceSequence_t* sequence) = 0;
    virtual void beginFrame(handle_DeviceWindow_t* window) = 0;
    virtual void beginFrame(bool withFence, handle_DeviceWindow_t* window) = 0;
    virtual void endFrame() = 0;
    virtual handle_DeviceFramebuffer_t* createFramebuffer(const RenderTargetDesc* desc) = 0;
    virtual void destroyFramebuffer(handle_DeviceFramebuffer_t* framebuffer) = 0;
    virtual void attachColor(handle_DeviceFramebuffer_t* framebuffer, DeviceTexture texture, LTGMSAAMode msaa) = 0;
    virtual void clearFramebuffer(const framebuffer_clear_info* info, handle_DeviceSequence_t* sequence) = 0;
    virtual void clearColorAttachment(float r, float g, float b, float a, handle_DeviceSequence_t* sequence) = 0;
    virtual void clearDepthAttachment(float depth, handle_DeviceSequence_t* sequence) = 0;
    virtual void clearStencilAttachment(unsigned int stencil, handle_DeviceSequence_t* sequence) = 0;
    virtual void clearAttachments(float depth, unsigned int stencil, handle_DeviceSequence_t* sequence) = 0;
    virtual void clearAttachments(float r, float g, float b, float a, float depth, handle_DeviceSequence_t* sequence) = 0;
    virtual void clearAttachments(float r, float g, float b, float a, float depth, unsigned int stencil, handle_DeviceSequence_t* sequence) = 0;
    virtual void setViewport(float x, float y, float width, float height, handle_DeviceSequence_t* sequence) = 0;
    virtual void setScissor(float x, float y, float width, float height, handle_DeviceSequence_t* sequence) = 0;
    virtual void draw(handle_RenderEntity_t* entity, handle_DeviceSequence_t* sequence) = 0;
    virtual void draw(handle_RenderEntity_t* entity, const PropertiesById& properties, const PropertiesById* extra, handle_DeviceSequence_t* sequence) = 0;
    virtual handle_RenderEntity_t* createEntity(const GeometryDesc* geometry, handle_RenderPipeline_t* pipeline, SharePtr<PipelineRenderState> state, const char* name) = 0;
    virtual handle_RenderPipeline_t* createPipeline(const std::vector<ShaderDesc>& shaders, const VertexAttribMapWrap& attribs) = 0;
    virtual bool drawImage(const image_draw_info* info, handle_DeviceSequence_t* sequence) = 0;
    virtual bool drawImage(DeviceTexture texture, FlipMode flip, RotateMode rotate, LTGFilterMode filter);
    virtual bool readImage(const image_read_info* info) = 0;
    virtual bool readImage(DeviceTexture texture, int width, int height, void* pixels, FlipMode flip, RotateMode rotate, LTGFilterMode filter, LTGPixelFormat format);
    virtual bool blitImage(const image_blit_info* info) = 0;
    virtual bool blitImage(DeviceTexture src, DeviceTexture dst, FlipMode flip, RotateMode rotate, LTGFilterMode filter);
    virtual SharePtr<PropertyBlockBase<int>> GetPropertyBlockInt() = 0;
    virtual SharePtr<PropertyBlockBase<std::string>> GetPropertyBlockStr() = 0;
    virtual void destroyPipeline(handle_RenderPipeline_t* pipeline) = 0;
    virtual std::unordered_map<std::string, SymbolType> getUniformNames(handle_RenderPipeline_t* pipeline) = 0;
    virtual void destroyEntity(handle_RenderEntity_t* entity) = 0;
    virtual void apply(handle_RenderEntity_t* entity, PipelineRenderState* state) = 0;
    virtual void apply(handle_RenderEntity_t* entity, GeometryDesc* geometry) = 0;
    virtual void apply(handle_RenderEntity_t* entity, handle_RenderPipeline_t* pipeline) = 0;
    virtual void apply(handle_RenderEntity_t* entity, const DeviceProperty* properties, int count) = 0;
    virtual void apply(handle_RenderEntity_t* entity, const PropertiesByName& properties) = 0;
    virtual void apply(handle_RenderEntity_t* entity, const PropertiesById& properties) = 0;
    virtual void releaseCompilerResource() = 0;
    virtual void finish() = 0;
    virtual void SetFloat(int id, float value) = 0;
    virtual void SetVector(int id, const Vector4f& value) = 0;
    virtual void SetMatrix(int id, const Matrix4x4f& value) = 0;
    virtual void SetTexture2D(int id, DeviceTexture texture) = 0;
    virtual void SetTextureCube(int id, DeviceTexture texture) = 0;
    virtual void SetProperty(int id, const float* values, unsigned char rows, unsigned char columns, unsigned int count) = 0;
    virtual void SetFloat(const std::string& name, float value) = 0;
    virtual void SetVector(const std::string& name, const Vector4f& value) = 0;
    virtual void SetMatrix(const std::string& name, const Matrix4x4f& value) = 0;
    virtual void SetTexture2D(const std::string& name, DeviceTexture texture) = 0;
    virtual void SetTextureCube(const std::string& name, DeviceTexture texture) = 0;
    virtual void SetProperty(const std::string& name, const float* values, unsigned char rows, unsigned char columns, unsigned int count) = 0;
    virtual void setEnumNameList(const std::vector<std::string>& names) = 0;
    virtual DeviceTexture createTextureFromExternalTexture(unsigned int* ids, void* native, ImageType type, LTGPixelFormat format, int width, int height, bool textureYFlip, bool rtYFlip, const char* name) = 0;
    virtual DeviceTexture createTextureFromNativeBuffer(void* buffer, bool textureYFlip, bool rtYFlip, bool keepBGRA, const char* name);
    virtual DeviceTexture createTextureFromNativeBuffer(const texture_from_nativeBuffer_create_info* info) = 0;
    virtual bool updateTextureWithNativeBuffer(DeviceTexture texture, void* buffer, bool keepBGRA) = 0;
    virtual DeviceTexture createTextureFromPlane(LTGPixelFormat format, nativeBuffer_convert_info* info);
    virtual bool updateTextureWithPlane(DeviceTexture texture, LTGPixelFormat format, nativeBuffer_convert_info* info);
    virtual DeviceTexture createTextureFromRawData(const texture_convert_info* info);
    virtual DeviceTexture createTextureFromNv21Data(int width, int height, const void* data, FlipMode flip, RotateMode rotate, LTGPixelFormat format, const char* name);
    virtual void convertYuv2Rgb(HALColorSpace colorSpace, bool swapUV, FlipMode flip, RotateMode rotate, DeviceTexture y, DeviceTexture uv, DeviceTexture dst) = 0;
};

// Compute.
class ComputerDeviceImpl : public ComputerDevice, public virtual GPDeviceImpl, public virtual GraphicResource {
public:
    LGFX_DEVICE_BASE_OPERATIONS

    virtual void beginCompute(handle_DeviceSequence_t* sequence) = 0;
    virtual void endCompute(handle_DeviceSequence_t* sequence) = 0;
    virtual handle_ComputeEntity_t* createEntity(handle_ComputePipeline_t* pipeline) = 0;
    virtual handle_ComputePipeline_t* createPipeline(const ShaderDesc& shader) = 0;
    virtual void destroyPipeline(handle_ComputePipeline_t* pipeline) = 0;
    virtual void destroyEntity(handle_ComputeEntity_t* entity) = 0;
    virtual void apply(handle_ComputeEntity_t* entity, const DeviceProperty* properties, int count) = 0;
    virtual void dispatch(handle_ComputeEntity_t* entity, unsigned int x, unsigned int y, unsigned int z, handle_DeviceSequence_t* sequence) = 0;
};

// Compute utilities for one sequence.
class ComputeUtils {
public:
    virtual ~ComputeUtils() = default;
    virtual void bitonicSortU32(handle_DeviceBuffer_t* keys, unsigned int count, handle_DeviceBuffer_t* sortedKeys, handle_DeviceBuffer_t* sortedIndices, bool descending) = 0;
    virtual void bitonicSortF32(handle_DeviceBuffer_t* keys, unsigned int count, handle_DeviceBuffer_t* sortedKeys, handle_DeviceBuffer_t* sortedIndices, bool descending) = 0;
    virtual void convertYuvToRgb(DeviceTexture y, DeviceTexture uv, DeviceTexture dst, const float (*matrix)[4]) = 0;
    virtual void waitUntilCompleted() = 0;
};

class Computelib {
public:
    virtual ~Computelib() = default;
    virtual std::unique_ptr<ComputeUtils> getUtilsInternal(handle_DeviceSequence_t* sequence) = 0;
};

}  // namespace LustrinEngine
