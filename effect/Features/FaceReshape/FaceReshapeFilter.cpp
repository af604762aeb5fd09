#include "effect/Features/FaceReshape/FaceReshapeFilter.h"

#include <algorithm>
#include <string>

#include "effect/Features/FaceDistortion/FaceDistortionShaders.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Vec2.h"

namespace VQE {

const int FaceReshapeFilter::kLandmarks[kSlotsPerFace] = {5, 16, 27, 46, 74, 77, 84, 90, 10, 22, 13, 19};

FaceReshapeFilter::FaceReshapeFilter() : FaceQuadWarpFilter(face_distortion_shaders::kReshapeFragment) {
    m_className = "FaceReshapeFilter";
    setTag(TYPE_NAME);
}

void FaceReshapeFilter::setLocations(const algorithm_result_face_st& faces, int W, int H) {
    const int n = std::min(faces.face_info.face_count, 2);
    for (int f = 0; f < 2; ++f)
        for (int j = 0; j < kSlotsPerFace; ++j) {
            // A slot without a face this frame is emptied, so an earlier
            // frame's face is not warped again.
            VRC::Vec2 location(0.f, 0.f);
            if (f < n) {
                const AIPoint& p = faces.face_info.base_infos[f].points_array[kLandmarks[j]];
                location = VRC::Vec2(p.x / static_cast<float>(W), p.y / static_cast<float>(H));
            }
            setPoint(location, "location" + std::to_string(kSlotsPerFace * f + j));
        }
}

}  // namespace VQE
