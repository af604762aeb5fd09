#pragma once
// Axis-aligned 2D box.  The empty box has m_max at -FLT_MAX and m_min at
// +FLT_MAX; a box is valid only with positive area.

#include <vector>

#include "render_core/core/Vec2.h"
#include "render_core/framework/geometry/Geometry.h"

namespace VRC {

class Mat4;

class Box2D : public Geometry {
public:
    Vec2 m_max;
    Vec2 m_min;

    Box2D();
    Box2D(const Vec2& min, const Vec2& max);
    Box2D(const Box2D& o) = default;
    Box2D& operator=(const Box2D& o) = default;

    static const Name& baseClassTypeStatic();
    static const Name& classTypeStatic();
    const Name& getBaseClassType() const override { return baseClassTypeStatic(); }
    const Name& getClassType() const override { return classTypeStatic(); }

    void set(const Vec2& min, const Vec2& max) { m_min = min; m_max = max; }
    void reset();
    void merge(const Vec2& p);
    void merge(const Vec2* points, unsigned count);
    void merge(const Box2D& b);

    Vec2 getCenter() const { return (m_max + m_min) * 0.5f; }
    // (min.x, max.y), (min.x, min.y), (max.x, min.y), (max.x, max.y)
    std::vector<Vec2> getCorners() const;
    bool isValid() const { return m_max.x > m_min.x && m_max.y > m_min.y; }
    // Touching boxes intersect; invalid boxes intersect nothing.
    bool intersects(const Box2D& o) const;
    // Strictly inside on all four sides.
    bool contain(const Box2D& o) const;
    bool containPoint(const Vec2& p) const;

    // The box enclosing the transformed corners; an invalid box is returned as it is.
    Box2D operator*(const Mat4& m) const;
};

}  // namespace VRC
