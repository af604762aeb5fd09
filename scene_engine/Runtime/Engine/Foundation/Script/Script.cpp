#include "scene_engine/Runtime/Engine/Foundation/Script/Script.h"

#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/ScriptManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Component.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(ScriptMethodInfo, Object, "ScriptMethodInfo", "LustrinEngine::ScriptMethodInfo")
LTG_CLASS_RTTI(Script, Object, "Script", "LustrinEngine::Script",
               Property::bind("scene", &Script::getScene, &Script::setScene, 26);
               Method::bind(Method::sig("addEventType", "type"), &Script::addEventType);
               Method::bind(Method::sig("removeEventType", "type"), &Script::removeEventType);
               Method::bind(Method::sig("addAllEventType", "type"), &Script::addAllEventType);
               Method::bind(Method::sig("clearAllEventType", "type"), &Script::clearAllEventType);
               Method::bind(Method::sig("addScriptListener", "object", "listenerType", "funcName", "scriptUserData"),
                            &Script::addScriptListener, Variant(-1), Variant(Name("onListener")), Variant(nullptr));
               Method::bind(Method::sig("removeScriptListener", "object", "listenerType", "funcName",
                                        "scriptUserData"),
                            &Script::removeScriptListener, Variant(-1), Variant(Name("onListener")),
                            Variant(nullptr));
               Method::bind(Method::sig("handleComponentName", "compName"), &Script::handleComponentName);
               Method::bind(Method::sig("handleNoComponent"), &Script::handleNoComponent);
               Method::bind(Method::sig("handleAllComponent"), &Script::handleAllComponent);)

namespace {

// Whether the object a record points at is still alive: by instance id when
// it has one, else by the manager's set of live objects.
bool targetAlive(ObjectManager* objects, const ScriptMethodInfo* info) {
    if (!objects || !info->target) return false;
    if (info->targetId != 0) return objects->idToPointer(info->targetId) == info->target;
    return objects->isLiveObject(info->target);
}

}  // namespace

void ScriptMethodInfo::onListener(void* record, void* sender, int eventId) {
    auto* info = static_cast<ScriptMethodInfo*>(record);
    if (!info || !info->script || info->funcName.getHash() == 0) return;
    ScriptManager* scripts = Quorer::currentScriptManager();
    if (!scripts) return;
    // The notifying "object" may be any pointer (a frame time, say): only a
    // live engine object is handed to the script.
    ObjectManager* objects = Quorer::currentObjectManager();
    Object* from = objects && objects->isLiveObject(sender) ? static_cast<Object*>(sender) : nullptr;
    scripts->call(info->script, info->funcName.c_str(), Variant(info->scriptUserData), Variant(from),
                  Variant(static_cast<long long>(eventId)));
}

Script::~Script() {
    ObjectManager* objects = Quorer::currentObjectManager();
    for (int i = 0; i < m_listeners.size(); ++i) {
        auto* info = static_cast<ScriptMethodInfo*>(m_listeners[i].getObject());
        if (!info) continue;
        info->script = nullptr;
        if (targetAlive(objects, info)) {
            info->target->removeListener(info->listenerType, &ScriptMethodInfo::onListener, info);
        }
    }
    m_listeners.clear();
}

void Script::addScriptListener(Object* object, int listenerType, const Name& funcName, Object* scriptUserData) {
    if (!object) {
        LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "addScriptListener: object null");
        return;
    }
    ObjectManager* objects = Quorer::currentObjectManager();
    Object* made = objects ? objects->createObject(Name("ScriptMethodInfo"), 0) : nullptr;
    if (!made) return;
    auto* info = static_cast<ScriptMethodInfo*>(made);
    info->funcName = funcName;
    info->scriptUserData = scriptUserData;
    info->script = this;
    info->listenerType = listenerType;
    info->target = object;
    info->targetId = object->getInstanceId();
    m_listeners.pushBack(Variant(info));
    object->addListener(listenerType, &ScriptMethodInfo::onListener, info);
}

void Script::removeScriptListener(Object* object, int listenerType, const Name& funcName, Object* scriptUserData) {
    if (!object) {
        LE_LOGT(LE_LOG_ERROR, LE_SCRIPT_TAG, "removeScriptListener: object null");
        return;
    }
    for (int i = m_listeners.size() - 1; i >= 0; --i) {
        auto* info = static_cast<ScriptMethodInfo*>(m_listeners[i].getObject());
        if (!info || info->target != object || !(info->funcName == funcName) ||
            info->scriptUserData != scriptUserData || info->listenerType != listenerType) {
            continue;
        }
        object->removeListener(listenerType, &ScriptMethodInfo::onListener, info);
        m_listeners.remove(i);
        return;
    }
}

void Script::handleComponentName(const Name& className) {
    if (!m_components) m_components.reset(new std::unordered_set<Name, NameHash>());
    m_components->insert(className);
}

void Script::handleNoComponent() {
    if (!m_components) m_components.reset(new std::unordered_set<Name, NameHash>());
    m_components->clear();
}

bool Script::shouldHandleComponent(const Component* component) const {
    if (!m_components) return true;
    RTTI* record = component ? component->getRTTI() : nullptr;
    return record && m_components->count(record->getName()) != 0;
}

void Script::init(const Map& properties) {
    ScriptManager* scripts = Quorer::currentScriptManager();
    if (!scripts) return;
    for (const Variant& key : properties.getKeys()) {
        const std::string text = key.toString();
        Variant value = properties.find(Variant(text));
        if (value.getType() == VT_MAP) {
            Map nested = static_cast<Map>(value);
            Variant file = nested.find(Variant("__scriptfile"));
            if (file.getType() == VT_STRING) {
                SharePtr<Script> child = scripts->load(file.toString());
                if (child.get() && child->isLoaded()) {
                    child->init(nested);
                    continue;
                }
            }
        }
        scripts->setParameter(this, text, value);
    }
}

}  // namespace LustrinEngine
