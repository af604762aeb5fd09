#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/BufferManager.h"

#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/Buffer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"

namespace LustrinEngine {

namespace {

std::mutex s_liveLock;
std::unordered_set<const BufferManager*> s_live;

bool isLoading(Buffer* b) { return b->getLoadState() == LOAD_STATE_LOADING; }

}  // namespace

BufferCacheInfo::BufferCacheInfo(Buffer* buffer, bool forLookup)
    : rendererType(int(buffer->getRendererType())),
      size(buffer->getSize()),
      handle(forLookup ? nullptr : buffer->getCurrentHandle()) {}

DeviceBufferCache::~DeviceBufferCache() {
    for (const BufferCacheInfo& r : m_records) {
        if (!r.handle) continue;
        if (RendererDevice* device = renderThreadDevice(RendererType(r.rendererType))) device->destroyBuffer(r.handle);
    }
}

bool DeviceBufferCache::addDeviceBufferToCache(Buffer* buffer) {
    if (!buffer) return false;
    m_records.emplace_back(buffer, false);
    return true;
}

handle_DeviceBuffer_t* DeviceBufferCache::getDeviceBufferFromCache(Buffer* buffer) const {
    if (!buffer) return nullptr;
    const BufferCacheInfo key(buffer, true);
    for (const BufferCacheInfo& r : m_records) {
        if (r.rendererType == key.rendererType && r.size <= key.size) return r.handle;
    }
    return nullptr;
}

QuorerModuleHooks BufferManager::hooks() {
    QuorerModuleHooks h;
    h.create = []() -> void* { return new BufferManager(); };
    h.init = [](void* m) { static_cast<BufferManager*>(m)->init(); };
    h.deinit = [](void* m) { static_cast<BufferManager*>(m)->deinit(); };
    h.destroy = [](void* m) { delete static_cast<BufferManager*>(m); };
    return h;
}

BufferManager::BufferManager() {
    std::lock_guard<std::mutex> lock(s_liveLock);
    s_live.insert(this);
}

BufferManager::~BufferManager() {
    deinit();
    destroyOrphans();
    std::lock_guard<std::mutex> lock(s_liveLock);
    s_live.erase(this);
}

BufferManager* BufferManager::of(Quorer* quorer) {
    BufferManager* m = quorer ? quorer->getBufferManager() : nullptr;
    std::lock_guard<std::mutex> lock(s_liveLock);
    return m && s_live.count(m) ? m : nullptr;
}

void BufferManager::init() {
    Quorer* q = Quorer::current();
    if (m_active || !q || !q->isMultiRendererDevice()) return;
    ObjectManager* objects = q->getObjectManager();
    if (!objects) return;
    objects->addListener(LTG_OBJECT_CREATED, &BufferManager::onAddObject, this);
    objects->addListener(LTG_OBJECT_REMOVED, &BufferManager::onRemoveObject, this);
    m_deviceBufferCache = new DeviceBufferCache();
    m_active = true;
}

void BufferManager::deinit() {
    if (!m_active) return;
    m_active = false;
    Quorer* q = Quorer::current();
    if (ObjectManager* objects = q ? q->getObjectManager() : nullptr) {
        objects->removeListener(LTG_OBJECT_CREATED, &BufferManager::onAddObject, this);
        objects->removeListener(LTG_OBJECT_REMOVED, &BufferManager::onRemoveObject, this);
    }
    {
        std::lock_guard<std::mutex> lock(m_arrivalMutex);
        m_arrivals.clear();
    }
    m_buffersByType.clear();
    m_releaseList.clear();
    m_buffersByScene.clear();
    delete m_deviceBufferCache;
    m_deviceBufferCache = nullptr;
}

void BufferManager::onAddObject(void* context, void* object, int event) {
    if (event != LTG_OBJECT_CREATED || !context || !object) return;
    auto* o = static_cast<Object*>(object);
    if (o->isInstanceOfRTTI(Buffer::getRTTIStatic()))
        static_cast<BufferManager*>(context)->_addBuffer(static_cast<Buffer*>(o));
}

void BufferManager::onRemoveObject(void* context, void* object, int event) {
    if (event != LTG_OBJECT_REMOVED || !context) return;
    auto* self = static_cast<BufferManager*>(context);
    std::lock_guard<std::mutex> lock(self->m_arrivalMutex);
    self->m_arrivals.erase(static_cast<Buffer*>(static_cast<Object*>(object)));
}

void BufferManager::_addBuffer(Buffer* buffer) {
    std::lock_guard<std::mutex> lock(m_arrivalMutex);
    m_arrivals.insert(buffer);
}

SharePtr<Buffer> BufferManager::createBuffer(int type) {
    switch (type) {
        case LTG_BUFFER_VERTEX: return SharePtr<Buffer>(lustrin_create_object<VertexBuffer>());
        case LTG_BUFFER_INDEX: return SharePtr<Buffer>(lustrin_create_object<IndexBuffer>());
        case LTG_BUFFER_UNIFORM: return SharePtr<Buffer>(lustrin_create_object<UniformBuffer>());
        case LTG_BUFFER_STORAGE: return SharePtr<Buffer>(lustrin_create_object<StorageBuffer>());
        default: return SharePtr<Buffer>();
    }
}

void BufferManager::setBufferScene(Buffer* buffer, Scene* scene) {
    if (!buffer) return;
    m_buffersByScene[scene].insert(buffer);
    m_buffersByType[buffer->getBufferType()].emplace(buffer, SharePtr<Buffer>(buffer));
}

void BufferManager::_clearUnusedBuffers(bool releaseNow) {
    for (auto& kind : m_buffersByType) {
        auto& set = kind.second;
        for (auto it = set.begin(); it != set.end();) {
            Buffer* b = it->first;
            if (b->getRefCount() > 1 || isLoading(b)) {
                ++it;
                continue;
            }
            for (auto s = m_buffersByScene.begin(); s != m_buffersByScene.end();) {
                s->second.erase(b);
                s = s->second.empty() ? m_buffersByScene.erase(s) : std::next(s);
            }
            m_releaseList.push_back(it->second);
            it = set.erase(it);
        }
    }
    if (releaseNow) m_releaseList.clear();
}

void BufferManager::_handleNewArrivedBuffers() {
    std::lock_guard<std::mutex> lock(m_arrivalMutex);
    for (auto it = m_arrivals.begin(); it != m_arrivals.end();) {
        Buffer* b = *it;
        if (isLoading(b) || b->getRefCount() < 1) {
            ++it;
            continue;
        }
        m_buffersByType[b->getBufferType()].emplace(b, SharePtr<Buffer>(b));
        it = m_arrivals.erase(it);
    }
}

void BufferManager::syncResource(Scene* scene) {
    destroyOrphans();
    if (!m_active) return;
    _clearUnusedBuffers(true);
    _handleNewArrivedBuffers();
    if (scene) {
        // A copy: a buffer's sync may make or drop buffers.
        std::vector<Buffer*> buffers(m_buffersByScene[scene].begin(), m_buffersByScene[scene].end());
        for (Buffer* b : buffers) {
            if (!isLoading(b)) b->syncResource();
        }
        return;
    }
    std::vector<SharePtr<Buffer>> all;
    for (auto& kind : m_buffersByType)
        for (auto& entry : kind.second) all.push_back(entry.second);
    for (const SharePtr<Buffer>& b : all) {
        if (!isLoading(b.get())) b->syncResource();
    }
}

void BufferManager::adoptOrphan(handle_DeviceBuffer_t* handle, RendererType type) {
    if (!handle) return;
    std::lock_guard<std::mutex> lock(m_orphanMutex);
    m_orphans.emplace_back(handle, type);
}

void BufferManager::destroyOrphans() {
    Quorer* q = Quorer::current();
    if (!q || !q->isOnRenderThread()) return;
    std::vector<std::pair<handle_DeviceBuffer_t*, RendererType>> orphans;
    {
        std::lock_guard<std::mutex> lock(m_orphanMutex);
        orphans.swap(m_orphans);
    }
    for (const auto& o : orphans) {
        if (RendererDevice* device = renderThreadDevice(o.second)) device->destroyBuffer(o.first);
    }
}

bool BufferManager::isAdopted(Buffer* buffer) const {
    // Compared only: the buffer may be gone.
    for (const auto& kind : m_buffersByType)
        if (kind.second.count(buffer)) return true;
    return false;
}

size_t BufferManager::adoptedCount() const {
    size_t n = 0;
    for (const auto& kind : m_buffersByType) n += kind.second.size();
    return n;
}

size_t BufferManager::arrivalCount() const {
    std::lock_guard<std::mutex> lock(m_arrivalMutex);
    return m_arrivals.size();
}

const std::unordered_set<Buffer*>* BufferManager::sceneSet(Scene* scene) const {
    auto it = m_buffersByScene.find(scene);
    return it == m_buffersByScene.end() ? nullptr : &it->second;
}

}  // namespace LustrinEngine
