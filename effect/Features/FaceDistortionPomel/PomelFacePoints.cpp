#include "effect/Features/FaceDistortionPomel/PomelFacePoints.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effect/Features/FaceDistortionV3/FaceMeshOps.h"
#include "foundation/log/VQELog.h"

namespace VQE {
namespace namespace_pomel {

namespace {

// The cutFace, eye shape, eye zoom, dragLips and lipEnhance rows, and the
// point operations the profiles share, are those of the standard profile.
using namespace face_mesh_ops;

constexpr OffsetRow kPointyChin[8] = {
    {12.f, -0.0326315f, -0.05094825f}, {13.f, -0.0456841f, -0.07132755f}, {14.f, -0.0522104f, -0.0815172f},
    {15.f, -0.04096975f, -0.063966f},  {17.f, 0.0409685f, -0.063966f},    {18.f, 0.0522104f, -0.0815172f},
    {19.f, 0.0456841f, -0.07132755f},  {20.f, 0.0326315f, -0.05094825f}};

constexpr OffsetRow kShrinkChin[15] = {
    {9.f, -0.0195789f, -0.03056895f}, {10.f, -0.0195789f, -0.03056895f}, {11.f, -0.0326315f, -0.1018965f},
    {12.f, -0.0326315f, -0.1018965f}, {13.f, -0.0456841f, -0.1426551f},  {14.f, -0.065263f, -0.203793f},
    {15.f, -0.0456841f, -0.1426551f}, {16.f, 0.f, -0.07132755f},         {17.f, 0.0456841f, -0.1426551f},
    {18.f, 0.065263f, -0.203793f},    {19.f, 0.0456841f, -0.1426551f},   {20.f, 0.0326315f, -0.1018965f},
    {21.f, 0.0326315f, -0.1018965f},  {22.f, 0.0195789f, -0.03056895f},  {23.f, 0.0195789f, -0.03056895f}};

constexpr OffsetRow kEyeSixZoom[18] = {
    {52.f, 0.00902497f, -0.101017f},   {53.f, -0.0228815f, 0.020608f},   {54.f, 0.0179495f, 0.0131367f},
    {55.f, 0.0778783f, -0.000196439f}, {56.f, 0.0210267f, -0.129896f},   {57.f, -0.00405505f, -0.143388f},
    {58.f, -0.062503f, -0.0715316f},   {59.f, -0.0360734f, 0.0101583f},  {60.f, 0.0228822f, 0.0526078f},
    {61.f, 0.f, -0.0778235f},          {62.f, 0.00253441f, -0.0896175f}, {63.f, -0.00264006f, -0.0822053f},
    {72.f, -0.0201085f, 0.0432668f},   {73.f, 0.0468258f, -0.144285f},   {74.f, -0.0130681f, 0.0381431f},
    {75.f, 0.0201082f, 0.0685879f},    {76.f, -0.0251659f, -0.0915112f}, {77.f, 0.0130739f, 0.0382029f}};

// Block points 78 to 141 are the midpoints of these pairs of block points.
constexpr int kEyeMidPairs[64][2] = {
    {17, 25}, {17, 32}, {25, 32}, {25, 18}, {32, 18}, {18, 24}, {32, 24}, {18, 31}, {18, 26}, {26, 31}, {31, 24},
    {26, 0},  {31, 0},  {23, 0},  {31, 23}, {26, 19}, {19, 0},  {19, 27}, {27, 0},  {27, 20}, {27, 22}, {20, 22},
    {20, 28}, {28, 21}, {21, 29}, {28, 29}, {28, 22}, {22, 29}, {22, 0},  {30, 0},  {30, 23}, {30, 22}, {50, 58},
    {58, 65}, {50, 65}, {58, 51}, {51, 65}, {51, 59}, {51, 57}, {65, 57}, {59, 57}, {59, 52}, {59, 64}, {57, 64},
    {59, 33}, {33, 64}, {52, 33}, {33, 56}, {64, 56}, {33, 63}, {33, 60}, {52, 60}, {60, 63}, {56, 63}, {60, 53},
    {53, 63}, {53, 61}, {61, 54}, {53, 55}, {63, 55}, {55, 61}, {55, 62}, {61, 62}, {62, 54}};

constexpr float kThreshold = 0.0001f;
constexpr float kDegree = 3.1415f / 180.f;
constexpr float kType4Step = 0.2377314f;

Point2f_ faceN(Point2f_ u) { return face_mesh_ops::faceN(u, direc_pomel); }

// The yaw factor of the rings: 1 / cos(yaw), at most 10.
float yawFactor(float yaw) {
    return std::min(1.f / (std::cos(std::fabs(yaw) * kDegree) + 0.001f), 10.f);
}

// The r-based passes of the contour smoothing: each contour point's
// displacement is brought towards its neighbours'.  Only T moves.
void smoothDisplacements(const Point2f_* s, Point2f_* t) {
    float r[33];
    for (int j = 0; j <= 32; ++j) r[j] = distance(t[j], s[j]);
    Point2f_ c[33];
    std::memcpy(c, t, sizeof c);
    for (int j = 0; j <= 31; ++j) {
        if (!(r[j] > 0.01f && r[j + 1] > 0.01f && std::fabs(r[j + 1] - r[j]) / r[j] > 0.01f)) continue;
        const bool even = (j >= 6 && j <= 11) || (j >= 21 && j <= 26);
        const float l = even ? 0.5f * r[j] + 0.5f * r[j + 1] : 0.2f * r[j] + 0.8f * r[j + 1];
        c[j + 1] = s[j + 1] + (t[j + 1] - s[j + 1]) * (l / r[j + 1]);
    }
    for (int m = 31; m >= 0; --m) {
        if (!(r[m + 1] > 0.01f && r[m] > 0.01f && std::fabs(r[m] - r[m + 1]) / r[m + 1] > 0.01f)) continue;
        const bool even = (m >= 5 && m <= 10) || (m >= 20 && m <= 25);
        const float l = even ? 0.5f * r[m + 1] + 0.5f * r[m] : 0.2f * r[m + 1] + 0.8f * r[m];
        t[m] = s[m] + (t[m] - s[m]) * (l / r[m]);
    }
    for (int k = 17; k <= 31; ++k) t[k] = c[k];
}

// The point on the ray from c through a, `reach` further out (inwards for a
// negative reach); a point on the centre has no ray and stays.
Point2f_ alongRay(Point2f_ a, Point2f_ c, float reach) {
    const float len = distance(a, c);
    return len > 0.f ? a + reach * ((a - c) / len) : a;
}

}  // namespace

Point2f_ enlargeFunc(Point2f_ p, Point2f_ centre, float radius, float strength) {
    const float r = distance(p, centre);
    if (!(r < radius) || !(std::fabs(r) > 1e-4f)) return p;
    const float q = r / radius;
    const float k = clamp_(1.f - (1.f - q * q) * strength, 0.f, 1.f);
    return centre + (p - centre) * k;
}

float computeEyeOpenDegree(Point2f_ a, Point2f_ b, Point2f_ c, Point2f_ d) {
    return distance(c, d) / distance(a, b);
}

facepoints::facepoints() {
    std::memset(m_source, 0, sizeof m_source);
    std::memset(m_target, 0, sizeof m_target);
}

void facepoints::setOrganParameter(const Lmfiveorgan& organs, LEYEType_pomel eyeType) {
    m_organs = organs;
    if (eyeType < 0 || eyeType > 4) {
        // Without a known variant the eye block would have no position.
        static bool logged = false;
        if (!logged) {
            VQE_LOGW("pomel facepoints: eye type %d is not 0 to 4; type %d is used", eyeType, kDefaultEyeType);
            logged = true;
        }
        eyeType = kDefaultEyeType;
    }
    m_eyeType = eyeType;
}

void facepoints::shortNose() {
    Point2f_* s = m_source;
    Point2f_* t = m_target;
    const Point2f_ n = faceN(faceU(s));
    float h = distance(s[46], s[43]);
    float l = distance(s[46], s[16]);
    if (h > 0.001f && 5.f * h < l) {
        // A nose short for its face: the eyes and brows come down towards it.
        const float k = l / (5.f * h);
        static const int kMoved[] = {52, 53, 72, 54, 55, 56, 73, 57, 74, 104, 78, 79, 59, 75, 60, 61, 62, 76, 63, 58,
                                     77, 105, 33, 64, 65, 66, 67, 68, 69, 70, 71, 42, 34, 35, 36, 37, 38, 39, 40, 41};
        for (int i : kMoved) {
            s[i] = s[i] + k * n;
            t[i] = t[i] + k * n;
        }
        const float last[3] = {0.3f * k, 0.2f * k, 0.01f * k};
        for (int j = 0; j < 3; ++j) {
            s[43 + j] = s[43 + j] + last[j] * n;
            t[43 + j] = t[43 + j] + last[j] * n;
        }
        h = distance(s[46], s[43]);
        l = distance(s[46], s[16]);
    }
    // A chin on the nose tip gives no proportion: the brows stay.
    if (!(l > 0.f)) return;
    for (int i : {64, 65, 66, 67, 68, 69, 70, 71, 33, 42}) {
        s[i] = s[i] + (h / l) * n;
        t[i] = t[i] + (h / l) * n;
    }
}

void facepoints::faceShape(const RepresentInfo_st* controlPoints, int count, float yaw) {
    Point2f_* s = m_source;
    Point2f_* t = m_target;
    const Lmfiveorgan& o = m_organs;
    const Point2f_ u = faceU(t), n = faceN(u);
    moveControlPoints(controlPoints, count, 5.f * o.zoomFace, u, n, s, t);
    if (std::fabs(o.cutFace) > kThreshold) offsetRows(kCutFace, 2.5f * o.cutFace, u, n, t, t);
    if (std::fabs(o.zoomCheekBone) > kThreshold) offsetRows(kCheekBoneOne, 5.f * o.zoomCheekBone, u, n, t, t);
    if (std::fabs(o.zoomJawBone) > kThreshold) offsetRows(kJawBoneOne, 5.f * o.zoomJawBone, u, n, t, t);
    const float d = distance(s[74], s[77]);
    if (std::fabs(o.smallFace) > kThreshold && d > 0.f) {
        // Each point is drawn in by its distance from the line S3-S29, less
        // on a turned face.
        const float turn = 0.5f * std::cos(std::fabs(yaw) * kDegree) + 0.5f;
        drawInFromLine(s, t, n, [&](float f) { return 1.5f * o.smallFace * (4.f / d) * turn * f; });
    }
    smoothDisplacements(s, t);
    for (Point2f_* a : {t, s})
        for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                      28, 29, 30, 31})
            a[k] = mid(a[k - 1], a[k + 1]);
}

