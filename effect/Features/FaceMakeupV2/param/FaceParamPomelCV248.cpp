#include "effect/Features/FaceMakeupV2/param/FaceParamPomelCV248.h"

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

constexpr size_t kBrowLeft = 114, kBrowRight = 127, kEyeLeft = 140, kEyeRight = 162, kLips = 184;
constexpr float kOpenAbove = 0.25f;    // a closed mouth opens above this ratio
constexpr float kStayOpenAbove = 0.15f;  // an open mouth stays open above this one

FaceBaseV2Param::Points pairsOf(const std::vector<float>& table, size_t stride) {
    FaceBaseV2Param::Points out;
    for (size_t i = 0; i + 1 < table.size(); i += stride) out.emplace_back(table[i], table[i + 1]);
    return out;
}

}  // namespace

namespace MakeupV2 {

void combineEyePart(const Vec2* left, const Vec2* right, std::vector<Vec2>& eyePart, std::vector<Vec2>& second,
                    bool tweak) {
    if (!left || !right) return;
    std::vector<Vec2> t(44);
    for (size_t i = 0; i < 22; ++i) {
        t[i] = left[EM::st2cvEyeMap[i]];
        t[22 + i] = right[EM::st2cvEyeMap[i]];
        if (tweak && i != 0 && i != 11) {
            t[i].y *= 1.0015f;
            t[22 + i].y *= 0.999f;
        }
    }
    if (second.size() < 44) second.resize(44);
    std::copy(t.begin(), t.end(), second.begin());
    eyePart = calEyeOuterContourPomel(t, true);
    const std::vector<Vec2> r = calEyeOuterContourPomel(t, false);
    eyePart.insert(eyePart.end(), r.begin(), r.end());
}

}  // namespace MakeupV2

FaceParamPomelCV248::FaceParamPomelCV248()
    : m_faceVertex(248),
      m_eyePartVertex(174),
      m_eyeVertexData(174),
      m_pupilVertex(78),
      m_meshUV(pairsOf(EM::PomelMeshUV, 2)),
      m_eyeUV(pairsOf(EM::PomelEyeUV, 2)),
      m_pupilUV(pairsOf(EM::PomelPupilUV, 3)) {
    for (size_t r = 0; r + 2 < EM::PomelPupilUV.size(); r += 3) m_pupilAlpha.emplace_back(EM::PomelPupilUV[r + 2], 0.0f);
}

