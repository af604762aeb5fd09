#include "effect/Features/FaceDistortionV3/TolvaneFacepoints.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effect/Features/FaceDistortionV3/FaceMeshOps.h"
#include "effect/Features/FaceDistortionV3/facepoints.h"
#include "foundation/log/VQELog.h"

namespace VQE {
namespace namespace_tolvane_new {

namespace {

using namespace face_mesh_ops;
using StandardPoints = VQE::facepoints;

constexpr float kThreshold = 0.0001f;
constexpr float kStep = 0.001f;

Point2f_ frameN(Point2f_ u) { return faceN(u, tolvane_direc); }

// This profile's eye shape table three has the rows of the standard table
// five; its across term enters with the opposite sign.
const OffsetRow (&kEyeShapeThreeOfProfile)[18] = kEyeShapeFive;

// The lid landmarks that the eye opening lowers.
constexpr int kFirstLid[5] = {52, 53, 72, 54, 55};
constexpr int kSecondLid[5] = {58, 59, 75, 60, 61};
// Brow anchors: first brow about the first eye centre, second about the second.
constexpr int kAnchorBrows[10] = {33, 64, 65, 66, 67, 68, 69, 70, 71, 42};

float yawRadians(float yaw) { return static_cast<float>(std::fabs(yaw) * 3.1415 / 180.0); }

}  // namespace

facepoints::facepoints() {
    m_organs.setAllToValue(0.f);
    std::memset(m_source, 0, sizeof m_source);
    std::memset(m_target, 0, sizeof m_target);
}

void facepoints::setOrganParameter(const Lmfiveorgan_st& organs, LEYEType eyeType, LCHEEKBONEType cheekBoneType,
                                   LJAWBONEType jawBoneType) {
    m_organs = organs;
    if (eyeType < 2 || eyeType > 4) {
        static bool logged = false;
        if (!logged) {
            VQE_LOGW("namespace_tolvane_new::facepoints: eye type %d is not 2 to 4; type %d is used", eyeType,
                     kDefaultEyeType);
            logged = true;
        }
        eyeType = kDefaultEyeType;
    }
    m_eyeType = eyeType;
    m_cheekBoneType = cheekBoneType;
    m_jawBoneType = jawBoneType;
}

bool facepoints::Dodeformation(float value, int32_t eOrient_) const { return !(value < -30.f && eOrient_ == 180); }

float computeEyeOpenDegree(Point2f_ a, Point2f_ b, Point2f_ c, Point2f_ d) {
    const float width = distance(a, b);
    // An eye whose corners coincide has no opening to measure.
    if (!(width > 0.f)) return 0.f;
    return distance(c, d) / width;
}

const std::vector<int>& facepoints::unusedVertices() {
    static const std::vector<int> unused = {196, 197, 198, 210, 304, 305};
    return unused;
}

void facepoints::eyePoints(const Point2f_* a, Point2f_* out) {
    StandardPoints::eyePoints(a, out);
    static const int kBrow[8] = {33, 64, 65, 66, 69, 70, 71, 42};
    for (int k = 0; k < 8; ++k) out[68 + k] = a[kBrow[k]];
    out[76] = a[33] + 0.5f * (a[33] - a[64]);
    out[77] = a[42] + 0.5f * (a[42] - a[71]);
}

void facepoints::prepare(const Point2f_* p) {
    Point2f_* s = m_source;
    // Nostrils and nose bottom widened in the sampled points.
    widenNostrils(p, s);
    // The upper lids sit lower the more open the eye is.
    const Point2f_ n = frameN(faceU(p));
    const float d1 = computeEyeOpenDegree(p[52], p[55], p[72], p[73]);
    const float d2 = computeEyeOpenDegree(p[58], p[61], p[75], p[76]);
    for (int k : kFirstLid) s[k] = p[k] - 0.3f * d1 * n;
    for (int k : kSecondLid) s[k] = p[k] - 0.3f * d2 * n;
    std::memcpy(m_target, s, sizeof m_target);
    // A nose bridge short against the lower face: eyes, brows and bridge are
    // lifted, in both arrays, so the mesh keeps room between eyes and nose.
    liftShortBridge(s, m_target, tolvane_direc);
}

void facepoints::faceShape(const RepresentInfo* controlPoints, int count, float yaw) {
    Point2f_* s = m_source;
    Point2f_* t = m_target;
    const Point2f_ u = faceU(t), n = frameN(u);
    const Lmfiveorgan_st& o = m_organs;
    // The brows' outer landmarks stay where they are through the face shape.
    const Point2f_ keep64 = t[64], keep71 = t[71];
    if (std::fabs(5.f * o.zoomFace) > kStep) moveControlPoints(controlPoints, count, 5.f * o.zoomFace, u, n, s, t);
    if (std::fabs(o.cutFace) > kThreshold) offsetRows(kCutFace, 2.5f * o.cutFace, u, n, t, t);
    if (std::fabs(o.zoomCheekBone) > kThreshold) {
        if (m_cheekBoneType == 0) offsetRows(kCheekBoneOne, 5.f * o.zoomCheekBone, u, n, t, t);
        if (m_cheekBoneType == 1) offsetRows(kCheekBoneTwo, 5.f * o.zoomCheekBone, u, n, t, t);
    }
    if (std::fabs(o.zoomJawBone) > kThreshold) {
        if (m_jawBoneType == 0) offsetRows(kJawBoneOne, 5.f * o.zoomJawBone, u, n, t, t);
        if (m_jawBoneType == 1) offsetRows(kJawBoneTwo, 5.f * o.zoomJawBone, u, n, t, t);
    }
    if (std::fabs(o.vFace) > kThreshold) offsetRows(kVFace, o.vFace, u, n, t, t);
    // smallFace, weaker on a turned face.
    const float d = distance(s[74], s[77]);
    if (std::fabs(o.smallFace) > kStep && d > 0.f) {
        const float factor = (4.f / d) * (0.5f * std::cos(yawRadians(yaw)) + 0.5f);
        drawInFromLine(s, t, n, [&](float f) { return o.smallFace * factor * f; });
    }
    t[64] = keep64;
    t[71] = keep71;
}

void facepoints::eyes(float pitch, Point2f_* eyeS, Point2f_* eyeT) {
    Point2f_* s = m_source;
    Point2f_* t = m_target;
    const Lmfiveorgan_st& o = m_organs;
    const float x = o.zoomEye;
    eyePoints(s, eyeS);
    const Point2f_ u = faceU(t), n = frameN(u);
    if (m_eyeType == 4) {
        if (std::fabs(x) > kThreshold) offsetRows(kEyeShapeFive, -x, u, n, s, t);
        eyeZoomRows(kEyeZoomFive, x, true, u, n, t);
    } else {
        if (std::fabs(x) > kThreshold) {
            for (const OffsetRow& r : kEyeShapeThreeOfProfile) {
                const int i = static_cast<int>(r.index);
                t[i] = s[i] - x * (r.a * u - r.b * n);
            }
        }
        if (m_eyeType == 3)
            eyeZoomRows(kEyeZoomFour, x, true, u, n, t);
        else
            eyeZoomRows(kEyeZoomThree, x, false, u, n, t);
    }
    if (std::fabs(o.rotateEye) > kStep) rotateEyes(t, o.rotateEye);
    eyePoints(t, eyeT);
    // A negative temple value draws the brows' outer ends out.
    if ((m_eyeType == 2 || m_eyeType == 3) && o.temple < 0.f && std::fabs(o.temple) > kThreshold) {
        eyeT[76] = eyeT[76] + (-0.25f * o.temple) * (t[64] - t[33]);
        eyeT[77] = eyeT[77] + (-0.25f * o.temple) * (t[71] - t[42]);
    }
    // moveEye: full up to a pitch of 20 degrees, nothing from 40.
    const float m = o.moveEye * std::max(1.f - std::max(pitch - 20.f, 0.f) / 20.f, 0.f);
    if (std::fabs(0.4f * m) > kThreshold) {
        const Point2f_ ne = frameN((eyeT[33] - eyeT[0]) / 4.f);
        for (int i = 0; i < 68; ++i) eyeT[i] = eyeT[i] - 0.4f * m * ne;
    }
    farEye(eyeT, o.farEye);
    if (std::fabs(o.cornerEye) > kStep) cornerEye(s, eyeS, eyeT, o.cornerEye);
    if (std::fabs(o.jumpEyebrow) > kStep) {
        const float j = 2.3f * o.jumpEyebrow;
        const Point2f_ nt = frameN(faceU(t));
        const struct {
            int a, b;
            float k;
        } kRows[] = {{69, 74, 21.f}, {70, 73, 20.f}, {71, 72, 6.5f}};
        for (const auto& r : kRows) {
            const Point2f_ move = (-0.0240846f * r.k * j) * nt;
            eyeT[r.a] = eyeT[r.a] + move;
            eyeT[r.b] = eyeT[r.b] + move;
        }
    }
}

void facepoints::mouth(Point2f_* mouthS, Point2f_* mouthT) {
    Point2f_* t = m_target;
    const Lmfiveorgan_st& o = m_organs;
    StandardPoints::mouthPoints(m_source, mouthS);
    const Point2f_ u = faceU(t), n = frameN(u);
    if (std::fabs(o.dragLips) > kThreshold) offsetRows(kDragLips, 5.f * o.dragLips, u, n, t, t);
    const float x = guardedMouthZoom(t, o.zoomMouth);
    if (std::fabs(x) > kStep) zoomMouth(t, x);
    if (std::fabs(o.moveMouth) > kStep)
        for (int i = 84; i <= 103; ++i) t[i] = t[i] - 0.6f * o.moveMouth * n;
    // The lips are enhanced before the dense points, so all of them follow.
    if (std::fabs(5.f * o.lipEnhance) > kThreshold) {
        const Point2f_ ut = faceU(t), nt = frameN(ut);
        offsetRows(kLipEnhance, 5.f * o.lipEnhance, ut, nt, t, t);
    }
    StandardPoints::mouthPoints(t, mouthT);
}

void facepoints::faceRings(float yaw, int width, int height, Point2f_* sourceRing, Point2f_* targetRing,
                           Point2f_* far) {
    Point2f_* arrays[2] = {m_source, m_target};
    // A turned face is narrower in the image: the contour work grows by g.
    const float g = static_cast<float>(std::min(1.0 / (std::cos(std::fabs(yaw) * 3.1415 / 180.0) + 0.001), 10.0));
    // 1. Fixed contour widening, each array in its own face frame; 2. the
    //    far half of a turned face's contour is widened further.
    widenContours(arrays, g, tolvane_direc, width, height);
    // The chin goes down more on a turned face.
    const float chinShift = static_cast<float>(0.02 * std::sin(std::fabs(yaw) * 3.1415 / 180.0) + 0.0111868);
    for (Point2f_* a : arrays) a[16] = a[16] - (33.f * chinShift * g) * frameN(faceU(a));
    // 3. A short lower face is lengthened.
    const float noseToBrow = distance(m_source[46], m_source[43]);
    const float noseToChin = distance(m_source[46], m_source[16]);
    if (noseToBrow > noseToChin) {
        const float b = 0.01f * (noseToBrow - noseToChin) * g;
        for (Point2f_* a : arrays) {
            const Point2f_ n = frameN(faceU(a));
            for (int i = 0; i <= 32; ++i) a[i] = a[i] - b * n;
        }
    }
    // 4. Ring A: the contour, the forehead over the brows and two points
    //    beyond the contour's ends.
    const Point2f_ t = m_target[46];
    const float forehead = 1.f + 0.1f * m_organs.zoomForehead;
    Point2f_* rings[2] = {sourceRing, targetRing};
    for (int r = 0; r < 2; ++r) {
        const Point2f_* a = arrays[r];
        foreheadRing(a, rings[r], t, r == 0 ? 1.f : forehead, mid(a[37], a[38]), 2.1f);
        contourEnds(a, rings[r]);
    }
    // 5. Chin: moveChin moves the contour of T and ring A; pointyChin only
    //    the contour, which rings B and C are built from.
    Point2f_* tt = m_target;
    const Point2f_ u = faceU(tt), n = frameN(u);
    const float m = m_organs.moveChin;
    if (m > kStep) {
        const float reach = 1.5f * distance(tt[74], tt[77]);
        if (reach > 0.f) {
            static const float kUp[9] = {0.2f, 0.7f, 0.7f, 0.8f, 0.6f, 0.8f, 0.7f, 0.7f, 0.14f};
            const Point2f_ c = tt[16];
            for (int k = 12; k <= 20; ++k) {
                const float f = clamp_(1.f - distance(tt[k], c) / reach, 0.f, 1.f);
                tt[k] = tt[k] + (-1.5f * kUp[k - 12] * m * f * 0.8f) * n;
            }
        }
    } else if (m < -kStep) {
        offsetRows(kMoveChin, 5.f * m, u, n, tt, tt);
    }
    for (int i = 8; i <= 24; ++i) targetRing[i] = tt[i];
    const float p = m_organs.pointyChin;
    if (p > 0.00001f) offsetRows(kChinOne, -5.f * p, g * u, g * n, tt, tt);
    if (p < -0.00001f) offsetRows(kChinTwo, -5.f * p, g * u, g * n, tt, tt);
    // 6. Centres, 7. rings B (toward the centre) and C (away from it).
    const Point2f_ centres[2] = {ringCentre(m_source, yaw), ringCentre(m_target, yaw)};
    const float d = distance(m_source[74], m_source[77]);
    const float fB = static_cast<float>(-1.5 * 3.5 * d * std::pow(0.125, 1.85)) * g;
    const float fC = static_cast<float>(2.0 * 3.5 * d * std::pow(0.25, 1.85)) * g;
    for (int r = 0; r < 2; ++r) innerOuterRings(arrays[r], rings[r], centres[r], fB, fC);
    // 8. Far points, 2 normalised units beyond their face points on the ray
    //    from the source centre.
    farPoints(sourceRing, m_source, centres[0], width, height, far);
}

void facepoints::computeMeshVertex_SDK(const Point2f_* p, const RepresentInfo* controlPoints, int count, float yaw,
                                       BasicMeshVertex* vertices, int width, int height, float pitch) {
    if (!p || !vertices) return;
    if (count < 0) count = 0;
    prepare(p);
    faceShape(controlPoints, count, yaw);
    Point2f_ eyeS[kEyePoints], eyeT[kEyePoints];
    eyes(pitch, eyeS, eyeT);
    Point2f_ noseS[kNosePoints], noseT[kNosePoints];
    StandardPoints::nosePoints(m_source, noseS);
    StandardPoints::nosePoints(m_target, noseT);
    noseMoves(m_source, m_organs.zoomNose, m_organs.moveNose, yaw, noseT);
    Point2f_ mouthS[kMouthPoints], mouthT[kMouthPoints];
    mouth(mouthS, mouthT);
    Point2f_ ringS[kRingPoints], ringT[kRingPoints], far[kFarPoints];
    faceRings(yaw, width, height, ringS, ringT, far);

    static_assert(followsMeshLayout<facepoints>(), "the blocks follow each other as the writer lays them out");
    writeMeshVertices({ringS, ringT, eyeS, eyeT, kEyePoints, noseS, noseT, mouthS, mouthT, far}, vertices);
    // Brow anchors pin the skin between brows and eyes; a negative moveEye
    // pulls them further from the eyes, so the lowered eyes have room.
    const float base = m_organs.moveEye >= 0.f ? 1.f : 1.f + 2.8f * m_organs.moveEye;
    for (int k = 0; k < kBrowAnchors; ++k) {
        const float scale = (k == 4 || k == 5) ? 0.6f : ((k == 3 || k == 6) ? 0.9f : 1.f);
        const Point2f_ brow = p[kAnchorBrows[k]];
        const Point2f_ centre = k < 5 ? p[74] : p[77];
        const Point2f_ anchor = brow - (0.3f * base * scale) * (brow - centre);
        putVertex(vertices, kAnchorFirst + k, anchor, anchor);
    }
    putVertex(vertices, kBridgeVertex, m_source[43], m_source[43]);
}

}  // namespace namespace_tolvane_new
}  // namespace VQE
