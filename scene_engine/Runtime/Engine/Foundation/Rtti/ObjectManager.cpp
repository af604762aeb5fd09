#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"

#include <new>

#include "foundation/MemoryManager/MemoryPool.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectPersistent.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/MemoryMacros.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"

namespace LustrinEngine {

namespace {
constexpr int kListenerBlock = 16;
constexpr int kListenerChunk = 4096;
}  // namespace

ObjectManager::ObjectManager() {
    m_ids.max_load_factor(1.0f);
    m_guids.max_load_factor(1.0f);
}

ObjectManager::~ObjectManager() { reset(); }

void ObjectManager::init() {
    QuorerManager* qm = QuorerManager::instance();
    Quorer* q = qm ? qm->getThreadQuorer() : nullptr;
    if (q && q->m_memoryManagerEnabled) {
        m_listenerPool = GetMemoryPool(CreateMemoryPool("ListenerPool", kListenerBlock, kListenerChunk, 0));
    }
    if (!m_listenerPool) {
        // Pooled memory is off: the pool takes its chunks from the heap.
        m_heapPool.reset(new MemoryPool("ListenerPool", kListenerBlock, kListenerChunk, 0, nullptr));
        m_listenerPool = m_heapPool.get();
    }
    m_active = true;
}

void ObjectManager::deinit() {
    reset();
    if (m_listenerPool) m_listenerPool->deallocateAll();
    m_listenerPool = nullptr;
    m_heapPool.reset();
    m_active = false;
}

void ObjectManager::reset() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_ids.clear();
    m_guids.clear();
    m_live.clear();
    if (m_listeners) {
        clearListeners(m_listeners);
        delete m_listeners;
        m_listeners = nullptr;
    }
}

Object* ObjectManager::createObject(const Name& className, int64_t id) {
    QuorerManager* qm = QuorerManager::instance();
    RTTIManager* registry = qm ? qm->getRTTIManager() : nullptr;
    RTTI* record = registry ? registry->getRTTI(className) : nullptr;
    if (!record) return nullptr;
    Variant made = record->createInstance();
    Object* object = made.getObjectAndSetNullptr();
    if (!object) return nullptr;
    object->setInstanceId(id);
    insertObject(object);
    invokeListener(object, LTG_OBJECT_CREATED);
    return object;
}

void ObjectManager::insertObject(Object* object) {
    if (!object) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    int64_t id = object->getInstanceId();
    if (id != 0) {
        m_ids.emplace(id, object);
    } else {
        // Ids repeat only when someone inserted them by hand; step past those.
        do {
            m_nextEngineId -= 2;
        } while (m_ids.count(m_nextEngineId));
        m_ids.emplace(m_nextEngineId, object);
        object->setInstanceId(m_nextEngineId);
    }
    if (!object->getGuid().isZero()) m_guids[object->getGuid()] = object;
    m_live.insert(object);
    object->setObjectManager(this);
}

void ObjectManager::removeObject(Object* object) {
    if (!object) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const Guid& guid = object->getGuid();
    auto g = m_guids.find(guid);
    if (g != m_guids.end()) {
        if (g->second != object) {
            LE_LOGW("object guid mismatch, guid={%llu, %llu}\n", (unsigned long long)guid.data[0],
                    (unsigned long long)guid.data[1]);
        }
        m_guids.erase(g);
    }
    if (object->getInstanceId() != 0) {
        // Only this object's own entry: a duplicate id keeps its first object.
        auto it = m_ids.find(object->getInstanceId());
        if (it != m_ids.end() && it->second == object) m_ids.erase(it);
    }
    m_live.erase(object);
    invokeListener(object, LTG_OBJECT_REMOVED);
}

void ObjectManager::changeInstanceId(Object* object, int64_t id) {
    if (!object) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (object->getInstanceId() != 0) {
        auto it = m_ids.find(object->getInstanceId());
        if (it != m_ids.end() && it->second == object) m_ids.erase(it);
    }
    object->setInstanceId(id);
    insertObject(object);
}

Object* ObjectManager::idToPointer(int64_t id) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto it = m_ids.find(id);
    return it == m_ids.end() ? nullptr : it->second;
}

