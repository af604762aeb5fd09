#pragma once
// Point operations that the deformation-mesh generators of every profile
// (standard, Tolvane, Pomel) share: offset tables in the face frame, the
// face shape, eye, nose and mouth operations, the dense point tables, the
// ring builders and the vertex writer.  Internal to the face-distortion
// generators; every function works on caller-owned fixed-size arrays.

#include <cmath>
#include <cstddef>

#include "effect/Features/FaceDistortionV3/FacePointGeometry.h"

namespace VQE {
namespace face_mesh_ops {

struct OffsetRow {
    float index;  // truncated to the landmark index
    float a;      // along u
    float b;      // across n
};

#include "effect/Features/FaceDistortionV3/OrganOffsetTables.inc"

// The first cheek-bone and jaw-bone shapes of the Tolvane and Pomel profiles.
inline constexpr OffsetRow kCheekBoneOne[14] = {
    {0.f, -0.105225f, 0.0303992f},  {1.f, -0.199696f, 0.0769902f},  {2.f, -0.274563f, 0.115271f},
    {3.f, -0.238479f, 0.0917962f},  {4.f, -0.144782f, 0.043802f},   {5.f, -0.0812428f, 0.0225519f},
    {6.f, -0.0213891f, 0.00380415f}, {26.f, 0.0204746f, 0.00364139f}, {27.f, 0.0803955f, 0.0223727f},
    {28.f, 0.14402f, 0.0435459f},   {29.f, 0.238102f, 0.0917386f},  {30.f, 0.274203f, 0.11512f},
    {31.f, 0.199458f, 0.0767882f},  {32.f, 0.105197f, 0.030303f},
};
inline constexpr OffsetRow kJawBoneOne[20] = {
    {3.f, -0.00347465f, -0.00156094f}, {4.f, -0.0319096f, -0.0148743f}, {5.f, -0.100878f, -0.0606775f},
    {6.f, -0.192256f, -0.118906f},     {7.f, -0.275817f, -0.173415f},   {8.f, -0.306486f, -0.202528f},
    {9.f, -0.260349f, -0.173598f},     {10.f, -0.172167f, -0.116317f},  {11.f, -0.0720436f, -0.0521993f},
    {12.f, -0.00291802f, -0.00241849f}, {20.f, 0.00109921f, -0.000910834f}, {21.f, 0.068705f, -0.0500933f},
    {22.f, 0.170155f, -0.115023f},     {23.f, 0.259629f, -0.173093f},   {24.f, 0.306412f, -0.202495f},
    {25.f, 0.275179f, -0.172999f},     {26.f, 0.190781f, -0.117977f},   {27.f, 0.0988357f, -0.0593787f},
    {28.f, 0.030397f, -0.0138157f},    {29.f, 0.00287447f, -0.00129143f},
};

inline Point2f_ mid(Point2f_ a, Point2f_ b) { return (a + b) * 0.5f; }

// X pushed away from (k > 1) or pulled toward (k < 1) the centre E.
inline Point2f_ scaleFrom(Point2f_ e, Point2f_ x, float k) { return e + k * (x - e); }

// The face frame of a 106-point array: a quarter of the eye-centre vector,
// and that vector turned a quarter (its sign set by the profile's factor).
inline Point2f_ faceU(const Point2f_* a) { return (a[77] - a[74]) / 4.f; }
inline Point2f_ faceN(Point2f_ u, float direction) { return direction * Point2f_{u.y, -u.x}; }

// Sets each row's point of `to` to `from`'s point plus k (a u + b n).
template <size_t N>
void offsetRows(const OffsetRow (&rows)[N], float k, Point2f_ u, Point2f_ n, const Point2f_* from, Point2f_* to) {
    for (const OffsetRow& r : rows) {
        const int i = static_cast<int>(r.index);
        to[i] = from[i] + k * (r.a * u + r.b * n);
    }
}

// The sampled points of a face: the landmarks P with the nostrils and the
// nose bottom widened.
void widenNostrils(const Point2f_* p, Point2f_* s);

// A nose bridge short against the lower face (5 |S46 - S43| under
// |S46 - S16|, the bridge longer than 0.001): the eyes, brows and bridge top
// of S and T move along S's n by |S46 - S16| / (5 |S46 - S43|), the bridge
// points 43, 44 and 45 by 0.3, 0.2 and 0.01 of that.
void liftShortBridge(Point2f_* s, Point2f_* t, float direction);

// The eye zoom of eye types 2 to 4 on T: each row's point moves by
// -4.5 zoomEye (a + b) in the face frame, half as far for the outer corners
// and second lower lid when `halved`.
template <size_t N>
void eyeZoomRows(const OffsetRow (&rows)[N], float zoomEye, bool halved, Point2f_ u, Point2f_ n, Point2f_* t) {
    for (const OffsetRow& r : rows) {
        const int i = static_cast<int>(r.index);
        const bool half = halved && (i == 52 || i == 61 || i == 62 || i == 63);
        const float k = (half ? -2.25f : -4.5f) * zoomEye;
        t[i] = t[i] + k * (r.a * u + r.b * n);
    }
}

// Control points from a package: each landmark they name is drawn at its
// sampled place plus k (along u + across n); other indices are skipped.
inline void moveControlPoints(const RepresentInfo* controlPoints, int count, float k, Point2f_ u, Point2f_ n,
                              const Point2f_* s, Point2f_* t) {
    for (int c = 0; controlPoints && c < count; ++c) {
        const RepresentInfo& r = controlPoints[c];
        // Indices from a package: only landmarks are moved.
        if (r.index < 0 || r.index >= 106) continue;
        t[r.index] = s[r.index] + k * (r.weightAlong * u + r.weightAcross * n);
    }
}

// smallFace: the contour, nose and mouth points of T drawn in along -n by
// amount(f), f their sampled distance from the line S3-S29 (nothing when
// that line has no length).
template <class Amount>
void drawInFromLine(const Point2f_* s, Point2f_* t, Point2f_ n, Amount amount) {
    const Point2f_ l0 = s[3], dir = s[29] - s[3];
    const float len2 = dir.x * dir.x + dir.y * dir.y;
    if (!(len2 > 0.f)) return;
    static const int kSmallFace[] = {3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                     23, 24, 25, 26, 27, 28, 29, 45, 46, 80, 81, 82, 83, 47, 48, 49, 50, 51, 84, 85,
                                     86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103};
    for (int i : kSmallFace) {
        const Point2f_ w = t[i] - l0;
        const Point2f_ foot = l0 + ((w.x * dir.x + w.y * dir.y) / len2) * dir;
        const float f = distance(s[i], foot);
        t[i] = t[i] - amount(f) * n;
    }
}

// Moves the dense eye points of each eye towards the other eye by up to
// 0.1 value D, most at the eye's centre; the distance of each point is
// measured to the centre as already moved.  A 144-point eye block
// (`withMidpoints`) also moves each eye's midpoints (78-109, 110-141) and
// its point below the lid (142, 143).
void farEye(Point2f_* eye, double value, bool withMidpoints = false);

// Turns the first eye's eight lid landmarks about T74 and the second's about
// T77, in opposite senses, scale * pi / 12 per unit.
void rotateEyes(Point2f_* t, float rotateEye, double scale = 1.0);

// cornerEye: moves the sampled eye corners along the face, then pulls the
// drawn eyes apart a little (the eye block as farEye takes it).
void cornerEye(const Point2f_* s, Point2f_* eyeS, Point2f_* eyeT, float cornerEye, bool withMidpoints = false);

// Eye types 0 and 1 on the landmarks of T (u, n: T's face frame): type 0
// sets the lids from S by whether zoomEye is off, type 1 offsets the eye
// shape by 5 zoomEye; both then zoom the lids radially by zoomEye / 2.
void radialEyeTypes(int eyeType, const Point2f_* s, Point2f_* t, float zoomEye, Point2f_ u, Point2f_ n);

// One eye of a 106-point array (eye 0 about P74, eye 1 about P77): its
// centre and its eight lid landmarks in ring order, l[1] to l[8] (l[0] is
// not used).
struct EyeRing {
    Point2f_ e;
    Point2f_ l[9];
};
EyeRing eyeRing(const Point2f_* a, int eye);
// Points 17 to 32 of an eye's block: the lid landmarks, then the midpoints of
// ring neighbours, each 0.9 of the way from the centre.
void innerEyeRing(const EyeRing& r, Point2f_* block);

// The dense nose points of a 106-point array; `reach` (in face-frame u)
// places the points beside the bridge.
void nosePoints(const Point2f_* a, Point2f_* out, float reach);  // 28
void mouthPoints(const Point2f_* a, Point2f_* out);               // 61

// How a profile's nose zoom moves the 28 drawn nose points: each row's point
// by k times the first side's step (`first`) or the other side's
// (`second`), the wings along themselves by `wing`, and everything by
// `shift` moveNose along the bridge.
struct NoseRow {
    int i;
    float k;
};
struct NoseShape {
    NoseRow first[10];
    NoseRow second[10];
    float wing;
    float shift;
};
// The nose zoom with side factors o and l (steps o h and l h, h a fifth of
// S's eye-centre vector) and moveNose, on the drawn nose points.
void shapeNose(const Point2f_* s, float o, float l, float moveNose, const NoseShape& shape, Point2f_* noseT);

// The zoomNose (by yaw, sized from S) and moveNose moves on the drawn nose
// points.
void noseMoves(const Point2f_* s, float zoomNose, float moveNose, float yaw, Point2f_* noseT);

// scale zoomMouth after the guard that limits it when a mouth corner is
// close to its side of the contour: the value the zoom uses.
float guardedMouthZoom(const Point2f_* t, float zoomMouth, double scale = 1.0);
// The mouth zoom with that value, on the lip landmarks of T.
void zoomMouth(Point2f_* t, float x);

// The mouth values the standard mouth operation reads.
struct MouthValues {
    float dragLips;
    float zoomMouth;
    float moveMouth;
    float lipEnhance;
};
// The outer lip points of a mouth block (points 0 to 24) redrawn from the
// lips of `a`, the rest of the block kept.
void outerMouthPoints(const Point2f_* a, Point2f_* out);

// The standard mouth operation on T (face frame across-sign `direction`):
// dragLips, the guarded zoom (zoomMouth times `zoomScale`), moveMouth, then
// the dense points of S and of T, lipEnhance, and T's outer lip points
// redrawn from the enhanced lips.
void standardMouth(const Point2f_* s, Point2f_* t, const MouthValues& values, double zoomScale, float direction,
                   Point2f_* mouthS, Point2f_* mouthT);

// The contour widening of the rings, on the sampled and the drawn arrays
// alike, each in its own face frame scaled by g (across-sign `direction`):
// a fixed widening, and for a turned face (frame size known) the far half
// widened further in proportion to how much closer it is to the nose.
void widenContours(Point2f_* const arrays[2], float g, float direction, int width, int height);

// Ring A from the points of one array: the contour, the forehead over the
// brows seen from `tip` (pushed out by k; the brow top at `browReach`).
void foreheadRing(const Point2f_* a, Point2f_* ring, Point2f_ tip, float k, Point2f_ browTop, float browReach);
// The two ring A points beyond the contour's ends.
void contourEnds(const Point2f_* a, Point2f_* ring);

// The centre rings B and C grow from: the nose tip, or the nose's mean on a
// face turned beyond 50 degrees.
Point2f_ ringCentre(const Point2f_* a, float yaw);

// Rings B (fB towards the centre) and C (fC away from it) from the contour
// of `a` and the rest of ring A.
void innerOuterRings(const Point2f_* a, Point2f_* ring, Point2f_ centre, float fB, float fC);

// The 13 far points, 2 normalised units beyond their face points (forehead
// of the sampled ring, every third contour point of S) on the ray from the
// sampled centre; without a frame size they stay on their face points.
void farPoints(const Point2f_* sourceRing, const Point2f_* s, Point2f_ centre, int width, int height, Point2f_* far);

// One mesh vertex: where it is drawn and where the frame is sampled.
inline void putVertex(BasicMeshVertex* vertices, int i, Point2f_ drawn, Point2f_ sampled) {
    vertices[i] = BasicMeshVertex{drawn.x, drawn.y, 0.f, sampled.x, sampled.y};
}

// The point blocks of one face, each sampled (S) and drawn (T).
struct MeshBlocks {
    const Point2f_* ringS;  // 120
    const Point2f_* ringT;
    const Point2f_* eyeS;  // eyePoints
    const Point2f_* eyeT;
    int eyePoints;
    const Point2f_* noseS;  // 28
    const Point2f_* noseT;
    const Point2f_* mouthS;  // 61
    const Point2f_* mouthT;
    const Point2f_* far;  // 13, drawn where sampled
};
// Writes the blocks from vertex 0 in that order; the outer ring never moves
// in the image.
void writeMeshVertices(const MeshBlocks& b, BasicMeshVertex* vertices);

// Whether a generator's first vertex of each block is where the writer puts
// it.
template <class Generator>
constexpr bool followsMeshLayout() {
    return Generator::kEyeFirst == 120 && Generator::kNoseFirst == Generator::kEyeFirst + Generator::kEyePoints &&
           Generator::kMouthFirst == Generator::kNoseFirst + Generator::kNosePoints &&
           Generator::kFarFirst == Generator::kMouthFirst + Generator::kMouthPoints;
}

}  // namespace face_mesh_ops
}  // namespace VQE
