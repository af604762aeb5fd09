#include "vision/modules/skeleton/src/KeyPointPostProc.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace skeleton {

const int limb2JointIdxs[kLimbCount][2] = {
    {2, 3},  {2, 6},   {3, 4},   {4, 5},   {6, 7},   {7, 8},  {2, 9},  {9, 10}, {10, 11}, {2, 12},
    {12, 13}, {13, 14}, {2, 1},  {1, 15},  {15, 17}, {1, 16}, {16, 18}, {3, 17}, {6, 18},
};

const int limbPafChannels[kLimbCount][2] = {
    {12, 13}, {20, 21}, {14, 15}, {16, 17}, {22, 23}, {24, 25}, {0, 1},   {2, 3},   {4, 5},   {6, 7},
    {8, 9},   {10, 11}, {28, 29}, {30, 31}, {34, 35}, {32, 33}, {36, 37}, {18, 19}, {26, 27},
};

namespace {

constexpr float kCoarseThreshold = 0.2f;
constexpr float kPeakThreshold = 0.1f;
constexpr int kAffinitySamples = 10;
constexpr float kSampleThreshold = 0.05f;
constexpr float kMinGroupScore = 0.4f;
constexpr int kMinGroupJoints = 3;  // a kept group has more than this

// PAF reads: either a resized map, or the network-size map read through
// the nearest-neighbour index mapping of cv::resize (same values, without
// building 38 upsampled planes per frame).
struct MatSampler {
    const cv::Mat* m;
    int cols() const { return m->cols; }
    int rows() const { return m->rows; }
    float at(int y, int x) const { return m->at<float>(y, x); }
};

struct NearestSampler {
    const float* data;
    int srcCols, srcRows, dstCols, dstRows;
    const std::vector<int>* xs;  // destination column -> source column
    const std::vector<int>* ys;
    int cols() const { return dstCols; }
    int rows() const { return dstRows; }
    float at(int y, int x) const { return data[size_t((*ys)[size_t(y)]) * size_t(srcCols) + size_t((*xs)[size_t(x)])]; }
};

}  // namespace

std::vector<int> NearestResizeIndices(int src, int dst) {
    const double f = double(dst) / double(src), inv = 1.0 / f;
    std::vector<int> idx(size_t(std::max(dst, 0)));
    for (int i = 0; i < dst; ++i) idx[size_t(i)] = std::min(int(std::floor(i * inv)), src - 1);
    return idx;
}

namespace {

inline int32_t peakX(const std::vector<int32_t>& peaks, uint64_t id) { return peaks[2 * id]; }
inline int32_t peakY(const std::vector<int32_t>& peaks, uint64_t id) { return peaks[2 * id + 1]; }

size_t filledJoints(const std::vector<uint64_t>& joints) {
    return size_t(std::count_if(joints.begin(), joints.end(), [](uint64_t j) { return j != kNoIndex; }));
}

}  // namespace

int FindMaximums(const float* data, int rows, int cols, std::vector<max_xyc>& maxima, std::vector<uint64_t>& ids,
                 uint64_t& counter, int channel) {
    auto at = [&](int y, int x) { return data[size_t(y) * cols + x]; };
    auto record = [&](int x, int y) {
        maxima.push_back({x, y, channel});
        ids.push_back(counter++);
    };
    for (int y = 1; y < rows - 1; ++y) {
        if (cols > 1) {
            const float v = at(y, 0);
            if (v > kCoarseThreshold && v >= at(y, 1) && v >= at(y + 1, 0) && v >= at(y - 1, 0)) record(0, y);
        }
        for (int x = 1; x < cols - 1; ++x) {
            const float v = at(y, x);
            if (!(v > kCoarseThreshold && v >= at(y, x + 1) && v >= at(y + 1, x) && v >= at(y, x - 1) &&
                  v >= at(y - 1, x)))
                continue;
            // The peak sits at the intensity-weighted centre of its 3 x 3 cell.
            float sum = 0.f, sx = 0.f, sy = 0.f;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const float w = at(y + dy, x + dx);
                    sum += w;
                    sx += w * float(x + dx);
                    sy += w * float(y + dy);
                }
            }
            record(int(sx / sum), int(sy / sum));
        }
        if (cols > 1) {
            const float v = at(y, cols - 1);
            if (v > kCoarseThreshold && v >= at(y + 1, cols - 1) && v >= at(y, cols - 2) && v >= at(y - 1, cols - 1))
                record(cols - 1, y);
        }
    }
    return 1;
}

