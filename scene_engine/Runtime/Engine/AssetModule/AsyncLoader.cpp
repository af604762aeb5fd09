#include "scene_engine/Runtime/Engine/AssetModule/AsyncLoader.h"

#include <algorithm>

#include "foundation/Thread/ThreadFactory.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/AssetModule/LoadContext.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectPersistent.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerSetter.h"

namespace LustrinEngine {

namespace {

constexpr const char* kEffectTag = "LE_EFFECT_TAG";

// Loaders alive, so that a module slot holding something else is never taken for one.
std::mutex s_liveLock;
std::set<const AsyncLoader*> s_live;

SharePtr<AsyncLoadHandle> makeHandle(int32_t priority) {
    AsyncLoadHandle* h = Quorer::current() ? lustrin_create_object<AsyncLoadHandle>() : nullptr;
    SharePtr<AsyncLoadHandle> handle(h ? h : new AsyncLoadHandle());
    handle->setPriority(priority);
    return handle;
}

Object* readWithoutLock(AssetManager* manager, const std::string& path, int32_t localId, Object* object,
                        LoadContext* context) {
    ObjectPersistent* persistent = manager ? manager->getObjectPersistent() : nullptr;
    return persistent ? persistent->readObjectFromFile(Name(path), localId, object, context, true) : nullptr;
}

Object* peekLive(AssetManager* manager, const std::string& path, int32_t localId) {
    ObjectPersistent* persistent = manager ? manager->getObjectPersistent() : nullptr;
    return persistent ? persistent->peekObject(Name(path), localId) : nullptr;
}

}  // namespace

LTG_ENUM_RTTI(AsyncLoadState, AsyncLoadState, "AsyncLoadState", "LustrinEngine::AsyncLoadState",
              addEnum("PENDING", 0); addEnum("LOADING", 1); addEnum("LOAD_SUCCESS", 2); addEnum("LOAD_FAIL", 3);
              addEnum("CANCELED", 4);)

LTG_CLASS_RTTI(AsyncLoadHandle, Object, "AsyncLoadHandle", "LustrinEngine::AsyncLoadHandle",
               Method::bind(Method::sig("getObject"), &AsyncLoadHandle::getObject);
               Method::bind(Method::sig("getState"), &AsyncLoadHandle::getState);
               Method::bind(Method::sig("cancelHandle"), &AsyncLoadHandle::cancelHandle);)

// ---------------------------------------------------------------- handle

Object* AsyncLoadHandle::getObject() {
    if (m_object) return m_object.get();
    if (isCancelled()) return nullptr;
    std::shared_ptr<AsyncLoadItem> item = getItem();
    return item ? item->getObject() : nullptr;
}

AsyncLoadState AsyncLoadHandle::getState() const {
    std::shared_ptr<AsyncLoadItem> item = getItem();
    return item ? item->getState() : AsyncLoadState::LOAD_SUCCESS;
}

void AsyncLoadHandle::setState(AsyncLoadState state) {
    if (std::shared_ptr<AsyncLoadItem> item = getItem()) item->setState(state);
}

void AsyncLoadHandle::cancelHandle() {
    m_object = nullptr;
    markCancelled();
}

void AsyncLoadHandle::doTask(LoadContext* context) {
    if (std::shared_ptr<AsyncLoadItem> item = getItem()) item->runTask(context);
}

// ---------------------------------------------------------------- item

AsyncLoadItem::AsyncLoadItem(const std::string& path, int32_t localId, AssetManager* manager, Object* object)
    : m_path(path), m_localId(localId), m_assetManager(manager), m_object(object) {}

AsyncLoadItem::~AsyncLoadItem() = default;

void AsyncLoadItem::init() {
    if (getState() != AsyncLoadState::PENDING) return;
    m_task = std::packaged_task<void(LoadContext*)>([this](LoadContext* context) { doLoading(context); });
    m_done = m_task.get_future().share();
}

void AsyncLoadItem::doLoading(LoadContext* context) {
    Object* loaded = readWithoutLock(m_assetManager, m_path, m_localId, m_object.get(), context);
    m_object = loaded;
    m_dependents.clear();
    if (loaded) {
        setState(AsyncLoadState::LOAD_SUCCESS);
    } else {
        setState(AsyncLoadState::LOAD_FAIL);
        LE_LOGT(LE_LOG_ERROR, kEffectTag, "AsyncLoad %s failed", m_path.c_str());
    }
}

void AsyncLoadItem::runTask(LoadContext* context) {
    if (m_task.valid()) m_task(context);
}

Object* AsyncLoadItem::getObject() {
    // A copy of the future per waiter: waits from several threads are safe.
    std::shared_future<void> done = m_done;
    if (done.valid()) done.wait();
    return m_object.get();
}

void AsyncLoadItem::addHandle(AsyncLoadHandle* handle) {
    LE_ASSERT_RETURN(handle);
    handle->setItem(shared_from_this());
    m_handles.insert(SharePtr<AsyncLoadHandle>(handle));
}

void AsyncLoadItem::addDependentTask(AsyncLoadHandle* handle) {
    if (handle) m_dependents.emplace_back(handle);
}

void AsyncLoadItem::removeUnusedHandles() {
    for (auto it = m_handles.begin(); it != m_handles.end();) {
        AsyncLoadHandle* h = it->get();
        if (h->isCancelled() || h->getRefCount() <= 1) {
            h->setItem(nullptr);
            it = m_handles.erase(it);
        } else {
            ++it;
        }
    }
}

void AsyncLoadItem::detachAllHandles() {
    for (const SharePtr<AsyncLoadHandle>& h : m_handles) h->setItem(nullptr);
    m_handles.clear();
}

void AsyncLoadItem::abandon() {
    if (getState() != AsyncLoadState::PENDING) return;
    // Destroying a task that never ran releases its waiters.
    m_task = std::packaged_task<void(LoadContext*)>();
}

// ---------------------------------------------------------------- loader

size_t AsyncLoader::AssetKeyHash::operator()(const AssetKey& k) const {
    return size_t(uint64_t(std::hash<std::string>()(k.path)) + uint64_t(int64_t(k.localId)) +
                  uint64_t(reinterpret_cast<uintptr_t>(k.manager)) + uint64_t(reinterpret_cast<uintptr_t>(k.object)));
}

AsyncLoader::AsyncLoader() : m_quorer(Quorer::current()) {
    m_items.max_load_factor(1.0f);
    std::lock_guard<std::mutex> lock(s_liveLock);
    s_live.insert(this);
}

AsyncLoader::~AsyncLoader() {
    {
        std::lock_guard<std::mutex> lock(s_liveLock);
        s_live.erase(this);
    }
    deinit();
    std::deque<SharePtr<AsyncLoadHandle>> queue;
    decltype(m_items) items;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        queue.swap(m_queue);
        items.swap(m_items);
        for (auto& entry : items) {
            entry.second->abandon();
            entry.second->detachAllHandles();
        }
    }
}

