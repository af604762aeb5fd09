// Turning detector output into tracked people: creation, association by
// OKS, smoothing against the previous frame, duplicate removal and ids.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "vision/core/VisionCommon.h"
#include "vision/modules/skeleton/src/BoxGeometry.h"
#include "vision/modules/skeleton/src/KeypointTracker.h"

namespace vorpa {
namespace skeleton {

namespace {

// Head key points of the internal set: nose, eyes, ears.
const std::vector<int> kHeadIdxs = {0, 14, 15, 16, 17};

std::mutex g_moveMutex;
cv::Point2f g_lastMove(0.f, 0.f);

float softThreshold(float m) {
    if (m > -3.f && m < 3.f) return 0.f;
    return m >= 3.f ? m - 3.f : m + 3.f;
}

float median(std::vector<float>& v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5f * (v[n / 2 - 1] + v[n / 2]);
}

float oksTerm(const KD_Keypoint& a, const KD_Keypoint& b, float sigma, float s) {
    const float dx = float(b.x - a.x) / (sigma * s), dy = float(b.y - a.y) / (sigma * s);
    return std::exp(-0.5f * (dx * dx + dy * dy));
}

}  // namespace

float computeOKS(const KeypointList& a, const KeypointList& b, const std::vector<float>& sigmas, int minimum,
                 float scale) {
    if (a.size() != b.size() || a.size() != sigmas.size()) {
        VorpaLog("keypoint number mismathced kpts0(%zu), kpts1(%zu), sigma(%zu)\n", a.size(), b.size(),
                 sigmas.size());
        return -1.f;
    }
    const float s = std::max(scale, 1.f);
    float sum = 0.f;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!a[i].is_detect || !b[i].is_detect) continue;
        sum += oksTerm(a[i], b[i], sigmas[i], s);
        ++n;
    }
    return (n < minimum || n == 0) ? 0.f : sum / float(n);
}

float computePartialOKS(const KeypointList& a, const KeypointList& b, const std::vector<int>& idxs,
                        const std::vector<float>& sigmas, int minimum, float scale) {
    if (a.size() != b.size() || idxs.size() != sigmas.size()) {
        VorpaLog("keypoint number mismathced kpts0(%zu), kpts1(%zu), idxs(%zu), sigma(%zu)\n", a.size(), b.size(),
                 idxs.size(), sigmas.size());
        return -1.f;
    }
    const float s = std::max(scale, 1.f);
    float sum = 0.f;
    int n = 0;
    for (size_t k = 0; k < idxs.size(); ++k) {
        const int i = idxs[k];
        if (i < 0 || size_t(i) >= a.size() || size_t(i) >= b.size()) {
            VorpaLog("keypoint index out of scope: kpts0(%zu), kpts1(%zu)\n", a.size(), b.size());
            return -1.f;
        }
        if (!a[size_t(i)].is_detect || !b[size_t(i)].is_detect) continue;
        sum += oksTerm(a[size_t(i)], b[size_t(i)], sigmas[k], s);
        ++n;
    }
    return (n < minimum || n == 0) ? 0.f : sum / float(n);
}

int estimateKeypoints(KeypointList& current, const KeypointList& previous) {
    if (current.size() != previous.size()) {
        VorpaLog("keypoint number mismatched: curr(%zu) vs. prev(%zu)\n", current.size(), previous.size());
        return -1;
    }
    for (size_t i = 0; i < current.size(); ++i) {
        KD_Keypoint& k = current[i];
        if (!k.is_detect) continue;
        // Hysteresis: a point seen before survives a weaker score.
        const float threshold = previous[i].is_detect ? 0.2f : 0.5f;
        if (k.score < threshold) k = KD_Keypoint{-1, -1, 0.f, 0};
    }
    return 0;
}

int smoothKeypoints(KeypointList& current, const KeypointList& previous, float size, float sigma) {
    if (current.size() != previous.size()) {
        VorpaLog("keypoint number mismatched: curr(%zu) vs. prev(%zu)\n", current.size(), previous.size());
        return -1;
    }
    const float a = 1.f / (std::max(size, 1.f) * sigma);
    for (size_t i = 0; i < current.size(); ++i) {
        KD_Keypoint& k = current[i];
        const KD_Keypoint& p = previous[i];
        if (!k.is_detect || !p.is_detect) continue;
        const float dx = float(k.x - p.x) * a, dy = float(k.y - p.y) * a;
        const float w = k.score * (1.f - std::exp(-(dx * dx + dy * dy)));
        k.x = int(w * float(k.x) + (1.f - w) * float(p.x));
        k.y = int(w * float(k.y) + (1.f - w) * float(p.y));
    }
    return 0;
}

