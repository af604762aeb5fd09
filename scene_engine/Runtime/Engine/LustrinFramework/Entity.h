#pragma once
// A node of a scene: a named object with a tag mask, a render layer, own and
// inherited visibility and an ordered list of components.  The hierarchy is
// kept by the Transform component: an entity's children are the entities of
// its transform's child transforms.  Frame thread only.

#include <cstdint>
#include <unordered_map>

#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Component.h"

namespace LustrinEngine {

class Scene;
class RTTI;

class Entity : public Object {
    LTG_DECLARE_RTTI(Entity)
public:
    Entity();

    Object* cloneObject(CloneTable* table) override;

    // Components.  Adding a component that already belongs to an entity adds
    // nothing: it stays with its owner and the call answers false.
    bool addComponent(Component* component);
    void addComponents(const Vector& list);
    Component* addComponentBy(const Name& className);
    bool removeComponent(Component* component);
    bool removeComponentBy(const Name& className);
    int findComponent(const RTTI* record) const;
    Component* getComponentBy(const Name& className) const;
    const Component* getComponentByConst(const Name& className) const { return getComponentBy(className); }
    template <class T>
    T* getComponent() const {
        return static_cast<T*>(getComponentBy(T::getRTTIStatic() ? T::getRTTIStatic()->getName() : Name()));
    }
    Vector getComponents() const { return m_components; }
    Vector getComponentsBy(const Name& className) const;
    Vector getComponentsRecursiveBy(const Name& className) const;
    Transform* getTransform();
    // The cached transform pointer; the transform and the transform system keep it.
    void setTransformCache(Transform* t) { m_transform = t; }
    Transform* getTransformCache() const { return m_transform; }
    Component* cloneComponentOf(Component* component);

    // Scene and hierarchy.
    Scene* getScene() const { return m_scene; }
    void setScene(Scene* scene);
    void removeFromScene();
    Entity* getEntityByName(const Name& name);
    // The entities of the transform's children, in order (empty without a transform).
    std::vector<Entity*> getChildEntities();

    // Tags: bits 0 to 31.
    void addTag(unsigned int bit);
    bool hasTag(unsigned int bit) const;
    unsigned int getTag() const { return m_tag; }
    void setTag(unsigned int tag) { m_tag = tag; }
    unsigned int getLayer() const { return m_layer; }
    void setLayer(unsigned int layer) { m_layer = layer; }

    // Visibility.
    void setVisible(bool visible);
    bool checkInheritedVisible();
    void updateInheritedVisible(bool flag);
    void initSelfVisible(bool flag) { m_selfVisible = flag; }
    bool isSelfVisible() const { return m_selfVisible; }
    bool isInheritedVisible() const { return m_inheritedVisible; }
    bool isVisible() const { return m_selfVisible && m_inheritedVisible; }

    // Copies and prefabs.
    void cloneTo(Entity* target);
    void instantiateTo(Entity* target);
    void getGuidToObjectMap(std::unordered_map<Guid, Object*, GuidHash>& map, bool prefabGuids);
    Entity* getPrefabRoot();
    Entity* getPrefabObject() const;
    bool isRootEntityOfPrefab() const;
    Prefab* getPrefab() const { return m_prefab.get(); }
    void setPrefab(Prefab* prefab);
    const Guid& getPrefabObjectGuid() const { return m_prefabObjectGuid; }
    void setPrefabObjectGuid(const Guid& guid) { m_prefabObjectGuid = guid; }

protected:
    ~Entity() override;

private:
    friend class EntityRTTI;
    // Attaches and reports without the ownership test (callers checked it).
    void attach(Component* component);

    Vector m_components;
    bool m_inheritedVisible = true;
    bool m_selfVisible = true;
    unsigned int m_tag = 0;
    Scene* m_scene = nullptr;
    unsigned int m_layer = 0;
    Transform* m_transform = nullptr;
    SharePtr<Prefab> m_prefab;
    Guid m_prefabObjectGuid;
};

}  // namespace LustrinEngine
