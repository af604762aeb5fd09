#pragma once
// The asset loader of an effect instance: makes assets from requests, files
// them by key, loads them on the calling thread or on one background worker,
// and deletes them later, on the thread that cleans up.
//
// Keys: a group under its name, a member under
// AssetGroup::memberKey(group, member name or alias), a single asset under its
// name.  Locks: the assets lock before the groups lock (which also guards the
// task table); an asset's own mutex inside them; the trash lock alone.
//
// Every asset the loader makes or takes over is held by shared pointers whose
// deleter only puts the asset into the trash.  The trash is emptied (each
// asset unloaded and deleted) by the clean-up operations and the destructor,
// so the last reference may drop on any thread, the worker included, without
// running an asset's destructor there.  An asset whose last reference drops
// after the loader is gone is deleted at once.

#include <pthread.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "effect/effect_framework/res/VQEAssetLoaderInterface.h"

namespace VRC {
class SingleThreadWorker;
class Task;
}  // namespace VRC

namespace VQE {

class AssetGroup;

class DefaultAssetLoader : public VQEAssetLoaderInterface {
public:
    static constexpr int kWorkerStackSize = 1024 * 1024;

    DefaultAssetLoader();
    ~DefaultAssetLoader() override;

    // A thread-specific key whose value (read on the thread that calls init)
    // the worker sees too: the instance context, so that code run by the
    // worker finds the same effect instance.  Call before init().
    void setContextKey(pthread_key_t key);

    // Starts a new worker (replacing an earlier one); false when it cannot start.
    bool init() override;
    int getAssetStatus(const std::string& name) override;
    std::shared_ptr<AssetBase> loadAsset(AssetRequest& request, bool sync) override;
    std::shared_ptr<AssetBase> loadAsset(std::unique_ptr<AssetBase>& asset, bool sync) override;
    void cleanAllAssets() override;
    // Forgets a group (cancelling its background load; its members are
    // forgotten with it) or a single asset, then empties the trash.
    void removeAsset(const std::string& name) override;
    std::shared_ptr<AssetBase> getAssetGroup(const std::string& name) override;
    void cleanAsset(std::shared_ptr<AssetBase>& asset) override;
    void emptyTrash() override { deleteAssets(); }

private:
    struct Trash;

    std::shared_ptr<AssetBase> hold(std::unique_ptr<AssetBase> asset);
    // Queues the asset on the worker and records its task; the groups lock is held.
    void queueLocked(const std::shared_ptr<AssetBase>& asset);
    void cancelTaskLocked(AssetBase* asset, bool log);
    void forgetMembersLocked(const AssetGroup& group);
    void deleteAssets();

    std::mutex m_assetsLock;
    std::mutex m_groupsLock;
    std::shared_ptr<Trash> m_trash;
    std::unordered_map<std::string, std::shared_ptr<AssetBase>> m_assets;
    std::unordered_map<std::string, std::shared_ptr<AssetBase>> m_groups;
    std::unordered_map<AssetBase*, std::shared_ptr<VRC::Task>> m_tasks;
    int32_t m_flag = 111;
    std::unique_ptr<VRC::SingleThreadWorker> m_worker;
    bool m_hasContextKey = false;
    pthread_key_t m_contextKey{};
};

}  // namespace VQE
