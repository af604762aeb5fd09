#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"

#include "foundation/log/LELogSystem.h"
#include "graphics_device/LUSL/KeywordProgramManager.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/EngineEnums.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/NotificationCenter.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/ScriptManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/BufferManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Entity.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/EventSystem.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/PipelineManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Prefab.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/PrefabLoader.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererSystem.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/System.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/TextureManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Transform.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(Scene, Object, "Scene", "LustrinEngine::Scene",
               // A scene file stores the scene as its own document, referenced by others.
               m_local = true;
               m_external = true;
               Property::bind("calibrateVer", &Scene::m_calibrateVer, 7);
               Property::bind("entities", &Scene::getEntities, &Scene::setEntities, 7);
               Property::bind("visible", &Scene::m_visible, 7);
               Property::bind("config", &Scene::m_config, 7);
               Property::bind("msaa", &Scene::m_msaa, 7);
               Property::bind("scriptSystems", &Scene::m_scriptSystems, 5);
               Property::bind("disabledSystems", &Scene::m_disabledSystems, 5);
               Property::bind("enableMultiTouch", &Scene::m_enableMultiTouch, 7);
               Property::bind("enableLightMultiPass", &Scene::m_enableLightMultiPass, 7);
               Property::bind("pixelLightCount", &Scene::m_pixelLightCount, 7);
               Property::bind("prefabInstanceConfig", &Scene::getPrefabInstanceConfig, &Scene::setPrefabInstanceConfig, 7);
               Method::bind(Method::sig("addInstantiatedPrefab", "prefab"), &Scene::addInstantiatedPrefab);
               Method::bind(Method::sig("addInstantiatedPrefabToEntity", "prefab", "entity"),
                            &Scene::addInstantiatedPrefabToEntity);
               Method::bind(Method::sig("createEntity", "name"), &Scene::createEntityBy);
               Method::bind(Method::sig("removeEntity", "entity"), &Scene::removeEntity);
               Method::bind(Method::sig("removeAllEntity"), &Scene::removeAllEntity);
               Method::bind(Method::sig("getInputTexture", "inputType"), &Scene::getInputTexture);
               Method::bind(Method::sig("commitCommandBuffer", "buffer"), &Scene::commitCommandBuffer);
               Method::bind(Method::sig("cloneEntityFrom", "srcEntity"), &Scene::cloneEntityFrom);
               Method::bind(Method::sig("findEntityBy", "name", "root"), &Scene::findEntityBy);
               Method::bind(Method::sig("findEntitiesByName", "name", "root"), &Scene::findEntitiesByName);
               Method::bind(Method::sig("getSystem", "type"), &Scene::getSystemBy);
               Method::bind(Method::sig("postEvent", "event"), &Scene::postEvent);
               Method::bind(Method::sig("sendEvent", "event"), &Scene::sendEvent);
               Method::bind(Method::sig("sendMessage", "unMsgID", "arg1", "arg2", "arg3"), &Scene::sendMessage);
               Method::bind(Method::sig("postMessage", "unMsgID", "arg1", "arg2", "arg3"), &Scene::postMessage);
               Method::bind(Method::sig("removeAllSystems"), &Scene::removeAllSystems);
               Method::bind(Method::sig("addSystem", "sysName"), &Scene::addSystem);)

namespace {

System* systemAt(const Vector& list, int i) { return static_cast<System*>(list[i].getObject()); }
Entity* entityAt(const Vector& list, int i) { return static_cast<Entity*>(list[i].getObject()); }

}  // namespace

const std::vector<std::string>& Scene::headSystemNames() {
    static const std::vector<std::string> names = {
        "ScriptSystem",  "EventSystem",      "TransformSystem", "BehaviorSystem",   "NodeExclusionSystem",
        "EffectNodeSystem", "CameraSystem",  "TweenSystem",     "FaceCaptureSystem", "AnimSeqSystem",
        "AnimatorSystem", "GifAnimSeqSystem", "InputSystem",    "Physics3DSystem",  "AudioSystem",
        "BuiltinObjectSystem", "ARRendererSystem"};
    return names;
}

