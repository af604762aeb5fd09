#include "effect/Features/FaceMakeupV2/param/FaceParamV2ST106.h"

#include <algorithm>

#include "effect/Features/FaceMakeupV2/algorithm/MakeupFaceTables.h"
#include "effect/Features/FaceMakeupV2/algorithm/MakeupGeometry.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace EM = LustrinEngine::EffectMakeupV2;
namespace MV = MakeupV2;
using VRC::Vec2;
using VRC::Vec3;

namespace {

// Forehead points in the frame of the line between the two pupil-contour
// midpoints: (along, across), the across part scaled by 0.75 when used.
const float gForeheadScale[11][2] = {{1.16f, -0.45f}, {1.08f, -0.62f}, {0.97f, -0.78f}, {0.83f, -0.90f},
                                     {0.67f, -0.97f}, {0.50f, -1.00f}, {0.33f, -0.97f}, {0.17f, -0.90f},
                                     {0.03f, -0.78f}, {-0.08f, -0.62f}, {-0.16f, -0.45f}};

// p pushed away from c by s times their offset.
Vec2 pushOut(const Vec2& p, const Vec2& c, float s) { return p + (p - c) * s; }

AIFaceInfoBase faceOf(const Vec2* points) {
    AIFaceInfoBase f;
    for (int i = 0; i < 106; ++i) f.points_array[i] = AIPoint{points[i].x, points[i].y};
    return f;
}

}  // namespace

FaceParamV2ST106::FaceParamV2ST106()
    : m_faceVertex(145), m_browThinVertex(145), m_mouthPartVertex(89), m_eyePartRect(8) {}

int FaceParamV2ST106::update(const AIFaceInfoBase* face, int width, int height, int detectWidth, int detectHeight,
                             MakeupV2::face_extra_info* extra) {
    if (!face) {
        VQE_LOG(6, "FaceParamV2ST106::update: no face");
        return 0;
    }
    if (storeLiveUpdate(face, width, height, detectWidth, detectHeight, extra)) m_mouthHistory.clear();
    for (size_t i = 0; i < 106; ++i) m_faceVertex[i] = Vec2(face->points_array[i].x, face->points_array[i].y);
    addForeheadPoints(face);
    addBorderPoints(face);
    if (anyEnabled({MAKEUP_PART_EYE_PART, MAKEUP_PART_PUPIL, MAKEUP_PART_JIEMAO_V2, MAKEUP_PART_JIEMAO_V1})) {
        calEyePartPoints(face);
        if (isPartEnabled(MAKEUP_PART_PUPIL)) calPupilPoints(face);
    }
    if (anyEnabled({MAKEUP_PART_MOUTH_PART, MAKEUP_PART_LIPS_KEYPOINT, MAKEUP_PART_TEETH})) calMouthPartPoints(face);
    if (anyEnabled({MAKEUP_PART_BROW, MAKEUP_PART_BROW_LIQUIFY})) calBrowPartPoints(face);
    return 1;
}

int FaceParamV2ST106::update(float* points, int eleSize, int count, int width, int height, bool) {
    const int need = 2 * standardPointCount();
    if (!points || count < need) {
        // Reading the layout from a shorter list would run past its end.
        VQE_LOG(6, "%s can not update face point! Num = %d, eleSize = %d", "update", count, eleSize);
        return 0;
    }
    m_width = width;
    m_height = height;
    const Points p = pointsOf(points, 106);
    std::copy(p.begin(), p.end(), m_faceVertex.begin());
    const AIFaceInfoBase face = faceOf(p.data());
    addForeheadPoints(&face);
    addBorderPoints(&face);
    calEyePartPoints(&face);
    calMouthPartPoints(&face);
    calBrowPartPoints(&face);
    buildStandardPupils();
    return 1;
}

void FaceParamV2ST106::buildStandardPupils() {
    m_pupilVertex.assign(static_cast<size_t>(2 * m_pupilCount), Vec3());
    for (int eye = 0; eye < 2; ++eye)
        for (size_t j = 0; j < 20; ++j)
            m_pupilVertex[static_cast<size_t>(eye * m_pupilCount) + j] =
                Vec3(EM::gStandPupilPoints[2 * j], EM::gStandPupilPoints[2 * j + 1], 1.0f);
    addPupilFeather(m_pupilVertex, m_pupilCount, m_pupilFeather);
}

