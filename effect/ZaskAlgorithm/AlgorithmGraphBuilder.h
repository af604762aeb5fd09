#pragma once
// Turns the set of active effects into the set of effect graphs to run.
//
// A refresh is one configuration cycle: begin, name every effect that wants
// a graph (its name and package folder or description file), end.  A
// description is parsed only the first time its path is named and kept while
// every cycle names it again; the end of a cycle reports the graphs that are
// current and those dropped in that cycle.  Frame thread only; no lock.
// Calls out of order log an assertion line and change nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "algorithm_graph/Base/Graph.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {
class ZaskGraphParser;
}

namespace VQE {

class AlgorithmGraphBuilder {
public:
    enum class ConfigStatus : int32_t { NONE = 0, BEGIN = 1, BUILDING = 2, END = 3 };

    struct GraphConfigRef {
        std::string name;
        std::string path;
        int32_t refCount = 0;
        LustrinEngine::SharePtr<Zask::Graph> graph;
    };

    struct CurrentGraphs {
        std::vector<LustrinEngine::SharePtr<Zask::Graph>> removedGraphs;
        std::vector<LustrinEngine::SharePtr<Zask::Graph>> currentGraphs;
    };

    // The description file of a folder.
    static constexpr const char* kConfigFileName = "algorithmConfig.json";

    AlgorithmGraphBuilder();
    ~AlgorithmGraphBuilder();
    AlgorithmGraphBuilder(const AlgorithmGraphBuilder&) = delete;
    AlgorithmGraphBuilder& operator=(const AlgorithmGraphBuilder&) = delete;

    void beginGraphConfig();
    void addGraphConfig(const std::string& name, const std::string& path);
    void endGraphConfig();
    // The last completed cycle.
    CurrentGraphs getGraphs() const;
    bool isEmpty() const { return m_current.empty(); }
    ConfigStatus getConfigStatus() const { return m_configStatus; }

    // Null when the description cannot be read or parsed.
    LustrinEngine::SharePtr<Zask::Graph> _parseGraphFromConfig(const std::string& name, const std::string& path);
    // The description file and resource folder a path names.
    static void resolveConfigPath(const std::string& path, std::string& file, std::string& resourceDir);

private:
    std::unique_ptr<Zask::ZaskGraphParser> m_parser;
    ConfigStatus m_configStatus = ConfigStatus::NONE;
    std::unordered_map<std::string, GraphConfigRef> m_configs;
    std::unordered_map<std::string, LustrinEngine::SharePtr<Zask::Graph>> m_removed;
    std::vector<LustrinEngine::SharePtr<Zask::Graph>> m_current;
};

}  // namespace VQE