void facepoints::eyeBlock(const Point2f_* a, Point2f_* o) const {
    static const float kReach[2][8] = {{1.2f, 1.3f, 1.6f, 1.4f, 1.0f, 1.6f, 1.8f, 1.6f},
                                       {1.0f, 1.3f, 1.6f, 1.4f, 1.2f, 1.6f, 1.8f, 1.6f}};
    for (int eye = 0; eye < 2; ++eye) {
        Point2f_* b = o + 33 * eye;
        const EyeRing ring = eyeRing(a, eye);
        const Point2f_ e = ring.e;
        b[0] = e;
        for (int k = 1; k <= 8; ++k) b[k] = scaleFrom(e, ring.l[k], kReach[eye][k - 1]);
        for (int k = 1; k <= 8; ++k) b[8 + k] = mid(b[k], b[k == 8 ? 1 : k + 1]);
        innerEyeRing(ring, b);
    }
    if (m_eyeType == 4) {
        const Point2f_ e = a[74];
        o[29] = scaleFrom(e, mid(a[55], a[56]) + Point2f_{0.f, -m_type4Drop}, 0.9f);
    }
    o[66] = (a[55] + 2.f * a[78]) / 3.f;
    o[67] = (a[58] + 2.f * a[79]) / 3.f;
    const int brows[8] = {33, 64, 65, 66, 69, 70, 71, 42};
    for (int k = 0; k < 8; ++k) o[68 + k] = a[brows[k]];
    const Point2f_* s = m_source;
    o[76] = s[33] + 0.5f * (s[33] - s[64]);
    o[77] = s[42] + 0.5f * (s[42] - s[71]);
    for (int k = 0; k < 64; ++k) o[78 + k] = mid(o[kEyeMidPairs[k][0]], o[kEyeMidPairs[k][1]]);
    o[142] = mid(o[66], a[67]);
    o[143] = mid(o[67], a[68]);
    if (m_eyeType == 4) {
        for (int i : {13, 29}) o[i] = o[i] + 0.08f * (o[i] - o[0]);
    }
}