const std::vector<std::string>& Scene::tailSystemNames() {
    static const std::vector<std::string> names = {
        "Sprite2DRendererSystem", "MeshRendererSystem", "MorpherSystem", "ParticleRendererSystem",
        "VFXRendererSystem",      "SeqMeshRendererSystem", "SkinMeshRendererSystem", "LightSystem",
        "ShadowMapSystem",        "SDFTextSystem",      "Text3DSystem",  "BrushSystem",
        "LookAtSystem",           "RenderSystem",       "UserEventHandleSystem"};
    return names;
}

Scene::Scene() : Scene(std::vector<std::string>()) {}

Scene::Scene(const std::vector<std::string>& extraSystemNames) {
    std::vector<std::string> names = headSystemNames();
    names.insert(names.end(), extraSystemNames.begin(), extraSystemNames.end());
    names.insert(names.end(), tailSystemNames().begin(), tailSystemNames().end());
    setSystemList(names);
}

RenderTexture* Scene::getOutputRenderTexture() const { return m_outputRenderTexture.get(); }
void Scene::setOutputRenderTexture(RenderTexture* texture) { m_outputRenderTexture = texture; }

Scene::~Scene() {
    Quorer* owner = Quorer::instance();
    if (PrefabManager* prefabs = owner ? owner->getPrefabManager() : nullptr) {
        if (m_assetManagerRef.get()) {
            prefabs->removeAssetManager(m_assetManagerRef->getRootDir());
            prefabs->removePackageRoot(m_assetManagerRef->getRootDir());
        }
    }
    removeAllEntity();
    removeAllSystems();
    Quorer* q = Quorer::instance();
    if (q && q->isUnifiedShader() && q->getCurrentKeywordProgramManager() == m_keywordProgramManager.get()) {
        q->setCurrentKeywordProgramManager(nullptr);
    }
    if (ScriptManager* scripts = q ? q->getScriptManager() : nullptr) {
        scripts->clear();
        scripts->garbageCollect();
    }
}

void Scene::removeScriptSystemPath(const std::string& path) {
    std::vector<std::string>& items = m_scriptSystems.items();
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (*it == path) {
            items.erase(it);
            return;
        }
    }
}

void Scene::setAssetManager(AssetManager* manager) {
    if (manager == m_assetManagerRef.get()) return;
    // The scene's package root is where scripts may load prefabs from.
    Quorer* owner = Quorer::instance();
    PrefabManager* prefabs = owner ? owner->getPrefabManager() : nullptr;
    if (prefabs && m_assetManagerRef.get()) prefabs->removePackageRoot(m_assetManagerRef->getRootDir());
    Object::setAssetManager(manager);
    m_assetManagerRef = manager;
    if (prefabs && manager) prefabs->addPackageRoot(manager->getRootDir());
}

// Systems.

void Scene::setSystemList(const std::vector<std::string>& names) {
    removeAllSystems();
    for (const std::string& n : names) addSystem(Name(n));
}

std::vector<std::string> Scene::getSystemList() const {
    std::vector<std::string> out;
    for (int i = 0; i < m_systems.size(); ++i) {
        System* s = systemAt(m_systems, i);
        if (s && s->getRTTI()) out.push_back(s->getRTTI()->getName().c_str());
    }
    return out;
}

void Scene::addSystem(const Name& name) {
    for (int i = 0; i < m_systems.size(); ++i) {
        System* s = systemAt(m_systems, i);
        if (s && s->getRTTI() && s->getRTTI()->getName() == name) return;
    }
    _addSystem(name);
}

void Scene::_addSystem(const Name& name) {
    RTTI* record = RTTI::getRTTI(name);
    if (!record || !record->isDerivedFrom(System::getRTTIStatic())) return;
    ObjectManager* objects = Quorer::currentObjectManager();
    Object* made = objects ? objects->createObject(name, 0) : nullptr;
    if (made) _addSystem(static_cast<System*>(made));
}

