#pragma once
// Face model of the 106-point profile: every makeup mesh from the detector's
// 106 landmarks.  Face mesh of 145 points: the landmarks, 11 forehead points
// (106-116) and 28 border points pushed out of the face (117-144).

#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "effect/algorithm/FaceMesh/FaceZV106.h"

namespace VQE {

class FaceParamV2ST106 : public FaceBaseV2Param {
public:
    FaceParamV2ST106();

    int update(const AIFaceInfoBase* face, int width, int height, int detectWidth, int detectHeight,
               MakeupV2::face_extra_info* extra) override;
    int update(float* points, int eleSize, int count, int width, int height, bool force) override;

    const float* getFaceVertex(int& count, int& components, int flag) override;
    const Points* getFaceVertex(int) override { return &m_faceVertex; }
    const Points* getEyePartVertex() override { return &m_eyePartVertex; }
    const std::vector<Vec3>* getPupilVertex(int) override { return &m_pupilVertex; }
    const Points* getMouthPartVertex() override { return &m_mouthPartVertex; }
    const Points* getBrowThinVertex() override;
    const Points* getBrowPartVertex() override { return &m_browPartVertex; }
    const uint16_t* getFaceTriangle(int& count, int kind) override;
    const Indices* getFaceTriangle(int kind) override;
    const Indices* getEyePartTriangle() override;
    const Indices* getPupilTriangle() override;
    const Indices* getMouthPartTriangle() override;
    const Indices* getBrowPartTriangle() override;
    const Points* getEyePartRect() override;
    const Indices* getEyePartRectTriangle() override;
    const Points* getBrowPartRect() override { return &m_browPartVertex; }
    const Indices* getBrowPartRectTriangle() override;
    bool isMouthOpen() override;
    float getEyeOpenDegree(int eye) override;

    void addForeheadPoints(const AIFaceInfoBase* face) override;
    void addBorderPoints(const AIFaceInfoBase* face) override;
    void calEyePartPoints(const AIFaceInfoBase* face) override;
    void calMouthPartPoints(const AIFaceInfoBase* face) override;
    void calPupilPoints(const AIFaceInfoBase* face) override;
    void calBrowPartPoints(const AIFaceInfoBase* face) override;

protected:
    // The standard face needs at least this many points.
    virtual int standardPointCount() const { return 106; }
    // Pupils of the standard face: the standard iris outline, opaque.
    void buildStandardPupils();
    // The thinning of the landmark brows, on m_faceVertex as it stands.
    void thinBrows();
    void calMouthFromLandmarks(const AIFaceInfoBase* face);
    void appendMouthSurroundings(const Points& landmarks);

    Points m_faceVertex;
    Points m_browThinVertex;
    // Gap, upper and lower lip thickness of the last frames.
    MouthHistory m_mouthHistory;
    int m_landmarkCount = 106;
    int m_foreheadCount = 11;
    int m_borderCount = 28;
    int m_eyePartCount = 164;
    int m_pupilCount = 39;
    int m_mouthPartCount = 89;
    int m_browPartCount = 68;
    float m_pupilFeather = -0.1f;
    Points m_eyePartVertex;
    Points m_mouthPartVertex;
    Points m_browPartVertex;
    std::vector<Vec3> m_pupilVertex;
    Points m_eyePartRect;
    // Scratch lists of the per-frame update, kept to reuse their storage.
    Points m_landmarks;
    Points m_controlPoints;
    Points m_eyes;
    Points m_curves[4];
    // The 106-to-240 eye conversion, kept for its working lists.
    FaceZV106 m_converter;
};

}  // namespace VQE
