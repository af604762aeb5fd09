#pragma once
// The output render texture of a scene, whatever it is at the moment: every
// question about size, formats, handle or framebuffer goes to the scene's
// current output, and its own setters do nothing.  Without a scene or an
// output it answers from its own fields or neutral values.

#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"

namespace LustrinEngine {

class Scene;

class SceneOutputRT : public RenderTexture {
    LTG_DECLARE_RTTI(SceneOutputRT)
public:
    SceneOutputRT();

    Scene* getScene() const { return m_scene; }
    void setScene(Scene* scene) { m_scene = scene; }
    RenderTexture* output() const;

    DeviceTexture getHandle() override;
    int getWidth() const override;
    int getHeight() const override;
    int getDepth() const override;
    LTGInternalFormat getInternalFormat() const override;
    LTGDataType getDataType() const override;
    int getTextureTotalMemory() const override;
    int getMipMapLevelCount() const override;
    LTGBuiltInTextureType getBuiltInTextureType() const override;
    LTGFilterMode getFilterMin() const override;
    LTGFilterMode getFilterMag() const override;
    LTGFilterMipmapMode getFilterMipmap() const override;
    LTGWrapMode getWrapMode_S() const override;
    LTGWrapMode getWrapMode_T() const override;
    LTGWrapMode getWrapMode_R() const override;
    bool isNormal() const override;
    LTGTextureType getType() const override { return LTGTextureType::TEXTURERENDERING; }

    handle_DeviceFramebuffer_t* getFboHandle() override;
    LTGMSAAMode getMSAAMode() const override;
    LTGRenderTextureAttachment getAttachmentType() const override;
    LTGPixelFormat getColorFormat() const override;
    DrawTexture* getDepthTexture() const override;
    DrawTexture* getStencilTexture() const override;
    Vector getColorTextures() const override;
    RenderTexture* getPingpongRT() const override;
    RenderTexture* createPingpongRT(RenderTexture* source) override;
    void setPingpongRT(RenderTexture* rt) override;
    RenderTargetDesc* packageRenderTargetDesc() override;
    void setMirrorRT(RenderTexture* other) override;
    void clearMirrorRT() override;
    void syncSharedDepthHandle(RenderTexture* other) override;
    void syncDepthStencilDirty(RenderTexture* other) override;
    void syncAttachmentTypeWithClearType(LTGCameraClearType clear) override;
    bool getShared() const override { return false; }

    // Its own storage is never touched.
    void releaseHandles() override {}
    void setShared(bool) override {}
    void setHandle(DeviceTexture) override {}
    void setWidth(int) override {}
    void setHeight(int) override {}
    void setDepth(int) override {}
    void setInternalFormat(LTGInternalFormat) override {}
    void setDataType(LTGDataType) override {}
    void setBuiltInTextureType(LTGBuiltInTextureType) override {}
    void setFilterMin(LTGFilterMode) override {}
    void setFilterMag(LTGFilterMode) override {}
    void setFilterMipmap(LTGFilterMipmapMode) override {}
    void setWrapMode_S(LTGWrapMode) override {}
    void setWrapMode_T(LTGWrapMode) override {}
    void setWrapMode_R(LTGWrapMode) override {}
    void setAttachmentType(LTGRenderTextureAttachment) override {}
    void setColorFormat(LTGPixelFormat) override {}
    void setDepthTexture(DrawTexture*) override {}
    void setStencilTexture(DrawTexture*) override {}
    void setColorTextures(const Vector&) override {}

protected:
    ~SceneOutputRT() override;

private:
    Scene* m_scene = nullptr;
};

}  // namespace LustrinEngine
