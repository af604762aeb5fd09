#pragma once
// Second pass of the big-mouth effect: cuts the mouth region out of the
// unprocessed camera frame ("src_texture"), scales it about the mouth
// centre and blends it over the chain's image through the soft mask the
// pick pass published under "mouth_0". Only the first face is drawn.
//
// The scale follows the configuration: fixed (3.5) without a trigger,
// otherwise between 1.8 (mouth in place) and 3.5 x intensity, driven by the
// trigger's animation or by how wide the mouth is open. Frames without a
// configuration, a face or a published mouth pass unchanged.
// Frame thread only.

#include <cstdint>
#include <memory>

#include "effect/Features/Base/VQEImageProcessFilter.h"

struct algorithm_result_face_st;

namespace VQE {

class AlgorithmSmoother;
class FTTriggerStatusV2;
struct vqe_filter_big_mouth_st;

class BigMouthEmplaceFilter : public VQEImageProcessFilter {
public:
    static constexpr const char* TYPE_NAME = "BigMouthEmplace";
    // Scale at which the cut-out shows the mouth at its own size: the cut is
    // the box scaled by this about its centre.
    static constexpr float kSourceScale = 1.8f;
    static constexpr float kMaxScale = 3.5f;

    BigMouthEmplaceFilter();
    ~BigMouthEmplaceFilter() override;

    const char* getClassName() const override { return "BigMouthEmplaceFilter"; }
    bool draw(VRC::CBundle& bundle) override;
    int32_t checkResExistOrLoaded() override { return 256; }
    void active(bool value) override;
    void initialize() override;
    // The package cannot change whether the chain copies the input here.
    void setParam(vqe_protocol_param_st* param) override;

    // Creates the trigger status and the landmark smoother when the
    // configuration has a trigger (once; part of initialize).
    void prepareTrigger();
    void handleAnimationRatio(algorithm_result_face_st* faces, const vqe_filter_big_mouth_st* config);
    // The smoothed mouth opening of the first face, in [0, 1].
    float mouthOpenRatio(const algorithm_result_face_st& faces);
    bool handleEmplace(const vqe_filter_big_mouth_st* config, VRC::CBundle& bundle);

    float getEmplaceScale() const { return m_emplaceScale; }
    FTTriggerStatusV2* getTriggerStatus() const { return m_triggerStatus.get(); }
    AlgorithmSmoother* getSmoother() const { return m_smoother.get(); }

    static const char* vertexShader();
    static const char* fragmentShader();

private:
    float m_emplaceScale = 1.0f;
    std::unique_ptr<AlgorithmSmoother> m_smoother;
    std::unique_ptr<FTTriggerStatusV2> m_triggerStatus;
    bool m_triggerPrepared = false;
    bool m_imageAdded = false;
    bool m_backgroundAdded = false;
    bool m_maskAdded = false;
    bool m_warnedNoSource = false;
};

}  // namespace VQE