cv::Point2f estimate_move(const KeypointList& previous, const KeypointList& current) {
    std::vector<float> dxs, dys;
    const size_t n = std::min(previous.size(), current.size());
    for (size_t i = 0; i < n; ++i) {
        if (!previous[i].is_detect || !current[i].is_detect) continue;
        dxs.push_back(float(current[i].x - previous[i].x));
        dys.push_back(float(current[i].y - previous[i].y));
    }
    cv::Point2f move(0.f, 0.f);
    if (!dxs.empty()) move = cv::Point2f(softThreshold(median(dxs)), softThreshold(median(dys)));
    std::lock_guard<std::mutex> lock(g_moveMutex);
    g_lastMove = (g_lastMove + move) * 0.5f;
    return g_lastMove;
}

void reset_move_estimate() {
    std::lock_guard<std::mutex> lock(g_moveMutex);
    g_lastMove = cv::Point2f(0.f, 0.f);
}

int KeypointTracker::markInPool(int id, bool inUse, int line) {
    const auto it = id_pool_.find(id);
    if (it == id_pool_.end()) {
        if (p_.id_mode == 1) VorpaLog("id not found in pool: %d, line %d\n", id, line);
        return 0;
    }
    it->second = inUse ? 1 : 0;
    return 0;
}

int KeypointTracker::createNewTrackedObjects(const std::vector<KeypointList>& kpts, const std::vector<cv::Rect>& boxes,
                                             const std::vector<int>& prevIdxs, const std::vector<float>& feature,
                                             const std::vector<float>& heatmap,
                                             std::vector<KT_TrackedKeypointObject>& created) {
    created.clear();
    if (kpts.size() != boxes.size() || (!prevIdxs.empty() && prevIdxs.size() != kpts.size())) {
        VorpaLog("data numbers mismatched: kpts(%zu), boxes(%zu) tracked_idx(%zu)\n", kpts.size(), boxes.size(),
                 prevIdxs.size());
        return -1;
    }
    for (size_t i = 0; i < kpts.size(); ++i) {
        KT_TrackedKeypointObject o;
        o.id = -1;
        o.keypoints = kpts[i];
        o.trackBox = o.resultBox = boxes[i];
        o.valid = 1;
        o.backboneFeat = feature;
        o.heatmap = heatmap;
        o.center = cv::Point2f(float(boxes[i].x) + 0.5f * float(boxes[i].width),
                               float(boxes[i].y) + 0.5f * float(boxes[i].height));
        if (!prevIdxs.empty()) {
            const int pi = prevIdxs[i];
            if (pi < 0 || size_t(pi) >= targets_.size()) {
                VorpaLog("prev_idx out of number of prev_objs: prev_idx(%d) vs. prev_objs(%zu)\n", pi,
                         targets_.size());
                return -1;
            }
            KT_TrackedKeypointObject& prev = targets_[size_t(pi)];
            if (prev.id < 0) {
                VorpaLog("invalid trakcing id: %d\n", prev.id);
                return -1;
            }
            o.prevIdx = pi;
            o.id = prev.id;
            prev.matched = 1;
            markInPool(prev.id, true, 1315);
        }
        created.push_back(std::move(o));
    }
    return 0;
}

int KeypointTracker::associateTrackedObjects(std::vector<KT_TrackedKeypointObject>& created) {
    for (size_t n = 0; n < created.size(); ++n) {
        KT_TrackedKeypointObject& o = created[n];
        if (!o.valid) {
            VorpaLog("invalid object: %zu\n", n);
            return -1;
        }
        if (o.prevIdx >= 0) continue;
        float best = 0.f;
        int bestIdx = -1;
        for (size_t t = 0; t < targets_.size(); ++t) {
            if (targets_[t].matched) continue;
            const float oks = computeOKS(o.keypoints, targets_[t].keypoints, oks_sigmas_, 6, float(o.trackBox.height));
            if (oks < 0.f) return -1;
            if (oks > best) {
                best = oks;
                bestIdx = int(t);
            }
        }
        if (bestIdx < 0) continue;
        KT_TrackedKeypointObject& prev = targets_[size_t(bestIdx)];
        o.prevIdx = bestIdx;
        o.id = prev.id;
        prev.matched = 1;
        markInPool(prev.id, true, 1419);
    }
    return 0;
}

