#pragma once
// Leg distortion ("LegDistortionCommon"): stretches or compresses the range
// from the hips to the ankles of the first body along the body's axis.  The
// range is a weighted average over a window of frames (recent frames weigh
// more); drawing starts after six frames with a body and goes on for twelve
// frames after it is lost.  Frames it does not distort are drawn unchanged.
// Frame thread only.

#include <deque>
#include <string>

#include "effect/Features/BodyDistortion/BodyDistortionParams.h"
#include "effect/Features/BodyDistortion/BodyShaderFilter.h"
#include "render_core/core/Vec2.h"

struct algorithm_result_skeleton_st;

namespace VQE {

class LegDistortionFilter : public BodyShaderFilter, public BaseBodyDistortion {
public:
    static constexpr const char* TYPE_NAME = "LegDistortionCommon";

    LegDistortionFilter();
    ~LegDistortionFilter() override;

    const char* getClassName() const override { return "LegDistortionFilter"; }
    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }
    void active(bool value) override;
    void setInit() override;

    // Advances the state by one skeleton record (null: no record) and reports
    // whether the frame is distorted.
    bool update(const algorithm_result_skeleton_st* skeleton);

    float getScale() const { return m_scale; }
    float getUpperBound() const { return m_upper; }
    float getLowerBound() const { return m_lower; }
    float getStep() const { return m_step; }
    int getWindow() const { return m_window; }
    VRC::Vec2 getRangeWeightMean() const { return m_rangeMean; }
    int getOrient() const { return m_orient; }
    int getPresenceCounter() const { return m_presence; }
    bool lastDrawDistorted() const { return m_lastDistorted; }

private:
    void configure();
    void sendUniforms(bool distort);

    float m_scale = 1.0f;
    float m_upper = 1.09f;
    float m_lower = 1.0f;
    float m_step = 1.01f;
    VRC::Vec2 m_rangeMean{0.5f, 0.5f};
    std::deque<VRC::Vec2> m_ranges;
    std::deque<double> m_hips;
    std::deque<double> m_legs;
    int m_window = 30;
    int m_orient = 0;
    int m_presence = 0;  // survives resets
    bool m_lastDistorted = false;
    bool m_configured = false;
    std::string m_packageShader;  // package shader file, empty for the built-in one
};

}  // namespace VQE
