#pragma once
// Animated values: small reflected objects answering getValue(t) so a scene
// file or a script decides whether a quantity is constant, random, a curve
// through control points or an oscillation.  Two families: Value (float, with
// a maximum and a clone) and FloatValue / Vec2Value / Vec4Value (curves keyed
// by time in a sorted map).

#include <map>
#include <vector>

#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector4f.h"
#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Spline.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"

namespace LustrinEngine {

enum class LTGValueCurvedInterpolationType : int { LINEAR = 0, SPLINE = 1, CATMULL = 2 };
enum class LTGValueCurveInterpolationType : int { LINEAR = 0, SPLINE = 1, IMMEDIATE = 2 };
enum class LTGValueOscillationType : int { SINE = 0, SQUARE = 1 };
RTTI* _RTTIOf(const LTGValueCurvedInterpolationType*);
RTTI* _RTTIOf(const LTGValueCurveInterpolationType*);
RTTI* _RTTIOf(const LTGValueOscillationType*);

class Value : public Object {
    LTG_DECLARE_RTTI(Value)
public:
    virtual float getMaxValue() { return 0.0f; }
    virtual float getValue(float /*t*/) { return 0.0f; }
    // A new object of the same kind and settings, made through the object manager.
    virtual Value* clone() { return nullptr; }
};

class ValueFixed : public Value {
    LTG_DECLARE_RTTI(ValueFixed)
public:
    float getMaxValue() override { return m_value; }
    float getValue(float) override { return m_value; }
    Value* clone() override;
    void setValue(float v) { m_value = v; }
    float getFixedValue() { return getValue(0.0f); }

private:
    float m_value = 0.0f;
};

class ValueRandom : public Value {
    LTG_DECLARE_RTTI(ValueRandom)
public:
    float getMaxValue() override { return m_maximum; }
    // Drawn anew at every call.
    float getValue(float) override;
    Value* clone() override;

    static void setRandValueSeed(unsigned seed);
    void setMinimum(float v);
    void setMaximum(float v);
    float getMinimum() const { return m_minimum; }
    float getMaximum() const { return m_maximum; }
    // The clamp range and switch of the minimum and maximum setters.
    void setValueMin(float v) { m_lowerBound = v; }
    void setValueMax(float v) { m_upperBound = v; }
    void setValueConstrainted(bool on) { m_constrained = on; }

private:
    float clampToBounds(float v) const;

    float m_minimum = 0.0f;
    float m_maximum = 0.0f;
    bool m_constrained = false;
    float m_lowerBound = 0.0f;
    float m_upperBound = 1.0f;
};

class ValueCurved : public Value {
    LTG_DECLARE_RTTI(ValueCurved)
public:
    // The largest control-point value (0 without points).
    float getMaxValue() override;
    float getValue(float t) override;
    Value* clone() override;

    void addControlPoint(float time, float value);
    // Only empties the points: the splines keep answering until points return.
    void removeAllControlPoints() { m_points.clear(); }
    void setInterpolationType(LTGValueCurvedInterpolationType type);
    LTGValueCurvedInterpolationType getInterpolationType() const { return m_type; }
    Vector getPBCountrolPoints() const;
    void setPBCountrolPoints(const Vector& points);
    bool getValueDirty() const { return m_dirty; }
    void setValueDirty(bool dirty) { m_dirty = dirty; }
    void processControlPoints();
    const std::vector<Vector2f>& getControlPoints() const { return m_points; }
    // The point whose time is closest to t; end without points.
    std::vector<Vector2f>::const_iterator findNearestControlPointIterator(float t) const;
    // The first and last stored points; end without points.
    std::vector<Vector2f>::const_iterator getFirstValidIterator() const { return m_points.begin(); }
    std::vector<Vector2f>::const_iterator getLastValidIterator() const {
        return m_points.empty() ? m_points.end() : m_points.end() - 1;
    }
    float getDuration() const { return m_duration; }

private:
    float m_duration = 0.0f;
    LTGValueCurvedInterpolationType m_type = LTGValueCurvedInterpolationType::LINEAR;
    std::vector<Vector2f> m_points;
    Spline m_spline;
    CatmullSpline m_catmull;
    bool m_dirty = true;
};

class ValueOscillate : public Value {
    LTG_DECLARE_RTTI(ValueOscillate)
public:
    float getMaxValue() override { return m_base + m_amplitude; }
    float getValue(float t) override;
    Value* clone() override;

