#include "effect/Features/FaceDistortion/FaceDistortionFilter.h"

#include <algorithm>

#include "effect/Features/FaceDistortion/CatFaceDistortionFilter.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "render_core/core/CBundle.h"

namespace VQE {

vqe_face_part getFacePart(int32_t p) {
    if (p >= 0 && p <= 9) return VQE_FACE_PART_LEFT_CHEEK;
    if (p >= 10 && p <= 23) return VQE_FACE_PART_JAW;
    if (p >= 24 && p <= 32) return VQE_FACE_PART_RIGHT_CHEEK;
    if ((p >= 33 && p <= 37) || (p >= 64 && p <= 67)) return VQE_FACE_PART_LEFT_BROW;
    if ((p >= 38 && p <= 42) || (p >= 68 && p <= 71)) return VQE_FACE_PART_RIGHT_BROW;
    if ((p >= 43 && p <= 51) || p == 80 || p == 81) return VQE_FACE_PART_NOSE;
    if ((p >= 52 && p <= 57) || (p >= 72 && p <= 74) || p == 104) return VQE_FACE_PART_LEFT_EYE;
    if ((p >= 58 && p <= 63) || (p >= 75 && p <= 77) || p == 105) return VQE_FACE_PART_RIGHT_EYE;
    if (p >= 84 && p <= 103) return VQE_FACE_PART_MOUTH;
    return VQE_FACE_PART_OTHER;
}

vqe_face_part getCatFacePart(int32_t p) {
    if (p >= 0 && p <= 6) return VQE_FACE_PART_LEFT_CHEEK;
    if (p >= 7 && p <= 9) return VQE_FACE_PART_JAW;
    if (p >= 10 && p <= 16) return VQE_FACE_PART_RIGHT_CHEEK;
    if ((p >= 64 && p <= 71) || p == 80) return VQE_FACE_PART_LEFT_EYE;
    if ((p >= 72 && p <= 79) || p == 81) return VQE_FACE_PART_RIGHT_EYE;
    return VQE_FACE_PART_OTHER;
}

// ---- human faces ---------------------------------------------------------------

FaceDistortionFilter::FaceDistortionFilter() {
    m_className = "FaceDistortionFilter";
    setTag(TYPE_NAME);
}

void FaceDistortionFilter::takeRecord(const vqe_filter_face_distortion_st* record) {
    if (record && !m_transitionSet) m_transitionIntensity = record->intensityInitialValue;
}

bool FaceDistortionFilter::collectFaces(VRC::CBundle& bundle, std::vector<MeshFace>& faces,
                                        std::vector<VRC::Vec2>& storage) {
    const auto* result = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    if (!result) return false;
    const int n = std::max(0, std::min<int>(result->face_info.face_count, algorithm_result_face_st::kMaxFaces));
    constexpr int kPoints = 106;
    storage.assign(static_cast<size_t>(n * kPoints), VRC::Vec2());
    for (int f = 0; f < n; ++f) {
        const AIFaceInfoBase& info = result->face_info.base_infos[f];
        VRC::Vec2* points = &storage[static_cast<size_t>(f * kPoints)];
        for (int i = 0; i < kPoints; ++i) points[i] = VRC::Vec2(info.points_array[i].x, info.points_array[i].y);
        MeshFace face;
        face.points = points;
        face.pointCount = kPoints;
        face.rollDegrees = info.roll;
        face.actions = info.action;
        faces.push_back(face);
    }
    return true;
}

float FaceDistortionFilter::unitLength(const MeshFace& face, float W) const {
    return face.points[104].distance(face.points[105]) * 0.4f * 0.5f / W;
}

float FaceDistortionFilter::centreYFactor(float W, float H) const {
    // (16/9)^2 / (H / W): the same as H / W on a 9:16 portrait frame.
    const float wide = 1.7777778f;
    return wide * wide / (H / W);
}

// ---- cat faces ---------------------------------------------------------------------

CatFaceDistortionFilter::CatFaceDistortionFilter() {
    m_className = "CatFaceDistortionFilter";
    setTag(TYPE_NAME);
}

bool CatFaceDistortionFilter::collectFaces(VRC::CBundle& bundle, std::vector<MeshFace>& faces,
                                           std::vector<VRC::Vec2>&) {
    const auto* result = static_cast<const algorithm_result_cat_face_st*>(bundle.GetHandle("catfacedetect"));
    if (!result) return false;
    const int n = std::max(0, std::min<int>(result->face_count, algorithm_result_cat_face_st::kMaxFaces));
    for (int f = 0; f < n; ++f) {
        const vqe_cat_face_st& cat = result->faces[f];
        MeshFace face;
        face.points = cat.points_array;
        face.pointCount = 82;
        face.rollDegrees = cat.extra[1];
        face.actions = cat.action;
        faces.push_back(face);
    }
    return true;
}

float CatFaceDistortionFilter::unitLength(const MeshFace& face, float W) const {
    return face.points[80].distance(face.points[81]) * 0.4f * 0.5f / W;
}

}  // namespace VQE
