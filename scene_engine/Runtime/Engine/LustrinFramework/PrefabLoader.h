#pragma once
// Loading prefab files.  PrefabLoader loads a file off the frame
// (`staticLoadSync` touches only what it makes) and takes the result over on
// the frame thread by path; its path map is guarded by its mutex.
// PrefabManager is the engine instance's cache: one asset manager per root
// directory, used on the frame thread.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Prefab.h"

namespace LustrinEngine {

class AssetManager;
class AsyncLoadHandle;
class Quorer;

struct PrefabInfo {
    std::atomic<int32_t> status{PREFAB_STATUS_INIT};
    SharePtr<AssetManager> assetManager;
    std::string path;
    SharePtr<Prefab> prefab;
};

class PrefabLoader : public Object {
    LTG_DECLARE_RTTI(PrefabLoader)
public:
    PrefabLoader() = default;
    void init(Quorer*, int) { m_inited = true; }
    void deinit() { m_inited = false; }
    bool isInited() const { return m_inited; }

    static std::shared_ptr<PrefabInfo> staticLoadSync(const std::string& path);
    void transferPrefab(const std::shared_ptr<PrefabInfo>& info);
    std::shared_ptr<PrefabInfo> getPrefabInfo(const std::string& path);
    LTGPrefabStatus getStatus(const std::string& prefabPath);
    Prefab* get(const std::string& prefabPath);
    void remove(const std::string& prefabPath);

protected:
    ~PrefabLoader() override;

private:
    std::unordered_map<std::string, std::shared_ptr<PrefabInfo>> m_infos;
    std::mutex m_lock;
    bool m_inited = false;
};

class PrefabManager : public Object {
    LTG_DECLARE_RTTI(PrefabManager)
public:
    PrefabManager();
    void init() {}
    void deinit();

    // Directories come from scripts, so loads are confined to the package
    // roots of the instance's scenes; each scene adds its root while it has it.
    void addPackageRoot(const std::string& dir);
    void removePackageRoot(const std::string& dir);
    bool isAllowedDirectory(const std::string& dir) const;

    // Null (one log line) for a directory outside every package root.
    Prefab* loadPrefab(const std::string& path, const std::string& name);
    // The name through the directory's asset manager, in the background when
    // the instance loads asynchronously; null when the directory is refused.
    SharePtr<AsyncLoadHandle> loadPrefabAsync(const std::string& path, const std::string& name);
    Prefab* getOrCreatePrefab(const std::string& path, const std::string& name);
    AssetManager* getOrCreateAssetManager(const std::string& path);
    void removeAssetManager(const std::string& path);
    void onUpdate(double dt);
    int assetManagerCount() const { return int(m_managers.size()); }

protected:
    ~PrefabManager() override;

private:
    bool refuseDirectory(const std::string& dir) const;
    std::unordered_map<std::string, SharePtr<AssetManager>> m_managers;
    std::vector<std::string> m_roots;
};

}  // namespace LustrinEngine
