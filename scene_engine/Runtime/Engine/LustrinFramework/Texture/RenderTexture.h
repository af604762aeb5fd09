#pragma once
// A texture that cameras and command buffers render into.  It owns (or
// borrows) the colour texture, optional depth and stencil buffers or
// textures, up to seven extra colour targets and the framebuffer, and builds
// them lazily from four dirty flags when its handle or framebuffer is asked
// for.  Three situations: own storage; shared (the colour texture is lent
// through setHandle and nothing of its own is made); builtin (a named device
// texture picked up at every sync).  Ping-pong partners share depth and
// stencil buffers as mirrors.
//
// Without a device nothing is created and the dirty flags stay, so the next
// request retries.  In multi renderer device mode handles are parked in
// retired slots and destroyed at the next renewal.

#include "foundation/Math/Vector4f.h"
#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/EngineEnums.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/DrawTexture.h"

namespace LustrinEngine {

class RenderTexture : public Texture {
    LTG_DECLARE_RTTI(RenderTexture)
public:
    RenderTexture();

    void releaseHandles() override;
    DeviceTexture getHandle() override;
    int getWidth() const override { return m_width; }
    int getHeight() const override { return m_height; }
    void setWidth(int w) override;
    void setHeight(int h) override;
    void setHandle(DeviceTexture handle) override;
    void syncResource() override;
    void onMipmapCountUpdated() override;

    virtual handle_DeviceFramebuffer_t* getFboHandle();
    virtual LTGMSAAMode getMSAAMode() const { return m_msaa; }
    virtual void setAttachmentType(LTGRenderTextureAttachment t);
    virtual LTGRenderTextureAttachment getAttachmentType() const { return m_attachment; }
    virtual bool getShared() const;
    virtual void setShared(bool value);
    virtual LTGPixelFormat getColorFormat() const { return m_colorFormat; }
    virtual void setColorFormat(LTGPixelFormat format);
    virtual DrawTexture* getDepthTexture() const { return m_depthTexture.get(); }
    virtual void setDepthTexture(DrawTexture* texture);
    virtual DrawTexture* getStencilTexture() const { return m_stencilTexture.get(); }
    virtual void setStencilTexture(DrawTexture* texture);
    virtual Vector getColorTextures() const;
    virtual void setColorTextures(const Vector& list);
    virtual void syncAttachmentTypeWithClearType(LTGCameraClearType clear);
    virtual RenderTargetDesc* packageRenderTargetDesc();
    virtual void _createHandle();
    virtual RenderTexture* getPingpongRT() const { return m_pingpong.get(); }
    virtual void setPingpongRT(RenderTexture* rt) { m_pingpong = rt; }
    virtual RenderTexture* createPingpongRT(RenderTexture* source);
    virtual void syncSharedDepthHandle(RenderTexture* other);
    virtual void syncDepthStencilDirty(RenderTexture* other);
    virtual void setMirrorRT(RenderTexture* other);
    virtual void clearMirrorRT();

    void setMSAAMode(LTGMSAAMode mode);
    Texture* getInputTexture() const { return m_inputTexture.get(); }
    void setInputTexture(Texture* t) { m_inputTexture = t; }
    void setYFlipTag(bool flag);
    bool getYFlipTag() const { return m_yFlipTag; }
    LTGPixelFormat getRealColorFormat() const { return m_realColorFormat; }
    bool getReuseMark() const { return m_reuseMark; }
    void setReuseMark(bool on) { m_reuseMark = on; }
    RenderTexture* getMirrorRT() const { return m_mirror; }
    Vector4f getPixel(int x, int y);

    // Own depth and stencil buffers (the same handle for a packed one).
    DeviceTexture getDepthBuffer() const { return m_depthBuffer; }
    DeviceTexture getStencilBuffer() const { return m_stencilBuffer; }
    bool isColorDirty() const { return m_colorDirty; }
    bool isDepthStencilDirty() const { return m_dsDirty; }
    bool isFramebufferDirty() const { return m_fboDirty; }
    bool isColorAttachmentChanged() const { return m_colorAttachmentChanged; }
    bool depthStencilFromTextures() const { return m_dsFromTextures; }
    // Asks for new colour storage and its re-attachment at the next device
    // work.  A colour texture lent from outside (builtin type not NORAML) is
    // forgotten first, never destroyed: it belongs to its lender.
    void markColorRecreate() {
        if (!isNormal()) m_handle = DeviceTexture();
        m_colorDirty = true;
        m_colorAttachmentChanged = true;
    }

protected:
    ~RenderTexture() override;
    uint32_t caps();
    void renewColorBuffer();
    void resetColor();
    void resetBuffers();
    void resetFBO();
    void renewFBO(RendererDevice* device);
    void _handleBuiltinTexture();
    void refreshDSTexture();
    void refreshMRTTextures();
    void resizeDrawTexture();
    void markDepthStencilDirty();

    bool m_colorDirty = true;
    bool m_dsDirty = true;
    bool m_fboDirty = true;
    bool m_colorAttachmentChanged = true;
    bool m_yFlipTag = false;
    bool m_dsFromTextures = false;
    LTGMSAAMode m_msaa = LTGMSAAMode::NONE;
    LTGPixelFormat m_colorFormat = LTGPixelFormat::RGBA8Unorm;
    LTGPixelFormat m_realColorFormat = LTGPixelFormat::RGBA8Unorm;
    SharePtr<DrawTexture> m_depthTexture;
    SharePtr<DrawTexture> m_stencilTexture;
    Vector m_colorTextures;
    LTGRenderTextureAttachment m_attachment = LTGRenderTextureAttachment::NONE;
    DeviceTexture m_retiredColor;
    handle_DeviceFramebuffer_t* m_fbo = nullptr;
    handle_DeviceFramebuffer_t* m_retiredFbo = nullptr;
    RenderTargetDesc m_desc;
    AttachmentDesc m_colorAttachments[8];
    AttachmentDesc m_depthAttachment;
    AttachmentDesc m_stencilAttachment;
    DeviceTexture m_depthBuffer;
    DeviceTexture m_stencilBuffer;
    DeviceTexture m_retiredDepth;
    DeviceTexture m_retiredStencil;
    SharePtr<Texture> m_inputTexture;
    SharePtr<RenderTexture> m_pingpong;
    RenderTexture* m_mirror = nullptr;
    bool m_shared = false;
    bool m_reuseMark = false;

private:
    friend class RenderTextureRTTI;
    static void depthStencilChanged(void* self, void* sender, int eventId);
    static void colorTexturesChanged(void* self, void* sender, int eventId);
    bool makeBuffer(RendererDevice* device, DeviceTexture& slot, LTGPixelFormat format);
    // Parks a handle in a retired slot (destroying what waited there) or
    // destroys it at once.
    void retireTexture(RendererDevice* device, DeviceTexture& slot, DeviceTexture& retired);
    void destroyRetired(RendererDevice* device);
};

// The per-instance registry of render textures.  Registration is left
// empty on purpose: render textures live in their scenes, and the sweep
// only ever meets what was registered.
class Scene;
struct QuorerModuleHooks;
class RenderTextureManager {
public:
    static QuorerModuleHooks hooks();
    void init();
    void deinit();
    SharePtr<RenderTexture> createRenderTexture();
    void _clearUnusedRenderTextures(bool releaseNow);
    // The scene calls it before rendering; there is nothing to bring up.
    void syncResource(Scene*) {}
    size_t size() const { return m_textures.size(); }

private:
    std::vector<SharePtr<RenderTexture>> m_textures;
    std::vector<SharePtr<RenderTexture>> m_pending;
};

}  // namespace LustrinEngine
