#include "scene_engine/Runtime/Engine/Foundation/Value.h"

#include <algorithm>
#include <cmath>

#include "scene_engine/Runtime/Engine/Foundation/Rand.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"

namespace LustrinEngine {

LTG_ENUM_RTTI(ValueCurvedInterpolationType, LTGValueCurvedInterpolationType, "ValueCurvedInterpolationType",
              "LustrinEngine::LTGValueCurvedInterpolationType", addEnum("LINEAR", 0); addEnum("SPLINE", 1);
              addEnum("CATMULL", 2);)
LTG_ENUM_RTTI(ValueCurveInterpolationType, LTGValueCurveInterpolationType, "ValueCurveInterpolationType",
              "LustrinEngine::LTGValueCurveInterpolationType", addEnum("LINEAR", 0); addEnum("SPLINE", 1);
              addEnum("IMMEDIATE", 2);)
LTG_ENUM_RTTI(ValueOscillationType, LTGValueOscillationType, "ValueOscillationType",
              "LustrinEngine::LTGValueOscillationType", addEnum("SINE", 0); addEnum("SQUARE", 1);)

LTG_CLASS_RTTI(Value, Object, "Value", "LustrinEngine::Value")
LTG_CLASS_RTTI(ValueFixed, Value, "ValueFixed", "LustrinEngine::ValueFixed",
               Property::bind("value", &ValueFixed::getFixedValue, &ValueFixed::setValue, 7);)
LTG_CLASS_RTTI(ValueRandom, Value, "ValueRandom", "LustrinEngine::ValueRandom",
               Property::bind("min", &ValueRandom::getMinimum, &ValueRandom::setMinimum, 7);
               Property::bind("max", &ValueRandom::getMaximum, &ValueRandom::setMaximum, 7);)
LTG_CLASS_RTTI(ValueCurved, Value, "ValueCurved", "LustrinEngine::ValueCurved",
               Property::bind("interpolationType", &ValueCurved::getInterpolationType,
                              &ValueCurved::setInterpolationType, 7);
               Property::bind("controlPoints", &ValueCurved::getPBCountrolPoints, &ValueCurved::setPBCountrolPoints, 7);
               Property::bind("dirty", &ValueCurved::getValueDirty, &ValueCurved::setValueDirty, 7);
               Method::bind(Method::sig("getValue", "x"), &ValueCurved::getValue);)
LTG_CLASS_RTTI(ValueOscillate, Value, "ValueOscillate", "LustrinEngine::ValueOscillate",
               Property::bind("oscillationType", &ValueOscillate::getOscillationType,
                              &ValueOscillate::setOscillationType, 7);
               Property::bind("frequency", &ValueOscillate::getFrequency, &ValueOscillate::setFrequency, 7);
               Property::bind("phase", &ValueOscillate::getPhase, &ValueOscillate::setPhase, 7);
               Property::bind("base", &ValueOscillate::getBase, &ValueOscillate::setBase, 7);
               Property::bind("amplitude", &ValueOscillate::getAmplitude, &ValueOscillate::setAmplitude, 7);)
LTG_CLASS_RTTI(FloatValue, Object, "FloatValue", "LustrinEngine::FloatValue")
LTG_CLASS_RTTI(FloatValueFixed, FloatValue, "FloatValueFixed", "LustrinEngine::FloatValueFixed",
               Property::bind("floatValue", &FloatValueFixed::getFloatValue, &FloatValueFixed::setFloatValue, 7);)
LTG_CLASS_RTTI(FloatValueRandom, FloatValue, "FloatValueRandom", "LustrinEngine::FloatValueRandom",
               Property::bind("minFloatValue", &FloatValueRandom::getMinFloatValue,
                              &FloatValueRandom::setMinFloatValue, 7);
               Property::bind("maxFloatValue", &FloatValueRandom::getMaxFloatValue,
                              &FloatValueRandom::setMaxFloatValue, 7);)
LTG_CLASS_RTTI(FloatValueCurved, FloatValue, "FloatValueCurved", "LustrinEngine::FloatValueCurved",
               Property::bind("iType", &FloatValueCurved::getIType, &FloatValueCurved::setIType, 7);
               Property::bind("cpList", &FloatValueCurved::getPBCountrolPoints,
                              &FloatValueCurved::setPBCountrolPoints, 7);)
LTG_CLASS_RTTI(Vec2Value, Object, "Vec2Value", "LustrinEngine::Vec2Value")
LTG_CLASS_RTTI(Vec2ValueCurved, Vec2Value, "Vec2ValueCurved", "LustrinEngine::Vec2ValueCurved",
               Property::bind("iType", &Vec2ValueCurved::getIType, &Vec2ValueCurved::setIType, 7);
               Property::bind("cpList", &Vec2ValueCurved::getPBCountrolPoints,
                              &Vec2ValueCurved::setPBCountrolPoints, 7);)
LTG_CLASS_RTTI(Vec4Value, Object, "Vec4Value", "LustrinEngine::Vec4Value")
LTG_CLASS_RTTI(Vec4ValueFixed, Vec4Value, "Vec4ValueFixed", "LustrinEngine::Vec4ValueFixed",
               Property::bind("Vec4Value", &Vec4ValueFixed::getVec4Value, &Vec4ValueFixed::setVec4Value, 7);)
LTG_CLASS_RTTI(Vec4ValueCurved, Vec4Value, "Vec4ValueCurved", "LustrinEngine::Vec4ValueCurved",
               Property::bind("vec2CurveX", &Vec4ValueCurved::getCurveX, &Vec4ValueCurved::setCurveX, 7);
               Property::bind("vec2CurveY", &Vec4ValueCurved::getCurveY, &Vec4ValueCurved::setCurveY, 7);)

namespace {

// t over a span as a curve parameter: at most 1, and 1 when the quotient is not a number.
float curveParameter(float t, float span) {
    float u = t / span;
    if (std::isnan(u)) return 1.0f;
    return std::min(u, 1.0f);
}

}  // namespace

Value* ValueFixed::clone() {
    ValueFixed* copy = lustrin_create_object<ValueFixed>();
    if (copy) copy->m_value = m_value;
    return copy;
}

void ValueRandom::setRandValueSeed(unsigned seed) { ValueRandomGenerator().SetSeed(seed); }

float ValueRandom::getValue(float) {
    const float r = ValueRandomGenerator().GetFloat();
    return r * m_minimum + (1.0f - r) * m_maximum;
}

Value* ValueRandom::clone() {
    ValueRandom* copy = lustrin_create_object<ValueRandom>();
    if (copy) {
        copy->m_minimum = m_minimum;
        copy->m_maximum = m_maximum;
    }
    return copy;
}

float ValueRandom::clampToBounds(float v) const {
    if (!m_constrained) return v;
    float out = v;
    if (v < m_lowerBound) out = m_lowerBound;
    if (v > m_upperBound) out = m_upperBound;
    return out;
}

void ValueRandom::setMinimum(float v) {
    m_minimum = clampToBounds(v);
    if (m_constrained && m_maximum < m_minimum) m_maximum = m_minimum;
}

void ValueRandom::setMaximum(float v) {
    m_maximum = clampToBounds(v);
    if (m_constrained && m_minimum > m_maximum) m_minimum = m_maximum;
}

float ValueCurved::getMaxValue() {
    if (m_points.empty()) return 0.0f;
    float best = m_points.front().y;
    for (const Vector2f& p : m_points) best = std::max(best, p.y);
    return best;
}

float ValueCurved::getValue(float t) {
    switch (m_type) {
        case LTGValueCurvedInterpolationType::CATMULL:
            if (m_catmull.getPointCount() == 0) return 0.0f;
            return m_catmull.interpolate(curveParameter(t, m_duration)).y;
        case LTGValueCurvedInterpolationType::SPLINE:
            if (m_spline.getPointCount() == 0) return 0.0f;
            return m_spline.interpolate(curveParameter(t, m_duration)).y;
        case LTGValueCurvedInterpolationType::LINEAR: {
            if (m_points.empty()) return 0.0f;
            size_t i = m_points.size() - 1;
            for (size_t k = 0; k < m_points.size(); ++k) {
                if (m_points[k].x > t) {
                    i = k == 0 ? 0 : k - 1;
                    break;
                }
            }
            if (i + 1 == m_points.size()) return m_points[i].y;
            const Vector2f& a = m_points[i];
            const Vector2f& b = m_points[i + 1];
            return a.y + (b.y - a.y) * (t - a.x) / (b.x - a.x);
        }
    }
    return 0.0f;
}

Value* ValueCurved::clone() {
    ValueCurved* copy = lustrin_create_object<ValueCurved>();
    if (!copy) return nullptr;
    copy->setInterpolationType(m_type);
    for (const Vector2f& p : m_points) copy->addControlPoint(p.x, p.y);
    return copy;
}

void ValueCurved::addControlPoint(float time, float value) {
    m_points.emplace_back(time, value);
    processControlPoints();
}

void ValueCurved::setInterpolationType(LTGValueCurvedInterpolationType type) {
    m_type = type;
    processControlPoints();
}

Vector ValueCurved::getPBCountrolPoints() const {
    Vector out;
    for (const Vector2f& p : m_points) out.pushBack(Variant(p));
    return out;
}

void ValueCurved::setPBCountrolPoints(const Vector& points) {
    m_points.clear();
    for (int i = 0; i < points.size(); ++i) m_points.push_back(Vector2f(points[i]));
    processControlPoints();
}

void ValueCurved::processControlPoints() {
    // LINEAR keeps the order the points were given in.
    if (m_points.empty() || m_type == LTGValueCurvedInterpolationType::LINEAR) return;
    std::sort(m_points.begin(), m_points.end(), [](const Vector2f& a, const Vector2f& b) { return a.x < b.x; });
    m_duration = m_points.back().x - m_points.front().x;
    if (m_type == LTGValueCurvedInterpolationType::SPLINE) {
        m_spline.clear();
        for (const Vector2f& p : m_points) m_spline.addPoint(Vector3f(p.x, p.y, 0.0f));
    } else if (m_type == LTGValueCurvedInterpolationType::CATMULL) {
        m_catmull.clear();
        for (const Vector2f& p : m_points) m_catmull.addPoint(Vector3f(p.x, p.y, 0.0f));
    }
}

std::vector<Vector2f>::const_iterator ValueCurved::findNearestControlPointIterator(float t) const {
    return std::min_element(m_points.begin(), m_points.end(), [t](const Vector2f& a, const Vector2f& b) {
        return std::fabs(a.x - t) < std::fabs(b.x - t);
    });
}

float ValueOscillate::getValue(float t) {
    const float s = std::sin(m_phase + 2.0f * float(M_PI) * (m_frequency * t));
    switch (m_type) {
        case LTGValueOscillationType::SINE:
            return m_base + m_amplitude * s;
        case LTGValueOscillationType::SQUARE:
            return s >= 0.0f ? m_base + m_amplitude : m_base - m_amplitude;
    }
    return 0.0f;
}

Value* ValueOscillate::clone() {
    ValueOscillate* copy = lustrin_create_object<ValueOscillate>();
    if (copy) {
        copy->m_type = m_type;
        copy->m_frequency = m_frequency;
        copy->m_phase = m_phase;
        copy->m_base = m_base;
        copy->m_amplitude = m_amplitude;
    }
    return copy;
}

float FloatValueRandom::getValue(float) {
    return m_minimum + FloatValueRandomGenerator().GetFloat() * (m_maximum - m_minimum);
}

namespace {

Vector3f splinePoint(float time, float v) { return Vector3f(time, v, 0.0f); }
Vector3f splinePoint(float time, const Vector2f& v) { return Vector3f(time, v.x, v.y); }
float fromSpline(const Vector3f& p, float*) { return p.y; }
Vector2f fromSpline(const Vector3f& p, Vector2f*) { return Vector2f(p.y, p.z); }

}  // namespace

template <class V>
void CurveKeys<V>::updateSplinePoints() {
    if (type != LTGValueCurveInterpolationType::SPLINE) return;
    spline.clear();
    for (const auto& key : keys) spline.addPoint(splinePoint(key.first, key.second));
}

template <class V>
V CurveKeys<V>::evaluate(float t) const {
    switch (type) {
        case LTGValueCurveInterpolationType::IMMEDIATE: {
            if (keys.empty()) return V();
            auto n = keys.lower_bound(t);
            if (n == keys.end()) return std::prev(n)->second;
            if (n == keys.begin()) return n->second;
            return std::prev(n)->second;
        }
        case LTGValueCurveInterpolationType::SPLINE: {
            if (spline.getPointCount() == 0 || keys.empty()) return V();
            const float span = keys.rbegin()->first - keys.begin()->first;
            return fromSpline(spline.interpolate(curveParameter(t, span)), static_cast<V*>(nullptr));
        }
        case LTGValueCurveInterpolationType::LINEAR: {
            if (keys.empty()) return V();
            auto n = keys.lower_bound(t);
            if (n == keys.end()) return std::prev(n)->second;
            if (t <= keys.begin()->first) return keys.begin()->second;
            auto p = std::prev(n);
            return p->second + (n->second - p->second) * ((t - p->first) / (n->first - p->first));
        }
    }
    return V();
}

template class CurveKeys<float>;
template class CurveKeys<Vector2f>;

Vector FloatValueCurved::getPBCountrolPoints() const {
    Vector out;
    for (const auto& key : m_curve.keys) out.pushBack(Variant(Vector2f(key.first, key.second)));
    return out;
}

void FloatValueCurved::setPBCountrolPoints(const Vector& points) {
    m_curve.keys.clear();
    for (int i = 0; i < points.size(); ++i) {
        const Vector2f p(points[i]);
        m_curve.keys.emplace(p.x, p.y);
    }
    m_curve.updateSplinePoints();
}

Vector Vec2ValueCurved::getPBCountrolPoints() const {
    Vector out;
    for (const auto& key : m_curve.keys) out.pushBack(Variant(Vector3f(key.first, key.second.x, key.second.y)));
    return out;
}

void Vec2ValueCurved::setPBCountrolPoints(const Vector& points) {
    m_curve.keys.clear();
    for (int i = 0; i < points.size(); ++i) {
        const Vector3f p(points[i]);
        m_curve.keys.emplace(p.x, Vector2f(p.y, p.z));
    }
    m_curve.updateSplinePoints();
}

Vec4ValueCurved::Vec4ValueCurved() {
    m_x = lustrin_create_object<Vec2ValueCurved>();
    m_y = lustrin_create_object<Vec2ValueCurved>();
}

Vector4f Vec4ValueCurved::getValue(float t) {
    const Vector2f x = m_x ? m_x->getValue(t) : Vector2f();
    const Vector2f y = m_y ? m_y->getValue(t) : Vector2f();
    return Vector4f(x.x, x.y, y.x, y.y);
}

void Vec4ValueCurved::addControlPoint(float time, const Vector4f& v) {
    if (m_x) m_x->addControlPoint(time, Vector2f(v.x, v.y));
    if (m_y) m_y->addControlPoint(time, Vector2f(v.z, v.w));
}

void Vec4ValueCurved::removeAllControlPoints() {
    if (m_x) m_x->removeAllControlPoints();
    if (m_y) m_y->removeAllControlPoints();
}

int Vec4ValueCurved::getNumControlPoints() const { return m_x ? m_x->getNumControlPoints() : 0; }

std::map<float, Vector4f> Vec4ValueCurved::getControlPoints() const {
    std::map<float, Vector4f> out;
    if (!m_x || !m_y) return out;
    const auto& ys = m_y->getControlPoints();
    for (const auto& key : m_x->getControlPoints()) {
        auto y = ys.find(key.first);
        if (y == ys.end()) continue;
        out.emplace(key.first, Vector4f(key.second.x, key.second.y, y->second.x, y->second.y));
    }
    return out;
}

}  // namespace LustrinEngine
