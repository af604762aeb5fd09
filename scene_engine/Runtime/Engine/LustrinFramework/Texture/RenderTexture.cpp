#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"

#include <algorithm>
#include <vector>

#include "foundation/log/LELogSystem.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/DeviceTextureManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/TextureManager.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(RenderTexture, Texture, "RenderTexture", "LustrinEngine::RenderTexture",
               Property::bind("attachment", &RenderTexture::getAttachmentType, &RenderTexture::setAttachmentType, 7);
               Property::bind("inputTexture", &RenderTexture::getInputTexture, &RenderTexture::setInputTexture, 7);
               Property::bind("massMode", &RenderTexture::getMSAAMode, &RenderTexture::setMSAAMode, 7);
               Property::bind("shared", &RenderTexture::m_shared, 5);
               Method::bind(Method::sig("getShared"), &RenderTexture::getShared);
               Method::bind(Method::sig("setShared", "value"), &RenderTexture::setShared);
               Method::bind(Method::sig("getPixel", "x", "y"), &RenderTexture::getPixel);
               Property::bind("colorFormat", &RenderTexture::getColorFormat, &RenderTexture::setColorFormat, 7);
               Property::bind("realColorFormat", &RenderTexture::m_realColorFormat, 6);
               Property::bind("depthTexture", &RenderTexture::getDepthTexture, &RenderTexture::setDepthTexture, 7);
               Property::bind("stencilTexture", &RenderTexture::getStencilTexture, &RenderTexture::setStencilTexture,
                              7);
               Property::bind("colorTextures", &RenderTexture::getColorTextures, &RenderTexture::setColorTextures, 7);)

namespace {

constexpr uint32_t kDepth16 = 1u << 0;
constexpr uint32_t kStencil8 = 1u << 1;
constexpr uint32_t kDepth24 = 1u << 2;
constexpr uint32_t kPackedDepthStencil = 1u << 3;
constexpr uint32_t kMultisampleToTexture = 1u << 7;
const char* const kTag = "LE_EFFECT_TAG";

bool multiMode() {
    Quorer* q = Quorer::current();
    return q && q->isMultiRendererDevice();
}

bool hasStencilPart(LTGPixelFormat f) { return f >= LTGPixelFormat::S8Uint && f <= LTGPixelFormat::D32SfloatS8Uint; }
bool isDepthStencilFormat(LTGPixelFormat f) {
    return f >= LTGPixelFormat::D16Unorm && f <= LTGPixelFormat::D32SfloatS8Uint;
}

void destroyFramebuffer(RendererDevice* device, handle_DeviceFramebuffer_t*& fbo) {
    if (fbo && device) device->destroyFramebuffer(fbo);
    fbo = nullptr;
}

}  // namespace

RenderTexture::RenderTexture() {
    m_type = LTGTextureType::TEXTURERENDERING;
    m_desc.colors = m_colorAttachments;
    m_desc.name = "lgfx: frame buffer";
}

RenderTexture::~RenderTexture() {
    RenderTexture::releaseHandles();
    if (m_depthTexture) m_depthTexture->removeListener(1000, &RenderTexture::depthStencilChanged, this);
    if (m_stencilTexture) m_stencilTexture->removeListener(1000, &RenderTexture::depthStencilChanged, this);
    for (int i = 0; i < m_colorTextures.size(); ++i)
        if (Object* o = m_colorTextures[i].getObject())
            o->removeListener(1000, &RenderTexture::colorTexturesChanged, this);
    m_depthTexture = nullptr;
    m_stencilTexture = nullptr;
    m_colorTextures.clear();
    m_pingpong = nullptr;
    m_inputTexture = nullptr;
}

uint32_t RenderTexture::caps() { return textureDeviceCaps(getRendererType()); }

bool RenderTexture::getShared() const {
    if (!m_shared || !isNormal()) return false;
    Quorer* q = Quorer::current();
    return (q && q->m_renderTargetSharingEnabled) || m_reuseMark;
}

void RenderTexture::markDepthStencilDirty() {
    m_dsDirty = true;
    if (m_mirror) syncDepthStencilDirty(m_mirror);
}

// ---- device objects -------------------------------------------------------