Object* ObjectManager::GuidToPointer(const Guid& guid) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto it = m_guids.find(guid);
    return it == m_guids.end() ? nullptr : it->second;
}

int64_t ObjectManager::getNextHighestInstanceId() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    int64_t id = m_nextFileId;
    m_nextFileId += 2;
    return id;
}

bool ObjectManager::isLiveObject(const void* pointer) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return pointer && m_live.count(pointer) != 0;
}

// Positions in serialized files come from the asset manager's persistence
// registry; an object that is not bound to a file has none.
int ObjectManager::getObjectLocalId(const Object* object, AssetManager* manager) const {
    if (!manager && object) manager = object->getAssetManager();
    if (!manager || !object || !manager->getObjectPersistent()) return 0;
    return manager->getObjectPersistent()->instanceIdToObjId(object->getInstanceId()).localId;
}

int ObjectManager::getObjectFileIndex(const Object* object, AssetManager* manager) const {
    if (!manager && object) manager = object->getAssetManager();
    if (!manager || !object || !manager->getObjectPersistent()) return 0;
    return manager->getObjectPersistent()->instanceIdToObjId(object->getInstanceId()).fileIndex;
}

Name ObjectManager::getObjectPath(const Object* object, AssetManager* manager) const {
    if (!manager && object) manager = object->getAssetManager();
    if (!manager || !object || !manager->getObjectPersistent()) return Name("");
    const int index = manager->getObjectPersistent()->instanceIdToObjId(object->getInstanceId()).fileIndex;
    return index < 0 ? Name("") : manager->getObjectPersistent()->getPath(index);
}

bool ObjectManager::addListener(ListenerTable*& table, int eventId, ListenerCallback callback, void* userData) {
    if (!m_listenerPool) return false;
    void* block = m_listenerPool->allocate();
    if (!block) return false;
    if (!table) table = new ListenerTable();
    auto* entry = new (block) ListenerEntry{userData, callback};
    (*table)[eventId].push_back(entry);
    return true;
}

void ObjectManager::freeEntry(ListenerEntry* entry) {
    if (m_listenerPool) m_listenerPool->deallocate(entry);
}

void ObjectManager::removeListener(ListenerTable* table, int eventId, ListenerCallback callback, void* userData) {
    if (!table) return;
    auto it = table->find(eventId);
    if (it == table->end()) return;
    auto& list = it->second;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->callback == callback && list[i]->userData == userData) {
            freeEntry(list[i]);
            list.erase(list.begin() + long(i));
            return;
        }
    }
}

bool ObjectManager::hasListener(const ListenerTable* table, int eventId, ListenerCallback callback, void* userData) {
    if (!table) return false;
    auto it = table->find(eventId);
    if (it == table->end()) return false;
    for (const ListenerEntry* e : it->second)
        if (e->callback == callback && e->userData == userData) return true;
    return false;
}

void ObjectManager::invokeListener(const ListenerTable* table, void* sender, int eventId) {
    if (!table) return;
    // Copies of the lists: a listener may add or remove listeners while it runs.
    auto run = [&](int id) {
        auto it = table->find(id);
        if (it == table->end()) return;
        std::vector<ListenerEntry> entries;
        entries.reserve(it->second.size());
        for (const ListenerEntry* e : it->second) entries.push_back(*e);
        for (const ListenerEntry& e : entries)
            if (e.callback) e.callback(e.userData, sender, eventId);
    };
    run(ALWAYS_INVOKE_TYPE);
    if (eventId != ALWAYS_INVOKE_TYPE) run(eventId);
}

void ObjectManager::clearListeners(ListenerTable* table) {
    if (!table) return;
    for (auto& list : *table)
        for (ListenerEntry* e : list.second) freeEntry(e);
    table->clear();
}

bool ObjectManager::addListener(int eventId, ListenerCallback callback, void* userData) {
    return addListener(m_listeners, eventId, callback, userData);
}

void ObjectManager::removeListener(int eventId, ListenerCallback callback, void* userData) {
    if (!m_listeners) m_listeners = new ListenerTable();
    removeListener(m_listeners, eventId, callback, userData);
}

void ObjectManager::invokeListener(void* sender, int eventId) { invokeListener(m_listeners, sender, eventId); }

}  // namespace LustrinEngine
