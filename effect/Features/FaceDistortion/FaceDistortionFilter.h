#pragma once
// The keypoint distortion on detected human faces ("FaceDistortionCommon"),
// also the filter of the built-in reshape's second type.  The unit length of
// a face is 0.2 of its eye-centre distance (landmarks 104 and 105); the
// package's initial intensity becomes the transition intensity that scales
// every item ("FaceDistortionAll").

#include "effect/Features/FaceDistortion/FaceDistortionFilterInterface.h"
#include "effect/Features/FaceDistortion/FaceDistortionMeshFilter.h"

namespace VQE {

class FaceDistortionFilter : public FaceDistortionMeshFilter, public FaceDistortionFilterInterface {
public:
    static constexpr const char* TYPE_NAME = "FaceDistortionCommon";

    FaceDistortionFilter();

    const char* getClassName() const override { return "FaceDistortionFilter"; }

    using FaceDistortionMeshFilter::setIntensity;
    void setIntensity(float eye, float cheek) override { FaceDistortionMeshFilter::setIntensity(eye, cheek); }
    bool loadReshapeConfig(const std::string& path) override { return FaceDistortionMeshFilter::loadReshapeConfig(path); }

    void setTransitionIntensity(float value) {
        m_transitionIntensity = value;
        m_transitionSet = true;
    }
    float getTransitionIntensity() const { return m_transitionIntensity; }

protected:
    bool collectFaces(VRC::CBundle& bundle, std::vector<MeshFace>& faces, std::vector<VRC::Vec2>& storage) override;
    float unitLength(const MeshFace& face, float W) const override;
    float centreYFactor(float W, float H) const override;
    vqe_face_part partOf(int32_t landmark) const override { return getFacePart(landmark); }
    float transitionIntensity() const override { return m_transitionIntensity; }
    void takeRecord(const vqe_filter_face_distortion_st* record) override;

private:
    float m_transitionIntensity = 1.0f;
    // Set by the app before the first draw: the package's initial value
    // must not overwrite it then.
    bool m_transitionSet = false;
};

}  // namespace VQE