void RenderTexture::retireTexture(RendererDevice* device, DeviceTexture& slot, DeviceTexture& retired) {
    if (slot.isNull()) return;
    if (multiMode()) {
        // A handle still waiting would be lost by the overwrite.
        if (!retired.isNull() && device) device->destroyTexture(retired);
        retired = slot;
    } else if (device) {
        device->destroyTexture(slot);
    } else if (Quorer* q = Quorer::current(); q && !q->isOnRenderThread()) {
        if (TextureManager* manager = TextureManager::of(q)) manager->adoptOrphan(slot, getRendererType());
    }
    slot = DeviceTexture();
}

void RenderTexture::destroyRetired(RendererDevice* device) {
    for (DeviceTexture* t : {&m_retiredColor, &m_retiredDepth, &m_retiredStencil}) {
        if (!t->isNull() && device) device->destroyTexture(*t);
        *t = DeviceTexture();
    }
    destroyFramebuffer(device, m_retiredFbo);
}

void RenderTexture::resetColor() {
    if (!m_handle.isNull() && !getShared()) {
        DeviceTexture handle = m_handle;
        retireTexture(workDevice(), handle, m_retiredColor);
    }
    // A shared texture only forgets the borrowed handle.
    m_handle = DeviceTexture();
}

void RenderTexture::resetBuffers() {
    if (getShared()) {
        m_depthBuffer = DeviceTexture();
        m_stencilBuffer = DeviceTexture();
    } else {
        RendererDevice* device = workDevice();
        if (!m_depthBuffer.isNull()) {
            if (m_stencilBuffer == m_depthBuffer) m_stencilBuffer = DeviceTexture();
            retireTexture(device, m_depthBuffer, m_retiredDepth);
        }
        retireTexture(device, m_stencilBuffer, m_retiredStencil);
    }
    if (m_mirror) syncSharedDepthHandle(m_mirror);
}

void RenderTexture::resetFBO() {
    if (!m_fbo) return;
    RendererDevice* device = workDevice();
    if (multiMode()) {
        destroyFramebuffer(device, m_retiredFbo);
        m_retiredFbo = m_fbo;
    } else {
        destroyFramebuffer(device, m_fbo);
    }
    m_fbo = nullptr;
}

void RenderTexture::renewColorBuffer() {
    if (!isNormal() || getShared()) return;
    RendererDevice* device = workDevice();
    resetColor();
    if (multiMode() && !m_retiredColor.isNull() && device) {
        device->destroyTexture(m_retiredColor);
        m_retiredColor = DeviceTexture();
    }
    if (!device) return;
    LTGPixelFormat format = m_realColorFormat;
    if (m_colorFormat == LTGPixelFormat::RGBA8Unorm)
        format = m_internalFormat == LTGInternalFormat::RGBA16F ? LTGPixelFormat::RGBA16Sfloat
                                                                 : LTGPixelFormat::RGBA8Unorm;
    Quorer* q = Quorer::current();
    bool texFlip = q && q->m_renderChainReconstructionEnabled && m_yFlipTag;
    bool rtFlip = texFlip;
    if (m_mirror && !m_mirror->isNormal() && !m_mirror->m_handle.isNull()) {
        rtFlip = m_mirror->m_handle.wrapper()->isRtYFlip();
        texFlip = m_mirror->m_handle.wrapper()->isTextureYFlip();
    }
    tex_create_info info;
    info.type = ImageType::Texture2D;
    info.format = format;
    info.mipLevels = m_mipLevelCount;
    info.width = m_width;
    info.height = m_height;
    info.flag = true;
    info.autoGenMipmap = m_enableMipmap;
    fillSampler(info);
    info.wrapR = LTGWrapMode::CLAMP;
    info.maxAnisotropy = 1;
    info.textureYFlip = texFlip;
    info.rtYFlip = rtFlip;
    m_handle = device->createTexture(&info);
}

void RenderTexture::_handleBuiltinTexture() {
    const char* name = nullptr;
    switch (m_builtinType) {
    case LTGBuiltInTextureType::FILTER: name = "#filter"; break;
    case LTGBuiltInTextureType::BEAUTY: name = "#beauty"; break;
    case LTGBuiltInTextureType::MAKEUP: name = "#makeup"; break;
    case LTGBuiltInTextureType::DISTORTION: name = "#distortion"; break;
    case LTGBuiltInTextureType::WY_IN: name = "#WY_IN"; break;
    case LTGBuiltInTextureType::WY_OUT: name = "#WY_OUT"; break;
    case LTGBuiltInTextureType::CAM_OUT: name = "#CAM_OUT"; break;
    default: return;
    }
    Quorer* q = Quorer::current();
    DeviceTextureManager* m = q ? q->getDeviceTextureManager() : nullptr;
    if (!m) return;
    DeviceTexture t = m->getTexture(name);
    if (!t.isNull()) setHandle(t);
}

