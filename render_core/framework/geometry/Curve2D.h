#pragma once
// 2D parametric curves: y = formula(x).

#include "render_core/core/Vec2.h"
#include "render_core/framework/geometry/Geometry.h"

namespace VRC {

class Curve2D : public Curve {
public:
    enum Kind { PLAIN = 0, LINE = 1, LINE_EMISSION = 2, PARABOLA = 3, PARABOLA_EMISSION = 4 };

    Curve2D() = default;
    explicit Curve2D(int kind) : m_kind(kind) {}
    int getCurveKind() const { return m_kind; }

    virtual float formula(float x) { return x; }

protected:
    int m_kind = PLAIN;
};

// The line through `point` with the given slope.
class Line2D : public Curve2D {
public:
    Line2D() : Curve2D(LINE) {}
    Line2D(const Vec2& point, float slope) : Curve2D(LINE), m_point(point), m_slope(slope) {}
    static Line2D* create(const Vec2& point, float slope);
    // The line through p and q; null (and a log line) when p and q share their
    // x, since such a line has no slope.
    static Line2D* create(const Vec2& p, const Vec2& q);

    float formula(float x) override { return m_point.y + m_slope * (x - m_point.x); }
    const Vec2& getPoint() const { return m_point; }
    float getSlope() const { return m_slope; }

protected:
    Vec2 m_point;
    float m_slope = 0.0f;
};

class Ray2D : public Curve2D {
public:
    Ray2D() : Curve2D(PLAIN) {}
    Ray2D(const Vec2& origin, const Vec2& direction)
        : Curve2D(PLAIN), m_origin(origin), m_direction(direction) {}
    float formula(float) override { return 0.0f; }
    const Vec2& getOrigin() const { return m_origin; }
    const Vec2& getDirection() const { return m_direction; }

protected:
    Vec2 m_origin;
    Vec2 m_direction;
};

// y = a x^2 + b x + c
class Parabola2D : public Curve2D {
public:
    Parabola2D() : Curve2D(PARABOLA) {}
    Parabola2D(float a, float b, float c) : Curve2D(PARABOLA), m_a(a), m_b(b), m_c(c) {}
    float formula(float x) override;

protected:
    float m_a = 0.0f;
    float m_b = 0.0f;
    float m_c = 0.0f;
};

// A path over time t: (formulaX(t), formulaY(t)).
class Emission2D {
public:
    virtual ~Emission2D() = default;
    virtual float formulaX(double t) = 0;
    virtual float formulaY(double t) = 0;
    Vec2 formulaXY(double t) { return Vec2(formulaX(t), formulaY(t)); }

protected:
    Vec2 m_reserved0;
    Vec2 m_reserved1;
};

// Straight motion from origin along direction at speed.
class Line2DEmission : public Curve2D, public Emission2D {
public:
    Line2DEmission() : Curve2D(LINE_EMISSION) {}
    // The direction is stored as given (not normalised).
    static Line2DEmission* create(const Vec2& origin, const Vec2& direction, float speed);

    void setOrigin(const Vec2& o) { m_origin = o; }
    // Stores the normalised direction.
    void setDirection(const Vec2& d);
    void setSpeed(float s) { m_speed = s; }
    const Vec2& getOrigin() const { return m_origin; }
    const Vec2& getDirection() const { return m_direction; }
    float getSpeed() const { return m_speed; }

    float formula(float) override { return 0.0f; }
    float formulaX(double t) override;
    float formulaY(double t) override;

protected:
    Vec2 m_origin;
    Vec2 m_direction{0.0f, 1.0f};
    float m_speed = 1.0f;
};

// Ballistic motion: launched along direction at speed, pulled by gravity along y.
class Parabola2DEmission : public Curve2D, public Emission2D {
public:
    Parabola2DEmission() : Curve2D(PARABOLA_EMISSION) {}
    // The direction is normalised.
    static Parabola2DEmission* create(const Vec2& origin, const Vec2& direction, float speed,
                                      float gravity);

    void setOrigin(const Vec2& o) { m_origin = o; }
    void setDirection(const Vec2& d);
    void setSpeed(float s) { m_speed = s; }
    void setGravity(float g) { m_gravity = g; }
    const Vec2& getOrigin() const { return m_origin; }
    const Vec2& getDirection() const { return m_direction; }
    float getSpeed() const { return m_speed; }
    float getGravity() const { return m_gravity; }

    float formula(float) override { return 0.0f; }
    float formulaX(double t) override;
    float formulaY(double t) override;

protected:
    Vec2 m_origin;
    Vec2 m_direction{0.0f, 1.0f};
    float m_speed = 1.0f;
    float m_gravity = -10.0f;
};

}  // namespace VRC
