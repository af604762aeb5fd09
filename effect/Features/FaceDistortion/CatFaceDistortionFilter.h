#pragma once
// The keypoint distortion on detected cat faces ("FaceDistortionCat"): the
// items name landmarks of the 82-point cat layout, whose eye centres (80 and
// 81) give the unit length.  No transition intensity.

#include "effect/Features/FaceDistortion/FaceDistortionMeshFilter.h"

namespace VQE {

class CatFaceDistortionFilter : public FaceDistortionMeshFilter {
public:
    static constexpr const char* TYPE_NAME = "FaceDistortionCat";

    CatFaceDistortionFilter();

    const char* getClassName() const override { return "CatFaceDistortionFilter"; }

protected:
    bool collectFaces(VRC::CBundle& bundle, std::vector<MeshFace>& faces, std::vector<VRC::Vec2>& storage) override;
    float unitLength(const MeshFace& face, float W) const override;
    float centreYFactor(float W, float H) const override { return H / W; }
    vqe_face_part partOf(int32_t landmark) const override { return getCatFacePart(landmark); }
};

}  // namespace VQE
