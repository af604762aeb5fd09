#include "scene_engine/Runtime/Engine/LustrinFramework/Entity.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Prefab.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Transform.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(Entity, Object, "Entity", "LustrinEngine::Entity",
               Property::bind("scene", &Entity::getScene, &Entity::setScene, 27);
               Property::bind("selfvisible", &Entity::isSelfVisible, &Entity::initSelfVisible, 7);
               Property::bind("visible", &Entity::isVisible, &Entity::setVisible, 6);
               Property::bind("tag", &Entity::getTag, &Entity::setTag, 7);
               Property::bind("components", &Entity::getComponents, &Entity::addComponents, 7);
               Property::bind("layer", &Entity::m_layer, 7);
               Method::bind(Method::sig("addTag", "tag"), &Entity::addTag);
               Method::bind(Method::sig("hasTag", "tag"), &Entity::hasTag);
               Method::bind(Method::sig("addComponent", "rttiType"), &Entity::addComponentBy);
               Method::bind(Method::sig("removeComponent", "rttiType"), &Entity::removeComponentBy);
               Method::bind(Method::sig("getComponent", "rttiType"), &Entity::getComponentBy);
               Method::bind(Method::sig("getComponents", "rttiType"), &Entity::getComponentsBy);
               Method::bind(Method::sig("getComponentsRecursive", "rttiType"), &Entity::getComponentsRecursiveBy);
               Method::bind(Method::sig("searchEntity", "name"), &Entity::getEntityByName);
               Method::bind(Method::sig("cloneComponentOf", "comp"), &Entity::cloneComponentOf);
               Property::bind("prefab", &Entity::getPrefab, &Entity::setPrefab, 11);
               Property::bind("prefabObjectGuid", &Entity::getPrefabObjectGuid, &Entity::setPrefabObjectGuid, 7);)

namespace {

Component* componentAt(const Vector& list, int i) {
    Object* o = list[i].getObject();
    return o && o->isInstanceOfRTTI(Component::getRTTIStatic()) ? static_cast<Component*>(o) : nullptr;
}

}  // namespace

Entity::Entity() = default;

void Entity::setPrefab(Prefab* prefab) { m_prefab = prefab; }

Entity::~Entity() {
    // Components are detached without scene notifications; the list drops them.
    Vector copy = m_components.copy();
    for (int i = 0; i < copy.size(); ++i) {
        if (Component* c = componentAt(copy, i)) c->onDetachToEntity(this);
    }
    m_components.clear();
    m_prefab = nullptr;
}

void Entity::attach(Component* component) {
    m_components.pushBack(Variant(component));
    component->onAttachToEntity(this);
    if (m_scene) m_scene->onNotifyComponentAdded(component);
}

bool Entity::addComponent(Component* component) {
    // A component already owned by an entity stays with it; listing it here
    // as well would leave it in two lists with one owner.
    if (!component || component->getEntity()) return false;
    attach(component);
    return true;
}

void Entity::addComponents(const Vector& list) {
    for (int i = 0; i < list.size(); ++i) {
        if (Component* c = componentAt(list, i)) addComponent(c);
    }
}

Component* Entity::addComponentBy(const Name& className) {
    RTTI* record = RTTI::getRTTI(className);
    if (!record) return nullptr;
    int at = findComponent(record);
    if (at >= 0) {
        Component* existing = componentAt(m_components, at);
        if (existing->isUniqueInEntity()) return existing;
    }
    ObjectManager* objects = Quorer::currentObjectManager();
    Object* made = objects ? objects->createObject(className, 0) : nullptr;
    if (!made || !made->isInstanceOfRTTI(Component::getRTTIStatic())) {
        if (made) Variant drop(made);  // not a component: the temporary holder frees it
        return nullptr;
    }
    Component* c = static_cast<Component*>(made);
    attach(c);
    return c;
}

bool Entity::removeComponent(Component* component) {
    if (!component) return false;
    int at = m_components.find(Variant(component));
    if (at < 0) return false;
    // Keep the component alive through the notifications.
    SharePtr<Component> keep(component);
    if (m_scene) m_scene->onNotifyComponentRemoved(component);
    component->onDetachToEntity(this);
    at = m_components.find(Variant(component));
    if (at >= 0) m_components.remove(at);
    return true;
}

bool Entity::removeComponentBy(const Name& className) {
    RTTI* record = RTTI::getRTTI(className);
    int at = record ? findComponent(record) : -1;
    return at >= 0 && removeComponent(componentAt(m_components, at));
}