QuorerModuleHooks AsyncLoader::hooks() {
    QuorerModuleHooks h;
    h.create = []() -> void* { return new AsyncLoader(); };
    h.init = [](void* m) { static_cast<AsyncLoader*>(m)->init(); };
    h.deinit = [](void* m) { static_cast<AsyncLoader*>(m)->deinit(); };
    h.destroy = [](void* m) { delete static_cast<AsyncLoader*>(m); };
    h.start = [](void* m) { static_cast<AsyncLoader*>(m)->initLoadingThread(); };
    return h;
}

AsyncLoader* AsyncLoader::of(Quorer* quorer) {
    auto* loader = quorer ? static_cast<AsyncLoader*>(quorer->getModule(QuorerModule::AsyncLoader)) : nullptr;
    std::lock_guard<std::mutex> lock(s_liveLock);
    return loader && s_live.count(loader) ? loader : nullptr;
}

void AsyncLoader::initLoadingThread() {
    if (!m_quorer || !m_quorer->getUseAsyncLoad() || m_thread) return;
    m_thread = ThreadFactory::createPThread(kStackSize, &AsyncLoader::processLoadingTasks, this);
    if (!m_thread) return;
    {
        // Running only with a thread: a queued wait is then always served.
        std::lock_guard<std::mutex> lock(m_lock);
        m_running = true;
    }
    m_thread->start();
}

void AsyncLoader::deinit() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_running = false;
    }
    m_wake.notify_all();
    if (!m_thread) return;
    if (m_thread->joinable()) m_thread->join();
    delete m_thread;
    m_thread = nullptr;
}

