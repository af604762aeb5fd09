#pragma once
// The object behind a foot handle: its four networks, flags and the frame
// state.  One thread at a time.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/foot/src/Foot.h"
#include "vision/modules/foot/src/FootC.h"
#include "vision/modules/foot/src/FootTypes.h"
#include "vision/modules/foot/src/ShoeMask.h"

namespace vorpa {
namespace module {
namespace foot {

class FootDetector;
class FootLRClassifier;
class KeypointDetector;
class LegSegmentor;

class ModuleHandler {
public:
    ModuleHandler();
    ~ModuleHandler();

    // Kinds 1, 3, 5, 6; -1 for others, -103 when the network cannot be made,
    // -5 when the load fails.
    int LoadModelFromBuff(int kind, const unsigned char* data, int size);
    int LoadModel(int kind, const char* path);
    // The "use_shank" setting; 0 even when the settings cannot be read.
    int LoadShankModelFromBuff(const unsigned char* data, int size);
    int LoadShankModel(const char* path);

    int SetParam(int kind, int value);
    void SetRenderResolution(int width, int height);

    int DoAndParseResult(const FootArgs& args, FootRet* result);
    int getMask(const FootInfo& info, const ZVKeyPoint3D* points, int count, bool useShank, bool twoFeet, int width,
                int height, uint8_t* out);

    bool loaded() const { return m_loaded; }
    bool useMask() const { return m_use_mask; }
    bool useShank() const { return m_use_shank; }
    bool delayMode() const { return m_delay_mode; }
    int frameCount() const { return m_frame_count; }
    cv::Size renderSize() const { return m_render; }

    const std::vector<Foot>& feet() const { return m_feet; }
    // Frames on which the foot detector ran.
    int detectionRuns() const { return m_detection_runs; }

    // Pose and smoothing steps of a frame.
    void getFootTransMatAndJoints3d(Foot& foot);
    void extractFeatures(const cv::Mat& gray, const cv::Mat& prevGray, Foot& foot);
    void smoothXYZ(Foot& foot);
    void smoothRotationInQueue(std::deque<std::vector<Foot>>& queue);

private:
    int Do(const FootArgs& args);
    int DetectFeet();
    int ClassifySide(Foot& foot);
    int parseFeetToFootRet(FootRet* result, const std::vector<Foot>& feet);
    int DelayedDoAndParse(const FootArgs& args, FootRet* result, size_t maskBytes);
    uint8_t* TakeBuffer(size_t bytes);

    bool m_use_mask = true;
    bool m_use_shank = false;
    bool m_delay_mode = false;
    bool m_loaded = false;
    int m_frame_count = 0;
    int m_detection_runs = 0;
    cv::Size m_render{540, 960};
    cv::Mat m_frame;
    std::vector<Foot> m_feet;
    std::vector<uint8_t*> m_leg_masks;
    std::vector<uint8_t*> m_second_masks;
    // Freed mask buffers kept for reuse, and the delay queues: per frame its
    // feet and their two masks.
    std::vector<uint8_t*> m_spare;
    ShoeMask m_shoe;
    cv::Mat m_prev_gray;
    cv::Mat m_pinv;
    cv::Mat m_eval;
    std::deque<std::vector<Foot>> m_queue_feet;
    std::deque<std::vector<uint8_t*>> m_queue_leg;
    std::deque<std::vector<uint8_t*>> m_queue_second;
    std::unique_ptr<KeypointDetector> m_keypoints;
    std::unique_ptr<FootDetector> m_detector;
    std::unique_ptr<FootLRClassifier> m_lr;
    std::unique_ptr<LegSegmentor> m_legseg;
};

}  // namespace foot
}  // namespace module
}  // namespace vorpa
