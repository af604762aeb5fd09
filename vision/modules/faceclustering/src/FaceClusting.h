#pragma once
// The face clustering handle: its parameters and the recognition gallery.
// Clustering calls build and drop their own state, so calls are independent
// and parameters take effect on the next call.  One thread at a time.

#include <map>
#include <utility>
#include <vector>

#include "vision/modules/faceclustering/src/FaceRecognition.h"

namespace vorpa {
namespace faceclusting {

struct FaceClusting {
    int feature_dim = 128;
    float dist_threshold = 0.943f;
    int link_type = 1;
    int distance_type = 1;
    float size_factor_floor = 0.895f;
    float size_factor_slope = 0.29f;
    float batch_threshold = 0.943f;
    float batch_factor_floor = 0.885f;
    float batch_factor_slope = 0.29f;
    int batch_size = 2000;
    int max_merge_rounds = 10;
    FaceRecognition recognition;
};

// One-shot agglomerative clustering with the handle's parameters: 0, -1 when
// it cannot be set up, -2 when a merge failed.
int DoClustering(const FaceClusting& h, const float* features, int count, std::vector<std::vector<int>>& clusters);
// Batches of `batch_size` united through cluster representatives.
int DoClusteringBatch(const FaceClusting& h, const float* features, int count,
                      std::vector<std::vector<int>>& clusters);

// (value, sum): the mean pairwise L2 distance between two representative
// lists, scaled by a size factor that lets big clusters unite more easily.
std::pair<float, float> avg_dist(const std::vector<std::vector<float>>& a, int size_a,
                                 const std::vector<std::vector<float>>& b, int size_b, float factor_floor,
                                 float factor_slope);
int get_father(std::vector<int>& parents, int i);

}  // namespace faceclusting
}  // namespace vorpa
