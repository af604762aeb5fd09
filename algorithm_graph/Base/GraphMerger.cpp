#include "algorithm_graph/Base/GraphMerger.h"

namespace Zask {

void GraphMerger::addPolicy(const std::string& name, const LustrinEngine::SharePtr<GraphMergePolicy>& policy) {
    if (!policy) return;
    m_policies.emplace(name, policy);
}

void GraphMerger::merge(MergedGraph* mergedGraph, const std::vector<LustrinEngine::SharePtr<Graph>>& graphs) {
    std::vector<Graph*> plain;
    plain.reserve(graphs.size());
    for (const auto& graph : graphs) plain.push_back(graph.get());
    for (auto& policy : m_policies) policy.second->merge(mergedGraph, plain);
}

}  // namespace Zask
