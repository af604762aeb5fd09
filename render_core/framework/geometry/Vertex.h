#pragma once
// A 2D point with an index (-1 until a triangulation numbers it).

#include "render_core/core/Vec2.h"
#include "render_core/framework/geometry/Geometry.h"

namespace VRC {

class Vertex : public Geometry {
public:
    Vec2 m_position;
    Vec2 m_auxiliary;
    int m_index = -1;

    static const Vertex ORIGIN;

    Vertex() = default;
    // A copy is a new point at the same position: no auxiliary vector, index -1.
    Vertex(const Vertex& o) : Geometry(), m_position(o.m_position) {}
    // Relocation inside containers keeps everything, including the index.
    Vertex(Vertex&& o) noexcept
        : Geometry(o), m_position(o.m_position), m_auxiliary(o.m_auxiliary), m_index(o.m_index) {}
    explicit Vertex(const Vec2& p) : m_position(p) {}
    Vertex(float x, float y) : m_position(x, y) {}

    // Copies the position and the auxiliary vector; the index stays.
    Vertex& operator=(const Vertex& o) {
        m_position = o.m_position;
        m_auxiliary = o.m_auxiliary;
        return *this;
    }
    // Moving (containers shifting elements) relocates the whole vertex, index included.
    Vertex& operator=(Vertex&& o) noexcept {
        m_position = o.m_position;
        m_auxiliary = o.m_auxiliary;
        m_index = o.m_index;
        return *this;
    }

    const Vec2& getPosition() const { return m_position; }
    void setPosition(const Vec2& p) { m_position = p; }
    int getIndex() const { return m_index; }
    void setIndex(int index) { m_index = index; }

    // Nearly equal floats: |a - b| below the smallest normal float, or within
    // two float epsilons relative to |a + b|.
    static bool nearlyEqual(float a, float b);
    bool almostEqual(const Vertex& o) const {
        return nearlyEqual(m_position.x, o.m_position.x) && nearlyEqual(m_position.y, o.m_position.y);
    }
    bool almostEqual(const Vertex* o) const { return o && almostEqual(*o); }
};

}  // namespace VRC
