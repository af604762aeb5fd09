#pragma once
// Body box distortion ("BodyDistortionCommon"): narrows the torso inside a
// box around the shoulders and hips of the first body, with a softer rate
// for the band above it.  The narrowing fades in by x0.99 per frame while a
// torso is seen and back out by /0.995 when it is lost.  Frames it does not
// distort (no record, a turned frame, no frame size) are drawn unchanged.
// Frame thread only.

#include <deque>
#include <string>

#include "effect/Features/BodyDistortion/BodyDistortionParams.h"
#include "effect/Features/BodyDistortion/BodyShaderFilter.h"
#include "render_core/core/Vec2.h"

struct algorithm_result_skeleton_st;

namespace VQE {

class BodyDistortionFilter : public BodyShaderFilter, public BaseBodyDistortion {
public:
    static constexpr const char* TYPE_NAME = "BodyDistortionCommon";
    static constexpr int kHistoryLimit = 15;

    BodyDistortionFilter();
    ~BodyDistortionFilter() override;

    const char* getClassName() const override { return "BodyDistortionFilter"; }
    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }
    void active(bool value) override;
    void setInit() override;

    // Advances the tracking state by one skeleton record (null: no record)
    // and reports whether the frame is distorted.
    bool update(const algorithm_result_skeleton_st* skeleton);

    float getScale() const { return m_scale; }
    float getTarget() const { return m_target; }
    VRC::Vec2 getLeftTop() const { return m_leftTop; }
    VRC::Vec2 getRightBottom() const { return m_rightBottom; }
    float getHalfSize() const { return m_halfSize; }
    float getXstd() const { return m_xstd; }
    int getOrient() const { return m_orient; }
    // Whether the last draw distorted the frame (false: drawn unchanged).
    bool lastDrawDistorted() const { return m_lastDistorted; }

private:
    void configure();
    void sendUniforms(bool distort);

    float m_scale = 1.0f;
    float m_upper = 1.0f;
    float m_target = 0.8f;
    float m_decay = 0.99f;
    std::deque<VRC::Vec2> m_history;
    int m_orient = 0;
    float m_prob = 0.5f;
    float m_headRate = 0.33333f;
    VRC::Vec2 m_leftTop{0.25f, 0.25f};
    VRC::Vec2 m_rightBottom{0.75f, 0.75f};
    float m_halfSize = 192.0f;
    float m_xstd = 192.0f / 1280.0f;
    bool m_lastDistorted = false;
    bool m_configured = false;
    std::string m_packageShader;  // package shader file, empty for the built-in one
};

}  // namespace VQE
