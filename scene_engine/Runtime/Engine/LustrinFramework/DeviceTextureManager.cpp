#include "scene_engine/Runtime/Engine/LustrinFramework/DeviceTextureManager.h"

#include "foundation/log/LELogSystem.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererDeviceManager.h"

namespace LustrinEngine {

namespace {

RendererType currentType() {
    Quorer* q = Quorer::current();
    return q ? q->getRendererType() : RendererType::Null;
}

RendererDevice* currentDevice() {
    Quorer* q = Quorer::current();
    return q ? q->getRendererDevice() : nullptr;
}

RendererDevice* deviceOf(RendererType type) {
    Quorer* q = Quorer::current();
    RendererDeviceManager* m = q ? q->getRendererDeviceManager() : nullptr;
    return m ? m->getRendererDevice(type, 0) : nullptr;
}

texture_create_info requestOf(const LTGSharedRTDesc& desc) {
    texture_create_info info;
    info.type = desc.imageType;
    info.format = desc.pixelFormat;
    info.width = desc.width;
    info.height = desc.height;
    info.wrapS = desc.wrapModeS;
    info.wrapT = desc.wrapModeT;
    info.magFilter = desc.filterModeMag;
    info.minFilter = desc.filterModeMin;
    info.name = "lgfx: texture";
    return info;
}

}  // namespace

LTG_CLASS_RTTI(SharedDeviceTexture, Object, "SharedDeviceTexture", "LustrinEngine::SharedDeviceTexture")

SharedDeviceTexture::SharedDeviceTexture(DeviceTexture texture) : m_texture(texture) {
    if (texture.texture) m_rendererType = texture.wrapper()->getRendererType();
}

SharedDeviceTexture::~SharedDeviceTexture() {
    if (m_texture.isNull()) return;
    Quorer* q = Quorer::current();
    if (DeviceTextureManager* m = q ? q->getDeviceTextureManager() : nullptr) {
        const std::string name = m->getTextureName(m_texture);
        if (!name.empty()) m->unregisterTexture(name, m_texture);
    }
    if (RendererDevice* device = deviceOf(m_rendererType)) {
        device->destroyTexture(m_texture);
    } else {
        LE_LOGW("SharedDeviceTexture: no device of type %d, texture left to its device",
                static_cast<int>(m_rendererType));
    }
}

DeviceTextureManager::DeviceTextureManager() = default;

DeviceTextureManager::~DeviceTextureManager() { deinit(); }

bool DeviceTextureManager::registerTexture(const std::string& name, DeviceTexture texture) {
    m_registry[name] = texture;
    return true;
}

bool DeviceTextureManager::unregisterTexture(const std::string& name, DeviceTexture texture) {
    auto it = m_registry.find(name);
    if (it == m_registry.end() || it->second != texture) return false;
    m_registry.erase(it);
    return true;
}

DeviceTexture DeviceTextureManager::getTexture(const std::string& name) const {
    if (name.empty()) return DeviceTexture();
    auto it = m_registry.find(name);
    return it == m_registry.end() ? DeviceTexture() : it->second;
}

std::string DeviceTextureManager::getTextureName(DeviceTexture texture) const {
    for (const auto& entry : m_registry)
        if (entry.second == texture) return entry.first;
    return std::string();
}

bool DeviceTextureManager::hasTexture(DeviceTexture texture) const {
    if (texture.isNull() && texture.tag == 0) return false;
    for (const auto& entry : m_registry)
        if (entry.second == texture) return true;
    return false;
}

bool DeviceTextureManager::renameTexture(const std::string& newName, DeviceTexture texture) {
    for (auto it = m_registry.begin(); it != m_registry.end(); ++it) {
        if (it->second == texture) {
            m_registry.erase(it);
            m_registry[newName] = texture;
            return true;
        }
    }
    return false;
}

SharePtr<SharedDeviceTexture> DeviceTextureManager::getSharedRTFromRTDesc(const LTGSharedRTDesc& desc) {
    const RendererType type = currentType();
    const texture_create_info request = requestOf(desc);
    for (const SharePtr<SharedDeviceTexture>& entry : m_cache) {
        if (entry->isInUse() && entry->getRefCount() > 1) continue;
        const DeviceTexture texture = entry->getDeviceTexture();
        if (!texture.texture) continue;
        auto* w = texture.wrapper();
        if (w->getImageType() != desc.imageType || w->getPixelFormat() != desc.pixelFormat ||
            w->getWidth() != desc.width || w->getHeight() != desc.height || entry->getRendererType() != type)
            continue;
        entry->setInUse(true);
        const int image = static_cast<int>(desc.imageType);
        if (image >= 2 && image <= 12) {
            if (RendererDevice* device = currentDevice()) {
                device->setTextureWrapMode(texture, &request);
                device->setTextureFilterMode(texture, &request);
            }
        }
        return entry;
    }
    RendererDevice* device = currentDevice();
    if (!device) return nullptr;
    const DeviceTexture texture = device->createTexture(&request);
    if (texture.isNull()) return nullptr;
    registerTexture("_internal_texture_" + std::to_string(m_internalCounter++), texture);
    SharePtr<SharedDeviceTexture> shared(new SharedDeviceTexture(texture));
    shared->setInUse(true);
    m_cache.push_back(shared);
    return shared;
}

SharePtr<SharedDeviceTexture> DeviceTextureManager::getSharedTexture(LTGPixelFormat format, int width, int height,
                                                                     ImageType type) {
    LTGSharedRTDesc desc;
    desc.imageType = type;
    desc.pixelFormat = format;
    desc.width = width;
    desc.height = height;
    return getSharedRTFromRTDesc(desc);
}

void DeviceTextureManager::releaseSharedTexture(const SharePtr<SharedDeviceTexture>& texture) {
    if (texture) texture->setInUse(false);
}

void DeviceTextureManager::cleanTextureCache() {
    // Taken out first: a dying entry reaches back into the registry.
    std::vector<SharePtr<SharedDeviceTexture>> dropped;
    std::vector<SharePtr<SharedDeviceTexture>> kept;
    for (SharePtr<SharedDeviceTexture>& entry : m_cache) {
        if (!entry->isInUse() || entry->getRefCount() <= 1)
            dropped.push_back(std::move(entry));
        else
            kept.push_back(std::move(entry));
    }
    m_cache.swap(kept);
    dropped.clear();
}

std::string DeviceTextureManager::addExternalTextureToCache(DeviceTexture texture) {
    const uint64_t id = texture.texture ? texture.wrapper()->getId() : 0;
    const std::string name = "_external_shared_texture_" + std::to_string(id);
    registerTexture(name, texture);
    m_cache.push_back(SharePtr<SharedDeviceTexture>(new SharedDeviceTexture(texture)));
    return name;
}

bool DeviceTextureManager::removeExternalTextureInCache(const std::string& name) {
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        const DeviceTexture texture = (*it)->getDeviceTexture();
        auto found = m_registry.find(name);
        if (found == m_registry.end() || found->second != texture) continue;
        if ((*it)->isInUse() && (*it)->getRefCount() > 1) return false;
        SharePtr<SharedDeviceTexture> dropped = std::move(*it);
        m_cache.erase(it);
        return true;
    }
    return true;
}

void DeviceTextureManager::deinit() {
    std::vector<SharePtr<SharedDeviceTexture>> dropped;
    dropped.swap(m_cache);
    dropped.clear();
    m_registry.clear();
}

}  // namespace LustrinEngine
