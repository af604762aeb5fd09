#include "effect/effect_framework/res/DefaultAssetLoader.h"

#include <set>
#include <vector>

#include "effect/effect_framework/res/AssetDesc.h"
#include "effect/effect_framework/res/AssetGroup.h"
#include "effect/effect_framework/res/AssetLoadTask.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/async/worker/SingleThreadWorker.h"

namespace VQE {

namespace {
void destroyAsset(AssetBase* asset) {
    asset->unload();
    VQE_LOGA("DefaultAssetLoader  delete  %s", asset->getName().c_str());
    delete asset;
}
}  // namespace

// Assets whose last reference is gone, waiting to be deleted by the loader.
// Shared with every deleter, so a reference dropped after the loader is
// destroyed finds the trash closed and deletes the asset itself.
struct DefaultAssetLoader::Trash {
    std::mutex mutex;
    std::set<AssetBase*> items;
    bool open = true;

    void put(AssetBase* asset) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (open) {
                items.insert(asset);
                return;
            }
        }
        destroyAsset(asset);
    }
};

namespace {
struct TrashDeleter {
    std::shared_ptr<void> keep;  // the trash, kept alive by every deleter
    void (*put)(void* trash, AssetBase* asset);
    void operator()(AssetBase* asset) const { put(keep.get(), asset); }
};
}  // namespace

DefaultAssetLoader::DefaultAssetLoader() : m_trash(std::make_shared<Trash>()) {}

DefaultAssetLoader::~DefaultAssetLoader() {
    if (m_flag != 111) VQE_LOGF("DefaultAssetLoader::~DefaultAssetLoader m_flag!=111 =%d", m_flag);
    if (m_worker) {
        m_worker->stop();
        m_worker.reset();
    }
    {
        std::lock_guard<std::mutex> assets(m_assetsLock);
        std::lock_guard<std::mutex> groups(m_groupsLock);
        m_groups.clear();
        m_assets.clear();
        m_tasks.clear();
    }
    deleteAssets();
    {
        std::lock_guard<std::mutex> lock(m_trash->mutex);
        m_trash->open = false;
    }
    deleteAssets();  // anything that arrived while closing
    m_flag = 0;
}

void DefaultAssetLoader::setContextKey(pthread_key_t key) {
    m_contextKey = key;
    m_hasContextKey = true;
}

bool DefaultAssetLoader::init() {
    auto worker = std::make_unique<VRC::SingleThreadWorker>();
    if (m_hasContextKey) worker->setThreadLocalVariable(m_contextKey, pthread_getspecific(m_contextKey));
    if (m_worker) m_worker->stop();
    m_worker = std::move(worker);
    const bool ok = m_worker->start(kWorkerStackSize);
    if (ok) m_worker->setName("Asset background loader worker");
    return ok;
}

std::shared_ptr<AssetBase> DefaultAssetLoader::hold(std::unique_ptr<AssetBase> asset) {
    TrashDeleter deleter{m_trash, [](void* trash, AssetBase* a) { static_cast<Trash*>(trash)->put(a); }};
    return std::shared_ptr<AssetBase>(asset.release(), deleter);
}

int DefaultAssetLoader::getAssetStatus(const std::string& name) {
    std::lock_guard<std::mutex> assets(m_assetsLock);
    std::lock_guard<std::mutex> groups(m_groupsLock);
    auto it = m_assets.find(name);
    if (it != m_assets.end()) return it->second->getStatus();
    it = m_groups.find(name);
    if (it != m_groups.end()) return it->second->getStatus();
    return AssetBase::STATUS_NONE;
}

void DefaultAssetLoader::queueLocked(const std::shared_ptr<AssetBase>& asset) {
    std::shared_ptr<VRC::Task> task = std::make_shared<AssetLoadTask>(asset);
    asset->setStatus(AssetBase::STATUS_PENDING);
    if (!m_worker || !m_worker->addTask(task)) {
        // Nothing would ever load it: report it as failed rather than pending forever.
        VQE_LOGE("DefaultAssetLoader: no running worker, %s not loaded", asset->getName().c_str());
        asset->cancel();
        return;
    }
    m_tasks[asset.get()] = task;
}

std::shared_ptr<AssetBase> DefaultAssetLoader::loadAsset(AssetRequest& request, bool sync) {
    const std::string& name = request.getName();
    if (!AssetGroup::isValidGroupName(name)) {
        VQE_LOGE("DefaultAssetLoader: refused group name with a control character");
        return nullptr;
    }
    std::shared_ptr<AssetBase> group;
    {
        std::lock_guard<std::mutex> assets(m_assetsLock);
        std::lock_guard<std::mutex> groups(m_groupsLock);
        if (m_groups.count(name)) return nullptr;
        group = hold(std::make_unique<AssetGroup>(name, this));
        auto* members = static_cast<AssetGroup*>(group.get());
        for (auto& desc : request.getDescs()) {
            if (!desc) continue;
            const std::string alias = desc->getAlias();
            std::unique_ptr<AssetBase> made = desc->generateAsset();
            if (!made) continue;
            std::shared_ptr<AssetBase> asset = hold(std::move(made));
            if (!alias.empty()) asset->setName(alias);
            const std::string key = AssetGroup::memberKey(name, asset->getName());
            // A key already known belongs to another asset: the new one is dropped.
            if (m_assets.count(key) || m_groups.count(key)) continue;
            members->addAsset(asset);
            asset->setStatus(AssetBase::STATUS_PENDING);
            auto& table = asset->getType() == AssetBase::TYPE_GROUP ? m_groups : m_assets;
            table.emplace(key, asset);
        }
        m_groups.emplace(name, group);
        if (!sync) {
            // The worker cannot start on the group before it is fully registered.
            group->lock();
            queueLocked(group);
            group->unlock();
        }
    }
    // A synchronous load runs without the loader's locks so that other
    // threads can ask for statuses meanwhile.
    if (sync) group->load();
    return group;
}

