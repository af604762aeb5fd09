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

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Prefab.h"

namespace LustrinEngine {

class AssetManager;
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

    Prefab* loadPrefab(const std::string& path, const std::string& name);
    Prefab* getOrCreatePrefab(const std::string& path, const std::string& name);
    AssetManager* getOrCreateAssetManager(const std::string& path);
    void removeAssetManager(const std::string& path);
    void onUpdate(double dt);
    int assetManagerCount() const { return int(m_managers.size()); }

protected:
    ~PrefabManager() override;

private:
    std::unordered_map<std::string, SharePtr<AssetManager>> m_managers;
};

}  // namespace LustrinEngine