DeviceTexture RenderTexture::getHandle() {
    if (m_enableMipmap) {
        m_fullMipCount = calcMipmapCount(m_width, m_height, getColorFormat());
        updateMipmapCount();
    }
    // Both modes run the colour half of a sync here; the base's sampler
    // work follows it.
    syncResource();
    return m_handle;
}

void RenderTexture::syncResource() {
    if (m_colorDirty) {
        if (getShared()) {
            m_shared = false;
            LE_LOGT(LE_LOG_WARNING, kTag, "RenderTexture::getHandle in shared rt when mHandle is 0, set m_shared to false");
        }
        renewColorBuffer();
    }
    _handleBuiltinTexture();
    // Colour stays dirty while no device could take the work.
    const bool needsDevice = isNormal() && !getShared();
    if (!needsDevice || !m_handle.isNull() || workDevice()) m_colorDirty = false;
    Texture::syncResource();
}

void RenderTexture::onMipmapCountUpdated() {
    m_dirty = true;
    m_colorDirty = true;
}

// ---- size, handle, attachments ---------------------------------------------

void RenderTexture::setHandle(DeviceTexture handle) {
    if (isNormal() && !getShared()) {
        LE_LOGT(LE_LOG_ERROR, kTag, "RenderTexture: calling setHandle() on normal RenderTexture is not allowed!");
        return;
    }
    m_handle = handle;
    if (handle.isNull() || (handle.wrapper()->getWidth() == m_width && handle.wrapper()->getHeight() == m_height)) {
        m_colorAttachmentChanged = true;
    } else {
        m_width = handle.wrapper()->getWidth();
        m_height = handle.wrapper()->getHeight();
        if (m_pingpong) {
            m_pingpong->setWidth(m_width);
            m_pingpong->setHeight(m_height);
        }
        markDepthStencilDirty();
        m_fboDirty = true;
    }
    m_colorDirty = false;
}

void RenderTexture::setWidth(int w) {
    if (!isNormal()) {
        if (!m_handle.isNull() && m_handle.wrapper()->getWidth() != w)
            LE_LOGT(LE_LOG_WARNING, kTag, "RenderTexture: resizing non-normal RenderTexture is not allowed!");
        return;
    }
    if (w != m_width) {
        m_width = w;
        if (!getShared()) {
            m_colorDirty = true;
            markDepthStencilDirty();
            m_fboDirty = true;
        }
    }
    if (m_pingpong) m_pingpong->setWidth(w);
}

void RenderTexture::setHeight(int h) {
    if (!isNormal()) {
        if (!m_handle.isNull() && m_handle.wrapper()->getHeight() != h)
            LE_LOGT(LE_LOG_WARNING, kTag, "RenderTexture: resizing non-normal RenderTexture is not allowed!");
        return;
    }
    if (h != m_height) {
        m_height = h;
        if (!getShared()) {
            m_colorDirty = true;
            markDepthStencilDirty();
            m_fboDirty = true;
        }
    }
    if (m_pingpong) m_pingpong->setHeight(h);
}

void RenderTexture::setAttachmentType(LTGRenderTextureAttachment t) {
    if (t == m_attachment) return;
    m_attachment = t;
    if (!getShared()) {
        markDepthStencilDirty();
        m_fboDirty = true;
    }
    if (m_pingpong) m_pingpong->setAttachmentType(t);
}

void RenderTexture::syncAttachmentTypeWithClearType(LTGCameraClearType clear) {
    using A = LTGRenderTextureAttachment;
    if (clear == LTGCameraClearType::DEPTH_STENCIL || clear == LTGCameraClearType::COLOR_DEPTH_STENCIL) {
        if (m_attachment != A::DEPTH_STENCIL && m_attachment != A::DEPTH24_STENCIL8)
            setAttachmentType(A::DEPTH24_STENCIL8);
    } else if (clear == LTGCameraClearType::DEPTH || clear == LTGCameraClearType::COLOR_DEPTH) {
        if (m_attachment == A::NONE || m_attachment == A::STENCIL8) setAttachmentType(A::DEPTH24);
    }
}

