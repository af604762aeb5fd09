#pragma once
// Runs every registered merge policy over the service's graphs.

#include <string>
#include <unordered_map>
#include <vector>

#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/GraphMergePolicy.h"
#include "algorithm_graph/Base/MergedGraph.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class GraphMerger : public LustrinEngine::RefBase {
public:
    // The first policy registered under a name stays.
    void addPolicy(const std::string& name, const LustrinEngine::SharePtr<GraphMergePolicy>& policy);
    // Hands the graphs, in list order, to every policy.
    void merge(MergedGraph* mergedGraph, const std::vector<LustrinEngine::SharePtr<Graph>>& graphs);

private:
    std::unordered_map<std::string, LustrinEngine::SharePtr<GraphMergePolicy>> m_policies;
};

}  // namespace Zask
