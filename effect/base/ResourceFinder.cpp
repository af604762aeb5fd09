#include "effect/base/ResourceFinder.h"

#include <cstdlib>
#include <cstring>

#include "effect/effect_framework/algorithm/ModelInfo.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/file/FileResource.h"

namespace {
const char kUriPrefix[] = "file://";
constexpr size_t kUriPrefixLength = 7;
}  // namespace

ResourceFinderFunc ResCollect::createFromFileDir(void* handle, const char* dir) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dirs[handle] = std::string(kUriPrefix) + (dir ? dir : "");
    return &findFileResourcePath;
}

void ResCollect::detach(void* handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dirs.erase(handle);
}

std::string ResCollect::getEffectHandleDir(void* handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_dirs.find(handle);
    return it == m_dirs.end() ? std::string() : it->second.substr(kUriPrefixLength);
}

bool ResCollect::copyEntry(void* handle, std::string& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_dirs.find(handle);
    if (it == m_dirs.end()) return false;
    out = it->second;
    return true;
}

ResCollect* ResFinder::GetResCollect() {
    static ResCollect* collect = new ResCollect();  // lives for the process
    return collect;
}

ResCollect* ResourceFinder::pResCollect = nullptr;

char* findFileResourcePath(void* handle, const char* dir, const char* name) {
    std::string result;
    if (!ResFinder::GetResCollect()->copyEntry(handle, result)) return nullptr;
    if (dir || name) {
        // Names may come from package content: they stay inside the model folder.
        std::string relative = dir ? dir : "";
        if (name) relative += (dir ? std::string("/") : std::string()) + name;
        if ((dir && dir[0] == '/') || (name && name[0] == '/') ||
            !VQEBasic::PackagePath::isContained(relative)) {
            VQE_LOGE("ResourceFinder: refused \"%s\" / \"%s\": it leaves the model folder", dir ? dir : "",
                     name ? name : "");
            return nullptr;
        }
    }
    const std::string modelDir = result.substr(kUriPrefixLength);
    auto append = [&result](const char* part) {
        if (!part) return;
        if (result.empty() || result.back() != '/') result += '/';
        result += part;
    };
    append(dir);
    append(name);
    // A model file or folder that is a symbolic link out of the model folder is
    // refused as a name with ".." is.
    if ((dir || name) && !VQEBasic::PackagePath::staysInside(modelDir, result.substr(kUriPrefixLength))) {
        VQE_LOGE("ResourceFinder: refused \"%s\" / \"%s\": it leads out of the model folder", dir ? dir : "",
                 name ? name : "");
        return nullptr;
    }
    char* out = static_cast<char*>(malloc(result.size() + 1));
    if (out) memcpy(out, result.c_str(), result.size() + 1);
    return out;
}

ResourceFinder::ResourceFinder(void* userData, ResourceFinderFunc finder, ResourceReleaserFunc releaser)
    : m_userData(userData), m_finder(finder), m_releaser(releaser) {
    pResCollect = ResFinder::GetResCollect();
}

ResourceFinder::~ResourceFinder() { ResFinder::GetResCollect()->detach(m_userData); }

std::shared_ptr<FileResource> ResourceFinder::findResource(const char* dir, const char* name) const {
    if (!m_finder) return nullptr;
    char* answer = m_finder(m_userData, dir, name);
    if (!answer) return nullptr;
    std::string uri(answer);
    if (m_releaser) {
        m_releaser(answer);
    } else {
        free(answer);
    }
    return std::make_shared<FileResource>(uri);
}

std::shared_ptr<FileResource> ResourceFinder::findResource(const char* dir, const char* name,
                                                           const std::shared_ptr<VQE::ModelInfo>& info) const {
    std::shared_ptr<FileResource> res = findResource(dir, name);
    if (res && info) {
        info->setModelPath(res->getUri());
        info->setModelName(name ? name : "");
    }
    return res;
}

std::string ResourceFinder::findResourceFilePath(const char* dir, const char* name) const {
    std::shared_ptr<FileResource> res = findResource(dir, name);
    return res ? res->getPath() : std::string();
}

std::string ResourceFinder::findResourceFilePath(const char* dir, const char* name,
                                                 const std::shared_ptr<VQE::ModelInfo>& info) const {
    std::shared_ptr<FileResource> res = findResource(dir, name);
    if (!res) return std::string();
    if (info) {
        info->setModelName(name ? name : "");
        info->setModelPath(res->getUri());
    }
    return res->getPath();
}

std::shared_ptr<FileResource> ResourceFinder::findResourceWithApath(const char* path) const {
    return std::make_shared<FileResource>(std::string(kUriPrefix) + (path ? path : ""));
}

ResourceFinderFunc ResourceFinder::createFromFileDir(void* handle, const char* dir) {
    return ResFinder::GetResCollect()->createFromFileDir(handle, dir);
}

std::string ResourceFinder::getEffectHandleDir(void* handle) {
    return ResFinder::GetResCollect()->getEffectHandleDir(handle);
}
