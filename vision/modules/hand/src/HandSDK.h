#pragma once
// The hand pipeline behind a hand handle: owns the detector and the per-hand
// networks and a fixed number of hand slots, each with its own tracker.  Per
// frame it follows the tracked hands, runs the requested per-hand networks,
// detects on the frames its cadence picks while a slot is free, starts new
// tracks and drops duplicates.  One thread drives a handle.
//
// A loader marks its model loaded only once its network is built, so a frame
// never runs on a network whose build failed, and a retry builds again.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/core/ssd/Detector.h"
#include "vision/modules/hand/src/Alignment.h"

namespace brevalto {
class Thrustor;
}

namespace vorpa {
namespace hand {

enum HandModelBits : uint64_t {
    kHandDetect = 1,
    kHandBoxReg = 2,
    kHandGesture = 4,
    kHandKeyPoint = 8,
    kHandSegment = 16,
    kHandKeyPoint3d = 32,
    kHandLeftRight = 64,
    kHandRing = 128,
};

class HandDetector : public private_utils::ssd::DetectorTorch {
public:
    // The hand anchor table; 0 or the detector's code.
    int Init();
    bool initialised() const { return m_initialised; }

private:
    bool m_initialised = false;
};

struct HandSlot {
    bool tracked = false;
    std::unique_ptr<Alignment> tracker;
    cv::Rect2f box;
    cv::Rect rect;
    AlignmentOutput out;
    int id = -1;
    float score = 0.0f;
    int gesture = 19;
    std::vector<int> history;
    std::vector<cv::Point2f> keyPoints;
    std::vector<float> keyPointScores;
    float leftProbability = -1.0f;
    float handScale = -1.0f;
    float angle = 0.0f;
    std::vector<std::vector<float>> keyPoints3d;
    cv::Mat mask;
    std::vector<float> ring;
    float ringScale = -1.0f;
    bool light = false;
    std::vector<float> punchHistory;
    std::vector<bool> punchFlags;
    bool fistLatch = false;
    bool clap = false;
};

class HandSDK {
public:
    HandSDK();
    ~HandSDK();
    HandSDK(const HandSDK&) = delete;
    HandSDK& operator=(const HandSDK&) = delete;

    int init(unsigned unused = 0);
    void SetMaxDetectNum(int n);
    void set_naruto_gesture(bool on);

    int InitDetectModelFromBuf(const char* buf, int len);
    int InitBoxRegModelFromBuf(const char* buf, int len);
    int InitGestureModelFromBuf(const char* buf, int len);
    int InitKeyPointModelFromBuf(const char* buf, int len);
    int InitSegmentModelFromBuf(const char* buf, int len);
    int InitKeyPoint3dModelFromBuf(const char* buf, int len);
    int InitLeftRightModelFromBuf(const char* buf, int len);
    int InitRingModelFromBuf(const char* buf, int len);

    // File forms of the loaders: the whole file is read and handed to the
    // buffer loader ("Fails read model_path: %s\n" and -5 when it cannot be
    // read).  The ring loader answers 0 at once when its networks exist and
    // -5 when the buffer loader fails.
    int InitDetectModel(const char* path);
    int InitBoxRegModel(const char* path);
    int InitGestureModel(const char* path);
    int InitKeyPointModel(const char* path);
    int InitSegmentModel(const char* path);
    int InitKeyPoint3dModel(const char* path);
    int InitLeftRightModel(const char* path);
    int InitRingModel(const char* path);

    // One frame of `pixels` as `param` describes it; 0 or a negative code.
    int Tracking(const unsigned char* pixels, const InputParameter& param, uint64_t request);
    bool is_detect(int trackedCount, int interval) const;
    void punching_recognizer(float ratio, int gestureClass, float sizeFactor);
    void clapping_recognizer();
    // Two tracks over one hand (IoU above 0.5): the higher slot lets go.
    void DropDuplicateTracks();
    // Region of interest in normalised coordinates, applied to every frame.
    void SetROI(float x, float y, float w, float h);
    bool hasRoi() const { return m_hasRoi; }
    // The frame the trackers read last: our copy, greyed outside the region
    // of interest when one is set.
    const cv::Mat& trackerInput() const { return m_hasRoi ? m_work : m_origin; }
    static void GetRingMaskSize(int width, int height, int unused, int& outWidth, int& outHeight);
    // Drops the slots' ring masks when the ring is no longer asked for.
    void ClearRingResult();

    // Settings (the interface's parameter kinds write them).
    float cropScale = 1.6f;
    bool keepOtherHand = true;
    int actionSmooth = 1;
    bool doubleGesture = true;
    int ringPosition = 4;
    int detectInterval = 1;
    float clsSmoothFactor = 0.7f;
    int minDetectSide = 192;
    float smooth3d = 0.5f;
    float smoothKeyPoints = 1.0f;
    int64_t autoTimeThresholdMs = 15;
    int autoTestFrames = 150;
    bool lowPower = false;
    bool autoMode = false;

    uint64_t loaded() const { return m_loaded; }
    int maxHands() const { return m_maxHands; }
    int frameCount() const { return m_frame; }
    const std::vector<HandSlot>& slots() const { return m_slots; }
    const std::set<int>& allowedGestures() const { return m_allowed; }
    // How often the detector ran (for tests and statistics).
    int detections() const { return m_detections; }

private:
    int BuildNet(const char* buf, int len, const std::string& keyRow, const std::string& entry,
                 const std::vector<std::string>& outputs, std::unique_ptr<brevalto::Thrustor>& net,
                 const char* openFails, const char* missing);
    void ResetSlot(HandSlot& slot, bool withTracker);
    std::unique_ptr<Alignment> NewTracker() const;
    void ShareNetworks();
    int PerHand(HandSlot& slot, const cv::Mat& image, const InputParameter& param, uint64_t request);
    void Lose(HandSlot& slot, size_t index);
    void Track(HandSlot& slot, size_t index, const cv::Mat& image, const InputParameter& param);

    std::unique_ptr<HandDetector> m_detector;
    std::unique_ptr<brevalto::Thrustor> m_boxNet, m_boxLightNet, m_gestureNet, m_kpNet, m_segNet, m_kp3dNet, m_lrNet,
        m_ringBackbone, m_ringRegressor;
    uint64_t m_loaded = 0;
    int m_maxHands = 1;
    int m_frame = -1;
    int m_nextId = 0;
    int m_detections = 0;
    int m_detectorSide = 352;
    bool m_hasRoi = false;
    float m_roi[4] = {0, 0, 0, 0};
    std::set<int> m_allowed;
    std::vector<HandSlot> m_slots;
    std::vector<cv::Rect> m_rects;
    cv::Mat m_origin, m_work, m_bgr, m_roiCrop;
    std::vector<cv::Rect2f> m_trackedBoxes, m_detBoxes;
    std::vector<float> m_detScores;
    std::vector<int> m_matches;
};

}  // namespace hand
}  // namespace vorpa
