#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/SceneOutputRT.h"

#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(SceneOutputRT, RenderTexture, "SceneOutputRT", "LustrinEngine::SceneOutputRT", )

SceneOutputRT::SceneOutputRT() {
    m_type = LTGTextureType::TEXTURERENDERING;
    m_handle = DeviceTexture();
    m_shared = false;
}

SceneOutputRT::~SceneOutputRT() {
    // Nothing of its own was ever created; the base must not release the output's.
    m_handle = DeviceTexture();
}

RenderTexture* SceneOutputRT::output() const {
    RenderTexture* out = m_scene ? m_scene->getOutputRenderTexture() : nullptr;
    // A scene whose output is this object would answer itself forever.
    return out == this ? nullptr : out;
}

DeviceTexture SceneOutputRT::getHandle() {
    RenderTexture* o = output();
    return o ? o->getHandle() : m_handle;
}
int SceneOutputRT::getWidth() const {
    RenderTexture* o = output();
    return o ? o->getWidth() : m_width;
}
int SceneOutputRT::getHeight() const {
    RenderTexture* o = output();
    return o ? o->getHeight() : m_height;
}
int SceneOutputRT::getDepth() const {
    RenderTexture* o = output();
    return o ? o->getDepth() : m_depth;
}
LTGInternalFormat SceneOutputRT::getInternalFormat() const {
    RenderTexture* o = output();
    return o ? o->getInternalFormat() : m_internalFormat;
}
LTGDataType SceneOutputRT::getDataType() const {
    RenderTexture* o = output();
    return o ? o->getDataType() : m_dataType;
}
int SceneOutputRT::getTextureTotalMemory() const {
    RenderTexture* o = output();
    return o ? o->getTextureTotalMemory() : m_totalMemory;
}
int SceneOutputRT::getMipMapLevelCount() const {
    RenderTexture* o = output();
    return o ? o->getMipMapLevelCount() : m_mipLevelCount;
}
LTGBuiltInTextureType SceneOutputRT::getBuiltInTextureType() const {
    RenderTexture* o = output();
    return o ? o->getBuiltInTextureType() : m_builtinType;
}
LTGFilterMode SceneOutputRT::getFilterMin() const {
    RenderTexture* o = output();
    return o ? o->getFilterMin() : LTGFilterMode(-1);
}
LTGFilterMode SceneOutputRT::getFilterMag() const {
    RenderTexture* o = output();
    return o ? o->getFilterMag() : LTGFilterMode(-1);
}
LTGFilterMipmapMode SceneOutputRT::getFilterMipmap() const {
    RenderTexture* o = output();
    return o ? o->getFilterMipmap() : LTGFilterMipmapMode::NONE;
}
LTGWrapMode SceneOutputRT::getWrapMode_S() const {
    RenderTexture* o = output();
    return o ? o->getWrapMode_S() : LTGWrapMode::CLAMP;
}
LTGWrapMode SceneOutputRT::getWrapMode_T() const {
    RenderTexture* o = output();
    return o ? o->getWrapMode_T() : LTGWrapMode::CLAMP;
}
LTGWrapMode SceneOutputRT::getWrapMode_R() const {
    RenderTexture* o = output();
    return o ? o->getWrapMode_R() : LTGWrapMode::CLAMP;
}
bool SceneOutputRT::isNormal() const {
    RenderTexture* o = output();
    return o ? o->isNormal() : false;
}
handle_DeviceFramebuffer_t* SceneOutputRT::getFboHandle() {
    RenderTexture* o = output();
    return o ? o->getFboHandle() : nullptr;
}
LTGMSAAMode SceneOutputRT::getMSAAMode() const {
    RenderTexture* o = output();
    return o ? o->getMSAAMode() : LTGMSAAMode::NONE;
}
LTGRenderTextureAttachment SceneOutputRT::getAttachmentType() const {
    RenderTexture* o = output();
    return o ? o->getAttachmentType() : LTGRenderTextureAttachment::NONE;
}
LTGPixelFormat SceneOutputRT::getColorFormat() const {
    RenderTexture* o = output();
    return o ? o->getColorFormat() : LTGPixelFormat(0);
}
DrawTexture* SceneOutputRT::getDepthTexture() const {
    RenderTexture* o = output();
    return o ? o->getDepthTexture() : nullptr;
}
DrawTexture* SceneOutputRT::getStencilTexture() const {
    RenderTexture* o = output();
    return o ? o->getStencilTexture() : nullptr;
}
Vector SceneOutputRT::getColorTextures() const {
    RenderTexture* o = output();
    return o ? o->getColorTextures() : Vector();
}
RenderTexture* SceneOutputRT::getPingpongRT() const {
    RenderTexture* o = output();
    return o ? o->getPingpongRT() : nullptr;
}
RenderTexture* SceneOutputRT::createPingpongRT(RenderTexture* source) {
    RenderTexture* o = output();
    return o ? o->createPingpongRT(source) : nullptr;
}
void SceneOutputRT::setPingpongRT(RenderTexture* rt) {
    if (RenderTexture* o = output()) o->setPingpongRT(rt);
}
RenderTargetDesc* SceneOutputRT::packageRenderTargetDesc() {
    RenderTexture* o = output();
    return o ? o->packageRenderTargetDesc() : RenderTexture::packageRenderTargetDesc();
}
void SceneOutputRT::setMirrorRT(RenderTexture* other) {
    if (RenderTexture* o = output())
        o->setMirrorRT(other);
    else
        RenderTexture::setMirrorRT(other);
}
void SceneOutputRT::clearMirrorRT() {
    if (RenderTexture* o = output())
        o->clearMirrorRT();
    else
        RenderTexture::clearMirrorRT();
}
void SceneOutputRT::syncSharedDepthHandle(RenderTexture* other) {
    if (RenderTexture* o = output()) o->syncSharedDepthHandle(other);
}
void SceneOutputRT::syncDepthStencilDirty(RenderTexture* other) {
    if (RenderTexture* o = output()) o->syncDepthStencilDirty(other);
}
void SceneOutputRT::syncAttachmentTypeWithClearType(LTGCameraClearType clear) {
    RenderTexture* o = output();
    if (!o) return;
    if (clear == LTGCameraClearType::COLOR)
        o->setAttachmentType(LTGRenderTextureAttachment::DEPTH24);
    else
        o->syncAttachmentTypeWithClearType(clear);
    // The own field follows the output's (the override of the setter is a no-op).
    RenderTexture::setAttachmentType(o->getAttachmentType());
}

}  // namespace LustrinEngine
