#pragma once
// The registry of live objects of one engine instance and the factory of
// every reflected object: it creates objects by registered class name, gives
// ids (-3, -5 ... for engine objects, 1, 3 ... for file objects), maps ids and
// Guids to objects, and owns the pool of every listener entry.
//
// Design rules:
// - One recursive mutex guards the counters and maps; 1000 listeners run
//   unlocked, 1001 listeners with the lock held (they may call back in).
// - Objects keep a counted reference to the manager that registered them, so
//   a late object never reaches a deleted manager; after deinit the manager
//   answers nothing and its pool is gone.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "foundation/Thread/RefBase.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTI.h"

namespace LustrinEngine {

class MemoryPool;

class ObjectManager : public RefBase {
public:
    ObjectManager();

    // Creates the listener pool in the current instance's memory manager
    // (on the heap when the instance has pooled memory switched off).
    void init();
    void deinit();
    void reset();
    bool isActive() const { return m_active; }

    // A new object of the class with count 0, registered (event 1000), or
    // null for an unknown class or one without instances.
    Object* createObject(const Name& className, int64_t id);
    void insertObject(Object* object);
    void removeObject(Object* object);
    // Gives a registered (or new) object another instance id: its entry under
    // the old id goes, so no stale id keeps pointing at it.
    void changeInstanceId(Object* object, int64_t id);
    Object* idToPointer(int64_t id) const;
    Object* GuidToPointer(const Guid& guid) const;
    int64_t getNextHighestInstanceId();
    // Whether the pointer is an object registered here and not yet removed;
    // the pointer is only compared, never followed.
    bool isLiveObject(const void* pointer) const;

    int getObjectLocalId(const Object* object, AssetManager* manager) const;
    int getObjectFileIndex(const Object* object, AssetManager* manager) const;
    Name getObjectPath(const Object* object, AssetManager* manager) const;

    // Listener tables (an object's or the manager's); no lock of their own.
    bool addListener(ListenerTable*& table, int eventId, ListenerCallback callback, void* userData);
    void removeListener(ListenerTable* table, int eventId, ListenerCallback callback, void* userData);
    static bool hasListener(const ListenerTable* table, int eventId, ListenerCallback callback, void* userData);
    static void invokeListener(const ListenerTable* table, void* sender, int eventId);
    void clearListeners(ListenerTable* table);

    // The manager's own table.
    bool addListener(int eventId, ListenerCallback callback, void* userData);
    void removeListener(int eventId, ListenerCallback callback, void* userData);
    void invokeListener(void* sender, int eventId);

    MemoryPool* getListenerPool() const { return m_listenerPool; }

protected:
    ~ObjectManager() override;

private:
    void freeEntry(ListenerEntry* entry);

    int64_t m_nextEngineId = -1;
    int64_t m_nextFileId = 1;
    std::unordered_map<int64_t, Object*> m_ids;
    std::unordered_map<Guid, Object*, GuidHash> m_guids;
    std::unordered_set<const void*> m_live;
    mutable std::recursive_mutex m_lock;
    MemoryPool* m_listenerPool = nullptr;
    std::unique_ptr<MemoryPool> m_heapPool;  // the pool when pooled memory is off
    ListenerTable* m_listeners = nullptr;
    bool m_active = false;
};

// createObject of T's registered name with id 0 on the current instance's manager.
template <class T>
T* lustrin_create_object();

}  // namespace LustrinEngine

#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"

namespace LustrinEngine {

template <class T>
T* lustrin_create_object() {
    Quorer* q = Quorer::instance();
    ObjectManager* m = q ? q->getObjectManager() : nullptr;
    RTTI* record = T::getRTTIStatic();
    if (!m || !record) return nullptr;
    return static_cast<T*>(m->createObject(record->getName(), 0));
}

}  // namespace LustrinEngine
