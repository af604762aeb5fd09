#include "vision/modules/faceclustering/src/FaceClusting.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "vision/core/VisionCommon.h"
#include "vision/modules/faceclustering/src/AHC.h"

namespace vorpa {
namespace faceclusting {

int DoClustering(const FaceClusting& h, const float* features, int count, std::vector<std::vector<int>>& clusters) {
    AHC ahc;
    if (!ahc.init(features, count, h.feature_dim, h.dist_threshold, static_cast<FC_LinkType>(h.link_type),
                  static_cast<FC_DistanceType>(h.distance_type), h.size_factor_floor, h.size_factor_slope)) {
        VorpaLog("failed to init AHC cluster\n");
        return -1;
    }
    return ahc.agglomerate(clusters) ? 0 : -2;
}

std::pair<float, float> avg_dist(const std::vector<std::vector<float>>& a, int size_a,
                                 const std::vector<std::vector<float>>& b, int size_b, float factor_floor,
                                 float factor_slope) {
    const float product = static_cast<float>(size_a) * static_cast<float>(size_b);
    const float factor = std::max(factor_floor, 1.f - factor_slope * std::log10(std::sqrt(product)));
    float sum = 0.f;
    for (const auto& ra : a) {
        for (const auto& rb : b) sum += euclidean_distance(ra.data(), rb.data(), static_cast<int>(ra.size()));
    }
    const float pairs = static_cast<float>(a.size()) * static_cast<float>(b.size());
    return {sum * factor / pairs, sum};
}

int get_father(std::vector<int>& parents, int i) {
    // Iterative with full path compression: chains can be as long as the
    // number of batch clusters.
    int root = i;
    while (parents[root] != root) root = parents[root];
    while (parents[i] != root) {
        const int next = parents[i];
        parents[i] = root;
        i = next;
    }
    return root;
}

namespace {

struct BatchEntry {
    std::vector<int> members;
    int size = 0;
    bool changed = false;
    std::vector<std::vector<float>> representatives;
};

// The cluster's mean vector, L2-normalised.
std::vector<float> Representative(const float* features, const std::vector<int>& members, int dim) {
    std::vector<float> mean(static_cast<size_t>(dim), 0.f);
    for (int m : members) {
        const float* v = features + static_cast<size_t>(m) * static_cast<size_t>(dim);
        for (int k = 0; k < dim; ++k) mean[k] += v[k];
    }
    float norm = 0.f;
    for (int k = 0; k < dim; ++k) {
        mean[k] /= static_cast<float>(members.size());
        norm += mean[k] * mean[k];
    }
    norm = std::sqrt(norm);
    if (norm > 0.f) {
        for (float& x : mean) x /= norm;
    }
    return mean;
}

void UnionRounds(const FaceClusting& h, std::vector<BatchEntry>& entries, std::vector<int>& parents) {
    for (int round = 1;; ++round) {
        std::vector<int> all, changed, old;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (parents[i] != static_cast<int>(i)) continue;
            all.push_back(static_cast<int>(i));
            if (entries[i].changed) {
                entries[i].changed = false;
                changed.push_back(static_cast<int>(i));
            } else if (round == 1) {
                old.push_back(static_cast<int>(i));
            }
        }
        if (changed.empty() || round > h.max_merge_rounds) return;
        // New clusters are first compared with earlier batches only.
        const std::vector<int>& candidates = round == 1 ? old : all;
        std::vector<std::tuple<int, int, int>> triples;
        for (int x : changed) {
            float best = 10.f;
            int bestY = -1;
            for (int y : candidates) {
                if (y == x) continue;
                const float v = avg_dist(entries[x].representatives, entries[x].size, entries[y].representatives,
                                         entries[y].size, h.batch_factor_floor, h.batch_factor_slope)
                                    .first;
                if (v < best && v < h.batch_threshold) {
                    best = v;
                    bestY = y;
                }
            }
            if (bestY >= 0) triples.emplace_back(static_cast<int>(best * 100000.f), x, bestY);
        }
        std::stable_sort(triples.begin(), triples.end(),
                         [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
        for (const auto& t : triples) {
            const int fx = get_father(parents, std::get<1>(t));
            const int fy = get_father(parents, std::get<2>(t));
            if (fx == fy) continue;
            parents[fy] = fx;
            entries[fx].changed = true;
            auto& into = entries[fx].representatives;
            auto& from = entries[fy].representatives;
            into.insert(into.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
            from.clear();
            entries[fx].size += entries[fy].size;
        }
    }
}

}  // namespace

int DoClusteringBatch(const FaceClusting& h, const float* features, int count,
                      std::vector<std::vector<int>>& clusters) {
    const int b = h.batch_size;
    if (b < 1) {
        VorpaLog("invalid batch size\n");
        return -11;
    }
    clusters.clear();
    if (count <= 0) return 0;
    const int batches = static_cast<int>((static_cast<int64_t>(count) + b - 1) / b);
    const size_t dim = static_cast<size_t>(h.feature_dim);

    std::vector<std::vector<int>> first;
    int rc = DoClustering(h, features, std::min(count, b), first);
    if (rc != 0) {
        VorpaLog("failed to run AHC cluster for first batch\n");
        return rc;
    }
    if (batches == 1) {
        clusters.swap(first);
        return 0;
    }

    std::vector<BatchEntry> entries;
    std::vector<int> parents;
    for (auto& members : first) {
        BatchEntry e;
        e.representatives.push_back(Representative(features, members, h.feature_dim));
        e.size = static_cast<int>(members.size());
        e.members = std::move(members);
        parents.push_back(static_cast<int>(entries.size()));
        entries.push_back(std::move(e));
    }

    for (int d = 1; d < batches; ++d) {
        const int start = d * b;
        const int n = std::min(b, count - start);
        std::vector<std::vector<int>> batch;
        rc = DoClustering(h, features + static_cast<size_t>(start) * dim, n, batch);
        if (rc != 0) {
            VorpaLog("failed to run AHC cluster for one batch");
            return rc;
        }
        // Late small clusters are dropped: their vectors stay unclustered.
        const size_t sMin = static_cast<size_t>(std::min(d / 3, 3));
        for (auto& members : batch) {
            if (members.size() <= sMin) continue;
            for (int& m : members) m += start;
            BatchEntry e;
            e.representatives.push_back(Representative(features, members, h.feature_dim));
            e.size = static_cast<int>(members.size());
            e.changed = true;
            e.members = std::move(members);
            parents.push_back(static_cast<int>(entries.size()));
            entries.push_back(std::move(e));
        }
        UnionRounds(h, entries, parents);
    }

    std::vector<std::vector<int>> out;
    std::vector<int> slot(entries.size(), -1);
    for (size_t i = 0; i < entries.size(); ++i) {
        const int r = get_father(parents, static_cast<int>(i));
        if (slot[r] < 0) {
            slot[r] = static_cast<int>(out.size());
            out.emplace_back();
        }
        auto& target = out[slot[r]];
        target.insert(target.end(), entries[i].members.begin(), entries[i].members.end());
    }
    for (auto& c : out) std::sort(c.begin(), c.end());
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
    clusters.swap(out);
    return 0;
}

}  // namespace faceclusting
}  // namespace vorpa