    LTGValueOscillationType getOscillationType() const { return m_type; }
    void setOscillationType(LTGValueOscillationType type) { m_type = type; }
    float getFrequency() const { return m_frequency; }
    void setFrequency(float v) { m_frequency = v; }
    float getPhase() const { return m_phase; }
    void setPhase(float v) { m_phase = v; }
    float getBase() const { return m_base; }
    void setBase(float v) { m_base = v; }
    float getAmplitude() const { return m_amplitude; }
    void setAmplitude(float v) { m_amplitude = v; }

private:
    LTGValueOscillationType m_type = LTGValueOscillationType::SINE;
    float m_frequency = 1.0f;
    float m_phase = 0.0f;
    float m_base = 0.0f;
    float m_amplitude = 1.0f;
};

class FloatValue : public Object {
    LTG_DECLARE_RTTI(FloatValue)
public:
    virtual float getValue(float /*t*/) { return 0.0f; }
};

class FloatValueFixed : public FloatValue {
    LTG_DECLARE_RTTI(FloatValueFixed)
public:
    float getValue(float) override { return m_value; }
    float getFloatValue() const { return m_value; }
    void setFloatValue(float v) { m_value = v; }

private:
    float m_value = 0.0f;
};

class FloatValueRandom : public FloatValue {
    LTG_DECLARE_RTTI(FloatValueRandom)
public:
    float getValue(float) override;
    float getMinFloatValue() const { return m_minimum; }
    void setMinFloatValue(float v) { m_minimum = v; }
    float getMaxFloatValue() const { return m_maximum; }
    void setMaxFloatValue(float v) { m_maximum = v; }

private:
    float m_minimum = 0.0f;
    float m_maximum = 0.0f;
};

// Keys sorted by time (unique) with a spline rebuilt on every change when the
// type is SPLINE.  V is float or Vector2f.
template <class V>
class CurveKeys {
public:
    LTGValueCurveInterpolationType type = LTGValueCurveInterpolationType::LINEAR;
    std::map<float, V> keys;
    Spline spline;

    // A time already present keeps its value.
    void add(float time, const V& v) {
        keys.emplace(time, v);
        updateSplinePoints();
    }
    void clear() {
        keys.clear();
        updateSplinePoints();
    }
    void updateSplinePoints();
    V evaluate(float t) const;
};

class FloatValueCurved : public FloatValue {
    LTG_DECLARE_RTTI(FloatValueCurved)
public:
    float getValue(float t) override { return m_curve.evaluate(t); }
    void addControlPoint(float time, float value) { m_curve.add(time, value); }
    void removeAllControlPoints() { m_curve.clear(); }
    int getNumControlPoints() const { return int(m_curve.keys.size()); }
    const std::map<float, float>& getControlPoints() const { return m_curve.keys; }
    Vector getPBCountrolPoints() const;
    void setPBCountrolPoints(const Vector& points);
    void updateSplinePoints() { m_curve.updateSplinePoints(); }
    // A plain field: the spline follows only the next change of the keys.
    LTGValueCurveInterpolationType getIType() const { return m_curve.type; }
    void setIType(LTGValueCurveInterpolationType type) { m_curve.type = type; }

private:
    CurveKeys<float> m_curve;
};

class Vec2Value : public Object {
    LTG_DECLARE_RTTI(Vec2Value)
public:
    virtual Vector2f getValue(float /*t*/) { return Vector2f(); }
};

class Vec2ValueCurved : public Vec2Value {
    LTG_DECLARE_RTTI(Vec2ValueCurved)
public:
    Vector2f getValue(float t) override { return m_curve.evaluate(t); }
    void addControlPoint(float time, const Vector2f& value) { m_curve.add(time, value); }
    void removeAllControlPoints() { m_curve.clear(); }
    int getNumControlPoints() const { return int(m_curve.keys.size()); }
    const std::map<float, Vector2f>& getControlPoints() const { return m_curve.keys; }
    Vector getPBCountrolPoints() const;
    void setPBCountrolPoints(const Vector& points);
    void updateSplinePoints() { m_curve.updateSplinePoints(); }
    LTGValueCurveInterpolationType getIType() const { return m_curve.type; }
    void setIType(LTGValueCurveInterpolationType type) { m_curve.type = type; }

private:
    CurveKeys<Vector2f> m_curve;
};

class Vec4Value : public Object {
    LTG_DECLARE_RTTI(Vec4Value)
public:
    virtual Vector4f getValue(float /*t*/) { return Vector4f(); }
};

class Vec4ValueFixed : public Vec4Value {
    LTG_DECLARE_RTTI(Vec4ValueFixed)
public:
    Vector4f getValue(float) override { return m_value; }
    const Vector4f& getVec4Value() const { return m_value; }
    void setVec4Value(const Vector4f& v) { m_value = v; }

private:
    Vector4f m_value;
};

// (x, y) from one two-component curve and (z, w) from the other.
class Vec4ValueCurved : public Vec4Value {
    LTG_DECLARE_RTTI(Vec4ValueCurved)
public:
    Vec4ValueCurved();
    Vector4f getValue(float t) override;
    void addControlPoint(float time, const Vector4f& v);
    void removeAllControlPoints();
    int getNumControlPoints() const;
    // The times both curves hold.
    std::map<float, Vector4f> getControlPoints() const;
    Vec2ValueCurved* getCurveX() const { return m_x.get(); }
    void setCurveX(Vec2ValueCurved* c) { m_x = c; }
    Vec2ValueCurved* getCurveY() const { return m_y.get(); }
    void setCurveY(Vec2ValueCurved* c) { m_y = c; }

private:
    SharePtr<Vec2ValueCurved> m_x;
    SharePtr<Vec2ValueCurved> m_y;
};

}  // namespace LustrinEngine