void AsyncLoader::processLoadingTasks() {
    m_threadId.store(std::this_thread::get_id());
    QuorerSetter current(m_quorer);
    for (;;) {
        SharePtr<AsyncLoadHandle> claimed;
        std::shared_ptr<AsyncLoadItem> item;
        // Dropped requests are let go after the lock (their items may hold the last object reference).
        std::vector<SharePtr<AsyncLoadHandle>> skipped;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return !m_running || m_hasWork; });
            if (!m_running) {
                lock.unlock();
                LE_LOGT(LE_LOG_SYSTEM, kEffectTag, "AsyncLoad::processLoadingTasks end %p", static_cast<void*>(this));
                return;
            }
            while (!m_queue.empty()) {
                SharePtr<AsyncLoadHandle> h = m_queue.front();
                m_queue.pop_front();
                std::shared_ptr<AsyncLoadItem> candidate = h->getItem();
                if (h->isCancelled() || !candidate || candidate->getState() != AsyncLoadState::PENDING) {
                    skipped.push_back(std::move(h));
                    continue;
                }
                candidate->setState(AsyncLoadState::LOADING);
                claimed = h;
                item = candidate;
                break;
            }
            if (!claimed) m_hasWork = false;
        }
        if (!claimed) continue;
        m_rootAsyncItem = item.get();
        LoadContext context;
        claimed->doTask(&context);
        context.closeFiles();
        m_rootAsyncItem = nullptr;
    }
}

void AsyncLoader::enqueue(const SharePtr<AsyncLoadHandle>& handle) {
    const int32_t priority = handle->getPriority();
    if (priority <= 0) {
        m_queue.push_back(handle);
        return;
    }
    // Before the first lower priority: equal priorities keep their arrival order.
    auto at = std::find_if(m_queue.begin(), m_queue.end(),
                           [priority](const SharePtr<AsyncLoadHandle>& h) { return h->getPriority() < priority; });
    m_queue.insert(at, handle);
}

AsyncLoader::ItemPtr AsyncLoader::findOrCreateItem(const AssetKey& key, bool peekLiveObject) {
    ItemPtr& slot = m_items[key];
    if (slot) return slot;
    slot = std::make_shared<AsyncLoadItem>(key.path, key.localId, key.manager, key.object);
    if (peekLiveObject) {
        // A live object needs no load: the item is born finished, without a task.
        Object* live = peekLive(key.manager, key.path, key.localId);
        if (live && (!key.object || key.object == live)) {
            slot->m_object = live;
            slot->setState(AsyncLoadState::LOAD_SUCCESS);
        }
    }
    slot->init();
    return slot;
}

SharePtr<AsyncLoadHandle> AsyncLoader::requestAsyncLoad(const std::string& path, int32_t localId,
                                                        AssetManager* manager, Object* object, int32_t priority) {
    if (!m_quorer || !m_quorer->getUseAsyncLoad()) return SharePtr<AsyncLoadHandle>();
    SharePtr<AsyncLoadHandle> handle = makeHandle(priority);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ItemPtr item = findOrCreateItem(AssetKey{path, localId, manager, object}, true);
        LE_ASSERT_RETURN(item, SharePtr<AsyncLoadHandle>());
        item->addHandle(handle.get());
        enqueue(handle);
        m_hasWork = true;
    }
    m_wake.notify_one();
    return handle;
}

Object* AsyncLoader::waitForOrSyncLoadObject(const std::string& path, int32_t localId, AssetManager* manager,
                                             Object* object, LoadContext* context) {
    return isLoadingThread() ? _syncLoadInLoadingThread(path, localId, manager, object, context)
                             : _syncLoadInMainThread(path, localId, manager, object, context);
}

Object* AsyncLoader::waitThroughQueue(const ItemPtr& item, std::unique_lock<std::mutex>& lock) {
    SharePtr<AsyncLoadHandle> handle = makeHandle(kWaitPriority);
    item->addHandle(handle.get());
    // Served next: the loader thread is busy while has-work is set, so it comes back here.
    m_queue.push_front(handle);
    lock.unlock();
    return handle->getObject();
}

