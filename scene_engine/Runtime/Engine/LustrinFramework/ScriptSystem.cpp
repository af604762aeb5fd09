#include "scene_engine/Runtime/Engine/LustrinFramework/ScriptSystem.h"

#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/Foundation/JSONUtil.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/Script.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/ScriptManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Event.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/ScriptComponent.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(ScriptSystem, System, "ScriptSystem", "LustrinEngine::ScriptSystem")

namespace {

ScriptComponent* scriptAt(const Vector& list, int i) { return static_cast<ScriptComponent*>(list[i].getObject()); }

bool loaded(const SharePtr<Script>& s) { return s.get() && s->isLoaded(); }
bool loaded(ScriptComponent* c) { return c && c->getScript() && c->getScript()->isLoaded(); }

const char* const kNoAssetManager = "ScriptSystem::onStart() assetManager is null";

}  // namespace

ScriptSystem::~ScriptSystem() { removeSceneListeners(); }

void ScriptSystem::removeSceneListeners() {
    if (!m_listenedScene) return;
    m_listenedScene->removeListener(SCENE_EVENT_STARTED, &ScriptSystem::onAllSystemsStartedCallback, this);
    m_listenedScene->removeListener(SCENE_EVENT_UPDATED, &ScriptSystem::onLateUpdateCallback, this);
    m_listenedScene = nullptr;
}

void ScriptSystem::onAllSystemsStartedCallback(void* context, void*, int) {
    static_cast<ScriptSystem*>(context)->onLateStart();
}

void ScriptSystem::onLateUpdateCallback(void* context, void* data, int) {
    static_cast<ScriptSystem*>(context)->onLateUpdate(data ? *static_cast<double*>(data) : 0.0);
}

void ScriptSystem::onStart() {
    Scene* scene = getScene();
    if (!scene) return;
    removeSceneListeners();
    scene->addListener(SCENE_EVENT_STARTED, &ScriptSystem::onAllSystemsStartedCallback, this);
    scene->addListener(SCENE_EVENT_UPDATED, &ScriptSystem::onLateUpdateCallback, this);
    m_listenedScene = scene;
    AssetManager* assets = scene->getAssetManager();
    if (!assets) {
        LE_LOGE("%s", kNoAssetManager);
        return;
    }
    // Through the package's confinement, like every other package file.
    const std::string file = assets->getFullPath("scriptorder.json");
    if (file.empty()) return;
    for (const auto& member : JSONUtil::readJSON(file)) m_order[member.first] = static_cast<int>(member.second);
}

void ScriptSystem::onLateStart() {
    Scene* scene = getScene();
    ScriptManager* scripts = Quorer::currentScriptManager();
    AssetManager* assets = scene ? scene->getAssetManager() : nullptr;
    if (!assets) {
        LE_LOGE("%s", kNoAssetManager);
        return;
    }
    if (!scripts) return;
    scripts->setPackagePath(assets->getRootDir());
    for (const std::string& path : scene->getScriptSystemPaths().items()) {
        if (path.empty()) continue;
        const std::string full = assets->getFullPath(path);
        m_scriptSystems.push_back(full.empty() ? SharePtr<Script>() : scripts->load(full));
    }
    for (const auto& entry : scene->getScriptSystemSources()) {
        m_scriptSystems.push_back(scripts->load(entry.first, entry.second));
    }
    if (!m_order.empty()) {
        updateScriptOrder();
        m_orderDirty = false;
    }
    Vector components = m_components.copy();
    for (int i = 0; i < components.size(); ++i) {
        ScriptComponent* c = scriptAt(components, i);
        if (!c->getScript()) initScriptComponent(c);
        startScriptComponent(c);
    }
    std::vector<SharePtr<Script>> systems = m_scriptSystems;
    for (const SharePtr<Script>& s : systems) initScriptSystem(scripts, s);
    m_lateStarted = true;
    m_earlyComponents.clear();
}

void ScriptSystem::reportLoadError() { reportScriptLoadError(getScene()); }

void reportScriptLoadError(Scene* scene) {
    if (!scene || scene->getLoadErrorCode() < 0) return;
    scene->setLoadErrorCode(SCRIPT_LOAD_ERROR);
    scene->sendMessage(SCRIPT_LOAD_ERROR_MESSAGE, SCRIPT_LOAD_ERROR, 0, scene->getPath());
}