int FindMaxPerChannel(const std::vector<cv::Mat>& maps, std::vector<max_xyc>& maxima,
                      std::vector<std::vector<uint64_t>>& idsPerChannel) {
    idsPerChannel.assign(maps.size(), {});
    uint64_t counter = 0;
    for (size_t c = 0; c < maps.size(); ++c) {
        const cv::Mat& m = maps[c];
        FindMaximums(m.ptr<float>(), m.rows, m.cols, maxima, idsPerChannel[c], counter, int(c));
    }
    return 1;
}

int FindMaximumsByMask(const float* data, int rows, int cols, int yStart, int yEnd, int xStart, int xEnd,
                       std::vector<int32_t>& peaks, std::vector<uint64_t>& ids, uint64_t& counter) {
    const int y0 = std::max(yStart, 1);
    const int y1 = std::min(yEnd, rows - 1);
    const int x0 = std::max(xStart, 0);
    const int x1 = std::min(xEnd, cols) - 1;  // last window column, inclusive
    auto at = [&](int y, int x) { return data[size_t(y) * cols + x]; };
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float v = at(y, x);
            if (!(v > kPeakThreshold)) continue;
            if (x > x0 && !(v > at(y, x - 1))) continue;
            if (x < x1 && !(v > at(y, x + 1))) continue;
            if (!(v > at(y - 1, x)) || !(v > at(y + 1, x))) continue;
            peaks.push_back(x);
            peaks.push_back(y);
            ids.push_back(counter++);
        }
    }
    return 1;
}

int FindMaxPerChannelByMask(int upsample, const std::vector<cv::Mat>& upsampledMaps,
                            const std::vector<max_xyc>& maxima, std::vector<int32_t>& peaks,
                            std::vector<std::vector<uint64_t>>& idsPerChannel) {
    idsPerChannel.assign(upsampledMaps.size(), {});
    uint64_t counter = 0;
    for (const max_xyc& m : maxima) {
        if (m.c < 0 || size_t(m.c) >= upsampledMaps.size()) continue;
        const cv::Mat& map = upsampledMaps[size_t(m.c)];
        FindMaximumsByMask(map.ptr<float>(), map.rows, map.cols, upsample * (m.y - 2), upsample * (m.y + 2),
                           upsample * (m.x - 2), upsample * (m.x + 2), peaks, idsPerChannel[size_t(m.c)], counter);
    }
    return 1;
}

template <class Sampler>
int computeAffinity(const Sampler& pafX, const Sampler& pafY, int x1, int y1, int x2, int y2, float& score,
                    std::vector<float>& samples, float& length) {
    const int cols = pafX.cols(), rows = pafX.rows();
    if (x1 < 0 || x1 >= cols || y1 < 0 || y1 >= rows || x2 < 0 || x2 >= cols || y2 < 0 || y2 >= rows) {
        VorpaLog("error: point out of scope\n");
        return -1;
    }
    const float dx = float(x2 - x1), dy = float(y2 - y1);
    const float len = std::sqrt(std::max(dx * dx + dy * dy, 1e-9f));
    samples.assign(kAffinitySamples, 0.f);
    float sum = 0.f;
    for (int k = 0; k < kAffinitySamples; ++k) {
        const float f = float(k) / float(kAffinitySamples - 1);
        // Both end points are inside, so every point between them is too.
        const int sx = int(float(x1) + f * dx);
        const int sy = int(float(y1) + f * dy);
        const float u = pafX.at(sy, sx);
        const float v = pafY.at(sy, sx);
        const float norm = std::max(std::sqrt(u * u + v * v), 1e-9f);
        samples[size_t(k)] = (u * dx + v * dy) / (norm * len);
        sum += samples[size_t(k)];
    }
    score = sum / float(kAffinitySamples);
    length = len;
    return 1;
}

