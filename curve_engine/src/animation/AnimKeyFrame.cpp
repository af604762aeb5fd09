#include "curve_engine/src/animation/AnimKeyFrame.h"

namespace CurveEngine {

float AnimKeyFrame::ease(float d) const {
    switch (accType) {
        case QUAD_IN: return d * d;
        case QUAD_OUT: return 2.0f * d - d * d;
        case QUAD_IN_OUT: {
            if (d < 0.5f) return 2.0f * d * d;
            const float g = 2.0f * d - 1.0f;
            return g - g * g / 2.0f + 0.5f;
        }
        case BOUNCE_OUT: {
            if (d < 0.36363637f) return 7.5625f * d * d;
            if (d < 0.72727275f) {
                const float t = d - 0.54545456f;
                return 7.5625f * t * t + 0.75f;
            }
            if (d < 0.90909094f) {
                const float t = d - 0.8181818f;
                return 7.5625f * t * t + 0.9375f;
            }
            const float t = d - 0.95454544f;
            return 7.5625f * t * t + 0.984375f;
        }
        case SINGLE_BOUNCE_OUT: {
            if (d < 0.6666667f) return 2.25f * d * d;
            const float t = d - 0.8333333f;
            return 4.5f * t * t + 0.875f;
        }
        case USER_FUNC: return userFunc ? userFunc(d) : d;
        default: return d;
    }
}

}  // namespace CurveEngine
