#pragma once
// Face model of the 240-point profile with the interpolated whole face: the
// landmarks and extra contours in the 240-point layout, reduced to the
// 180-point layout and interpolated to 295 points, from which every part
// mesh is taken.  Its live whole face is afterwards warped towards the
// standard face (MakeupAlgorithm::runMlsAffine), for which it gives anchors.

#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"

namespace VQE {

class FaceParamV2CV240 : public FaceBaseV2Param {
public:
    FaceParamV2CV240();

    int update(const AIFaceInfoBase* face, int width, int height, int detectWidth, int detectHeight,
               MakeupV2::face_extra_info* extra) override;
    // eleSize 2 and at least 480 floats, normalised: multiplied by width and
    // height.
    int update(float* points, int eleSize, int count, int width, int height, bool force) override;

    const float* getFaceVertex(int& count, int& components, int flag) override;
    // 106 refined landmarks, 180, 240, 295 texture points, else the whole face.
    const Points* getFaceVertex(int kind) override;
    const Points* getEyePartVertex() override { return &m_eyePartVertex; }
    const Points* getDenseEyePartVertex() override;
    const std::vector<Vec3>* getPupilVertex(int) override { return &m_pupilVertex; }
    const Points* getMouthPartVertex() override { return &m_wholeFace; }
    const Points* getBrowThinVertex() override;
    const Points* getBrowPartVertex() override { return &m_browPartVertex; }
    const uint16_t* getFaceTriangle(int& count, int kind) override;
    const Indices* getFaceTriangle(int kind) override;
    const Indices* getEyePartTriangle() override;
    const Indices* getDenseEyePartTriangle() override;
    const Indices* getPupilTriangle() override;
    const Indices* getMouthPartTriangle() override;
    const Indices* getBrowPartTriangle() override;
    const Points* getEyePartRect() override { return &m_eyePartRect; }
    const Indices* getEyePartRectTriangle() override;
    const Points* getBrowPartRect() override { return &m_browPartVertex; }
    const Indices* getBrowPartRectTriangle() override;
    bool isMouthOpen() override;
    float getEyeOpenDegree(int eye) override;

    // The 92 warp anchors of the whole face and their weights (the argument
    // is not used).
    const Points& getMLsAchor(int);
    const std::vector<float>& getMLsAchorWeight(int);
    // Writable: the warp replaces some of its points.
    Points& getLandmarkWholeFace() { return m_wholeFace; }
    const Points& getRefinedLandmark106();

private:
    void buildFromLandmark240();
    void buildEyePart();

    Points m_refinedLandmark106;
    Points m_be180;
    Points m_landmark240;
    Points m_wholeFace;
    Points m_eyePartVertex;
    Points m_denseEyePartVertex;
    Points m_eyePartRect;
    Points m_browPartVertex;
    Points m_mlsAnchor;
    Points m_browThinVertex;
    Points m_uv295;
    float m_pupilFeather = -0.1f;
    std::vector<Vec3> m_pupilVertex;
    MouthHistory m_mouthHistory;
    int m_pupilCount = 39;
};

}  // namespace VQE