int ComputeAffinity(const cv::Mat& pafX, const cv::Mat& pafY, int x1, int y1, int x2, int y2, float& score,
                    std::vector<float>& samples, float& length) {
    return computeAffinity(MatSampler{&pafX}, MatSampler{&pafY}, x1, y1, x2, y2, score, samples, length);
}

bool CompareLimbs(const Limb& a, const Limb& b) { return a.score > b.score; }

template <class Sampler>
int findCandLimbs(const std::vector<Sampler>& pafMaps, const std::vector<int32_t>& peaks,
                  const std::vector<std::vector<uint64_t>>& idsPerChannel, std::vector<std::vector<Limb>>& limbs,
                  float pafScale) {
    limbs.assign(kLimbCount, {});
    std::vector<float> samples;
    for (int i = 0; i < kLimbCount; ++i) {
        const size_t a = size_t(limb2JointIdxs[i][0] - 1), b = size_t(limb2JointIdxs[i][1] - 1);
        const size_t px = size_t(limbPafChannels[i][0]), py = size_t(limbPafChannels[i][1]);
        if (a >= idsPerChannel.size() || b >= idsPerChannel.size() || py >= pafMaps.size()) continue;
        const Sampler& pafX = pafMaps[px];
        const Sampler& pafY = pafMaps[py];
        const float height = float(pafX.rows());
        for (uint64_t ida : idsPerChannel[a]) {
            for (uint64_t idb : idsPerChannel[b]) {
                float score = 0.f, length = 0.f;
                const int r = computeAffinity(
                    pafX, pafY, int(float(peakX(peaks, ida)) * pafScale), int(float(peakY(peaks, ida)) * pafScale),
                    int(float(peakX(peaks, idb)) * pafScale), int(float(peakY(peaks, idb)) * pafScale), score,
                    samples, length);
                if (r != 1) continue;
                const size_t above = size_t(std::count_if(samples.begin(), samples.end(),
                                                          [](float s) { return s > kSampleThreshold; }));
                // Long limbs relative to the map are penalised.
                const float s = score + std::min(0.5f * height / std::max(length, 0.1f) - 1.f, 0.f);
                if (float(samples.size()) * 0.8f < float(above) && s > 0.f)
                    limbs[size_t(i)].push_back({uint64_t(i), ida, idb, s});
            }
        }
        std::stable_sort(limbs[size_t(i)].begin(), limbs[size_t(i)].end(), CompareLimbs);
    }
    return 1;
}

int FindCandLimbs(const std::vector<cv::Mat>& pafMaps, const std::vector<int32_t>& peaks,
                  const std::vector<std::vector<uint64_t>>& idsPerChannel, std::vector<std::vector<Limb>>& limbs,
                  float pafScale) {
    std::vector<MatSampler> maps;
    for (const cv::Mat& m : pafMaps) maps.push_back(MatSampler{&m});
    return findCandLimbs(maps, peaks, idsPerChannel, limbs, pafScale);
}

