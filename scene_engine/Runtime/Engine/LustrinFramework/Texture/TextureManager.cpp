#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/TextureManager.h"

#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTI.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture.h"

namespace LustrinEngine {

namespace {

std::mutex s_liveLock;
std::unordered_set<const TextureManager*> s_live;

bool isLoading(Texture* t) { return t->getLoadState() == LOAD_STATE_LOADING; }

// Classes kept out of the arrivals by name: their records come with later parts of the engine.
bool isExcludedClass(Object* o) {
    return o->isInstanceOf(Name("RenderTexture")) || o->isInstanceOf(Name("Texture2DArray"));
}

}  // namespace

TextureCacheInfo::TextureCacheInfo(Texture* t, bool forLookup)
    : rendererType(int(t->getRendererType())),
      type(int(t->getType())),
      width(t->getWidth()),
      height(t->getHeight()),
      depth(t->getDepth()),
      mipLevelCount(t->getMipMapLevelCount()),
      internalFormat(int(t->getInternalFormat())),
      handle(forLookup ? DeviceTexture() : t->getHandle()) {}

bool TextureCacheInfo::operator==(const TextureCacheInfo& o) const {
    return rendererType == o.rendererType && type == o.type && width == o.width && height == o.height &&
           depth == o.depth && mipLevelCount == o.mipLevelCount && internalFormat == o.internalFormat;
}

DeviceTextureCache::~DeviceTextureCache() {
    for (const TextureCacheInfo& e : m_entries) {
        if (e.handle.isNull()) continue;
        if (RendererDevice* device = renderThreadDevice(RendererType(e.rendererType))) device->destroyTexture(e.handle);
    }
}

bool DeviceTextureCache::addDeviceTextureToCache(Texture* texture) {
    if (!texture) return false;
    m_entries.emplace_back(texture, false);
    return true;
}

DeviceTexture DeviceTextureCache::getDeviceTextureFromCache(Texture* texture) const {
    if (!texture) return DeviceTexture();
    const TextureCacheInfo key(texture, true);
    for (const TextureCacheInfo& e : m_entries) {
        if (e == key) return e.handle;
    }
    return DeviceTexture();
}

QuorerModuleHooks TextureManager::hooks() {
    QuorerModuleHooks h;
    h.create = []() -> void* { return new TextureManager(); };
    h.init = [](void* m) { static_cast<TextureManager*>(m)->init(); };
    h.deinit = [](void* m) { static_cast<TextureManager*>(m)->deinit(); };
    h.destroy = [](void* m) { delete static_cast<TextureManager*>(m); };
    return h;
}

TextureManager::TextureManager() {
    std::lock_guard<std::mutex> lock(s_liveLock);
    s_live.insert(this);
}

TextureManager::~TextureManager() {
    deinit();
    m_byType.clear();
    m_pendingRelease.clear();
    destroyOrphans();
    std::lock_guard<std::mutex> lock(s_liveLock);
    s_live.erase(this);
}

TextureManager* TextureManager::of(Quorer* quorer) {
    TextureManager* m = quorer ? quorer->getTextureManager() : nullptr;
    std::lock_guard<std::mutex> lock(s_liveLock);
    return m && s_live.count(m) ? m : nullptr;
}

void TextureManager::init() {
    Quorer* q = Quorer::current();
    if (m_active || !q || !q->isMultiRendererDevice()) return;
    ObjectManager* objects = q->getObjectManager();
    if (!objects) return;
    objects->addListener(LTG_OBJECT_CREATED, &TextureManager::onAddObject, this);
    objects->addListener(LTG_OBJECT_REMOVED, &TextureManager::onRemoveObject, this);
    m_cache = new DeviceTextureCache();
    m_active = true;
}

void TextureManager::deinit() {
    if (!m_active) return;
    m_active = false;
    Quorer* q = Quorer::current();
    if (ObjectManager* objects = q ? q->getObjectManager() : nullptr) {
        objects->removeListener(LTG_OBJECT_CREATED, &TextureManager::onAddObject, this);
        objects->removeListener(LTG_OBJECT_REMOVED, &TextureManager::onRemoveObject, this);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_arrivals.clear();
    }
    m_byType.clear();
    m_pendingRelease.clear();
    m_byScene.clear();
    delete m_cache;
    m_cache = nullptr;
}

void TextureManager::onAddObject(void* context, void* object, int event) {
    if (event != LTG_OBJECT_CREATED || !context || !object) return;
    auto* o = static_cast<Object*>(object);
    if (o->isInstanceOfRTTI(Texture::getRTTIStatic()) && !isExcludedClass(o))
        static_cast<TextureManager*>(context)->_addTexture(static_cast<Texture*>(o));
}

void TextureManager::onRemoveObject(void* context, void* object, int event) {
    if (event != LTG_OBJECT_REMOVED || !context) return;
    auto* self = static_cast<TextureManager*>(context);
    std::lock_guard<std::mutex> lock(self->m_mutex);
    self->m_arrivals.erase(static_cast<Texture*>(static_cast<Object*>(object)));
}

void TextureManager::_addTexture(Texture* texture) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_arrivals.insert(texture);
}