void ScriptSystem::initScriptComponent(ScriptComponent* component) {
    if (!component || component->getPath().empty()) return;
    ScriptManager* scripts = Quorer::currentScriptManager();
    Scene* scene = getScene();
    AssetManager* assets = component->getAssetManager();
    if (!assets && scene) assets = scene->getAssetManager();
    if (!scripts || !assets) return;
    const std::string full = assets->getFullPath(component->getPath());
    if (full.empty()) return;  // refused: the path leaves the package
    component->setScript(scripts->load(full).get());
    Script* script = component->getScript();
    if (!script) return;
    if (script->getLoadState() == SCRIPT_LOAD_FAILED) {
        reportLoadError();
        return;
    }
    if (!m_order.empty()) m_orderDirty = true;
    script->init(component->GetProperties());
    clearCacheForDisabledScripts(component);
}

void ScriptSystem::clearCacheForDisabledScripts(ScriptComponent* component) {
    if (!component->isScriptStarted()) component->dropPendingEnable();
}

void componentStart(ScriptComponent* component, ScriptManager*) {
    if (component->isScriptStarted()) return;
    component->call("onStart", Variant(component));
    component->setScriptStarted(true);
    component->flush();
}

void ScriptSystem::startScriptComponent(ScriptComponent* component) {
    if (!component->getScript() || !component->isEnabled() || !loaded(component)) return;
    component->call("onEnable", Variant(component));
    componentStart(component, Quorer::currentScriptManager());
}

void ScriptSystem::initScriptSystem(ScriptManager* scripts, const SharePtr<Script>& script) {
    if (!script.get() || !scripts) return;
    script->setScene(getScene());
    if (script->getLoadState() == SCRIPT_LOAD_FAILED) {
        reportLoadError();
        return;
    }
    Variant self(script.get());
    scripts->call(script.get(), "onInit", self);
    Vector early = m_earlyComponents.copy();
    for (int i = 0; i < early.size(); ++i) {
        Component* c = static_cast<Component*>(early[i].getObject());
        if (script->shouldHandleComponent(c)) scripts->call(script.get(), "onComponentAdded", self, Variant(c));
    }
    scripts->call(script.get(), "onStart", self);
}

void ScriptSystem::updateScriptOrder() {
    Vector components = m_components.copy();
    for (int i = 0; i < components.size(); ++i) {
        ScriptComponent* c = scriptAt(components, i);
        if (!c->getScript()) initScriptComponent(c);
    }
    // Insertion sort: an element moves left only past strictly greater
    // numbers, so equal numbers keep their order.
    std::vector<Variant>& items = m_components.items();
    auto number = [this](const Variant& v) {
        ScriptComponent* c = static_cast<ScriptComponent*>(v.getObject());
        return m_order.emplace(c->getPath(), 0).first->second;
    };
    for (size_t i = 1; i < items.size(); ++i) {
        Variant moving = items[i];
        const int n = number(moving);
        size_t j = i;
        while (j > 0 && number(items[j - 1]) > n) {
            items[j] = items[j - 1];
            --j;
        }
        items[j] = moving;
    }
}

std::vector<std::string> ScriptSystem::getScriptComponentsOrder() const {
    std::vector<std::string> out;
    for (int i = 0; i < m_components.size(); ++i) out.push_back(scriptAt(m_components, i)->getPath());
    return out;
}

void ScriptSystem::onUpdate(double dt) {
    ScriptManager* scripts = Quorer::currentScriptManager();
    if (!scripts) return;
    std::vector<SharePtr<Script>> systems = m_scriptSystems;
    for (const SharePtr<Script>& s : systems) {
        if (loaded(s)) scripts->call(s.get(), "onUpdate", Variant(s.get()), Variant(dt));
    }
    if (m_orderDirty) {
        updateScriptOrder();
        m_orderDirty = false;
    }
    // Copies: a script may add or remove components, entities or events.
    Vector components = m_components.copy();
    Vector events = m_queuedEvents.copy();
    m_queuedEvents.clear();
    for (int i = 0; i < components.size(); ++i) {
        ScriptComponent* c = scriptAt(components, i);
        if (!c->isInheritedEnabled()) continue;
        if (!c->getScript()) {
            initScriptComponent(c);
            startScriptComponent(c);
        }
        if (!loaded(c)) continue;
        for (int k = 0; k < events.size(); ++k) c->call("onEvent", Variant(c), events[k]);
        componentStart(c, scripts);
        c->call("onUpdate", Variant(c), Variant(dt));
    }
}