void Scene::_addSystem(System* system) {
    if (!system) return;
    system->setScene(this);
    m_systems.pushBack(Variant(system));
    RTTI* record = system->getRTTI();
    if (record && record->isDerivedFrom(RendererSystem::getRTTIStatic())) {
        m_rendererSystems.push_back(static_cast<RendererSystem*>(system));
    } else if (!m_renderSystem && record == RenderSystem::getRTTIStatic()) {
        m_renderSystem = static_cast<RenderSystem*>(system);
    } else if (!m_eventSystem && record == EventSystem::getRTTIStatic()) {
        m_eventSystem = static_cast<EventSystem*>(system);
    }
}

void Scene::removeAllSystems() {
    Vector copy = m_systems.copy();
    for (int i = 0; i < copy.size(); ++i) {
        if (System* s = systemAt(copy, i)) {
            s->_removeFromScene();
            s->setScene(nullptr);
        }
    }
    m_rendererSystems.clear();
    m_renderSystem = nullptr;
    m_eventSystem = nullptr;
    m_systems.clear();
}

int Scene::findSystem(const RTTI* record) const {
    if (!record) return -1;
    for (int i = 0; i < m_systems.size(); ++i) {
        System* s = systemAt(m_systems, i);
        if (s && s->getRTTI() == record) return i;
    }
    return -1;
}

System* Scene::getSystemBy(const Name& name) const {
    const int at = findSystem(RTTI::getRTTI(name));
    return at >= 0 ? systemAt(m_systems, at) : nullptr;
}

// Entities.

Entity* Scene::createEntity() { return createEntityBy(""); }

Entity* Scene::createEntityBy(const std::string& name) {
    ObjectManager* objects = Quorer::currentObjectManager();
    Object* made = objects ? objects->createObject(Name("Entity"), 0) : nullptr;
    if (!made) return nullptr;
    Entity* e = static_cast<Entity*>(made);
    e->setName(name);
    addEntity(e, -1);
    return e;
}

void Scene::addEntity(Entity* entity, int index) {
    if (!entity) return;
    entity->setScene(this);
    if (index < 0 || index >= m_entities.size()) {
        m_entities.pushBack(Variant(entity));
    } else {
        m_entities.insert(index, Variant(entity));
    }
}

int Scene::findEntity(Entity* entity) const {
    for (int i = 0; i < m_entities.size(); ++i) {
        if (m_entities[i].getObject() == entity) return i;
    }
    return -1;
}

bool Scene::removeEntity(Entity* entity) {
    if (!entity || findEntity(entity) < 0) return false;
    SharePtr<Entity> keep(entity);
    Transform* t = entity->getTransform();
    if (t && t->getParentTransform()) t->getParentTransform()->removeTransform(t);
    _removeEntity(entity);
    return true;
}

void Scene::_removeEntity(Entity* entity) {
    SharePtr<Entity> keep(entity);
    for (Entity* child : entity->getChildEntities()) _removeEntity(child);
    entity->removeFromScene();
    const int at = findEntity(entity);
    if (at >= 0) m_entities.remove(at);
}

void Scene::removeAllEntity() {
    Vector copy = m_entities.copy();
    for (int i = 0; i < copy.size(); ++i) {
        if (Entity* e = entityAt(copy, i)) e->removeFromScene();
    }
    m_entities.clear();
}

void Scene::collectByName(Entity* entity, const std::string& name, Vector* all, Entity** first) const {
    if (!entity || (first && *first)) return;
    if (entity->getName() == name) {
        if (all) all->pushBack(Variant(entity));
        if (first) {
            *first = entity;
            return;
        }
    }
    for (Entity* child : entity->getChildEntities()) collectByName(child, name, all, first);
}

Entity* Scene::findEntityBy(const std::string& name, Entity* root) const {
    Entity* found = nullptr;
    if (root) {
        collectByName(root, name, nullptr, &found);
        return found;
    }
    for (int i = 0; i < m_entities.size(); ++i) {
        Entity* e = entityAt(m_entities, i);
        if (e && e->getName() == name) return e;
    }
    return nullptr;
}

Vector Scene::findEntitiesByName(const std::string& name, Entity* root) const {
    Vector out;
    if (root) {
        collectByName(root, name, &out, nullptr);
        return out;
    }
    for (int i = 0; i < m_entities.size(); ++i) {
        Entity* e = entityAt(m_entities, i);
        if (e && e->getName() == name) out.pushBack(Variant(e));
    }
    return out;
}