void RenderTexture::setMSAAMode(LTGMSAAMode mode) {
    for (RenderTexture* rt = this; rt && rt->m_msaa != mode; rt = rt->m_pingpong.get()) {
        rt->m_msaa = mode;
        rt->m_fboDirty = true;
        if (mode != LTGMSAAMode::NONE && rt->m_shared && !(rt->caps() & kMultisampleToTexture)) {
            LE_LOGT(LE_LOG_WARNING, kTag,
                    "RenderTexture::setMSAAMode multisampled_render_to_texture is not supported, set m_shared to false!");
            rt->m_shared = false;
        }
    }
}

void RenderTexture::setShared(bool value) {
    if (!isNormal()) {
        LE_LOGT(LE_LOG_WARNING, kTag, "RenderTexture: setShared non-normal RenderTexture is not allowed!");
        return;
    }
    if (m_mirror) {
        LE_LOGT(LE_LOG_WARNING, kTag, "RenderTexture: setShared whith pingpong rt is not allowed!");
        return;
    }
    if (value == m_shared) return;
    resetColor();
    resetBuffers();
    resetFBO();
    m_colorDirty = m_dsDirty = m_fboDirty = true;
    m_colorAttachmentChanged = false;
    m_shared = value;
}

void RenderTexture::setYFlipTag(bool flag) {
    if (!isNormal() || flag == m_yFlipTag) return;
    m_yFlipTag = flag;
    if (flag) setShared(false);
}

void RenderTexture::setColorFormat(LTGPixelFormat format) {
    if (!isNormal()) {
        LE_LOGT(LE_LOG_WARNING, kTag, "RenderTexture: change non-normal RenderTexture is not allowed!");
        return;
    }
    if (format == m_colorFormat) return;
    m_colorFormat = format;
    LTGPixelFormat real =
        m_internalFormat == LTGInternalFormat::RGBA16F ? LTGPixelFormat::RGBA16Sfloat : LTGPixelFormat::RGBA8Unorm;
    if (format != LTGPixelFormat::RGBA8Unorm) real = format;
    m_realColorFormat = fallbackColorFormat(real, caps());
    m_colorDirty = true;
    m_colorAttachmentChanged = true;
}

// ---- depth, stencil and extra colour textures ------------------------------

void RenderTexture::depthStencilChanged(void* self, void*, int eventId) {
    if (!self) {
        LE_LOGE("DepthStencil Callback With Null Ptr!!");
        return;
    }
    if (eventId == 1000) static_cast<RenderTexture*>(self)->refreshDSTexture();
}

void RenderTexture::colorTexturesChanged(void* self, void*, int eventId) {
    if (!self) {
        LE_LOGE("ColorTexutre Callback With Null Ptr!!");
        return;
    }
    if (eventId == 1000) static_cast<RenderTexture*>(self)->refreshMRTTextures();
}

void RenderTexture::setDepthTexture(DrawTexture* texture) {
    if (texture == m_depthTexture.get()) return;
    if (m_depthTexture) m_depthTexture->removeListener(1000, &RenderTexture::depthStencilChanged, this);
    m_depthTexture = texture;
    if (texture) texture->addListener(1000, &RenderTexture::depthStencilChanged, this);
    refreshDSTexture();
}

void RenderTexture::setStencilTexture(DrawTexture* texture) {
    if (texture == m_stencilTexture.get()) return;
    if (m_stencilTexture) m_stencilTexture->removeListener(1000, &RenderTexture::depthStencilChanged, this);
    m_stencilTexture = texture;
    if (texture) texture->addListener(1000, &RenderTexture::depthStencilChanged, this);
    refreshDSTexture();
}

void RenderTexture::refreshDSTexture() {
    if (m_depthTexture) {
        // A depth texture with a stencil part serves as the stencil too.
        if (hasStencilPart(m_depthTexture->getColorFormat())) setStencilTexture(nullptr);
        if (!isDepthStencilFormat(m_depthTexture->getColorFormat()))
            m_depthTexture->setColorFormat(LTGPixelFormat::D24X8Unorm);
    }
    if (m_stencilTexture && m_stencilTexture->getColorFormat() != LTGPixelFormat::S8Uint)
        m_stencilTexture->setColorFormat(LTGPixelFormat::S8Uint);
    if (m_depthTexture || m_stencilTexture) {
        m_dsFromTextures = true;
        m_fboDirty = true;
        resetBuffers();
    } else {
        m_dsFromTextures = false;
    }
}

