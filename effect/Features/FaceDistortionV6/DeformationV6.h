#pragma once
// The face math of the V6 distortion: point actions (stretch, enlarge,
// narrow) anchored to landmarks and measured in the face's own frame, and
// the dense 2,270-point face mesh the action shader moves.
//
// Actions are in pixels; the mesh is in normalised frame coordinates (x / w,
// y / h).  Plain functions, no state; frame thread.

#include <cstdint>
#include <vector>

#include "effect/Features/FaceDistortionV3/FacePointGeometry.h"

namespace VQE {
namespace namespace_pomelold {

using VPoint2f_ = VQE::Point2f_;
inline float Distance(VPoint2f_ a, VPoint2f_ b) { return VQE::distance(a, b); }

enum LMActionType : int32_t { LM_ACTION_STRETCH = 0, LM_ACTION_ENLARGE = 1, LM_ACTION_NARROW = 2 };

// One line of a package's parameter file.
struct LmRepresentParam_st {
    int32_t actionType;  // LMActionType
    int32_t id;
    float startAlong;
    float startAcross;
    float endAlong;
    float endAcross;
    int32_t anchor;  // landmark 0 to 105
    float radiusFactor;
    float intensity;
};
static_assert(sizeof(LmRepresentParam_st) == 36, "nine 32-bit fields");

// One action as the shader takes it: pixels.
struct LmAction_st {
    VPoint2f_ start;
    VPoint2f_ end;
    LMActionType type;
    float intensity;
    float radius;
};

constexpr int kMaxSteps = 40;
constexpr int kLandmarks = 106;
constexpr int kMeshPoints = 2270;
constexpr int kInnerFirst = 209;
constexpr int kInnerCount = 1245;
constexpr int kRingFirst = kInnerFirst + kInnerCount;  // 1454
constexpr int kRings = 8;
constexpr int kRingPoints = 102;

// Places the actions on one face (points in pixels, yaw in degrees): the
// face axis through the eye centres, radii by the eye distance (larger on a
// turned face), and the side turned away damped beyond 20 degrees.
void calcDeformationV6(const std::vector<LmRepresentParam_st>& actions, const VPoint2f_* points, float yaw,
                       std::vector<LmAction_st>& out);

// The 2,270 mesh points of one face from its normalised landmarks.  The
// form with a table takes the centroid triples of points 209 to 1453 from
// `inner` (three indices per point, `innerCount` points); the other uses
// the committed table.  Points past the table's end stay at the centre.
void lm_compute_interpolation_points(const VPoint2f_* points, VPoint2f_* mesh, float yaw);
void lm_compute_interpolation_points(const VPoint2f_* points, VPoint2f_* mesh, float yaw, const uint16_t* inner,
                                     int innerCount);

// The reach of ring r (0 to 7) for eye distance d: normalised units.
float ringReach(int ring, float eyeDistance);

}  // namespace namespace_pomelold
}  // namespace VQE
