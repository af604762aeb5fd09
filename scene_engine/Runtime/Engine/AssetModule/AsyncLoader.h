#pragma once
// The background asset loader of one engine instance.  With the instance's
// asynchronous switch on, asset managers queue loads here and every
// synchronous load of the instance passes through it too, so that no two
// loads of one asset race: a frame-thread load waits for the loader thread
// (its request moved to the front of the queue) or, on an idle loader, runs
// inline; a load that the loader thread needs while it loads runs inline on
// the loader thread.  Requests are handles; loads are items, one per
// (path, local id, asset manager, target object).
//
// Design rules:
// - One mutex guards the queue, the item table, the has-work flag and the
//   claiming of items; no lock of the loader is held while a file is read.
//   An item is claimed once, so a file is read once.
// - The loader thread has the instance current and never calls GL (textures
//   upload on the render thread when first used).
// - An asset that asks for itself while the loader thread loads it gets null
//   (logged) instead of waiting on its own load.
// - Waiting happens on the item's future, outside the mutex.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

class AssetManager;
class Quorer;
class ThreadWrapper;
struct LoadContext;
struct QuorerModuleHooks;

enum class AsyncLoadState : int32_t {
    PENDING = 0,
    LOADING = 1,
    LOAD_SUCCESS = 2,
    LOAD_FAIL = 3,
    CANCELED = 4,
};
RTTI* _RTTIOf(const AsyncLoadState*);

class AsyncLoadItem;

// One request; scripts see getObject, getState and cancelHandle.
class AsyncLoadHandle : public Object {
    LTG_DECLARE_RTTI(AsyncLoadHandle)
public:
    // The handle's own object, else null when cancelled, else the item's
    // object once its load has run (blocks until then).
    Object* getObject();
    // The item's state; LOAD_SUCCESS without an item.
    AsyncLoadState getState() const;
    void setState(AsyncLoadState state);
    void cancelHandle();
    void doTask(LoadContext* context);

    void setObject(Object* object) { m_object = object; }
    int32_t getPriority() const { return m_priority; }
    void setPriority(int32_t p) { m_priority = p; }
    bool isCancelled() const { return m_cancelled.load(); }
    void markCancelled() { m_cancelled.store(true); }
    std::shared_ptr<AsyncLoadItem> getItem() const { return std::atomic_load(&m_item); }
    void setItem(std::shared_ptr<AsyncLoadItem> item) { std::atomic_store(&m_item, std::move(item)); }

protected:
    ~AsyncLoadHandle() override = default;

private:
    SharePtr<Object> m_object;
    std::shared_ptr<AsyncLoadItem> m_item;
    int32_t m_priority = 0;
    std::atomic<bool> m_cancelled{false};
};

// One load, shared by every handle that asks for the same key.
class AsyncLoadItem : public std::enable_shared_from_this<AsyncLoadItem> {
public:
    AsyncLoadItem(const std::string& path, int32_t localId, AssetManager* manager, Object* object);
    ~AsyncLoadItem();

    // Makes the task while the item is PENDING; an item born loaded has none.
    void init();
    void doLoading(LoadContext* context);
    // Waits for the task when there is one, then the loaded object.
    Object* getObject();
    // Runs the task (once) with the context.
    void runTask(LoadContext* context);
    void addHandle(AsyncLoadHandle* handle);
    void addDependentTask(AsyncLoadHandle* handle);
    // Detaches the handles that are cancelled or held by this item alone.
    void removeUnusedHandles();
    void detachAllHandles();
    // Drops a task that never ran, so that nobody can wait on it for ever.
    void abandon();
    bool hasHandles() const { return !m_handles.empty(); }

    AsyncLoadState getState() const { return AsyncLoadState(m_state.load()); }
    void setState(AsyncLoadState s) { m_state.store(int32_t(s)); }

    const std::string m_path;
    const int32_t m_localId;
    AssetManager* const m_assetManager;
    SharePtr<Object> m_object;

private:
    std::packaged_task<void(LoadContext*)> m_task;
    std::shared_future<void> m_done;
    struct ByAddress {
        bool operator()(const SharePtr<AsyncLoadHandle>& a, const SharePtr<AsyncLoadHandle>& b) const {
            return std::less<AsyncLoadHandle*>()(a.get(), b.get());
        }
    };
    std::set<SharePtr<AsyncLoadHandle>, ByAddress> m_handles;
    std::atomic<int32_t> m_state{int32_t(AsyncLoadState::PENDING)};
    std::vector<SharePtr<AsyncLoadHandle>> m_dependents;
};

class AsyncLoader {
public:
    struct AssetKey {
        std::string path;
        int32_t localId = 0;
        AssetManager* manager = nullptr;
        Object* object = nullptr;
        bool operator==(const AssetKey& o) const {
            return localId == o.localId && manager == o.manager && object == o.object && path == o.path;
        }
    };
    struct AssetKeyHash {
        size_t operator()(const AssetKey& k) const;
    };

    static constexpr int32_t kWaitPriority = 10000;
    static constexpr int kStackSize = 1048576;

    AsyncLoader();
    ~AsyncLoader();

    // How an engine instance makes, starts and ends its loader.
    static QuorerModuleHooks hooks();
    // The instance's loader when its module is one; null otherwise.
    static AsyncLoader* of(Quorer* quorer);

    void init() { initLoadingThread(); }
    // Starts the loader thread when the instance's switch is on and none runs.
    void initLoadingThread();
    void deinit();

    // Null when the instance's switch is off.
    SharePtr<AsyncLoadHandle> requestAsyncLoad(const std::string& path, int32_t localId, AssetManager* manager,
                                               Object* object, int32_t priority);
    Object* waitForOrSyncLoadObject(const std::string& path, int32_t localId, AssetManager* manager, Object* object,
                                    LoadContext* context);
    // Per frame: cancels queued handles nobody holds, detaches unused
    // handles and deletes finished items nobody refers to.
    void updateLoading(AssetManager* manager);
    // Waits for the asset manager's loads in progress, then forgets its items.
    void removeAssetManager(AssetManager* manager);

    bool isLoadingThread() const { return m_threadId.load() == std::this_thread::get_id(); }
    bool isThreadRunning() const { return m_thread != nullptr; }
    size_t itemCount();
    size_t queueSize();

private:
    using ItemPtr = std::shared_ptr<AsyncLoadItem>;

    void processLoadingTasks();
    Object* _syncLoadInMainThread(const std::string& path, int32_t localId, AssetManager* manager, Object* object,
                                  LoadContext* context);
    Object* _syncLoadInLoadingThread(const std::string& path, int32_t localId, AssetManager* manager, Object* object,
                                     LoadContext* context);
    // Under the lock: the key's item, made (with init) when absent.
    ItemPtr findOrCreateItem(const AssetKey& key, bool peekLive);
    // Puts a priority handle at the front and waits for the item outside the lock.
    Object* waitThroughQueue(const ItemPtr& item, std::unique_lock<std::mutex>& lock);
    void enqueue(const SharePtr<AsyncLoadHandle>& handle);

    Quorer* m_quorer = nullptr;
    ThreadWrapper* m_thread = nullptr;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_running = false;
    std::deque<SharePtr<AsyncLoadHandle>> m_queue;
    std::unordered_map<AssetKey, ItemPtr, AssetKeyHash> m_items;
    // The item the loader thread is loading (loader thread only).
    AsyncLoadItem* m_rootAsyncItem = nullptr;
    std::atomic<std::thread::id> m_threadId{};
    bool m_hasWork = false;
};

}  // namespace LustrinEngine