std::shared_ptr<AssetBase> DefaultAssetLoader::loadAsset(std::unique_ptr<AssetBase>& asset, bool sync) {
    if (!asset) return nullptr;
    std::shared_ptr<AssetBase> shared = hold(std::move(asset));
    {
        std::lock_guard<std::mutex> assets(m_assetsLock);
        m_assets.emplace(shared->getName(), shared);
        if (!sync) {
            std::lock_guard<std::mutex> groups(m_groupsLock);
            shared->lock();
            queueLocked(shared);
            shared->unlock();
        }
    }
    if (sync) shared->load();
    return shared;
}

std::shared_ptr<AssetBase> DefaultAssetLoader::getAssetGroup(const std::string& name) {
    std::lock_guard<std::mutex> assets(m_assetsLock);
    std::lock_guard<std::mutex> groups(m_groupsLock);
    auto it = m_assets.find(name);
    if (it != m_assets.end()) return it->second;
    it = m_groups.find(name);
    if (it != m_groups.end()) return it->second;
    return nullptr;
}

void DefaultAssetLoader::cancelTaskLocked(AssetBase* asset, bool log) {
    auto task = m_tasks.find(asset);
    if (task == m_tasks.end()) return;
    task->second->cancel();
    // A finished load keeps its result; only pending or running ones stop.
    if (!asset->isLoaded() && !asset->isUnLoaded()) {
        asset->cancel();
        if (log) VQE_LOGA("DefaultAssetLoader  canceled  %s", asset->getName().c_str());
    }
    m_tasks.erase(task);
}

void DefaultAssetLoader::forgetMembersLocked(const AssetGroup& group) {
    for (const auto& [key, member] : group.getMembers()) {
        auto it = m_assets.find(key);
        if (it != m_assets.end() && it->second == member) m_assets.erase(it);
        it = m_groups.find(key);
        if (it != m_groups.end() && it->second == member) {
            m_groups.erase(it);
            cancelTaskLocked(member.get(), false);
            forgetMembersLocked(static_cast<const AssetGroup&>(*member));
        }
    }
}

void DefaultAssetLoader::removeAsset(const std::string& name) {
    {
        std::lock_guard<std::mutex> assets(m_assetsLock);
        std::lock_guard<std::mutex> groups(m_groupsLock);
        auto it = m_groups.find(name);
        if (it != m_groups.end()) {
            std::shared_ptr<AssetBase> group = it->second;
            cancelTaskLocked(group.get(), true);
            m_groups.erase(it);
            // The members go with their group, so the same request can load again.
            if (auto* g = dynamic_cast<AssetGroup*>(group.get())) forgetMembersLocked(*g);
        }
        auto single = m_assets.find(name);
        if (single != m_assets.end()) {
            cancelTaskLocked(single->second.get(), true);
            m_assets.erase(single);
        }
    }
    deleteAssets();
}

void DefaultAssetLoader::cleanAsset(std::shared_ptr<AssetBase>& asset) {
    if (asset) {
        removeAsset(asset->getName());
        std::lock_guard<std::mutex> assets(m_assetsLock);
        std::lock_guard<std::mutex> groups(m_groupsLock);
        cancelTaskLocked(asset.get(), false);
    }
    asset.reset();
    deleteAssets();
}

void DefaultAssetLoader::cleanAllAssets() {
    {
        std::lock_guard<std::mutex> assets(m_assetsLock);
        std::lock_guard<std::mutex> groups(m_groupsLock);
        // Queued loads would otherwise keep their assets alive, and load them,
        // after everything was given up.
        for (auto& [asset, task] : m_tasks) {
            task->cancel();
            if (!asset->isLoaded() && !asset->isUnLoaded()) asset->cancel();
        }
        m_tasks.clear();
        m_groups.clear();
        m_assets.clear();
    }
    deleteAssets();
}

void DefaultAssetLoader::deleteAssets() {
    for (;;) {
        std::set<AssetBase*> batch;
        {
            std::lock_guard<std::mutex> lock(m_trash->mutex);
            batch.swap(m_trash->items);
        }
        if (batch.empty()) return;
        // Deleting a group releases its members, which land in the trash for
        // the next round.
        for (AssetBase* asset : batch) destroyAsset(asset);
    }
}

}  // namespace VQE
