#include "effect/Features/FaceMakeupV2/param/FaceParamV2ST240.h"

#include <algorithm>

#include "effect/Features/FaceMakeupV2/algorithm/MakeupFaceTables.h"
#include "effect/Features/FaceMakeupV2/algorithm/MakeupGeometry.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace EM = LustrinEngine::EffectMakeupV2;
namespace MV = MakeupV2;
using VRC::Vec2;
using VRC::Vec3;

namespace {

// Both eyes back in the contour order the eye builders expect.
FaceBaseV2Param::Points eyesOf(const MakeupV2::face_extra_info& x) {
    FaceBaseV2Param::Points eyes(44);
    for (size_t i = 0; i < 22; ++i) {
        eyes[i] = x.eye_left[EM::st2cvEyeMap[i]];
        eyes[22 + i] = x.eye_right[EM::st2cvEyeMap[i]];
    }
    return eyes;
}

}  // namespace

int FaceParamV2ST240::update(float* points, int eleSize, int count, int width, int height, bool force) {
    if (!points || count < 2 * standardPointCount()) {
        VQE_LOG(6, "%s can not update face point! Num = %d, eleSize = %d", "update", count, eleSize);
        return 0;
    }
    const Points all = pointsOf(points, 240);
    const Vec2* p = all.data();
    MakeupV2::face_extra_info& x = m_standardExtra;
    std::copy(p + 106, p + 119, x.brow_left);
    std::copy(p + 119, p + 132, x.brow_right);
    std::copy(p + 132, p + 154, x.eye_left);
    std::copy(p + 154, p + 176, x.eye_right);
    std::copy(p + 176, p + 240, x.lips);
    x.eye_state = 2;
    x.brow_state = 2;
    x.lips_state = 1;
    x.iris_state = 2;
    m_faceExtra = &m_standardExtra;
    return FaceParamV2ST106::update(points, eleSize, count, width, height, force);
}

void FaceParamV2ST240::calEyePartPoints(const AIFaceInfoBase* face) {
    if (!eyesAvailable()) return FaceParamV2ST106::calEyePartPoints(face);
    m_eyePartVertex = MV::calEyeOuterContour(eyesOf(*m_faceExtra));
}

void FaceParamV2ST240::calMouthPartPoints(const AIFaceInfoBase* face) {
    if (!lipsAvailable()) return FaceParamV2ST106::calMouthPartPoints(face);
    const Vec2* lips = m_faceExtra->lips;
    m_mouthPartVertex.assign(89, Vec2());
    std::copy(lips, lips + 64, m_mouthPartVertex.begin());
    appendMouthSurroundings(landmarksOf(face));
    // The face mesh's lip landmarks follow the finer contour.
    static const int kLipOf[20][2] = {{84, 0},   {85, 3},   {86, 6},   {87, 8},   {88, 10},  {89, 13},  {90, 16},
                                      {91, 62},  {92, 59},  {93, 56},  {94, 53},  {95, 50},  {96, 17},  {97, 21},
                                      {98, 25},  {99, 29},  {100, 33}, {101, 45}, {102, 41}, {103, 37}};
    for (const auto& m : kLipOf) m_faceVertex[static_cast<size_t>(m[0])] = lips[m[1]];
}

void FaceParamV2ST240::calPupilPoints(const AIFaceInfoBase* face) {
    if (!irisAvailable()) return FaceParamV2ST106::calPupilPoints(face);
    m_pupilVertex.assign(static_cast<size_t>(2 * m_pupilCount), Vec3());
    for (int eye = 0; eye < 2; ++eye) {
        const Vec2* iris = eye == 0 ? m_faceExtra->iris_left : m_faceExtra->iris_right;
        const float opacity = pupilOpacity(getEyeOpenDegree(eye));
        for (size_t k = 0; k < 20; ++k)
            m_pupilVertex[static_cast<size_t>(eye * m_pupilCount) + k] = Vec3(iris[k].x, iris[k].y, opacity);
    }
    addPupilFeather(m_pupilVertex, m_pupilCount, m_pupilFeather);
}

void FaceParamV2ST240::calBrowPartPoints(const AIFaceInfoBase* face) {
    if (!browsAvailable()) return FaceParamV2ST106::calBrowPartPoints(face);
    Points brows(m_faceExtra->brow_left, m_faceExtra->brow_left + 13);
    brows.insert(brows.end(), m_faceExtra->brow_right, m_faceExtra->brow_right + 13);
    m_browPartVertex.assign(68, Vec2());
    MV::calBrowOuterContour(brows, m_browPartVertex);
}

const FaceBaseV2Param::Points* FaceParamV2ST240::getBrowThinVertex() {
    if (browsAvailable()) {
        const Vec2* L = m_faceExtra->brow_left;
        const Vec2* R = m_faceExtra->brow_right;
        Points& p = m_faceVertex;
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
    thinBrows();
    return &m_browThinVertex;
}

float FaceParamV2ST240::getEyeOpenDegree(int eye) {
    if (!eyesAvailable()) return FaceParamV2ST106::getEyeOpenDegree(eye);
    // In the stored order: lid middles 17 and 5, corners 11 and 10.
    const Vec2* E = eye == 0 ? m_faceExtra->eye_left : m_faceExtra->eye_right;
    return ratioOf(MV::distance(E[17], E[5]), MV::distance(E[11], E[10]));
}

bool FaceParamV2ST240::isMouthOpen() {
    if (!lipsAvailable()) return FaceParamV2ST106::isMouthOpen();
    const Vec2* L = m_faceExtra->lips;
    return m_mouthHistory.decide(MV::distance(L[25], L[41]), MV::distance(L[25], L[8]), MV::distance(L[41], L[56]));
}

}  // namespace VQE
