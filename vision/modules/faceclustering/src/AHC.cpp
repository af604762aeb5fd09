#include "vision/modules/faceclustering/src/AHC.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

#include <opencv2/core.hpp>

#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace faceclusting {

namespace {
// Min-heap on the distance.
bool pairAfter(const PAIR_S& a, const PAIR_S& b) { return a.distance > b.distance; }

bool cmpFirst(const std::vector<int>& a, const std::vector<int>& b) { return a.front() < b.front(); }
}  // namespace

float euclidean_distance(const float* a, const float* b, int dim) {
    if (!a || !b) return 0.f;
    float sum = 0.f;
    for (int i = 0; i < dim; ++i) {
        const float d = a[i] - b[i];
        sum += d * d;
    }
    return std::sqrt(sum);
}

float cosine_distance(const float* a, const float* b, int dim) {
    if (!a || !b) return 0.f;
    float dot = 0.f, na = 0.f, nb = 0.f;
    for (int i = 0; i < dim; ++i) {
        dot += a[i] * b[i];
        na += a[i] * a[i];
        nb += b[i] * b[i];
    }
    return 1.f - dot / (std::sqrt(na) * std::sqrt(nb));
}

float bhattacharyya_distance(const float* a, const float* b, int dim) {
    if (!a || !b) return 0.f;
    float sum = 0.f;
    for (int i = 0; i < dim; ++i) sum += std::sqrt(a[i] * b[i]);
    return 1.f - sum;
}

bool DistMatrix::allocate(int side) {
    const uint64_t cells = static_cast<uint64_t>(side) * static_cast<uint64_t>(side);
    if (side < 0 || cells > std::numeric_limits<size_t>::max() / sizeof(float)) throw std::bad_alloc();
    m_data.reset(new float[static_cast<size_t>(cells)]);
    m_side = side;
    return true;
}

float single_linkage(DistMatrix& m, int a, int b, int merged, int r, int, int, int, float, float) {
    const float d = std::min(m.at(a, r), m.at(b, r));
    m.at(merged, r) = m.at(r, merged) = d;
    return d;
}

float complete_linkage(DistMatrix& m, int a, int b, int merged, int r, int, int, int, float, float) {
    const float d = std::max(m.at(a, r), m.at(b, r));
    m.at(merged, r) = m.at(r, merged) = d;
    return d;
}

float average_linkage(DistMatrix& m, int a, int b, int merged, int r, int size_a, int size_b, int size_r,
                      float factor_floor, float factor_slope) {
    const float sa = static_cast<float>(size_a);
    const float sb = static_cast<float>(size_b);
    const float d = (sa * m.at(a, r) + sb * m.at(b, r)) / (sa + sb);
    m.at(merged, r) = m.at(r, merged) = d;
    const float product = (sa + sb) * static_cast<float>(size_r);
    const float factor = std::max(factor_floor, 1.f - factor_slope * std::log10(std::sqrt(product)));
    return d * factor;
}

bool AHC::init(const float* data, int n, int dim, float threshold, FC_LinkType link, FC_DistanceType dist,
               float factor_floor, float factor_slope) {
    m_dim = dim;
    m_threshold = threshold;
    m_factorFloor = factor_floor;
    m_factorSlope = factor_slope;
    if (!init_nodes(data, n, dim)) {
        VorpaLog("fail to init items\n");
        return false;
    }
    switch (link) {
        case FC_LINK_AVERAGE: m_linkage = &average_linkage; break;
        case FC_LINK_COMPLETE: m_linkage = &complete_linkage; break;
        default: m_linkage = &single_linkage; break;
    }
    switch (dist) {
        case FC_DIST_COSINE: m_distance = &cosine_distance; break;
        case FC_DIST_BHATTACHARYYA: m_distance = &bhattacharyya_distance; break;
        default: m_distance = &euclidean_distance; break;
    }
    if (!init_dist_matrix()) {
        VorpaLog("failed to init dist matrix\n");
        return false;
    }
    if (!init_cluster()) {
        VorpaLog("failed to init cluster\n");
        return false;
    }
    return true;
}

bool AHC::init_nodes(const float* data, int n, int dim) {
    if (!data || n <= 0 || dim <= 0) return false;
    // 2n + 1 in 64 bits: a count near INT_MAX must fail as an allocation,
    // never wrap.
    const int64_t capacity = 2 * static_cast<int64_t>(n) + 1;
    try {
        if (capacity > std::numeric_limits<int>::max()) throw std::bad_alloc();
        m_nodes.assign(static_cast<size_t>(capacity), NODE_S());
    } catch (const std::bad_alloc&) {
        VorpaLog("Memory allocation fail for nodes!\n");
        return false;
    } catch (...) {
        VorpaLog("unkonw error during allocation for nodes\n");
        return false;
    }
    m_n = n;
    m_capacity = static_cast<int>(capacity);
    m_used = 0;
    for (int i = 0; i < n; ++i) {
        NODE_S leaf;
        leaf.feature = data + static_cast<size_t>(i) * static_cast<size_t>(dim);
        leaf.active = true;
        leaf.leaf = true;
        leaf.index = i;
        leaf.size = 1;
        int index = 0;
        if (!add_node(leaf, index)) {
            VorpaLog("failed to init nodes\n");
            return false;
        }
    }
    return true;
}

bool AHC::add_node(const NODE_S& node, int& index) {
    if (m_used >= m_capacity) {
        VorpaLog("Failed to add new node, node number exceed theoretically max, something is wrong\n");
        return false;
    }
    index = m_used++;
    m_nodes[static_cast<size_t>(index)] = node;
    return true;
}

