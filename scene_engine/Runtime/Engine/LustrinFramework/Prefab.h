#pragma once
// Prefabs: a reusable entity tree kept in its own file, its instances in a
// scene and the override records that say what an instance changed.  An
// instance's copies remember the prefab and the Guid of the prefab object
// each was made from; `updateOverrides` turns the differences into records
// and `restore` applies them to a fresh copy.  Frame thread only.

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Guid.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"

namespace LustrinEngine {

class Component;
class Entity;
class Scene;
class PrefabInstance;

constexpr const char* PREFAB_FILE_SUFFIX = ".prefab";

enum PrefabOverrideType : int { PREFAB_OVERRIDE_NONE = -1, PREFAB_OVERRIDE_COMPONENT = 0, PREFAB_OVERRIDE_ENTITY = 1,
                                PREFAB_OVERRIDE_PREFAB_INSTANCE = 2 };
enum ComponentOverrideType : int { COMPONENT_OVERRIDE_MODIFY = 0, COMPONENT_OVERRIDE_ADD = 1, COMPONENT_OVERRIDE_REMOVE = 2 };
enum EntityOverrideType : int { ENTITY_OVERRIDE_ADD = 0, ENTITY_OVERRIDE_MODIFY = 1 };
enum LTGPrefabStatus : int { PREFAB_STATUS_INIT = 0, PREFAB_STATUS_LOADING = 1, PREFAB_STATUS_LOADED = 2,
                             PREFAB_STATUS_ERROR = 3, PREFAB_STATUS_NO_EXIST = 4 };
RTTI* _RTTIOf(const PrefabOverrideType*);
RTTI* _RTTIOf(const ComponentOverrideType*);
RTTI* _RTTIOf(const EntityOverrideType*);
RTTI* _RTTIOf(const LTGPrefabStatus*);

// The entities of one copy of a prefab, parent before children, and its root.
struct EntityTree {
    Vector entities;
    Entity* root = nullptr;
};

// Instance value first, prefab value second.  An empty list or map on the
// instance side, a null or non-persistent object there, counts as equal.
bool IsEqualRecursive(const Variant& instanceValue, const Variant& prefabValue,
                      const std::unordered_set<std::string>& ignored);

// Calls f for the entity and every entity below it, parent first.
void walkEntityTree(Entity* root, const std::function<void(Entity*)>& f);

class Prefab : public Object {
    LTG_DECLARE_RTTI(Prefab)
public:
    Prefab() = default;

    bool init();
    // Makes the prefab from a live tree: a clone of it, listed parent first.
    bool init(Entity* entity);
    Entity* getRootEntity();
    Vector getEntities() const { return m_entities; }
    void setEntities(const Vector& list);
    Map getStandaloneResources() const { return m_standaloneResources.copy(); }
    void clear();
    void addEntity(Entity* entity);
    Object* findObjectWithGuid(const Guid& guid) const;

    // Copies of the tree; linked copies carry this prefab and their source's Guid.
    bool instantiate(EntityTree& tree, bool unlinked);
    Entity* instantiate(PrefabInstance* instance);
    Entity* instantiate(Scene* scene, bool unlinked);

