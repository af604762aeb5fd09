#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"

#include "foundation/MemoryManager/MemoryManager.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/ScriptManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/AppInfo.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/EventCenter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/PrefabLoader.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerSetter.h"

namespace LustrinEngine {

Quorer* Quorer::instance() {
    QuorerManager* m = QuorerManager::instance();
    Quorer* quorer = m ? m->getThreadQuorer() : nullptr;
    LE_ASSERT_RETURN(quorer, nullptr);
    return quorer;
}

ObjectManager* Quorer::currentObjectManager() {
    Quorer* q = instance();
    return q ? q->getObjectManager() : nullptr;
}

ScriptManager* Quorer::currentScriptManager() {
    Quorer* q = instance();
    return q ? q->getScriptManager() : nullptr;
}

Quorer::~Quorer() { deinit(); }

void Quorer::init() {
    if (m_inited) return;
    initSingletons();
    m_inited = true;
}

void Quorer::deinit() {
    if (!m_inited) return;
    deinitSingletons();
    m_inited = false;
}

int Quorer::postEvent(Event* event, Scene* scene) {
    return m_eventCenter ? m_eventCenter->postEvent(event, scene) : 0;
}

void Quorer::sendEvent(Event* event, Scene* scene) {
    if (m_eventCenter) m_eventCenter->sendEvent(event, scene);
}

void Quorer::initSingletons() {
    // The managers reach their instance through the current one.
    QuorerSetter current(this);
    m_memoryManager = new MemoryManager();
    m_memoryManager->init();
    m_objectManager = new ObjectManager();
    m_objectManager->retain();
    m_objectManager->init();
    // The centre is the instance's own, not an object of its scenes: it takes no instance id.
    m_eventCenter = new EventCenter();
    m_eventCenter->retain();
    m_eventCenter->init();
    // Scenes reach it from here, scripts through the global "PrefabManager";
    // like the centre it belongs to the instance and takes no instance id.
    m_prefabManager = new PrefabManager();
    m_prefabManager->retain();
    m_prefabManager->init();
    m_scriptManager = ScriptManager::createScriptManager(nullptr);
    if (m_scriptManager) {
        m_scriptManager->retain();
        m_scriptManager->init();
        m_scriptManager->bind();
        m_scriptManager->bindSingleton("AppInfo", AppInfo::instance());
        if (m_prefabManager) m_scriptManager->bindSingleton("PrefabManager", m_prefabManager);
    }
}

void Quorer::deinitSingletons() {
    QuorerSetter current(this);
    if (m_eventCenter) {
        m_eventCenter->deinit();
        m_eventCenter->release();
        m_eventCenter = nullptr;
    }
    m_currentKeywordProgramManager = nullptr;
    if (m_prefabManager) {
        m_prefabManager->deinit();
        m_prefabManager->release();
        m_prefabManager = nullptr;
    }
    if (m_scriptManager) {
        m_scriptManager->deinit();
        m_scriptManager->release();
        m_scriptManager = nullptr;
    }
    if (m_objectManager) {
        m_objectManager->deinit();
        // Objects still alive hold the manager until they die; it answers nothing now.
        m_objectManager->release();
        m_objectManager = nullptr;
    }
    if (m_memoryManager) {
        m_memoryManager->deinit();
        delete m_memoryManager;
        m_memoryManager = nullptr;
    }
}

}  // namespace LustrinEngine
