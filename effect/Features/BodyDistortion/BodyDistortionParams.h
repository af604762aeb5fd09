#pragma once
// Records of the body distortion feature: one distortion item, the protocol
// record of the three body filters, the whole-body slimming strengths, and
// the small interface the feature asks its filter through.

#include <string>
#include <vector>

#include "effect/base/ProtocolParams.h"

namespace VQE {

struct vqe_body_distortion_item_st {
    float scale = 0.0f;                     // strength; required in the file
    std::string fragmentShader = "default"; // "default" or the resolved shader file
    int count = 10;                         // leg averaging window / body hold count
    float prob = 0.5f;                      // minimum similarity the body box needs to move
    float head_rate = 0.33333f;             // share of the body box that counts as head

    void clear() { *this = vqe_body_distortion_item_st(); }
};

struct vqe_filter_body_distortion_st : vqe_base_filter_st {
    std::vector<vqe_body_distortion_item_st> items;

    vqe_filter_body_distortion_st() { filterType = "LegDistortionCommon"; }
};

// Strengths of the whole-body slimming filter.  A step factor of 0.001 makes
// the next frame jump to a new strength; the decays fade strengths out when
// the body is lost.
struct beautify_of_body_st {
    float body_head = 0.0f;
    float small_head = 0.0f;
    float body_stretch_leg = 0.0f;
    float stretch_leg = 0.0f;
    float slim_leg = 0.0f;
    float slim_waist = 0.0f;
    float slim_breast = 0.0f;
    float slim_hip = 0.0f;
    float slim_arm = 0.0f;
    float slim_shoulder = 0.0f;
    float all_slim_body = 0.0f;
    float stretch_hip = 0.0f;
    float body_stretch_leg_waist = 0.0f;
    float stretch_leg_waist = 0.0f;

    float step_all_slim_body = 0.995f;
    float step_head = 0.995f;
    float step_stretch_leg = 0.995f;
    float step_slim_leg = 0.995f;
    float step_waist = 0.995f;
    float step_breast = 0.995f;
    float step_hip = 0.995f;
    float step_arm = 0.995f;
    float step_shoulder = 0.995f;
    float step_stretch_hip = 0.995f;
    float step_stretch_leg_waist = 0.995f;

    bool tolv_ane = false;

    float decay_slim_leg = 0.9975f;
    float decay_stretch_leg = 0.998f;
    float decay_head = 0.9967f;
    float decay_waist = 0.9975f;
    float decay_all_slim_body = 0.9975f;
    float decay_hip = 0.9975f;
    float decay_stretch_hip = 0.9975f;
    float decay_stretch_leg_waist = 0.9975f;
    float decay_breast = 0.9975f;
    float decay_arm1 = 0.9975f;
    float decay_arm2 = 0.9975f;
    float decay_shoulder = 0.9975f;
};

// Step factor that makes the next frame take a new strength at once.
constexpr float kBodyStepJump = 0.001f;

// Writes a named strength into the record and resets its step factor.
// Unknown names change nothing.
void applyBodyIntensity(beautify_of_body_st& body, const std::string& name, float value);

// Second base of the body filters.
class BaseBodyDistortion {
public:
    virtual ~BaseBodyDistortion() = default;
    virtual int getDetected() { return 0; }
    virtual int getDetectedArea() { return 0; }
    virtual int getCount() { return 0; }
    // Forgets the tracking state.
    virtual void setInit() = 0;
    // The strengths of a whole-body slimming filter; null for the others.
    virtual beautify_of_body_st* getBeatifyBodyParam() { return nullptr; }
};

}  // namespace VQE
