#include "effect/Features/FaceMakeupV2/param/FaceParamV2CV240.h"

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

FaceParamV2CV240::FaceParamV2CV240()
    : m_refinedLandmark106(106),
      m_be180(180),
      m_landmark240(240),
      m_wholeFace(295),
      m_eyePartVertex(164),
      m_denseEyePartVertex(188),
      m_eyePartRect(8),
      m_browPartVertex(68),
      m_mlsAnchor(92),
      m_browThinVertex(295),
      m_pupilVertex(78) {}

int FaceParamV2CV240::update(const AIFaceInfoBase* face, int width, int height, int detectWidth, int detectHeight,
                             MakeupV2::face_extra_info* extra) {
    if (!face) {
        VQE_LOG(6, "FaceParamV2CV240::update: no face");
        return 0;
    }
    if (storeLiveUpdate(face, width, height, detectWidth, detectHeight, extra)) m_mouthHistory.clear();
    const Points lm = landmarksOf(face);
    std::copy(lm.begin(), lm.end(), m_landmark240.begin());
    Points::iterator eyes = m_landmark240.begin() + 106, brows = m_landmark240.begin() + 150,
                     lips = m_landmark240.begin() + 176;
    if (eyesAvailable()) {
        std::copy(m_faceExtra->eye_left, m_faceExtra->eye_left + 22, eyes);
        std::copy(m_faceExtra->eye_right, m_faceExtra->eye_right + 22, eyes + 22);
    } else {
        const Points e = MV::cvtEye106to240(lm);
        std::copy(e.begin(), e.end(), eyes);
    }
    if (browsAvailable()) {
        std::copy(m_faceExtra->brow_left, m_faceExtra->brow_left + 13, brows);
        std::copy(m_faceExtra->brow_right, m_faceExtra->brow_right + 13, brows + 13);
    } else {
        const Points b = MV::cvtBrow106to240(lm);
        std::copy(b.begin(), b.end(), brows);
    }
    if (lipsAvailable()) {
        std::copy(m_faceExtra->lips, m_faceExtra->lips + 64, lips);
    } else {
        const Points m = MV::cvtMouth106to240(lm);
        std::copy(m.begin(), m.end(), lips);
    }
    buildFromLandmark240();
    m_refinedLandmark106 = lm;
    if (anyEnabled({MAKEUP_PART_EYE_PART, MAKEUP_PART_JIEMAO_V2, MAKEUP_PART_JIEMAO_V1, MAKEUP_PART_PUPIL}))
        buildEyePart();
    m_pupilVertex.resize(static_cast<size_t>(2 * m_pupilCount));
    if (isPartEnabled(MAKEUP_PART_PUPIL)) {
        if (irisAvailable()) {
            for (int eye = 0; eye < 2; ++eye) {
                const Vec2* iris = eye == 0 ? m_faceExtra->iris_left : m_faceExtra->iris_right;
                const float opacity = pupilOpacity(getEyeOpenDegree(eye));
                for (size_t k = 0; k < 20; ++k)
                    m_pupilVertex[static_cast<size_t>(eye * m_pupilCount) + k] = Vec3(iris[k].x, iris[k].y, opacity);
            }
            addPupilFeather(m_pupilVertex, m_pupilCount, m_pupilFeather);
        } else {
            // Without this frame's irises the record holds another frame's (or
            // another face's): the pupils stay invisible on the eye centres.
            for (int eye = 0; eye < 2; ++eye) {
                const Vec2& c = m_wholeFace[eye == 0 ? 293 : 294];
                for (size_t k = 0; k < 39; ++k)
                    m_pupilVertex[static_cast<size_t>(eye * m_pupilCount) + k] = Vec3(c.x, c.y, 0.0f);
            }
        }
    }
    if (anyEnabled({MAKEUP_PART_BROW, MAKEUP_PART_BROW_LIQUIFY}))
        MV::calcBrowInterpolationFromWholeFace(m_wholeFace, m_browPartVertex);
    return 1;
}

