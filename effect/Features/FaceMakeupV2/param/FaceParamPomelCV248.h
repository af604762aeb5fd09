#pragma once
// Face model of the 248-point (Pomel) profile: the landmarks extended by
// eight points around the face, the brows, the eyes and the lips, drawn as
// one mesh with an open- and a closed-mouth triangle list; an 87-point ring
// per eye and a 39-point pupil per eye.  Texture coordinates are built-in
// tables unless the package forces its own standard face.
//
// Layout: 0-105 landmarks, 106-113 extension points, 114-126 and 127-139
// brows, 140-161 and 162-183 eyes (the stored order of the extra record),
// 184-247 lips (the alternative lip order).

#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"

namespace VQE {

namespace MakeupV2 {
// Both eyes (22 points each, in the stored order of the extra record) back in
// the contour order, optionally nudged apart vertically, into the first 44
// points of `second` and as two 87-point Pomel rings into `eyePart`.  Nothing
// happens when an eye is missing.
void combineEyePart(const VRC::Vec2* left, const VRC::Vec2* right, std::vector<VRC::Vec2>& eyePart,
                    std::vector<VRC::Vec2>& second, bool tweak);
}  // namespace MakeupV2

class FaceParamPomelCV248 : public FaceBaseV2Param {
public:
    FaceParamPomelCV248();

    int update(const AIFaceInfoBase* face, int width, int height, int detectWidth, int detectHeight,
               MakeupV2::face_extra_info* extra) override;
    // Replaces the texture tables only when forced with 287 points of two
    // floats (574 floats); always 1.
    int update(float* points, int eleSize, int count, int width, int height, bool force) override;

    const float* getFaceVertex(int& count, int& components, int flag) override;
    // Kinds 1 and 295: the mesh's texture points; others the face mesh.
    const Points* getFaceVertex(int kind) override;
    const Points* getEyePartVertex() override { return &m_eyePartVertex; }
    const std::vector<Vec3>* getPupilVertex(int) override { return &m_pupilVertex; }
    const Points* getMouthPartVertex() override { return &m_faceVertex; }
    const Points* getBrowThinVertex() override;
    const Points* getBrowPartVertex() override { return &m_browThinVertex; }
    const uint16_t* getFaceTriangle(int& count, int kind) override;
    const Indices* getFaceTriangle(int kind) override;
    const Indices* getEyePartTriangle() override;
    const Indices* getPupilTriangle() override;
    const Indices* getMouthPartTriangle() override;
    const Indices* getBrowPartTriangle() override;
    const Points* getEyePartRect() override { return &m_eyePartRect; }
    const Indices* getEyePartRectTriangle() override;
    const Points* getBrowPartRect() override { return &m_browThinVertex; }
    const Indices* getBrowPartRectTriangle() override;
    // Hysteresis on the lip gap over the mean lip thickness.
    bool isMouthOpen() override;
    float getEyeOpenDegree(int eye) override;
    // 1 eye texture, 2 pupil texture, 3 pupil alphas, else the mesh texture.
    const Points* getUVDataByType(int kind) override;
    const Points* getVertexDataByType(int) override { return &m_eyeVertexData; }
    // 0 left eye, 1 right eye (re-based to 0), built on first request.
    const Indices* getIndexDataByType(int kind) override;
    const Points& getRefinedLandmark106() const { return m_faceVertex; }

private:
    Points m_faceVertex;
    Points m_eyePartVertex;
    Points m_eyePartRect;
    Points m_browThinVertex;
    Points m_eyeVertexData;
    std::vector<Vec3> m_pupilVertex;
    bool m_mouthOpen = false;
    Points m_meshUV;
    Points m_eyeUV;
    Points m_pupilUV;
    Points m_pupilAlpha;
    Indices m_leftEyeIndex;
    Indices m_rightEyeIndex;
};

}  // namespace VQE
