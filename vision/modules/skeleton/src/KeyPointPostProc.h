#pragma once
// Decoding of body-pose network outputs into key points: heat-map peaks,
// part-affinity-field (PAF) limb scoring and greedy grouping of limbs into
// people.  Free functions without state; the limb table is a constant.
//
// Positions: coarse maxima are in network-size heat-map pixels, refined peaks
// in upsampled heat-map pixels; the output is in network-input pixels
// ((peak + 0.5) x scale).

#include <cstddef>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace vorpa {
namespace skeleton {

struct max_xyc {
    int32_t x;
    int32_t y;
    int32_t c;
};

struct Limb {
    uint64_t type;
    uint64_t idxA;
    uint64_t idxB;
    float score;
};

// All bits set: an empty joint slot or no limb choice.
constexpr uint64_t kNoIndex = ~uint64_t(0);

// One candidate person: one peak id per joint channel and one chosen limb
// candidate per limb type.
struct JointGroup {
    std::vector<uint64_t> joints;
    std::vector<uint64_t> limbChoice;
};

constexpr int kLimbCount = 19;
// Joint pairs with 1-based joint numbers (joint k is heat-map channel k - 1).
extern const int limb2JointIdxs[kLimbCount][2];
// PAF x and y channel of every limb type.
extern const int limbPafChannels[kLimbCount][2];

// The multi-person decoder reads heat channels up to 17 and PAF channels up
// to 37.
constexpr int kMinMultiHeatChannels = 18;
constexpr int kMinMultiPafChannels = 38;

// Decodes planar float maps (channel after channel, rows of `width`).  The
// PAF maps may be null in single-person mode.  Returns 1; 0 when the
// multi-person decoder is given fewer channels than its limb table reads or
// the arguments cannot describe maps (nothing is decoded then).
int KeypointPostProcessing(const float* heat, const float* paf, int width, int height, int heatChannels,
                           int pafChannels, std::vector<std::vector<float>>& out, int upsample, float scale,
                           float pafScale, bool singlePerson);

int FindMaximums(const float* data, int rows, int cols, std::vector<max_xyc>& maxima,
                 std::vector<uint64_t>& ids, uint64_t& counter, int channel);
int FindMaxPerChannel(const std::vector<cv::Mat>& maps, std::vector<max_xyc>& maxima,
                      std::vector<std::vector<uint64_t>>& idsPerChannel);

int FindMaximumsByMask(const float* data, int rows, int cols, int yStart, int yEnd, int xStart, int xEnd,
                       std::vector<int32_t>& peaks, std::vector<uint64_t>& ids, uint64_t& counter);
int FindMaxPerChannelByMask(int upsample, const std::vector<cv::Mat>& upsampledMaps,
                            const std::vector<max_xyc>& maxima, std::vector<int32_t>& peaks,
                            std::vector<std::vector<uint64_t>>& idsPerChannel);

// Scores the segment (x1, y1) -> (x2, y2) on the PAF pair: 10 samples along
// it, each the cosine between the field and the segment; `score` is their
// mean, `samples` the values, `length` the segment length.  -1 when an end
// point lies outside the maps.
int ComputeAffinity(const cv::Mat& pafX, const cv::Mat& pafY, int x1, int y1, int x2, int y2, float& score,
                    std::vector<float>& samples, float& length);

bool CompareLimbs(const Limb& a, const Limb& b);

// Limb candidates per limb type, best first.
int FindCandLimbs(const std::vector<cv::Mat>& pafMaps, const std::vector<int32_t>& peaks,
                  const std::vector<std::vector<uint64_t>>& idsPerChannel, std::vector<std::vector<Limb>>& limbs,
                  float pafScale);
int GroupJointsByLimbs(const std::vector<std::vector<Limb>>& limbs, std::vector<JointGroup>& groups,
                       size_t peakCount, size_t jointCount, std::vector<float>& groupScores);
bool AreAlmostSame(const std::vector<uint64_t>& groupA, const std::vector<uint64_t>& groupB,
                   const std::vector<int32_t>& peaks);
int MergeJoints(std::vector<uint64_t>& groupA, const std::vector<uint64_t>& groupB);
// Keeps groups scoring at least 0.4 with more than 3 joints; rejected groups
// lend joints to kept groups they nearly coincide with.  Returns 1, or 0
// when the score and group counts differ (groups unchanged).
int FilterJointGroups(std::vector<JointGroup>& groups, std::vector<float>& groupScores,
                      const std::vector<int32_t>& peaks);
// The source index cv::resize's nearest-neighbour mode reads for each of
// `dst` destination indices; PAF maps are read through it instead of being
// resized.
std::vector<int> NearestResizeIndices(int src, int dst);

int JointsToxys(const std::vector<JointGroup>& groups, const std::vector<int32_t>& peaks,
                const std::vector<cv::Mat>& heatMaps, std::vector<std::vector<float>>& out, float scale);

}  // namespace skeleton
}  // namespace vorpa