void facepoints::eyes(float yaw, Point2f_* eyeS, Point2f_* eyeT) {
    Point2f_* s = m_source;
    Point2f_* t = m_target;
    const Lmfiveorgan& o = m_organs;
    const float x = o.zoomEye;
    m_type4Drop = 0.f;
    if (m_eyeType == 4) {
        // a. Corners apart and lower lids down, sampled and drawn alike.
        const Point2f_ u = faceU(s), n = faceN(u);
        for (Point2f_* arr : {s, t}) {
            arr[52] = arr[52] - kType4Step * u;
            arr[61] = arr[61] + kType4Step * u;
            for (int i : {73, 56, 57, 76, 62, 63}) arr[i] = arr[i] - kType4Step * n;
        }
        // b. The sampled upper lid opens with zoomEye, less for a narrow eye.
        const float ed = distance(s[77], s[74]);
        const float g = ed > 0.f ? std::min(5.f * distance(s[54], s[56]) / ed, 1.f) : 0.f;
        const float h = kType4Step * direc_pomel * u.x;
        s[53].y -= x * g * h;
        s[60].y -= x * g * h;
        s[55] = s[55] + Point2f_{-0.35f * x * g * h, 0.7f * x * g * h};
        s[52].y += 0.3f * x * h;
        m_type4Drop = 0.8f * g * h;
    }
    eyeBlock(s, eyeS);
    const Point2f_ u = faceU(t), n = faceN(u);
    switch (m_eyeType) {
        case 0:
        case 1: radialEyeTypes(m_eyeType, s, t, x, u, n); break;
        case 2:
        case 3: {
            if (std::fabs(x) > kThreshold) offsetRows(kEyeShapeThree, -x, u, n, s, t);
            const float k = m_eyeType == 2 ? -4.5f * x : -9.f * x;
            for (const OffsetRow& r : kEyeZoomFour) {
                const int i = static_cast<int>(r.index);
                const bool half = m_eyeType == 3 && (i == 52 || i == 61 || i == 62 || i == 63);
                t[i] = t[i] + (half ? -4.5f * x : k) * (r.a * u + r.b * n);
            }
            break;
        }
        case 4: {
            if (std::fabs(x) > kThreshold) {
                OffsetRow rows[16];
                std::memcpy(rows, kEyeShapeThree, sizeof rows);
                for (OffsetRow& r : rows) {
                    if (static_cast<int>(r.index) == 52) r = {52.f, 0.f, -0.0314944f};
                    if (static_cast<int>(r.index) == 61) r = {61.f, 0.f, -0.0311294f};
                }
                offsetRows(rows, -x, u, n, s, t);
            }
            if (std::fabs(4.5f * x) > kThreshold) {
                const Point2f_ ut = faceU(t), nt = faceN(ut);
                offsetRows(kEyeSixZoom, 4.5f * x, ut, nt, t, t);
            }
            break;
        }
        default: break;
    }
    // rotateEye: the two eyes turn in opposite senses, 22.5 degrees per unit.
    rotateEyes(t, o.rotateEye, 1.5);
    eyeBlock(t, eyeT);
    if ((m_eyeType == 3 || m_eyeType == 4) && o.zoomFace < -1e-4f) {
        // A wider face lifts the outer brow ends with it.
        eyeT[76] = eyeT[76] - 0.6f * o.zoomFace * (t[64] - t[33]);
        eyeT[77] = eyeT[77] - 0.6f * o.zoomFace * (t[71] - t[42]);
    }
    if (m_eyeType == 4 && std::fabs(x) > 0.001f) {
        const Point2f_ ut = faceU(t), nt = faceN(ut);
        for (int i : {9, 25}) eyeT[i] = eyeT[i] + x * (0.004933178f * ut - 0.0554131f * nt);
        eyeT[12] = eyeT[12] - x * (eyeT[12] - eyeT[28]);
        eyeT[28] = eyeT[28] - x * (eyeT[12] - eyeT[28]);
        for (int i : {5, 21}) eyeT[i] = eyeT[i] - 0.36f * x * nt;
        eyeT[45] = eyeT[45] + 0.5f * x * (eyeT[45] - eyeT[61]);
        eyeT[61] = eyeT[61] + 0.5f * x * (eyeT[45] - eyeT[61]);
    }
    // roundEye: the sampled eye is pulled towards its centre, so it is read
    // from nearer the middle and looks rounder.
    const Point2f_ us = faceU(s), ns = faceN(us);
    const float w1 = distance(s[52], s[55]), w2 = distance(s[58], s[61]);
    float open1 = w1 > 0.f ? 2.f * distance(s[72], s[73]) / w1 : 0.f;
    float open2 = w2 > 0.f ? 2.f * distance(s[75], s[76]) / w2 : 0.f;
    if (std::fabs(yaw) > 40.f) {
        open1 *= 2.f * std::cos(std::max(yaw, 0.f) * kDegree);
        open2 *= 2.f * std::fabs(std::cos(std::min(yaw, 0.f) * kDegree));
    }
    const Point2f_ c1 = s[74] - 0.115352f * us - 0.053176f * ns;
    const Point2f_ c2 = s[77] + 0.115351f * us - 0.0531768f * ns;
    const float radius = 0.314153f * distance(s[77], s[74]);
    for (int i = 0; i <= 32; ++i) eyeS[i] = enlargeFunc(eyeS[i], c1, radius, open1 * o.roundEye);
    for (int i = 78; i <= 109; ++i) eyeS[i] = enlargeFunc(eyeS[i], c1, radius, open1 * o.roundEye);
    for (int i = 33; i <= 65; ++i) eyeS[i] = enlargeFunc(eyeS[i], c2, radius, open2 * o.roundEye);
    for (int i = 110; i <= 141; ++i) eyeS[i] = enlargeFunc(eyeS[i], c2, radius, open2 * o.roundEye);
    // moveEye: the whole eye block up or down the face.
    const Point2f_ lift = -0.8f * o.moveEye * n;
    for (int i = 0; i < kEyePoints; ++i) eyeT[i] = eyeT[i] + lift;
    farEye(eyeT, 1.5 * static_cast<double>(o.farEye), true);
    // cornerEye moves the sampled corners, then pulls the eyes apart a little.
    cornerEye(s, eyeS, eyeT, o.cornerEye, true);
}

