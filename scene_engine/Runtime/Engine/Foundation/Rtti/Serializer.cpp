// What both file forms share: number text, which values are written, how an
// object of a file position is obtained, and how read values are set.

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Serializer.h"

#include <cstdlib>
#include <locale>
#include <sstream>

#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Guid.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectPersistent.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ProxyBase.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Entity.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Transform.h"

namespace LustrinEngine {

const char* const kLTGSerializerYAMLClassKey = "__class";
const char* const kLTGSerializerYAMLSkipKey = "__skip";
const char* const kLTGSerializerYAMLOverrideTypeKey = "__overrideType";

namespace {

std::string numberText(double value, int precision) {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os.precision(precision);
    os << value;
    return os.str();
}

// A reflected property's value, or nil without the property or its getter.
Variant propertyValue(Object* object, const char* name) {
    RTTI* record = object ? object->getRTTI() : nullptr;
    Property* p = record ? record->getProperty(Name(name), true) : nullptr;
    return p && p->getGetter() ? p->getGetter()->call(object) : Variant();
}

bool emptyPrefabGuid(Object* object) { return static_cast<Guid>(propertyValue(object, "prefabObjectGuid")).isZero(); }

}  // namespace

std::string FloatToText(float value) { return numberText(double(value), 7); }
std::string DoubleToText(double value) { return numberText(value, 16); }

bool isSpecialString(const std::string& text) {
    if (text == "true" || text == "false") return true;
    return ToStdString(std::atof(text.c_str())) == text;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

bool IsProxyVariant(const Variant& value) { return value.cast<ProxyBase>() != nullptr; }

Variant ProxyToVariant(const Variant& value) {
    ProxyBase* proxy = value.cast<ProxyBase>();
    return proxy ? proxy->getVariant() : value;
}

bool Serializer::needToBeSerialized(const Variant& value, bool override) {
    if (value.isNil() || value.isNullptr()) return false;
    if (!value.isObject()) return true;
    return needToBeSerialized(value.getObject(), override);
}

bool Serializer::needToBeSerialized(Object* object, bool override) {
    if (!object) return true;
    RTTI* record = object->getRTTI();
    if (!record) return true;
    if (record->isLocal() && !object->isPersistent()) {
        LE_LOGE("%s is local but is not persistent !", record->getName().c_str());
        return false;
    }
    if (!record->getProperty(Name("prefab"), true) || object->isInstanceOf(Name("PrefabInstance"))) return true;
    Variant prefab = propertyValue(object, "prefab");
    if (!prefab.getObject()) return true;
    if (object->isInstanceOfRTTI(Entity::getRTTIStatic())) {
        auto* entity = static_cast<Entity*>(object);
        if (!entity->getPrefabObjectGuid().isZero()) return false;
        // The entity has no reflected transform: its hierarchy is read from the component.
        Transform* transform = entity->getTransform();
        Transform* parent = transform ? transform->getParentTransform() : nullptr;
        if (!parent) return false;
        Entity* parentEntity = parent->getEntity();
        return !parentEntity || parentEntity->getPrefabObjectGuid().isZero() || override;
    }
    if (object->isInstanceOf(Name("Component"))) return emptyPrefabGuid(object);
    return true;
}

bool Serializer::overrideFlagOf(Object* object) {
    return object && object->isInstanceOf(Name("EntityOverride")) &&
           propertyValue(object, "addEntity").getObject() != nullptr;
}

Object* Serializer::obtainObject(AssetManager* manager, RTTI* record, const SerializedObjectIdentifier& id,
                                 Object* into, bool& created, bool& live) {
    created = false;
    live = false;
    Quorer* q = Quorer::instance();
    ObjectManager* objects = q ? q->getObjectManager() : nullptr;
    if (!objects || !record) return nullptr;
    if (id.localId < 1) {
        if (into) return into;
        created = true;
        return objects->createObject(record->getName(), 0);
    }
    ObjectPersistent* persistent = manager ? manager->getObjectPersistent() : nullptr;
    if (!persistent) return nullptr;
    const int64_t instanceId = persistent->objIdToInstanceId(id);
    if (Object* existing = objects->idToPointer(instanceId)) {
        live = true;
        return existing;
    }
    if (into) {
        objects->changeInstanceId(into, instanceId);
        return into;
    }
    created = true;
    return objects->createObject(record->getName(), instanceId);
}

void Serializer::setProperty(Property* property, Object* object, Variant& value) {
    if (!property->getSetter()) return;
    property->getSetter()->call(object, value);
    if (property->hasFlag(PROPERTY_HANDOVER)) value.setNullptr();
}

Object* Serializer::loadReference(AssetManager* manager, const std::string& path, int localId, LoadContext* context) {
    return manager ? manager->SyncLoadCore(path, localId, nullptr, context) : nullptr;
}

}  // namespace LustrinEngine
