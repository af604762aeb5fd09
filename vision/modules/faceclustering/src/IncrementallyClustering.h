#pragma once
// Assigns new vectors one by one to the nearest existing cluster (mean
// Euclidean distance to its members) or to a new one, without reclustering.
// Lives for one call; the vectors are the caller's.

#include <map>
#include <vector>

namespace vorpa {
namespace faceclusting {

class IncrementallyClustering {
public:
    // False for null samples, a negative count, dimension <= 0, or a cluster
    // naming a position outside 0 ... count - 1.
    bool Init(float threshold, const float* samples, int count, int dimension,
              const std::map<int, std::vector<int>>& clusters);
    bool AddSample(const float* vector, int& identifier);
    bool AddSamples(const float* vectors, int count, std::map<int, std::vector<int>>& assignment);

private:
    float m_threshold = 0.f;
    std::vector<const float*> m_samples;
    int m_dim = 0;
    std::map<int, std::vector<int>> m_clusters;
};

}  // namespace faceclusting
}  // namespace vorpa
