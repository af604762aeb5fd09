#pragma once
// The pet face pipeline behind one handle: the cat face design with a
// single-shot detector, a classifying initialising network, one tracking
// network per kind, a transform refitted every frame, a configuration word
// choosing the kinds to follow, a still-image mode and a detection-only
// call.  One thread at a time.

#include <cstdint>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/api/PetFaceApi.h"
#include "vision/modules/petface/src/Alignment.h"
#include "vision/modules/petface/src/PetDetect.h"

namespace brevalto {
class Thrustor;
}

namespace vorpa {
namespace petface {

class PetFace {
public:
    struct Slot {
        cv::Rect_<float> box;
        float score = 0.0f;
        int tracking_count = 0;
        int kind = 0;  // 0 cat, 1 dog
        int id = -1;
        int reported_id = -1;
        bool mouth_open = false;
        bool left_eye_open = false;
        bool right_eye_open = false;
    };

    static constexpr int kDetectInterval = 15;
    static constexpr uint64_t kFollowCats = 1;
    static constexpr uint64_t kFollowDogs = 2;
    static constexpr uint64_t kStillImage = 8;

    PetFace(int max_faces, int64_t config);
    ~PetFace();
    PetFace(const PetFace&) = delete;
    PetFace& operator=(const PetFace&) = delete;

    // 0; -3 null buffer; -5 unreadable package or a model without its parts;
    // -1 a network or slot that cannot be set up.
    int init(const char* buf, unsigned int len);
    void Tracking(const unsigned char* image, const InputParameter& frame);
    void Detect(const unsigned char* image, const InputParameter& frame);
    void filter_dup();
    void reset();
    void release();
    // The reportable slots with pose and roll; 0.
    int Report(AIPetFaceResult& result, int orientation) const;
    // Box and score of every tracked slot, nothing else.
    int ReportDetections(AIPetFaceResult& result) const;

    bool stillMode() const { return m_still; }
    void setStillMode(bool on) { m_still = on; }
    int maxFaces() const { return m_max; }

    std::vector<Slot>& slots() { return m_slots; }
    std::vector<bool>& tracked() { return m_tracked; }
    std::vector<std::vector<float>>& landmarks() { return m_landmarks; }
    Alignment& alignment(int slot) { return *m_align[static_cast<size_t>(slot)]; }
    PetDetect& detector() { return *m_detector; }
    brevalto::Thrustor* net(int which) { return which == 0 ? m_pet.get() : which == 1 ? m_cat.get() : m_dog.get(); }

private:
    bool InitSlot(int k, const cv::Rect_<float>& box, const InputParameter& frame);
    void TrackSlots(const cv::Mat& image, const InputParameter& frame, bool detect_frame,
                    std::vector<cv::Rect_<float>>* kept);
    bool DetectBoxes(const cv::Mat& image, const InputParameter& frame);

    const int m_max;
    const uint64_t m_config;
    std::unique_ptr<PetDetect> m_detector;
    std::unique_ptr<brevalto::Thrustor> m_pet, m_cat, m_dog;
    std::vector<std::unique_ptr<Alignment>> m_align;
    std::vector<bool> m_tracked;
    std::vector<Slot> m_slots;
    std::vector<std::vector<float>> m_landmarks;
    int64_t m_frame = 0;
    bool m_detect = false;
    int m_last_id = -1;
    bool m_still = false;
    cv::Mat m_work;
    std::vector<cv::Rect_<float>> m_boxes;
    std::vector<float> m_scores;
};

}  // namespace petface
}  // namespace vorpa
