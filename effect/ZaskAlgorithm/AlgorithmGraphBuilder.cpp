#include "effect/ZaskAlgorithm/AlgorithmGraphBuilder.h"

#include "algorithm_graph/Base/ZaskGraphParser.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/LELogSystem.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/file/File.h"
#include "render_core/util/file/FileUtil.h"

namespace VQE {

namespace {
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

AlgorithmGraphBuilder::AlgorithmGraphBuilder() = default;
AlgorithmGraphBuilder::~AlgorithmGraphBuilder() = default;

void AlgorithmGraphBuilder::beginGraphConfig() {
    m_configStatus = ConfigStatus::BEGIN;
    for (auto& entry : m_configs) entry.second.refCount = 0;
}

void AlgorithmGraphBuilder::addGraphConfig(const std::string& name, const std::string& path) {
    if (m_configStatus != ConfigStatus::BEGIN && m_configStatus != ConfigStatus::BUILDING) {
        ZASK_ASSERT_LINE("m_configStatus == ConfigStatus::BEGIN || m_configStatus == ConfigStatus::BUILDING");
        return;
    }
    if (!name.empty() && !path.empty()) {
        auto found = m_configs.find(path);
        if (found != m_configs.end()) {
            ++found->second.refCount;
        } else {
            GraphConfigRef ref;
            ref.name = name;
            ref.path = path;
            ref.refCount = 1;
            m_configs.emplace(path, std::move(ref));
        }
    }
    m_configStatus = ConfigStatus::BUILDING;
}

void AlgorithmGraphBuilder::endGraphConfig() {
    if (m_configStatus != ConfigStatus::BUILDING && m_configStatus != ConfigStatus::BEGIN) {
        ZASK_ASSERT_LINE("m_configStatus == ConfigStatus::BUILDING || m_configStatus == ConfigStatus::BEGIN");
        return;
    }
    m_removed.clear();
    for (auto it = m_configs.begin(); it != m_configs.end();) {
        GraphConfigRef& ref = it->second;
        if (ref.refCount == 0) {
            if (ref.graph) m_removed[it->first] = ref.graph;
            it = m_configs.erase(it);
            continue;
        }
        if (!ref.graph) {
            ref.graph = _parseGraphFromConfig(ref.name, ref.path);
            // A failed entry is tried again the next time a cycle names it.
            if (!ref.graph) {
                it = m_configs.erase(it);
                continue;
            }
        }
        ++it;
    }
    m_current.clear();
    for (const auto& entry : m_configs) m_current.push_back(entry.second.graph);
    m_configStatus = ConfigStatus::END;
}

AlgorithmGraphBuilder::CurrentGraphs AlgorithmGraphBuilder::getGraphs() const {
    CurrentGraphs graphs;
    for (const auto& entry : m_removed) graphs.removedGraphs.push_back(entry.second);
    graphs.currentGraphs = m_current;
    return graphs;
}

void AlgorithmGraphBuilder::resolveConfigPath(const std::string& path, std::string& file, std::string& resourceDir) {
    if (endsWith(path, ".json")) {
        file = path;
        size_t slash = path.rfind('/');
        resourceDir = slash == std::string::npos ? std::string("./") : path.substr(0, slash);
        return;
    }
    file = (path.empty() || path.back() == '/') ? path + kConfigFileName : path + "/" + kConfigFileName;
    resourceDir = path;
}

LustrinEngine::SharePtr<Zask::Graph> AlgorithmGraphBuilder::_parseGraphFromConfig(const std::string& name,
                                                                                  const std::string& path) {
    if (!m_parser) m_parser = std::make_unique<Zask::ZaskGraphParser>(true);
    std::string file;
    std::string resourceDir;
    resolveConfigPath(path, file, resourceDir);
    // The description inside a package folder must stay inside it, links included.
    if (!endsWith(path, ".json") && !VQEBasic::PackagePath::staysInside(resourceDir, file)) {
        VQE_LOGE("AlgorithmGraphBuilder: %s leaves its package, refused", file.c_str());
        return nullptr;
    }
    std::unique_ptr<VRC::File> data = VRC::FileUtil::readFile(file.c_str());
    if (data && data->getData() && data->getSize() > 0) {
        return m_parser->parse(name, std::string(reinterpret_cast<const char*>(data->getData()),
                                                 static_cast<size_t>(data->getSize())),
                               resourceDir);
    }
    LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "ZaskGraphParser: read config file falied");
    return nullptr;
}

}  // namespace VQE