int GroupJointsByLimbs(const std::vector<std::vector<Limb>>& limbs, std::vector<JointGroup>& groups,
                       size_t peakCount, size_t jointCount, std::vector<float>& groupScores) {
    groups.clear();
    groupScores.clear();
    std::vector<uint64_t> assigned(peakCount, kNoIndex);
    const size_t types = limbs.size();
    for (size_t i = 0; i < types; ++i) {
        if (i >= size_t(kLimbCount)) break;
        const size_t ja = size_t(limb2JointIdxs[i][0] - 1), jb = size_t(limb2JointIdxs[i][1] - 1);
        if (ja >= jointCount || jb >= jointCount) continue;
        for (size_t k = 0; k < limbs[i].size(); ++k) {
            const Limb& limb = limbs[i][k];
            if (limb.idxA >= peakCount || limb.idxB >= peakCount) continue;
            const uint64_t ga = assigned[limb.idxA], gb = assigned[limb.idxB];
            if (ga == kNoIndex && gb == kNoIndex) {
                JointGroup g;
                g.joints.assign(jointCount, kNoIndex);
                g.limbChoice.assign(types, kNoIndex);
                g.joints[ja] = limb.idxA;
                g.joints[jb] = limb.idxB;
                g.limbChoice[i] = k;
                assigned[limb.idxA] = assigned[limb.idxB] = groups.size();
                groups.push_back(std::move(g));
            } else if (ga == kNoIndex) {
                JointGroup& g = groups[gb];
                if (g.joints[ja] == kNoIndex) {
                    g.joints[ja] = limb.idxA;
                    assigned[limb.idxA] = gb;
                    g.limbChoice[i] = k;
                }
            } else if (gb == kNoIndex) {
                JointGroup& g = groups[ga];
                if (g.joints[jb] == kNoIndex) {
                    g.joints[jb] = limb.idxB;
                    assigned[limb.idxB] = ga;
                    g.limbChoice[i] = k;
                }
            } else if (ga != gb) {
                JointGroup& g = groups[ga];
                JointGroup& h = groups[gb];
                bool shared = false;
                for (size_t j = 0; j < jointCount; ++j)
                    if (g.joints[j] != kNoIndex && h.joints[j] != kNoIndex) shared = true;
                if (shared) continue;
                for (size_t j = 0; j < jointCount; ++j) {
                    if (h.joints[j] == kNoIndex) continue;
                    g.joints[j] = h.joints[j];
                    assigned[h.joints[j]] = ga;
                }
                for (size_t t = 0; t < types; ++t)
                    if (h.limbChoice[t] != kNoIndex) g.limbChoice[t] = h.limbChoice[t];
                h.joints.assign(jointCount, kNoIndex);
                h.limbChoice.assign(types, kNoIndex);
            }
        }
    }
    groups.erase(std::remove_if(groups.begin(), groups.end(),
                                [](const JointGroup& g) { return filledJoints(g.joints) == 0; }),
                 groups.end());
    for (const JointGroup& g : groups) {
        float sum = 0.f;
        int n = 0;
        for (size_t t = 0; t < g.limbChoice.size(); ++t) {
            if (g.limbChoice[t] == kNoIndex) continue;
            sum += limbs[t][g.limbChoice[t]].score;
            ++n;
        }
        groupScores.push_back(n > 0 ? sum / float(n) : 0.f);
    }
    return 1;
}

bool AreAlmostSame(const std::vector<uint64_t>& groupA, const std::vector<uint64_t>& groupB,
                   const std::vector<int32_t>& peaks) {
    const size_t n = std::min(groupA.size(), groupB.size());
    bool common = false;
    for (size_t j = 0; j < n; ++j) {
        if (groupA[j] == kNoIndex || groupB[j] == kNoIndex) continue;
        common = true;
        if (std::abs(peakX(peaks, groupA[j]) - peakX(peaks, groupB[j])) > 1 ||
            std::abs(peakY(peaks, groupA[j]) - peakY(peaks, groupB[j])) > 1)
            return false;
    }
    return common;
}

int MergeJoints(std::vector<uint64_t>& groupA, const std::vector<uint64_t>& groupB) {
    if (groupA.size() != groupB.size()) {
        VorpaLog("error: joints_a and joints_b did not match\n");
        return 0;
    }
    for (size_t j = 0; j < groupA.size(); ++j)
        if (groupA[j] == kNoIndex) groupA[j] = groupB[j];
    return 1;
}

int FilterJointGroups(std::vector<JointGroup>& groups, std::vector<float>& groupScores,
                      const std::vector<int32_t>& peaks) {
    if (groups.size() != groupScores.size()) {
        VorpaLog("error: sizes of limbScores and jointsPerPerson did not match\n");
        return 0;
    }
    std::vector<JointGroup> kept, rejected;
    std::vector<float> keptScores;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (groupScores[g] >= kMinGroupScore && filledJoints(groups[g].joints) > size_t(kMinGroupJoints)) {
            kept.push_back(std::move(groups[g]));
            keptScores.push_back(groupScores[g]);
        } else {
            rejected.push_back(std::move(groups[g]));
        }
    }
    for (JointGroup& k : kept)
        for (const JointGroup& r : rejected)
            if (AreAlmostSame(k.joints, r.joints, peaks)) MergeJoints(k.joints, r.joints);
    groups = std::move(kept);
    groupScores = std::move(keptScores);
    return 1;
}

