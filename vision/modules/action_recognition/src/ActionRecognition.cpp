#include "vision/modules/action_recognition/src/ActionRecognition.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "vision/api/SkeletonApi.h"
#include "vision/core/VisionCommon.h"

extern "C" {
int32_t SK_SetParamF(void* handle, int32_t kind, float value);
int32_t SK_DoSkeletonTracking(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                              int32_t stride, int32_t rotation, vision::SkeletonOutput* output);
int32_t SK_DoSkeletonEstimationInImage(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                                       int32_t stride, int32_t rotation, vision::SkeletonOutput* output,
                                       int32_t passes);
int32_t SK_GetBackboneFeatandHeatmap(void* handle, float* feature, float* heatmap, int32_t* count,
                                     int32_t* featureLength, int32_t* heatmapLength);
}

namespace vorpa {
namespace module {
namespace action_recognition {

namespace {

constexpr int kHeatJoints = 17;
constexpr int kHeatRows = 24, kHeatCols = 18;
constexpr int kPoolRows = 12, kPoolCols = 9;
constexpr int kFirstValidJoint = 5;  // heat-map channels 5 .. 16
constexpr int kRecordFloatsPerCenter = 2 + kFeatureLength + kValidJointNum;  // 782 floats, 3128 bytes

bool readFloat(const uint8_t* data, int64_t length, int64_t& at, float& v) {
    if (at < 0 || length - at < int64_t(sizeof(float))) return false;
    std::memcpy(&v, data + at, sizeof(float));
    at += int64_t(sizeof(float));
    return true;
}

// A record's centre count: a whole number 1 .. 5.
bool centerCount(float v, int& n) {
    if (!(v >= 1.f && v <= float(kMaxCenters)) || v != std::floor(v)) return false;
    n = int(v);
    return true;
}

}  // namespace

void PoseFeature(const float* backbone, const float* heatmap, float* feature, float* jointScores) {
    for (int k = 0; k < kValidJointNum; ++k) {
        const float* h = heatmap + size_t(kFirstValidJoint + k) * kHeatRows * kHeatCols;
        jointScores[k] = *std::max_element(h, h + kHeatRows * kHeatCols);
        float pooled[kPoolRows * kPoolCols];
        float sum = 0.f;
        for (int y = 0; y < kPoolRows; ++y)
            for (int x = 0; x < kPoolCols; ++x) {
                const float* p = h + size_t(2 * y) * kHeatCols + 2 * x;
                const float v = 0.25f * (p[0] + p[1] + p[kHeatCols] + p[kHeatCols + 1]);
                pooled[y * kPoolCols + x] = v;
                sum += v;
            }
        for (int l = 0; l < kChannels; ++l) {
            const float* f = backbone + size_t(l) * kPoolRows * kPoolCols;
            float acc = 0.f;
            for (int i = 0; i < kPoolRows * kPoolCols; ++i) acc += pooled[i] * f[i];
            // A map without weight has no place to average over.
            feature[k * kChannels + l] = sum != 0.f ? acc / sum : 0.f;
        }
    }
}

void FreeTemplate(ActionRecognitionTemplate& t) {
    std::free(t.feat);
    std::free(t.center_num);
    std::free(t.kpt_weights);
    std::free(t.low_param);
    std::free(t.high_param);
    std::free(t.threshold);
    t = ActionRecognitionTemplate{};
}

int ParseTemplateBuffer(const uint8_t* data, int64_t length, ActionRecognitionTemplate& out) {
    out = ActionRecognitionTemplate{};
    if (!data || length < 0) return -101;
    int templates = 0, centers = 0;
    for (int64_t at = 0; at < length;) {
        float v = 0.f;
        int n = 0;
        if (!readFloat(data, length, at, v) || !centerCount(v, n)) {
            VorpaLog("invalid template record at byte %lld\n", (long long)at);
            return -101;
        }
        const int64_t rest = int64_t(sizeof(float)) * (int64_t(n) * kRecordFloatsPerCenter + 1);
        if (length - at < rest) {
            VorpaLog("template record cut short at byte %lld\n", (long long)at);
            return -101;
        }
        at += rest;
        if (++templates > kMaxTemplateNum) {
            VorpaLog("too many templates in the buffer\n");
            return -101;
        }
        centers += n;
    }
    out.template_num = templates;
    out.feat = static_cast<float*>(std::malloc(sizeof(float) * size_t(std::max(centers, 1)) * kFeatureLength));
    out.center_num = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(std::max(templates, 1))));
    out.kpt_weights = static_cast<float*>(std::malloc(sizeof(float) * size_t(std::max(centers, 1)) * kValidJointNum));
    out.low_param = static_cast<float*>(std::malloc(sizeof(float) * size_t(std::max(centers, 1))));
    out.high_param = static_cast<float*>(std::malloc(sizeof(float) * size_t(std::max(centers, 1))));
    out.threshold = static_cast<float*>(std::malloc(sizeof(float) * size_t(std::max(templates, 1))));
    if (!out.feat || !out.center_num || !out.kpt_weights || !out.low_param || !out.high_param || !out.threshold) {
        FreeTemplate(out);
        return -103;
    }
    int64_t at = 0;
    int c = 0;
    for (int t = 0; t < templates; ++t) {
        float v = 0.f;
        int n = 0;
        readFloat(data, length, at, v);
        centerCount(v, n);
        out.center_num[t] = n;
        for (int j = 0; j < n; ++j) {
            readFloat(data, length, at, out.low_param[c + j]);
            readFloat(data, length, at, out.high_param[c + j]);
        }
        readFloat(data, length, at, out.threshold[t]);
        std::memcpy(out.feat + size_t(c) * kFeatureLength, data + at, sizeof(float) * size_t(n) * kFeatureLength);
        at += int64_t(sizeof(float)) * n * kFeatureLength;
        std::memcpy(out.kpt_weights + size_t(c) * kValidJointNum, data + at, sizeof(float) * size_t(n) * kValidJointNum);
        at += int64_t(sizeof(float)) * n * kValidJointNum;
        c += n;
    }
    return 0;
}

int ActionRecognitionHandler::SetParamF(int kind, float value) {
    if (!(std::fabs(value) < 2147483520.f)) return -104;  // no integer to truncate to
    switch (kind) {
        case 1: m_mode = int(value); return 0;
        case 2: m_video_or_image = int(value); return 0;
        default: return -104;
    }
}

int ActionRecognitionHandler::SetSkeletonHandle(void* skeleton) {
    if (!skeleton) {
        VorpaLog("Skeleton handle is null\n");
        return -108;
    }
    m_skeleton = skeleton;
    return 0;
}

int ActionRecognitionHandler::SetTemplateParams(const float* feat, int num, const int32_t* centerNum,
                                                const float* weights, const float* low, const float* high,
                                                const float* threshold) {
    if (num < 0) {
        VorpaLog("The value of template_num is not valid\n");
        return -104;
    }
    if (num > kMaxTemplateNum) {
        VorpaLog("The value of template_num exceeds m_max_tmpl_num\n");
        return -104;
    }
    if (!feat && num != 0) {
        VorpaLog("template_num must be 0 when template_feat is nullptr\n");
        return -104;
    }
    // Everything is checked before anything is replaced.
    std::vector<int32_t> centers(size_t(num), 1);
    if (centerNum) {
        for (int t = 0; t < num; ++t) {
            if (centerNum[t] < 1 || centerNum[t] > kMaxCenters) {
                VorpaLog("The value of template_center_num item is invalid\n");
                return -104;
            }
            centers[size_t(t)] = centerNum[t];
        }
    }
    size_t total = 0;
    for (int32_t n : centers) total += size_t(n);
    m_template_num = num;
    m_template_center_num = centers;
    m_features.assign(feat, feat + total * kFeatureLength);
    if (weights)
        m_kpt_weigths.assign(weights, weights + total * kValidJointNum);
    else
        m_kpt_weigths.clear();
    if (low)
        m_low_param.assign(low, low + total);
    else
        m_low_param.clear();
    if (high)
        m_high_param.assign(high, high + total);
    else
        m_high_param.clear();
    if (threshold)
        m_threshold.assign(threshold, threshold + num);
    else
        m_threshold.assign(size_t(num), 0.f);
    return 0;
}

int ActionRecognitionHandler::RunSkeleton(const ActionRecognitionArgs& args) {
    vision::SkeletonOutput out{};
    int r = 0;
    if (m_video_or_image == 1) {
        r = SK_DoSkeletonEstimationInImage(m_skeleton, args.image, args.pixel_format, args.image_width,
                                           args.image_height, args.image_stride, args.orient, &out, 2);
    } else if (m_video_or_image == 0) {
        if (SK_SetParamF(m_skeleton, 3, 0.f) != 0) return -101;
        r = SK_DoSkeletonTracking(m_skeleton, args.image, args.pixel_format, args.image_width, args.image_height,
                                  args.image_stride, args.orient, &out);
    } else {
        VorpaLog("Invalid video_or_image value\n");
        return -104;
    }
    if (r != 0) return r;
    m_target_num = 0;
    m_rects.clear();
    m_keypoints.clear();
    m_tracking_IDs.clear();
    if (out.count <= 0 || !out.points || !out.boxes || !out.ids) return 1;  // nobody: an empty success
    if (out.count > kMaxTargetNum) return -104;
    for (int p = 0; p < out.count; ++p) {
        std::vector<AIKeypoint> kpts;
        for (int k = 0; k < out.points_per_person; ++k) {
            const auto& q = out.points[size_t(p) * size_t(out.points_per_person) + size_t(k)];
            kpts.push_back({q.x, q.y, q.score, q.detected});
        }
        m_keypoints.push_back(std::move(kpts));
        m_rects.push_back({out.boxes[p].left, out.boxes[p].top, out.boxes[p].right, out.boxes[p].bottom});
        m_tracking_IDs.push_back(out.ids[p]);
    }
    m_target_num = out.count;
    // The lengths first: the buffers are sized for this module's network.
    int32_t n = 0, fl = 0, hl = 0;
    if (SK_GetBackboneFeatandHeatmap(m_skeleton, nullptr, nullptr, &n, &fl, &hl) != 0) {
        VorpaLog("Get backbone feat and heatmaps failed\n");
        return -101;
    }
    if (n != m_target_num) {
        VorpaLog("target_num is inconsistent\n");
        return -101;
    }
    if (fl != kBackboneFeatDim) {
        VorpaLog("bakbone_feat_dim is inconsistent\n");
        return -101;
    }
    if (hl != kHeatmapDim) {
        VorpaLog("heatmap_dim is inconsistent\n");
        return -101;
    }
    m_backbone_feat_buffer.assign(size_t(n) * kBackboneFeatDim, 0.f);
    m_heatmap_buffer.assign(size_t(n) * kHeatmapDim, 0.f);
    if (SK_GetBackboneFeatandHeatmap(m_skeleton, m_backbone_feat_buffer.data(), m_heatmap_buffer.data(), &n, &fl,
                                     &hl) != 0) {
        VorpaLog("Get backbone feat and heatmaps failed\n");
        return -101;
    }
    return 0;
}

int ActionRecognitionHandler::Score(int targets, const float* feats, const float* heats) {
    size_t total = 0;
    for (int32_t n : m_template_center_num) total += size_t(n);
    if (int(m_template_center_num.size()) != m_template_num) {
        VorpaLog("The size of m_template_center_num does not match m_template_num\n");
        return -101;
    }
    if (m_features.size() != total * kFeatureLength) {
        VorpaLog("The size of the template features does not equal tot_center_num*768\n");
        return -101;
    }
    if (!m_kpt_weigths.empty() && m_kpt_weigths.size() != total * kValidJointNum) {
        VorpaLog("The size of m_kpt_weigths does not equal to 0 or tot_center_num*valid_kpt_num\n");
        return -101;
    }
    if (!m_low_param.empty() && m_low_param.size() != total) {
        VorpaLog("The size of m_low_param does not equal to 0 or tot_center_num\n");
        return -101;
    }
    if (!m_high_param.empty() && m_high_param.size() != total) {
        VorpaLog("The size of m_high_param does not equal to 0 or tot_center_num\n");
        return -101;
    }
    if (!m_threshold.empty() && int(m_threshold.size()) != m_template_num) {
        VorpaLog("The size of m_threshold does not equal to 0 or m_template_num\n");
        return -101;
    }
    if (m_mode == 1 && total > 0 && (m_low_param.empty() || m_high_param.empty())) {
        VorpaLog("templates without low and high params cannot be scored\n");
        return -101;
    }
    m_is_valid.assign(size_t(targets), 0);
    m_scores.assign(size_t(targets), {});
    m_dists.assign(size_t(targets), {});
    std::vector<float> feature(kFeatureLength);
    float jointScores[kValidJointNum];
    for (int c = 0; c < targets; ++c) {
        PoseFeature(feats + size_t(c) * kBackboneFeatDim, heats + size_t(c) * kHeatmapDim, feature.data(), jointScores);
        if (m_mode == 0) {
            const int strong = int(std::count_if(jointScores, jointScores + kValidJointNum, [](float s) { return s >= 0.3f; }));
            if (strong <= 8) continue;
        }
        m_is_valid[size_t(c)] = 1;
        for (size_t j = 0; j < total; ++j) {
            const float* centre = m_features.data() + j * kFeatureLength;
            float d[kValidJointNum];
            float distance = 0.f;
            for (int k = 0; k < kValidJointNum; ++k) {
                float s = 0.f;
                for (int l = 0; l < kChannels; ++l) {
                    const float diff = feature[size_t(k * kChannels + l)] - centre[k * kChannels + l];
                    s += diff * diff;
                }
                d[k] = s;
                const float w = m_kpt_weigths.empty() ? jointScores[k] : m_kpt_weigths[j * kValidJointNum + size_t(k)];
                distance += w * s;
            }
            distance /= float(kValidJointNum);
            m_dists[size_t(c)].insert(m_dists[size_t(c)].end(), d, d + kValidJointNum);
            float score = 0.f;
            if (m_mode == 1) {
                const double lo = m_low_param[j], hi = m_high_param[j];
                if (hi == lo) {
                    score = distance <= hi ? 1.f : 0.f;  // a step instead of a division by zero
                } else {
                    const double s = (hi - distance) * 0.03 / (hi - lo) + 0.5;
                    score = s <= 0.0 ? 0.f : s >= 1.0 ? 1.f : float(s);
                }
            } else {
                const float L = m_low_param.empty() ? 0.f : m_low_param[0];
                const float U = m_high_param.empty() ? 0.f : m_high_param[0];
                const float upper = kUpperDistance + (kUpperDistance - kLowerDistance) * L;
                const float lower = std::max(kLowerDistance - (kUpperDistance - kLowerDistance) * U, 0.f);
                if (distance < 0.f || distance >= upper)
                    score = 0.f;
                else if (distance <= lower)
                    score = 1.f;
                else
                    score = (upper - distance) / (upper - lower);
            }
            m_scores[size_t(c)].push_back(score);
        }
    }
    return 0;
}

int ActionRecognitionHandler::CopyResults(ActionRecognitionRet& ret) const {
    const int targets = m_target_num;
    if (m_mode == 1) {
        ret.target_num = targets;
        for (int c = 0; c < targets; ++c) {
            ret.is_valid[c] = m_is_valid[size_t(c)];
            ret.labels[c] = -1;
            float best = -std::numeric_limits<float>::infinity();
            int bestTemplate = -1;
            size_t j = 0;
            for (int t = 0; t < m_template_num; ++t) {
                float tBest = -std::numeric_limits<float>::infinity();
                size_t tBestCentre = j;
                for (int k = 0; k < m_template_center_num[size_t(t)]; ++k, ++j) {
                    if (m_scores[size_t(c)][j] > tBest) {
                        tBest = m_scores[size_t(c)][j];
                        tBestCentre = j;
                    }
                }
                ret.scores[c * m_template_num + t] = tBest;
                std::copy_n(m_dists[size_t(c)].begin() + ptrdiff_t(tBestCentre * kValidJointNum), kValidJointNum,
                            ret.kpt_dists + size_t(c * m_template_num + t) * kValidJointNum);
                if (tBest > best) {
                    best = tBest;
                    bestTemplate = t;
                }
            }
            if (bestTemplate >= 0 && best >= m_threshold[size_t(bestTemplate)]) ret.labels[c] = bestTemplate;
        }
        return 0;
    }
    if (int(m_keypoints.size()) != targets) {
        VorpaLog("the size of m_keypoints and m_target_num not match\n");
        return -101;
    }
    if (int(m_rects.size()) != targets) {
        VorpaLog("the size of m_rects and m_target_num not match\n");
        return -101;
    }
    if (int(m_tracking_IDs.size()) != targets) {
        VorpaLog("the size of m_tracking_IDs and m_target_num not match\n");
        return -101;
    }
    for (const auto& k : m_keypoints) {
        if (int(k.size()) != kJointNum) {
            VorpaLog("joint number of m_keypoints and m_joint_num not match\n");
            return -101;
        }
    }
    ret.target_num = targets;
    size_t s = 0, d = 0;
    for (int c = 0; c < targets; ++c) {
        ret.rects[c] = m_rects[size_t(c)];
        std::copy(m_keypoints[size_t(c)].begin(), m_keypoints[size_t(c)].end(), ret.keypoints + size_t(c) * kJointNum);
        ret.tracking_IDs[c] = m_tracking_IDs[size_t(c)];
        ret.is_valid[c] = m_is_valid[size_t(c)];
        if (!m_is_valid[size_t(c)]) continue;
        for (float v : m_scores[size_t(c)]) ret.scores[s++] = v;
        for (float v : m_dists[size_t(c)]) ret.kpt_dists[d++] = v;
    }
    return 0;
}

int ActionRecognitionHandler::Do(const ActionRecognitionArgs& args, ActionRecognitionRet* ret) {
    if (!ret) {
        VorpaLog("ret is NULL\n");
        return -104;
    }
    ret->is_ready = false;
    const float* feats = nullptr;
    const float* heats = nullptr;
    if (m_mode == 0) {
        if (!m_skeleton) {
            VorpaLog("Skeleton handle is null\n");
            return -108;
        }
        const int r = RunSkeleton(args);
        if (r == 1) return 0;
        if (r != 0) return r;
        if (m_target_num == 0) return 0;
        feats = m_backbone_feat_buffer.data();
        heats = m_heatmap_buffer.data();
    } else if (m_mode == 1) {
        const char* error = nullptr;
        if (args.backbone_feat_dim != kBackboneFeatDim)
            error = "args backbone_feat_dim not equal to m_backbone_feat_dim\n";
        else if (args.heatmap_dim != kHeatmapDim)
            error = "args heatmap_dim not equal to m_heatmap_dim\n";
        else if (args.target_num > kMaxTargetNum)
            error = "args target_num exceeds m_max_target_num\n";
        else if (args.target_num < 1)
            error = "args target_num is invalid\n";
        else if (!args.backbone_feat)
            error = "args backbone_feat cannot be nullptr\n";
        else if (!args.heatmap)
            error = "args heatmap cannot be nullptr\n";
        if (error) {
            VorpaLog("%s", error);
            return -104;
        }
        m_target_num = args.target_num;
        feats = args.backbone_feat;
        heats = args.heatmap;
    } else {
        VorpaLog("Invalid Mode\n");
        return -104;
    }
    const int r = Score(m_target_num, feats, heats);
    if (r != 0) return r;
    ret->is_ready = true;
    return CopyResults(*ret);
}

}  // namespace action_recognition
}  // namespace module
}  // namespace vorpa
