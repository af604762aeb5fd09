#pragma once
// One agglomerative clustering run over caller-owned feature vectors.
// Memory grows with the square of the count (a (2n + 1)^2 distance matrix
// and room for n^2 candidate pairs), which is why large sets go through the
// batch mode.  Lives for one call; single-threaded.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace vorpa {
namespace faceclusting {

enum FC_LinkType { FC_LINK_AVERAGE = 1, FC_LINK_SINGLE = 2, FC_LINK_COMPLETE = 3 };
enum FC_DistanceType { FC_DIST_EUCLIDEAN = 1, FC_DIST_COSINE = 2, FC_DIST_BHATTACHARYYA = 3 };

struct NODE_S {
    const float* feature = nullptr;  // leaves only, not owned
    bool active = false;
    bool leaf = false;
    int left = -1;
    int right = -1;
    int index = -1;
    int size = 0;
};

struct PAIR_S {
    int first = -1;
    int second = -1;
    float distance = 0.f;
};

// Distances between two vectors of `dim` floats; 0 when either is null.
float euclidean_distance(const float* a, const float* b, int dim);
float cosine_distance(const float* a, const float* b, int dim);
float bhattacharyya_distance(const float* a, const float* b, int dim);

// Square distance matrix indexed by node.
class DistMatrix {
public:
    bool allocate(int side);  // false when the memory cannot be had
    float* data() { return m_data.get(); }
    int side() const { return m_side; }
    float& at(int i, int j) { return m_data[static_cast<size_t>(i) * static_cast<size_t>(m_side) + static_cast<size_t>(j)]; }

private:
    // Left uninitialised: every entry is written before it is read (leaf
    // pairs at set-up, a new node against every live root when it is made).
    std::unique_ptr<float[]> m_data;
    int m_side = 0;
};

// After a and b merged into `merged`: writes D(merged, r) = D(r, merged) and
// answers the value that competes for the next merge.
using LinkageFn = float (*)(DistMatrix&, int a, int b, int merged, int r, int size_a, int size_b, int size_r,
                            float factor_floor, float factor_slope);
float single_linkage(DistMatrix&, int, int, int, int, int, int, int, float, float);
float complete_linkage(DistMatrix&, int, int, int, int, int, int, int, float, float);
// Big clusters may merge at a larger raw distance: the stored value is the
// size-weighted mean, the competing one is scaled down by a size factor.
float average_linkage(DistMatrix&, int, int, int, int, int, int, int, float, float);

class AHC {
public:
    bool init(const float* data, int n, int dim, float threshold, FC_LinkType link, FC_DistanceType dist,
              float factor_floor, float factor_slope);
    // Clusters sorted within and by their first index; false when a merge
    // failed (the output is then untouched).
    bool agglomerate(std::vector<std::vector<int>>& clusters);

private:
    bool init_nodes(const float* data, int n, int dim);
    bool add_node(const NODE_S& node, int& index);
    bool init_dist_matrix();
    bool init_cluster();
    bool safe_add_root(int index);
    bool merge_clusters();
    void find_clusters_to_merge(int& first, int& second, float& distance);
    bool merge(int first, int second);
    void collect_leaf(int node, std::vector<int>& out) const;
    bool push_pair(const PAIR_S& pair);

    LinkageFn m_linkage = &average_linkage;
    float (*m_distance)(const float*, const float*, int) = &euclidean_distance;
    std::vector<NODE_S> m_nodes;
    int m_n = 0;
    DistMatrix m_matrix;
    int m_used = 0;
    int m_capacity = 0;
    int m_dim = 0;
    float m_threshold = 0.f;
    float m_factorFloor = 0.f;
    float m_factorSlope = 0.f;
    std::vector<PAIR_S> m_heap;
    std::unordered_set<int> m_roots;
};

}  // namespace faceclusting
}  // namespace vorpa
