#include "scene_engine/Runtime/Engine/LustrinFramework/Component.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/EffectNode.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Entity.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Prefab.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Transform.h"

namespace LustrinEngine {

// A component cannot be created by name, only its subclasses can.
class ComponentRTTI : public RTTIType<Component, Object, ComponentRTTI> {
public:
    ComponentRTTI() : RTTIType(Name("Component"), Name("LustrinEngine::Component")) { m_kind = RTTI_KIND_CLASS; }
    void bind() override {
        Property::bind("enabled", &Component::isEnabled, &Component::setEnable, 7);
        Property::bind("entity", &Component::m_entity, 10);
        Property::bind("prefab", &Component::getPrefab, &Component::setPrefab, 11);
        Property::bind("prefabObjectGuid", &Component::getPrefabObjectGuid, &Component::setPrefabObjectGuid, 7);
    }
    Variant createInstance() override { return Variant(); }
};
LTG_IMPLEMENT_RTTI(Component, ComponentRTTI, "Component")

Component::Component() = default;
Component::~Component() = default;

void Component::setPrefab(Prefab* prefab) { m_prefab = prefab; }

void Component::setEnable(bool enable) {
    if (m_enabled == enable) return;
    m_enabled = enable;
    invokeListener(enable ? COMPONENT_EVENT_ENABLED : COMPONENT_EVENT_DISABLED);
}

bool Component::onAttachToEntity(Entity* entity) {
    if (m_entity) return false;
    m_entity = entity;
    if (entity) m_prefab = entity->getPrefab();
    onNotifyAttachedToEntity();
    return true;
}

bool Component::onDetachToEntity(Entity* entity) {
    if (!m_entity) return false;
    onNotifyDetachedToEntity();
    if (entity && entity->getPrefab() == m_prefab.get()) m_prefab = nullptr;
    m_entity = nullptr;
    return true;
}

bool Component::isInheritedEnabled() const { return m_enabled && (!m_entity || m_entity->isVisible()); }

Transform* Component::getTransform() const { return m_entity ? m_entity->getTransform() : nullptr; }

EffectNode* Component::getEffectNode() const {
    Transform* t = getTransform();
    if (!t) return nullptr;
    while (t->getParentTransform()) t = t->getParentTransform();
    Entity* root = t->getEntity();
    if (!root) return nullptr;
    // Feature nodes derive from EffectNode, so the lookup takes subclasses too.
    Vector nodes = root->getComponentsBy(EffectNode::getRTTIStatic()->getName());
    return nodes.size() > 0 ? static_cast<EffectNode*>(nodes[0].getObject()) : nullptr;
}

Component* Component::getPrefabObject() const {
    ObjectManager* objects = Quorer::currentObjectManager();
    Object* found = objects && !m_prefabObjectGuid.isZero() ? objects->GuidToPointer(m_prefabObjectGuid) : nullptr;
    return found && found->isInstanceOfRTTI(Component::getRTTIStatic()) ? static_cast<Component*>(found) : nullptr;
}

Component* Component::instantiate() {
    ObjectManager* objects = Quorer::currentObjectManager();
    RTTI* record = getRTTI();
    Object* made = objects && record ? objects->createObject(record->getName(), 0) : nullptr;
    if (!made) return nullptr;
    Component* copy = static_cast<Component*>(made);
    copy->setAssetManager(getAssetManager());
    copy->onLoadBegin();
    for (Property* p : record->getPropertiesRecursive()) {
        if (!p->hasFlag(PROPERTY_CLONED) || !p->getGetter() || !p->getSetter()) continue;
        Variant value = p->get(this);
        Object* object = value.getObject();
        if (object && object->isExternal()) {
            p->set(copy, value);
        } else {
            Variant deep = value.clone();
            p->set(copy, deep);
            if (p->hasFlag(PROPERTY_HANDOVER)) deep.setNullptr();
        }
    }
    copy->onLoadEnd();
    return copy;
}

}  // namespace LustrinEngine
