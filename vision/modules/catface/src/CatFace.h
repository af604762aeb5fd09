#pragma once
// The cat face pipeline behind one handle: a fixed number of face slots, a
// box detector on some frames, an initialising landmark network per new box
// and a tracking landmark network per followed slot on every frame, with
// smoothing, duplicate removal, pose and expression flags.  A face is
// reported from its third followed frame.  One thread at a time.

#include <cstdint>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/api/CatFaceApi.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/catface/src/Alignment.h"
#include "vision/modules/catface/src/Detection.h"

namespace brevalto {
class Thrustor;
}

namespace vorpa {
namespace catface {

class CatFace {
public:
    // What one slot holds between frames.
    struct Slot {
        cv::Rect_<float> box;
        float score = 0.0f;
        float pose[3] = {0, 0, 0};
        int tracking_count = 0;
        int id = -1;
        int reported_id = -1;
        bool mouth_open = false;
        bool left_eye_open = false;
        bool right_eye_open = false;
    };

    static constexpr int kDetectInterval = 30;

    // max_faces already clamped to 1..10.
    explicit CatFace(int max_faces);
    ~CatFace();
    CatFace(const CatFace&) = delete;
    CatFace& operator=(const CatFace&) = delete;

    // 0; -5 unreadable package or a model without its parts; -1 a network
    // or slot that cannot be set up.
    int init_from_buf(const char* buf, unsigned int len);
    // One frame; param.orientation is the quarter turn.
    void Tracking(const unsigned char* image, const InputParameter& param);
    void filter_dup();
    void release();
    // Writes the reportable slots; 0.
    int Report(AICatFaceResult& result) const;

    bool ready() const { return m_ready; }
    int maxFaces() const { return m_max; }
    int64_t frameCounter() const { return m_frame; }

    // The per-slot state, for inspection.
    std::vector<Slot>& slots() { return m_slots; }
    std::vector<bool>& tracked() { return m_tracked; }
    std::vector<std::vector<float>>& landmarks() { return m_landmarks; }
    Detection& detector() { return m_detector; }
    Alignment& alignment(int slot) { return *m_align[static_cast<size_t>(slot)]; }
    brevalto::Thrustor* net30() { return m_net30.get(); }
    brevalto::Thrustor* net360() { return m_net360.get(); }
    const cv::Mat& workImage() const { return m_work; }

private:
    bool InitSlot(int k, const cv::Rect_<float>& box, int degrees, const InputParameter& param);
    void TrackSlots(const cv::Mat& frame, const InputParameter& param, std::vector<cv::Rect_<float>>* kept);
    void StoreSlot(int k, const std::vector<cv::Point2f>& points);
    void UpdateMeasures();

    const int m_max;
    Detection m_detector;
    std::unique_ptr<brevalto::Thrustor> m_net30;
    std::unique_ptr<brevalto::Thrustor> m_net360;
    std::vector<std::unique_ptr<Alignment>> m_align;
    std::vector<bool> m_tracked;
    std::vector<Slot> m_slots;
    std::vector<std::vector<float>> m_landmarks;
    int64_t m_frame = 0;
    bool m_detect = false;
    int m_last_id = -1;
    cv::Mat m_work;
    std::vector<cv::Rect_<float>> m_boxes;
    std::vector<float> m_confidences;
    bool m_ready = false;
};

}  // namespace catface
}  // namespace vorpa