int FaceParamV2CV240::update(float* points, int eleSize, int count, int width, int height, bool) {
    if (!points || eleSize != 2 || count < 480) {
        VQE_LOG(6, "%s can not update face point! Num = %d, eleSize = %d", "update", count, eleSize);
        return 0;
    }
    m_width = width;
    m_height = height;
    // The key points are normalised; the caller's copy stays as it is.
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (size_t i = 0; i < 240; ++i) m_landmark240[i] = Vec2(points[2 * i] * w, points[2 * i + 1] * h);
    buildFromLandmark240();
    buildEyePart();
    MV::calcBrowInterpolationFromWholeFace(m_wholeFace, m_browPartVertex);
    m_pupilVertex.assign(static_cast<size_t>(2 * m_pupilCount), Vec3());
    for (int eye = 0; eye < 2; ++eye)
        for (size_t j = 0; j < 20; ++j)
            m_pupilVertex[static_cast<size_t>(eye * m_pupilCount) + j] =
                Vec3(EM::gStandPupilPoints[2 * j], EM::gStandPupilPoints[2 * j + 1], 1.0f);
    addPupilFeather(m_pupilVertex, m_pupilCount, m_pupilFeather);
    return 1;
}

void FaceParamV2CV240::buildFromLandmark240() {
    MV::convertToBE180(m_landmark240, m_be180, true, true, true);
    MV::interpolateBE180(m_be180, m_wholeFace);
}

void FaceParamV2CV240::buildEyePart() {
    static const size_t kCorners[8] = {80, 77, 79, 78, 160, 161, 159, 162};
    MV::calcEyeInterpolationFromBE180(m_be180, m_eyePartVertex);
    for (size_t i = 0; i < 8; ++i) m_eyePartRect[i] = m_eyePartVertex[kCorners[i]];
}

const float* FaceParamV2CV240::getFaceVertex(int& count, int& components, int) {
    count = static_cast<int>(m_wholeFace.size());
    components = 2;
    return m_wholeFace.front().ptr();
}

const FaceBaseV2Param::Points* FaceParamV2CV240::getFaceVertex(int kind) {
    switch (kind) {
        case 106:
            return &getRefinedLandmark106();
        case 180:
            return &m_be180;
        case 240:
            return &m_landmark240;
        case 295:
            if (m_uv295.empty())
                for (size_t i = 0; i + 1 < EM::PomelCV295UV.size(); i += 2)
                    m_uv295.emplace_back(EM::PomelCV295UV[i], EM::PomelCV295UV[i + 1]);
            return &m_uv295;
        default:
            return &m_wholeFace;
    }
}

const FaceBaseV2Param::Points* FaceParamV2CV240::getDenseEyePartVertex() {
    MV::calcDenseEyeInterpolationFromBE180(m_be180, m_denseEyePartVertex);
    return &m_denseEyePartVertex;
}

const FaceBaseV2Param::Points* FaceParamV2CV240::getBrowThinVertex() {
    m_browThinVertex = m_wholeFace;
    Points& p = m_browThinVertex;
    const Points& f = m_wholeFace;
    for (size_t start : {size_t(91), size_t(104)})
        for (size_t i = start; i < start + 6; ++i) {
            const Vec2 m = MV::midPoint(f[i], f[i + 6]);
            p[i] = f[i] - (m - f[i]) * 0.35f;
            p[i + 6] = f[i + 6] - (m - f[i + 6]) * 0.25f;
        }
    p[90] = f[90] + (MV::midPoint(p[91], p[97]) - f[90]) * 0.25f;
    p[103] = f[103] + (MV::midPoint(p[104], p[110]) - f[103]) * 0.25f;
    return &m_browThinVertex;
}

const uint16_t* FaceParamV2CV240::getFaceTriangle(int& count, int) {
    count = static_cast<int>(EM::kTriangleIndexBE180FaceInterpolation.size());
    return EM::kTriangleIndexBE180FaceInterpolation.data();
}

const FaceBaseV2Param::Indices* FaceParamV2CV240::getFaceTriangle(int) {
    return &EM::kTriangleIndexBE180FaceInterpolation;
}
const FaceBaseV2Param::Indices* FaceParamV2CV240::getEyePartTriangle() {
    return &EM::kTriangleIndexBE180EyeInterpolation;
}
const FaceBaseV2Param::Indices* FaceParamV2CV240::getDenseEyePartTriangle() {
    return &EM::kTriangleIndexDenseBE180EyeInterpolation;
}
const FaceBaseV2Param::Indices* FaceParamV2CV240::getPupilTriangle() { return &EM::gStandPupilTriangle; }
const FaceBaseV2Param::Indices* FaceParamV2CV240::getMouthPartTriangle() { return &EM::gStandMouthTriangle; }
const FaceBaseV2Param::Indices* FaceParamV2CV240::getBrowPartTriangle() {
    return &EM::kTriangleIndexBE180BrowInterpolation;
}
const FaceBaseV2Param::Indices* FaceParamV2CV240::getEyePartRectTriangle() { return &EM::gEyePartRectTriangle; }
const FaceBaseV2Param::Indices* FaceParamV2CV240::getBrowPartRectTriangle() { return &EM::gBrowPartRectTriangle; }

