#include "vision/modules/faceclustering/src/IncrementallyClustering.h"

#include "vision/core/VisionCommon.h"
#include "vision/modules/faceclustering/src/AHC.h"

namespace vorpa {
namespace faceclusting {

bool IncrementallyClustering::Init(float threshold, const float* samples, int count, int dimension,
                                   const std::map<int, std::vector<int>>& clusters) {
    if (!samples || count < 0 || dimension <= 0) return false;
    // Positions are read as vectors later: one outside the caller's array
    // would read foreign memory.
    for (const auto& cluster : clusters) {
        for (int position : cluster.second) {
            if (position < 0 || position >= count) {
                VorpaLog("cluster %d names position %d outside 0 ... %d\n", cluster.first, position, count - 1);
                return false;
            }
        }
    }
    m_threshold = threshold;
    m_dim = dimension;
    m_samples.clear();
    m_samples.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) m_samples.push_back(samples + static_cast<size_t>(i) * static_cast<size_t>(dimension));
    m_clusters = clusters;
    return true;
}

bool IncrementallyClustering::AddSample(const float* vector, int& identifier) {
    if (!vector) return false;
    bool found = false;
    float bestMean = 0.f;
    int bestId = 0;
    for (const auto& cluster : m_clusters) {
        if (cluster.second.empty()) continue;
        float sum = 0.f;
        for (int position : cluster.second) sum += euclidean_distance(vector, m_samples[position], m_dim);
        const float mean = sum / static_cast<float>(cluster.second.size());
        if (!found || mean < bestMean) {
            found = true;
            bestMean = mean;
            bestId = cluster.first;
        }
    }
    if (found && bestMean < m_threshold) {
        identifier = bestId;
    } else {
        int id = 0;
        while (m_clusters.count(id)) ++id;
        identifier = id;
    }
    m_samples.push_back(vector);
    m_clusters[identifier].push_back(static_cast<int>(m_samples.size()) - 1);
    return true;
}

bool IncrementallyClustering::AddSamples(const float* vectors, int count, std::map<int, std::vector<int>>& assignment) {
    if (!vectors || count < 0) return false;
    assignment.clear();
    for (int i = 0; i < count; ++i) {
        int identifier = 0;
        if (!AddSample(vectors + static_cast<size_t>(i) * static_cast<size_t>(m_dim), identifier)) return false;
        assignment[identifier].push_back(i);
    }
    return true;
}

}  // namespace faceclusting
}  // namespace vorpa