int FaceParamPomelCV248::update(const AIFaceInfoBase* face, int width, int height, int detectWidth, int detectHeight,
                                MakeupV2::face_extra_info* extra) {
    if (!face) {
        VQE_LOG(6, "FaceParamPomelCV248::update: no face");
        return 0;
    }
    // Another face in the slot starts from a closed mouth.
    if (storeLiveUpdate(face, width, height, detectWidth, detectHeight, extra)) m_mouthOpen = false;
    const Points lm = landmarksOf(face);
    std::copy(lm.begin(), lm.end(), m_faceVertex.begin());
    const Vec2 c = lm[46];
    for (size_t i = 0; i < 8; ++i) {
        const float s = i < 7 ? 2.0f : 3.0f;
        m_faceVertex[106 + i] = c + (lm[static_cast<size_t>(EM::EXTENDPOINTINDEXES[i])] - c) * s;
    }
    if (browsAvailable()) {
        std::copy(m_faceExtra->brow_left, m_faceExtra->brow_left + 13, m_faceVertex.begin() + kBrowLeft);
        std::copy(m_faceExtra->brow_right, m_faceExtra->brow_right + 13, m_faceVertex.begin() + kBrowRight);
    } else {
        const Points b = MV::cvtBrow106to240(lm);
        std::copy(b.begin(), b.end(), m_faceVertex.begin() + kBrowLeft);
    }
    if (eyesAvailable()) {
        std::copy(m_faceExtra->eye_left, m_faceExtra->eye_left + 22, m_faceVertex.begin() + kEyeLeft);
        std::copy(m_faceExtra->eye_right, m_faceExtra->eye_right + 22, m_faceVertex.begin() + kEyeRight);
    } else {
        // The mesh holds the eyes in the stored order of the extra record;
        // the converter's contour goes there in that same order.
        const Points e = MV::cvtEye106to240(lm);
        for (size_t j = 0; j < 22; ++j) {
            m_faceVertex[kEyeLeft + j] = e[static_cast<size_t>(EM::cv2stEyeMap[j])];
            m_faceVertex[kEyeRight + j] = e[22 + static_cast<size_t>(EM::cv2stEyeMap[j])];
        }
    }
    // The lips always follow the landmarks, in the alternative order of the
    // mesh's mouth triangles.
    const Points lips = MV::cvtMouth106to240(lm);
    const float yScale = lipsAvailable() ? 0.999f : 1.0f;
    for (size_t i = 0; i < 64; ++i) {
        const Vec2& p = lips[static_cast<size_t>(EM::cv2stLipsMap[i])];
        m_faceVertex[kLips + i] = Vec2(p.x, p.y * yScale);
    }
    if (eyesAvailable())
        MV::combineEyePart(m_faceExtra->eye_left, m_faceExtra->eye_right, m_eyePartVertex, m_eyeVertexData, true);
    m_pupilVertex.resize(78);
    if (eyesAvailable() && irisAvailable()) {
        Points e(44);
        for (size_t i = 0; i < 22; ++i) {
            const Vec2& l = m_faceExtra->eye_left[EM::st2cvEyeMap[i]];
            const Vec2& r = m_faceExtra->eye_right[EM::st2cvEyeMap[i]];
            e[i] = Vec2(l.x, 1.0f - l.y);
            e[22 + i] = Vec2(r.x, 1.0f - r.y);
        }
        const float opacity[2] = {2.0f * MV::getEyeOpenDegreePomel(e, 0), 2.0f * MV::getEyeOpenDegreePomel(e, 1)};
        for (size_t eye = 0; eye < 2; ++eye) {
            const Vec2* iris = eye == 0 ? m_faceExtra->iris_left : m_faceExtra->iris_right;
            const size_t o = 39 * eye;
            for (size_t i = 0; i < 20; ++i) m_pupilVertex[o + i] = Vec3(iris[i].x, iris[i].y, opacity[eye]);
        }
        addPupilFeather(m_pupilVertex, 39, -0.1f);
    } else {
        // No irises this frame: nothing to draw, and nothing of another
        // frame's or face's pupils either.
        for (size_t eye = 0; eye < 2; ++eye) {
            const Vec2& c = lm[eye == 0 ? 74 : 77];
            for (size_t i = 0; i < 39; ++i) m_pupilVertex[39 * eye + i] = Vec3(c.x, c.y, 0.0f);
        }
    }
    return 1;
}

int FaceParamPomelCV248::update(float* points, int eleSize, int count, int, int, bool force) {
    if (!points || !force || eleSize != 2 || count != 574) return 1;
    const Points p = pointsOf(points, 287);
    m_meshUV.assign(p.begin(), p.begin() + 248);
    // The eye rings are built the right way up: built upside down, the rings
    // would turn into the eye.
    Points scratch;
    MV::combineEyePart(p.data() + kEyeLeft, p.data() + kEyeRight, m_eyeUV, scratch, false);
    // The iris texture is stored upside down.
    m_pupilUV.assign(78, Vec2());
    m_pupilAlpha.assign(78, Vec2());
    for (size_t eye = 0; eye < 2; ++eye) {
        const size_t o = 39 * eye;
        for (size_t i = 0; i < 20; ++i) {
            m_pupilUV[o + i] = Vec2(p[248 + i].x, 1.0f - p[248 + i].y);
            m_pupilAlpha[o + i] = Vec2(1.0f, 0.0f);
        }
        for (size_t k = 0; k < 19; ++k) m_pupilUV[o + 20 + k] = Vec2(p[268 + k].x, 1.0f - p[268 + k].y);
    }
    return 1;
}

const float* FaceParamPomelCV248::getFaceVertex(int& count, int& components, int) {
    count = static_cast<int>(m_faceVertex.size());
    components = 2;
    return m_faceVertex.front().ptr();
}

const FaceBaseV2Param::Points* FaceParamPomelCV248::getFaceVertex(int kind) {
    return kind == 1 || kind == 295 ? &m_meshUV : &m_faceVertex;
}

