#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture3D.h"

#include <algorithm>

#include "foundation/log/LELogSystem.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(Texture3D, Texture, "Texture3D", "LustrinEngine::Texture3D",
               Property::bind("image", &Texture3D::getSourceImage, &Texture3D::storage, 7);
               Property::bind("tex3DProvider", &Texture3D::getTex3DProvider, &Texture3D::setTex3DProvider, 7);
               Method::bind(Method::sig("storage", "image"), &Texture3D::storage);
               Method::bind(Method::sig("getImage"), &Texture3D::getSourceImage);
               Method::bind(Method::sig("setPixels", "pixels"), &Texture3D::setPixels);
               Method::bind(Method::sig("getPixel", "x", "y", "z"), &Texture3D::getPixel);)

Texture3D::~Texture3D() {
    m_provider = nullptr;
    m_image = nullptr;
}

void Texture3D::storage(Image* image) {
    if (!image) return;
    setWidth(image->getWidth());
    setHeight(image->getHeight());
    setDepth(image->getDepth());
    const LTGPixelFormat f = image->getFormat();
    // Half-float volumes keep their device formats (41 has no name).
    setInternalFormat(f == LTGPixelFormat::R16Sfloat     ? LTGInternalFormat(20)
                      : f == LTGPixelFormat::RGB16Sfloat ? LTGInternalFormat(41)
                                                         : convertImageFormatToTextureFormat(f));
    setDataType(image->getDataType());
    m_totalMemory = int(image->getDataSize());
    m_mipLevelCount = image->calcImageMipCount();
    m_image = image;
    m_imageDirty = true;
}

void Texture3D::onLoadEnd() {
    Object::onLoadEnd();
    if (m_provider) m_provider->load(this);
}

DeviceTexture Texture3D::getHandle() {
    syncResource();
    return m_handle;
}

void Texture3D::syncResource() {
    if (!isNormal() || !m_image) {
        if (isNormal()) Texture::syncResource();
        return;
    }
    RendererDevice* device = workDevice();
    if (!device) return;  // the volume waits for a render-thread sync with a device
    if (m_dirty) {
        if (!m_handle.isNull()) device->destroyTexture(m_handle);
        m_handle = DeviceTexture();
        m_dirty = false;
    }
    if (m_imageDirty) {
        const void* data = m_image->getData(0);
        if (!m_handle.isNull()) {
            texture_update_info u;
            u.width = m_width;
            u.height = m_height;
            u.depth = m_depth;
            u.data = data;
            device->updateTexture(m_handle, &u);
        } else {
            const void* levels[1] = {data};
            m_handle = device->createTexture3D(m_width, m_height, m_depth, levels, m_image->getFormat(), m_filterMag,
                                               m_filterMin, LTGWrapMode::CLAMP, LTGWrapMode::CLAMP, nullptr,
                                               "lgfx: texture", false, false);
        }
        if (!m_handle.isNull()) {
            m_image = nullptr;
            m_imageDirty = false;
        }
    }
    Texture::syncResource();
}

void Texture3D::setPixels(const Vector& pixels) {
    if (!isNormal()) {
        LE_LOGD("The Texture3D cannot be applied for setting pixels");
        return;
    }
    const int64_t expected = int64_t(m_width) * m_height * m_depth;
    if (expected <= 0 || pixels.size() != expected) {
        LE_LOGE("Texture3D %s: setPixels needs %lld colours, got %d", getName().c_str(), (long long)expected,
                pixels.size());
        return;
    }
    SharePtr<Image> image = m_image;
    if (!image) image = lustrin_create_object<Image>();
    if (!image) return;
    // Converted into and stored as RGBA8, whatever the image held before.
    int size = 0;
    unsigned char* bytes = pixels2Raw(pixels, LTGPixelFormat::RGBA8Unorm, &size);
    image->load(bytes, m_width, m_height, m_depth, LTGPixelFormat::RGBA8Unorm, LTGDataType::U8norm);
    delete[] bytes;
    storage(image.get());
}

Vector4f Texture3D::getPixel(int x, int y, int z) {
    if (!m_image) {
        LE_LOGE("Texture3D %s is not readable for getPixel", getName().c_str());
        return Vector4f(0, 0, 0, 0);
    }
    x = std::min(std::max(x, 0), std::max(m_image->getWidth() - 1, 0));
    y = std::min(std::max(y, 0), std::max(m_image->getHeight() - 1, 0));
    z = std::min(std::max(z, 0), std::max(m_image->getDepth() - 1, 0));
    return raw2Pixel(static_cast<const unsigned char*>(m_image->getDataBy(x, y, z)), m_image->getFormat());
}

}  // namespace LustrinEngine