bool FaceParamV2CV240::isMouthOpen() {
    const Points& p = m_be180;
    return m_mouthHistory.decide(MV::distance(p[138], p[153]), MV::distance(p[138], p[123]),
                                 MV::distance(p[153], p[168]));
}

float FaceParamV2CV240::getEyeOpenDegree(int eye) {
    const Points& p = m_be180;
    if (eye == 0) return ratioOf(MV::distance(p[51], p[62]), MV::distance(p[46], p[57]));
    return ratioOf(MV::distance(p[73], p[85]), MV::distance(p[79], p[68]));
}

const FaceBaseV2Param::Points& FaceParamV2CV240::getMLsAchor(int) {
    m_mlsAnchor.resize(EM::gFaceIndexForMls.size());
    for (size_t i = 0; i < EM::gFaceIndexForMls.size(); ++i)
        m_mlsAnchor[i] = m_wholeFace[static_cast<size_t>(EM::gFaceIndexForMls[i])];
    return m_mlsAnchor;
}

const std::vector<float>& FaceParamV2CV240::getMLsAchorWeight(int) { return EM::gFaceIndexForMlsWeight; }

const FaceBaseV2Param::Points& FaceParamV2CV240::getRefinedLandmark106() {
    // The standard face has had no live update: nothing to refine.
    if (!m_faceExtra || !m_face) return m_refinedLandmark106;
    Points& p = m_refinedLandmark106;
    if (browsAvailable()) {
        const Vec2* L = m_faceExtra->brow_left;
        const Vec2* R = m_faceExtra->brow_right;
        p[33] = L[0];
        p[34] = MV::midPoint(L[1], L[2]);
        p[35] = L[3];
        p[36] = MV::midPoint(L[4], L[5]);
        p[37] = L[6];
        p[64] = MV::midPoint(L[7], L[8]);
        p[65] = L[9];
        p[66] = MV::midPoint(L[10], L[11]);
        p[67] = L[12];
        p[42] = R[0];
        p[41] = MV::midPoint(R[1], R[2]);
        p[40] = R[3];
        p[39] = MV::midPoint(R[4], R[5]);
        p[38] = R[6];
        p[71] = MV::midPoint(R[7], R[8]);
        p[70] = R[9];
        p[69] = MV::midPoint(R[10], R[11]);
        p[68] = R[12];
    }
    if (eyesAvailable()) {
        static const int kLeft[8][2] = {{52, 0}, {53, 3}, {72, 6}, {54, 9}, {55, 11}, {56, 13}, {73, 16}, {57, 19}};
        static const int kRight[8][2] = {{61, 0}, {60, 2}, {75, 5}, {59, 8}, {58, 11}, {63, 14}, {76, 16}, {62, 19}};
        for (const auto& m : kLeft) p[static_cast<size_t>(m[0])] = m_faceExtra->eye_left[m[1]];
        for (const auto& m : kRight) p[static_cast<size_t>(m[0])] = m_faceExtra->eye_right[m[1]];
    }
    if (lipsAvailable()) {
        static const int kLipOf[20][2] = {{84, 0},   {85, 3},   {86, 6},   {87, 8},   {88, 10},  {89, 13},  {90, 16},
                                          {91, 62},  {92, 59},  {93, 56},  {94, 53},  {95, 50},  {96, 17},  {97, 21},
                                          {98, 25},  {99, 29},  {100, 33}, {101, 45}, {102, 41}, {103, 37}};
        for (const auto& m : kLipOf)
            p[static_cast<size_t>(m[0])] = m_faceExtra->lips[EM::cv2stLipsMap[static_cast<size_t>(m[1])]];
    }
    return m_refinedLandmark106;
}

}  // namespace VQE
