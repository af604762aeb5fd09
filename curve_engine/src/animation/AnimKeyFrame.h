#pragma once
// One key of a 2D animation: a time, a small value vector and the easing
// used from this key to the next.

#include <functional>
#include <vector>

namespace CurveEngine {

struct AnimKeyFrame {
    enum ACCELERATE_TYPE : int {
        LINEAR = 0,
        QUAD_IN = 1,
        QUAD_OUT = 2,
        QUAD_IN_OUT = 3,
        BOUNCE_OUT = 4,
        SINGLE_BOUNCE_OUT = 5,
        USER_FUNC = 6,
    };

    float time = 0.0f;
    std::vector<float> values;
    int accType = LINEAR;
    std::function<float(float)> userFunc = [](float d) { return d; };

    bool operator<(const AnimKeyFrame& o) const { return time < o.time; }
    // The eased progress for d in [0, 1] (unknown types ease linearly).
    float ease(float d) const;
};

}  // namespace CurveEngine