int KeypointTracker::smoothTracking(std::vector<KT_TrackedKeypointObject>& created) {
    for (KT_TrackedKeypointObject& o : created) {
        if (o.prevIdx < 0) continue;
        if (size_t(o.prevIdx) >= targets_.size()) {
            VorpaLog("prev_idx out of prev_objs number: prev_idx(%d) vs. prev_objs(%zu)\n", o.prevIdx,
                     targets_.size());
            return -1;
        }
        KeypointList prev = targets_[size_t(o.prevIdx)].keypoints;
        if (p_.motion_compensation) {
            const cv::Point2f move = estimate_move(prev, o.keypoints);
            for (KD_Keypoint& k : prev) {
                if (!k.is_detect) continue;
                k.x = int(float(k.x) + move.x);
                k.y = int(float(k.y) + move.y);
            }
        }
        if (estimateKeypoints(o.keypoints, prev) != 0) return -1;
        if (smoothKeypoints(o.keypoints, prev, float(std::max(o.trackBox.width, o.trackBox.height)),
                            p_.smooth_sigma) != 0)
            return -1;
    }
    return 0;
}

int KeypointTracker::updateTrackedTargets(std::vector<KT_TrackedKeypointObject>& created, bool merge) {
    if (!merge) {
        targets_ = std::move(created);
        return 0;
    }
    std::vector<KT_TrackedKeypointObject> appended;
    for (KT_TrackedKeypointObject& o : created) {
        if (o.prevIdx < 0) {
            appended.push_back(std::move(o));
            continue;
        }
        if (size_t(o.prevIdx) >= targets_.size()) {
            VorpaLog("prev_idx out of targets number: prev_idx(%d) vs. targets(%zu)\n", o.prevIdx, targets_.size());
            return -1;
        }
        targets_[size_t(o.prevIdx)] = std::move(o);
    }
    for (KT_TrackedKeypointObject& o : appended) targets_.push_back(std::move(o));
    return 0;
}

int KeypointTracker::filterTargets() {
    std::vector<float> headSigmas;
    for (int i : kHeadIdxs) headSigmas.push_back(size_t(i) < oks_sigmas_.size() ? oks_sigmas_[size_t(i)] : 0.f);
    int retained = 0;
    for (size_t pi = 0; pi < targets_.size(); ++pi) {
        KT_TrackedKeypointObject& p = targets_[pi];
        if (!p.valid) continue;
        for (size_t qi = 0; qi < pi && p.valid; ++qi) {
            const KT_TrackedKeypointObject& q = targets_[qi];
            const float scale = float(q.trackBox.height);
            const float oks = computeOKS(p.keypoints, q.keypoints, oks_sigmas_, 6, scale);
            if (oks < 0.f) return -1;
            const float head = computePartialOKS(p.keypoints, q.keypoints, kHeadIdxs, headSigmas, 3, scale);
            if (head < 0.f) return -1;
            if (oks > 0.95f || head > 0.8f) p.valid = 0;
        }
        if (!p.valid) continue;
        if (retained < p_.target_num && isKeypointsValid(p.keypoints))
            ++retained;
        else
            p.valid = 0;
    }
    return 0;
}

int KeypointTracker::eliminateInvalidTracked() {
    std::vector<KT_TrackedKeypointObject> kept;
    for (KT_TrackedKeypointObject& o : targets_) {
        if (o.valid) {
            kept.push_back(std::move(o));
        } else if (o.id >= 0) {
            markInPool(o.id, false, 1175);
        }
    }
    targets_ = std::move(kept);
    return 0;
}

void KeypointTracker::_resetStatus() {
    for (KT_TrackedKeypointObject& o : targets_) o.valid = 0;
    track_count_ = 0;
    eliminateInvalidTracked();
}

int KeypointTracker::assignNewId() {
    for (KT_TrackedKeypointObject& o : targets_) {
        if (o.id >= 0) continue;
        if (p_.id_mode == 0) {
            o.id = next_id_++;
            continue;
        }
        auto freeId = std::find_if(id_pool_.begin(), id_pool_.end(), [](const auto& e) { return e.second == 0; });
        if (freeId == id_pool_.end()) {
            VorpaLog("id_pool exhausted\n");
            return -1;
        }
        freeId->second = 1;
        o.id = freeId->first;
        next_id_ = std::max(next_id_, o.id);
    }
    return 0;
}

}  // namespace skeleton
}  // namespace vorpa
