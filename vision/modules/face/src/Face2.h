#pragma once
// The object behind a face handle: per video frame it decides whether to
// run the box detector, turns new boxes into tracked faces, follows each
// tracked face by alignment alone, smooths landmarks and pose, and removes
// duplicates; still images are detected and aligned in one call.  Up to ten
// face slots, each with its own alignment stage; one predictor container
// (with this handle's mean faces) shared by them.  One thread at a time.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/modules/face/src/FaceAlignTypes.h"
#include "vision/modules/face/src/FaceImage.h"

namespace vorpa {
namespace package {
class ModelPackage;
}
namespace face {
class IndianHeadRollDetectHandler;
}
namespace face2 {
class PredictorContainer;
namespace align {
class AlignAlgo;
}
namespace detect {
class FaceDetector;
class ImageFaceDetector;
class SlowImageFaceDetector;
}

// The "mean" entry's weight: the six tables in order, then the end marker.
// -5 for a short entry or another marker.
int ParseMeanFaceEntry(const std::string& weight, align::Landmark& out);
constexpr int32_t kMeanFaceEndMarker = 20200915;

class Face2 {
public:
    Face2();
    ~Face2();
    Face2(const Face2&) = delete;
    Face2& operator=(const Face2&) = delete;

    int Init(uint64_t flags, package::ModelPackage& package);
    int InitExtraModel(uint64_t flags, const std::string& key, const char* buffer, unsigned length);
    int InitExtraFastModel(const std::string& key, const char* buffer, unsigned length);
    int DoTracking(const unsigned char* image, const InputParameter& param);
    int DoImageDetect(const unsigned char* image, const InputParameter& param, bool slow, bool boxes_only);
    int SetParam(int kind, float value);
    void Release();

    // Per-slot results, read by the C interface.
    struct Slot {
        bool active = false;
        bool part_face = false;
        cv::Rect2f box;
        std::vector<cv::Point2f> landmarks;
        std::vector<bool> visibility;
        std::array<float, 3> pose{};  // yaw, roll, pitch
        int id = -1;
        int pending_id = -1;
        unsigned tracking_count = 0;
        float score = 0, occlusion = 0;
        std::vector<bool> actions;
        bool head_roll = false;
        face::MaskEntry masks[3];
    };
    int maxFaces() const { return m_max_faces; }
    const Slot& slot(int i) const { return m_slots[i]; }
    uint64_t creationFlags() const { return m_creation_flags; }
    bool extraReady() const { return m_extra_ready; }
    int64_t frameCounter() const { return m_counter; }
    // How many detection passes ran (for schedules).
    int detectionRuns() const { return m_detection_runs; }
    PredictorContainer* container() const { return m_container.get(); }

private:
    bool Ready() const { return m_inited && m_detectors_ready; }
    int NewStage(std::unique_ptr<align::AlignAlgo>& out);
    bool WrapFrame(const unsigned char* data, const InputParameter& param, cv::Mat& out) const;
    bool Upright(const cv::Mat& frame, const InputParameter& param);
    void PureTracking(const cv::Mat& image, const InputParameter& param, bool reset);
    // The tracking form on one slot, completing the slot; false when lost.
    bool TrackSlot(int s, const cv::Mat& image, const InputParameter& param, bool reset, bool smooth);
    void InitSmoothing(int s, const std::vector<cv::Point2f>& landmarks, const InputParameter& param, bool zeroPose);
    void PureDetect(const cv::Mat& image, const InputParameter& param, bool tracking, bool refine);
    void FilterDup();
    int Resize(int n);

    uint64_t m_creation_flags = 0, m_extra_flags = 0, m_prev_config = 0;
    bool m_inited = false, m_detectors_ready = false, m_extra_ready = false;
    std::unique_ptr<detect::FaceDetector> m_video;
    std::unique_ptr<detect::ImageFaceDetector> m_image;
    std::unique_ptr<detect::SlowImageFaceDetector> m_slow;
    std::unique_ptr<PredictorContainer> m_container;
    int m_size = 120;
    int m_max_faces = 5;
    std::vector<Slot> m_slots;
    std::vector<std::unique_ptr<align::AlignAlgo>> m_stages;
    std::vector<std::unique_ptr<face::IndianHeadRollDetectHandler>> m_rolls;
    int64_t m_counter = -1;
    int m_last_id = -1;
    int m_no_face_streak = 0;
    // Size of the last frame tracked: faces are held in its coordinates.
    int m_frame_width = 0, m_frame_height = 0;
    int m_interval = 24;
    float m_contour = 10, m_inner = 10, m_extra = 1.5f, m_iris = 1.0f;
    float m_inner_now = 10;
    bool m_user_smoothing = false, m_affine = false;
    int m_face_mask_off = 0;
    int m_detection_runs = 0;
    cv::Mat m_bgr, m_upright;
    std::vector<cv::Rect2f> m_boxes;
    std::vector<float> m_scores;
    // Detection-frame work lists, kept between frames.
    std::vector<bool> m_taken;
    std::vector<cv::Rect_<float>> m_active_boxes, m_turned_boxes;
    std::vector<int> m_matches;
    face::AlignmentOutput m_out;
    std::vector<cv::Point2f> m_cl, m_il, m_el, m_co, m_io, m_eo, m_irl, m_iro, m_points;
    std::vector<bool> m_vis;
    std::vector<cv::Point2f> m_scratch, m_base_points;
    ImgRotate m_rotate;
    std::vector<float> m_pose, m_pose_out;
};

// Removes overlapping faces (IoU above 0.2: the larger ID goes) and small
// faces well inside another face's box.
void FilterDuplicateFaces(std::vector<Face2::Slot>& slots);

}  // namespace face2
}  // namespace vorpa
