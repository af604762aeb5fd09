#include "scene_engine/Runtime/Engine/LustrinFramework/ScriptComponent.h"

#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/Script.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/ScriptManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Entity.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(ScriptComponent, BehaviorComponent, "ScriptComponent", "LustrinEngine::ScriptComponent",
               Property::bind("path", &ScriptComponent::m_path, 7);
               Property::bind("properties", &ScriptComponent::GetProperties, &ScriptComponent::SetProperties, 7);
               Property::bind("className", &ScriptComponent::getClassName, &ScriptComponent::setClassName, 7);
               Method::bind(Method::sig("getScript"), &ScriptComponent::getScript);)

ScriptComponent::~ScriptComponent() = default;

Variant ScriptComponent::callWith(const std::string& name, const std::vector<Variant>& args) {
    if (!m_script.get()) {
        auto command = std::make_shared<Command>();
        command->name = name;
        command->args = args;
        m_pending.push_back(command);
        return Variant();
    }
    ScriptManager* scripts = Quorer::currentScriptManager();
    if (!m_script->isLoaded() || !scripts) return Variant();
    return scripts->callWith(m_script.get(), name, args);
}

Variant ScriptComponent::call(const std::string& name) { return callWith(name, {}); }
Variant ScriptComponent::call(const std::string& name, const Variant& a1) { return callWith(name, {a1}); }
Variant ScriptComponent::call(const std::string& name, const Variant& a1, const Variant& a2) {
    return callWith(name, {a1, a2});
}
Variant ScriptComponent::call(const std::string& name, const Variant& a1, const Variant& a2, const Variant& a3) {
    return callWith(name, {a1, a2, a3});
}
Variant ScriptComponent::call(const std::string& name, const Variant& a1, const Variant& a2, const Variant& a3,
                              const Variant& a4) {
    return callWith(name, {a1, a2, a3, a4});
}
Variant ScriptComponent::call(const std::string& name, const Variant& a1, const Variant& a2, const Variant& a3,
                              const Variant& a4, const Variant& a5) {
    return callWith(name, {a1, a2, a3, a4, a5});
}

bool ScriptComponent::hasMethod(const std::string& name) {
    ScriptManager* scripts = Quorer::currentScriptManager();
    return m_script.get() && m_script->isLoaded() && scripts && scripts->hasMethod(m_script.get(), name);
}

void ScriptComponent::SetProperty(const std::string& name, const Variant& value) {
    ScriptManager* scripts = Quorer::currentScriptManager();
    if (m_script.get() && m_script->isLoaded() && scripts) scripts->setParameter(m_script.get(), name, value);
    m_properties.set(Variant(name), value);
}

void ScriptComponent::flush() {
    if (!m_script.get()) return;
    if (!m_script->isLoaded()) {
        LE_LOGT(LE_LOG_VERBOSE, LE_SCRIPT_TAG, "error:%s is not loaded.", m_script->getName().c_str());
        return;
    }
    ScriptManager* scripts = Quorer::currentScriptManager();
    // Replayed calls may queue nothing new (the instance exists), so a moved-out list is complete.
    std::deque<std::shared_ptr<Command>> pending;
    pending.swap(m_pending);
    if (!scripts) return;
    for (const auto& command : pending) scripts->callWith(m_script.get(), command->name, command->args);
}

void ScriptComponent::dropPendingEnable() {
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if ((*it)->name == "onEnable") {
            m_pending.erase(it);
            return;
        }
    }
}

const std::string& ScriptComponent::getClassName() {
    if (m_className.empty()) {
        const size_t slash = m_path.rfind('/');
        const size_t start = slash == std::string::npos ? 0 : slash + 1;
        const size_t dot = m_path.rfind('.');
        const size_t end = dot == std::string::npos || dot < start ? m_path.size() : dot;
        m_className = m_path.substr(start, end - start);
    }
    return m_className;
}

void ScriptComponent::setScript(Script* script) { m_script = script; }

void ScriptComponent::setEnable(bool enable) {
    if (isEnabled() == enable) return;
    Component::setEnable(enable);
    if (!m_script.get()) return;
    call(enable ? "onEnable" : "onDisable");
}

void ScriptComponent::onDestroy() {
    m_scriptStarted = false;
    if (m_script.get() && m_script->isLoaded()) call("onDestroy");
}

Object* ScriptComponent::cloneObject(CloneTable* table) {
    Object* made = Object::cloneObject(table);
    if (made && made->isInstanceOfRTTI(ScriptComponent::getRTTIStatic())) {
        loadScript(static_cast<ScriptComponent*>(made));
    }
    return made;
}

void ScriptComponent::loadScript(ScriptComponent* target) {
    Entity* entity = getEntity();
    if (!entity) {
        LE_LOGT(LE_LOG_ERROR, LE_GAME_TAG, "LEAssert_Return failed:%s, %s(%d)\n", "entity", __FILE__, __LINE__);
        return;
    }
    ScriptManager* scripts = Quorer::currentScriptManager();
    if (!scripts) {
        LE_LOGT(LE_LOG_ERROR, LE_GAME_TAG, "LEAssert_Return failed:%s, %s(%d)\n", "scriptManager", __FILE__,
                __LINE__);
        return;
    }
    Scene* scene = entity->getScene();
    if (!scene) return;
    AssetManager* assets = scene->getAssetManager();
    if (!assets) {
        LE_LOGT(LE_LOG_ERROR, LE_GAME_TAG, "LEAssert_Return failed:%s, %s(%d)\n", "assetManager", __FILE__,
                __LINE__);
        return;
    }
    const std::string full = assets->getFullPath(target->m_path);
    if (full.empty()) return;  // refused: the path leaves the package
    target->setScript(scripts->load(full).get());
    if (target->m_script.get()) target->m_script->init(target->m_properties);
}

}  // namespace LustrinEngine