bool Scene::findEntitiesBy(unsigned int bit, Vector& out) const {
    for (int i = 0; i < m_entities.size(); ++i) {
        Entity* e = entityAt(m_entities, i);
        if (e && e->hasTag(bit)) out.pushBack(Variant(e));
    }
    return true;
}

void Scene::traverseEntitiesWithLamdba(const std::function<bool(Entity*)>& f) const {
    Vector copy = m_entities.copy();
    for (int i = 0; i < copy.size(); ++i) {
        if (!f(entityAt(copy, i))) return;
    }
}

Entity* Scene::copyTree(Entity* source, bool instantiate) {
    if (!source) return nullptr;
    Entity* made = createEntityBy(source->getName());
    if (!made) return nullptr;
    if (instantiate) {
        source->instantiateTo(made);
        made->setPrefabObjectGuid(source->getGuid());
        Vector mine = made->getComponents();
        Vector theirs = source->getComponents();
        for (int i = 0; i < mine.size() && i < theirs.size(); ++i) {
            Component* c = static_cast<Component*>(mine[i].getObject());
            Object* s = theirs[i].getObject();
            if (c && s) c->setPrefabObjectGuid(s->getGuid());
        }
    } else {
        source->cloneTo(made);
    }
    if (source->getTransform()) {
        for (Entity* child : source->getChildEntities()) {
            Entity* childCopy = copyTree(child, instantiate);
            Transform* ct = childCopy ? childCopy->getTransform() : nullptr;
            if (ct && made->getTransform()) made->getTransform()->addTransform(ct);
        }
    }
    return made;
}

Entity* Scene::cloneEntityFrom(Entity* source) { return copyTree(source, false); }
Entity* Scene::instantiateEntityFrom(Entity* source) { return copyTree(source, true); }

// Prefab instances.

Entity* Scene::addInstantiatedPrefab(Prefab* prefab) {
    Entity* root = prefab ? prefab->getRootEntity() : nullptr;
    Entity* made = root ? instantiateEntityFrom(root) : nullptr;
    if (made) made->setPrefab(prefab);
    return made;
}

Entity* Scene::addInstantiatedPrefabToEntity(Prefab* prefab, Entity* entity) {
    if (!entity) return addInstantiatedPrefab(prefab);
    if (entity->getScene() != this) {
        LE_LOGT(LE_LOG_ERROR, LE_GAME_TAG, "LEAssert_Return failed:%s, %s(%d)\n", "false", __FILE__, __LINE__);
        return nullptr;
    }
    Entity* made = addInstantiatedPrefab(prefab);
    if (made && made->getTransform() && entity->getTransform()) entity->getTransform()->addTransform(made->getTransform());
    return made;
}

void Scene::setPrefabInstanceConfig(PrefabInstanceConfig* config) { m_prefabInstanceConfig = config; }

void Scene::applyPrefabInstanceConfig() {
    SharePtr<PrefabInstanceConfig> config = m_prefabInstanceConfig;
    if (!config.get()) return;
    Vector list = config->getPrefabInstanceList().copy();
    for (int i = 0; i < list.size(); ++i) {
        Object* o = list[i].getObject();
        if (!o || !o->isInstanceOfRTTI(PrefabInstance::getRTTIStatic())) continue;
        PrefabInstance* instance = static_cast<PrefabInstance*>(o);
        Prefab* prefab = instance->getPrefab();
        if (!prefab) {
            LE_LOGT(LE_LOG_ERROR, "Prefab Error", "the prefab instance has no prefab!");
            return;
        }
        Entity* root = addInstantiatedPrefab(prefab);
        if (!root) {
            LE_LOGT(LE_LOG_ERROR, "Prefab Error", "the instanceRootEnt is nullptr!");
            return;
        }
        instance->restore(prefab, root, false, false);
        const Guid& parentId = instance->getParentGuid();
        ObjectManager* objects = Quorer::currentObjectManager();
        Object* parent = objects && !parentId.isZero() ? objects->GuidToPointer(parentId) : nullptr;
        if (parent && parent->isInstanceOfRTTI(Entity::getRTTIStatic())) {
            Transform* pt = static_cast<Entity*>(parent)->getTransform();
            if (pt && root->getTransform()) pt->addTransform(root->getTransform());
        }
    }
}