const float* FaceParamV2ST106::getFaceVertex(int& count, int& components, int flag) {
    if (flag == 0) {
        count = static_cast<int>(m_faceVertex.size());
        components = 2;
    }
    return m_faceVertex.front().ptr();
}

void FaceParamV2ST106::addForeheadPoints(const AIFaceInfoBase*) {
    const Vec2 o = MV::midPoint(m_faceVertex[0], m_faceVertex[74]);
    const Vec2 e = MV::midPoint(m_faceVertex[32], m_faceVertex[77]);
    for (size_t i = 0; i < 11; ++i)
        m_faceVertex[106 + i] = MV::pointAsAxis(o, e, gForeheadScale[i][0], 0.75f * gForeheadScale[i][1]);
}

void FaceParamV2ST106::addBorderPoints(const AIFaceInfoBase*) {
    const Vec2 c = MV::midPoint(m_faceVertex[43], m_faceVertex[46]);
    for (size_t k = 0; k < 17; ++k) m_faceVertex[117 + k] = pushOut(m_faceVertex[2 * k], c, 0.4f);
    const Vec2 top = m_faceVertex[43];
    for (size_t i = 0; i < 11; ++i) m_faceVertex[134 + i] = pushOut(m_faceVertex[106 + i], top, 0.4f);
}

void FaceParamV2ST106::calEyePartPoints(const AIFaceInfoBase* face) {
    landmarksInto(face, m_landmarks);
    m_eyes.assign(44, Vec2());
    m_converter.cvtEye106to240(m_landmarks, m_eyes);
    MV::calEyeOuterContour(m_eyes, m_eyePartVertex);
}

void FaceParamV2ST106::calMouthFromLandmarks(const AIFaceInfoBase* face) {
    landmarksInto(face, m_landmarks);
    const Points& lm = m_landmarks;
    // The control points go through one kept list: the curves are made every frame.
    const auto curve = [&](std::initializer_list<int> idx, const std::vector<int>& counts,
                           Points& out) -> const Points& {
        m_controlPoints.clear();
        for (int i : idx) m_controlPoints.push_back(lm[static_cast<size_t>(i)]);
        MV::catmullromInterpolate(m_controlPoints, counts, MV::CHORDAL, false, out);
        return out;
    };
    static const std::vector<int> kOuterUpper = {3, 3, 2, 2, 3, 3}, kInner = {4, 4, 4, 4},
                                   kOuterLower = {2, 3, 3, 3, 3, 2};
    const Points& outerUpper = curve({84, 85, 86, 87, 88, 89, 90}, kOuterUpper, m_curves[0]);
    const Points& innerUpper = curve({96, 97, 98, 99, 100}, kInner, m_curves[1]);
    const Points& innerLower = curve({96, 103, 102, 101, 100}, kInner, m_curves[2]);
    const Points& outerLower = curve({84, 95, 94, 93, 92, 91, 90}, kOuterLower, m_curves[3]);
    m_mouthPartVertex.assign(89, Vec2());
    std::copy(outerUpper.begin(), outerUpper.begin() + 17, m_mouthPartVertex.begin());
    std::copy(innerUpper.begin(), innerUpper.begin() + 17, m_mouthPartVertex.begin() + 17);
    std::copy(innerLower.begin() + 1, innerLower.begin() + 16, m_mouthPartVertex.begin() + 34);
    std::copy(outerLower.begin() + 1, outerLower.begin() + 16, m_mouthPartVertex.begin() + 49);
    appendMouthSurroundings(lm);
}

void FaceParamV2ST106::appendMouthSurroundings(const Points& lm) {
    size_t k = 64;
    for (size_t i = 8; i <= 25; ++i) m_mouthPartVertex[k++] = lm[i];
    for (size_t i = 47; i <= 51; ++i) m_mouthPartVertex[k++] = lm[i];
    m_mouthPartVertex[k++] = lm[82];
    m_mouthPartVertex[k] = lm[83];
}

void FaceParamV2ST106::calMouthPartPoints(const AIFaceInfoBase* face) { calMouthFromLandmarks(face); }

