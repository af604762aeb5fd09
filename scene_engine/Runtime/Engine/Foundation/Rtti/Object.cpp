#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ProxyBase.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"

namespace LustrinEngine {

namespace {

// The current instance's object manager, without the no-instance log line.
ObjectManager* currentObjectManager() {
    QuorerManager* m = QuorerManager::instance();
    Quorer* q = m ? m->getThreadQuorer() : nullptr;
    return q ? q->getObjectManager() : nullptr;
}

}  // namespace

// The root class record: not instantiable, no pool.
class AObjectRTTI : public RTTIType<Object, Object, AObjectRTTI> {
public:
    AObjectRTTI() : RTTIType(Name("AObject"), Name("Object")) { m_kind = RTTI_KIND_CLASS; }
    Variant createInstance() override { return Variant(); }
    void bind() override {
        Method::bind(Method::sig("isInstanceOf", "name"), &Object::isInstanceOf);
        Property::bind("name", &Object::getName, &Object::setName, 7);
        Property::bind("guid", &Object::getGuid, &Object::setGuid, 3);
        Property::bind("assetMgr", &Object::getAssetManager, &Object::setAssetManager, 2);
        Method::bind(Method::sig("onLoadEnd"), &Object::onLoadEnd);
    }
};

class LTGListenerTypeRTTI : public RTTIType<LTGListenerType, LTGListenerType, LTGListenerTypeRTTI> {
public:
    LTGListenerTypeRTTI() : RTTIType(Name("LTGListenerType"), Name("LustrinEngine::LTGListenerType")) {
        m_kind = RTTI_KIND_ENUM;
    }
    Variant createInstance() override { return Variant(); }
    void bind() override { addEnum("ALWAYS_INVOKE_TYPE", ALWAYS_INVOKE_TYPE); }
};

RTTI* _RTTIOf(const LTGListenerType*) { return LTGListenerTypeRTTI::instance("LTGListenerType"); }

RTTI* Object::getRTTIStatic() { return AObjectRTTI::instance("AObject"); }
RTTI* Object::getRTTI() const { return getRTTIStatic(); }
void* Object::operator new(size_t size) { return ::operator new(size); }
void Object::operator delete(void* p) { pooledObjectDelete(getRTTIStatic(), p); }

Object::Object(bool) {}

Object::~Object() {
    // Proxies a script still holds fall back to values of their own.
    while (m_proxies) {
        ProxyBase* p = m_proxies;
        m_proxies = p->m_nextProxy;
        p->m_nextProxy = nullptr;
        p->m_proxyOwner = nullptr;
        p->detachOwner();
    }
    ObjectManager* m = m_manager.get();
    bool active = m && m->isActive();
    if (active && m_instanceId != 0) m->removeObject(this);
    if (m_listeners) {
        if (active) m->clearListeners(m_listeners);
        delete m_listeners;
        m_listeners = nullptr;
    }
}

void Object::setObjectManager(ObjectManager* manager) {
    if (!m_manager) m_manager = manager;
}

std::string Object::toString() const {
    RTTI* r = getRTTI();
    return r ? r->getName().str() : std::string();
}

std::function<void(const Variant&)> Object::getObjectPropertySetter(const Name&) const { return {}; }
std::function<const Variant&()> Object::getObjectPropertyGetter(const Name&) const { return {}; }

void Object::onLoadBegin() { m_loadState = LOAD_STATE_LOADING; }
void Object::onLoadEnd() { m_loadState = LOAD_STATE_LOADED; }

bool Object::isInstanceOf(const Name& className) const {
    RTTI* r = RTTI::getRTTI(className);
    return r && isInstanceOfRTTI(r);
}

bool Object::isInstanceOfRTTI(const RTTI* record) const {
    if (!record) return false;
    RTTI* own = getRTTI();
    return own && (own == record || own->isDerivedFrom(record));
}

bool Object::isLocal() const {
    RTTI* r = getRTTI();
    return r && r->isLocal();
}

bool Object::isExternal() const {
    RTTI* r = getRTTI();
    return r && r->isExternal();
}

void Object::setGuid(const Guid& guid) {
    if (guid == m_guid) return;
    ObjectManager* m = m_manager ? m_manager.get() : currentObjectManager();
    if (!m || !m->isActive()) {
        m_guid = guid;
        return;
    }
    m->removeObject(this);
    m_guid = guid;
    m->insertObject(this);
}

int Object::getLocalId(AssetManager* manager) const {
    ObjectManager* m = m_manager ? m_manager.get() : currentObjectManager();
    return m ? m->getObjectLocalId(this, manager) : 0;
}

int Object::getFileIndex(AssetManager* manager) const {
    ObjectManager* m = m_manager ? m_manager.get() : currentObjectManager();
    return m ? m->getObjectFileIndex(this, manager) : 0;
}

Name Object::getPath(AssetManager* manager) const {
    ObjectManager* m = m_manager ? m_manager.get() : currentObjectManager();
    return m ? m->getObjectPath(this, manager) : Name("");
}

void Object::reset() {
    RTTI* r = getRTTI();
    if (!r) return;
    for (Property* p : r->getPropertiesRecursive()) p->reset(this);
}

ObjectManager* Object::listenerManager() {
    if (!m_manager) m_manager = currentObjectManager();
    return m_manager.get();
}

bool Object::addListener(int eventId, ListenerCallback callback, void* userData) {
    ObjectManager* m = listenerManager();
    return m && m->addListener(m_listeners, eventId, callback, userData);
}

void Object::removeListener(int eventId, ListenerCallback callback, void* userData) {
    if (!m_listeners || !m_manager) return;
    m_manager->removeListener(m_listeners, eventId, callback, userData);
}

bool Object::hasListener(int eventId) const {
    if (!m_listeners) return false;
    auto it = m_listeners->find(eventId);
    return it != m_listeners->end() && !it->second.empty();
}

bool Object::hasListener(int eventId, ListenerCallback callback, void* userData) const {
    return ObjectManager::hasListener(m_listeners, eventId, callback, userData);
}

void Object::invokeListener(int eventId, void* sender) {
    if (!m_listeners) return;
    ObjectManager::invokeListener(m_listeners, sender ? sender : this, eventId);
}

Object* Object::cloneObject(CloneTable* table) {
    if (isLocal() && isExternal()) return this;
    if (m_instanceId != 0 && table) {
        auto it = table->find(m_instanceId);
        if (it != table->end()) return it->second;
    }
    ObjectManager* m = currentObjectManager();
    RTTI* r = getRTTI();
    Object* copy = (m && r) ? m->createObject(r->getName(), 0) : nullptr;
    if (!copy) return nullptr;
    if (m_instanceId != 0 && table) (*table)[m_instanceId] = copy;
    return cloneInto(copy, table, true);
}

Object* Object::_clone() {
    ObjectManager* m = currentObjectManager();
    RTTI* r = getRTTI();
    Object* copy = (m && r) ? m->createObject(r->getName(), 0) : nullptr;
    if (!copy) return nullptr;
    return cloneInto(copy, nullptr, false);
}

Object* Object::cloneInto(Object* copy, CloneTable* table, bool deep) {
    // Hold the copy while its setters run, so a setter that takes and drops a
    // reference cannot destroy it; hand it back with count 0 as created.
    copy->retain();
    copy->setAssetManager(m_assetManager);
    copy->onLoadBegin();
    for (Property* p : getRTTI()->getPropertiesRecursive()) {
        if (!p->hasFlag(PROPERTY_CLONED) || !p->getGetter() || !p->getSetter()) continue;
        Variant value = p->getGetter()->call(this);
        Variant cloned;
        if (deep) {
            if (ProxyBase* proxy = value.cast<ProxyBase>()) value = proxy->getVariant();
            if (Object* o = value.getObject())
                cloned = Variant(o->cloneObject(table));
            else
                cloned = value.cloneObject(table);
        } else {
            cloned = value.clone();
        }
        p->getSetter()->call(copy, cloned);
        if (p->hasFlag(PROPERTY_HANDOVER)) cloned.setNullptr();
    }
    copy->onLoadEnd();
    copy->reduce();
    return copy;
}

}  // namespace LustrinEngine
