#include "render_core/framework/value/Value.h"

#include <algorithm>
#include <cmath>

#include "render_core/core/Math.h"

namespace VRC {

Value* ValueFixed::clone() const {
    auto* v = new ValueFixed();
    v->m_value = m_value;
    return v;
}

float ValueRandom::getValue(float) {
    const float u = Math::veRandomUnitization();
    return u * m_min + (1.0f - u) * m_max;
}

Value* ValueRandom::clone() const {
    auto* v = new ValueRandom();
    v->m_min = m_min;
    v->m_max = m_max;
    return v;
}

void ValueCurved::addControlPoint(float x, float y) {
    m_controlPoints.emplace_back(x, y);
    processControlPoints();
}

void ValueCurved::processControlPoints() {
    if (m_controlPoints.empty() || m_interpolation != SPLINE) return;
    std::sort(m_controlPoints.begin(), m_controlPoints.end(),
              [](const Vec2& a, const Vec2& b) { return a.x < b.x; });
    m_range = m_controlPoints.back().x - m_controlPoints.front().x;
    m_spline.clear();
    for (const Vec2& p : m_controlPoints) m_spline.addPoint(Vec3(p.x, p.y, 0.0f));
}

ValueCurved::Iterator ValueCurved::findNearestControlPointIterator(float x) const {
    if (m_controlPoints.empty()) return m_controlPoints.end();
    for (auto it = m_controlPoints.begin(); it != m_controlPoints.end(); ++it) {
        if (it->x > x) return it == m_controlPoints.begin() ? it : it - 1;
    }
    return m_controlPoints.end() - 1;
}

ValueCurved::Iterator ValueCurved::getLastValidIterator() const {
    return m_controlPoints.empty() ? m_controlPoints.end() : m_controlPoints.end() - 1;
}

float ValueCurved::getValue(float t) {
    if (m_interpolation == SPLINE) {
        if (m_spline.getNumPoints() == 0) return 0.0f;
        // A zero range (one distinct x) sits at the end of the curve.
        const float u = m_range > 0.0f ? std::min(t / m_range, 1.0f) : 1.0f;
        return m_spline.interpolate(u).y;
    }
    if (m_interpolation == LINEAR && !m_controlPoints.empty()) {
        const Iterator k = findNearestControlPointIterator(t);
        const Iterator n = k + 1;
        if (n == m_controlPoints.end()) return k->y;
        if (n->x == k->x) return k->y;  // no slope to follow
        return k->y + (n->y - k->y) * (t - k->x) / (n->x - k->x);
    }
    return 0.0f;
}

Value* ValueCurved::clone() const {
    auto* v = new ValueCurved();
    v->m_interpolation = m_interpolation;
    for (const Vec2& p : m_controlPoints) v->addControlPoint(p.x, p.y);
    return v;
}

float ValueOscillate::getValue(float t) {
    const float s = std::sin(m_phase + 2.0f * (m_frequency * t * 3.1415927f));
    switch (m_kind) {
        case SINE:
            return m_base + m_amplitude * s;
        case SQUARE:
            // A true square wave: +1 while the sine is positive, -1 otherwise
            // (including its zero crossings).
            return m_base + m_amplitude * (s > 0.0f ? 1.0f : -1.0f);
    }
    return 0.0f;
}

Value* ValueOscillate::clone() const {
    auto* v = new ValueOscillate();
    v->m_kind = m_kind;
    v->m_frequency = m_frequency;
    v->m_phase = m_phase;
    v->m_base = m_base;
    v->m_amplitude = m_amplitude;
    return v;
}

}  // namespace VRC
