#include "scene_engine/Runtime/Engine/LustrinFramework/PrefabLoader.h"

#include "foundation/Files/PackagePath.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/AssetModule/AsyncLoader.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Entity.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(PrefabLoader, Object, "PrefabLoader", "LustrinEngine::PrefabLoader",
               Method::bind(Method::sig("getStatus", "prefabPath"), &PrefabLoader::getStatus);
               Method::bind(Method::sig("get", "prefabPath"), &PrefabLoader::get);
               Method::bind(Method::sig("remove", "prefabPath"), &PrefabLoader::remove);)
LTG_CLASS_RTTI(PrefabManager, Object, "PrefabManager", "LustrinEngine::PrefabManager",
               Method::bind(Method::sig("loadPrefab", "path", "name"), &PrefabManager::loadPrefab);
               Method::bind(Method::sig("loadPrefabAsync", "path", "name"), &PrefabManager::loadPrefabAsync);
               Method::bind(Method::sig("getOrCreatePrefab", "path", "name"), &PrefabManager::getOrCreatePrefab);)

namespace {
constexpr const char* kEffectTag = "LE_EFFECT_TAG";

// One entry per directory however it was spelled ("pkg", "pkg/", "pkg/.").
std::string directoryKey(const std::string& dir) {
    std::string key = VQEBasic::PackagePath::normalize(dir);
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

void assertLine(const char* expression, int line) {
    LE_LOGT(LE_LOG_ERROR, LE_GAME_TAG, "LEAssert_Return failed:%s, %s(%d)\n", expression, __FILE__, line);
}
}  // namespace

PrefabLoader::~PrefabLoader() = default;

std::shared_ptr<PrefabInfo> PrefabLoader::staticLoadSync(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string name = dir.empty() ? path : path.substr(slash + 1);
    if (name.empty()) {
        assertLine("false", __LINE__);
        return nullptr;
    }
    auto info = std::make_shared<PrefabInfo>();
    info->path = path;
    AssetManager* manager = lustrin_create_object<AssetManager>();
    if (!manager) return nullptr;
    info->assetManager = manager;
    manager->init();
    manager->setRootDir(dir);
    SharePtr<Object> loaded(manager->SyncLoad(name));
    Object* o = loaded.get();
    if (!o || !o->isInstanceOfRTTI(Prefab::getRTTIStatic())) {
        assertLine("false", __LINE__);
        return nullptr;
    }
    Prefab* prefab = static_cast<Prefab*>(o);
    prefab->init();
    if (!prefab->getRootEntity()) {
        assertLine("prefab->getRootEntity()", __LINE__);
        return nullptr;
    }
    info->prefab = prefab;
    info->status.store(PREFAB_STATUS_LOADED);
    return info;
}

void PrefabLoader::transferPrefab(const std::shared_ptr<PrefabInfo>& info) {
    if (!info) return;
    if (info->status.load() != PREFAB_STATUS_LOADED) {
        LE_LOGT(LE_LOG_ERROR, kEffectTag, "Error: PrefabLoader: transferPrefab: prefab is not LOADED !!!");
        return;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_infos.count(info->path)) {
        LE_LOGT(LE_LOG_ERROR, kEffectTag, "Error: PrefabLoader: transferPrefab: prefab has already transferred !!!");
        return;
    }
    m_infos[info->path] = info;
}

std::shared_ptr<PrefabInfo> PrefabLoader::getPrefabInfo(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_infos.find(path);
    return it == m_infos.end() ? nullptr : it->second;
}

LTGPrefabStatus PrefabLoader::getStatus(const std::string& prefabPath) {
    auto info = getPrefabInfo(prefabPath);
    return info ? LTGPrefabStatus(info->status.load()) : PREFAB_STATUS_NO_EXIST;
}

Prefab* PrefabLoader::get(const std::string& prefabPath) {
    auto info = getPrefabInfo(prefabPath);
    return info ? info->prefab.get() : nullptr;
}

void PrefabLoader::remove(const std::string& prefabPath) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_infos.erase(prefabPath);
}

// ---- PrefabManager

PrefabManager::PrefabManager() = default;
PrefabManager::~PrefabManager() = default;

void PrefabManager::deinit() { m_managers.clear(); }

void PrefabManager::addPackageRoot(const std::string& dir) {
    if (!dir.empty()) m_roots.push_back(directoryKey(dir));
}

void PrefabManager::removePackageRoot(const std::string& dir) {
    const std::string key = directoryKey(dir);
    for (auto it = m_roots.begin(); it != m_roots.end(); ++it) {
        if (*it == key) {
            m_roots.erase(it);
            return;
        }
    }
}

bool PrefabManager::isAllowedDirectory(const std::string& dir) const {
    std::string real;
    if (dir.empty() || !VQEBasic::PackagePath::realPath(dir, real)) return false;
    for (const std::string& root : m_roots) {
        std::string realRoot;
        if (VQEBasic::PackagePath::realPath(root, realRoot) && VQEBasic::PackagePath::isRealInside(realRoot, real))
            return true;
    }
    return false;
}

bool PrefabManager::refuseDirectory(const std::string& dir) const {
    if (isAllowedDirectory(dir)) return false;
    LE_LOGE("PrefabManager: refused directory \"%s\": it lies outside the package roots of the scenes", dir.c_str());
    return true;
}

AssetManager* PrefabManager::getOrCreateAssetManager(const std::string& path) {
    const std::string key = directoryKey(path);
    auto it = m_managers.find(key);
    if (it != m_managers.end()) return it->second.get();
    AssetManager* manager = lustrin_create_object<AssetManager>();
    if (!manager) return nullptr;
    manager->init();
    manager->setRootDir(path);
    m_managers[key] = manager;
    return manager;
}

void PrefabManager::removeAssetManager(const std::string& path) { m_managers.erase(directoryKey(path)); }

Prefab* PrefabManager::loadPrefab(const std::string& path, const std::string& name) {
    if (refuseDirectory(path)) return nullptr;
    AssetManager* manager = getOrCreateAssetManager(path);
    if (!manager) return nullptr;
    // A loaded object waits for its first holder: the caller, for a prefab.
    Object* o = manager->SyncLoad(name);
    if (!o) return nullptr;
    if (!o->isInstanceOfRTTI(Prefab::getRTTIStatic())) {
        SharePtr<Object> dropped(o);
        return nullptr;
    }
    Prefab* prefab = static_cast<Prefab*>(o);
    prefab->init();
    return prefab;
}

SharePtr<AsyncLoadHandle> PrefabManager::loadPrefabAsync(const std::string& path, const std::string& name) {
    if (refuseDirectory(path)) return SharePtr<AsyncLoadHandle>();
    AssetManager* manager = getOrCreateAssetManager(path);
    if (!manager) return SharePtr<AsyncLoadHandle>();
    return manager->AsyncLoad(name, 1);
}

Prefab* PrefabManager::getOrCreatePrefab(const std::string& path, const std::string& name) {
    if (refuseDirectory(path)) return nullptr;
    AssetManager* manager = getOrCreateAssetManager(path);
    Object* o = manager ? manager->getOrCreateObject(name, "Prefab") : nullptr;
    if (!o || !o->isInstanceOfRTTI(Prefab::getRTTIStatic())) {
        assertLine("obj", __LINE__);
        return nullptr;
    }
    return static_cast<Prefab*>(o);
}

void PrefabManager::onUpdate(double dt) {
    for (auto& kv : m_managers) kv.second->onUpdate(dt);
}

}  // namespace LustrinEngine
