#include "effect/ZaskAlgorithm/AlgorithmResourceFinder.h"

#include <algorithm>
#include <memory>

#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "effect/base/ResourceFinder.h"
#include "effect/effect_framework/algorithm/ModelLoadEventInfo.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/file/File.h"
#include "render_core/util/file/FileResource.h"
#include "render_core/util/file/FileUtil.h"

namespace Zask {

AlgorithmResourceFinder::AlgorithmResourceFinder(ResourceFinder* finder) : m_finder(finder) {}

void AlgorithmResourceFinder::setModelDir(const std::string& dir) {
    std::lock_guard<std::mutex> lock(m_rootLock);
    m_modelDir = dir;
}

void AlgorithmResourceFinder::setEffectRoots(const std::vector<std::string>& roots) {
    std::lock_guard<std::mutex> lock(m_rootLock);
    m_effectRoots = roots;
}

bool AlgorithmResourceFinder::isAllowedPath(const std::string& path, bool includeEffects) const {
    std::vector<std::string> roots;
    {
        std::lock_guard<std::mutex> lock(m_rootLock);
        if (!m_modelDir.empty()) roots.push_back(m_modelDir);
        if (!m_cacheDir.empty()) roots.push_back(m_cacheDir);
        if (includeEffects) roots.insert(roots.end(), m_effectRoots.begin(), m_effectRoots.end());
    }
    for (const std::string& root : roots) {
        if (!root.empty() && VQEBasic::PackagePath::staysInside(root, path)) return true;
    }
    return false;
}

bool AlgorithmResourceFinder::findResource(ZaskAlgorithmModel& model) {
    if (!m_finder) return false;
    std::shared_ptr<FileResource> resource;
    std::string direct;
    if (model.absolutePath) {
        direct = model.path;
    } else if (VRC::FileUtil::isFile(model.name)) {
        direct = model.name;
    }
    if (!direct.empty() || model.absolutePath) {
        if (direct.empty() || !isAllowedPath(direct)) {
            VQE_LOGE("AlgorithmResourceFinder: model %s lies outside the model, cache and effect folders, refused",
                     direct.empty() ? model.name.c_str() : direct.c_str());
            return false;
        }
        resource = m_finder->findResourceWithApath(direct.c_str());
    } else {
        resource = m_finder->findResource(nullptr, model.name.c_str());
    }
    if (!resource) return false;
    std::string path = resource->getPath();
    if (path.empty()) path = resource->getUri();
    long long size = 0;
    unsigned char* data = resource->readData(size);
    if (data && size > 0) {
        model.data = reinterpret_cast<char*>(data);
        model.size = size;
        model.path = path;
        return true;
    }
    delete[] data;
    return false;
}

void AlgorithmResourceFinder::reportEvent(const ZaskAlgorithmModelEvent& event) {
    const int32_t code = event.result;
    std::string name;
    auto found = ZaskAlgorithmTypeDesc.find(static_cast<AlgorithmType>(event.algorithmType));
    if (found != ZaskAlgorithmTypeDesc.end()) name = found->second;
    if (code != 0) {
        std::string key = std::to_string(event.algorithmId) + "_" + name + "_" + event.model.name + "_" +
                          std::to_string(code);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_reported.count(key)) return;
        m_reported[key] = true;
    }
    ModelLoadEventInfo info;
    info.modelInfo()->setModelName(event.model.name);
    info.modelInfo()->setModelPath(event.model.path);
    info.modelInfo()->setModelSize(event.model.size);
    info.modelInfo()->setAlgorithmName(name);
    if (code == -1000) {
        info.fillEmptyFileError();
    } else if (code != 0) {
        info.setError(code);
    }
}

void AlgorithmResourceFinder::reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reported.clear();
}

void AlgorithmResourceFinder::setCacheDir(const char* dir) {
    std::lock_guard<std::mutex> lock(m_rootLock);
    m_cacheDir = dir ? dir : "./";
}

std::string AlgorithmResourceFinder::getCacheDir() const {
    std::lock_guard<std::mutex> lock(m_rootLock);
    return m_cacheDir;
}

bool AlgorithmResourceFinder::readEffectConfigFile(const std::string& path, std::string& out) const {
    std::vector<std::string> roots;
    {
        std::lock_guard<std::mutex> lock(m_rootLock);
        roots = m_effectRoots;
        if (!m_modelDir.empty()) roots.push_back(m_modelDir);
    }
    roots.erase(std::remove(roots.begin(), roots.end(), std::string()), roots.end());
    // Opened, then verified: the file read is one inside an active effect or
    // the model folder, whatever its name led to when it was checked.
    if (roots.empty()) {
        VQE_LOGE("AlgorithmResourceFinder: configuration %s lies outside the active effects, refused", path.c_str());
        return false;
    }
    // A refusal is logged by the reader.
    std::string text;
    if (!VQEBasic::PackagePath::readInside(roots, path, text)) return false;
    if (text.empty()) return false;
    out = std::move(text);
    return true;
}

}  // namespace Zask