int JointsToxys(const std::vector<JointGroup>& groups, const std::vector<int32_t>& peaks,
                const std::vector<cv::Mat>& heatMaps, std::vector<std::vector<float>>& out, float scale) {
    for (const JointGroup& g : groups) {
        std::vector<float> person;
        person.reserve(g.joints.size() * 3);
        for (size_t j = 0; j < g.joints.size(); ++j) {
            const uint64_t id = g.joints[j];
            if (id == kNoIndex || j >= heatMaps.size()) {
                person.insert(person.end(), {-1.f, -1.f, -1.f});
                continue;
            }
            const int x = peakX(peaks, id), y = peakY(peaks, id);
            person.push_back((float(x) + 0.5f) * scale);
            person.push_back((float(y) + 0.5f) * scale);
            person.push_back(heatMaps[j].at<float>(y, x));
        }
        out.push_back(std::move(person));
    }
    return 1;
}

int KeypointPostProcessing(const float* heat, const float* paf, int width, int height, int heatChannels,
                           int pafChannels, std::vector<std::vector<float>>& out, int upsample, float scale,
                           float pafScale, bool singlePerson) {
    if (!heat || width <= 0 || height <= 0 || heatChannels <= 0 || upsample <= 0) return 0;
    if (!singlePerson && (!paf || heatChannels < kMinMultiHeatChannels || pafChannels < kMinMultiPafChannels))
        return 0;

    const size_t plane = size_t(width) * size_t(height);
    std::vector<cv::Mat> maps(static_cast<size_t>(heatChannels)), upsampled(static_cast<size_t>(heatChannels));
    for (int c = 0; c < heatChannels; ++c) {
        maps[size_t(c)] = cv::Mat(height, width, CV_32FC1, const_cast<float*>(heat + plane * size_t(c)));
        cv::resize(maps[size_t(c)], upsampled[size_t(c)], cv::Size(width * upsample, height * upsample), 0, 0,
                   cv::INTER_CUBIC);
    }

    std::vector<max_xyc> maxima;
    std::vector<std::vector<uint64_t>> coarseIds, peakIds;
    std::vector<int32_t> peaks;
    FindMaxPerChannel(maps, maxima, coarseIds);
    FindMaxPerChannelByMask(upsample, upsampled, maxima, peaks, peakIds);

    if (singlePerson) {
        std::vector<float> person;
        person.reserve(size_t(heatChannels) * 3);
        for (int j = 0; j < heatChannels; ++j) {
            float best = -1.f;
            uint64_t bestId = kNoIndex;
            for (uint64_t id : peakIds[size_t(j)]) {
                const float v = upsampled[size_t(j)].at<float>(peakY(peaks, id), peakX(peaks, id));
                if (v > best) {
                    best = v;
                    bestId = id;
                }
            }
            if (bestId != kNoIndex && best > 0.f) {
                person.push_back((float(peakX(peaks, bestId)) + 0.5f) * scale);
                person.push_back((float(peakY(peaks, bestId)) + 0.5f) * scale);
                person.push_back(best);
            } else {
                person.insert(person.end(), {-1.f, -1.f, 0.f});
            }
        }
        out.push_back(std::move(person));
        return 1;
    }

    if (maxima.size() <= 2) return 1;

    const cv::Size pafSize(int(pafScale * float(width * upsample)), int(pafScale * float(height * upsample)));
    if (pafSize.width <= 0 || pafSize.height <= 0) return 1;
    const std::vector<int> xs = NearestResizeIndices(width, pafSize.width), ys = NearestResizeIndices(height, pafSize.height);
    std::vector<NearestSampler> pafMaps;
    for (int c = 0; c < pafChannels; ++c)
        pafMaps.push_back(NearestSampler{paf + plane * size_t(c), width, height, pafSize.width, pafSize.height, &xs, &ys});

    std::vector<std::vector<Limb>> limbs;
    findCandLimbs(pafMaps, peaks, peakIds, limbs, pafScale);
    std::vector<JointGroup> groups;
    std::vector<float> scores;
    GroupJointsByLimbs(limbs, groups, peaks.size() / 2, size_t(heatChannels), scores);
    FilterJointGroups(groups, scores, peaks);
    JointsToxys(groups, peaks, upsampled, out, scale);
    return 1;
}

}  // namespace skeleton
}  // namespace vorpa
