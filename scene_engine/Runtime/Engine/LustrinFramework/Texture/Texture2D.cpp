#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture2D.h"

#include <algorithm>

#include "foundation/log/LELogSystem.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(Texture2D, Texture, "Texture2D", "LustrinEngine::Texture2D",
               Method::bind(Method::sig("storage", "image"), &Texture2D::storage);
               Method::bind(Method::sig("getPixel", "x", "y"), &Texture2D::getPixel);
               Property::bind("image", &Texture2D::getSourceImage, &Texture2D::storage, 7);
               Property::bind("readable", &Texture2D::isReadable, &Texture2D::setReadable, 5);
               Property::bind("isColorTexture", &Texture2D::isColorTexture, &Texture2D::setIsColorTexture, 7);)

Texture2D::Texture2D() { m_type = LTGTextureType::TEXTURE2D; }

Texture2D::~Texture2D() {
    Texture::releaseHandles();
    m_image = nullptr;
}

void Texture2D::storage(Image* image) {
    if (!image) return;
    setWidth(image->getWidth());
    setHeight(image->getHeight());
    setDepth(image->getDepth());
    setInternalFormat(convertImageFormatToTextureFormat(image->getFormat()));
    setDataType(image->getDataType());
    m_totalMemory = int(image->getDataSize());
    m_image = image;
    m_needsUpload = true;
    m_fullMipCount = image->calcImageMipCount();
    updateMipmapCount();
}

DeviceTexture Texture2D::getHandle() {
    syncResource();
    return m_handle;
}

void Texture2D::syncResource() {
    if (!isNormal() || !m_image) {
        // Sampler changes still reach a texture whose image was dropped.
        if (isNormal()) Texture::syncResource();
        return;
    }
    // Off the render thread or without a device: the work waits, image kept.
    RendererDevice* device = workDevice();
    if (!device) return;
    if (m_dirty) {
        m_needsUpload = true;
        if (!m_handle.isNull()) device->destroyTexture(m_handle);
        m_handle = DeviceTexture();
        m_dirty = false;
    }
    if (m_needsUpload) {
        if (!m_handle.isNull()) {
            updateDeviceTexture(device);
        } else {
            createDeviceTexture(device);
        }
        // A refused creation keeps the image for a later try.
        if (!m_handle.isNull()) {
            memoryOptimaize();
            m_needsUpload = false;
        }
    }
    Texture::syncResource();
}

bool Texture2D::shouldAutoGenerateMipmap() const {
    if (!m_image || m_image->getMipmapLevels().size() > 1) return false;
    return (m_enableMipmap && m_mipLevelCount > 1) || m_filterMipmap != LTGFilterMipmapMode::NONE;
}

void Texture2D::createDeviceTexture(RendererDevice* device) {
    if (!m_image) return;
    std::vector<const void*> levels;
    for (int i = 0; i < m_mipLevelCount; ++i) levels.push_back(m_image->getData(i));
    tex_create_info info;
    info.type = ImageType::Texture2D;
    info.format = m_image->getFormat();
    info.mipLevels = m_mipLevelCount;
    info.width = m_width;
    info.height = m_height;
    info.depth = 0;
    info.levelSizes = const_cast<int*>(reinterpret_cast<const int*>(m_image->getImageSizes()));
    info.levels = levels.data();
    info.flag = true;
    info.autoGenMipmap = shouldAutoGenerateMipmap();
    fillSampler(info);
    m_handle = device->createTexture(&info);
    // The creation carried every sampler setting.
    if (!m_handle.isNull()) m_wrapDirty = m_filterDirty = m_anisotropyDirty = false;
}

void Texture2D::updateDeviceTexture(RendererDevice* device) {
    for (int i = 0; i < m_mipLevelCount; ++i) {
        const void* data = m_image->getData(i);
        if (!data) continue;
        texture_update_info u;
        u.face = 0;
        u.level = i;
        u.width = std::max(m_width >> i, 1);
        u.height = std::max(m_height >> i, 1);
        u.depth = 0;
        u.data = data;
        device->updateTexture(m_handle, &u);
    }
}

bool Texture2D::memoryOptimaize() {
    if (m_readable) return false;
    m_image = nullptr;
    return true;
}

Vector4f Texture2D::getPixel(int x, int y) {
    if (!m_readable || !m_image) {
        LE_LOGE("Texture2D %s is not readable for getPixel", getName().c_str());
        return Vector4f(0, 0, 0, 0);
    }
    x = std::min(std::max(x, 0), std::max(m_image->getWidth() - 1, 0));
    y = std::min(std::max(y, 0), std::max(m_image->getHeight() - 1, 0));
    return raw2Pixel(static_cast<const unsigned char*>(m_image->getDataBy(x, y, 0)), m_image->getFormat());
}

bool Texture2D::setMipmapData(const std::vector<Vector>& lists) {
    const int count = getMipMapLevelCount();
    SharePtr<Image> image(lustrin_create_object<Image>());
    if (!image) return false;
    const LTGPixelFormat format = LTGPixelFormat::RGBA8Unorm;
    std::vector<Image::MipmapLevel> levels(size_t(std::max(count, 0)));
    std::vector<unsigned char*> owned;
    for (int n = 0; n < count && n < int(lists.size()); ++n) {
        Image::MipmapLevel& level = levels[size_t(n)];
        level.width = std::max(m_width >> n, 1);
        level.height = std::max(m_height >> n, 1);
        level.depth = 1;
        int size = 0;
        unsigned char* bytes = pixels2Raw(lists[size_t(n)], format, &size);
        owned.push_back(bytes);
        level.data = bytes;
        level.size = uint32_t(size);
    }
    image->load(levels, format, LTGDataType::U8norm);
    for (unsigned char* b : owned) delete[] b;
    storage(image.get());
    return true;
}

bool Texture2D::setMipmapDataVector(const Vector& levels) {
    std::vector<Vector> lists;
    for (int i = 0; i < levels.size(); ++i) lists.push_back(static_cast<Vector>(levels.get(i)));
    return setMipmapData(lists);
}

}  // namespace LustrinEngine
