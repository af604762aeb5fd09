#pragma once
// One face detection run: the face module on the frame image, the faces
// rescaled to frame coordinates, occlusion, optional mouth, teeth and face
// masks, and a notification event without the faces that are mostly hidden.

#include <cstdint>
#include <memory>

#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmTask.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "vision/api/FaceTypes.h"

namespace VQE {

class FaceDetectTaskZV : public AlgorithmTask {
public:
    // Configuration bits of the face module.
    static constexpr uint64_t kBaseConfig = 0x3F;
    static constexpr uint64_t kMaskConfig = 0x100;
    static constexpr uint64_t kMouthTeethConfig = 0x200;
    static constexpr uint64_t kFaceMaskConfig = 0x400;
    static constexpr uint64_t kFastConfig = 0x300000;
    // Faces at least this likely to be occluded are left out of the event.
    static constexpr float kOcclusionLimit = 0.8f;
    static constexpr int32_t kMaxMaskSize = 256;

    FaceDetectTaskZV() = default;
    FaceDetectTaskZV(const uint8_t* data, int32_t width, int32_t height, int32_t rotation, double timestamp)
        : AlgorithmTask(data, width, height, rotation, timestamp) {}

    int getId() override { return 1; }
    void doExecute() override;

    void setImage(const uint8_t* data, int32_t width, int32_t height, int32_t rotation, double timestamp);
    void setDetector(void* detector) { m_detector = detector; }
    void setDectectConfig(uint64_t config) { m_config = config | kBaseConfig; }
    uint64_t detectConfig() const { return m_config; }
    void setFaceDetectionMode(bool fast) { m_fast = fast; }
    void setMouthMaskInfoPtr(std::shared_ptr<algorithm_result_mouth_mask_info_st> info) { m_mouth = std::move(info); }
    void setTeethMaskInfoPtr(std::shared_ptr<algorithm_result_teeth_mask_info_st> info) { m_teeth = std::move(info); }
    void setFaceMaskInfoPtr(std::shared_ptr<algorithm_result_face_mask_info_st> info) { m_face = std::move(info); }
    bool hasFace() const { return m_hasFace; }

private:
    void readMasks(algorithm_result_face_st& record, int32_t n);
    void rescale(algorithm_result_face_st& record, int32_t n) const;
    void postEvent(const algorithm_result_face_st& record, int32_t n);

    void* m_detector = nullptr;
    // The module's answer and the event each hold whole face records (tens of
    // kilobytes).  They live with the task, not on the stack: the task runs on
    // the algorithm worker, whose small stack the face module needs as well.
    vision::AIFaceInfo m_raw{};
    vision::AIFaceInfo m_previous{};
    bool m_hasFace = false;
    uint64_t m_config = kBaseConfig;
    bool m_fast = false;
    std::shared_ptr<algorithm_result_mouth_mask_info_st> m_mouth;
    std::shared_ptr<algorithm_result_teeth_mask_info_st> m_teeth;
    std::shared_ptr<algorithm_result_face_mask_info_st> m_face;
    std::unique_ptr<VQS::NtfEvent<algorithm_result_face_st>> m_event;
};

}  // namespace VQE
