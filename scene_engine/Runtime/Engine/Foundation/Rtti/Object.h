#pragma once
// The root of every reflected engine object: an intrusive count (RefBase),
// an instance id and optional Guid given by an object manager, a name, the
// owning asset manager, its class's reflection record, listeners by event id
// and the load/save hooks.
//
// Design rules:
// - An object belongs to the object manager that registered it and
//   unregisters from that manager when it dies, whichever instance is current
//   then; a manager that has been deinitialised is no longer touched.
// - Listener entries come from that manager's pool; tables and lists have no
//   lock and are used on the engine instance's thread.
// - Count 0 after creation: the first holder (SharePtr, Variant, container)
//   takes the first reference, and the release from 1 destroys.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Guid.h"
#include "scene_engine/Runtime/Engine/Foundation/Name.h"
#include "scene_engine/Runtime/Engine/Foundation/Variant.h"

namespace LustrinEngine {

class AssetManager;
class ObjectManager;
class ProxyBase;
class RTTI;

// Listener event ids shared by the object model.
enum LTGObjectEventId {
    LTG_OBJECT_CREATED = 1000,
    LTG_OBJECT_REMOVED = 1001,
};

// The listener type that hears every event id, run before the id's own list.
enum LTGListenerType {
    ALWAYS_INVOKE_TYPE = -1,
};
RTTI* _RTTIOf(const LTGListenerType*);

using ListenerCallback = void (*)(void* userData, void* sender, int eventId);

// One 16-byte block of an object manager's listener pool.
struct ListenerEntry {
    void* userData;
    ListenerCallback callback;
};
static_assert(sizeof(ListenerEntry) == 16, "listener entries are 16-byte pool blocks");

using ListenerTable = std::unordered_map<int, std::vector<ListenerEntry*>>;

enum LTGLoadState {
    LOAD_STATE_CREATED = 0,
    LOAD_STATE_LOADING = 1,
    LOAD_STATE_LOADED = 2,
};

class Object : public RefBase {
public:
    explicit Object(bool unused = false);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    static RTTI* getRTTIStatic();
    virtual RTTI* getRTTI() const;
    // The registered name of the class.
    virtual std::string toString() const;
    // Properties a class offers beyond its record; empty functions for names it does not know.
    virtual std::function<void(const Variant&)> getObjectPropertySetter(const Name& name) const;
    virtual std::function<const Variant&()> getObjectPropertyGetter(const Name& name) const;
    virtual void onLoadBegin();
    virtual void onLoadEnd();
    virtual void onSaveBegin() {}
    virtual void onSaveEnd() {}
    virtual void setAssetManager(AssetManager* manager) { m_assetManager = manager; }
    // Deep clone keeping shared references shared through `table` (may be null).
    virtual Object* cloneObject(CloneTable* table);
    // Shallow clone of the cloned properties.
    virtual Object* _clone();

    // Pooled classes allocate through their record; a plain new takes the
    // heap, and delete gives the block back to whichever of the two holds it.
    static void* operator new(size_t size);
    static void* operator new(size_t, void* where) { return where; }
    static void operator delete(void* p);

    bool isInstanceOf(const Name& className) const;
    bool isInstanceOfRTTI(const RTTI* record) const;
    bool isLocal() const;
    bool isExternal() const;

    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    const Guid& getGuid() const { return m_guid; }
    void setGuid(const Guid& guid);
    AssetManager* getAssetManager() const { return m_assetManager; }
    int64_t getInstanceId() const { return m_instanceId; }
    void setInstanceId(int64_t id) { m_instanceId = id; }
    bool isPersistent() const { return m_persistent; }
    void setPersistent(bool on) { m_persistent = on; }
    int getLoadState() const { return m_loadState; }
    bool isChanged() const { return m_changed != 0; }
    void setChanged(bool on) { m_changed = on ? 1 : 0; }
    // The manager that registered the object (or lent its listener pool).
    ObjectManager* getObjectManager() const { return m_manager.get(); }
    void setObjectManager(ObjectManager* manager);

    int getLocalId(AssetManager* manager) const;
    int getFileIndex(AssetManager* manager) const;
    Name getPath(AssetManager* manager) const;

    // Every property of the class, root first, back to its type's default.
    void reset();

    bool addListener(ListenerCallback callback, void* userData) { return addListener(-1, callback, userData); }
    bool addListener(int eventId, ListenerCallback callback, void* userData);
    void removeListener(ListenerCallback callback, void* userData) { removeListener(-1, callback, userData); }
    void removeListener(int eventId, ListenerCallback callback, void* userData);
    bool hasListener(int eventId) const;
    bool hasListener(ListenerCallback callback, void* userData) const { return hasListener(-1, callback, userData); }
    bool hasListener(int eventId, ListenerCallback callback, void* userData) const;
    void invokeListener(int eventId, void* sender = nullptr);

protected:
    ~Object() override;

private:
    friend class ProxyBase;
    ObjectManager* listenerManager();
    Object* cloneInto(Object* copy, CloneTable* table, bool deep);

    AssetManager* m_assetManager = nullptr;
    Guid m_guid;
    int64_t m_instanceId = 0;
    bool m_persistent = false;
    std::string m_name;
    int m_loadState = LOAD_STATE_CREATED;
    unsigned char m_changed = 1;
    ListenerTable* m_listeners = nullptr;
    SharePtr<ObjectManager> m_manager;
    ProxyBase* m_proxies = nullptr;  // proxies standing for this object's properties
};

}  // namespace LustrinEngine
