#pragma once
// The OpenGL ES 3 device: the GLES2 device with GLES3 capabilities, sized
// pixel formats with swizzles, textures of every GLES3 kind (2D, 3D, cube,
// 2D array) each with its own sampler object, immutable storage and depth
// comparison, and the blit objects the framebuffer-blit image operations use.
//
// Design rules (beyond the GLES2 device's):
//  - Every texture (not renderbuffer) this device makes or wraps has a sampler
//    object from creation to deletion; the record's wrap and filter modes and
//    the sampler's parameters change together.
//  - Immutable storage is used only where GL accepts it (sized formats and no
//    initial data); the level count is clamped to the full mip chain.
//  - Texture memory is counted from the real pixel size of every level.

#include <set>
#include <string>
#include <vector>

#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"
#include "graphics_device/RenderLib/GLES2/SymbolTypes.h"

namespace LustrinEngine {

class RendererGLES30 : public RendererGLES2 {
public:
    RendererGLES30(GraphicResource* share, unsigned int flags);
    ~RendererGLES30() override;

    void* queryInterfaceById(unsigned long id) override;
    RendererType getRendererType() const override;

    // ------------------------------------------------ capabilities
    void initCaps() override;
    // The capability word of an OpenGL ES 3.0 context from its extension names
    // (null names skipped); names that give no bit and the fetch and pixel-local
    // storage names are added to `names`.
    static DeviceCaps capsFromExtensionList(const std::vector<const char*>& extensions, DeviceCaps caps,
                                            std::set<std::string>& names);
    const std::set<std::string>& extensionNames() const { return m_extensionNames; }

    // ------------------------------------------------ formats and uniform kinds
    bool PixelFormatMap(LTGPixelFormat format, GLenum& glFormat, GLenum& glType, GLenum& internalFormat) override;
    virtual bool PixelFormatMap(LTGPixelFormat format, GLenum& glFormat, GLenum& glType, GLenum& internalFormat,
                                unsigned& swizzle);
    SymbolTypeInfo SymbolTypeMap(GLenum glType) const override;

    // ------------------------------------------------ textures
    DeviceTexture createTexture(const tex_create_info* info) override;
    GL::Texture* createTexture() override;
    DeviceTexture createTextureFromExternalTexture(unsigned int* ids, void* native, ImageType type,
                                                   LTGPixelFormat format, int width, int height, bool textureYFlip,
                                                   bool rtYFlip, const char* name) override;
    void updateTexture(DeviceTexture texture, const texture_update_info* info) override;
    void setTextureWrapMode(DeviceTexture texture, const texture_create_info* info) override;
    void setTextureFilterMode(DeviceTexture texture, const texture_create_info* info) override;
    void setTextureMaxAnisotropy(DeviceTexture texture, const tex_create_info* info) override;
    void deleteTexture(GL::Texture* texture) override;
    using RendererGLES2::createTexture;
    using RendererGLES2::setTextureFilterMode;
    using RendererGLES2::setTextureMaxAnisotropy;
    using RendererGLES2::setTextureWrapMode;
    using RendererGLES2::updateTexture;

    // ------------------------------------------------ blit objects
    void initBlit() override;
    void deinitBlit() override;
    GLuint getOrCreateBlitRenderBuffer();
    GLuint getOrCreateBlitReadFrameBuffer();
    GLuint getOrCreateBlitDrawFrameBuffer();
    int vertexBufferAlignment() const { return m_vertexBufferAlignment; }
    int uniformBufferAlignment() const { return m_uniformBufferAlignment; }

    // ------------------------------------------------ buffers
    // Vertex and index buffers copy in units of 64 bytes, uniform buffers in
    // GL's offset alignment; other kinds have no copy size.
    handle_DeviceBuffer_t* createBuffer(BufferType type, BufferUsage usage, int size, const void* data,
                                        const char* name) override;
    void renewBuffer(handle_DeviceBuffer_t* buffer, int size, const void* data) override;
    void updateBuffer(handle_DeviceBuffer_t* buffer, int offset, int size, const void* data) override;
    // Maps the copy the next write goes to; null for a buffer this device does
    // not hold or when GL refuses.  The map skips GL's synchronisation only
    // when checkFence knows the copy free; otherwise GL waits for the work
    // that reads it.
    void* mapBuffer(handle_DeviceBuffer_t* buffer) override;
    void unmapBuffer(handle_DeviceBuffer_t* buffer) override;
    // Makes the next copy current and asks the passes that read the buffer to
    // rebuild their geometry commands.
    virtual void updateIndex(GL::Buffer* buffer);
    // Readies the copy the next write goes to: in a ring of copies whose
    // current copy is still used, the next copy is taken; a copy used by
    // submitted work is waited for through its fence.  True when no work
    // that GL has received touches that copy any more.  Work recorded and not
    // yet submitted is not waited for (its thread may be this one); GL
    // orders it after the write.
    virtual bool checkFence(GL::Buffer* buffer);
    bool holdsBuffer(const handle_DeviceBuffer_t* buffer) const {
        return m_buffers.count(reinterpret_cast<GL::Buffer*>(const_cast<handle_DeviceBuffer_t*>(buffer))) != 0;
    }

