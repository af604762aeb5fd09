#include "effect/Features/BodyDistortion/BodyDistortionParams.h"

namespace VQE {

void applyBodyIntensity(beautify_of_body_st& body, const std::string& name, float value) {
    struct Row {
        const char* name;
        float beautify_of_body_st::*intensity;
        float beautify_of_body_st::*step;
    };
    // Pairs of names share one step factor (both head names, both stretch-leg names, both waist-stretch names).
    static const Row kRows[] = {
        {"All_SLIM_BODY", &beautify_of_body_st::all_slim_body, &beautify_of_body_st::step_all_slim_body},
        {"SMALL_HEAD", &beautify_of_body_st::small_head, &beautify_of_body_st::step_head},
        {"STRETCH_LEG", &beautify_of_body_st::stretch_leg, &beautify_of_body_st::step_stretch_leg},
        {"SLIM_LEG", &beautify_of_body_st::slim_leg, &beautify_of_body_st::step_slim_leg},
        {"SLIM_WAIST", &beautify_of_body_st::slim_waist, &beautify_of_body_st::step_waist},
        {"SLIM_BREAST", &beautify_of_body_st::slim_breast, &beautify_of_body_st::step_breast},
        {"SLIM_HIP", &beautify_of_body_st::slim_hip, &beautify_of_body_st::step_hip},
        {"SLIM_ARM", &beautify_of_body_st::slim_arm, &beautify_of_body_st::step_arm},
        {"SLIM_SHO", &beautify_of_body_st::slim_shoulder, &beautify_of_body_st::step_shoulder},
        {"BODY_HEAD", &beautify_of_body_st::body_head, &beautify_of_body_st::step_head},
        {"BODY_STRETCH_LEG", &beautify_of_body_st::body_stretch_leg, &beautify_of_body_st::step_stretch_leg},
        {"BODY_STRETCH_LEG_WAIST", &beautify_of_body_st::body_stretch_leg_waist,
         &beautify_of_body_st::step_stretch_leg_waist},
        {"STRETCH_LEG_WAIST", &beautify_of_body_st::stretch_leg_waist, &beautify_of_body_st::step_stretch_leg_waist},
        {"STRETCH_HIP", &beautify_of_body_st::stretch_hip, &beautify_of_body_st::step_stretch_hip},
    };
    for (const Row& row : kRows) {
        if (name == row.name) {
            body.*row.intensity = value;
            body.*row.step = kBodyStepJump;
            return;
        }
    }
    if (name == "TOLV_ANE") body.tolv_ane = value > 0.5f;
}

}  // namespace VQE
