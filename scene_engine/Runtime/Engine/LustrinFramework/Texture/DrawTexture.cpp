#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/DrawTexture.h"

#include "foundation/log/LELogSystem.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererDeviceManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/FacesTexture2D.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(DrawTexture, Texture, "DrawTexture", "LustrinEngine::DrawTexture",
               Property::bind("colorFormat", &DrawTexture::getColorFormat, &DrawTexture::setColorFormat, 7);
               Property::bind("realColorFormat", &DrawTexture::m_realColorFormat, 6);)

LTG_CLASS_RTTI(FacesTexture2D, Texture2D, "FacesTexture2D", "LustrinEngine::FacesTexture2D",
               Property::bind("faceIndex", &FacesTexture2D::getFaceIndex, &FacesTexture2D::setFaceIndex, 7);
               Property::bind("matrixName", &FacesTexture2D::getMatrixName, &FacesTexture2D::setMatrixName, 7);)

namespace {
constexpr uint32_t kFloatColour = 1u << 15;
constexpr uint32_t kHalfColour = 1u << 16;
}  // namespace

uint32_t textureDeviceCaps(RendererType type) {
    Quorer* q = Quorer::current();
    if (!q) return 0;
    if (q->isMultiRendererDevice()) {
        RendererDeviceManager* m = q->getRendererDeviceManager();
        uint32_t* caps = m ? m->getDeviceCaps(type) : nullptr;
        return caps ? *caps : 0;
    }
    RendererDevice* device = renderThreadDevice(type);
    return device ? uint32_t(device->getCaps()) : 0;
}

LTGPixelFormat fallbackColorFormat(LTGPixelFormat f, uint32_t caps) {
    const bool full = caps & kFloatColour;
    const bool half = caps & (kFloatColour | kHalfColour);
    switch (f) {
    case LTGPixelFormat::RGBA32Sfloat:
        return full ? f : (half ? LTGPixelFormat::RGBA16Sfloat : LTGPixelFormat::RGBA8Unorm);
    case LTGPixelFormat::RGBA16Sfloat:
        return half ? f : LTGPixelFormat::RGBA8Unorm;
    case LTGPixelFormat::R32Sfloat:
        return full ? f : (half ? LTGPixelFormat::R16Sfloat : LTGPixelFormat::R8Unorm);
    case LTGPixelFormat::R16Sfloat:
        return half ? f : LTGPixelFormat::R8Unorm;
    case LTGPixelFormat::RG32Sfloat:
        return full ? f : (half ? LTGPixelFormat::RG16Sfloat : LTGPixelFormat::RG8Unorm);
    case LTGPixelFormat::RG16Sfloat:
        return half ? f : LTGPixelFormat::RG8Unorm;
    default:
        return f;
    }
}

DrawTexture::DrawTexture() {
    m_type = LTGTextureType::TEXTURERENDERING;
    m_dirty = true;
}

DrawTexture::~DrawTexture() { Texture::releaseHandles(); }

bool DrawTexture::acceptChange() {
    if (isNormal()) return true;
    LE_LOGT(LE_LOG_WARNING, "LE_EFFECT_TAG", "DrawTexture: change non-normal DrawTexture is not allowed!");
    return false;
}

void DrawTexture::changed() {
    m_dirty = true;
    invokeListener(1000, this);
}

void DrawTexture::setWidth(int w) {
    if (w == m_width || !acceptChange()) return;
    m_width = w;
    changed();
}

void DrawTexture::setHeight(int h) {
    if (h == m_height || !acceptChange()) return;
    m_height = h;
    changed();
}

void DrawTexture::setDepth(int d) {
    if (d == m_depth || !acceptChange()) return;
    m_depth = d;
    changed();
}

void DrawTexture::setColorFormat(LTGPixelFormat format) {
    if (format == m_colorFormat || !acceptChange()) return;
    m_colorFormat = format;
    LTGPixelFormat real = format;
    if (format == LTGPixelFormat::RGBA8Unorm)
        real = m_internalFormat == LTGInternalFormat::RGBA16F ? LTGPixelFormat::RGBA16Sfloat
                                                               : LTGPixelFormat::RGBA8Unorm;
    const RendererType type = getRendererType();
    real = fallbackColorFormat(real, textureDeviceCaps(type));
    if (type == RendererType::GLES2) {
        if (real == LTGPixelFormat::D32Sfloat) real = LTGPixelFormat::D24X8Unorm;
        if (real == LTGPixelFormat::D32SfloatS8Uint) real = LTGPixelFormat::D24UnormS8Uint;
    }
    m_realColorFormat = real;
    changed();
}

DeviceTexture DrawTexture::getHandle() {
    if (isNormal() && m_dirty) {
        // Without a device the recreate flag stays, so a later call retries.
        if (RendererDevice* device = workDevice()) {
            renewTexture(device);
            m_dirty = false;
        }
    }
    return m_handle;
}

void DrawTexture::renewTexture(RendererDevice* device) {
    if (!m_handle.isNull()) device->destroyTexture(m_handle);
    m_handle = DeviceTexture();
    m_handle = device->createTexture2D(getWidth(), getHeight(), nullptr, m_realColorFormat, m_filterMag, m_filterMin,
                                       m_wrapS, m_wrapT, nullptr, "lgfx: texture", false, false);
}

}  // namespace LustrinEngine
