#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/TextureArrayCube.h"

#include <algorithm>
#include <cstring>

#include "foundation/log/LELogSystem.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(Texture2DArray, Texture, "Texture2DArray", "LustrinEngine::Texture2DArray",
               Property::bind("index", &Texture2DArray::getTextureIndex, &Texture2DArray::setTextureIndex, 7);)

namespace {
template <int F>
Image* faceGet(const TextureCube* c) {
    return c->getFaceImage(LTGCubeMapTexType(F));
}
template <int F>
void faceSet(TextureCube* c, Image* image) {
    c->setImage(LTGCubeMapTexType(F), image);
}
}  // namespace

LTG_CLASS_RTTI(TextureCube, Texture, "TextureCube", "LustrinEngine::TextureCube",
               Property::bind("POSITIVE_X", &faceGet<0>, &faceSet<0>, 7);
               Property::bind("NEGATIVE_X", &faceGet<1>, &faceSet<1>, 7);
               Property::bind("POSITIVE_Y", &faceGet<2>, &faceSet<2>, 7);
               Property::bind("NEGATIVE_Y", &faceGet<3>, &faceSet<3>, 7);
               Property::bind("POSITIVE_Z", &faceGet<4>, &faceSet<4>, 7);
               Property::bind("NEGATIVE_Z", &faceGet<5>, &faceSet<5>, 7);
               Property::bind("imageProvider", &TextureCube::getImageProvider, &TextureCube::setImageProvider, 7);)

// ---------------------------------------------------------------- array

Texture2DArray::~Texture2DArray() {
    // The current element's handles go with the view, as the element is its storage.
    if (m_textures.size() > 0) releaseHandles();
    m_textures = Vector();
}

Texture* Texture2DArray::current() const {
    if (m_index < 0 || m_index >= m_textures.size()) {
        LE_LOGE("Texture2DArray %s: index %d outside a list of %d", getName().c_str(), m_index, m_textures.size());
        return nullptr;
    }
    Texture* t = m_textures.get(m_index).cast<Texture>();
    if (!t) LE_LOGE("Texture2DArray %s: element %d is not a texture", getName().c_str(), m_index);
    return t;
}

void Texture2DArray::releaseHandles() {
    if (Texture* t = current()) t->releaseHandles();
}
LTGTextureType Texture2DArray::getType() const {
    Texture* t = current();
    return t ? t->getType() : m_type;
}
DeviceTexture Texture2DArray::getHandle() {
    Texture* t = current();
    return t ? t->getHandle() : DeviceTexture();
}
int Texture2DArray::getWidth() const {
    Texture* t = current();
    return t ? t->getWidth() : 0;
}
int Texture2DArray::getHeight() const {
    Texture* t = current();
    return t ? t->getHeight() : 0;
}
int Texture2DArray::getDepth() const {
    Texture* t = current();
    return t ? t->getDepth() : 0;
}
LTGInternalFormat Texture2DArray::getInternalFormat() const {
    Texture* t = current();
    return t ? t->getInternalFormat() : m_internalFormat;
}
LTGDataType Texture2DArray::getDataType() const {
    Texture* t = current();
    return t ? t->getDataType() : m_dataType;
}
int Texture2DArray::getTextureTotalMemory() const {
    Texture* t = current();
    return t ? t->getTextureTotalMemory() : 0;
}
int Texture2DArray::getMipMapLevelCount() const {
    Texture* t = current();
    return t ? std::max(t->getMipMapLevelCount(), 1) : 1;
}
void Texture2DArray::setWidth(int w) {
    if (Texture* t = current()) t->setWidth(w);
}
void Texture2DArray::setHeight(int h) {
    if (Texture* t = current()) t->setHeight(h);
}
void Texture2DArray::setDepth(int d) {
    if (Texture* t = current()) t->setDepth(d);
}
void Texture2DArray::setInternalFormat(LTGInternalFormat f) {
    if (Texture* t = current()) t->setInternalFormat(f);
}
void Texture2DArray::setDataType(LTGDataType d) {
    if (Texture* t = current()) t->setDataType(d);
}
void Texture2DArray::setHandle(DeviceTexture handle) {
    if (Texture* t = current()) t->setHandle(handle);
}

// ---------------------------------------------------------------- cube

TextureCube::~TextureCube() {
    m_provider = nullptr;
    for (auto& f : m_faces) f = nullptr;
}

Image* TextureCube::getFaceImage(LTGCubeMapTexType face) const {
    const int f = int(face);
    return f >= 0 && f < 6 ? m_faces[f].get() : nullptr;
}

void TextureCube::setImageProvider(ImageProvider* p) { m_provider = p; }

void TextureCube::setImage(LTGCubeMapTexType face, Image* image) {
    const int f = int(face);
    if (!image || f < 0 || f > 5) return;
    setWidth(image->getWidth());
    setHeight(image->getHeight());
    setInternalFormat(convertImageFormatToTextureFormat(image->getFormat()));
    setDataType(image->getDataType());
    m_fullMipCount = image->calcImageMipCount();
    updateMipmapCount();
    m_faces[f] = image;
    m_dirtyFaces |= uint8_t(1u << f);
    int total = 0;
    for (const auto& i : m_faces) {
        if (!i) break;
        total += int(i->getDataSize());
    }
    m_totalMemory = total;
}

