#pragma once
// The static pose classifier of the action-detection module: nine poses,
// each a small linear subspace (mean shape, principal directions, their
// spreads, a joint mask and two thresholds) over shoulder-normalised coco
// joints, tried in a fixed priority order.  No network; no state between
// frames.

#include <string>
#include <vector>

namespace vorpa {
namespace action_detection {

struct JointPoint {
    float x = -1.f;
    float y = -1.f;
    bool detected = false;
};

using JointFrame = std::vector<JointPoint>;

// What the module's two detectors share: a model loaded once, then one label
// per frame from the history of frames ("cpm" joints, oldest first).
class BaseActionDetector {
public:
    virtual ~BaseActionDetector() = default;
    virtual int init_model(const std::string& path) = 0;
    virtual int init_model_from_buf(const unsigned char* buffer, size_t length) = 0;
    virtual int detect_action(const std::vector<JointFrame>& history, std::string& label) const = 0;
};

class PoseDetector : public BaseActionDetector {
public:
    static constexpr int kClasses = 9;
    static constexpr int kCocoJoints = 17;

    // 0, or -1 for a file that cannot be read or a model of the wrong shape
    // (nothing is kept then).
    int init_model(const std::string& path) override;
    int init_model_from_buf(const unsigned char* buffer, size_t length) override;
    bool loaded() const { return !m_means.empty(); }

    // The label of the newest frame ("cpm" joints) of the history; " " for
    // an empty history or when no pose fits.
    int detect_action(const std::vector<JointFrame>& history, std::string& label) const override;
    // The class (0 .. 9) of a normalised coco frame.
    int pose_classify(const JointFrame& coco) const;
    static bool check_canonicity(const JointFrame& frame, const std::vector<float>& mask);

    static const char* const kLabels[kClasses + 1];

private:
    std::vector<std::vector<float>> m_means, m_bases, m_spreads, m_masks;
    std::vector<float> m_coef_thresholds, m_residual_thresholds;
};

}  // namespace action_detection
}  // namespace vorpa
