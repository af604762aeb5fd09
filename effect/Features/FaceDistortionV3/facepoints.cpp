#include "effect/Features/FaceDistortionV3/facepoints.h"

#include <cmath>
#include <cstring>

#include "effect/Features/FaceDistortionV3/FaceMeshOps.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

using namespace face_mesh_ops;

constexpr float kThreshold = 0.0001f;

Point2f_ faceN(Point2f_ u) { return face_mesh_ops::faceN(u, direc); }

}  // namespace

facepoints::facepoints() {
    std::memset(m_source, 0, sizeof m_source);
    std::memset(m_target, 0, sizeof m_target);
}

void facepoints::setOrganParameter(const Lmfiveorgan_st& organs, int eyeType) {
    m_organs = organs;
    if (eyeType < 0 || eyeType > 4) {
        // Without a known variant the eye points would have no position.
        static bool logged = false;
        if (!logged) {
            VQE_LOGW("facepoints: eye type %d is not 0 to 4; type %d is used", eyeType, kDefaultEyeType);
            logged = true;
        }
        eyeType = kDefaultEyeType;
    }
    m_eyeType = eyeType;
}

void facepoints::eyePoints(const Point2f_* a, Point2f_* out) {
    for (int eye = 0; eye < 2; ++eye) {
        Point2f_* o = out + 33 * eye;
        const EyeRing ring = eyeRing(a, eye);
        const Point2f_ e = ring.e;
        const Point2f_* l = ring.l;
        o[0] = e;
        o[1] = l[1];
        o[2] = scaleFrom(e, l[2], 1.3f);
        o[3] = scaleFrom(e, l[3], 1.6f);
        o[4] = scaleFrom(e, l[4], 1.4f);
        for (int k = 5; k <= 8; ++k) o[k] = l[k];
        o[9] = mid(o[1], o[2]);
        o[10] = scaleFrom(e, mid(l[2], l[3]), 1.6f);
        o[11] = scaleFrom(e, mid(l[4], l[3]), 1.6f);
        o[12] = mid(o[4], o[5]);
        o[13] = mid(l[5], l[6]);
        o[14] = mid(l[6], l[7]);
        o[15] = mid(l[8], l[7]);
        o[16] = mid(l[1], l[8]);
        innerEyeRing(ring, o);
    }
    out[66] = a[55] + (a[78] - a[55]) / 3.f;
    out[67] = a[58] + (a[79] - a[58]) / 3.f;
}

void facepoints::nosePoints(const Point2f_* a, Point2f_* o) { face_mesh_ops::nosePoints(a, o, 0.8f); }

void facepoints::mouthPoints(const Point2f_* a, Point2f_* o) { face_mesh_ops::mouthPoints(a, o); }

