#include "render_core/framework/geometry/Curve2D.h"

#include "foundation/log/VQELog.h"

namespace VRC {

Line2D* Line2D::create(const Vec2& point, float slope) { return new Line2D(point, slope); }

Line2D* Line2D::create(const Vec2& p, const Vec2& q) {
    if (p.x == q.x) {
        VQE_LOGE("Line2D::create: points (%f, %f) and (%f, %f) give a vertical line", p.x, p.y,
                 q.x, q.y);
        return nullptr;
    }
    return new Line2D(p, (p.y - q.y) / (p.x - q.x));
}

float Parabola2D::formula(float x) {
    const double dx = x;
    const float quad = static_cast<float>(double(m_a) * dx * dx + double(m_b) * dx);
    return quad + m_c;
}

Line2DEmission* Line2DEmission::create(const Vec2& origin, const Vec2& direction, float speed) {
    auto* e = new Line2DEmission();
    e->m_origin = origin;
    e->m_direction = direction;
    e->m_speed = speed;
    return e;
}

void Line2DEmission::setDirection(const Vec2& d) {
    m_direction = d;
    m_direction.normalize();
}

float Line2DEmission::formulaX(double t) {
    return static_cast<float>(m_origin.x + double(m_speed) * m_direction.x * t);
}

float Line2DEmission::formulaY(double t) {
    return static_cast<float>(m_origin.y + double(m_speed) * m_direction.y * t);
}

Parabola2DEmission* Parabola2DEmission::create(const Vec2& origin, const Vec2& direction,
                                               float speed, float gravity) {
    auto* e = new Parabola2DEmission();
    e->m_origin = origin;
    e->setDirection(direction);
    e->m_speed = speed;
    e->m_gravity = gravity;
    return e;
}

void Parabola2DEmission::setDirection(const Vec2& d) {
    m_direction = d;
    m_direction.normalize();
}

float Parabola2DEmission::formulaX(double t) {
    return static_cast<float>(m_origin.x + double(m_direction.x) * m_speed * t);
}

float Parabola2DEmission::formulaY(double t) {
    return static_cast<float>(m_origin.y + double(m_direction.y) * m_speed * t +
                              0.5 * m_gravity * t * t);
}

}  // namespace VRC
