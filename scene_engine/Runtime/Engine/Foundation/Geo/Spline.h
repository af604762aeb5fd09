#pragma once
// Two 3D curves through control points: Catmull-Rom, and a cubic Hermite
// curve with automatic tangents.  A curve whose first and last points are
// equal is closed.  Without points they answer zero; parameters past the end
// are clamped so nothing beyond the last point is read.

#include <vector>

#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Math/Vector3f.h"

namespace LustrinEngine {

class CatmullSpline {
public:
    void addPoint(const Vector3f& p) { m_points.push_back(p); }
    // Zero for an index out of range.
    Vector3f getPoint(int index) const;
    // Ignored for an index out of range.
    void updatePoint(int index, const Vector3f& p);
    void clear() { m_points.clear(); }
    int getPointCount() const { return static_cast<int>(m_points.size()); }

    // u in [0, 1] over the whole curve.
    Vector3f interpolate(float u) const;
    // Segment index and local parameter.
    Vector3f interpolate(int segment, float t) const;

private:
    Vector3f safeGetPoint(int index) const;

    std::vector<Vector3f> m_points;
};

class Spline {
public:
    Spline();

    void addPoint(const Vector3f& p);
    Vector3f getPoint(int index) const;
    void updatePoint(int index, const Vector3f& p);
    void clear();
    int getPointCount() const { return static_cast<int>(m_points.size()); }
    Vector3f getTangent(int index) const;

    void setAutoTangents(bool on) { m_autoTangents = on; }
    bool getAutoTangents() const { return m_autoTangents; }
    void reCalcTangents();

    Vector3f interpolate(float u) const;
    Vector3f interpolate(int segment, float t) const;

private:
    bool m_autoTangents = true;
    std::vector<Vector3f> m_points;
    std::vector<Vector3f> m_tangents;
    Matrix4x4f m_basis;
};

}  // namespace LustrinEngine