void facepoints::nose(float yaw, Point2f_* noseS, Point2f_* p) {
    nosePoints(m_source, noseS, 0.64f);
    nosePoints(m_target, p, 0.64f);
    const float z = m_organs.zoomNose;
    const float ay = std::fabs(yaw);
    // The side turned away shrinks less, and not at all from 50 degrees on.
    const float fade = std::max(1.f - (ay - 20.f) / 30.f, 0.f);
    const float o = yaw < -20.f ? 2.f * z * fade : 2.f * z;
    const float l = yaw > 20.f ? 2.f * z * fade : 2.f * z;
    static const NoseShape kPomel = {
        {{3, 1.5f}, {15, 1.5f}, {16, 1.5f}, {2, 1.35f}, {14, 1.2f}, {1, 0.96f}, {13, 0.84f}, {27, 0.6f}, {0, 0.48f},
         {25, 0.3f}},
        {{9, 1.5f}, {17, 1.5f}, {18, 1.5f}, {10, 1.35f}, {19, 1.2f}, {11, 0.96f}, {20, 0.84f}, {26, 0.6f},
         {12, 0.48f}, {24, 0.3f}},
        1.65f,
        1.28f};
    shapeNose(m_source, o, l, m_organs.moveNose, kPomel, p);
}

void facepoints::mouth(Point2f_* mouthS, Point2f_* mouthT) {
    // The standard mouth, with twice its zoom.
    const Lmfiveorgan& o = m_organs;
    standardMouth(m_source, m_target, {o.dragLips, o.zoomMouth, o.moveMouth, o.lipEnhance}, 2.0, direc_pomel, mouthS,
                  mouthT);
}

