#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "render_core/core/Math.h"
#include "render_core/core/SharePtr.h"
#include "render_core/framework/value/Value.h"

using namespace VRC;

TEST(AnimatedValue, FixedAndClone) {
    SharePtr<ValueFixed> v(ValueFixed::create());
    EXPECT_EQ(v->getValue(3), 0.0f);
    v->setValue(2.5f);
    EXPECT_EQ(v->getValue(-100), 2.5f);
    EXPECT_EQ(v->getType(), Value::FIXED);
    SharePtr<Value> c(v->clone());
    EXPECT_EQ(c->getRefCount(), 1);
    EXPECT_EQ(c->getValue(0), 2.5f);
}

TEST(AnimatedValue, RandomStaysInHalfOpenRange) {
    srand48(99);
    SharePtr<ValueRandom> v(ValueRandom::create());
    v->setMin(2);
    v->setMax(5);
    float lo = 10, hi = -10;
    for (int i = 0; i < 2000; ++i) {
        float x = v->getValue(0);
        ASSERT_GT(x, 2.0f);
        ASSERT_LE(x, 5.0f);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    EXPECT_LT(lo, 2.1f);
    EXPECT_GT(hi, 4.9f);
    SharePtr<Value> c(v->clone());
    EXPECT_EQ(static_cast<ValueRandom*>(c.get())->getMin(), 2.0f);
    EXPECT_EQ(static_cast<ValueRandom*>(c.get())->getMax(), 5.0f);
}

TEST(AnimatedValue, LinearCurve) {
    SharePtr<ValueCurved> v(ValueCurved::create());
    EXPECT_EQ(v->getValue(0.5f), 0.0f);  // no control points
    v->addControlPoint(0, 0);
    v->addControlPoint(1, 10);
    struct Case {
        float t, value;
    };
    const Case cases[] = {{0.5f, 5}, {-1, -10}, {1, 10}, {3, 10}, {0, 0}, {0.25f, 2.5f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(v->getValue(c.t), c.value) << "t=" << c.t;
    EXPECT_EQ(v->getFirstValidIterator()->y, 0.0f);
    EXPECT_EQ(v->getLastValidIterator()->y, 10.0f);

    // The linear kind keeps the order in which points were added.
    SharePtr<ValueCurved> unsorted(ValueCurved::create());
    unsorted->addControlPoint(1, 10);
    unsorted->addControlPoint(0, 0);
    EXPECT_EQ(unsorted->getControlPoints()[0].x, 1.0f);
    // Two points at the same x do not divide by zero.
    SharePtr<ValueCurved> same(ValueCurved::create());
    same->addControlPoint(1, 3);
    same->addControlPoint(1, 7);
    EXPECT_TRUE(std::isfinite(same->getValue(0.5f)));
}

TEST(AnimatedValue, SplineCurve) {
    SharePtr<ValueCurved> v(ValueCurved::create());
    v->setInterpolation(ValueCurved::SPLINE);
    EXPECT_EQ(v->getValue(0.5f), 0.0f);
    v->addControlPoint(2, 4);
    v->addControlPoint(0, 0);  // out of order: sorted before use
    EXPECT_EQ(v->getControlPoints()[0].x, 0.0f);
    EXPECT_EQ(v->getRange(), 2.0f);
    // Two points, tangents along the chord: a straight line in the curve parameter t / range.
    EXPECT_NEAR(v->getValue(1.0f), 2.0f, 1e-5f);
    EXPECT_EQ(v->getValue(2.0f), 4.0f);
    EXPECT_EQ(v->getValue(50.0f), 4.0f);  // clamped to the end
    EXPECT_TRUE(std::isfinite(v->getValue(-3.0f)));

    SharePtr<Value> c(v->clone());
    EXPECT_NEAR(c->getValue(1.0f), 2.0f, 1e-5f);
    // Removing points keeps the built spline.
    v->removeAllControlPoints();
    EXPECT_TRUE(v->getControlPoints().empty());
    EXPECT_NEAR(v->getValue(1.0f), 2.0f, 1e-5f);

    SharePtr<ValueCurved> one(ValueCurved::create());
    one->setInterpolation(ValueCurved::SPLINE);
    one->addControlPoint(3, 7);
    EXPECT_EQ(one->getValue(0.0f), 7.0f);  // zero range: no division by zero
}

TEST(AnimatedValue, NearestControlPoint) {
    SharePtr<ValueCurved> v(ValueCurved::create());
    EXPECT_EQ(v->findNearestControlPointIterator(0), v->getControlPoints().end());
    v->addControlPoint(0, 0);
    v->addControlPoint(1, 1);
    v->addControlPoint(2, 2);
    EXPECT_EQ(v->findNearestControlPointIterator(-5)->x, 0.0f);
    EXPECT_EQ(v->findNearestControlPointIterator(0.5f)->x, 0.0f);
    EXPECT_EQ(v->findNearestControlPointIterator(1.0f)->x, 1.0f);
    EXPECT_EQ(v->findNearestControlPointIterator(9)->x, 2.0f);
}

TEST(AnimatedValue, Oscillation) {
    SharePtr<ValueOscillate> v(ValueOscillate::create());
    EXPECT_EQ(v->getKind(), ValueOscillate::SINE);
    struct Case {
        ValueOscillate::Kind kind;
        float t, value;
    };
    const Case cases[] = {
        {ValueOscillate::SINE, 0.0f, 0.0f},    {ValueOscillate::SINE, 0.25f, 1.0f},
        {ValueOscillate::SINE, 0.75f, -1.0f},  {ValueOscillate::SQUARE, 0.0f, -1.0f},
        // A real square wave: full amplitude away from the crossings too.
        {ValueOscillate::SQUARE, 0.1f, 1.0f},  {ValueOscillate::SQUARE, 0.25f, 1.0f},
        {ValueOscillate::SQUARE, 0.4f, 1.0f},  {ValueOscillate::SQUARE, 0.6f, -1.0f},
        {ValueOscillate::SQUARE, 0.9f, -1.0f},
    };
    for (const Case& c : cases) {
        v->setKind(c.kind);
        EXPECT_NEAR(v->getValue(c.t), c.value, 1e-5f) << "kind " << c.kind << " t=" << c.t;
    }
    v->setKind(ValueOscillate::SINE);
    v->setBase(3);
    v->setAmplitude(2);
    v->setFrequency(2);
    v->setPhase(Math::HALF_PI);
    EXPECT_NEAR(v->getValue(0), 5.0f, 1e-5f);
    EXPECT_NEAR(v->getValue(0.25f), 1.0f, 1e-5f);
    SharePtr<Value> c(v->clone());
    EXPECT_NEAR(c->getValue(0.25f), 1.0f, 1e-5f);
    v->setKind(static_cast<ValueOscillate::Kind>(7));
    EXPECT_EQ(v->getValue(0.3f), 0.0f);
}
