#pragma once
// Stateless geometry on face landmarks: interpolation along a segment,
// placement in the local frame of two points, centroids, sub-lists, angular
// placement and the one Catmull-Rom resampler of the engine (face meshes and
// makeup both use it).  A second group of recipes derives the forehead arc,
// anchor points, border ring and fill points of the 295-point mesh from a
// point list in the 180-point layout.  Every call returns a new value, except
// the resampler's form that writes into a caller's list.

#include <vector>

#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

namespace VQE {

class FacePointOperation {
public:
    // 0 centripetal, 1 uniform, anything else chordal.
    enum CatmullRomType : int { CENTRIPETAL = 0, UNIFORM = 1, CHORDAL = 2 };

    // Degrees to radians as the mesh recipes use it (not pi / 180).
    static constexpr float DEG_TO_RAD = 0.01745f;
    // Smallest knot step: coinciding control points would otherwise give 0/0.
    static constexpr float MIN_KNOT_STEP = 1e-6f;

    static VRC::Vec2 pointByScale(const VRC::Vec2& a, const VRC::Vec2& b, float s);
    static VRC::Vec3 pointByScale(const VRC::Vec3& a, const VRC::Vec3& b, float s);
    static VRC::Vec2 midPoint(const VRC::Vec2& a, const VRC::Vec2& b);
    static VRC::Vec3 midPoint(const VRC::Vec3& a, const VRC::Vec3& b);
    // o + sx * d + sy * n with d = p - o and n = (-d.y, d.x).
    static VRC::Vec2 pointAsAxis(const VRC::Vec2& o, const VRC::Vec2& p, float sx, float sy);
    static VRC::Vec3 pointAsAxis(const VRC::Vec3& o, const VRC::Vec3& p, float sx, float sy);
    // The caller never passes an empty list.
    static VRC::Vec2 centroid(const std::vector<VRC::Vec2>& points);
    // x, y averaged; z is the sum of the inputs' z.
    static VRC::Vec3 centroid(const std::vector<VRC::Vec3>& points);
    // Indices outside the list are skipped.
    static std::vector<VRC::Vec2> getSubArray(const std::vector<VRC::Vec2>& points, const std::vector<int>& indices);
    static VRC::Vec3 interPoint(const VRC::Vec3& a, const VRC::Vec3& b, float r, int deg, bool flip, float k);
    static VRC::Vec3 interPoint2(const VRC::Vec3& a, const VRC::Vec3& b, float r, int deg, bool flip, float k);

    // Resamples the open curve through points: counts[i] output steps on
    // segment i, sum(counts) + 1 points with every input point kept.  Fewer
    // than 3 points, fewer counts than segments or a count below 1 return the
    // input unchanged.  closed only changes the end control points.
    static std::vector<VRC::Vec2> catmullromInterpolate(const std::vector<VRC::Vec2>& points,
                                                        const std::vector<int>& counts, int type, bool closed);
    // The same curve written into out, whose storage is reused: a caller
    // that keeps out across frames allocates nothing once it is large enough.
    static void catmullromInterpolate(const std::vector<VRC::Vec2>& points, const std::vector<int>& counts, int type,
                                      bool closed, std::vector<VRC::Vec2>& out);
    static void getControlPoints(const std::vector<VRC::Vec2>& points, int segment, bool closed, float x[4],
                                 float y[4], float t[4]);
    // Barry-Goldman evaluation of one coordinate at t.
    static float interpolate(const float p[4], const float t[4], float at);

    // Recipes on the 180-point layout (lists must hold the indices they read).
    static std::vector<VRC::Vec2> calcForeheadPoints(const VRC::Vec2& a, const VRC::Vec2& b, const VRC::Vec2& c,
                                                     const VRC::Vec2& d);
    static std::vector<VRC::Vec2> addAnchorPoints(const std::vector<VRC::Vec2>& p, const std::vector<VRC::Vec2>& f);
    static std::vector<VRC::Vec2> addBorderPoints(const std::vector<VRC::Vec2>& p, const std::vector<VRC::Vec2>& f);
    static std::vector<VRC::Vec2> addFacePoints(const std::vector<VRC::Vec2>& p);
};

}  // namespace VQE
