#pragma once
// The OpenGL ES 2 device and the common OpenGL ES base the GLES 3 device
// builds on.
//
// Design rules:
//  - Every GL object of the device is made and deleted on a thread where the
//    device's context is current: the caller's own context, or in context-sink
//    mode a context of the shared GL device (GL::Device), lent by bind().
//    Work that must run on the shared main context goes through the request
//    operations (requestSync, requestAsync), which run it at once either way.
//  - Everything the device makes is registered (textures, buffers,
//    framebuffers); an operation on something not registered here does
//    nothing, and releaseResources(false) deletes whatever is left.
//  - Render passes, clears and dynamic state are recorded into a sequence's
//    command buffer and replayed through the state cache at submit.
//  - Failures are logged and give null handles or null textures; nothing
//    throws.
//  - Image reads, blits and YUV conversions run at once (requestBlit) through
//    the device's blit framebuffer; image draws and entity draws are recorded
//    into a sequence like everything else.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include <GLES3/gl3.h>

#include "graphics_device/RenderLib/GLES2/GLES2Objects.h"
#include "graphics_device/RenderLib/GLES2/GLES2Records.h"
#include "graphics_device/RenderLib/GLES2/SymbolTypes.h"
#include "graphics_device/RenderLib/GraphicDevice/SharedResourceManager.h"
#include "graphics_device/RenderLib/RendererDevice/RendererDeviceBase.h"

namespace platform {
class GLContext;
namespace cv {
class TextureCache;
}
}  // namespace platform

namespace LustrinEngine {

class ContextGLES2;
class CommandBufferGLES2;
struct SymbolGLES2;
class EntityGLES;

// Creation flags the GL devices read.
enum GLDeviceFlags : unsigned int {
    kGLFlagYFlipPatch = 0x1,    // shaders and draws are patched for flipped targets
    kGLFlagContextSink = 0x8,   // ask for the shared GL device and its shared state cache
    kGLFlagNoFences = 0x10,     // fences disabled
};

// An immediate image copy between GL names (rectangles in pixels).
struct raw_image_draw_info {
    uint64_t srcName = 0;
    uint64_t dstName = 0;
    unsigned attachment = GL_COLOR_ATTACHMENT0;
    int srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
    int texWidth = 0, texHeight = 0;  // of the source texture
    int dstX = 0, dstY = 0, dstWidth = 0, dstHeight = 0;
    int filter = GL_NEAREST;
    FlipMode flip = FlipMode::None;
    RotateMode rotate = RotateMode::None;
};

// Common OpenGL ES base: the context mode and the shared resource manager.
class RendererGLES : public RendererDeviceBase {
public:
    RendererGLES(GraphicResource* share, unsigned int flags);
    ~RendererGLES() override;

    // OpenGL ES version of the context in use: 300, 200 or 0 (logged) without
    // one.  With the context-sink switch on and `useDevice`, the version of the
    // shared GL device's main context.
    static int getVersion(bool useDevice);

    SharePtr<SharedResourceManager> getSharedResourceManager() const override;

    bool isContextSink() const { return m_contextSink; }
    bool isInternalBind() const { return m_internalBind; }
    bool fencesEnabled() const { return m_fencesEnabled; }

protected:
    bool m_contextSink = false;
    bool m_internalBind = false;
    bool m_fencesEnabled = true;
    SharePtr<SharedResourceManager> m_sharedResourceManager;
    std::map<void*, DeviceTexture> m_friendTextures;  // native buffer → texture
};

class RendererGLES2 : public RendererGLES {
public:
    // Multisample companions of single-sampled textures, one map per mode,
    // shared by reference count between framebuffers.
    class MSAATextureCache {
    public:
        struct DeviceTextureRef {
            int count = 0;
            DeviceTexture texture;
            // One reference less; at 0 the texture is destroyed through the
            // device and true returned.
            bool release(RendererGLES2* device);
        };
        DeviceTexture getMSAAOf(const TextureBase* texture, ImageType type, LTGMSAAMode mode, const std::string& label,
                                RendererGLES2* device);
        void releaseMSAAOf(const TextureBase* texture, LTGMSAAMode mode, RendererGLES2* device);
        // Entries of a mode (for tests and diagnostics).
        size_t size(LTGMSAAMode mode) const;
        int count(const TextureBase* texture, LTGMSAAMode mode) const;