bool AHC::init_dist_matrix() {
    try {
        m_matrix.allocate(m_capacity);
    } catch (const std::bad_alloc&) {
        VorpaLog("Memory allocation fail for distance matrix!\n");
        return false;
    } catch (...) {
        VorpaLog("unkonw error during allocation for distance matrix\n");
        return false;
    }
    if (m_distance == &euclidean_distance) {
        // The leaves' block of the matrix in one vectorised call: this is
        // the dominant cost of a run.  Each entry sums the same squared
        // differences in the same order both ways, so the block stays
        // exactly symmetric.
        const cv::Mat features(m_n, m_dim, CV_32F, const_cast<float*>(m_nodes[0].feature));
        cv::Mat block(m_n, m_n, CV_32F, m_matrix.data(), static_cast<size_t>(m_capacity) * sizeof(float));
        cv::batchDistance(features, features, block, CV_32F, cv::noArray(), cv::NORM_L2);
        if (block.data != reinterpret_cast<uchar*>(m_matrix.data())) return false;
        return true;
    }
    for (int i = 0; i < m_n; ++i) {
        for (int j = i; j < m_n; ++j) {
            const float d = m_distance(m_nodes[i].feature, m_nodes[j].feature, m_dim);
            m_matrix.at(i, j) = m_matrix.at(j, i) = d;
        }
    }
    return true;
}

bool AHC::safe_add_root(int index) {
    try {
        m_roots.insert(index);
    } catch (...) {
        VorpaLog("unknow error during add root to root set \n");
        return false;
    }
    return true;
}

bool AHC::init_cluster() {
    try {
        const uint64_t pairs = static_cast<uint64_t>(m_n) * static_cast<uint64_t>(m_n);
        if (pairs > m_heap.max_size()) throw std::bad_alloc();
        m_heap.reserve(static_cast<size_t>(pairs));
    } catch (const std::bad_alloc&) {
        VorpaLog("Memory allocation fail for distance pair\n");
        return false;
    } catch (...) {
        VorpaLog("unknow error during add distance pair\n");
        return false;
    }
    for (int i = 0; i < m_n; ++i) {
        if (!safe_add_root(i)) return false;
        for (int j = i + 1; j < m_n; ++j) {
            const float d = m_matrix.at(i, j);
            if (d < m_threshold) m_heap.push_back(PAIR_S{i, j, d});
        }
    }
    std::make_heap(m_heap.begin(), m_heap.end(), pairAfter);
    return true;
}

bool AHC::push_pair(const PAIR_S& pair) {
    try {
        m_heap.push_back(pair);
    } catch (const std::bad_alloc&) {
        VorpaLog("Memory allocation fail for distance pair\n");
        return false;
    } catch (...) {
        VorpaLog("unknow error during add distance pair \n");
        return false;
    }
    std::push_heap(m_heap.begin(), m_heap.end(), pairAfter);
    return true;
}

void AHC::find_clusters_to_merge(int& first, int& second, float& distance) {
    while (!m_heap.empty()) {
        std::pop_heap(m_heap.begin(), m_heap.end(), pairAfter);
        const PAIR_S pair = m_heap.back();
        m_heap.pop_back();
        // Pairs naming an already merged cluster are stale.
        if (m_nodes[pair.first].active && m_nodes[pair.second].active) {
            first = pair.first;
            second = pair.second;
            distance = pair.distance;
            return;
        }
    }
    first = second = -1;
    distance = -1.f;
}

bool AHC::merge(int first, int second) {
    NODE_S& a = m_nodes[first];
    NODE_S& b = m_nodes[second];
    a.active = false;
    b.active = false;
    m_roots.erase(first);
    m_roots.erase(second);
    NODE_S inner;
    inner.active = true;
    inner.left = first;
    inner.right = second;
    inner.size = a.size + b.size;
    int merged = 0;
    if (!add_node(inner, merged)) return false;
    const int sizeA = m_nodes[first].size;
    const int sizeB = m_nodes[second].size;
    for (int r : m_roots) {
        const float d = m_linkage(m_matrix, first, second, merged, r, sizeA, sizeB, m_nodes[r].size, m_factorFloor,
                                  m_factorSlope);
        if (d < m_threshold && !push_pair(PAIR_S{merged, r, d})) return false;
    }
    return safe_add_root(merged);
}

bool AHC::merge_clusters() {
    while (m_roots.size() > 1) {
        int first = -1, second = -1;
        float distance = -1.f;
        find_clusters_to_merge(first, second, distance);
        if (!(distance >= 0.f) || !(distance < m_threshold)) break;
        if (!merge(first, second)) return false;
    }
    return true;
}

void AHC::collect_leaf(int node, std::vector<int>& out) const {
    // An explicit stack: a cluster that grew one vector at a time is a chain
    // as deep as its size.
    std::vector<int> pending{node};
    while (!pending.empty()) {
        int current = pending.back();
        pending.pop_back();
        while (!m_nodes[current].leaf) {
            pending.push_back(m_nodes[current].left);
            current = m_nodes[current].right;
        }
        out.push_back(m_nodes[current].index);
    }
}

bool AHC::agglomerate(std::vector<std::vector<int>>& clusters) {
    if (!merge_clusters()) return false;
    std::vector<std::vector<int>> out(m_roots.size());
    size_t k = 0;
    for (int root : m_roots) {
        collect_leaf(root, out[k]);
        std::sort(out[k].begin(), out[k].end());
        ++k;
    }
    std::sort(out.begin(), out.end(), cmpFirst);
    clusters.swap(out);
    return true;
}

}  // namespace faceclusting
}  // namespace vorpa