PrefabInstance* Scene::createPrefabInstance(Entity* entity) {
    if (!entity || !entity->isRootEntityOfPrefab()) return nullptr;
    if (!m_prefabInstanceConfig.get()) m_prefabInstanceConfig = lustrin_create_object<PrefabInstanceConfig>();
    if (!m_prefabInstanceConfig.get()) return nullptr;
    Vector& list = m_prefabInstanceConfig->getPrefabInstanceList();
    PrefabInstance* instance = nullptr;
    for (int i = 0; i < list.size(); ++i) {
        Object* o = list[i].getObject();
        if (o && o->isInstanceOfRTTI(PrefabInstance::getRTTIStatic()) &&
            static_cast<PrefabInstance*>(o)->getRootEntity() == entity)
            instance = static_cast<PrefabInstance*>(o);
    }
    if (!instance) {
        instance = lustrin_create_object<PrefabInstance>();
        if (!instance) return nullptr;
        instance->setPrefab(entity->getPrefab());
        instance->setRootEntity(entity);
        m_prefabInstanceConfig->addPrefabInstance(instance);
    }
    instance->updateOverrides();
    return instance;
}

void Scene::resetPrefabInstanceConfig() {
    m_prefabInstanceConfig = lustrin_create_object<PrefabInstanceConfig>();
    Vector list = m_entities.copy();
    for (int i = 0; i < list.size(); ++i) createPrefabInstance(entityAt(list, i));
    if (m_prefabInstanceConfig.get() && m_prefabInstanceConfig->getPrefabInstanceList().empty())
        m_prefabInstanceConfig = nullptr;
}

// Host links.

bool Scene::getCustomData(const std::string& key, Variant& out) const {
    auto it = m_customData.find(key);
    if (it == m_customData.end()) return false;
    out = it->second;
    return true;
}

bool Scene::postEventAccepted(Event* event) {
    return m_eventSystem && m_eventSystem->postEvent(event);
}

void Scene::sendEvent(Event* event) {
    if (m_eventSystem) m_eventSystem->sendEvent(event);
}

void Scene::sendMessage(int id, int arg1, int arg2, const std::string& text) {
    QuorerManager* qm = QuorerManager::instance();
    NotificationCenter* center = qm ? qm->getNotificationCenter() : nullptr;
    if (center) center->sendMessage(id, arg1, arg2, text.c_str());
}

void Scene::onNotifyComponentAdded(Component* component) {
    if (!m_started || !component) return;
    Vector copy = m_systems.copy();
    for (int i = 0; i < copy.size(); ++i) {
        System* s = systemAt(copy, i);
        if (s && s->isEnabled()) s->onNotifyComponentAdded(component);
    }
}

void Scene::onNotifyComponentRemoved(Component* component) {
    if (!m_started || !component) return;
    Vector copy = m_systems.copy();
    for (int i = 0; i < copy.size(); ++i) {
        System* s = systemAt(copy, i);
        if (s && s->isEnabled()) s->onNotifyComponentRemoved(component);
    }
}

// The frame.

