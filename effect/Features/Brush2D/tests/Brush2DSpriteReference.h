#pragma once
// A CPU reference of a colour stroke as the brush draws it: soft point
// sprites of every sample, kept by their maximum alpha.

#include <algorithm>
#include <cmath>
#include <vector>

#include "effect/Features/Brush2D/model/Brush2DParameters.h"
#include "effect/Features/Brush2D/model/Brush2DStroke.h"

namespace brush2d_test {

inline float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// RGBA of a w x h canvas, rows from the bottom; `nearRim` marks the pixels on
// a sprite's rim, where a zero-alpha fragment may or may not write colour.
inline std::vector<unsigned char> spriteReference(const VQE::Brush2DStroke& s, unsigned w, unsigned h,
                                                   std::vector<bool>& nearRim) {
    const VQE::Brush2DParametersSt& p = s.getParameters();
    const float size = p.strokeSize, ptSize = size + 1.0f, edge = 0.5f - p.featherSize / size;
    std::vector<float> alpha(w * h, 0.0f);
    std::vector<bool> covered(w * h, false);
    nearRim.assign(w * h, false);
    for (int i = 0; i < s.sampleCount(); ++i) {
        const float cx = (s.positions()[i].x + 1) / 2 * w, cy = (s.positions()[i].y + 1) / 2 * h;
        const float sprite = s.sizes()[i] * ptSize;
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / sprite;
                if (std::fabs(d - 0.5f) < 0.02f) nearRim[y * w + x] = true;
                if (d > 0.5f) continue;
                covered[y * w + x] = true;
                alpha[y * w + x] = std::max(alpha[y * w + x], p.colour.w * (1 - smoothstep(edge, 0.5f, d)));
            }
    }
    std::vector<unsigned char> out(w * h * 4, 0);
    for (unsigned i = 0; i < w * h; ++i) {
        if (!covered[i]) continue;
        out[i * 4 + 0] = static_cast<unsigned char>(std::lround(p.colour.x * 255));
        out[i * 4 + 1] = static_cast<unsigned char>(std::lround(p.colour.y * 255));
        out[i * 4 + 2] = static_cast<unsigned char>(std::lround(p.colour.z * 255));
        out[i * 4 + 3] = static_cast<unsigned char>(std::lround(alpha[i] * 255));
    }
    return out;
}

}  // namespace brush2d_test