Object* AsyncLoader::_syncLoadInMainThread(const std::string& path, int32_t localId, AssetManager* manager,
                                           Object* object, LoadContext* context) {
    std::unique_lock<std::mutex> lock(m_lock);
    const AssetKey key{path, localId, manager, object};
    // Without a running thread nobody would serve a queued wait: load inline.
    const bool busy = m_hasWork && m_running;
    auto found = m_items.find(key);
    if (found != m_items.end() && busy) return waitThroughQueue(found->second, lock);
    if (Object* live = peekLive(manager, path, localId)) return live;
    if (busy) return waitThroughQueue(findOrCreateItem(key, false), lock);
    lock.unlock();
    LoadContext* loadContext = context;
    if (!loadContext) {
        LE_ASSERT(loadContext);
        return nullptr;
    }
    Object* loaded = readWithoutLock(manager, path, localId, object, context);
    if (!loaded)
        LE_LOGT(LE_LOG_ERROR, kEffectTag, "AsyncLoader::waitForOrSyncLoadObject load in main thread %s failed",
                path.c_str());
    return loaded;
}

Object* AsyncLoader::_syncLoadInLoadingThread(const std::string& path, int32_t localId, AssetManager* manager,
                                              Object* object, LoadContext* context) {
    SharePtr<AsyncLoadHandle> handle = makeHandle(kWaitPriority);
    std::unique_lock<std::mutex> lock(m_lock);
    const AssetKey key{path, localId, manager, object};
    auto found = m_items.find(key);
    if (found != m_items.end() && found->second->getState() == AsyncLoadState::LOADING) {
        // Only this thread loads items, so a loading one is further up its own
        // chain: waiting for it would wait on itself for ever.
        lock.unlock();
        LE_LOGT(LE_LOG_ERROR, kEffectTag, "AsyncLoad %s asks for itself while it loads: null", path.c_str());
        return nullptr;
    }
    if (Object* live = peekLive(manager, path, localId)) return live;
    ItemPtr item = findOrCreateItem(key, false);
    item->addHandle(handle.get());
    const bool claimed = item->getState() == AsyncLoadState::PENDING;
    if (claimed) item->setState(AsyncLoadState::LOADING);
    lock.unlock();
    if (m_rootAsyncItem) {
        m_rootAsyncItem->addDependentTask(handle.get());
    } else {
        LE_ASSERT(m_rootAsyncItem);
    }
    if (claimed) handle->doTask(context);
    return item->getObject();
}

void AsyncLoader::updateLoading(AssetManager*) {
    // Items go after the lock: the last reference to a loaded object may end
    // an asset manager, which comes back here through removeAssetManager.
    std::vector<ItemPtr> dropped;
    std::lock_guard<std::mutex> lock(m_lock);
    // Held by the queue and its item alone: nobody wants it any more.
    for (const SharePtr<AsyncLoadHandle>& h : m_queue)
        if (h->getRefCount() <= 2) h->cancelHandle();
    for (auto it = m_items.begin(); it != m_items.end();) {
        AsyncLoadItem* item = it->second.get();
        const bool loading = item->getState() == AsyncLoadState::LOADING;
        if (!loading) item->removeUnusedHandles();
        if (!loading && !item->hasHandles()) {
            dropped.push_back(std::move(it->second));
            it = m_items.erase(it);
        } else {
            ++it;
        }
    }
}

void AsyncLoader::removeAssetManager(AssetManager* manager) {
    std::vector<ItemPtr> loading;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const SharePtr<AsyncLoadHandle>& h : m_queue) {
            std::shared_ptr<AsyncLoadItem> item = h->getItem();
            if (item && item->m_assetManager == manager) h->markCancelled();
        }
        for (auto& entry : m_items)
            if (entry.first.manager == manager && entry.second->getState() == AsyncLoadState::LOADING)
                loading.push_back(entry.second);
    }
    // On the loader thread its own loads cannot be waited for: they are further up this stack.
    if (!isLoadingThread())
        for (const ItemPtr& item : loading) item->getObject();
    std::vector<ItemPtr> dropped;  // let go after the lock, as in updateLoading
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (it->first.manager != manager) {
            ++it;
            continue;
        }
        it->second->abandon();
        it->second->detachAllHandles();
        dropped.push_back(std::move(it->second));
        it = m_items.erase(it);
    }
}

size_t AsyncLoader::itemCount() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_items.size();
}

size_t AsyncLoader::queueSize() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_queue.size();
}

}  // namespace LustrinEngine
