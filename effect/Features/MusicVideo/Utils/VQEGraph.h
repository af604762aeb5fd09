#pragma once
// A directed graph with a cached topological order.
//
// Used over shared render nodes (a music-video frame: an edge from one node to
// another means the first's output feeds the second) and over int (a
// template's id graphs).  Edges are kept in the order they were added and are
// not de-duplicated.  A graph with a cycle sorts to an empty order; callers
// treat that as a failure.
//
// The depth-first part of the sort runs over an explicit stack, so a long
// chain of nodes cannot exhaust the calling thread's stack.  Plain data: no
// locking, no GL.

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace VQE {

template <class NodeT>
class Graph {
public:
    using NodeList = std::vector<NodeT>;
    using AdjacencyMap = std::unordered_map<NodeT, NodeList>;

    void addEdge(const NodeT& from, const NodeT& to) {
        m_changed = true;
        countNode(from);
        if (m_predecessors.find(from) == m_predecessors.end()) m_predecessors.emplace(from, NodeList());
        countNode(to);
        if (m_outDegrees.find(to) == m_outDegrees.end()) m_outDegrees.emplace(to, 0);
        ++m_outDegrees[from];
        m_successors[from].push_back(to);
        m_predecessors[to].push_back(from);
    }

    void clear() {
        m_nodeCount = 0;
        m_changed = false;
        m_successors.clear();
        m_predecessors.clear();
        m_outDegrees.clear();
        m_sorted.clear();
        m_known.clear();
    }

    // The cached order, sorted again only after a change.
    const NodeList& topologicalSort() {
        if (m_changed) {
            m_sorted.clear();
            sortInto(m_sorted);
            m_changed = false;
        }
        return m_sorted;
    }

    // Sorts into `out` without touching the cache; an unchanged graph gives
    // a copy of the cached order.
    void topologicalSort(NodeList& out) const {
        out.clear();
        if (!m_changed) {
            out = m_sorted;
            return;
        }
        sortInto(out);
    }

    uint64_t nodeCount() const { return m_nodeCount; }
    bool changed() const { return m_changed; }
    bool empty() const { return m_nodeCount == 0; }
    const AdjacencyMap& successors() const { return m_successors; }
    const AdjacencyMap& predecessors() const { return m_predecessors; }
    const std::unordered_map<NodeT, int>& outDegrees() const { return m_outDegrees; }
    const NodeList& successorsOf(const NodeT& node) const {
        static const NodeList none;
        auto it = m_successors.find(node);
        return it == m_successors.end() ? none : it->second;
    }
    const NodeList& predecessorsOf(const NodeT& node) const {
        static const NodeList none;
        auto it = m_predecessors.find(node);
        return it == m_predecessors.end() ? none : it->second;
    }

private:
    void countNode(const NodeT& node) {
        if (m_known.insert(node).second) ++m_nodeCount;
    }

    // Nodes whose in-edges are all satisfied are emitted; each emitted node
    // satisfies one in-edge of every successor and then visits them in edge
    // order, depth first.  Fewer emitted nodes than nodes means a cycle.
    void sortInto(NodeList& out) const {
        std::unordered_map<NodeT, size_t> pending;
        for (const auto& entry : m_predecessors) pending[entry.first] = entry.second.size();
        std::deque<NodeT> queue;
        for (const auto& entry : m_predecessors)
            if (entry.second.empty()) queue.push_back(entry.first);

        std::unordered_set<NodeT> emitted;
        struct Frame {
            NodeT node;
            size_t next;
        };
        std::vector<Frame> stack;
        const auto visit = [&](const NodeT& node) {
            auto it = pending.find(node);
            if ((it != pending.end() && it->second != 0) || emitted.count(node)) return;
            emitted.insert(node);
            out.push_back(node);
            for (const NodeT& s : successorsOf(node)) {
                size_t& left = pending[s];
                if (left > 0) --left;
            }
            stack.push_back(Frame{node, 0});
        };
        for (const NodeT& start : queue) {
            visit(start);
            while (!stack.empty()) {
                const NodeList& next = successorsOf(stack.back().node);
                if (stack.back().next >= next.size()) {
                    stack.pop_back();
                    continue;
                }
                const NodeT s = next[stack.back().next++];
                visit(s);
            }
        }
        if (out.size() < m_nodeCount) out.clear();
    }

    uint64_t m_nodeCount = 0;
    bool m_changed = false;
    AdjacencyMap m_successors;
    AdjacencyMap m_predecessors;
    std::unordered_map<NodeT, int> m_outDegrees;
    NodeList m_sorted;
    std::unordered_set<NodeT> m_known;
};

}  // namespace VQE
