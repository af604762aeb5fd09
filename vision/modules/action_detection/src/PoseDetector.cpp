#include "vision/modules/action_detection/src/PoseDetector.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "vision/core/VisionCommon.h"
#include "vision/modules/skeleton/src/KeypointSets.h"

namespace vorpa {
namespace action_detection {

const char* const PoseDetector::kLabels[kClasses + 1] = {" ",      "strong_L", "strong_R", "T-shape",      "swag-L",
                                                        "swag-R", "moe-L",    "moe-R",    "half-heart-L", "half-heart-R"};

namespace {

constexpr int kPriority[PoseDetector::kClasses] = {4, 5, 6, 7, 8, 9, 1, 2, 3};
constexpr int kShapeLength = 2 * PoseDetector::kCocoJoints;  // 34
constexpr int kLsh = 5, kRsh = 6;                              // in coco order

// Reads the five blocks with every count checked against the bytes left.
class BlockReader {
public:
    BlockReader(const unsigned char* data, size_t length) : m_data(data), m_left(length) {}

    bool u32(uint32_t& v) {
        if (m_left < 4) return false;
        std::memcpy(&v, m_data, 4);
        m_data += 4;
        m_left -= 4;
        return true;
    }
    bool block(std::vector<std::vector<float>>& out) {
        uint32_t n = 0;
        if (!u32(n) || n > m_left / 4) return false;
        out.clear();
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t len = 0;
            if (!u32(len) || len > m_left / 4) return false;
            std::vector<float> v(len);
            if (len) std::memcpy(v.data(), m_data, size_t(len) * 4);
            m_data += size_t(len) * 4;
            m_left -= size_t(len) * 4;
            out.push_back(std::move(v));
        }
        return true;
    }
    bool atEnd() const { return m_left == 0; }

private:
    const unsigned char* m_data;
    size_t m_left;
};

}  // namespace

int PoseDetector::init_model(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        VorpaLog("file open failed!\n");
        return -1;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return init_model_from_buf(bytes.data(), bytes.size());
}

int PoseDetector::init_model_from_buf(const unsigned char* buffer, size_t length) {
    if (!buffer) return -1;
    BlockReader r(buffer, length);
    std::vector<std::vector<float>> means, bases, spreads, masks, thresholds;
    if (!r.block(means) || !r.block(bases) || !r.block(spreads) || !r.block(masks) || !r.block(thresholds) ||
        !r.atEnd()) {
        VorpaLog("pose model is truncated or oversized\n");
        return -1;
    }
    // The shapes the classifier reads: nine classes, means of 34, masks of
    // 17, a 34 x n basis with n spreads, two threshold lists of nine.
    bool ok = means.size() == size_t(kClasses) && bases.size() == size_t(kClasses) &&
              spreads.size() == size_t(kClasses) && masks.size() == size_t(kClasses) && thresholds.size() == 2 &&
              thresholds[0].size() == size_t(kClasses) && thresholds[1].size() == size_t(kClasses);
    for (int c = 0; ok && c < kClasses; ++c) {
        const size_t n = bases[size_t(c)].size() / kShapeLength;
        ok = means[size_t(c)].size() == size_t(kShapeLength) && masks[size_t(c)].size() == size_t(kCocoJoints) &&
             bases[size_t(c)].size() == n * kShapeLength && spreads[size_t(c)].size() == n;
    }
    if (!ok) {
        VorpaLog("pose model has the wrong shape\n");
        return -1;
    }
    m_means = std::move(means);
    m_bases = std::move(bases);
    m_spreads = std::move(spreads);
    m_masks = std::move(masks);
    m_coef_thresholds = thresholds[0];
    m_residual_thresholds = thresholds[1];
    return 0;
}

bool PoseDetector::check_canonicity(const JointFrame& frame, const std::vector<float>& mask) {
    for (size_t k = 0; k < mask.size(); ++k)
        if (mask[k] > 0.f && (k >= frame.size() || !frame[k].detected)) return false;
    return true;
}

int PoseDetector::pose_classify(const JointFrame& p) const {
    for (int c : kPriority) {
        const size_t i = size_t(c - 1);
        if (i >= m_means.size()) continue;
        if (!check_canonicity(p, m_masks[i])) continue;
        float x[kShapeLength] = {};
        for (int k = 0; k < kCocoJoints; ++k) {
            if (m_masks[i][size_t(k)] > 0.f && size_t(k) < p.size() && p[size_t(k)].detected) {
                x[2 * k] = p[size_t(k)].x - m_means[i][size_t(2 * k)];
                x[2 * k + 1] = p[size_t(k)].y - m_means[i][size_t(2 * k + 1)];
            }
        }
        const size_t n = m_spreads[i].size();
        const std::vector<float>& B = m_bases[i];
        std::vector<float> a(n, 0.f);
        for (size_t m = 0; m < n; ++m)
            for (int r = 0; r < kShapeLength; ++r) a[m] += x[r] * B[size_t(r) * n + m];
        float residual = 0.f;
        for (int r = 0; r < kShapeLength; ++r) {
            float proj = 0.f;
            for (size_t m = 0; m < n; ++m) proj += a[m] * B[size_t(r) * n + m];
            residual += (x[r] - proj) * (x[r] - proj);
        }
        float d = 0.f;
        for (size_t m = 0; m < n; ++m) d += a[m] * a[m] / (m_spreads[i][m] * m_spreads[i][m]);
        // The half-heart poses vary more: twice the limits.
        const float k = (c == 8 || c == 9) ? 2.f : 1.f;
        if (residual < k * m_residual_thresholds[i] && d < k * m_coef_thresholds[i]) return c;
    }
    return 0;
}

int PoseDetector::detect_action(const std::vector<JointFrame>& history, std::string& label) const {
    label = kLabels[0];
    if (history.empty()) return 0;
    const JointFrame& cpm = history.back();
    const std::vector<int>* table = skeleton::conversion_table("cpm_to_coco");
    JointFrame coco(kCocoJoints);
    for (int k = 0; k < kCocoJoints; ++k) {
        const int s = (*table)[size_t(k)];
        if (s >= 0 && size_t(s) < cpm.size()) coco[size_t(k)] = cpm[size_t(s)];
    }
    const JointPoint& l = coco[kLsh];
    const JointPoint& r = coco[kRsh];
    const bool centred = l.detected && r.detected;
    const float cx = 0.5f * (l.x + r.x), cy = 0.5f * (l.y + r.y);
    const float scale = centred ? std::hypot(l.x - r.x, l.y - r.y) : 1.f;
    JointFrame norm(kCocoJoints);
    for (int k = 0; k < kCocoJoints; ++k) {
        const JointPoint& q = coco[size_t(k)];
        // Without both shoulders nothing has a frame of reference.
        if (centred && q.detected && scale > 0.f) norm[size_t(k)] = {(q.x - cx) / scale, (q.y - cy) / scale, true};
    }
    label = kLabels[pose_classify(norm)];
    return 0;
}

}  // namespace action_detection
}  // namespace vorpa
