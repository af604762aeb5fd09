#include "effect/Features/FaceDistortionV3/facepoints.h"

#include <cmath>
#include <cstring>

#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

Point2f_ mid(Point2f_ a, Point2f_ b) { return (a + b) * 0.5f; }

// X pushed away from (k > 1) or pulled toward (k < 1) the centre E.
Point2f_ scaleFrom(Point2f_ e, Point2f_ x, float k) { return e + k * (x - e); }

Point2f_ faceU(const Point2f_* a) { return (a[77] - a[74]) / 4.f; }
Point2f_ faceN(Point2f_ u) { return direc * Point2f_{u.y, -u.x}; }

// Contour widening shared by source and target: left half, right half.
Point2f_ leftWidening(Point2f_ u, Point2f_ n) { return 0.534509f * u + 0.294071f * n; }
Point2f_ rightWidening(Point2f_ u, Point2f_ n) { return -0.534452f * u + 0.294038f * n; }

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
    static const int kRings[2][8] = {{52, 53, 72, 54, 55, 56, 73, 57}, {58, 59, 75, 60, 61, 62, 76, 63}};
    static const int kCentre[2] = {74, 77};
    for (int eye = 0; eye < 2; ++eye) {
        Point2f_* o = out + 33 * eye;
        const Point2f_ e = a[kCentre[eye]];
        Point2f_ l[9];
        for (int k = 1; k <= 8; ++k) l[k] = a[kRings[eye][k - 1]];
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
        for (int k = 1; k <= 8; ++k) o[16 + k] = scaleFrom(e, l[k], 0.9f);
        for (int k = 1; k <= 8; ++k) o[24 + k] = scaleFrom(e, mid(l[k], l[k == 8 ? 1 : k + 1]), 0.9f);
    }
    out[66] = a[55] + (a[78] - a[55]) / 3.f;
    out[67] = a[58] + (a[79] - a[58]) / 3.f;
}

void facepoints::nosePoints(const Point2f_* a, Point2f_* o) {
    const Point2f_ u = faceU(a);
    o[0] = a[44] + 0.8f * u;
    o[1] = a[45] + 0.8f * u;
    o[2] = a[81];
    o[3] = a[83];
    o[4] = a[51];
    o[5] = a[50];
    o[6] = a[49];
    o[7] = a[48];
    o[8] = a[47];
    o[9] = a[82];
    o[10] = a[80];
    o[11] = a[45] - 0.8f * u;
    o[12] = a[44] - 0.8f * u;
    o[13] = mid(a[44], a[45]) + 0.8f * u;
    o[14] = mid(a[45], a[81]) + 0.4f * u;
    o[15] = mid(a[81], a[83]);
    o[16] = mid(a[51], a[83]);
    o[17] = mid(a[47], a[82]);
    o[18] = mid(a[80], a[82]);
    o[19] = mid(a[45], a[80]) - 0.4f * u;
    o[20] = mid(a[44], a[45]) - 0.8f * u;
    o[21] = a[44];
    o[22] = a[45];
    o[23] = a[46];
    o[24] = mid(a[46], a[48]);
    o[25] = mid(a[46], a[50]);
    o[26] = a[46] + (a[82] - a[46]) / 3.f;
    o[27] = a[46] + (a[83] - a[46]) / 3.f;
}