void facepoints::faceRings(float yaw, int width, int height, Point2f_* sourceRing, Point2f_* targetRing,
                           Point2f_* far) {
    Point2f_* s = m_source;
    Point2f_* t = m_target;
    Point2f_* arrays[2] = {s, t};
    const float g = yawFactor(yaw);
    const float sinYaw = std::sin(std::fabs(yaw) * kDegree);
    const auto firstSide = [](Point2f_ u, Point2f_ n) { return 0.534452f * u + 0.294038f * n; };
    const auto secondSide = [](Point2f_ u, Point2f_ n) { return -0.534452f * u + 0.294038f * n; };
    // 1. Fixed contour widening, each array in its own yaw-scaled frame.
    for (Point2f_* a : arrays) {
        const Point2f_ u = g * faceU(a), n = faceN(faceU(a)) * g;
        for (int i = 0; i <= 15; ++i) a[i] = a[i] - firstSide(u, n);
        for (int i = 17; i <= 32; ++i) a[i] = a[i] - 0.8f * secondSide(u, n);
    }
    // 2. A turned face: the far half of the contour is widened further.
    if (width > 0 && height > 0) {
        const Point2f_ size{static_cast<float>(width), static_cast<float>(height)};
        const float dl = distance(s[45] / size, s[4] / size);
        const float dr = distance(s[45] / size, s[28] / size);
        for (Point2f_* a : arrays) {
            const Point2f_ u = g * faceU(a), n = faceN(faceU(a)) * g;
            if (dl < 0.4f * dr) {
                const float kl = (0.4f * dr - dl) * 4.f * 4.5f;
                for (int i = 0; i <= 15; ++i) a[i] = a[i] - kl * firstSide(u, n);
            }
            if (dr < 0.4f * dl) {
                const float kr = (0.4f * dl - dr) * 4.f * 3.f;
                for (int i = 17; i <= 32; ++i) a[i] = a[i] - kr * secondSide(u, n);
            }
        }
    }
    const float chinStep = static_cast<float>(0.0111868 + 0.02 * static_cast<double>(sinYaw));
    for (Point2f_* a : arrays) a[16] = a[16] - 33.f * chinStep * (g * faceN(faceU(a)));
    // 3. A short lower face is lengthened.
    const float noseToBrow = distance(s[46], s[43]);
    const float noseToChin = distance(s[46], s[16]);
    if (noseToBrow > noseToChin) {
        for (Point2f_* a : arrays) {
            const Point2f_ n = g * faceN(faceU(a));
            for (int i = 0; i <= 32; ++i) a[i] = a[i] - 0.03f * (noseToBrow - noseToChin) * n;
        }
    }
    // 4. Ring A: the contour and the forehead over the brows.
    const float forehead = 1.f + 0.1f * m_organs.zoomForehead;
    Point2f_* rings[2] = {sourceRing, targetRing};
    for (int r = 0; r < 2; ++r) {
        const Point2f_* a = arrays[r];
        foreheadRing(a, rings[r], a[46], r == 0 ? 1.f : forehead, mid(a[37], a[38]), 2.1f);
    }
    // 5. Chin operations on the contour of T and the target ring.
    {
        const Lmfiveorgan& o = m_organs;
        const Point2f_ u = faceU(t), n = faceN(u);
        const float m = o.moveChin;
        const float reach = 1.5f * distance(t[74], t[77]);
        if (reach > 0.f) {
            static const float kUp[9] = {0.2f, 0.7f, 0.7f, 1.2f, 1.4f, 1.2f, 0.7f, 0.7f, 0.14f};
            static const float kDown[9] = {0.2f, 0.7f, 0.7f, 0.8f, 0.6f, 0.8f, 0.7f, 0.7f, 0.14f};
            static const float kFlat[9] = {0.2f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.14f};
            const float* w = m > 0.01f ? kUp : (m < -0.01f ? kDown : kFlat);
            const Point2f_ c = t[16];
            for (int k = 12; k <= 20; ++k) {
                const float f = clamp_(1.f - distance(t[k], c) / reach, 0.f, 1.f);
                t[k] = t[k] + w[k - 12] * m * f * 0.8f * n;
            }
        }
        const Point2f_ ug = g * u, ng = g * n;
        offsetRows(kPointyChin, o.pointyChin, ug, ng, t, t);
        offsetRows(kShrinkChin, o.shrinkChin, ug, ng, t, t);
        for (int i = 9; i <= 23; ++i) targetRing[i] = t[i];
    }
    // Second smoothing of the contours; ring A keeps its points.
    smoothDisplacements(s, t);
    for (Point2f_* a : {t, s}) {
        for (int k = 15; k >= 1; --k) a[k] = mid(a[k - 1], a[k + 1]);
        for (int k = 17; k <= 31; ++k) a[k] = mid(a[k - 1], a[k + 1]);
    }
    for (int r = 0; r < 2; ++r) contourEnds(arrays[r], rings[r]);
    // Centres, then rings B (toward the centre) and C (away from it).
    const Point2f_ centres[2] = {ringCentre(s, yaw), ringCentre(t, yaw)};
    const float d = distance(s[74], s[77]);
    const float fB = static_cast<float>(-1.5 * 3.5 * g * d * std::pow(0.125, 1.85));
    const float fC = static_cast<float>(2.0 * 3.5 * g * d * std::pow(0.25, 1.85));
    for (int r = 0; r < 2; ++r) {
        Point2f_* ring = rings[r];
        for (int i = 0; i < 40; ++i) {
            const Point2f_ ai = i <= 32 ? arrays[r][i] : ring[i];
            ring[40 + i] = alongRay(ai, centres[r], fB);
            ring[80 + i] = alongRay(ai, centres[r], fC);
        }
    }
    // Far points, 2 normalised units beyond their face points on the ray
    // from the source centre.
    farPoints(sourceRing, s, centres[0], width, height, far);
}

