#include "effect/Features/FaceDistortionV3/FaceMeshOps.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace VQE {
namespace face_mesh_ops {

namespace {

constexpr float kThreshold = 0.0001f;

}  // namespace

void widenNostrils(const Point2f_* p, Point2f_* s) {
    std::memcpy(s, p, 106 * sizeof(Point2f_));
    const Point2f_ w = 0.11f * (p[77] - p[74]);
    s[81] = p[81] + w;
    s[83] = p[83] + w;
    s[82] = p[82] - w;
    s[80] = p[80] - w;
    s[49] = p[49] + 0.2f * (p[49] - p[46]);
    s[51] = p[51] + 0.3f * w;
    s[50] = p[50] + 0.2f * w;
    s[48] = p[48] - 0.2f * w;
    s[47] = p[47] - 0.3f * w;
}

void liftShortBridge(Point2f_* s, Point2f_* t, float direction) {
    static const int kBridgeLift[43] = {52, 53, 72, 54, 55, 56, 73, 57, 74, 104, 78, 79, 59, 75, 60,
                                        61, 62, 76, 63, 58, 77, 105, 33, 64, 65, 66, 67, 68, 69, 70,
                                        71, 42, 34, 35, 36, 37, 38, 39, 40, 41, 43, 44, 45};
    const float h = distance(s[46], s[43]);
    const float lower = distance(s[46], s[16]);
    if (!(h > 0.001f && 5.f * h < lower)) return;
    const float m = lower / (5.f * h);
    const Point2f_ lift = faceN(faceU(s), direction);
    for (int k = 0; k < 43; ++k) {
        const float f = k == 40 ? 0.3f : (k == 41 ? 0.2f : (k == 42 ? 0.01f : 1.f));
        const int i = kBridgeLift[k];
        s[i] = s[i] + f * m * lift;
        t[i] = t[i] + f * m * lift;
    }
}

void farEye(Point2f_* eye, double value, bool withMidpoints) {
    const Point2f_ c0 = eye[0], c1 = eye[33];
    const float d = distance(c0, c1);
    // Both eyes on one point: no direction to move along.
    if (!(d > 0.f)) return;
    const Point2f_ half = (c1 - c0) / 2.f;
    const float v = static_cast<float>(value);
    const auto move = [&](int centre, int i, float sign) {
        const float h = clamp_(1.f - distance(eye[i], eye[centre]) / (2.f * 0.8f * d), 0.f, 1.f);
        eye[i] = eye[i] + sign * 0.2f * v * h * half;
    };
    for (int i = 0; i <= 32; ++i) move(0, i, 1.f);
    move(0, 66, 1.f);
    if (withMidpoints) {
        for (int i = 78; i <= 109; ++i) move(0, i, 1.f);
        move(0, 142, 1.f);
    }
    for (int i = 33; i <= 65; ++i) move(33, i, -1.f);
    move(33, 67, -1.f);
    if (withMidpoints) {
        for (int i = 110; i <= 141; ++i) move(33, i, -1.f);
        move(33, 143, -1.f);
    }
}

void rotateEyes(Point2f_* t, float rotateEye, double scale) {
    const double theta = scale * static_cast<double>(rotateEye) * 0.2617993833333333;
    const float c = static_cast<float>(std::cos(theta)), sn = static_cast<float>(std::sin(theta));
    static const int kFirst[] = {52, 53, 72, 54, 55, 56, 73, 57};
    static const int kSecond[] = {58, 59, 75, 60, 61, 62, 76, 63};
    for (int i : kFirst) {
        const Point2f_ dd = t[i] - t[74];
        t[i] = t[74] + Point2f_{c * dd.x + sn * dd.y, c * dd.y - sn * dd.x};
    }
    for (int i : kSecond) {
        const Point2f_ dd = t[i] - t[77];
        t[i] = t[77] + Point2f_{c * dd.x - sn * dd.y, c * dd.y + sn * dd.x};
    }
}

void cornerEye(const Point2f_* s, Point2f_* eyeS, Point2f_* eyeT, float value, bool withMidpoints) {
    const float k = 0.05f * (-3.5f * value);
    const Point2f_ us = faceU(s);
    for (int i : {12, 28, 5, 21}) eyeS[i] = eyeS[i] - k * us;
    for (int i : {42, 58, 34, 50}) eyeS[i] = eyeS[i] + k * us;
    farEye(eyeT, -0.35 * static_cast<double>(value), withMidpoints);
}

void radialEyeTypes(int eyeType, const Point2f_* s, Point2f_* t, float x, Point2f_ u, Point2f_ n) {
    const auto radialZoom = [&](float z) {
        static const struct {
            int i, centre;
            float k;
        } kRows[] = {{52, 74, 0.8f}, {61, 77, 0.8f}, {53, 74, 1.2f}, {72, 74, 1.2f}, {54, 74, 1.2f},
                     {59, 77, 1.2f}, {75, 77, 1.2f}, {60, 77, 1.2f}, {55, 74, 1.1f}, {58, 77, 1.1f},
                     {56, 74, 1.f},  {73, 74, 1.f},  {57, 74, 1.f},  {62, 77, 1.f},  {76, 77, 1.f},
                     {63, 77, 1.f}};
        for (const auto& r : kRows) t[r.i] = t[r.i] + r.k * z * (t[r.i] - t[r.centre]);
    };
    if (eyeType == 0) {
        // The lid pull depends only on whether zoomEye is off, not on its size.
        t[74] = s[74];
        t[77] = s[77];
        const double xd = x;
        const bool off = -0.001 < xd && xd < 0.001;
        static const struct {
            int i, centre;
            float k;
        } kLid[] = {{53, 74, -0.003f}, {72, 74, -0.003f}, {54, 74, -0.003f}, {59, 77, -0.003f},
                    {75, 77, -0.003f}, {60, 77, -0.003f}, {56, 74, -0.1f},   {73, 74, -0.1f},
                    {57, 74, -0.1f},   {62, 77, -0.1f},   {76, 77, -0.1f},   {63, 77, -0.1f}};
        for (const auto& r : kLid) t[r.i] = off ? s[r.i] : s[r.i] + (s[r.i] - s[r.centre]) * r.k;
    } else {
        if (std::fabs(5.f * x) > kThreshold) offsetRows(kEyeShapeTwo, 5.f * x, u, n, t, t);
    }
    radialZoom(0.5f * x);
}

EyeRing eyeRing(const Point2f_* a, int eye) {
    static const int kRings[2][8] = {{52, 53, 72, 54, 55, 56, 73, 57}, {58, 59, 75, 60, 61, 62, 76, 63}};
    static const int kCentre[2] = {74, 77};
    EyeRing r;
    r.e = a[kCentre[eye]];
    r.l[0] = Point2f_{0.f, 0.f};
    for (int k = 1; k <= 8; ++k) r.l[k] = a[kRings[eye][k - 1]];
    return r;
}

void innerEyeRing(const EyeRing& r, Point2f_* b) {
    for (int k = 1; k <= 8; ++k) b[16 + k] = scaleFrom(r.e, r.l[k], 0.9f);
    for (int k = 1; k <= 8; ++k) b[24 + k] = scaleFrom(r.e, mid(r.l[k], r.l[k == 8 ? 1 : k + 1]), 0.9f);
}

void nosePoints(const Point2f_* a, Point2f_* o, float reach) {
    const Point2f_ u = faceU(a);
    const float half = 0.5f * reach;
    o[0] = a[44] + reach * u;
    o[1] = a[45] + reach * u;
    o[2] = a[81];
    o[3] = a[83];
    o[4] = a[51];
    o[5] = a[50];
    o[6] = a[49];
    o[7] = a[48];
    o[8] = a[47];
    o[9] = a[82];
    o[10] = a[80];
    o[11] = a[45] - reach * u;
    o[12] = a[44] - reach * u;
    o[13] = mid(a[44], a[45]) + reach * u;
    o[14] = mid(a[45], a[81]) + half * u;
    o[15] = mid(a[81], a[83]);
    o[16] = mid(a[51], a[83]);
    o[17] = mid(a[47], a[82]);
    o[18] = mid(a[80], a[82]);
    o[19] = mid(a[45], a[80]) - half * u;
    o[20] = mid(a[44], a[45]) - reach * u;
    o[21] = a[44];
    o[22] = a[45];
    o[23] = a[46];
    o[24] = mid(a[46], a[48]);
    o[25] = mid(a[46], a[50]);
    o[26] = a[46] + (a[82] - a[46]) / 3.f;
    o[27] = a[46] + (a[83] - a[46]) / 3.f;
}

void mouthPoints(const Point2f_* a, Point2f_* o) {
    const Point2f_ c = mid(a[98], a[102]);
    o[0] = c;
    for (int k = 0; k < 12; ++k) {
        const Point2f_ lip = a[84 + k];
        const Point2f_ pair = mid(lip, a[84 + (k + 1) % 12]);
        o[1 + k] = scaleFrom(c, lip, 1.1f);
        o[13 + k] = scaleFrom(c, pair, 1.1f);
        o[25 + k] = scaleFrom(c, lip, 0.77f);
        o[37 + k] = scaleFrom(c, pair, 0.77f);
    }
    o[49] = a[96];
    o[50] = 0.6f * a[86] + 0.4f * a[94];
    o[51] = 0.6f * a[87] + 0.4f * a[93];
    o[52] = 0.6f * a[88] + 0.4f * a[92];
    o[53] = a[100];
    o[54] = 0.4f * a[88] + 0.6f * a[92];
    o[55] = 0.4f * a[87] + 0.6f * a[93];
    o[56] = 0.4f * a[86] + 0.6f * a[94];
    o[57] = 0.3f * (a[86] + a[87]) + 0.2f * (a[93] + a[94]);
    o[58] = 0.3f * (a[87] + a[88]) + 0.2f * (a[92] + a[93]);
    o[59] = 0.2f * (a[86] + a[87]) + 0.3f * (a[93] + a[94]);
    o[60] = 0.2f * (a[87] + a[88]) + 0.3f * (a[92] + a[93]);
}

void shapeNose(const Point2f_* s, float o, float l, float moveNose, const NoseShape& shape, Point2f_* p) {
    const Point2f_ h = 0.2f * (s[77] - s[74]);
    const Point2f_ tt = o * h, nn = l * h;
    for (const NoseRow& r : shape.first) p[r.i] = p[r.i] + r.k * tt;
    p[4] = p[4] + shape.wing * o * (p[4] - p[5]);
    p[5] = p[5] + shape.wing * o * (p[4] - p[5]);
    for (const NoseRow& r : shape.second) p[r.i] = p[r.i] - r.k * nn;
    p[7] = p[7] - shape.wing * l * (p[7] - p[8]);
    p[8] = p[8] - shape.wing * l * (p[7] - p[8]);
    const Point2f_ shift = shape.shift * moveNose * (p[21] - p[22]);
    for (int i = 0; i < 28; ++i) p[i] = p[i] + shift;
}

void noseMoves(const Point2f_* s, float z, float moveNose, float yaw, Point2f_* p) {
    static const NoseShape kStandard = {
        {{2, 1.f}, {3, 1.f}, {15, 1.f}, {16, 1.f}, {1, 0.8f}, {14, 0.8f}, {13, 0.7f}, {0, 0.4f}, {25, 0.2f},
         {27, 0.4f}},
        {{9, 1.f}, {10, 1.f}, {17, 1.f}, {18, 1.f}, {19, 1.f}, {11, 0.8f}, {20, 0.7f}, {12, 0.4f}, {24, 0.2f},
         {26, 0.4f}},
        1.1f,
        0.64f};
    const float ay = std::fabs(yaw);
    // Each side shrinks its zoom from 20 degrees of yaw towards it, and none beyond 50.
    const float o = ay > 50.f ? 0.f : (yaw < -20.f ? 2.f * z - (2.f * z / 30.f) * (ay - 20.f) : 2.f * z);
    const float l = ay > 50.f ? 0.f : (yaw > 20.f ? 2.f * z - (2.f * z / 30.f) * (ay - 20.f) : 2.f * z);
    shapeNose(s, o, l, moveNose, kStandard, p);
}

float guardedMouthZoom(const Point2f_* t, float zoomMouth, double scale) {
    const double dL = distance(t[84], t[8]), dR = distance(t[90], t[24]);
    double z = scale * static_cast<double>(zoomMouth);
    if (0.5 * dL > dR) z = dR * z / dL;
    return static_cast<float>(dL < 0.5 * dR ? dL * z / dR : z);
}

void zoomMouth(Point2f_* t, float x) {
    const Point2f_ b = mid(t[84], t[90]);
    const float d1 = distance(t[98], t[84]), d2 = distance(t[98], t[90]);
    float c = 0.3f * x, e = 0.3f * x;
    if (d2 < 0.4f * d1) c = d2 * x / d1;
    if (0.4f * d2 > d1) e = d1 * x / d2;
    for (int i : {84, 85, 86, 87, 93, 94, 95, 96, 97, 98, 102, 103}) t[i] = t[i] + c * (t[i] - b);
    for (int i : {88, 89, 90, 91, 92, 99, 100, 101}) t[i] = t[i] + e * (t[i] - b);
}

void standardMouth(const Point2f_* s, Point2f_* t, const MouthValues& o, double zoomScale, float direction,
                   Point2f_* mouthS, Point2f_* mouthT) {
    mouthPoints(s, mouthS);
    const Point2f_ u = faceU(t), n = faceN(u, direction);
    if (std::fabs(o.dragLips) > kThreshold) offsetRows(kDragLips, 5.f * o.dragLips, u, n, t, t);
    // A mouth corner close to its side of the contour limits the zoom.
    zoomMouth(t, guardedMouthZoom(t, o.zoomMouth, zoomScale));
    for (int i = 84; i <= 103; ++i) t[i] = t[i] - 0.6f * o.moveMouth * n;
    mouthPoints(t, mouthT);
    if (std::fabs(5.f * o.lipEnhance) > kThreshold) {
        const Point2f_ ut = faceU(t), nt = faceN(ut, direction);
        offsetRows(kLipEnhance, 5.f * o.lipEnhance, ut, nt, t, t);
    }
    outerMouthPoints(t, mouthT);
}

void outerMouthPoints(const Point2f_* a, Point2f_* out) {
    const Point2f_ centre = mid(a[98], a[102]);
    out[0] = centre;
    for (int k = 0; k < 12; ++k) {
        const Point2f_ lip = a[84 + k];
        const Point2f_ pair = mid(lip, a[84 + (k + 1) % 12]);
        out[1 + k] = lip + 0.1f * (lip - centre);
        out[13 + k] = pair + 0.1f * (pair - centre);
    }
}

namespace {

// Contour widening: first half (points 0-15), second half (17-32).
Point2f_ leftWidening(Point2f_ u, Point2f_ n) { return 0.534509f * u + 0.294071f * n; }
Point2f_ rightWidening(Point2f_ u, Point2f_ n) { return -0.534452f * u + 0.294038f * n; }

}  // namespace

void widenContours(Point2f_* const arrays[2], float g, float direction, int width, int height) {
    const Point2f_* s = arrays[0];
    for (int r = 0; r < 2; ++r) {
        Point2f_* a = arrays[r];
        const Point2f_ u = g * faceU(a), n = g * faceN(faceU(a), direction);
        for (int i = 0; i <= 15; ++i) a[i] = a[i] - leftWidening(u, n);
        for (int i = 17; i <= 32; ++i) a[i] = a[i] - 0.8f * rightWidening(u, n);
    }
    if (width > 0 && height > 0) {
        const Point2f_ size{static_cast<float>(width), static_cast<float>(height)};
        const float dl = distance(s[45] / size, s[4] / size);
        const float dr = distance(s[45] / size, s[28] / size);
        for (int r = 0; r < 2; ++r) {
            Point2f_* a = arrays[r];
            const Point2f_ u = g * faceU(a), n = g * faceN(faceU(a), direction);
            if (dl < 0.4f * dr) {
                const float kl = (0.4f * dr - dl) * 4.f * 4.5f;
                for (int i = 0; i <= 15; ++i) a[i] = a[i] - kl * leftWidening(u, n);
            }
            if (dr < 0.4f * dl) {
                const float kr = (0.4f * dl - dr) * 3.f * 4.5f;
                for (int i = 17; i <= 32; ++i) a[i] = a[i] - kr * rightWidening(u, n);
            }
        }
    }
}

void foreheadRing(const Point2f_* a, Point2f_* ring, Point2f_ tip, float k, Point2f_ browTop, float browReach) {
    for (int i = 0; i <= 32; ++i) ring[i] = a[i];
    ring[33] = tip + k * (2.f * (a[66] - tip));
    ring[34] = tip + k * (2.f * (a[69] - tip));
    ring[35] = tip + k * (browReach * (browTop - tip));
    ring[36] = tip + k * (1.4f * (a[64] - tip));
    ring[37] = tip + k * (1.4f * (a[71] - tip));
}

void contourEnds(const Point2f_* a, Point2f_* ring) {
    ring[38] = a[0] + (a[0] - a[1]);
    ring[39] = a[32] + (a[32] - a[31]);
}

Point2f_ ringCentre(const Point2f_* a, float yaw) {
    if (std::fabs(yaw) > 50.f) return (a[45] + a[49] + a[80] + a[81] + a[82] + a[83]) / 6.f;
    return a[46];
}

void innerOuterRings(const Point2f_* a, Point2f_* ring, Point2f_ centre, float fB, float fC) {
    for (int i = 0; i < 40; ++i) {
        const Point2f_ ai = i <= 32 ? a[i] : ring[i];
        const float len = distance(ai, centre);
        // A point on the centre has no ray: it stays where it is.
        const Point2f_ dir = len > 0.f ? (ai - centre) / len : Point2f_{0.f, 0.f};
        ring[40 + i] = ai + fB * dir;
        ring[80 + i] = ai + fC * dir;
    }
}

void farPoints(const Point2f_* sourceRing, const Point2f_* s, Point2f_ centre, int width, int height, Point2f_* far) {
    const Point2f_ farFrom[13] = {sourceRing[35], sourceRing[36], sourceRing[37], s[30], s[27], s[24], s[21],
                                  s[18],          s[15],          s[12],          s[9],  s[6],  s[3]};
    for (int k = 0; k < 13; ++k) {
        far[k] = farFrom[k];
        if (width <= 0 || height <= 0) continue;
        const Point2f_ size{static_cast<float>(width), static_cast<float>(height)};
        const Point2f_ xn = farFrom[k] / size, cn = centre / size;
        const float len = distance(xn, cn);
        if (len > 0.f) far[k] = (xn + 2.f * (xn - cn) / len) * size;
    }
}

void writeMeshVertices(const MeshBlocks& b, BasicMeshVertex* v) {
    for (int i = 0; i < 120; ++i) putVertex(v, i, b.ringT[i], i <= 79 ? b.ringS[i] : b.ringT[i]);
    int first = 120;
    for (int i = 0; i < b.eyePoints; ++i) putVertex(v, first + i, b.eyeT[i], b.eyeS[i]);
    first += b.eyePoints;
    for (int i = 0; i < 28; ++i) putVertex(v, first + i, b.noseT[i], b.noseS[i]);
    first += 28;
    for (int i = 0; i < 61; ++i) putVertex(v, first + i, b.mouthT[i], b.mouthS[i]);
    first += 61;
    for (int i = 0; i < 13; ++i) putVertex(v, first + i, b.far[i], b.far[i]);
}

}  // namespace face_mesh_ops
}  // namespace VQE
