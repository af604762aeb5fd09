#pragma once
// Template-based recognition of body poses: per person the body network's
// backbone features are pooled under 12 joint heat maps into a 768-value
// pose feature, compared with template centres by a weighted per-joint
// squared distance and mapped to scores.  One thread per handle.

#include <cstdint>
#include <vector>

#include "vision/core/VisionTypes.h"
#include "vision/modules/action_recognition/ActionRecognitionModule.h"

namespace vorpa {
namespace module {
namespace action_recognition {

constexpr int kJointNum = 18;
constexpr int kMaxTemplateNum = 50;
constexpr int kMaxTargetNum = 5;
constexpr int kMaxCenters = 5;
constexpr int kBackboneFeatDim = 6912;  // 64 channels x 12 rows x 9 columns
constexpr int kHeatmapDim = 7344;       // 17 joints x 24 rows x 18 columns
constexpr int kChannels = 64;
constexpr int kValidJointNum = 12;
constexpr int kFeatureLength = kValidJointNum * kChannels;  // 768
constexpr float kLowerDistance = 300.f;
constexpr float kUpperDistance = 650.f;

// The pose feature of one person: for each valid joint the 64 backbone
// channels averaged under its 2 x 2-pooled heat map; `jointScores` the 12
// joints' heat-map maxima.  A pooled map summing to 0 gives zeros.
void PoseFeature(const float* backbone, const float* heatmap, float* feature, float* jointScores);

// Parses a template buffer; 0, -101 for a record running past the end or an
// invalid count, -103 when memory runs out.
int ParseTemplateBuffer(const uint8_t* data, int64_t length, ActionRecognitionTemplate& out);
void FreeTemplate(ActionRecognitionTemplate& t);

class ActionRecognitionHandler {
public:
    int SetParamF(int kind, float value);
    int SetSkeletonHandle(void* skeleton);
    int SetTemplateParams(const float* feat, int num, const int32_t* centerNum, const float* weights,
                          const float* low, const float* high, const float* threshold);
    int Do(const ActionRecognitionArgs& args, ActionRecognitionRet* ret);

    int mode() const { return m_mode; }
    int templateNum() const { return m_template_num; }

private:
    int RunSkeleton(const ActionRecognitionArgs& args);
    int Score(int targets, const float* feats, const float* heats);
    int CopyResults(ActionRecognitionRet& ret) const;

    int m_mode = 0;
    int m_video_or_image = 0;
    void* m_skeleton = nullptr;

    int m_template_num = 0;
    std::vector<int32_t> m_template_center_num;
    std::vector<float> m_features;
    std::vector<float> m_kpt_weigths;
    std::vector<float> m_low_param;
    std::vector<float> m_high_param;
    std::vector<float> m_threshold;

    // Per run.
    int m_target_num = 0;
    std::vector<AIRect> m_rects;
    std::vector<std::vector<AIKeypoint>> m_keypoints;
    std::vector<int32_t> m_tracking_IDs;
    std::vector<int32_t> m_is_valid;
    std::vector<std::vector<float>> m_scores;  // per person, one per centre
    std::vector<std::vector<float>> m_dists;   // per person, 12 per centre
    std::vector<float> m_backbone_feat_buffer;
    std::vector<float> m_heatmap_buffer;
};

}  // namespace action_recognition
}  // namespace module
}  // namespace vorpa
