#include "scene_engine/Runtime/Engine/LustrinFramework/Prefab.h"

#include <mutex>
#include <random>
#include <unordered_map>

#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ProxyBase.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Entity.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Transform.h"

namespace LustrinEngine {

LTG_ENUM_RTTI(PrefabOverrideTypeRecord, PrefabOverrideType, "PrefabOverrideType", "LustrinEngine::PrefabOverrideType",
              addEnum("None", -1); addEnum("ComponentOverride", 0); addEnum("EntityOverride", 1);
              addEnum("PrefabInstanceOverride", 2);)
LTG_ENUM_RTTI(ComponentOverrideTypeRecord, ComponentOverrideType, "ComponentOverrideType",
              "LustrinEngine::ComponentOverrideType", addEnum("Modify", 0); addEnum("Add", 1); addEnum("Remove", 2);)
LTG_ENUM_RTTI(EntityOverrideTypeRecord, EntityOverrideType, "EntityOverrideType", "LustrinEngine::EntityOverrideType",
              addEnum("Add", 0); addEnum("Modify", 1);)
LTG_ENUM_RTTI(PrefabStatusRecord, LTGPrefabStatus, "PrefabStatus", "LustrinEngine::LTGPrefabStatus",
              addEnum("INIT", 0); addEnum("LOADING", 1); addEnum("LOADED", 2); addEnum("ERROR", 3);
              addEnum("NO_EXIST", 4);)

LTG_CLASS_RTTI(Prefab, Object, "Prefab", "LustrinEngine::Prefab",
               // A prefab file stores the prefab as its own document.
               m_local = true;
               m_external = true;
               Property::bind("standaloneResources", &Prefab::m_standaloneResources, 7);
               Property::bind("entities", &Prefab::getEntities, &Prefab::setEntities, 7);
               Method::bind(Method::sig("init"), static_cast<bool (Prefab::*)()>(&Prefab::init));
               Method::bind(Method::sig("getRootEntity"), &Prefab::getRootEntity);
               Method::bind(Method::sig("getStandaloneResources"), &Prefab::getStandaloneResources);)
LTG_CLASS_RTTI(PrefabInstanceConfig, Object, "PrefabInstanceConfig", "LustrinEngine::PrefabInstanceConfig",
               Property::bind("configVersion", &PrefabInstanceConfig::m_configVersion, 7);
               Property::bind("prefabInstanceIdMap", &PrefabInstanceConfig::m_prefabInstanceIdMap, 7);
               Property::bind("prefabInstanceList", &PrefabInstanceConfig::m_prefabInstanceList, 7);)
LTG_CLASS_RTTI(PrefabInstance, Object, "PrefabInstance", "LustrinEngine::PrefabInstance",
               Property::bind("prefab", &PrefabInstance::getPrefab, &PrefabInstance::setPrefab, 7);
               Property::bind("prefabInstancId", &PrefabInstance::m_prefabInstancId, 7);
               Property::bind("parentId", &PrefabInstance::m_parentId, 7);
               Property::bind("overrides", &PrefabInstance::m_overrides, 7);
               Method::bind(Method::sig("addOverride", "ov"), &PrefabInstance::addOverride);)
LTG_CLASS_RTTI(PrefabOverride, Object, "PrefabOverride", "LustrinEngine::PrefabOverride",
               Property::bind("overrideObjectGuid", &PrefabOverride::m_overrideObjectGuid, 7);)
LTG_CLASS_RTTI(ComponentOverride, PrefabOverride, "ComponentOverride", "LustrinEngine::ComponentOverride",
               Property::bind("componentOverrideType", &ComponentOverride::m_componentOverrideType, 7);
               Property::bind("addComponent", &ComponentOverride::getAddComponent, &ComponentOverride::setAddComponent, 7);
               Property::bind("modifyProperties", &ComponentOverride::m_modifyProperties, 7);)
LTG_CLASS_RTTI(EntityOverride, PrefabOverride, "EntityOverride", "LustrinEngine::EntityOverride",
               Property::bind("entityOverrideType", &EntityOverride::m_entityOverrideType, 7);
               Property::bind("addEntity", &EntityOverride::getAddEntity, &EntityOverride::setAddEntity, 7);
               Property::bind("modifyProperties", &EntityOverride::m_modifyProperties, 7);)
LTG_CLASS_RTTI(PrefabInstanceOverride, PrefabOverride, "PrefabInstanceOverride", "LustrinEngine::PrefabInstanceOverride",
               Property::bind("addPrefabInstance", &PrefabInstanceOverride::getAddPrefabInstance,
                              &PrefabInstanceOverride::setAddPrefabInstance, 7);)

namespace {

constexpr const char* kPrefabTag = "Prefab";

template <class T>
T* objectAs(const Variant& v) {
    Object* o = v.getObject();
    return o && o->isInstanceOfRTTI(T::getRTTIStatic()) ? static_cast<T*>(o) : nullptr;
}

template <class T>
T* objectAs(Object* o) {
    return o && o->isInstanceOfRTTI(T::getRTTIStatic()) ? static_cast<T*>(o) : nullptr;
}

Entity* parentEntityOf(Entity* e) {
    Transform* t = e ? e->getTransform() : nullptr;
    Transform* p = t ? t->getParentTransform() : nullptr;
    return p ? p->getEntity() : nullptr;
}

bool isTypedArray(VariantType t) { return (t >= VT_INT8_VECTOR && t <= VT_VEC4_VECTOR) || t == VT_MAT3_VECTOR || t == VT_MAT4_VECTOR || t == VT_QUAT_VECTOR; }

// Serialized, cloned and fully accessible: the properties an override can carry.
bool comparable(const Property* p) {
    return p->hasFlag(PROPERTY_SERIALIZED) && p->hasFlag(PROPERTY_CLONED) && p->getGetter() && p->getSetter() &&
           p->getName() != "prefabObjectGuid";
}

template <class T>
bool sameElements(const Variant& a, const Variant& b) {
    PrimitiveVector<T> va = static_cast<PrimitiveVector<T>>(a);
    PrimitiveVector<T> vb = static_cast<PrimitiveVector<T>>(b);
    if (va.size() != vb.size()) return false;
    for (int i = 0; i < va.size(); ++i) {
        if (!(Variant(va[i]) == Variant(vb[i]))) return false;
    }
    return true;
}

bool sameTypedArrays(const Variant& a, const Variant& b) {
    switch (a.getType()) {
        case VT_INT8_VECTOR: return sameElements<signed char>(a, b);
        case VT_INT16_VECTOR: return sameElements<short>(a, b);
        case VT_INT32_VECTOR: return sameElements<int>(a, b);
        case VT_INT64_VECTOR: return sameElements<long long>(a, b);
        case VT_UINT8_VECTOR: return sameElements<unsigned char>(a, b);
        case VT_UINT16_VECTOR: return sameElements<unsigned short>(a, b);
        case VT_UINT32_VECTOR: return sameElements<unsigned int>(a, b);
        case VT_FLOAT_VECTOR: return sameElements<float>(a, b);
        case VT_DOUBLE_VECTOR: return sameElements<double>(a, b);
        case VT_STRING_VECTOR: return sameElements<std::string>(a, b);
        case VT_VEC2_VECTOR: return sameElements<Vector2f>(a, b);
        case VT_VEC3_VECTOR: return sameElements<Vector3f>(a, b);
        case VT_VEC4_VECTOR: return sameElements<Vector4f>(a, b);
        case VT_MAT3_VECTOR: return sameElements<Matrix3x3f>(a, b);
        case VT_MAT4_VECTOR: return sameElements<Matrix4x4f>(a, b);
        default: return a == b;
    }
}

// Objects made at run time carry no Guid; a prefab made from them needs one
// per object so that its copies can name what they came from.
Guid freshGuid() {
    static std::mt19937_64 generator{std::random_device{}()};
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    Guid g(generator(), generator());
    return g.isZero() ? Guid(1, 0) : g;
}

void giveGuids(Entity* root) {
    walkEntityTree(root, [](Entity* e) {
        if (e->getGuid().isZero()) e->setGuid(freshGuid());
        Vector comps = e->getComponents();
        for (int i = 0; i < comps.size(); ++i) {
            Object* c = comps[i].getObject();
            if (c && c->getGuid().isZero()) c->setGuid(freshGuid());
        }
    });
}

bool isEqualObjects(Object* a, Object* b, const std::unordered_set<std::string>& ignored) {
    if (!a) return true;
    // Value proxies compare their values whether or not they came from a file:
    // a getter hands out a fresh proxy, so a moved transform would otherwise never differ.
    ProxyBase* pa = objectAs<ProxyBase>(a);
    ProxyBase* pb = objectAs<ProxyBase>(b);
    if (pa && pb) return pa->getVariant() == pb->getVariant();
    if (!a->isPersistent()) return true;
    if (!b) return Variant(a) == Variant(b);
    RTTI* ra = a->getRTTI();
    RTTI* rb = b->getRTTI();
    if (!ra || !rb || ra->getName() != rb->getName()) return false;
    if (!ra->isLocal()) {
        for (Property* p : ra->getPropertiesRecursive()) {
            if (!comparable(p) || ignored.count(p->getName())) continue;
            if (!IsEqualRecursive(p->get(a), p->get(b), ignored)) return false;
        }
        return true;
    }
    AssetManager* m = a->getAssetManager();
    return a->getLocalId(m) == b->getLocalId(m) && a->getFileIndex(m) == b->getFileIndex(m);
}

}  // namespace

bool IsEqualRecursive(const Variant& a, const Variant& b, const std::unordered_set<std::string>& ignored) {
    const VariantType t = a.getType();
    if (t != b.getType()) return false;
    if (t == VT_OBJECT) return isEqualObjects(a.getObject(), b.getObject(), ignored);
    if (isTypedArray(t) || t == VT_VECTOR || t == VT_MAP) {
        if (a.size() == 0) return true;  // an empty list means "not overridden"
        if (t == VT_QUAT_VECTOR) return a == b;
        if (isTypedArray(t)) return sameTypedArrays(a, b);
        if (t == VT_MAP) {
            Map ma = static_cast<Map>(a);
            Map mb = static_cast<Map>(b);
            if (ma.size() != mb.size()) return false;
            for (const Variant& key : ma.getKeys()) {
                if (!mb.has(key) || !IsEqualRecursive(ma.find(key), mb.find(key), ignored)) return false;
            }
            return true;
        }
        Vector va = static_cast<Vector>(a);
        Vector vb = static_cast<Vector>(b);
        if (va.size() != vb.size()) return false;
        for (int i = 0; i < va.size(); ++i) {
            if (!IsEqualRecursive(va[i], vb[i], ignored)) return false;
        }
        return true;
    }
    return a == b;
}

void walkEntityTree(Entity* root, const std::function<void(Entity*)>& f) {
    if (!root) return;
    f(root);
    for (Entity* child : root->getChildEntities()) walkEntityTree(child, f);
}

// ---- Prefab

Prefab::~Prefab() = default;

bool Prefab::init() {
    if (m_rootEntity) return true;
    for (int i = 0; i < m_entities.size(); ++i) {
        Entity* e = objectAs<Entity>(m_entities[i]);
        if (!e) continue;
        Transform* t = e->getComponent<Transform>();
        e->setTransformCache(t);
        if (!t || !t->getParentTransform()) m_rootEntity = e;
    }
    if (!m_rootEntity) {
        LE_LOGT(LE_LOG_ERROR, LE_GAME_TAG, "Prefab rootEntity == nullptr");
        return false;
    }
    return true;
}

bool Prefab::init(Entity* entity) {
    clear();
    if (!entity) return false;
    CloneTable table;
    Entity* clone = objectAs<Entity>(entity->cloneObject(&table));
    if (!clone) return false;
    giveGuids(clone);
    walkEntityTree(clone, [this](Entity* e) { m_entities.pushBack(Variant(e)); });
    m_rootEntity = clone;
    return true;
}

Entity* Prefab::getRootEntity() {
    if (!m_rootEntity && !m_entities.empty()) init();
    return m_rootEntity;
}

void Prefab::setEntities(const Vector& list) {
    m_entities = list;
    m_rootEntity = nullptr;
}

void Prefab::clear() {
    m_entities = Vector();
    m_rootEntity = nullptr;
}

void Prefab::addEntity(Entity* entity) {
    if (entity) m_entities.pushBack(Variant(entity));
}

Object* Prefab::findObjectWithGuid(const Guid& guid) const {
    for (int i = 0; i < m_entities.size(); ++i) {
        Entity* e = objectAs<Entity>(m_entities[i]);
        if (!e) continue;
        if (e->getGuid() == guid) return e;
        Vector comps = e->getComponents();
        for (int j = 0; j < comps.size(); ++j) {
            Object* c = comps[j].getObject();
            if (c && c->getGuid() == guid) return c;
        }
    }
    return nullptr;
}

bool Prefab::instantiate(EntityTree& tree, bool unlinked) {
    Entity* root = getRootEntity();
    if (!root) return false;
    CloneTable table;
    Entity* copy = objectAs<Entity>(root->cloneObject(&table));
    if (!copy) return false;
    tree.root = copy;
    tree.entities = Vector();
    // The table maps each source's instance id to its copy; turn it round to
    // find a copy's source, and its Guid in the prefab's tree.
    std::unordered_map<Guid, Object*, GuidHash> byGuid;
    root->getGuidToObjectMap(byGuid, false);
    std::unordered_map<int64_t, Object*> byId;
    for (const auto& kv : byGuid) byId[kv.second->getInstanceId()] = kv.second;
    std::unordered_map<Object*, Guid> sourceGuid;
    for (const auto& kv : table) {
        auto src = byId.find(kv.first);
        if (src != byId.end() && byGuid.count(src->second->getGuid())) sourceGuid[kv.second] = src->second->getGuid();
    }
    auto guidOf = [&](Object* made) {
        auto it = sourceGuid.find(made);
        return it == sourceGuid.end() ? Guid() : it->second;
    };
    walkEntityTree(copy, [&](Entity* e) {
        tree.entities.pushBack(Variant(e));
        if (unlinked) return;
        e->setPrefab(this);
        e->setPrefabObjectGuid(guidOf(e));
        Vector comps = e->getComponents();
        for (int i = 0; i < comps.size(); ++i) {
            if (Component* c = objectAs<Component>(comps[i])) {
                c->setPrefab(this);
                c->setPrefabObjectGuid(guidOf(c));
            }
        }
    });
    return true;
}

Entity* Prefab::instantiate(PrefabInstance* instance) {
    EntityTree tree;
    if (!instance || !instantiate(tree, false)) return nullptr;
    instance->getEntities() = tree.entities;
    instance->setRootEntity(tree.root);
    return tree.root;
}

Entity* Prefab::instantiate(Scene* scene, bool unlinked) {
    EntityTree tree;
    if (!scene || !instantiate(tree, unlinked)) return nullptr;
    for (int i = 0; i < tree.entities.size(); ++i) scene->addEntity(objectAs<Entity>(tree.entities[i]), -1);
    return tree.root;
}

// ---- override records

Component* ComponentOverride::getAddComponent() const { return objectAs<Component>(m_addComponent.get()); }
void ComponentOverride::setAddComponent(Component* c) { m_addComponent = c; }
Entity* EntityOverride::getAddEntity() const { return objectAs<Entity>(m_addEntity.get()); }
void EntityOverride::setAddEntity(Entity* e) { m_addEntity = e; }
PrefabInstance* PrefabInstanceOverride::getAddPrefabInstance() const {
    return objectAs<PrefabInstance>(m_addPrefabInstance.get());
}
void PrefabInstanceOverride::setAddPrefabInstance(PrefabInstance* p) { m_addPrefabInstance = p; }

void PrefabInstanceConfig::addPrefabInstance(PrefabInstance* instance) {
    if (instance) m_prefabInstanceList.pushBack(Variant(instance));
}

// ---- PrefabInstance

PrefabInstance::~PrefabInstance() = default;

void PrefabInstance::addOverride(PrefabOverride* ov) {
    if (ov) m_overrides.pushBack(Variant(ov));
}

void PrefabInstance::addEntity(Entity* e) {
    if (e) m_entities.pushBack(Variant(e));
}

void PrefabInstance::removeEntity(Entity* e) {
    const int i = m_entities.find(Variant(e));
    if (i >= 0) m_entities.remove(i);
}

namespace {

// Sets each key that names a property of the object's class and holds a value.
void applyProperties(Object* target, Map& values, const std::unordered_set<std::string>& skipped) {
    RTTI* record = target->getRTTI();
    for (const Variant& key : values.getKeys()) {
        const std::string name = key.toString();
        if (skipped.count(name)) continue;
        Property* p = record ? record->getProperty(Name(name.c_str()), true) : nullptr;
        Variant value = values.find(key);
        if (!p || !p->getSetter() || value.isNil()) continue;
        p->set(target, value);
    }
}

void linkTree(Entity* root, Prefab* prefab) {
    walkEntityTree(root, [prefab](Entity* e) {
        e->setPrefab(prefab);
        Vector comps = e->getComponents();
        for (int i = 0; i < comps.size(); ++i)
            if (Component* c = objectAs<Component>(comps[i])) c->setPrefab(prefab);
    });
}

}  // namespace

void PrefabInstance::restore(Prefab* prefab, Entity* root, bool asNewInstance, bool skipAdds) {
    m_rootEntity = root;
    if (!prefab || !root) return;
    Entity* prefabRoot = prefab->getRootEntity();
    const bool prefabMode = root == prefabRoot;
    const Guid rootGuid = prefabRoot ? prefabRoot->getGuid() : Guid();
    auto matches = [prefabMode](Object* o, const Guid& g) {
        if (prefabMode) return o->getGuid() == g;
        if (Entity* e = objectAs<Entity>(o)) return e->getPrefabObjectGuid() == g;
        Component* c = objectAs<Component>(o);
        return c && c->getPrefabObjectGuid() == g;
    };
    auto findEntity = [&](const Guid& g) {
        Entity* found = nullptr;
        walkEntityTree(root, [&](Entity* e) {
            if (!found && matches(e, g)) found = e;
        });
        return found;
    };
    auto findComponent = [&](const Guid& g) {
        Component* found = nullptr;
        walkEntityTree(root, [&](Entity* e) {
            Vector comps = e->getComponents();
            for (int i = 0; i < comps.size() && !found; ++i) {
                Component* c = objectAs<Component>(comps[i]);
                if (c && matches(c, g)) found = c;
            }
        });
        return found;
    };
    auto isRoot = [&](Entity* e) { return e->getPrefabObjectGuid() == rootGuid || e->getGuid() == rootGuid; };
    const bool keepRootPlace = prefabMode || asNewInstance;

    Vector list = m_overrides.copy();
    for (int i = 0; i < list.size(); ++i) {
        Object* o = list[i].getObject();
        if (objectAs<PrefabInstanceOverride>(o)) {
            LE_LOGT(LE_LOG_ERROR, kPrefabTag, "The current version does not currently support nested Prefab!");
        } else if (EntityOverride* ov = objectAs<EntityOverride>(o)) {
            if (ov->getEntityOverrideType() == ENTITY_OVERRIDE_MODIFY) {
                Entity* target = findEntity(ov->getOverrideObjectGuid());
                if (!target) continue;
                std::unordered_set<std::string> skipped;
                if (isRoot(target) && keepRootPlace) skipped.insert("name");
                applyProperties(target, ov->modifyProperties(), skipped);
            } else if (!skipAdds) {
                Entity* parent = findEntity(ov->getOverrideObjectGuid());
                Entity* added = ov->getAddEntity();
                if (!added) {
                    LE_LOGT(LE_LOG_ERROR, kPrefabTag, "AddEntity in EntityOverride can't be NULL!");
                    continue;
                }
                Entity* made = nullptr;
                if (prefabMode) {
                    CloneTable table;
                    made = objectAs<Entity>(added->cloneObject(&table));
                    if (!made) continue;
                    // The added tree now stands for the clones made into the prefab.
                    std::vector<Entity*> sources, copies;
                    walkEntityTree(added, [&](Entity* e) { sources.push_back(e); });
                    walkEntityTree(made, [&](Entity* e) { copies.push_back(e); });
                    for (size_t k = 0; k < sources.size() && k < copies.size(); ++k) {
                        sources[k]->setPrefab(prefab);
                        sources[k]->setPrefabObjectGuid(copies[k]->getGuid());
                        Vector sc = sources[k]->getComponents();
                        Vector cc = copies[k]->getComponents();
                        for (int j = 0; j < sc.size() && j < cc.size(); ++j) {
                            Component* s = objectAs<Component>(sc[j]);
                            Object* c = cc[j].getObject();
                            if (s && c) {
                                s->setPrefab(prefab);
                                s->setPrefabObjectGuid(c->getGuid());
                            }
                        }
                    }
                    prefab->addEntity(made);
                } else {
                    Scene* scene = root->getScene();
                    if (asNewInstance) {
                        made = scene ? scene->instantiateEntityFrom(added) : nullptr;
                    } else {
                        made = added;
                        if (scene) scene->addEntity(added, -1);
                    }
                }
                if (made && parent && parent->getTransform() && made->getTransform())
                    parent->getTransform()->addTransform(made->getTransform());
            }
        } else if (ComponentOverride* ov = objectAs<ComponentOverride>(o)) {
            switch (ov->getComponentOverrideType()) {
                case COMPONENT_OVERRIDE_MODIFY: {
                    Component* target = findComponent(ov->getOverrideObjectGuid());
                    if (!target) break;
                    std::unordered_set<std::string> skipped;
                    Entity* owner = target->getEntity();
                    if (owner && isRoot(owner) && keepRootPlace) skipped = {"localOrientation", "localPosition", "localMatrix"};
                    applyProperties(target, ov->modifyProperties(), skipped);
                    break;
                }
                case COMPONENT_OVERRIDE_ADD: {
                    if (skipAdds) break;
                    Entity* target = findEntity(ov->getOverrideObjectGuid());
                    Component* add = ov->getAddComponent();
                    if (!target || !add) break;
                    Component* made = add->instantiate();
                    if (!made) break;
                    target->addComponent(made);
                    made->onAttachToEntity(target);
                    if (prefabMode) {
                        add->setPrefab(prefab);
                        add->setPrefabObjectGuid(made->getGuid());
                    }
                    break;
                }
                case COMPONENT_OVERRIDE_REMOVE: {
                    Component* target = findComponent(ov->getOverrideObjectGuid());
                    if (target && target->getEntity()) target->getEntity()->removeComponent(target);
                    break;
                }
            }
        }
    }
    linkTree(root, prefabMode ? nullptr : prefab);
}

bool PrefabInstance::updateOverrides() {
    Entity* root = m_rootEntity;
    if (!root) return false;
    Entity* parent = parentEntityOf(root);
    m_parentId = parent ? parent->getGuid() : Guid();
    m_overrides = Vector();
    Prefab* prefab = root->getPrefab();
    Entity* prefabRoot = prefab ? prefab->getRootEntity() : nullptr;
    const std::unordered_set<std::string> ignored;
    RTTI* entityRecord = Entity::getRTTIStatic();

    auto findPrefabEntity = [&](const Guid& g) {
        Entity* found = nullptr;
        walkEntityTree(prefabRoot, [&](Entity* e) {
            if (!found && e->getGuid() == g) found = e;
        });
        return found;
    };

    walkEntityTree(root, [&](Entity* e) {
        if (e->getPrefabObjectGuid().isZero()) {
            Entity* p = parentEntityOf(e);
            if (p && !p->getPrefabObjectGuid().isZero()) {
                EntityOverride* ov = lustrin_create_object<EntityOverride>();
                if (!ov) return;
                ov->setEntityOverrideType(ENTITY_OVERRIDE_ADD);
                ov->setOverrideObjectGuid(p->getPrefabObjectGuid());
                ov->setAddEntity(e);
                addOverride(ov);
            }
            return;
        }
        Entity* pe = findPrefabEntity(e->getPrefabObjectGuid());
        if (!pe) return;
        Map changed;
        for (Property* prop : entityRecord->getPropertiesRecursive()) {
            if (!comparable(prop)) continue;
            if (prop->getName() != "components") {
                Variant mine = prop->get(e);
                if (!IsEqualRecursive(mine, prop->get(pe), ignored)) changed.set(Variant(prop->getName()), mine);
                continue;
            }
            Vector mineList = e->getComponents();
            Vector theirs = pe->getComponents();
            std::vector<bool> matched(size_t(theirs.size()), false);
            int matchedCount = 0;
            for (int i = 0; i < mineList.size(); ++i) {
                Component* c = objectAs<Component>(mineList[i]);
                if (!c) continue;
                int found = -1;
                for (int j = 0; j < theirs.size() && found < 0; ++j) {
                    Object* pc = theirs[j].getObject();
                    if (!matched[size_t(j)] && pc && pc->getGuid() == c->getPrefabObjectGuid()) found = j;
                }
                if (found < 0) {
                    ComponentOverride* ov = lustrin_create_object<ComponentOverride>();
                    if (!ov) continue;
                    ov->setComponentOverrideType(COMPONENT_OVERRIDE_ADD);
                    ov->setOverrideObjectGuid(e->getPrefabObjectGuid());
                    ov->setAddComponent(c);
                    addOverride(ov);
                    continue;
                }
                matched[size_t(found)] = true;
                ++matchedCount;
                Object* pc = theirs[found].getObject();
                Map diff;
                for (Property* cp : c->getRTTI()->getPropertiesRecursive()) {
                    if (!comparable(cp)) continue;
                    Variant v = cp->get(c);
                    if (!IsEqualRecursive(v, cp->get(pc), ignored)) diff.set(Variant(cp->getName()), v);
                }
                if (!diff.empty()) {
                    ComponentOverride* ov = lustrin_create_object<ComponentOverride>();
                    if (!ov) continue;
                    ov->setOverrideObjectGuid(pc->getGuid());
                    ov->modifyProperties() = diff;
                    addOverride(ov);
                }
            }
            if (matchedCount < theirs.size()) {
                for (int j = 0; j < theirs.size(); ++j) {
                    Object* pc = theirs[j].getObject();
                    if (matched[size_t(j)] || !pc) continue;
                    ComponentOverride* ov = lustrin_create_object<ComponentOverride>();
                    if (!ov) continue;
                    ov->setComponentOverrideType(COMPONENT_OVERRIDE_REMOVE);
                    ov->setOverrideObjectGuid(pc->getGuid());
                    addOverride(ov);
                }
            }
        }
        if (!changed.empty()) {
            EntityOverride* ov = lustrin_create_object<EntityOverride>();
            if (!ov) return;
            ov->setOverrideObjectGuid(e->getPrefabObjectGuid());
            ov->modifyProperties() = changed;
            addOverride(ov);
        }
    });
    return true;
}

}  // namespace LustrinEngine