void ScriptSystem::onEvent(Event* event) {
    ScriptManager* scripts = Quorer::currentScriptManager();
    if (!scripts || !event) return;
    std::vector<SharePtr<Script>> systems = m_scriptSystems;
    for (const SharePtr<Script>& s : systems) {
        if (loaded(s) && s->shouldProcessEvent(event)) {
            scripts->call(s.get(), "onEvent", Variant(s.get()), Variant(event));
        }
    }
    bool taken = false;
    Vector components = m_components.copy();
    for (int i = 0; i < components.size(); ++i) {
        ScriptComponent* c = scriptAt(components, i);
        if (!loaded(c) || !c->getScript()->shouldProcessEvent(event)) continue;
        c->call("onEvent", Variant(c), Variant(event));
        taken = true;
    }
    if (!taken) m_queuedEvents.pushBack(Variant(event));
}

void ScriptSystem::onLateUpdate(double dt) {
    ScriptManager* scripts = Quorer::currentScriptManager();
    if (!scripts) return;
    std::vector<SharePtr<Script>> systems = m_scriptSystems;
    for (const SharePtr<Script>& s : systems) {
        if (loaded(s)) scripts->call(s.get(), "onLateUpdate", Variant(s.get()), Variant(dt));
    }
    Vector components = m_components.copy();
    for (int i = 0; i < components.size(); ++i) {
        ScriptComponent* c = scriptAt(components, i);
        if (c->isInheritedEnabled() && loaded(c)) c->call("onLateUpdate", Variant(c), Variant(dt));
    }
}

void ScriptSystem::onNotifyComponentAdded(Component* component) {
    if (!component) return;
    if (!m_lateStarted) m_earlyComponents.pushBack(Variant(component));
    ScriptManager* scripts = Quorer::currentScriptManager();
    std::vector<SharePtr<Script>> systems = m_scriptSystems;
    for (const SharePtr<Script>& s : systems) {
        if (scripts && loaded(s) && s->shouldHandleComponent(component)) {
            scripts->call(s.get(), "onComponentAdded", Variant(s.get()), Variant(component));
        }
    }
    if (component->isInstanceOfRTTI(ScriptComponent::getRTTIStatic())) m_components.pushBack(Variant(component));
}

void ScriptSystem::onNotifyComponentRemoved(Component* component) {
    if (!component) return;
    SharePtr<Component> keep(component);
    ScriptManager* scripts = Quorer::currentScriptManager();
    std::vector<SharePtr<Script>> systems = m_scriptSystems;
    for (const SharePtr<Script>& s : systems) {
        if (scripts && loaded(s) && s->shouldHandleComponent(component)) {
            scripts->call(s.get(), "onComponentRemoved", Variant(s.get()), Variant(component));
        }
    }
    m_earlyComponents.erase(Variant(component));
    if (!component->isInstanceOfRTTI(ScriptComponent::getRTTIStatic())) return;
    auto* c = static_cast<ScriptComponent*>(component);
    if (c->getScript()) {
        if (scripts) scripts->unLoad(c->getScript());
        c->setScript(nullptr);
    }
    m_components.erase(Variant(component));
}

void ScriptSystem::systemUpdateCall(const std::string& name, const Vector& args) {
    if (args.size() > 4) return;
    ScriptManager* scripts = Quorer::currentScriptManager();
    if (!scripts) return;
    std::vector<SharePtr<Script>> systems = m_scriptSystems;
    for (const SharePtr<Script>& s : systems) {
        if (!loaded(s)) continue;
        std::vector<Variant> call{Variant(s.get())};
        for (int i = 0; i < args.size(); ++i) call.push_back(args[i]);
        scripts->callWith(s.get(), name, call);
    }
    Vector components = m_components.copy();
    for (int i = 0; i < components.size(); ++i) {
        ScriptComponent* c = scriptAt(components, i);
        if (!c->isInheritedEnabled()) continue;
        if (!c->getScript()) {
            initScriptComponent(c);
            startScriptComponent(c);
            if (!c->getScript()) continue;
        }
        if (!loaded(c)) continue;
        std::vector<Variant> call{Variant(c)};
        for (int k = 0; k < args.size(); ++k) call.push_back(args[k]);
        c->callWith(name, call);
    }
}

void ScriptSystem::_removeFromScene() {
    ScriptManager* scripts = Quorer::currentScriptManager();
    std::vector<SharePtr<Script>> systems;
    systems.swap(m_scriptSystems);
    for (const SharePtr<Script>& s : systems) {
        if (!loaded(s) || !scripts) continue;
        scripts->call(s.get(), "onDestroy");
        scripts->unLoad(s.get());
    }
    removeSceneListeners();
}

}  // namespace LustrinEngine
