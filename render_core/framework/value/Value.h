#pragma once
// Scalars that depend on time: fixed, random, driven by control points, or
// oscillating.  Shared objects: create() and clone() return new objects at
// reference count 0 for a SharePtr to take.

#include <cstdint>
#include <vector>

#include "render_core/core/Referenced.h"
#include "render_core/core/Vec2.h"
#include "render_core/framework/spatial/Spline.h"

namespace VRC {

class Value : public Referenced {
public:
    enum Type : int32_t { FIXED = 0, RANDOM = 1, CURVED = 2, OSCILLATE = 3 };

    explicit Value(Type type) : m_type(type) {}
    ~Value() override = default;

    virtual float getValue(float t) = 0;
    virtual Value* clone() const = 0;
    Type getType() const { return m_type; }

protected:
    Type m_type;
};

class ValueFixed : public Value {
public:
    ValueFixed() : Value(FIXED) {}
    static ValueFixed* create() { return new ValueFixed(); }

    float getValue(float) override { return m_value; }
    Value* clone() const override;
    void setValue(float v) { m_value = v; }

protected:
    float m_value = 0.0f;
};

// A new draw in (min, max] on every call from the process-wide drand48 stream.
class ValueRandom : public Value {
public:
    ValueRandom() : Value(RANDOM) {}
    static ValueRandom* create() { return new ValueRandom(); }

    float getValue(float t) override;
    Value* clone() const override;
    void setMin(float v) { m_min = v; }
    void setMax(float v) { m_max = v; }
    float getMin() const { return m_min; }
    float getMax() const { return m_max; }

protected:
    float m_min = 0.0f;
    float m_max = 0.0f;
};

// A curve through control points (x = time, y = value), linear or spline.
// The linear kind uses the points in the order they were added; the spline
// kind sorts them by x and evaluates at t / range.
class ValueCurved : public Value {
public:
    enum Interpolation : int32_t { LINEAR = 0, SPLINE = 1 };
    using Iterator = std::vector<Vec2>::const_iterator;

    ValueCurved() : Value(CURVED) {}
    static ValueCurved* create() { return new ValueCurved(); }

    void setInterpolation(Interpolation kind) { m_interpolation = kind; }
    Interpolation getInterpolation() const { return m_interpolation; }
    float getRange() const { return m_range; }
    const std::vector<Vec2>& getControlPoints() const { return m_controlPoints; }

    void addControlPoint(float x, float y);
    void processControlPoints();
    // Removes the points only; the spline stays until the next point is added.
    void removeAllControlPoints() { m_controlPoints.clear(); }
    // The point starting the segment that holds x (end() when there are none).
    Iterator findNearestControlPointIterator(float x) const;
    Iterator getFirstValidIterator() const { return m_controlPoints.begin(); }
    Iterator getLastValidIterator() const;

    float getValue(float t) override;
    Value* clone() const override;

protected:
    float m_range = 0.0f;
    Interpolation m_interpolation = LINEAR;
    std::vector<Vec2> m_controlPoints;
    Spline m_spline;
};

// base + amplitude * wave(2 pi frequency t + phase), with a sine or a square wave.
class ValueOscillate : public Value {
public:
    enum Kind : int32_t { SINE = 0, SQUARE = 1 };

    ValueOscillate() : Value(OSCILLATE) {}
    static ValueOscillate* create() { return new ValueOscillate(); }

    float getValue(float t) override;
    Value* clone() const override;

    void setKind(Kind k) { m_kind = k; }
    void setFrequency(float v) { m_frequency = v; }
    void setPhase(float v) { m_phase = v; }
    void setBase(float v) { m_base = v; }
    void setAmplitude(float v) { m_amplitude = v; }
    Kind getKind() const { return m_kind; }
    float getFrequency() const { return m_frequency; }
    float getPhase() const { return m_phase; }
    float getBase() const { return m_base; }
    float getAmplitude() const { return m_amplitude; }

protected:
    Kind m_kind = SINE;
    float m_frequency = 1.0f;
    float m_phase = 0.0f;
    float m_base = 0.0f;
    float m_amplitude = 1.0f;
};

}  // namespace VRC