void TextureManager::setTextureScene(Texture* texture, Scene* scene) {
    if (!texture) return;
    if (texture->getType() == LTGTextureType::TEXTURERENDERING && texture->isInstanceOf(Name("RenderTexture"))) return;
    m_byScene[scene].insert(texture);
    m_byType[int(texture->getType())].emplace(texture, SharePtr<Texture>(texture));
}

void TextureManager::_clearUnusedTextures(bool releaseNow) {
    for (auto& kind : m_byType) {
        for (auto it = kind.second.begin(); it != kind.second.end();) {
            Texture* t = it->first;
            if (t->getRefCount() > 1 || isLoading(t)) {
                ++it;
                continue;
            }
            for (auto s = m_byScene.begin(); s != m_byScene.end();) {
                s->second.erase(t);
                s = s->second.empty() ? m_byScene.erase(s) : std::next(s);
            }
            m_pendingRelease.push_back(it->second);
            it = kind.second.erase(it);
        }
    }
    if (releaseNow) m_pendingRelease.clear();
}

void TextureManager::_handleNewArrivedTextures() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_arrivals.begin(); it != m_arrivals.end();) {
        Texture* t = *it;
        if (isLoading(t) || t->getRefCount() < 1) {
            ++it;
            continue;
        }
        m_byType[int(t->getType())].emplace(t, SharePtr<Texture>(t));
        it = m_arrivals.erase(it);
    }
}

void TextureManager::syncResource(Scene* scene) {
    destroyOrphans();
    _clearUnusedTextures(true);
    _handleNewArrivedTextures();
    std::vector<SharePtr<Texture>> textures;
    if (scene) {
        for (Texture* t : m_byScene[scene]) textures.emplace_back(t);
    } else {
        for (auto& kind : m_byType)
            for (auto& entry : kind.second) textures.push_back(entry.second);
    }
    for (const SharePtr<Texture>& t : textures) {
        if (!isLoading(t.get())) t->syncResource();
    }
}

SharePtr<Texture> TextureManager::createTexture(LTGTextureType type) {
    const char* name = nullptr;
    switch (type) {
        case LTGTextureType::TEXTURE2D: name = "Texture2D"; break;
        case LTGTextureType::TEXTURE3D: name = "Texture3D"; break;
        case LTGTextureType::TEXTURECUBE: name = "TextureCube"; break;
        case LTGTextureType::TEXTURERENDERING: name = "DrawTexture"; break;
        default: return SharePtr<Texture>();
    }
    Quorer* q = Quorer::instance();
    ObjectManager* objects = q ? q->getObjectManager() : nullptr;
    Object* made = objects ? objects->createObject(Name(name), 0) : nullptr;
    if (!made || !made->isInstanceOfRTTI(Texture::getRTTIStatic())) return SharePtr<Texture>();
    return SharePtr<Texture>(static_cast<Texture*>(made));
}

void TextureManager::adoptOrphan(DeviceTexture handle, RendererType type) {
    if (handle.isNull()) return;
    std::lock_guard<std::mutex> lock(m_orphanMutex);
    m_orphans.emplace_back(handle, type);
}

void TextureManager::destroyOrphans() {
    Quorer* q = Quorer::current();
    if (!q || !q->isOnRenderThread()) return;
    std::vector<std::pair<DeviceTexture, RendererType>> orphans;
    {
        std::lock_guard<std::mutex> lock(m_orphanMutex);
        orphans.swap(m_orphans);
    }
    for (const auto& o : orphans) {
        if (RendererDevice* device = renderThreadDevice(o.second)) device->destroyTexture(o.first);
    }
}

bool TextureManager::isTracked(Texture* texture) const {
    // Compared only: the texture may be gone.
    for (const auto& kind : m_byType)
        if (kind.second.count(texture)) return true;
    return false;
}

size_t TextureManager::arrivalCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_arrivals.size();
}

const std::unordered_set<Texture*>* TextureManager::sceneSet(Scene* scene) const {
    auto it = m_byScene.find(scene);
    return it == m_byScene.end() ? nullptr : &it->second;
}

}  // namespace LustrinEngine