    // ------------------------------------------------ framebuffers
    // The GLES2 framebuffer with every colour attachment as a draw buffer (and
    // the same on its multisample companion); null (logged) for more colour
    // attachments than GL_MAX_DRAW_BUFFERS.
    handle_DeviceFramebuffer_t* createFramebuffer(const RenderTargetDesc* desc) override;
    // 3D and 2D-array textures attach one layer; other kinds as on GLES2.
    void bindAttachment(GLenum point, const AttachmentDesc* desc) override;
    // Records the resolve of a multisample companion by framebuffer blits,
    // one per colour attachment, and restores the draw buffers.
    void endRender(handle_DeviceSequence_t* sequence) override;

    // ------------------------------------------------ image operations
    // Framebuffer blits; rotations (and devices with fault bit 0) take the
    // GLES2 quad paths, and an image draw into a multisampled pass too.
    bool drawImage(const image_draw_info* info, handle_DeviceSequence_t* sequence) override;
    // Reads straight from the texture when no scaling, flipping or format
    // conversion is needed, else through one blit into the blit renderbuffer
    // of the requested format.  False (pixels untouched) when GL refuses.
    bool readImage(const image_read_info* info) override;
    bool blitImage(const image_blit_info* info) override;
    using RendererGLES2::blitImage;
    using RendererGLES2::drawImage;
    using RendererGLES2::readImage;

    // ------------------------------------------------ programs, passes and draws
    // GLES2 reflection plus uniform blocks, each bound at its own index.
    SymbolGLES2* createPipelineInternal(GLuint program, const VertexAttribMapWrap& attribs,
                                        const SamplerFlipMap& flips) override;
    PassGLES2* createPass() override;
    void initPass(PassGLES2* pass, SymbolGLES2* symbol) override;
    void initPass(PassGLES2* pass, GeometryDesc* geometry) override;
    using RendererGLES2::initPass;
    void deinitPassSymbol(PassGLES2* pass) override;
    void deinitPassGeometry(PassGLES2* pass) override;
    // Kind-200 properties carry a uniform buffer of this device (the handle is
    // the property's data) for the block of the property's name.
    bool apply(PassGLES2* pass, const DeviceProperty& property) override;
    using RendererGLES2::apply;
    // The GLES2 draw with the GLES3 rebuild rules: geometry commands are
    // rebuilt after any geometry, index, block or uniform-buffer change, and
    // once more on the draw after a geometry change.
    void draw(handle_RenderEntity_t* entity, handle_DeviceSequence_t* sequence) override;
    using RendererGLES2::draw;
    // A destroyed buffer leaves the block slots of the passes that held it.
    void destroyBuffer(handle_DeviceBuffer_t* buffer) override;

    // ------------------------------------------------ factories
    std::shared_ptr<GL::Fence> makeSharedFence() override;
    GL::Fence* createFence() override;
    ContextGLES2* createStubContext() override;
    CommandBufferGLES2* createCommandBuffer() override;

protected:
    // The copies a pass's draw reads are marked read by the sequence's work.
    void markCopiesRead(const PassGLES2& pass, const std::shared_ptr<GL::Fence>& fence);
    bool quadDraw(const image_draw_info* info, handle_DeviceSequence_t* sequence);
    // Sets a sampler's wrap, filter, comparison and anisotropy from a record.
    void applySampler(const GL::Texture& texture, bool compare, int compareFunc);

    GLuint m_blitRenderbuffer = 0;
    GLuint m_blitReadFramebuffer = 0;
    GLuint m_blitDrawFramebuffer = 0;
    int m_vertexBufferAlignment = 0;
    int m_uniformBufferAlignment = 0;
    std::set<std::string> m_extensionNames;
};

// Creator of device type 8.
class RendererGLES30Creator {
public:
    static GPDevice* create(unsigned int flags);
    static GPDevice* create(GraphicResource* share, unsigned int flags);
};

}  // namespace LustrinEngine