void facepoints::computeMeshVertex_SDK(const Point2f_* p, const RepresentInfo_st* controlPoints, int count,
                                       BasicMeshVertex_* vertices, float yaw, int width, int height) {
    if (!p || !vertices) return;
    if (count < 0) count = 0;
    // 1. Nostrils and nose bottom widened in the sampled points.
    widenNostrils(p, m_source);
    std::memcpy(m_target, m_source, sizeof m_target);
    // 2. Short nose, eyebrows.
    shortNose();
    // 3. Face shape; the inner and outer brow ends keep their places.
    const Point2f_ brows[4] = {m_target[33], m_target[42], m_target[64], m_target[71]};
    faceShape(controlPoints, count, yaw);
    m_target[33] = brows[0];
    m_target[42] = brows[1];
    m_target[64] = brows[2];
    m_target[71] = brows[3];
    // 4. Eyes, nose, mouth.
    Point2f_ eyeS[kEyePoints], eyeT[kEyePoints];
    eyes(yaw, eyeS, eyeT);
    Point2f_ noseS[kNosePoints], noseT[kNosePoints];
    nose(yaw, noseS, noseT);
    Point2f_ mouthS[kMouthPoints], mouthT[kMouthPoints];
    mouth(mouthS, mouthT);
    // 5. Rings and far points.
    Point2f_ ringS[kRingPoints], ringT[kRingPoints], far[kFarPoints];
    faceRings(yaw, width, height, ringS, ringT, far);

    static_assert(followsMeshLayout<facepoints>(), "the blocks follow each other as the writer lays them out");
    writeMeshVertices({ringS, ringT, eyeS, eyeT, kEyePoints, noseS, noseT, mouthS, mouthT, far}, vertices);
}

}  // namespace namespace_pomel
}  // namespace VQE