    private:
        std::map<const TextureBase*, DeviceTextureRef> m_maps[3];
    };

    RendererGLES2(GraphicResource* share, unsigned int flags, int majorVersion = 2, int minorVersion = 0);
    ~RendererGLES2() override;

    // ------------------------------------------------ life cycle
    void* queryInterfaceById(unsigned long id) override;
    RendererType getRendererType() const override;
    void init() override;
    void deinit() override;
    void bind(bool mainContext) override;
    void bindMainContext() override;
    void unbind(bool allLevels) override;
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
    DeviceCaps* getOrInitCaps() override;
    DeviceLimits* getOrInitLimits() override;
    uint32_t getOrInitFaults();
    void releaseCompilerResource() override;
    void finish() override;
    void releaseResources(bool keepObjects) override;

    // Request operations: in context-sink mode on the shared main context,
    // otherwise at once on the calling thread (requestAsync then presents the
    // thread's current window).
    void requestSync(const std::function<void()>& function);
    void requestBlit(const std::function<void()>& function);
    void requestAsync(const std::function<void()>& function);
    void swapBuffers(GL::Window* window);
    // The state cache that replays this device's command buffers.
    ContextGLES2* getStubContext() const;

    int majorVersion() const { return m_majorVersion; }
    int minorVersion() const { return m_minorVersion; }
    int internalBindDepth() const { return m_internalBindDepth; }
    platform::GLContext* environmentContext() const { return m_environmentContext; }
    handle_DeviceSequence_t* defaultSequence() const { return m_defaultSequence; }
    int64_t textureBytes() const { return m_textureBytes; }
    int64_t bufferBytes() const { return m_bufferBytes; }
    size_t textureCount() const { return m_textures.size(); }
    size_t bufferCount() const { return m_buffers.size(); }
    size_t framebufferCount() const { return m_framebuffers.size(); }
    MSAATextureCache& colorMSAACache() { return m_colorMSAA; }
    MSAATextureCache& depthStencilMSAACache() { return m_depthStencilMSAA; }

    // Capability test of bit 1; the two fetch tests answer true without GL.
    static bool checkStencil8();
    static bool checkFramebufferARMFetch() { return true; }
    static bool checkFramebufferEXTFetch() { return true; }
    // Capability bits of a version and an extension string (whole names only).
    static DeviceCaps capsFromExtensions(int version, const char* extensions, DeviceCaps caps);

    // ------------------------------------------------ textures and buffers
    DeviceTexture createTexture(const tex_create_info* info) override;
    void destroyTexture(DeviceTexture texture) override;
    void updateTexture(DeviceTexture texture, const texture_update_info* info) override;
    void genTextureMipmap(DeviceTexture texture, handle_DeviceSequence_t* sequence) override;
    void setTextureWrapMode(DeviceTexture texture, const texture_create_info* info) override;
    void setTextureFilterMode(DeviceTexture texture, const texture_create_info* info) override;
    void setTextureMaxAnisotropy(DeviceTexture texture, const tex_create_info* info) override;
    bool retireTexture(DeviceTexture texture) override;
    bool checkValid(DeviceTexture texture) override;
    DeviceTexture createTextureFromExternalTexture(unsigned int* ids, void* native, ImageType type,
                                                   LTGPixelFormat format, int width, int height, bool textureYFlip,
                                                   bool rtYFlip, const char* name) override;
    static DeviceTexture getTextureNull();
    handle_DeviceBuffer_t* createBuffer(BufferType type, BufferUsage usage, int size, const void* data,
                                        const char* name) override;
    void destroyBuffer(handle_DeviceBuffer_t* buffer) override;
    void renewBuffer(handle_DeviceBuffer_t* buffer, int size, const void* data) override;
    void updateBuffer(handle_DeviceBuffer_t* buffer, int offset, int size, const void* data) override;
    void* mapBuffer(handle_DeviceBuffer_t* buffer) override;
    void unmapBuffer(handle_DeviceBuffer_t* buffer) override;
    using RendererDeviceBase::createTexture;
    using RendererDeviceBase::setTextureMaxAnisotropy;
    using RendererDeviceBase::setTextureWrapMode;
    using RendererDeviceBase::setTextureFilterMode;
    using RendererDeviceBase::updateTexture;