Vector RenderTexture::getColorTextures() const {
    Vector copy;
    for (int i = 0; i < m_colorTextures.size(); ++i) copy.pushBack(m_colorTextures[i]);
    return copy;
}

void RenderTexture::setColorTextures(const Vector& list) {
    if (list.size() == m_colorTextures.size() && !m_fboDirty) {
        bool same = true;
        for (int i = 0; i < list.size() && same; ++i) same = list[i] == m_colorTextures[i];
        if (same) return;
    }
    m_fboDirty = true;
    for (int i = 0; i < m_colorTextures.size(); ++i)
        if (Object* o = m_colorTextures[i].getObject())
            o->removeListener(1000, &RenderTexture::colorTexturesChanged, this);
    m_colorTextures = Vector();
    for (int i = 0; i < list.size(); ++i) m_colorTextures.pushBack(list[i]);
    for (int i = 0; i < m_colorTextures.size(); ++i)
        if (Object* o = m_colorTextures[i].getObject())
            o->addListener(1000, &RenderTexture::colorTexturesChanged, this);
    refreshMRTTextures();
}

void RenderTexture::refreshMRTTextures() {
    for (int i = 0; i < m_colorTextures.size(); ++i) {
        DrawTexture* t = m_colorTextures[i].cast<DrawTexture>();
        if (!t) continue;
        const int f = int(t->getColorFormat());
        if (f < 1 || f > 129) t->setColorFormat(LTGPixelFormat::RGBA8Unorm);
        t->setWidth(getWidth());
        t->setHeight(getHeight());
    }
}

void RenderTexture::resizeDrawTexture() {
    auto fit = [this](Texture* t) {
        if (!t) return;
        t->setWidth(getWidth());
        t->setHeight(getHeight());
    };
    fit(m_depthTexture.get());
    fit(m_stencilTexture.get());
    for (int i = 0; i < m_colorTextures.size(); ++i) fit(m_colorTextures[i].cast<Texture>());
}

// ---- framebuffer ------------------------------------------------------------

bool RenderTexture::makeBuffer(RendererDevice* device, DeviceTexture& slot, LTGPixelFormat format) {
    if (getShared()) return true;
    if (!slot.isNull()) device->destroyTexture(slot);
    tex_create_info info;
    info.type = ImageType::RenderBuffer;
    info.format = format;
    info.width = m_width;
    info.height = m_height;
    info.name = "lgfx: texture";
    slot = device->createTexture(&info);
    return !slot.isNull();
}

void RenderTexture::_createHandle() {
    getHandle();
    RendererDevice* device = workDevice();
    // Without a device every flag stays for the next request.
    if (!device) return;
    const uint32_t c = caps();
    if (m_dsDirty && !m_dsFromTextures) {
        resetBuffers();
        if (multiMode()) {
            for (DeviceTexture* t : {&m_retiredDepth, &m_retiredStencil}) {
                if (!t->isNull()) device->destroyTexture(*t);
                *t = DeviceTexture();
            }
        }
        using A = LTGRenderTextureAttachment;
        A kind = m_attachment;
        if ((kind == A::DEPTH || kind == A::DEPTH16)) {
            if (c & kDepth16)
                makeBuffer(device, m_depthBuffer, LTGPixelFormat::D16Unorm);
            else
                kind = A::DEPTH24;
        }
        if (kind == A::DEPTH24) {
            if (c & kDepth24)
                makeBuffer(device, m_depthBuffer,
                           getRendererType() == RendererType::Metal ? LTGPixelFormat::D32Sfloat
                                                                    : LTGPixelFormat::D24X8Unorm);
            else
                kind = A::DEPTH24_STENCIL8;
        }
        if (kind == A::STENCIL8) {
            if (c & kStencil8)
                makeBuffer(device, m_stencilBuffer, LTGPixelFormat::S8Uint);
            else
                kind = A::DEPTH24_STENCIL8;
        }
        if (kind == A::DEPTH_STENCIL || kind == A::DEPTH24_STENCIL8) {
            if (!(c & kPackedDepthStencil)) {
                LE_LOGE("LEAssert_Return failed:%s, %s(%d)\n", "false", __FILE__, __LINE__);
                return;
            }
            makeBuffer(device, m_depthBuffer, LTGPixelFormat::D24UnormS8Uint);
            m_stencilBuffer = m_depthBuffer;
        }
        m_dsDirty = false;
        if (m_mirror) {
            syncSharedDepthHandle(m_mirror);
            syncDepthStencilDirty(m_mirror);
        }
    }
    if (m_fboDirty) {
        resizeDrawTexture();
        renewFBO(device);
    } else if (m_colorAttachmentChanged && !m_handle.isNull()) {
        device->attachColor(m_fbo, m_handle, m_msaa);
        m_colorAttachmentChanged = false;
    }
}