void TextureCube::setAllImages(Image* const images[6]) {
    Image* first = images ? images[0] : nullptr;
    if (!first) {
        LE_LOGE("LEAssert failed:%s, %s(%d)\n", "image", __FILE__, __LINE__);
        return;
    }
    setWidth(first->getWidth());
    setHeight(first->getHeight());
    setInternalFormat(convertImageFormatToTextureFormat(first->getFormat()));
    setDataType(first->getDataType());
    m_fullMipCount = first->calcImageMipCount();
    updateMipmapCount();
    int total = 0;
    for (int f = 0; f < 6; ++f) {
        m_faces[f] = images[f];
        if (images[f]) total += int(images[f]->getDataSize());
    }
    m_totalMemory = total;
    m_dirtyFaces = 0x3F;
}

bool TextureCube::setMipmapData(const std::map<int, std::vector<Vector>>& faces) {
    const LTGPixelFormat format = LTGPixelFormat::RGBA8Unorm;
    for (int f = 0; f < 6; ++f) {
        auto it = faces.find(f);
        if (it == faces.end()) continue;
        SharePtr<Image> image(lustrin_create_object<Image>());
        if (!image) continue;
        const int count = calcMipmapCount(m_width, m_height, format);
        std::vector<Image::MipmapLevel> levels;
        std::vector<unsigned char*> owned;
        for (int n = 0; n < count && n < int(it->second.size()); ++n) {
            Image::MipmapLevel level;
            level.width = std::max(m_width >> n, 1);
            level.height = std::max(m_height >> n, 1);
            level.depth = 1;
            int size = 0;
            unsigned char* bytes = pixels2Raw(it->second[size_t(n)], format, &size);
            owned.push_back(bytes);
            level.data = bytes;
            level.size = uint32_t(size);
            levels.push_back(level);
        }
        image->load(levels, format, LTGDataType::U8norm);
        for (unsigned char* b : owned) delete[] b;
        setImage(LTGCubeMapTexType(f), image.get());
    }
    return true;
}

void TextureCube::onLoadEnd() {
    Object::onLoadEnd();
    if (m_provider) m_provider->load(this);
}

DeviceTexture TextureCube::getHandle() {
    syncResource();
    return m_handle;
}

bool TextureCube::shouldAutoGenerateMipmap() const {
    for (const auto& f : m_faces)
        if (f && f->getMipmapLevels().size() > 1) return false;
    return m_enableMipmap && m_mipLevelCount > 1;
}

void TextureCube::syncResource() {
    RendererDevice* device = workDevice();
    if (!device) return;  // the faces wait for a render-thread sync with a device
    if (m_dirty) {
        m_dirtyFaces = 0x3F;
        if (!m_handle.isNull()) device->destroyTexture(m_handle);
        m_handle = DeviceTexture();
        m_dirty = false;
    }
    if (m_dirtyFaces) {
        if (!m_handle.isNull()) {
            updateDeviceTexture(device);
        } else {
            createDeviceTexture(device);
        }
        for (auto& f : m_faces) f = nullptr;
        m_dirtyFaces = 0;
    }
    Texture::syncResource();
}

void TextureCube::createDeviceTexture(RendererDevice* device) {
    Image* first = m_faces[0].get();
    if (!first) return;
    std::vector<std::vector<unsigned char>> staging(size_t(std::max(m_mipLevelCount, 1)));
    std::vector<const void*> levels(staging.size(), nullptr);
    for (int i = 0; i < m_mipLevelCount; ++i) {
        uint32_t size = 0;
        for (const auto& f : m_faces) {
            if (f) {
                size = f->getDataSizeOfMipmap(i);
                break;
            }
        }
        if (size == 0) continue;
        // Missing faces, and faces of another size, stay zero.
        staging[size_t(i)].assign(size_t(size) * 6, 0);
        for (int f = 0; f < 6; ++f) {
            if (!m_faces[f] || !m_faces[f]->getData(i)) continue;
            if (m_faces[f]->getDataSizeOfMipmap(i) != size) {
                LE_LOGE("TextureCube %s: face %d level %d differs in size from the first face", getName().c_str(), f,
                        i);
                continue;
            }
            std::memcpy(staging[size_t(i)].data() + size_t(f) * size, m_faces[f]->getData(i), size);
        }
        levels[size_t(i)] = staging[size_t(i)].data();
    }
    tex_create_info info;
    info.type = ImageType::TextureCube;
    info.format = first->getFormat();
    info.mipLevels = m_mipLevelCount;
    info.width = m_width;
    info.height = m_height;
    info.depth = 0;
    info.levels = levels.data();
    info.flag = true;
    info.autoGenMipmap = shouldAutoGenerateMipmap();
    fillSampler(info);
    m_handle = device->createTexture(&info);
    if (!m_handle.isNull()) m_wrapDirty = m_filterDirty = m_anisotropyDirty = false;
}

void TextureCube::updateDeviceTexture(RendererDevice* device) {
    for (int i = 0; i < m_mipLevelCount; ++i) {
        for (int f = 0; f < 6; ++f) {
            if (!(m_dirtyFaces & (1u << f)) || !m_faces[f] || !m_faces[f]->getData(i)) continue;
            texture_update_info u;
            u.face = f;
            u.level = i;
            u.width = std::max(m_width >> i, 1);
            u.height = std::max(m_height >> i, 1);
            u.data = m_faces[f]->getData(i);
            device->updateTexture(m_handle, &u);
        }
    }
}

}  // namespace LustrinEngine