    Vector& getPrefabInstanceList() { return m_instances; }

protected:
    ~Prefab() override;

private:
    friend class PrefabRTTI;
    Map m_standaloneResources;
    Vector m_entities;
    Entity* m_rootEntity = nullptr;
    Vector m_instances;
};

class PrefabOverride : public Object {
    LTG_DECLARE_RTTI(PrefabOverride)
public:
    PrefabOverride() = default;
    PrefabOverrideType getOverrideType() const { return m_overrideType; }
    const Guid& getOverrideObjectGuid() const { return m_overrideObjectGuid; }
    void setOverrideObjectGuid(const Guid& g) { m_overrideObjectGuid = g; }

protected:
    PrefabOverrideType m_overrideType = PREFAB_OVERRIDE_NONE;

private:
    friend class PrefabOverrideRTTI;
    Guid m_overrideObjectGuid;
};

class ComponentOverride : public PrefabOverride {
    LTG_DECLARE_RTTI(ComponentOverride)
public:
    ComponentOverride() { m_overrideType = PREFAB_OVERRIDE_COMPONENT; }
    ComponentOverrideType getComponentOverrideType() const { return m_componentOverrideType; }
    void setComponentOverrideType(ComponentOverrideType t) { m_componentOverrideType = t; }
    Component* getAddComponent() const;
    void setAddComponent(Component* c);
    Map& modifyProperties() { return m_modifyProperties; }

private:
    friend class ComponentOverrideRTTI;
    ComponentOverrideType m_componentOverrideType = COMPONENT_OVERRIDE_MODIFY;
    SharePtr<Object> m_addComponent;
    Map m_modifyProperties;
};

class EntityOverride : public PrefabOverride {
    LTG_DECLARE_RTTI(EntityOverride)
public:
    EntityOverride() { m_overrideType = PREFAB_OVERRIDE_ENTITY; }
    EntityOverrideType getEntityOverrideType() const { return m_entityOverrideType; }
    void setEntityOverrideType(EntityOverrideType t) { m_entityOverrideType = t; }
    Entity* getAddEntity() const;
    void setAddEntity(Entity* e);
    Map& modifyProperties() { return m_modifyProperties; }

private:
    friend class EntityOverrideRTTI;
    EntityOverrideType m_entityOverrideType = ENTITY_OVERRIDE_MODIFY;
    SharePtr<Object> m_addEntity;
    Map m_modifyProperties;
};

class PrefabInstanceOverride : public PrefabOverride {
    LTG_DECLARE_RTTI(PrefabInstanceOverride)
public:
    PrefabInstanceOverride() { m_overrideType = PREFAB_OVERRIDE_PREFAB_INSTANCE; }
    PrefabInstance* getAddPrefabInstance() const;
    void setAddPrefabInstance(PrefabInstance* p);

private:
    friend class PrefabInstanceOverrideRTTI;
    SharePtr<Object> m_addPrefabInstance;
};

class PrefabInstance : public Object {
    LTG_DECLARE_RTTI(PrefabInstance)
public:
    PrefabInstance() = default;

    Prefab* getPrefab() const { return m_prefab.get(); }
    void setPrefab(Prefab* p) { m_prefab = p; }
    const Guid& getPrefabInstancId() const { return m_prefabInstancId; }
    void setPrefabInstancId(const Guid& g) { m_prefabInstancId = g; }
    const Guid& getParentGuid() const { return m_parentId; }
    void setParentGuid(const Guid& g) { m_parentId = g; }
    Vector getOverrides() const { return m_overrides; }
    void setOverrides(const Vector& v) { m_overrides = v; }
    void addOverride(PrefabOverride* ov);

    void addEntity(Entity* e);
    void removeEntity(Entity* e);
    Vector& getEntities() { return m_entities; }
    Entity* getRootEntity() const { return m_rootEntity; }
    void setRootEntity(Entity* e) { m_rootEntity = e; }
    const std::string& getVersion() const { return m_version; }
    void setVersion(const std::string& v) { m_version = v; }

    // Applies the overrides to `root`: to the prefab itself when `root` is the
    // prefab's own root, else to an instance made from it.
    void restore(Prefab* prefab, Entity* root, bool asNewInstance, bool skipAdds);
    // Records the instance's differences from its prefab; false without a root.
    bool updateOverrides();

protected:
    ~PrefabInstance() override;

private:
    friend class PrefabInstanceRTTI;
    SharePtr<Prefab> m_prefab;
    Entity* m_rootEntity = nullptr;
    Guid m_prefabInstancId;
    Guid m_parentId;
    Vector m_overrides;
    Vector m_entities;
    std::string m_version = "V2";
};

class PrefabInstanceConfig : public Object {
    LTG_DECLARE_RTTI(PrefabInstanceConfig)
public:
    PrefabInstanceConfig() = default;
    Vector& getPrefabInstanceList() { return m_prefabInstanceList; }
    void addPrefabInstance(PrefabInstance* instance);

private:
    friend class PrefabInstanceConfigRTTI;
    std::string m_configVersion = "V1";
    Map m_prefabInstanceIdMap;
    Vector m_prefabInstanceList;
};

}  // namespace LustrinEngine
