#include "effect/effect_framework/res/AssetBase.h"

#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"

namespace VQE {

void AssetBase::load() {
    std::lock_guard<std::mutex> guard(m_mutex);
    const int status = getStatus();
    if (status == STATUS_LOADING || status == STATUS_LOADED || status == STATUS_UNLOADED) return;
    // A cancelled asset must not start: its owner has given it up.
    if (isCancelled()) {
        setStatus(STATUS_FAILED);
        return;
    }
    setStatus(STATUS_LOADING);
    fireLoadBegin();
    const bool ok = loadContent();
    // A cancel that arrived while the content loaded still wins.
    if (ok && !isCancelled()) {
        setStatus(STATUS_LOADED);
        fireLoaded();
        return;
    }
    VQE_LOGI("Asset: %s, type: %d load fail", m_name.c_str(), m_type);
    setStatus(STATUS_FAILED);
    fireLoadError();
}

void AssetBase::unload() {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (getStatus() == STATUS_UNLOADED) return;
    unloadContent();
    setStatus(STATUS_UNLOADED);
    fireUnloaded();
}

void AssetBase::cancel() {
    m_cancelled.store(true);
    setStatus(STATUS_FAILED);
}

bool AssetBase::resolvePath(const std::string& path, std::string& out) const {
    if (m_rootDir.empty()) {
        out = path;
        return true;
    }
    if (!path.empty() && path[0] == '/') {
        // Already joined by the caller: it must still lie inside the root.
        if (!VQEBasic::PackagePath::isInside(m_rootDir, path) ||
            !VQEBasic::PackagePath::staysInside(m_rootDir, path)) {
            VQE_LOGE("Asset: %s refused path %s outside %s", m_name.c_str(), path.c_str(),
                     m_rootDir.c_str());
            return false;
        }
        out = VQEBasic::PackagePath::normalize(path);
        return true;
    }
    return VQEBasic::PackagePath::resolve(m_rootDir, path, out);
}

}  // namespace VQE
