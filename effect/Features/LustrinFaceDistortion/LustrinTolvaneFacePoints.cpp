#include "effect/Features/LustrinFaceDistortion/LustrinTolvaneFacePoints.h"

#include <cmath>
#include <cstring>

#include "effect/Features/FaceDistortionV3/FaceMeshOps.h"
#include "effect/Features/FaceDistortionV3/TolvaneFacepoints.h"
#include "effect/Features/FaceDistortionV3/facepoints.h"
#include "effect/Features/LustrinFaceDistortion/LustrinFaceOffsetTables.h"
#include "foundation/log/VQELog.h"

namespace LustrinEngine {
namespace namespace_tolvane {

namespace {

using namespace VQE::face_mesh_ops;

constexpr float kThreshold = 0.0001f;

}  // namespace

facepoints::facepoints(Steps steps)
    : m_steps(steps),
      m_direction(steps == Steps::TolvaneNew ? namespace_tolvane_new::tolvane_direc
                                             : (steps == Steps::Pomel ? namespace_pomel::direc_pomel : tolvane_direc)) {
    m_organs.setAllToValue(0.f);
    std::memset(m_source, 0, sizeof m_source);
    std::memset(m_deformed, 0, sizeof m_deformed);
}

void facepoints::setOrganParameter(Lmfiveorgan organs, LEYEType eye, LCHEEKBONEType cheekbone,
                                   LJAWBONEType jawbone) {
    m_organs = organs;
    if (eye < LEYE_ONE || eye > LEYE_FIVE) {
        static bool logged = false;
        if (!logged) {
            VQE_LOGW("namespace_tolvane::facepoints: eye type %d is not 0 to 4; type 0 is used",
                     static_cast<int>(eye));
            logged = true;
        }
        eye = LEYE_ONE;
    }
    m_eye = eye;
    m_cheekbone = cheekbone;
    m_jawbone = jawbone;
}

Point2f_ facepoints::across(Point2f_ h) const { return faceN(h, m_direction); }

void facepoints::smoothContour(Point2f_* s, Point2f_* d, bool leftFalling) {
    // 1. Each contour point's displacement length is drawn towards its
    //    neighbour's (the side nearer the chin), read as before the step.
    Point2f_ move[33];
    float len[33];
    for (int i = 0; i <= 32; ++i) {
        move[i] = d[i] - s[i];
        len[i] = distance(d[i], s[i]);
    }
    const auto blend = [&](int i, int j, bool mean) {
        if (!(len[j] > 0.01f && len[i] > 0.01f && std::fabs(len[i] - len[j]) / len[j] > 0.01f)) return;
        const float target = mean ? 0.5f * (len[j] + len[i]) : 0.2f * len[j] + 0.8f * len[i];
        d[i] = s[i] + (target / len[i]) * move[i];
    };
    for (int i = 17; i <= 31; ++i) blend(i, i - 1, i >= 22 && i <= 27);
    for (int i = 0; i <= 16; ++i) blend(i, i + 1, i >= 5 && i <= 10);
    // 2. Each point becomes the mean of its neighbours, the predecessor
    //    already averaged.
    for (Point2f_* a : {d, s}) {
        if (leftFalling) {
            for (int i = 15; i >= 1; --i) a[i] = (a[i - 1] + a[i + 1]) / 2.f;
        } else {
            for (int i = 1; i <= 15; ++i) a[i] = (a[i - 1] + a[i + 1]) / 2.f;
        }
        for (int i = 17; i <= 31; ++i) a[i] = (a[i - 1] + a[i + 1]) / 2.f;
    }
}

void facepoints::pomelChin(Point2f_ h, Point2f_ n, Point2f_* faceD) {
    Point2f_* d = m_deformed;
    const auto move = [&](int i, Point2f_ by) {
        d[i] = d[i] + by;
        faceD[i] = d[i];
    };
    const float p = m_organs.pointyChin;
    const Point2f_ a = 0.0130526f * h + 0.0203793f * n, b = 0.0163879f * h + 0.0255864f * n;
    const Point2f_ c = 0.0163874f * h - 0.0255864f * n, e = 0.0130526f * h - 0.0203793f * n;
    move(12, -2.5f * p * a);
    move(13, -3.5f * p * a);
    move(14, -4.f * p * a);
    move(15, -2.5f * p * b);
    move(17, 2.5f * p * c);
    move(18, 4.f * p * e);
    move(19, 3.5f * p * e);
    move(20, 2.5f * p * e);
    // shrinkchin: two sweeps, then the contour smoothed again; the mesh
    // keeps the contour it had, the rings take the smoothed one.
    const float k = m_extra.shrinkchin;
    const struct {
        int i;
        float w;
    } kFirstA[] = {{9, -1.5f}, {10, -1.5f}, {11, -2.5f}, {12, -2.5f}, {13, -3.5f}, {14, -5.f}, {15, -3.5f}},
      kFirstE[] = {{17, 3.5f}, {18, 5.f}, {19, 3.5f}, {20, 2.5f}, {21, 2.5f}, {22, 1.5f}, {23, 1.5f}},
      kSecondN[] = {{11, -2.5f}, {12, -2.5f}, {13, -3.5f}, {14, -5.f}, {15, -3.5f}, {16, -3.5f},
                    {17, -3.5f}, {18, -5.f},  {19, -3.5f}, {20, -2.5f}, {21, -2.5f}};
    for (const auto& r : kFirstA) move(r.i, r.w * k * a);
    for (const auto& r : kFirstE) move(r.i, r.w * k * e);
    const Point2f_ down = 0.0203793f * n;
    for (const auto& r : kSecondN) move(r.i, r.w * k * down);
    smoothContour(m_source, m_deformed, true);
}

void facepoints::pomelEyes(Point2f_* eyeS, Point2f_* eyeD) {
    Point2f_* s = m_source;
    Point2f_* d = m_deformed;
    const float x = m_organs.zoomEye;
    const Point2f_ h = faceU(s), n = across(h);
    // Eye type 5's fixed lid moves, in S and D alike.
    const auto typeFiveLids = [&](Point2f_* a) {
        constexpr float kStep = 0.2377314f;
        a[52] = a[52] - kStep * h;
        a[61] = a[61] + kStep * h;
        for (int i : {56, 57, 62, 63, 73, 76}) a[i] = a[i] - kStep * n;
    };
    const auto widenCorners = [](Point2f_* eye) {
        eye[13] = eye[13] + 0.08f * (eye[13] - eye[0]);
        eye[29] = eye[29] + 0.08f * (eye[29] - eye[0]);
    };
    if (m_eye == LEYE_FIVE) {
        typeFiveLids(s);
        eyeMesh(s, eyeS);
        widenCorners(eyeS);
        typeFiveLids(d);
        if (std::fabs(x) > kThreshold) offsetRows(namespace_pomel::s_eye_shapesix_offset, -x, h, n, s, d);
        const Point2f_ hd = faceU(d), nd = across(hd);
        if (std::fabs(4.5f * x) > kThreshold) {
            for (const OffsetRecord& r : namespace_pomel::s_eye_zoomsix_offset) {
                const int i = static_cast<int>(r.index);
                const float k = (i == 52 || i == 61 || i == 62 || i == 63 ? 0.5f : 0.8f) * 4.5f * x;
                d[i] = d[i] - k * (r.a * hd + r.b * nd);
            }
        }
    } else {
        eyeMesh(s, eyeS);
        if (m_eye == LEYE_ONE || m_eye == LEYE_TWO) {
            radialEyeTypes(m_eye, s, d, x, h, n);
        } else {
            if (std::fabs(x) > kThreshold) offsetRows(namespace_pomel::s_eye_shapethree_offset, -x, h, n, s, d);
            const Point2f_ hd = faceU(d), nd = across(hd);
            if (m_eye == LEYE_THREE && std::fabs(4.5f * x) > kThreshold)
                eyeZoomRows(s_eye_zoomfour_offset, x, false, hd, nd, d);
            if (m_eye == LEYE_FOUR && std::fabs(9.f * x) > kThreshold)
                eyeZoomRows(s_eye_zoomfour_offset, 2.f * x, true, hd, nd, d);
        }
    }
    rotateEyes(d, m_organs.rotateEye, 1.5);
    eyeMesh(d, eyeD);
    const float zoomFace = m_organs.zoomFace;
    if ((m_eye == LEYE_FOUR || m_eye == LEYE_FIVE) && zoomFace < -0.0001f) {
        eyeD[76] = eyeD[76] - 1.2f * zoomFace * (d[64] - d[33]);
        eyeD[77] = eyeD[77] - 1.2f * zoomFace * (d[71] - d[42]);
    }
    if (m_eye == LEYE_FIVE) {
        widenCorners(eyeD);
        if (std::fabs(x) > 0.001f) {
            const Point2f_ hd = faceU(d), nd = across(hd);
            for (int i : {9, 25}) eyeD[i] = eyeD[i] - x * (0.0554131f * nd - 0.004933178f * hd);
            eyeD[12] = eyeD[12] - (eyeD[12] - eyeD[28]) * x;
            eyeD[28] = eyeD[28] - (eyeD[12] - eyeD[28]) * x;
            for (int i : {5, 21}) eyeD[i] = eyeD[i] - 0.36f * x * nd;
            eyeD[45] = eyeD[45] + (eyeD[45] - eyeD[61]) * (0.5f * x);
            eyeD[61] = eyeD[61] + (eyeD[45] - eyeD[61]) * (0.5f * x);
        }
    }
    const float k = 0.8f * m_extra.moveye;
    if (std::fabs(k) > kThreshold) {
        const Point2f_ up = across((eyeD[33] - eyeD[0]) / 4.f);
        for (int i = 0; i < kWideEyePoints; ++i) eyeD[i] = eyeD[i] - k * up;
    }
    farEye(eyeD, 1.5 * static_cast<double>(m_organs.farEye));
    cornerEye(s, eyeS, eyeD, m_organs.cornerEye);
}

void facepoints::setExtraParameters(float moveye, float vface, float temple, float shrinkchin) {
    m_extra = {moveye, vface, temple, shrinkchin};
}

bool facepoints::Dodeformation(float angle, eOrient_ orient) const { return !(angle < -30.f && orient == 180); }

void facepoints::prepare(const Point2f_* landmarks) {
    // Nose sides and nose bottom widened in the source points; the deformed
    // points start from them, and a short bridge lifts eyes and brows in both.
    widenNostrils(landmarks, m_source);
    std::memcpy(m_deformed, m_source, sizeof m_deformed);
    if (m_steps == Steps::Sevik) return;
    liftShortBridge(m_source, m_deformed, m_direction);
    if (m_steps == Steps::Tolvane) return;
    // The brows move along N by the ratio of bridge to lower face: in pomel
    // always, in tolvane_new for a short lower face (nothing for a chin on
    // the nose tip).
    const float bridge = distance(m_source[46], m_source[43]);
    const float lower = distance(m_source[46], m_source[16]);
    if (lower > 0.f && (m_steps == Steps::Pomel || lower < 1.5f * bridge)) {
        const Point2f_ move = (bridge / lower) * across(faceU(m_source));
        for (int i : {64, 65, 66, 67, 68, 69, 70, 71, 33, 42}) {
            m_source[i] = m_source[i] + move;
            m_deformed[i] = m_deformed[i] + move;
        }
    }
}

void facepoints::lm_compute_control_params_front_face_two(const RepresentInfo_* infos, int count) {
    const Point2f_* s = m_source;
    Point2f_* d = m_deformed;
    const Lmfiveorgan& o = m_organs;
    const Point2f_ h = faceU(s), n = across(h);
    const bool tolvaneNew = m_steps == Steps::TolvaneNew;
    const bool pomel = m_steps == Steps::Pomel;
    const bool keepBrowEnds = tolvaneNew || pomel;
    // tolvane_new and pomel keep the brows' outer ends through the face shape.
    const Point2f_ keep64 = d[64], keep71 = d[71];
    moveControlPoints(infos, count, 5.f * o.zoomFace, h, n, s, d);
    if (keepBrowEnds && o.zoomFace < 0.f && std::fabs(5.f * o.zoomFace) > kThreshold) {
        d[33] = d[33] - 0.5f * o.zoomFace * h;
        d[42] = d[42] + 0.5f * o.zoomFace * h;
    }
    if (std::fabs(o.cutFace) > kThreshold) offsetRows(s_cutface_offset, 2.5f * o.cutFace, h, n, d, d);
    const bool sevik = m_steps == Steps::Sevik;
    if (sevik && std::fabs(o.zoomCheekBone) > kThreshold)
        offsetRows(namespace_sevik::s_cheekbone_zoom_offset, 5.f * o.zoomCheekBone, h, n, d, d);
    if (sevik && std::fabs(o.zoomJawBone) > kThreshold)
        offsetRows(namespace_sevik::s_jawbone_zoom_offset, 5.f * o.zoomJawBone, h, n, d, d);
    if (pomel && std::fabs(o.zoomCheekBone) > kThreshold)
        offsetRows(namespace_pomel::s_cheekbone_zoom_offset, 5.f * o.zoomCheekBone, h, n, d, d);
    if (pomel && std::fabs(o.zoomJawBone) > kThreshold)
        offsetRows(namespace_pomel::s_jawbone_zoom_offset, 5.f * o.zoomJawBone, h, n, d, d);
    if (!sevik && !pomel && std::fabs(o.zoomCheekBone) > kThreshold) {
        if (m_cheekbone == LCHEEKBONE_ONE) offsetRows(s_cheekbone_zoom_offset_1, 5.f * o.zoomCheekBone, h, n, d, d);
        if (m_cheekbone == LCHEEKBONE_TWO) offsetRows(s_cheekbone_zoom_offset_2, 5.f * o.zoomCheekBone, h, n, d, d);
    }
    if (!sevik && !pomel && std::fabs(o.zoomJawBone) > kThreshold) {
        if (m_jawbone == LJAWBONE_ONE) offsetRows(s_jawbone_zoom_offset_1, 5.f * o.zoomJawBone, h, n, d, d);
        if (m_jawbone == LJAWBONE_TWO) offsetRows(s_jawbone_zoom_offset_2, 5.f * o.zoomJawBone, h, n, d, d);
    }
    if (!keepBrowEnds && std::fabs(o.faceSmooth) > kThreshold)
        offsetRows(s_facesmooth_offset, o.faceSmooth, h, n, d, d);
    if (tolvaneNew && std::fabs(m_extra.vface) > kThreshold)
        offsetRows(namespace_tolvane_new::s_vface_offset, m_extra.vface, h, n, d, d);
    // smallface draws each point in by its distance from the line S3-S29.
    const float e = distance(s[74], s[77]);
    const float small = pomel ? 1.5f * o.smallFace : o.smallFace;
    if (e > 0.f) drawInFromLine(s, d, n, [&](float delta) { return small * delta * (4.f / e); });
    if (pomel) smoothContour(m_source, m_deformed, false);
    if (keepBrowEnds) {
        d[64] = keep64;
        d[71] = keep71;
    }
}

void facepoints::eyeMesh(const Point2f_* p, Point2f_* out) const {
    if (m_steps != Steps::TolvaneNew && m_steps != Steps::Pomel) {
        VQE::facepoints::eyePoints(p, out);
        return;
    }
    VQE::namespace_tolvane_new::facepoints::eyePoints(p, out);
    if (m_steps == Steps::Pomel) {
        // pomel's points below the inner corners lie two thirds of the way.
        out[66] = out[5] + 2.f * (p[78] - out[5]) / 3.f;
        out[67] = p[58] + 2.f * (p[79] - p[58]) / 3.f;
    }
    // The points beyond the brow ends always come from the source points.
    out[76] = m_source[33] + 0.5f * (m_source[33] - m_source[64]);
    out[77] = m_source[42] + 0.5f * (m_source[42] - m_source[71]);
}

void facepoints::lm_image_transform_gl_eye_points(Point2f_* eyeS, Point2f_* eyeD) {
    if (m_steps == Steps::Pomel) {
        pomelEyes(eyeS, eyeD);
        return;
    }
    const Point2f_* s = m_source;
    Point2f_* d = m_deformed;
    const float x = m_organs.zoomEye;
    eyeMesh(s, eyeS);
    const Point2f_ h = faceU(s), n = across(h);
    if (m_eye == LEYE_ONE || m_eye == LEYE_TWO) {
        radialEyeTypes(m_eye, s, d, x, h, n);
    } else {
        if (std::fabs(x) > kThreshold) {
            if (m_eye == LEYE_FIVE) {
                offsetRows(s_eye_shapefive_offset, -x, h, n, s, d);
            } else if (m_steps == Steps::Sevik) {
                // Shape three subtracts the across term with the opposite sign.
                offsetRows(namespace_sevik::s_eye_shapethree_offset, -x, h, -1.f * n, s, d);
            } else {
                offsetRows(s_eye_shapethree_offset, -x, h, -1.f * n, s, d);
            }
        }
        // The zoom reads the frame of the reshaped eyes.
        const Point2f_ hd = faceU(d), nd = across(hd);
        if (std::fabs(4.5f * x) > kThreshold) {
            // sevik has no zoom three: zoom four, every row at full strength.
            if (m_eye == LEYE_THREE && m_steps == Steps::Sevik)
                eyeZoomRows(s_eye_zoomfour_offset, x, false, hd, nd, d);
            if (m_eye == LEYE_THREE && m_steps == Steps::Tolvane)
                eyeZoomRows(s_eye_zoomthree_offset, x, false, hd, nd, d);
            if (m_eye == LEYE_FOUR) eyeZoomRows(s_eye_zoomfour_offset, x, true, hd, nd, d);
            if (m_eye == LEYE_FIVE) eyeZoomRows(s_eye_zoomfive_offset, x, true, hd, nd, d);
        }
    }
    rotateEyes(d, m_organs.rotateEye);
    eyeMesh(d, eyeD);
    if (m_steps == Steps::TolvaneNew) {
        // The temple moves draw the points beyond the brow ends outwards.
        const float temple = m_extra.temple;
        const bool byTemple = m_eye == LEYE_THREE && temple < 0.f && std::fabs(temple) > kThreshold;
        const float zoomFace = m_organs.zoomFace;
        const bool byFace = m_eye == LEYE_FOUR && zoomFace < 0.f && std::fabs(zoomFace) > kThreshold;
        if (byTemple || byFace) {
            eyeD[76] = eyeD[76] - 0.25f * temple * (d[64] - d[33]);
            eyeD[77] = eyeD[77] - 0.25f * temple * (d[71] - d[42]);
        }
        // moveye: the eye meshes move along the frame of their own centres.
        const float k = 0.4f * m_extra.moveye;
        if (std::fabs(k) > kThreshold) {
            const Point2f_ up = across((eyeD[33] - eyeD[0]) / 4.f);
            for (int i = 0; i < 68; ++i) eyeD[i] = eyeD[i] - k * up;
        }
    }
    farEye(eyeD, m_organs.farEye);
    cornerEye(s, eyeS, eyeD, m_organs.cornerEye);
}

void facepoints::lm_image_transform_gl_nose_points(float yaw, Point2f_* noseS, Point2f_* noseD) {
    if (m_steps == Steps::Pomel) {
        // A narrower bridge, a stronger zoom spread over its own rows and a
        // doubled move.
        static const NoseShape kPomelNose = {
            {{3, 1.f}, {15, 1.f}, {16, 1.f}, {2, 0.9f}, {14, 0.8f}, {1, 0.64f}, {13, 0.56f}, {0, 0.32f}, {27, 0.4f},
             {25, 0.2f}},
            {{9, 1.f}, {17, 1.f}, {18, 1.f}, {10, 0.9f}, {19, 0.8f}, {11, 0.64f}, {20, 0.56f}, {12, 0.32f},
             {26, 0.4f}, {24, 0.2f}},
            1.1f,
            1.28f};
        nosePoints(m_source, noseS, 0.64f);
        nosePoints(m_deformed, noseD, 0.64f);
        const double a = 3.0 * m_organs.zoomNose, ay = std::fabs(yaw);
        const double reduced = a * (1.0 - (ay - 20.0) / 30.0);
        const float side1 = ay > 50.0 ? 0.f : static_cast<float>(yaw < -20.f ? reduced : a);
        const float side2 = ay > 50.0 ? 0.f : static_cast<float>(yaw > 20.f ? reduced : a);
        shapeNose(m_source, side1, side2, m_organs.moveNose, kPomelNose, noseD);
        return;
    }
    VQE::facepoints::nosePoints(m_source, noseS);
    VQE::facepoints::nosePoints(m_deformed, noseD);
    noseMoves(m_source, m_organs.zoomNose, m_organs.moveNose, yaw, noseD);
}

void facepoints::lm_image_transform_gl_mouth_points(Point2f_* mouthS, Point2f_* mouthD) {
    const Point2f_* s = m_source;
    Point2f_* d = m_deformed;
    const Lmfiveorgan& o = m_organs;
    mouthPoints(s, mouthS);
    const Point2f_ h = faceU(s), n = across(h);
    if (std::fabs(o.dragLips) > kThreshold) offsetRows(s_lips_drag_offset, 5.f * o.dragLips, h, n, d, d);
    const bool pomel = m_steps == Steps::Pomel;
    zoomMouth(d, guardedMouthZoom(d, o.zoomMouth, pomel ? 2.0 : 1.0));
    // movmouth moves along a fixed perpendicular of the eye line, whatever
    const Point2f_ v = 0.15f * (d[77] - d[74]);
    const Point2f_ up{-v.y, v.x};
    // the profile's direction, except in pomel.
    const float sense = pomel ? m_direction : 1.f;
    for (int i = 84; i <= 103; ++i) d[i] = d[i] + sense * o.moveMouth * up;
    mouthPoints(d, mouthD);
    if (std::fabs(5.f * o.lipEnhance) > kThreshold) {
        const Point2f_ hd = faceU(d), nd = across(hd);
        offsetRows(s_lipenhance_offset, 5.f * o.lipEnhance, hd, nd, d, d);
        outerMouthPoints(d, mouthD);
    }
}

void facepoints::lm_compute_interpolation_face_points_6(float yaw, float width, float height, Point2f_* faceS,
                                                         Point2f_* faceD, Point2f_* border) {
    Point2f_* s = m_source;
    Point2f_* d = m_deformed;
    Point2f_* both[2] = {s, d};
    const Point2f_ h = faceU(s), n = across(h);
    // 1. Contour widening, both arrays in the source frame.
    const bool pomel = m_steps == Steps::Pomel;
    const Point2f_ t = pomel ? 0.534452f * h + 0.294038f * n : 0.534509f * h + 0.294071f * n;
    const Point2f_ m = -0.534452f * h + 0.294038f * n;
    for (Point2f_* a : both) {
        for (int i = 0; i <= 15; ++i) a[i] = a[i] - t;
        for (int i = 17; i <= 32; ++i) a[i] = a[i] - 0.8f * m;
    }
    // 2. A turned face: the side nearer the nose is widened further.
    if (width > 0.f && height > 0.f) {
        const Point2f_ size{width, height};
        const float a = distance(s[45] / size, s[4] / size);
        const float b = distance(s[45] / size, s[28] / size);
        for (Point2f_* p : both) {
            if (0.4f * b > a) {
                for (int i = 0; i <= 15; ++i) p[i] = p[i] - 4.5f * (4.f * (0.4f * b - a)) * t;
            } else if (0.4f * a > b) {
                for (int i = 17; i <= 32; ++i) p[i] = p[i] - (pomel ? 4.f : 4.5f) * (3.f * (0.4f * a - b)) * m;
            }
        }
    }
    for (Point2f_* a : both)
        for (int k = 0; k <= 32; ++k) a[16] = a[16] - 0.0111868f * n;
    // 3. A short lower face is lengthened.
    const float p = distance(s[46], s[43]);
    const float q = distance(s[46], s[16]);
    const bool sevik = m_steps == Steps::Sevik;
    // sevik's drop grows with the ratio; a chin on the nose tip has none.
    const float drop = sevik ? (q > 0.f ? 0.5f * (p / q) : 0.f) : (pomel ? 0.03f : 0.01f) * (p - q);
    if (q < p)
        for (Point2f_* a : both)
            for (int i = 0; i <= 32; ++i) a[i] = a[i] - drop * n;
    // 4., 7. The contour, the forehead seen from the deformed nose tip and
    //    the points beyond the contour's ends.
    const Point2f_ tip = d[46];
    const float forehead = 1.f + 0.1f * m_organs.zoomForehead;
    // sevik's middle forehead point lies over the bridge top.
    const float reachUp = sevik ? 3.1f : 2.1f;
    foreheadRing(s, faceS, tip, 1.f, sevik ? s[43] : mid(s[37], s[38]), reachUp);
    foreheadRing(d, faceD, tip, forehead, sevik ? d[43] : mid(d[37], d[38]), reachUp);
    // 5. movchin, weighted by the distance from the chin.
    const float c = m_organs.moveChin;
    const bool tolvaneNew = m_steps == Steps::TolvaneNew;
    const float reach = 1.5f * distance(d[74], d[77]);
    // tolvane_new: a table below zero, the weighted loop reversed and
    // strengthened above it, nothing near it.
    const float loopScale = tolvaneNew ? (c > 0.001f ? -1.5f : 0.f) : 1.f;
    if (tolvaneNew && c < -0.001f) {
        offsetRows(namespace_tolvane_new::s_movchin_offset, 5.f * c, h, n, d, d);
        for (int i = 8; i <= 24; ++i) faceD[i] = d[i];
    }
    if (reach > 0.f && loopScale != 0.f) {
        const Point2f_ e = d[77] - d[74];
        const Point2f_ v = (pomel ? 0.2f * m_direction : 0.2f) * Point2f_{e.y, -e.x};
        const float centre = c > 0.01f ? 0.8f : (c < -0.01f ? 1.2f : 0.7f);
        const float chin = c > 0.01f ? 0.6f : (c < -0.01f ? 1.4f : 0.7f);
        const float sigma[9] = {0.2f, 0.7f, 0.7f, centre, chin, centre, 0.7f, 0.7f, 0.14f};
        const Point2f_ k = d[16];
        for (int i = 12; i <= 20; ++i) {
            const float w = clamp_(1.f - distance(k, d[i]) / reach, 0.f, 1.f);
            d[i] = d[i] + sigma[i - 12] * c * w * loopScale * v;
            faceD[i] = d[i];
        }
    }
    // 6. pointychin.
    const float pc = m_organs.pointyChin;
    if (pomel) {
        pomelChin(h, n, faceD);
    } else if (tolvaneNew) {
        if (pc > 0.00001f) offsetRows(namespace_tolvane_new::s_chinone_offset, -5.f * pc, h, n, d, d);
        if (pc < -0.00001f) offsetRows(namespace_tolvane_new::s_chintwo_offset, 5.f * pc, h, n, d, d);
        for (int i = 12; i <= 20; ++i) faceD[i] = d[i];
    } else {
    d[14] = d[14] - pc * (0.0130526f * h + 0.0203793f * n);
    d[15] = d[15] - pc * (0.0163879f * h + 0.0255864f * n);
    d[16] = d[16] + pc * ((sevik ? 1.37238e-6f : 0.f) * h - 0.00289622f * n);
    d[17] = d[17] + pc * (0.0163874f * h - 0.0255864f * n);
    d[18] = d[18] + pc * (0.0130526f * h - 0.0203793f * n);
    for (int i = 14; i <= 18; ++i) faceD[i] = d[i];
    }
    contourEnds(s, faceS);
    contourEnds(d, faceD);
    // 8. A strongly turned face grows its rings from the mean of the nose.
    s[46] = ringCentre(s, yaw);
    d[46] = ringCentre(d, yaw);
    // 9. Ring 1 inside the contour, ring 2 outside.
    const double eyes = distance(s[74], s[77]);
    const float r1 = static_cast<float>(-1.5 * 3.5 * eyes * std::pow(0.125, 1.85));
    const float r2 = static_cast<float>(2.0 * 3.5 * eyes * std::pow(0.25, 1.85));
    innerOuterRings(s, faceS, s[46], r1, r2);
    innerOuterRings(d, faceD, d[46], r1, r2);
    // 10. Border points two frame sizes beyond the face.
    farPoints(faceS, s, s[46], static_cast<int>(width), static_cast<int>(height), border);
}

int facepoints::computeMeshVertex_SDK(const Point2f_* landmarks, const RepresentInfo_* infos, int count, float yaw,
                                      BasicMeshVertex_* out, float width, float height) {
    if (!landmarks || !out) return 0;
    prepare(landmarks);
    lm_compute_control_params_front_face_two(infos, count);
    Point2f_ eyeS[kWideEyePoints], eyeD[kWideEyePoints];
    lm_image_transform_gl_eye_points(eyeS, eyeD);
    Point2f_ noseS[kNosePoints], noseD[kNosePoints];
    lm_image_transform_gl_nose_points(yaw, noseS, noseD);
    Point2f_ mouthS[kMouthPoints], mouthD[kMouthPoints];
    lm_image_transform_gl_mouth_points(mouthS, mouthD);
    Point2f_ faceS[kRingPoints], faceD[kRingPoints], border[kFarPoints];
    lm_compute_interpolation_face_points_6(yaw, width, height, faceS, faceD, border);

    static_assert(followsMeshLayout<facepoints>(), "the blocks follow each other as the writer lays them out");
    const int eyePoints = m_steps == Steps::TolvaneNew || m_steps == Steps::Pomel ? kWideEyePoints : kEyePoints;
    writeMeshVertices({faceS, faceD, eyeS, eyeD, eyePoints, noseS, noseD, mouthS, mouthD, border}, out);
    return 0;
}

}  // namespace namespace_tolvane

namespace {

// tolvane's 19 floats from a record that names them in lower case (the
// tolvane_new and pomel records); facesmooth, which neither has, is 0.
template <class Record>
namespace_tolvane::Lmfiveorgan tolvaneRecord(const Record& o) {
    namespace_tolvane::Lmfiveorgan base;
    base.zoomEye = o.zoomeye;
    base.farEye = o.fareye;
    base.rotateEye = o.rotateeye;
    base.zoomNose = o.zoomnose;
    base.moveNose = o.movnose;
    base.zoomMouth = o.zoommouth;
    base.moveMouth = o.movmouth;
    base.moveChin = o.movchin;
    base.zoomForehead = o.zoomforehead;
    base.zoomFace = o.zoomface;
    base.cutFace = o.cutface;
    base.zoomCheekBone = o.zoomcheekbone;
    base.zoomJawBone = o.zoomjawbone;
    base.dragLips = o.draglips;
    base.cornerEye = o.cornereye;
    base.smallFace = o.smallface;
    base.lipEnhance = o.lipenhance;
    base.pointyChin = o.pointychin;
    base.faceSmooth = 0.f;
    return base;
}

}  // namespace

namespace namespace_tolvane_new {

static_assert(VQE::face_mesh_ops::followsMeshLayout<facepoints_new>(), "the blocks follow each other");

void facepoints_new::setOrganParameter(const LmfiveorganNew& o, LEYEType eye, LCHEEKBONEType cheekbone,
                                       LJAWBONEType jawbone) {
    Base::setOrganParameter(tolvaneRecord(o), eye, cheekbone, jawbone);
    setExtraParameters(o.moveye, o.vface, o.temple, 0.f);
}

int facepoints_new::computeMeshVertex_SDK(const Point2f_* landmarks, const std::vector<RepresentInfo_>& infos,
                                          int count, float yaw, BasicMeshVertex_* out, float width, float height) {
    const int n = count < static_cast<int>(infos.size()) ? count : static_cast<int>(infos.size());
    return Base::computeMeshVertex_SDK(landmarks, infos.data(), n, yaw, out, width, height);
}

}  // namespace namespace_tolvane_new

namespace namespace_pomel {

static_assert(VQE::face_mesh_ops::followsMeshLayout<facepoints>(), "the blocks follow each other");

void facepoints::setOrganParameter(const Lmfiveorgan& o, LEYEType eye) {
    Base::setOrganParameter(tolvaneRecord(o), static_cast<namespace_tolvane::LEYEType>(eye),
                            namespace_tolvane::LCHEEKBONE_ONE, namespace_tolvane::LJAWBONE_ONE);
    setExtraParameters(o.moveye, 0.f, 0.f, o.shrinkchin);
}

}  // namespace namespace_pomel
}  // namespace LustrinEngine