void RenderTexture::renewFBO(RendererDevice* device) {
    resetFBO();
    if (multiMode()) destroyFramebuffer(device, m_retiredFbo);
    m_fbo = device->createFramebuffer(packageRenderTargetDesc());
    m_fboDirty = false;
    m_colorAttachmentChanged = false;
}

RenderTargetDesc* RenderTexture::packageRenderTargetDesc() {
    for (AttachmentDesc& a : m_colorAttachments) a = AttachmentDesc();
    m_depthAttachment = AttachmentDesc();
    m_stencilAttachment = AttachmentDesc();
    m_colorAttachments[0].texture = m_handle;
    const int extra = std::min(m_colorTextures.size(), 7);
    for (int i = 0; i < extra; ++i) {
        Texture* t = m_colorTextures[i].cast<Texture>();
        if (t) m_colorAttachments[i + 1].texture = t->getHandle();
    }
    m_desc.colors = m_colorAttachments;
    m_desc.colorCount = 1 + extra;
    m_desc.depth = nullptr;
    m_desc.stencil = nullptr;
    if (m_dsFromTextures) {
        DrawTexture* depth = m_depthTexture.get();
        const LTGPixelFormat f = depth ? depth->getColorFormat() : LTGPixelFormat::Invalid;
        // A packed depth-stencil texture is both attachments; S8Uint only the stencil.
        if (depth && f != LTGPixelFormat::S8Uint) {
            m_depthAttachment.texture = depth->getHandle();
            m_desc.depth = &m_depthAttachment;
        }
        if (m_stencilTexture) {
            m_stencilAttachment.texture = m_stencilTexture->getHandle();
            m_desc.stencil = &m_stencilAttachment;
        } else if (depth && hasStencilPart(f)) {
            m_stencilAttachment.texture = depth->getHandle();
            m_desc.stencil = &m_stencilAttachment;
        }
    } else {
        if (!m_depthBuffer.isNull()) {
            m_depthAttachment.texture = m_depthBuffer;
            m_desc.depth = &m_depthAttachment;
        }
        if (!m_stencilBuffer.isNull()) {
            m_stencilAttachment.texture = m_stencilBuffer;
            m_desc.stencil = &m_stencilAttachment;
        }
    }
    m_desc.msaa = m_msaa;
    return &m_desc;
}

handle_DeviceFramebuffer_t* RenderTexture::getFboHandle() {
    _createHandle();
    return m_fbo;
}

void RenderTexture::releaseHandles() {
    if (isNormal()) resetColor();
    resetBuffers();
    resetFBO();
    if (m_dsFromTextures) {
        if (m_depthTexture) m_depthTexture->releaseHandles();
        if (m_stencilTexture) m_stencilTexture->releaseHandles();
    }
    if (multiMode()) destroyRetired(workDevice());
    m_colorDirty = m_dsDirty = m_fboDirty = true;
    if (m_mirror) {
        syncDepthStencilDirty(m_mirror);
        clearMirrorRT();
    }
    m_handle = DeviceTexture();
}

// ---- partners ---------------------------------------------------------------

void RenderTexture::syncSharedDepthHandle(RenderTexture* other) {
    if (!other) return;
    other->m_depthBuffer = m_depthBuffer;
    other->m_stencilBuffer = m_stencilBuffer;
}

void RenderTexture::syncDepthStencilDirty(RenderTexture* other) {
    if (other) other->m_dsDirty = m_dsDirty;
}

