#include <gtest/gtest.h>

#include <cmath>

#include "scene_engine/Runtime/Engine/Foundation/Rand.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/Foundation/Value.h"
#include "scene_engine/tests/EngineFixture.h"

namespace calv_testing {
namespace {

using namespace LustrinEngine;

// Reference xorshift128, written out independently of Rand.
struct Xorshift128 {
    uint32_t s[4];
    uint32_t next() {
        uint32_t t = s[0] ^ (s[0] << 11);
        s[0] = s[1];
        s[1] = s[2];
        s[2] = s[3];
        s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
        return s[3];
    }
};

TEST(RandTest, SeedZeroStateAndFirstWords) {
    Rand r(0);
    EXPECT_EQ(r.x, 0u);
    EXPECT_EQ(r.y, 1u);
    EXPECT_EQ(r.z, 1812433254u);
    EXPECT_EQ(r.w, 1900727103u);
    Xorshift128 ref{{0u, 1u, 1812433254u, 1900727103u}};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.Get(), ref.next()) << i;
    for (int i = 0; i < 1000; ++i) {
        float f = r.GetFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
}

class ValueTest : public EngineTest {
protected:
    template <class T>
    SharePtr<T> make() {
        return SharePtr<T>(create<T>());
    }
};

TEST_F(ValueTest, RandomStaysInRangeAndRepeatsAfterSeed) {
    auto v = make<ValueRandom>();
    v->setMinimum(2);
    v->setMaximum(5);
    ValueRandom::setRandValueSeed(77);
    std::vector<float> first;
    for (int i = 0; i < 200; ++i) {
        float x = v->getValue(0);
        EXPECT_GE(x, 2.0f);
        EXPECT_LE(x, 5.0f);
        first.push_back(x);
    }
    ValueRandom::setRandValueSeed(77);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(v->getValue(0), first[i]) << i;
    EXPECT_EQ(v->getMaxValue(), 5.0f);

    SharePtr<Value> copy(v->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(static_cast<ValueRandom*>(copy.get())->getMinimum(), 2.0f);
}

TEST_F(ValueTest, RandomClamp) {
    auto v = make<ValueRandom>();
    v->setValueConstrainted(true);
    v->setValueMin(0);
    v->setValueMax(1);
    v->setMaximum(0.5f);
    v->setMinimum(1.5f);
    EXPECT_EQ(v->getMinimum(), 1.0f);
    EXPECT_EQ(v->getMaximum(), 1.0f);  // raised to the minimum
    v->setMaximum(-2);
    EXPECT_EQ(v->getMaximum(), 0.0f);
    EXPECT_EQ(v->getMinimum(), 0.0f);  // lowered to the maximum

    auto free = make<ValueRandom>();
    free->setMaximum(1);
    free->setMinimum(3);  // without the clamp the setters only store
    EXPECT_EQ(free->getMinimum(), 3.0f);
    EXPECT_EQ(free->getMaximum(), 1.0f);
}

TEST_F(ValueTest, CurvedLinearSplineAndMaximum) {
    auto c = make<ValueCurved>();
    EXPECT_EQ(c->getValue(1), 0.0f);
    c->addControlPoint(0, 0);
    c->addControlPoint(1, 10);
    EXPECT_FLOAT_EQ(c->getValue(0.5f), 5);
    EXPECT_FLOAT_EQ(c->getValue(2), 10);
    EXPECT_FLOAT_EQ(c->getValue(-1), -10);

    auto unsorted = make<ValueCurved>();
    unsorted->addControlPoint(1, 10);
    unsorted->addControlPoint(0, 0);
    EXPECT_EQ(unsorted->getControlPoints()[0].x, 1.0f);  // LINEAR keeps the given order

    auto spline = make<ValueCurved>();
    spline->setInterpolationType(LTGValueCurvedInterpolationType::SPLINE);
    spline->addControlPoint(2, 7);
    spline->addControlPoint(0, 3);
    EXPECT_EQ(spline->getControlPoints()[0].x, 0.0f);  // sorted for the splines
    EXPECT_FLOAT_EQ(spline->getDuration(), 2);
    EXPECT_FLOAT_EQ(spline->getValue(4), 7);  // u held at 1
    EXPECT_FLOAT_EQ(spline->getValue(2), 7);

    spline->removeAllControlPoints();
    EXPECT_FLOAT_EQ(spline->getValue(4), 7);  // the old spline answers until points return

    auto catmull = make<ValueCurved>();
    catmull->setInterpolationType(LTGValueCurvedInterpolationType::CATMULL);
    for (float x : {0.f, 1.f, 2.f}) catmull->addControlPoint(x, x * 2);
    EXPECT_FLOAT_EQ(catmull->getValue(1), 2);
    EXPECT_FLOAT_EQ(catmull->getValue(9), 4);

    auto maxOf = make<ValueCurved>();
    EXPECT_EQ(maxOf->getMaxValue(), 0.0f);
    EXPECT_EQ(maxOf->findNearestControlPointIterator(1), maxOf->getControlPoints().end());
    for (float v : {3.f, 1.f, 2.f}) maxOf->addControlPoint(v, v);
    EXPECT_EQ(maxOf->getMaxValue(), 3.0f);
    EXPECT_EQ(maxOf->findNearestControlPointIterator(1.2f)->x, 1.0f);
    EXPECT_EQ(maxOf->getLastValidIterator()->x, 2.0f);
    SharePtr<Value> copy(maxOf->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(static_cast<ValueCurved*>(copy.get())->getControlPoints().size(), 3u);
}

TEST_F(ValueTest, Oscillation) {
    auto o = make<ValueOscillate>();
    EXPECT_NEAR(o->getValue(0.25f), 1, 1e-6f);
    EXPECT_EQ(o->getMaxValue(), 1.0f);
    o->setOscillationType(LTGValueOscillationType::SQUARE);
    o->setBase(2);
    EXPECT_EQ(o->getValue(0.1f), 3.0f);
    EXPECT_EQ(o->getValue(0.6f), 1.0f);
    EXPECT_EQ(o->getValue(0.4f), 3.0f);  // low amplitude of the sine still gives a full step
}

TEST_F(ValueTest, SecondFamilyCurveTables) {
    auto c = make<FloatValueCurved>();
    c->addControlPoint(0, 1);
    c->addControlPoint(1, 5);
    struct Case {
        LTGValueCurveInterpolationType type;
        float t, expected;
    };
    const Case cases[] = {
        {LTGValueCurveInterpolationType::IMMEDIATE, 0, 1},  {LTGValueCurveInterpolationType::IMMEDIATE, 1, 1},
        {LTGValueCurveInterpolationType::IMMEDIATE, 1.01f, 5}, {LTGValueCurveInterpolationType::LINEAR, 0, 1},
        {LTGValueCurveInterpolationType::LINEAR, -3, 1},    {LTGValueCurveInterpolationType::LINEAR, 0.5f, 3},
        {LTGValueCurveInterpolationType::LINEAR, 7, 5},
    };
    for (const Case& k : cases) {
        c->setIType(k.type);
        EXPECT_FLOAT_EQ(c->getValue(k.t), k.expected) << int(k.type) << " at " << k.t;
    }

    c->addControlPoint(0.5f, 2);
    c->addControlPoint(0.5f, 9);
    EXPECT_EQ(c->getControlPoints().at(0.5f), 2.0f);

    // "iType" is a plain field: switching to SPLINE after the keys leaves the spline empty.
    c->setIType(LTGValueCurveInterpolationType::SPLINE);
    EXPECT_EQ(c->getValue(0.5f), 0.0f);
    c->addControlPoint(2, 5);
    EXPECT_FLOAT_EQ(c->getValue(4), 5);

    auto v2 = make<Vec2ValueCurved>();
    v2->addControlPoint(0, {0, 10});
    v2->addControlPoint(2, {2, 30});
    EXPECT_EQ(v2->getValue(1), Vector2f(1, 20));
}

TEST_F(ValueTest, ReflectedControlPointsAndVec4Curves) {
    auto c = make<FloatValueCurved>();
    Property* list = c->getRTTI()->getProperty(Name("cpList"), true);
    ASSERT_NE(list, nullptr);
    list->set(c.get(), Variant(Vector{Variant(Vector2f(1, 4)), Variant(Vector2f(0, 2)), Variant(Vector2f(1, 8))}));
    Vector back(list->get(c.get()));
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(Vector2f(back[0]), Vector2f(0, 2));
    EXPECT_EQ(Vector2f(back[1]), Vector2f(1, 4));  // a repeated time keeps its first value

    auto v4 = make<Vec4ValueCurved>();
    ASSERT_NE(v4->getCurveX(), nullptr);
    v4->addControlPoint(0, {0, 1, 2, 3});
    v4->addControlPoint(1, {4, 5, 6, 7});
    v4->getCurveY()->addControlPoint(0.5f, {9, 9});  // only in one curve: not listed
    EXPECT_EQ(v4->getNumControlPoints(), 2);
    EXPECT_EQ(v4->getControlPoints().size(), 2u);
    EXPECT_EQ(v4->getValue(1), Vector4f(4, 5, 6, 7));

    auto dc = make<ValueCurved>();
    Method* m = dc->getRTTI()->getMethod(Name("getValue"), true);
    ASSERT_NE(m, nullptr);
}

TEST_F(ValueTest, RegisteredInListOrder) {
    RTTI* value = RTTI::getRTTI("Value");
    ASSERT_NE(value, nullptr);
    std::vector<std::string> children;
    for (RTTI* r : value->getChildren()) children.push_back(r->getName().c_str());
    EXPECT_EQ(children, (std::vector<std::string>{"ValueFixed", "ValueRandom", "ValueCurved", "ValueOscillate"}));
    for (const char* name : {"FloatValueCurved", "Vec4ValueFixed", "ValueCurveInterpolationType",
                             "ValueCurvedInterpolationType", "ValueOscillationType"}) {
        EXPECT_NE(RTTI::getRTTI(name), nullptr) << name;
    }
    bool found = false;
    EXPECT_EQ(RTTI::getRTTI("ValueCurveInterpolationType")->getEnumValue(Name("IMMEDIATE"), found), 2);
    EXPECT_TRUE(found);
    EXPECT_GE(RTTI::getRTTI("Vec4ValueCurved")->getPoolIndex(), 0);
}

}  // namespace
}  // namespace calv_testing