    // ------------------------------------------------ framebuffers and windows
    handle_DeviceFramebuffer_t* createFramebuffer(const RenderTargetDesc* desc) override;
    void destroyFramebuffer(handle_DeviceFramebuffer_t* framebuffer) override;
    void attachColor(handle_DeviceFramebuffer_t* framebuffer, DeviceTexture texture, LTGMSAAMode msaa) override;
    void beginRender(handle_DeviceFramebuffer_t* framebuffer, const framebuffer_clear_info* clear,
                     handle_DeviceSequence_t* sequence) override;
    void endRender(handle_DeviceSequence_t* sequence) override;
    void clearFramebuffer(const framebuffer_clear_info* info, handle_DeviceSequence_t* sequence) override;
    handle_DeviceWindow_t* createWindow(void* view) override;
    void destroyWindow(handle_DeviceWindow_t* window) override;
    void updateWindow(handle_DeviceWindow_t*) {}
    void beginFrame(handle_DeviceWindow_t* window) override;
    void beginFrame(bool withFence, handle_DeviceWindow_t* window) override;
    void endFrame() override;

    // ------------------------------------------------ sequences and fences
    handle_DeviceSequence_t* createSequence() override;
    void destroySequence(handle_DeviceSequence_t* sequence) override;
    void beginSequence(handle_DeviceSequence_t* sequence) override;
    void beginSequence(handle_DeviceSequence_t* sequence, bool withFence) override;
    void endSequence(handle_DeviceSequence_t* sequence) override;
    handle_DeviceFence_t* submit(handle_DeviceSequence_t* sequence) override;
    handle_DeviceFence_t* obtainFence() override;
    void releaseFence(handle_DeviceFence_t* fence) override;
    void wait(handle_DeviceFence_t* fence) override;
    void setViewport(float x, float y, float width, float height, handle_DeviceSequence_t* sequence) override;
    void setScissor(float x, float y, float width, float height, handle_DeviceSequence_t* sequence) override;

    // ------------------------------------------------ programs, entities, image operations, native buffers
    void draw(handle_RenderEntity_t* entity, handle_DeviceSequence_t* sequence) override;
    using RendererDeviceBase::draw;
    handle_RenderEntity_t* createEntity(const GeometryDesc* geometry, handle_RenderPipeline_t* pipeline,
                                        SharePtr<PipelineRenderState> state, const char* name) override;
    handle_RenderPipeline_t* createPipeline(const std::vector<ShaderDesc>& shaders,
                                            const VertexAttribMapWrap& attribs) override;
    bool drawImage(const image_draw_info* info, handle_DeviceSequence_t* sequence) override;
    bool readImage(const image_read_info* info) override;
    bool blitImage(const image_blit_info* info) override;
    using RendererDeviceImpl::drawImage;
    using RendererDeviceImpl::readImage;
    using RendererDeviceImpl::blitImage;
    void destroyPipeline(handle_RenderPipeline_t* pipeline) override;
    void destroyEntity(handle_RenderEntity_t* entity) override;
    void apply(handle_RenderEntity_t* entity, PipelineRenderState* state) override;
    void apply(handle_RenderEntity_t* entity, GeometryDesc* geometry) override;
    void apply(handle_RenderEntity_t* entity, handle_RenderPipeline_t* pipeline) override;
    void apply(handle_RenderEntity_t* entity, const DeviceProperty* properties, int count) override;
    void apply(handle_RenderEntity_t* entity, const PropertiesByName& properties) override;
    void apply(handle_RenderEntity_t* entity, const PropertiesById& properties) override;
    DeviceTexture createTextureFromNativeBuffer(const texture_from_nativeBuffer_create_info* info) override;
    using RendererDeviceImpl::createTextureFromNativeBuffer;
    bool updateTextureWithNativeBuffer(DeviceTexture texture, void* buffer, bool keepBGRA) override;
    DeviceTexture getFriendTexture(DeviceTexture texture, bool create) override;