void facepoints::mouthPoints(const Point2f_* a, Point2f_* o) {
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

void facepoints::faceRings(float yaw, int width, int height, Point2f_* sourceRing, Point2f_* targetRing,
                           Point2f_* far) {
    Point2f_* arrays[2] = {m_source, m_target};
    // 1. Fixed contour widening, each array in its own face frame.
    for (Point2f_* a : arrays) {
        const Point2f_ u = faceU(a), n = faceN(u);
        for (int i = 0; i <= 15; ++i) a[i] = a[i] - leftWidening(u, n);
        for (int i = 17; i <= 32; ++i) a[i] = a[i] - 0.8f * rightWidening(u, n);
    }
    // 2. A turned face: the far half of the contour is widened further, in
    //    proportion to how much closer it is to the nose than the near half.
    if (width > 0 && height > 0) {
        const Point2f_ size{static_cast<float>(width), static_cast<float>(height)};
        const float dl = distance(m_source[45] / size, m_source[4] / size);
        const float dr = distance(m_source[45] / size, m_source[28] / size);
        for (Point2f_* a : arrays) {
            const Point2f_ u = faceU(a), n = faceN(u);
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
        Point2f_* ring = rings[r];
        const float k = r == 0 ? 1.f : forehead;
        for (int i = 0; i <= 32; ++i) ring[i] = a[i];
        ring[33] = t + k * (2.f * (a[66] - t));
        ring[34] = t + k * (2.f * (a[69] - t));
        ring[35] = t + k * (3.1f * (a[43] - t));
        ring[36] = t + k * (1.4f * (a[64] - t));
        ring[37] = t + k * (1.4f * (a[71] - t));
        ring[38] = a[0] + (a[0] - a[1]);
        ring[39] = a[32] + (a[32] - a[31]);
    }
    // 6. Centres, 7. rings B (toward the centre) and C (away from it).
    Point2f_ centres[2];
    for (int r = 0; r < 2; ++r) {
        const Point2f_* a = arrays[r];
        centres[r] = a[46];
        if (std::fabs(yaw) > 50.f)
            centres[r] = (a[45] + a[49] + a[80] + a[81] + a[82] + a[83]) / 6.f;
    }
    const float d = distance(m_source[74], m_source[77]);
    const float fB = static_cast<float>(-1.5 * 3.5 * d * std::pow(0.125, 1.85));
    const float fC = static_cast<float>(2.0 * 3.5 * d * std::pow(0.25, 1.85));
    for (int r = 0; r < 2; ++r) {
        Point2f_* ring = rings[r];
        for (int i = 0; i < 40; ++i) {
            const Point2f_ ai = ring[i];
            const float len = distance(ai, centres[r]);
            // A point on the centre has no ray: it stays where it is.
            const Point2f_ dir = len > 0.f ? (ai - centres[r]) / len : Point2f_{0.f, 0.f};
            ring[40 + i] = ai + fB * dir;
            ring[80 + i] = ai + fC * dir;
        }
    }
    // 8. Far points, 2 normalised units beyond their face points on the ray
    //    from the source centre.
    const Point2f_ farFrom[kFarPoints] = {sourceRing[35], sourceRing[36], sourceRing[37], m_source[30], m_source[27],
                                          m_source[24],   m_source[21],   m_source[18],   m_source[15], m_source[12],
                                          m_source[9],    m_source[6],    m_source[3]};
    for (int k = 0; k < kFarPoints; ++k) {
        far[k] = farFrom[k];
        if (width <= 0 || height <= 0) continue;
        const Point2f_ size{static_cast<float>(width), static_cast<float>(height)};
        const Point2f_ xn = farFrom[k] / size, cn = centres[0] / size;
        const float len = distance(xn, cn);
        if (len > 0.f) far[k] = (xn + 2.f * (xn - cn) / len) * size;
    }
}

void facepoints::computeMeshVertex_SDK(const Point2f_* p, const RepresentInfo* /*controlPoints*/, int count,
                                       float yaw, BasicMeshVertex* vertices, int width, int height) {
    if (!p || !vertices) return;
    if (count < 0) count = 0;
    // 1. Nostrils and nose bottom widened in the sampled points.
    std::memcpy(m_source, p, sizeof m_source);
    const Point2f_ w = 0.11f * (p[77] - p[74]);
    m_source[81] = p[81] + w;
    m_source[83] = p[83] + w;
    m_source[82] = p[82] - w;
    m_source[80] = p[80] - w;
    m_source[49] = p[49] + 0.2f * (p[49] - p[46]);
    m_source[51] = p[51] + 0.3f * w;
    m_source[50] = p[50] + 0.2f * w;
    m_source[48] = p[48] - 0.2f * w;
    m_source[47] = p[47] - 0.3f * w;
    // 2. The drawn points start from the sampled ones.
    std::memcpy(m_target, m_source, sizeof m_target);

    Point2f_ eyeS[kEyePoints], eyeT[kEyePoints];
    eyePoints(m_source, eyeS);
    eyePoints(m_target, eyeT);
    Point2f_ noseS[kNosePoints], noseT[kNosePoints];
    nosePoints(m_source, noseS);
    nosePoints(m_target, noseT);
    Point2f_ mouthS[kMouthPoints], mouthT[kMouthPoints];
    mouthPoints(m_source, mouthS);
    mouthPoints(m_target, mouthT);
    Point2f_ ringS[kRingPoints], ringT[kRingPoints], far[kFarPoints];
    faceRings(yaw, width, height, ringS, ringT, far);

    const auto put = [vertices](int i, Point2f_ drawn, Point2f_ sampled) {
        vertices[i] = BasicMeshVertex{drawn.x, drawn.y, 0.f, sampled.x, sampled.y};
    };
    // The outer ring never moves in the image.
    for (int i = 0; i < kRingPoints; ++i) put(i, ringT[i], i <= 79 ? ringS[i] : ringT[i]);
    for (int i = 0; i < kEyePoints; ++i) put(120 + i, eyeT[i], eyeS[i]);
    for (int i = 0; i < kNosePoints; ++i) put(188 + i, noseT[i], noseS[i]);
    for (int i = 0; i < kMouthPoints; ++i) put(216 + i, mouthT[i], mouthS[i]);
    for (int i = 0; i < kFarPoints; ++i) put(277 + i, far[i], far[i]);
}

}  // namespace VQE