void RenderTexture::setMirrorRT(RenderTexture* other) {
    m_mirror = other;
    if (other) other->m_mirror = this;
}

void RenderTexture::clearMirrorRT() {
    if (m_mirror) m_mirror->m_mirror = nullptr;
    m_mirror = nullptr;
}

RenderTexture* RenderTexture::createPingpongRT(RenderTexture* source) {
    if (m_pingpong) return m_pingpong.get();
    if (!source) return nullptr;
    setShared(false);
    m_pingpong = lustrin_create_object<RenderTexture>();
    RenderTexture* rt = m_pingpong.get();
    if (!rt) return nullptr;
    rt->setAttachmentType(source->getAttachmentType());
    rt->setInternalFormat(source->getInternalFormat());
    rt->setWidth(source->getWidth());
    rt->setHeight(source->getHeight());
    rt->setMSAAMode(source->getMSAAMode());
    rt->setDepth(source->getDepth());
    rt->setDataType(source->getDataType());
    rt->setFilterMag(source->getFilterMag());
    rt->setFilterMin(source->getFilterMin());
    rt->setFilterMipmap(source->getFilterMipmap());
    rt->setEnableMipmap(source->getEnableMipmap());
    rt->setWrapMode_R(source->getWrapMode_R());
    rt->setWrapMode_S(source->getWrapMode_S());
    rt->setWrapMode_T(source->getWrapMode_T());
    rt->setDepthTexture(source->getDepthTexture());
    rt->setStencilTexture(source->getStencilTexture());
    if (rt->getEnableMipmap()) {
        rt->setFilterMipmap(LTGFilterMipmapMode::LINEAR);
        rt->m_fullMipCount = calcMipmapCount(source->getWidth(), source->getHeight(), source->getColorFormat());
        rt->updateMipmapCount();
    }
    source->syncSharedDepthHandle(rt);
    source->syncDepthStencilDirty(rt);
    source->setMirrorRT(rt);
    return rt;
}

Vector4f RenderTexture::getPixel(int x, int y) {
    DeviceTexture handle = getHandle();
    RendererDevice* device = workDevice();
    const int w = handle.isNull() ? 0 : handle.wrapper()->getWidth();
    const int h = handle.isNull() ? 0 : handle.wrapper()->getHeight();
    x = std::max(0, std::min(x, w - 1));
    y = std::max(0, std::min(y, h - 1));
    if (device && w > 0 && h > 0) {
        std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 4);
        if (device->readImage(handle, w, h, pixels.data(), FlipMode::None, RotateMode::None, LTGFilterMode::NEAREST,
                              LTGPixelFormat::RGBA8Unorm)) {
            const unsigned char* p = &pixels[(size_t(x) + size_t(w) * size_t(y)) * 4];
            return Vector4f(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
        }
    }
    LE_LOGE("Rendertexure %s getPixel at (%d, %d) failed", getName().c_str(), x, y);
    return Vector4f(0, 0, 0, 0);
}

// ---- manager ----------------------------------------------------------------

QuorerModuleHooks RenderTextureManager::hooks() {
    QuorerModuleHooks h;
    h.create = []() -> void* { return new RenderTextureManager(); };
    h.init = [](void* m) { static_cast<RenderTextureManager*>(m)->init(); };
    h.deinit = [](void* m) { static_cast<RenderTextureManager*>(m)->deinit(); };
    h.destroy = [](void* m) { delete static_cast<RenderTextureManager*>(m); };
    return h;
}

void RenderTextureManager::init() {}

void RenderTextureManager::deinit() { _clearUnusedRenderTextures(true); }

SharePtr<RenderTexture> RenderTextureManager::createRenderTexture() {
    return SharePtr<RenderTexture>(lustrin_create_object<RenderTexture>());
}

void RenderTextureManager::_clearUnusedRenderTextures(bool releaseNow) {
    auto keep = std::stable_partition(m_textures.begin(), m_textures.end(), [](const SharePtr<RenderTexture>& t) {
        return t->getRefCount() > 1 || t->getLoadState() == 1;
    });
    m_pending.insert(m_pending.end(), keep, m_textures.end());
    m_textures.erase(keep, m_textures.end());
    if (releaseNow) m_pending.clear();
}

}  // namespace LustrinEngine