void FaceParamV2ST106::calPupilPoints(const AIFaceInfoBase* face) {
    landmarksInto(face, m_landmarks);
    const Points& lm = m_landmarks;
    const float r = (MV::distance(lm[52], lm[55]) + MV::distance(lm[58], lm[61])) / 8.0f;
    const Vec2 s0(EM::gStandPupilPoints[0], EM::gStandPupilPoints[1]);
    m_pupilVertex.assign(static_cast<size_t>(2 * m_pupilCount), Vec3());
    for (int eye = 0; eye < 2; ++eye) {
        const Vec2 c = lm[eye == 0 ? 74 : 77];
        const float opacity = pupilOpacity(getEyeOpenDegree(eye));
        for (size_t j = 0; j < 20; ++j) {
            const Vec2 s(EM::gStandPupilPoints[2 * j], EM::gStandPupilPoints[2 * j + 1]);
            m_pupilVertex[static_cast<size_t>(eye * m_pupilCount) + j] =
                Vec3(c.x - r * s.x * s0.x, c.y - r * s.y * s0.y, opacity);
        }
    }
    addPupilFeather(m_pupilVertex, m_pupilCount, m_pupilFeather);
}

void FaceParamV2ST106::calBrowPartPoints(const AIFaceInfoBase* face) {
    m_browPartVertex.assign(68, Vec2());
    MV::calBrowOuterContour(MV::cvtBrow106to240(landmarksOf(face)), m_browPartVertex);
}

void FaceParamV2ST106::thinBrows() {
    m_browThinVertex = m_faceVertex;
    Points& p = m_browThinVertex;
    for (size_t i = 34; i <= 41; ++i) {
        const Vec2 m = MV::midPoint(m_faceVertex[i], m_faceVertex[i + 30]);
        p[i] = m_faceVertex[i] - (m - m_faceVertex[i]) * 0.35f;
        p[i + 30] = m_faceVertex[i + 30] - (m - m_faceVertex[i + 30]) * 0.25f;
    }
    p[33] = m_faceVertex[33] + (MV::midPoint(p[34], p[64]) - m_faceVertex[33]) * 0.25f;
    p[42] = m_faceVertex[42] + (MV::midPoint(p[41], p[71]) - m_faceVertex[42]) * 0.25f;
}

const FaceBaseV2Param::Points* FaceParamV2ST106::getBrowThinVertex() {
    thinBrows();
    return &m_browThinVertex;
}

const uint16_t* FaceParamV2ST106::getFaceTriangle(int& count, int) {
    count = static_cast<int>(EM::gFaceTrianglesWithForehead.size());
    return EM::gFaceTrianglesWithForehead.data();
}

const FaceBaseV2Param::Indices* FaceParamV2ST106::getFaceTriangle(int kind) {
    if (kind == 1) return &EM::gFaceTriangles;
    if (kind == 2) return &EM::gFaceTrianglesWithForehead;
    return &EM::gFaceTrianglesWithForeheadBorder;
}

const FaceBaseV2Param::Indices* FaceParamV2ST106::getEyePartTriangle() { return &EM::gEyePartTriangles; }
const FaceBaseV2Param::Indices* FaceParamV2ST106::getPupilTriangle() { return &EM::gStandPupilTriangle; }
const FaceBaseV2Param::Indices* FaceParamV2ST106::getMouthPartTriangle() { return &EM::gMouthPartTriangle; }
const FaceBaseV2Param::Indices* FaceParamV2ST106::getBrowPartTriangle() { return &EM::gBrowPartTriangles; }
const FaceBaseV2Param::Indices* FaceParamV2ST106::getEyePartRectTriangle() { return &EM::gEyePartRectTriangle; }
const FaceBaseV2Param::Indices* FaceParamV2ST106::getBrowPartRectTriangle() { return &EM::gBrowPartRectTriangle; }

const FaceBaseV2Param::Points* FaceParamV2ST106::getEyePartRect() {
    static const size_t kCorners[8] = {80, 77, 79, 78, 160, 161, 159, 162};
    if (m_eyePartVertex.size() >= 164)
        for (size_t i = 0; i < 8; ++i) m_eyePartRect[i] = m_eyePartVertex[kCorners[i]];
    return &m_eyePartRect;
}

bool FaceParamV2ST106::isMouthOpen() {
    const Points& p = m_faceVertex;
    return m_mouthHistory.decide(MV::distance(p[98], p[102]), MV::distance(p[98], p[87]),
                                 MV::distance(p[102], p[93]));
}

float FaceParamV2ST106::getEyeOpenDegree(int eye) {
    const Points& p = m_faceVertex;
    if (eye == 0) return ratioOf(MV::distance(p[72], p[73]), MV::distance(p[52], p[55]));
    return ratioOf(MV::distance(p[75], p[76]), MV::distance(p[58], p[61]));
}

}  // namespace VQE
