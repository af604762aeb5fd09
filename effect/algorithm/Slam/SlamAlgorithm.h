#pragma once
// Common base of the camera-tracking wrappers.  It owns the AR records (read
// and write slot), publishes the read one under "ar_pose_handle" with the
// model's screen position under "ar_model_position", and remembers the plane
// of the last published record: the next task starts from it.  By itself it
// makes no task.

#include <string>

#include "effect/api/vqe_slam_types.h"
#include "effect/effect_framework/algorithm/AlgorithmBase.h"
#include "effect/effect_framework/algorithm/AlgorithmResultAR.h"
#include "render_core/core/Vec2.h"

namespace VQE {

class SlamAlgorithm : public AlgorithmBase {
public:
    // How long a release waits for the queued task before leaving it what
    // the task still uses (the tracker, the host camera).
    static constexpr int kTaskDeadlineMs = 1000;
    SlamAlgorithm();
    ~SlamAlgorithm() override;
    const char* getClassName() const override { return "SlamAlgorithm"; }

    int init(ResourceFinder* finder) override;
    void release() override {}
    void dealMessage(AlgorithmMessage&) override {}
    int enableAlgorithm(VqeRequirement requirement) override;
    AlgorithmTask* generateTask(const uint8_t*, int32_t, int32_t, int32_t, VRC::CBundle&, double, float,
                                float) override {
        return nullptr;
    }
    void SetResult(VRC::CBundle& bundle) override;
    using AlgorithmBase::SetResult;
    std::unique_ptr<algorithm_internal_result_st> copyResultBuffer() override;
    const std::string getHandleKey() override { return "ar_pose_handle"; }
    int getAdditionalResources(const char* const*& list) override {
        list = nullptr;
        return 0;
    }

    virtual void resetState();

    // Test and diagnostic access.
    const vqe_plane& lastPlane() const { return m_lastPlane; }
    int32_t lastPlaneType() const { return m_lastPlaneType; }
    bool planeDetected() const { return m_planeDetected; }
    const VRC::Vec2& modelScreenPosition() const { return m_modelScreenPosition; }
    vqe_AR_effect_data_st* record(int slot) const;

protected:
    VRC::Vec2 m_modelScreenPosition{0.5f, 0.5f};
    vqe_plane m_lastPlane{};
    int32_t m_lastPlaneType = VQE_PLANE_TYPE_NONE;
    bool m_planeDetected = false;
    ResourceFinder* m_finder = nullptr;
};

}  // namespace VQE