void facepoints::faceRings(float yaw, int width, int height, Point2f_* sourceRing, Point2f_* targetRing,
                           Point2f_* far) {
    Point2f_* arrays[2] = {m_source, m_target};
    // 1. Fixed contour widening, each array in its own face frame; 2. a
    //    turned face: the far half of the contour is widened further.
    widenContours(arrays, 1.f, direc, width, height);
    for (Point2f_* a : arrays) a[16] = a[16] - 0.369164f * faceN(faceU(a));
    // 3. A short lower face is lengthened.  A chin on the nose tip would
    //    divide by 0: that step is left out.
    const float noseToBrow = distance(m_source[46], m_source[43]);
    const float noseToChin = distance(m_source[46], m_source[16]);
    if (noseToChin > 0.f && noseToBrow > noseToChin) {
        const float b = 0.5f * noseToBrow / noseToChin;
        for (Point2f_* a : arrays) {
            const Point2f_ n = faceN(faceU(a));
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
        foreheadRing(a, rings[r], t, r == 0 ? 1.f : forehead, a[43], 3.1f);
        contourEnds(a, rings[r]);
    }
    // 5. Chin operations on the contour of T and the same ring points.
    chin();
    for (int i = 12; i <= 20; ++i) targetRing[i] = m_target[i];
    // 6. Centres, 7. rings B (toward the centre) and C (away from it).
    const Point2f_ centres[2] = {ringCentre(m_source, yaw), ringCentre(m_target, yaw)};
    const float d = distance(m_source[74], m_source[77]);
    const float fB = static_cast<float>(-1.5 * 3.5 * d * std::pow(0.125, 1.85));
    const float fC = static_cast<float>(2.0 * 3.5 * d * std::pow(0.25, 1.85));
    for (int r = 0; r < 2; ++r) innerOuterRings(arrays[r], rings[r], centres[r], fB, fC);
    // 8. Far points, 2 normalised units beyond their face points on the ray
    //    from the source centre.  They hang from the sampled face alone: the
    //    ring's forehead points are placed from the drawn nose tip, which
    //    smallFace moves, so the far ones are placed from the sampled tip.
    Point2f_ sampledForehead[kRingPoints];
    foreheadRing(m_source, sampledForehead, m_source[46], 1.f, m_source[43], 3.1f);
    farPoints(sampledForehead, m_source, centres[0], width, height, far);
}

void facepoints::faceShape(const RepresentInfo* controlPoints, int count) {
    Point2f_* s = m_source;
    Point2f_* t = m_target;
    const Point2f_ u = faceU(t), n = faceN(u);
    const Lmfiveorgan_st& o = m_organs;
    moveControlPoints(controlPoints, count, 5.f * o.zoomFace, u, n, s, t);
    if (std::fabs(o.cutFace) > kThreshold) offsetRows(kCutFace, 2.5f * o.cutFace, u, n, t, t);
    if (std::fabs(o.zoomCheekBone) > kThreshold) offsetRows(kZoomCheekBone, 5.f * o.zoomCheekBone, u, n, t, t);
    if (std::fabs(o.zoomJawBone) > kThreshold) offsetRows(kZoomJawBone, 5.f * o.zoomJawBone, u, n, t, t);
    if (std::fabs(o.faceSmooth) > kThreshold) offsetRows(kFaceSmooth, o.faceSmooth, u, n, t, t);
    // smallFace: each point is drawn in by its distance from the line S3-S29.
    const float d = distance(s[74], s[77]);
    if (d > 0.f) drawInFromLine(s, t, n, [&](float f) { return o.smallFace * (4.f / d) * f; });
}

void facepoints::eyes(Point2f_* eyeS, Point2f_* eyeT) {
    Point2f_* s = m_source;
    Point2f_* t = m_target;
    const Lmfiveorgan_st& o = m_organs;
    const float x = o.zoomEye;
    eyePoints(s, eyeS);
    const Point2f_ u = faceU(t), n = faceN(u);
    switch (m_eyeType) {
        case 0:
        case 1: radialEyeTypes(m_eyeType, s, t, x, u, n); break;
        case 2:
        case 3:
        case 4: {
            if (std::fabs(x) > kThreshold) {
                if (m_eyeType == 4)
                    offsetRows(kEyeShapeFive, -x, u, n, s, t);
                else
                    offsetRows(kEyeShapeThree, -x, u, n, s, t);
            }
            const bool halved = m_eyeType != 2;
            if (m_eyeType == 4)
                eyeZoomRows(kEyeZoomFive, x, halved, u, n, t);
            else
                eyeZoomRows(kEyeZoomFour, x, halved, u, n, t);
            break;
        }
        default: break;
    }
    // rotateEye: the two eyes turn in opposite senses, pi / 12 per unit.
    rotateEyes(t, o.rotateEye);
    eyePoints(t, eyeT);
    farEye(eyeT, o.farEye);
    // cornerEye moves the sampled corners, then pulls the eyes apart a little.
    cornerEye(s, eyeS, eyeT, o.cornerEye);
}

void facepoints::nose(float yaw, Point2f_* noseS, Point2f_* p) {
    nosePoints(m_source, noseS);
    nosePoints(m_target, p);
    noseMoves(m_source, m_organs.zoomNose, m_organs.moveNose, yaw, p);
}

void facepoints::mouth(Point2f_* mouthS, Point2f_* mouthT) {
    const Lmfiveorgan_st& o = m_organs;
    standardMouth(m_source, m_target, {o.dragLips, o.zoomMouth, o.moveMouth, o.lipEnhance}, 1.0, direc, mouthS,
                  mouthT);
}

void facepoints::chin() {
    Point2f_* t = m_target;
    const Lmfiveorgan_st& o = m_organs;
    const Point2f_ u = faceU(t), n = faceN(u);
    const float m = o.moveChin;
    const float reach = 1.5f * distance(t[74], t[77]);
    if (reach > 0.f) {
        static const float kUp[9] = {0.2f, 0.7f, 0.7f, 0.8f, 0.6f, 0.8f, 0.7f, 0.7f, 0.14f};
        static const float kDown[9] = {0.2f, 0.7f, 0.7f, 1.2f, 1.4f, 1.2f, 0.7f, 0.7f, 0.14f};
        static const float kFlat[9] = {0.2f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.14f};
        const float* w = m > 0.01f ? kUp : (m < -0.01f ? kDown : kFlat);
        const Point2f_ c = t[16];
        for (int k = 12; k <= 20; ++k) {
            const float f = clamp_(1.f - distance(t[k], c) / reach, 0.f, 1.f);
            t[k] = t[k] + w[k - 12] * m * f * 0.8f * n;
        }
    }
    const float p = o.pointyChin;
    t[14] = t[14] - p * (0.0130526f * u + 0.0203793f * n);
    t[15] = t[15] - p * (0.0163879f * u + 0.0255864f * n);
    t[16] = t[16] + p * (0.00000137238f * u - 0.00289622f * n);
    t[17] = t[17] + p * (0.0163874f * u - 0.0255864f * n);
    t[18] = t[18] + p * (0.0130526f * u - 0.0203793f * n);
}

void facepoints::computeMeshVertex_SDK(const Point2f_* p, const RepresentInfo* controlPoints, int count,
                                       float yaw, BasicMeshVertex* vertices, int width, int height) {
    if (!p || !vertices) return;
    if (count < 0) count = 0;
    // 1. Nostrils and nose bottom widened in the sampled points.
    widenNostrils(p, m_source);
    // 2. The drawn points start from the sampled ones.
    std::memcpy(m_target, m_source, sizeof m_target);

    faceShape(controlPoints, count);
    Point2f_ eyeS[kEyePoints], eyeT[kEyePoints];
    eyes(eyeS, eyeT);
    Point2f_ noseS[kNosePoints], noseT[kNosePoints];
    nose(yaw, noseS, noseT);
    Point2f_ mouthS[kMouthPoints], mouthT[kMouthPoints];
    mouth(mouthS, mouthT);
    Point2f_ ringS[kRingPoints], ringT[kRingPoints], far[kFarPoints];
    faceRings(yaw, width, height, ringS, ringT, far);

    writeMeshVertices({ringS, ringT, eyeS, eyeT, kEyePoints, noseS, noseT, mouthS, mouthT, far}, vertices);
}

}  // namespace VQE
