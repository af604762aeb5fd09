#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"

#include <algorithm>

#include "foundation/MemoryManager/MemoryManager.h"
#include "foundation/MemoryManager/MemoryPool.h"
#include "foundation/Performance/PerformanceCap.h"
#include "foundation/Performance/StatisticsFrameCost.h"
#include "scene_engine/Runtime/Engine/Foundation/NameManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/NotificationCenter.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerSetter.h"

namespace LustrinEngine {

namespace {
QuorerManager* s_instance = nullptr;
std::mutex s_streamHookLock;
QuorerModuleHooks s_streamHooks;
thread_local Quorer* t_current = nullptr;

bool poolHolds(Quorer* q, int key, void* block) {
    // The switch is not asked: a block made while it was on still belongs to the pool.
    if (!q || !q->getMemoryManager()) return false;
    MemoryManager* mm = q->getMemoryManager();
    if (key >= 0) {
        MemoryPool* pool = mm->getMemoryPool(key);
        if (pool && pool->contains(block)) {
            pool->deallocate(block);
            return true;
        }
        return false;
    }
    // No key (the class record is gone): any pool of the instance may hold it.
    for (int i = 0; i < mm->getMemoryPoolCount(); ++i) {
        MemoryPool* pool = mm->getMemoryPool(i);
        if (pool && pool->contains(block)) {
            pool->deallocate(block);
            return true;
        }
    }
    return false;
}
}  // namespace

PerformanceCap* QuorerManager::m_performanceCap = nullptr;

QuorerManager* QuorerManager::instance() { return s_instance; }

void QuorerManager::initInstance(PerformanceCap* cap) {
    m_performanceCap = cap;
    static std::once_flag once;
    std::call_once(once, [] {
        auto* manager = new QuorerManager();
        manager->init();
    });
}

QuorerManager::QuorerManager() = default;

void QuorerManager::setStreamHandlerHooks(const QuorerModuleHooks& hooks) {
    std::lock_guard<std::mutex> lock(s_streamHookLock);
    s_streamHooks = hooks;
}

QuorerManager::~QuorerManager() {
    if (void* handlers = m_streamHandlers) {
        m_streamHandlers = nullptr;
        if (m_streamHandlersDeinit) m_streamHandlersDeinit(handlers);
        if (m_streamHandlersDestroy) m_streamHandlersDestroy(handlers);
    }
    if (m_rttiManager) {
        m_rttiManager->deinit();
        delete m_rttiManager;
        m_rttiManager = nullptr;
    }
    // The name table is process-wide and outlives every manager.
    m_nameManager = nullptr;
    if (m_notificationCenter) {
        m_notificationCenter->deinit();
        delete m_notificationCenter;
        m_notificationCenter = nullptr;
    }
    if (s_instance == this) s_instance = nullptr;
}

void QuorerManager::init() {
    // Records register themselves through instance(), so it is set first.
    s_instance = this;
    if (!m_notificationCenter) {
        m_notificationCenter = new NotificationCenter();
        m_notificationCenter->init();
    }
    m_nameManager = NameManager::shared();
    if (!m_rttiManager) {
        m_rttiManager = new RTTIManager();
        m_rttiManager->init();
    }
    if (!m_streamHandlers) {
        QuorerModuleHooks hooks;
        {
            std::lock_guard<std::mutex> lock(s_streamHookLock);
            hooks = s_streamHooks;
        }
        if (hooks.create && (m_streamHandlers = hooks.create())) {
            m_streamHandlersDeinit = hooks.deinit;
            m_streamHandlersDestroy = hooks.destroy;
            if (hooks.init) hooks.init(m_streamHandlers);
        }
    }
    if (m_performanceCap) {
        if (StatisticsFrameCost* stats = m_performanceCap->getStatisticsFrameCost(2))
            stats->trigStatisticsPoint("LustrinManager init End");
    }
}

Quorer* QuorerManager::createQuorer() {
    auto* q = new Quorer();
    std::lock_guard<std::mutex> lock(m_lock);
    m_quorers.push_back(q);
    return q;
}

void QuorerManager::destroyQuorer(Quorer* quorer) {
    if (!quorer) return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = std::find(m_quorers.begin(), m_quorers.end(), quorer);
        if (it != m_quorers.end()) m_quorers.erase(it);
    }
    quorer->deinit();
    if (t_current == quorer) t_current = nullptr;
    delete quorer;
}

int QuorerManager::getQuorerCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return int(m_quorers.size());
}

bool QuorerManager::isQuorerExist(void* owner) const {
    std::lock_guard<std::mutex> lock(m_lock);
    for (Quorer* q : m_quorers)
        if (q->m_owner == owner) return true;
    return false;
}

bool QuorerManager::removeQuorer(void* owner) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto it = m_quorers.begin(); it != m_quorers.end(); ++it) {
        if ((*it)->m_owner == owner) {
            m_quorers.erase(it);
            return true;
        }
    }
    return false;
}

Quorer* QuorerManager::getThreadQuorer() const { return t_current; }

void QuorerManager::setThreadQuorer(const Quorer* quorer) { t_current = const_cast<Quorer*>(quorer); }

bool QuorerManager::deallocateToLivePool(int key, void* block) {
    if (poolHolds(t_current, key, block)) return true;
    std::lock_guard<std::mutex> lock(m_lock);
    for (Quorer* q : m_quorers)
        if (q != t_current && poolHolds(q, key, block)) return true;
    return false;
}

QuorerSetter::QuorerSetter(const Quorer* quorer) : m_previous(t_current) { t_current = const_cast<Quorer*>(quorer); }

QuorerSetter::~QuorerSetter() { t_current = m_previous; }

}  // namespace LustrinEngine