void Scene::onStart() {
    Quorer* q = Quorer::instance();
    if (q && q->isUnifiedShader()) {
        KeywordProgramManager* m = KeywordProgramManager::create();
        if (m) {
            m->initialize();
            m->enableKeyword("LE_FRAMEBUFFER_FETCH");
            m_keywordProgramManager = m;
            q->setCurrentKeywordProgramManager(m);
        }
    }
    Vector systems = m_systems.copy();
    for (int i = 0; i < systems.size(); ++i) {
        System* s = systemAt(systems, i);
        if (!s || !s->isEnabled() || !s->getRTTI()) continue;
        const std::string name = s->getRTTI()->getName().c_str();
        for (int k = 0; k < m_disabledSystems.size(); ++k) {
            if (m_disabledSystems[k] == name) {
                s->setEnabledFlag(false);
                s->onDisabled();
                break;
            }
        }
    }
    Vector entities = m_entities.copy();
    for (int i = 0; i < entities.size(); ++i) {
        Entity* e = entityAt(entities, i);
        if (!e) continue;
        Vector components = e->getComponents().copy();
        for (int k = 0; k < components.size(); ++k) {
            onNotifyComponentAdded(static_cast<Component*>(components[k].getObject()));
        }
    }
    for (int i = 0; i < systems.size(); ++i) {
        System* s = systemAt(systems, i);
        if (!s || !s->isEnabled()) continue;
        s->onStart();
        invokeListener(SCENE_EVENT_SYSTEM_STARTED, s);
    }
    Variant compat;
    if (m_renderSystem && getCustomData("isCompatScene", compat) && compat.getType() == VT_BOOL) {
        m_renderSystem->setCompatScene(static_cast<bool>(compat));
    }
    invokeListener(SCENE_EVENT_STARTED);
}

void Scene::onUpdate(double dt) {
    if (AssetManager* assets = m_assetManagerRef.get()) assets->onUpdate(dt);
    Quorer* q = Quorer::instance();
    if (q && q->isUnifiedShader()) q->setCurrentKeywordProgramManager(m_keywordProgramManager.get());
    if (!m_started) {
        m_started = true;
        onStart();
    }
    SystemUpdateHook* hook = dynamic_cast<SystemUpdateHook*>(getSystemBy(Name("ScriptSystem")));
    // An index walk over the live list: a system added during the update runs this frame.
    for (int i = 0; i < m_systems.size(); ++i) {
        SharePtr<System> s(systemAt(m_systems, i));
        if (!s.get() || !s->isEnabled()) continue;
        if (!hook) {
            s->onUpdate(dt);
            continue;
        }
        const std::string name = s->getRTTI() ? s->getRTTI()->getName().c_str() : "";
        hook->systemUpdateCall("before" + name + "Update", Vector{Variant(dt)});
        s->onUpdate(dt);
        hook->systemUpdateCall("after" + name + "Update", Vector{Variant(dt)});
    }
    invokeListener(SCENE_EVENT_UPDATED, &dt);
}

void Scene::onRender() {
    Quorer* q = Quorer::instance();
    if (q && q->isUnifiedShader()) q->setCurrentKeywordProgramManager(m_keywordProgramManager.get());
    if (q && q->isMultiRendererDevice()) {
        for (RendererSystem* r : std::vector<RendererSystem*>(m_rendererSystems)) {
            if (r->isEnabled()) r->updateResource();
        }
        if (PipelineManager* pipelines = q->getPipelineManager()) pipelines->syncResource(this);
        if (BufferManager* buffers = BufferManager::of(q)) buffers->syncResource(this);
        if (TextureManager* textures = TextureManager::of(q)) textures->syncResource(this);
        if (RenderTextureManager* targets = q->getRenderTextureManager()) targets->syncResource(this);
    } else {
        // Mode off they only free device objects whose owners died off the render thread.
        if (BufferManager* buffers = BufferManager::of(q)) buffers->syncResource(this);
        if (TextureManager* textures = TextureManager::of(q)) textures->syncResource(this);
    }
    for (RendererSystem* r : std::vector<RendererSystem*>(m_rendererSystems)) {
        if (r->isEnabled()) r->onRender();
    }
    if (m_renderSystem && m_renderSystem->isEnabled()) m_renderSystem->onRender();
}

void Scene::setInputTexture(LTGBuiltInTextureType type, Texture* texture) {
    if (texture) {
        m_inputTextures[int(type)] = texture;
    } else {
        m_inputTextures.erase(int(type));
    }
}

Texture* Scene::getInputTexture(LTGBuiltInTextureType type) const {
    auto it = m_inputTextures.find(int(type));
    return it == m_inputTextures.end() ? nullptr : it->second;
}

void Scene::commitCommandBuffer(Object* buffer) {
    SharePtr<Object> held(buffer);
    if (m_renderSystem) m_renderSystem->CommitCommandBuffer(buffer);
}

}  // namespace LustrinEngine