int Entity::findComponent(const RTTI* record) const {
    if (!record) return -1;
    for (int i = 0; i < m_components.size(); ++i) {
        Component* c = componentAt(m_components, i);
        if (c && c->getRTTI() && c->getRTTI()->isDerivedFrom(record)) return i;
    }
    return -1;
}

Component* Entity::getComponentBy(const Name& className) const {
    int at = findComponent(RTTI::getRTTI(className));
    return at >= 0 ? componentAt(m_components, at) : nullptr;
}

Vector Entity::getComponentsBy(const Name& className) const {
    Vector out;
    RTTI* record = RTTI::getRTTI(className);
    if (!record) return out;
    for (int i = 0; i < m_components.size(); ++i) {
        Component* c = componentAt(m_components, i);
        if (c && c->getRTTI() && c->getRTTI()->isDerivedFrom(record)) out.pushBack(Variant(c));
    }
    return out;
}

Vector Entity::getComponentsRecursiveBy(const Name& className) const {
    Vector out;
    if (!RTTI::getRTTI(className)) return out;
    std::vector<Entity*> stack{const_cast<Entity*>(this)};
    while (!stack.empty()) {
        Entity* e = stack.back();
        stack.pop_back();
        Vector mine = e->getComponentsBy(className);
        for (int i = 0; i < mine.size(); ++i) out.pushBack(mine[i]);
        std::vector<Entity*> children = e->getChildEntities();
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return out;
}

Transform* Entity::getTransform() {
    if (!m_transform) {
        int at = findComponent(Transform::getRTTIStatic());
        if (at >= 0) m_transform = static_cast<Transform*>(componentAt(m_components, at));
    }
    return m_transform;
}

std::vector<Entity*> Entity::getChildEntities() {
    std::vector<Entity*> out;
    Transform* t = getTransform();
    if (!t) return out;
    for (int i = 0; i < t->getChildCount(); ++i) {
        Transform* child = t->getChild(i);
        if (child && child->getEntity()) out.push_back(child->getEntity());
    }
    return out;
}

Component* Entity::cloneComponentOf(Component* component) {
    if (!component) return nullptr;
    int at = findComponent(component->getRTTI());
    if (at >= 0) {
        Component* existing = componentAt(m_components, at);
        if (existing->isUniqueInEntity()) return existing;
    }
    Object* made = component->_clone();
    if (!made) return nullptr;
    Component* c = static_cast<Component*>(made);
    if (!addComponent(c)) {
        Variant drop(c);
        return nullptr;
    }
    return c;
}

void Entity::setScene(Scene* scene) {
    Vector copy = m_components.copy();
    if (m_scene) {
        for (int i = 0; i < copy.size(); ++i) {
            if (Component* c = componentAt(copy, i)) m_scene->onNotifyComponentRemoved(c);
        }
    }
    m_scene = scene;
    if (m_scene) {
        for (int i = 0; i < copy.size(); ++i) {
            if (Component* c = componentAt(copy, i)) m_scene->onNotifyComponentAdded(c);
        }
    }
}

void Entity::removeFromScene() {
    if (m_scene) {
        Vector copy = m_components.copy();
        for (int i = 0; i < copy.size(); ++i) {
            if (Component* c = componentAt(copy, i)) m_scene->onNotifyComponentRemoved(c);
        }
    }
    m_scene = nullptr;
}

Entity* Entity::getEntityByName(const Name& name) {
    if (Name(getName()) == name) return this;
    for (Entity* child : getChildEntities()) {
        if (Entity* found = child->getEntityByName(name)) return found;
    }
    return nullptr;
}

void Entity::addTag(unsigned int bit) {
    if (bit < 32) m_tag |= (1u << bit);
}

bool Entity::hasTag(unsigned int bit) const { return bit < 32 && (m_tag & (1u << bit)) != 0; }

void Entity::setVisible(bool visible) {
    m_selfVisible = visible;
    updateInheritedVisible(checkInheritedVisible());
}

bool Entity::checkInheritedVisible() {
    Transform* t = getTransform();
    for (Transform* p = t ? t->getParentTransform() : nullptr; p; p = p->getParentTransform()) {
        Entity* e = p->getEntity();
        if (e && !e->isVisible()) return false;
    }
    return true;
}

void Entity::updateInheritedVisible(bool flag) {
    m_inheritedVisible = flag;
    const bool mine = isVisible();
    for (Entity* child : getChildEntities()) child->updateInheritedVisible(mine);
}

void Entity::cloneTo(Entity* target) {
    if (!target) return;
    target->m_inheritedVisible = m_inheritedVisible;
    target->m_selfVisible = m_selfVisible;
    target->m_tag = m_tag;
    target->m_layer = m_layer;
    target->setAssetManager(getAssetManager());
    target->setName(getName());
    target->m_prefabObjectGuid = m_prefabObjectGuid;
    Vector copy = m_components.copy();
    for (int i = 0; i < copy.size(); ++i) {
        if (Component* c = componentAt(copy, i)) target->cloneComponentOf(c);
    }
}

void Entity::instantiateTo(Entity* target) {
    if (!target) return;
    target->m_inheritedVisible = m_inheritedVisible;
    target->m_selfVisible = m_selfVisible;
    target->m_tag = m_tag;
    target->m_layer = m_layer;
    Vector copy = m_components.copy();
    for (int i = 0; i < copy.size(); ++i) {
        Component* c = componentAt(copy, i);
        Component* made = c ? c->instantiate() : nullptr;
        if (made) target->attach(made);
    }
}

Object* Entity::cloneObject(CloneTable* table) {
    ObjectManager* objects = Quorer::currentObjectManager();
    Object* made = objects ? objects->createObject(Name("Entity"), 0) : nullptr;
    if (!made) return nullptr;
    Entity* clone = static_cast<Entity*>(made);
    if (table && getInstanceId() != 0) (*table)[getInstanceId()] = clone;
    clone->setAssetManager(getAssetManager());
    clone->onLoadBegin();
    clone->m_inheritedVisible = m_inheritedVisible;
    clone->m_selfVisible = m_selfVisible;
    clone->m_tag = m_tag;
    clone->m_layer = m_layer;
    clone->setName(getName());
    clone->m_prefab = m_prefab;
    clone->m_prefabObjectGuid = m_prefabObjectGuid;
    Vector copy = m_components.copy();
    for (int i = 0; i < copy.size(); ++i) {
        Component* c = componentAt(copy, i);
        Object* cc = c ? c->cloneObject(table) : nullptr;
        if (cc && cc->isInstanceOfRTTI(Component::getRTTIStatic())) clone->addComponent(static_cast<Component*>(cc));
    }
    if (getTransform()) {
        Transform* ct = clone->getTransform();
        for (Entity* child : getChildEntities()) {
            Object* cc = child->cloneObject(table);
            if (!cc) continue;
            // Like every new object the child clone waits for its first holder (the scene).
            Entity* childClone = static_cast<Entity*>(cc);
            if (ct && childClone->getTransform()) ct->addTransform(childClone->getTransform());
        }
    }
    clone->onLoadEnd();
    return clone;
}

void Entity::getGuidToObjectMap(std::unordered_map<Guid, Object*, GuidHash>& map, bool prefabGuids) {
    if (!getTransform()) return;
    map[prefabGuids ? m_prefabObjectGuid : getGuid()] = this;
    for (int i = 0; i < m_components.size(); ++i) {
        Component* c = componentAt(m_components, i);
        if (c) map[prefabGuids ? c->getPrefabObjectGuid() : c->getGuid()] = c;
    }
    for (Entity* child : getChildEntities()) child->getGuidToObjectMap(map, prefabGuids);
}

Entity* Entity::getPrefabRoot() {
    Transform* t = getTransform();
    if (!m_prefab.get() || !t) return nullptr;
    Entity* top = this;
    for (Transform* p = t->getParentTransform(); p; p = p->getParentTransform()) {
        Entity* e = p->getEntity();
        if (!e || e->getPrefab() != m_prefab.get()) break;
        top = e;
    }
    return top;
}

Entity* Entity::getPrefabObject() const {
    ObjectManager* objects = Quorer::currentObjectManager();
    Object* found = objects && !m_prefabObjectGuid.isZero() ? objects->GuidToPointer(m_prefabObjectGuid) : nullptr;
    return found && found->isInstanceOfRTTI(Entity::getRTTIStatic()) ? static_cast<Entity*>(found) : nullptr;
}

bool Entity::isRootEntityOfPrefab() const {
    Prefab* prefab = m_prefab.get();
    Entity* root = prefab ? prefab->getRootEntity() : nullptr;
    return root && !m_prefabObjectGuid.isZero() && root->getGuid() == m_prefabObjectGuid;
}

}  // namespace LustrinEngine