const FaceBaseV2Param::Points* FaceParamPomelCV248::getBrowThinVertex() {
    m_browThinVertex = m_faceVertex;
    for (size_t start : {kBrowLeft, kBrowRight})
        for (size_t k = 0; k < 6; ++k) {
            const Vec2& u = m_faceVertex[start + 1 + k];
            const Vec2& d = m_faceVertex[start + 7 + k];
            const Vec2 m = MV::midPoint(u, d);
            m_browThinVertex[start + 1 + k] = u - (u - m) * 0.5f;
            m_browThinVertex[start + 7 + k] = d + (m - d) * 0.5f;
        }
    return &m_browThinVertex;
}

const uint16_t* FaceParamPomelCV248::getFaceTriangle(int& count, int kind) {
    const Indices* t = getFaceTriangle(kind);
    count = static_cast<int>(t->size());
    return t->data();
}

const FaceBaseV2Param::Indices* FaceParamPomelCV248::getFaceTriangle(int) {
    return m_mouthOpen ? &EM::Pomel_MouthOpenIndices : &EM::Pomel_MouthCloseIndices;
}

const FaceBaseV2Param::Indices* FaceParamPomelCV248::getEyePartTriangle() { return &EM::PomelEyeIndices; }
const FaceBaseV2Param::Indices* FaceParamPomelCV248::getPupilTriangle() { return &EM::Pomel_PupilIndex; }
const FaceBaseV2Param::Indices* FaceParamPomelCV248::getMouthPartTriangle() { return &EM::Pomel_MouthCloseIndices; }
const FaceBaseV2Param::Indices* FaceParamPomelCV248::getBrowPartTriangle() { return &EM::Pomel_MouthCloseIndices; }
const FaceBaseV2Param::Indices* FaceParamPomelCV248::getEyePartRectTriangle() {
    return &EM::Pomel_MouthCloseIndices;
}
const FaceBaseV2Param::Indices* FaceParamPomelCV248::getBrowPartRectTriangle() {
    return &EM::Pomel_MouthCloseIndices;
}

bool FaceParamPomelCV248::isMouthOpen() {
    const float w = static_cast<float>(m_detectWidth), h = static_cast<float>(m_detectHeight);
    const auto at = [&](size_t i) { return Vec2(m_faceVertex[i].x * w, m_faceVertex[i].y * h); };
    const Vec2 a = at(209), b = at(225), top = at(192), bottom = at(240);
    const float thickness = (MV::distance(a, top) + MV::distance(b, bottom)) / 2.0f;
    // Without a lip thickness there is nothing to measure: keep the state.
    if (!(thickness > 0.0f)) return m_mouthOpen;
    const float ratio = MV::distance(a, b) / thickness;
    m_mouthOpen = ratio > (m_mouthOpen ? kStayOpenAbove : kOpenAbove);
    return m_mouthOpen;
}

float FaceParamPomelCV248::getEyeOpenDegree(int eye) {
    const Points& p = m_eyePartVertex;
    if (eye == 0) return ratioOf(MV::distance(p[4], p[17]), MV::distance(p[10], p[21]));
    return ratioOf(MV::distance(p[91], p[104]), MV::distance(p[97], p[108]));
}

const FaceBaseV2Param::Points* FaceParamPomelCV248::getUVDataByType(int kind) {
    switch (kind) {
        case 1:
            return &m_eyeUV;
        case 2:
            return &m_pupilUV;
        case 3:
            return &m_pupilAlpha;
        default:
            return &m_meshUV;
    }
}

const FaceBaseV2Param::Indices* FaceParamPomelCV248::getIndexDataByType(int kind) {
    const Indices& t = EM::PomelEyeIndices;
    if (kind == 0 && m_leftEyeIndex.empty()) {
        for (size_t i = 0; i + 2 < t.size(); i += 6) m_leftEyeIndex.insert(m_leftEyeIndex.end(), &t[i], &t[i] + 3);
    } else if (kind == 1 && m_rightEyeIndex.empty()) {
        for (size_t i = 3; i + 2 < t.size(); i += 6)
            for (size_t k = 0; k < 3; ++k) m_rightEyeIndex.push_back(static_cast<uint16_t>(t[i + k] - 87));
    }
    return kind == 1 ? &m_rightEyeIndex : &m_leftEyeIndex;
}

}  // namespace VQE
