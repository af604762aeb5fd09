#include "scene_engine/Runtime/Engine/LustrinFramework/TweenSystem.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/Script.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/ScriptManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Event.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/ScriptSystem.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(TweenSystem, System, "TweenSystem", "LustrinEngine::TweenSystem", )
LTG_CLASS_RTTI(UserEventHandleSystem, System, "UserEventHandleSystem", "LustrinEngine::UserEventHandleSystem", )
LTG_CLASS_RTTI(TableComponent, Component, "TableComponent", "LustrinEngine::TableComponent",
               Property::bind("table", &TableComponent::getTable, &TableComponent::setTable, 7);
               Property::bind("type", &TableComponent::getType, &TableComponent::setType, 7);)

// ---- TweenSystem

TweenSystem::TweenSystem() : m_module(moduleText()) {}
TweenSystem::~TweenSystem() = default;

void TweenSystem::onStart() {
    ScriptManager* scripts = Quorer::currentScriptManager();
    if (!scripts) return;
    m_script = scripts->load("TweenSystem", m_module);
    if (!m_script.get()) return;
    scripts->register_tweenRef(getScene(), m_script->getRef());
    initTweenSystem(scripts, m_script.get());
}

void TweenSystem::initTweenSystem(ScriptManager* scripts, Script* script) {
    if (!scripts || !script) return;
    script->setScene(getScene());
    if (script->getLoadState() == SCRIPT_LOAD_FAILED) {
        reportScriptLoadError(getScene());
        return;
    }
    scripts->call(script, "onInit", Variant(script));
    scripts->call(script, "onStart", Variant(script));
}

void TweenSystem::onUpdate(double dt) {
    ScriptManager* scripts = Quorer::currentScriptManager();
    if (!scripts || !m_script.get() || !m_script->isLoaded()) return;
    scripts->call(m_script.get(), "onUpdate", Variant(m_script.get()), Variant(dt));
}

void TweenSystem::_removeFromScene() {
    ScriptManager* scripts = Quorer::currentScriptManager();
    if (!scripts) return;
    if (m_script.get() && m_script->isLoaded()) scripts->unLoad(m_script.get());
    m_script = nullptr;
    scripts->removeTweenRef(getScene());
}

// ---- UserEventHandleSystem

namespace {

struct TipsListener {
    std::mutex lock;
    int type = 0;
    UserEventHandleSystem::TipsCommandCallback callback = nullptr;
};

TipsListener& tipsListener() {
    static TipsListener listener;
    return listener;
}

}  // namespace

void UserEventHandleSystem::setTipsCommandListener(int type, TipsCommandCallback callback) {
    TipsListener& l = tipsListener();
    std::lock_guard<std::mutex> hold(l.lock);
    l.type = type;
    l.callback = callback;
}

void UserEventHandleSystem::onEvent(Event* event) {
    if (!event) return;
    TipsCommandCallback callback = nullptr;
    {
        TipsListener& l = tipsListener();
        std::lock_guard<std::mutex> hold(l.lock);
        if (!l.callback || event->getType() != l.type) return;
        callback = l.callback;
    }
    Vector args = event->getArgs();
    const std::string first = args.size() > 0 ? args[0].toString() : std::string();
    const std::string second = args.size() > 1 ? args[1].toString() : std::string();
    callback(first.c_str(), second.c_str());
}

// ---- TableComponent

void TableComponent::setTable(const Map& table) {
    // Replaces the content, so that holders of the table see the new one.
    m_table.clear();
    for (const Variant& key : table.getKeys()) m_table.set(key, table.find(key));
}

}  // namespace LustrinEngine