    // ------------------------------------------------ programs
    using SamplerFlipMap = std::unordered_map<std::string, uint64_t>;  // sampler name → flip index
    // A compiled shader, 0 when it failed (logged with its source).
    virtual GLuint createShader(const ShaderDesc& desc);
    virtual void destroyShader(GLuint shader);
    virtual SymbolGLES2* createPipelineInternal(GLuint program, const VertexAttribMapWrap& attribs,
                                                const SamplerFlipMap& flips);
    virtual void initPipeline(SymbolGLES2* symbol, GLuint program, const VertexAttribMapWrap& attribs,
                              const SamplerFlipMap& flips);
    virtual void deletePipeline(SymbolGLES2* symbol);
    std::unordered_map<std::string, SymbolType> getUniformNames(handle_RenderPipeline_t* pipeline) override;
    // The kind and element size of a uniform type of this device's programs.
    virtual SymbolTypeInfo SymbolTypeMap(GLenum glType) const { return LustrinEngine::SymbolTypeMap(glType); }
    size_t pipelineCount() const { return m_pipelines.size(); }
    size_t entityCount() const { return m_entities.size(); }
    static SymbolGLES2* symbolOf(handle_RenderPipeline_t* pipeline) { return reinterpret_cast<SymbolGLES2*>(pipeline); }

    // ------------------------------------------------ entities and passes
    virtual PassGLES2* createPass();
    virtual void initPass(PassGLES2* pass, SymbolGLES2* symbol);
    virtual void initPass(PassGLES2* pass, SharePtr<PipelineRenderState> state);
    virtual void initPass(PassGLES2* pass, GeometryDesc* geometry);
    virtual void deinitPassSymbol(PassGLES2* pass);
    virtual void deinitPassGeometry(PassGLES2* pass);
    virtual void deleteEntity(EntityGLES* entity);
    // Copies a property into the pass; false only for kinds that are not uniforms.
    virtual bool apply(PassGLES2* pass, const DeviceProperty& property);
    virtual bool apply(PassGLES2* pass, const uniform_info& info, uniform_data& data, const DeviceProperty& property);

    // ------------------------------------------------ image copies
    // The copy on the calling context through the blit framebuffer and
    // program; false when the destination cannot be drawn into.
    virtual bool rawDrawImage(const raw_image_draw_info& info);
    GLuint getOrCreateBlitReadTexture();
    GLuint getOrCreateBlitDrawTexture();
    GLuint getOrCreateBlitFrameBuffer();
    GLuint getOrCreateBlitProgram();

    // ------------------------------------------------ native buffers and planes
    DeviceTexture createTextureFromPlane(LTGPixelFormat format, nativeBuffer_convert_info* info) override;
    bool updateTextureWithPlane(DeviceTexture texture, LTGPixelFormat format, nativeBuffer_convert_info* info) override;
    // Device format of a native buffer's type (0 for types without one; the
    // two-plane 4:2:0 types are converted instead).
    static LTGPixelFormat getPixelFormat(uint32_t bufferType, bool keepBGRA);
    // HALColorSpace of a YUV buffer from its YCbCr-matrix tag.
    static HALColorSpace getColorSpace(void* buffer, uint32_t bufferType);
    // A texture-cache texture over one plane; null (logged) when none can be made.
    void* texRefFromNativeBuffer(void* buffer, GLenum internalFormat, GLenum format, GLenum type, size_t plane);
    // Fills a record over one plane; false when the format cannot be mapped or
    // the texture not made.
    virtual bool convertBuffer(void* buffer, size_t plane, LTGPixelFormat format, GL::Texture& record, bool keepBGRA);
    virtual void convertYuvBuffer(void* buffer, GL::Texture* output);

    // ------------------------------------------------ YUV conversion
    void convertYuv2Rgb(HALColorSpace colorSpace, bool swapUV, FlipMode flip, RotateMode rotate, DeviceTexture y,
                        DeviceTexture uv, DeviceTexture dst) override;
    GLuint getOrCreateYuvConversionProgram();
    GLint getOrCreateyTexLocation();
    GLint getOrCreateuvTexLocation();
    GLint getOrCreateoffsetLocation();
    GLint getOrCreatecoefficientLocation();
    // The offset added to (Y, U, V) and the matrix uploaded as it stands
    // (column-major, rgb = yuv * matrix in the shader); false for an unknown space.
    static bool yuvConstants(HALColorSpace colorSpace, bool swapUV, float offset[3], float matrix[9]);

