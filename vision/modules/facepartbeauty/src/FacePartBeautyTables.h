#pragma once
// Fixed statistics of the face-part scores: per feature value its mean and
// spread, per part the feature values that speak for and against it and the
// spread of its score.  Read-only after load.

namespace vorpa {
namespace facepartbeauty {

constexpr int kFeatureLength = 256;
constexpr int kPartCount = 5;  // brow, eye, nose, mouth, chin

extern const float kMeanFeature[kFeatureLength];
extern const float kVarianceFeature[kFeatureLength];

struct PartLists {
    const int* positive;
    int positive_count;
    const int* negative;
    int negative_count;
};
extern const PartLists kPartLists[kPartCount];

// Spread of each part's score.
constexpr float kScoreVariance[kPartCount] = {0.2378f, 0.2187f, 0.2093f, 0.2451f, 0.2222f};

}  // namespace facepartbeauty
}  // namespace vorpa
