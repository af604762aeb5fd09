#pragma once
// Drives a render graph in topological order while lending intermediate
// resources from a pool: a node's resource goes back to the pool as soon as
// its last consumer has been bound, so a later node of the same pass may take
// it, and every resource is free again after the pass.
//
// The owner supplies three node callbacks (format of a node's output, binding
// of a node to a resource and its successors, the resource a node holds) and
// the pool's allocation and reuse callbacks.  Frame thread only.

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "effect/Features/MusicVideo/Utils/ResourcesPool.h"
#include "effect/Features/MusicVideo/Utils/VQEGraph.h"

namespace VQE {

template <class ResourceT, class NodeT, class FormatT>
class ReuseableRenderingGraphManager {
public:
    using Pool = ResourcesPool<ResourceT, FormatT>;
    using FormatFunc = std::function<FormatT(const NodeT&)>;
    using BindFunc = std::function<void(const NodeT&, const ResourceT&, const std::vector<NodeT>&)>;
    using ResourceFunc = std::function<ResourceT(const NodeT&)>;

    ReuseableRenderingGraphManager() : m_pool(new Pool()) {}

    void setAllocResourceFunc(typename Pool::Allocator alloc) { m_pool->setAllocResourceFunc(std::move(alloc)); }
    void setIsResourceReuseableFunc(typename Pool::ReuseTest test) {
        m_pool->setIsResourceReuseableFunc(std::move(test));
    }
    void setFormatFunc(FormatFunc f) { m_formatFunc = std::move(f); }
    void setBindFunc(BindFunc f) { m_bindFunc = std::move(f); }
    void setResourceFunc(ResourceFunc f) { m_resourceFunc = std::move(f); }

    Graph<NodeT>& graph() { return m_graph; }
    Pool& pool() { return *m_pool; }
    // After a rebuild: resources the next pass does not use are released then.
    void setPruneAfterDrive(bool on) { m_pruneAfterDrive = on; }
    bool pruneAfterDrive() const { return m_pruneAfterDrive; }

    // Renders the graph once; false when its order is empty (a cycle) while
    // it holds nodes.
    bool drive() {
        const std::vector<NodeT> order = m_graph.topologicalSort();
        if (order.empty() && !m_graph.empty()) return false;
        std::unordered_map<NodeT, size_t> consumers;
        for (const auto& entry : m_graph.successors()) consumers[entry.first] = entry.second.size();
        std::vector<ResourceT> used;
        for (const NodeT& node : order) {
            const FormatT format = m_formatFunc ? m_formatFunc(node) : FormatT();
            ResourceT resource = m_pool->getUseableResource(format);
            if (resource) used.push_back(resource);
            if (m_bindFunc) m_bindFunc(node, resource, m_graph.successorsOf(node));
            for (const NodeT& p : m_graph.predecessorsOf(node)) {
                size_t& left = consumers[p];
                if (left > 0) --left;
                if (left == 0 && m_resourceFunc) {
                    ResourceT held = m_resourceFunc(p);
                    if (held) m_pool->markResourceFree(held);
                }
            }
        }
        if (m_pruneAfterDrive) {
            m_pool->clearUnusedResources(used);
            m_pruneAfterDrive = false;
        }
        for (const ResourceT& r : used) m_pool->markResourceFree(r);
        return true;
    }

private:
    bool m_pruneAfterDrive = false;
    Graph<NodeT> m_graph;
    std::unique_ptr<Pool> m_pool;
    FormatFunc m_formatFunc;
    BindFunc m_bindFunc;
    ResourceFunc m_resourceFunc;
};

}  // namespace VQE