    // ------------------------------------------------ further virtual operations
    virtual void updateFence(void* pass, GL::Fence* fence);
    // An empty texture record owned by this device, with the device's defaults.
    virtual GL::Texture* createTexture();
    // Releases the GL object of a texture (the record stays).
    virtual void deleteTexture(GL::Texture* texture);
    virtual void deleteBuffer(GL::Buffer* buffer);
    virtual void deleteFramebuffer(GL::Framebuffer* framebuffer);
    virtual bool PixelFormatMap(LTGPixelFormat format, GLenum& glFormat, GLenum& glType, GLenum& internalFormat);
    virtual void createContext();
    virtual void destroyContext();
    virtual void initCaps();
    virtual void initLimits();
    virtual void initBlit();
    virtual void deinitBlit();
    virtual void initYuvConversion();
    virtual void deinitYuvConversion();
    virtual std::shared_ptr<GL::Fence> makeSharedFence();
    virtual GL::Fence* createFence();
    virtual ContextGLES2* createStubContext();
    virtual CommandBufferGLES2* createCommandBuffer();
    virtual void bindAttachment(GLenum point, const AttachmentDesc* desc);

protected:
    GL::Texture* textureOf(DeviceTexture texture) const;  // registered texture or null
    GL::Sequence* sequenceOrCurrent(handle_DeviceSequence_t* sequence) const;
    void logNotBuilt(const char* operation) const;
    // A new record (createTexture()) with the size and sampler state of a
    // creation description.
    GL::Texture* createTextureRecord(const tex_create_info* info, int width, int height, int depth);
    // Logs that GL refused the storage createTexture() asked for.
    static void logStorageRefused(const tex_create_info* info, int width, int height);
    // Wrap (S, T), magnification and minification of a texture record on the
    // texture bound to target.
    static void applyTextureParameters(GLenum target, const GL::Texture& texture);
    // The steps of draw(): the entity's pass when it can be drawn into the
    // open render pass of the sequence (logged when none is open), or null;
    // its uniform commands (and geometry commands when dirty has a bit of
    // geometryMask) rebuilt; its commands appended to the sequence.
    PassGLES2* passToDraw(handle_RenderEntity_t* handle, handle_DeviceSequence_t* sequenceHandle,
                          GL::Sequence*& sequence);
    void rebuildPassCommands(PassGLES2* pass, int dirty, int geometryMask);
    void appendPassCommands(PassGLES2& pass, GL::Sequence& sequence);
    // The flip of drawImage() from source into the framebuffer's first
    // attachment: corrected under the Y-flip patch when the two are stored
    // opposite ways up.
    FlipMode drawImageFlip(const GL::Texture& source, const GL::Framebuffer& framebuffer, FlipMode flip);
    // The flip of blitImage() from source into destination, corrected the same way.
    FlipMode blitImageFlip(const GL::Texture& source, const GL::Texture& destination, FlipMode flip);

    std::set<GL::Buffer*> m_buffers;
    // The texture set, looked up by the device texture's pointer (never read
    // through it: a destroyed texture's pointer must not be touched).
    std::map<const TextureBase*, GL::Texture*> m_textures;
    std::set<GL::Framebuffer*> m_framebuffers;
    std::unordered_map<uint32_t, GL::Texture*> m_externalTextures;
    std::set<SymbolGLES2*> m_pipelines;
    std::set<EntityGLES*> m_entities;
    MSAATextureCache m_colorMSAA;
    MSAATextureCache m_depthStencilMSAA;
    int m_majorVersion = 2;
    int m_minorVersion = 0;
    platform::GLContext* m_drawableContext = nullptr;
    platform::GLContext* m_environmentContext = nullptr;
    platform::cv::TextureCache* m_videoTextureCache = nullptr;
    int m_internalBindDepth = 0;
    bool m_checkContext = false;
    uint32_t m_faults = 0;
    ContextGLES2* m_stubContext = nullptr;
    GLuint m_blitReadTexture = 0;
    GLuint m_blitDrawTexture = 0;
    GLuint m_blitFramebuffer = 0;
    GLuint m_blitProgram = 0;
    GLuint m_yuvProgram = 0;
    GLint m_yuvLocations[4] = {0, 0, 0, 0};  // yTexture, uvTexture, offset, coefficient
    handle_DeviceSequence_t* m_defaultSequence = nullptr;
    int64_t m_textureBytes = 0;
    int64_t m_bufferBytes = 0;
    bool m_capsInitialised = false;
    bool m_faultsInitialised = false;
    std::map<GL::Fence*, std::shared_ptr<GL::Fence>> m_retainedFences;
};

// Creator of device type 7 (registered in the creator table).
class RendererGLES2Creator {
public:
    static GPDevice* create(unsigned int flags);
    static GPDevice* create(GraphicResource* share, unsigned int flags);
};

}  // namespace LustrinEngine
