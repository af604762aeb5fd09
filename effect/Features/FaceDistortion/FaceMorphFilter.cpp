#include "effect/Features/FaceDistortion/FaceMorphFilter.h"

#include <string>

#include "effect/Features/FaceDistortion/FaceDistortionShaders.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Vec2.h"

namespace VQE {

const int FaceMorphFilter::kLandmarks[kLocations] = {98, 102, 16, 46, 74, 77, 43, 82, 83,
                                                     84, 90,  6,  26, 8,  24, 11, 21, 45};

FaceMorphFilter::FaceMorphFilter() : FaceQuadWarpFilter(face_distortion_shaders::kMorphFragment) {
    m_className = "FaceMorphFilter";
    setTag(TYPE_NAME);
}

void FaceMorphFilter::setLocations(const algorithm_result_face_st& faces, int W, int H) {
    const AIFaceInfoBase& face = faces.face_info.base_infos[0];
    for (int i = 0; i < kLocations; ++i) {
        const AIPoint& p = face.points_array[kLandmarks[i]];
        setPoint(VRC::Vec2(p.x / static_cast<float>(W), p.y / static_cast<float>(H)), "location" + std::to_string(i));
    }
}

}  // namespace VQE
