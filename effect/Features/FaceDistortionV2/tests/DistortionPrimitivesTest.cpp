// The primitives' parameter blocks and shader pieces, the factory, item words
// and the hand-distance animator.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "effect/Features/FaceDistortionV2/DistortionPrimitives.h"
#include "effect/Features/FaceDistortionV2/FaceDistortionV2FilterGroup.h"
#include "effect/Features/FaceDistortionV2/FaceDistortionV2Types.h"
#include "effect/Features/FaceDistortionV2/HandDistanceAnimator.h"

namespace {

using namespace VQE;

std::unique_ptr<DistortionBase> make(int type) {
    FaceDistortionV2FilterGroup::registerDistortions();
    return std::unique_ptr<DistortionBase>(DistortionFactory::createDistortion(type));
}

TEST(DistortionPrimitives, FactoryTableUniformsAndDefaults) {
    struct Case {
        int type;
        int used;
        std::vector<float> defaults;
    };
    const std::vector<float> base = {0.5f, 0.5f, 0.25f, 0.25f, 0.5f, 0.5f, -1.f, 1.f, 0.f, 0.f, 0.f, 1.f};
    std::vector<float> ex = base;
    ex.insert(ex.end(), {0.5f, 0.5f, 0.8f, 0.8f, 2.f, 2.f, 2.f, 2.f});
    const Case cases[] = {{1, 3, base}, {2, 3, base}, {3, 3, base}, {4, 3, base},
                          {5, 5, ex},   {8, 2, {0.5f, 0.5f, 0.25f, 0.25f, 0.5f, 0.5f, 0.f, 1.f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto d = make(c.type);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->GetUniformUsed(), c.used);
        EXPECT_FALSE(d->GetParams().buffer);
        ASSERT_TRUE(d->initParamBuf());
        ASSERT_EQ(d->GetParams().count, static_cast<int>(c.defaults.size()));
        for (size_t i = 0; i < c.defaults.size(); ++i) EXPECT_FLOAT_EQ(d->GetParams().buffer[i], c.defaults[i]) << i;
        d->SetIdx(7);
        const std::string code = d->GetFilterString();
        EXPECT_NE(code.find("#define PARAM param7\n"), std::string::npos);
        EXPECT_EQ(code.find("paramNameToReplace"), std::string::npos);
    }
    for (int type : {0, 6, 7, 9}) EXPECT_FALSE(make(type)) << type;

    auto stretch = make(8);
    stretch->initParamBuf();
    stretch->SetIdx(12);
    EXPECT_EQ(stretch->GetUniformString(), "uniform highp vec4 param12[2];\n");
}

TEST(DistortionPrimitives, SettersWriteTheirPositionsOnlyOnceTheBufferExists) {
    auto bulge = make(1);
    auto* b = dynamic_cast<Bulge*>(bulge.get());
    ASSERT_TRUE(b);
    b->SetCenter(0.1f, 0.2f);  // no buffer yet: nothing happens, nothing breaks
    b->Enable(false);
    b->initParamBuf();
    EXPECT_FLOAT_EQ(b->GetParams().buffer[0], 0.5f);
    b->SetCenter(0.1f, 0.2f);
    b->SetRadius(0.3f, 0.4f);
    b->SetScale(0.6f, 0.7f);
    b->SetRange(-0.5f, 0.9f);
    b->SetSignFlag(1.f, -1.f);
    b->SetAngle(0.25f);
    b->Enable(false);
    const float want[12] = {0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, -0.5f, 0.9f, 1.f, -1.f, 0.25f, 0.f};
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(b->GetParams().buffer[i], want[i]) << i;

    auto shift = make(3);
    shift->initParamBuf();
    dynamic_cast<Shift*>(shift.get())->SetTarget(0.3f, 0.8f);
    EXPECT_FLOAT_EQ(shift->GetParams().buffer[6], 0.3f);
    EXPECT_FLOAT_EQ(shift->GetParams().buffer[7], 0.8f);

    auto stretch = make(8);
    auto* s = dynamic_cast<Stretch*>(stretch.get());
    s->initParamBuf();
    s->SetTarget(0.2f, 0.3f);
    s->SetAngle(1.5f);
    s->Enable(false);
    EXPECT_FLOAT_EQ(s->GetParams().buffer[4], 0.2f);
    EXPECT_FLOAT_EQ(s->GetParams().buffer[5], 0.3f);
    EXPECT_FLOAT_EQ(s->GetParams().buffer[6], 1.5f);
    EXPECT_FLOAT_EQ(s->GetParams().buffer[7], 0.f);

    auto ex = make(5);
    ex->initParamBuf();
    const float p[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    dynamic_cast<BulgeEx*>(ex.get())->SetParamsEx(p);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(ex->GetParams().buffer[12 + i], p[i]);
}

TEST(DistortionPrimitives, FirstCreatorOfATypeStays) {
    FaceDistortionV2FilterGroup::registerDistortions();
    DistortionFactory::registerDistortion(1, []() -> DistortionBase* { return new Stretch(); });
    auto d = make(1);
    EXPECT_EQ(d->GetUniformUsed(), 3);
    EXPECT_TRUE(dynamic_cast<Bulge*>(d.get()) && !dynamic_cast<Stretch*>(d.get()));
}

TEST(DistortionItem, WordsByKindAndLandmarkChecks) {
    vqe_face_distortionV2_item_st it;
    EXPECT_TRUE(it.setWord(1, 7.9f));
    EXPECT_EQ(it.c_idx1, 7);
    EXPECT_TRUE(it.setWord(4, 0.25f));
    EXPECT_FLOAT_EQ(it.c_lamda1, 0.25f);
    EXPECT_TRUE(it.setWord(37, 3.5f));
    EXPECT_FLOAT_EQ(it.ext_curve1_y, 3.5f);
    EXPECT_TRUE(it.setWord(22, -1.f));
    EXPECT_EQ(it.sign_y, -1);
    EXPECT_FALSE(it.setWord(0, 2.f));
    EXPECT_FALSE(it.setWord(38, 2.f));
    EXPECT_EQ(it.type, 0);

    vqe_face_distortionV2_item_st shift;
    shift.type = 3;
    shift.t_idx1 = -1;
    shift.t_idx2 = 5;
    EXPECT_TRUE(distortionIndicesValid(shift, 106));  // negative target: none
    shift.c_idx2 = 106;
    EXPECT_FALSE(distortionIndicesValid(shift, 106));
    EXPECT_TRUE(distortionIndicesValid(shift, 107));
    vqe_face_distortionV2_item_st stretch;
    stretch.type = 8;
    stretch.t_idx3 = -1;
    EXPECT_FALSE(distortionIndicesValid(stretch, 106));
    vqe_face_distortionV2_item_st turned;
    turned.type = 1;
    turned.angle_type = 1;
    turned.angle_dir_end_idx = 90;
    EXPECT_TRUE(distortionIndicesValid(turned, 106));
    EXPECT_FALSE(distortionIndicesValid(turned, 82));
    turned.angle_type = 0;  // the direction is not read
    EXPECT_TRUE(distortionIndicesValid(turned, 82));
}

TEST(HandDistanceAnimator, TargetsApproachAndHalves) {
    hand_distance_animator_st item;
    item.minRatio = 1.f;
    item.maxRatio = 3.f;
    item.direct = 1;
    item.frameCount = 4;
    item.orientationRatio = 0.5f;
    HandDistanceAnimator a;
    a.setAnimatorItem(&item);
    struct Case {
        float ratio;
        int orientation;
        float target;
    };
    const Case cases[] = {{2.f, 0, 0.f}, {3.f, 0, 1.f}, {5.f, 0, 1.f}, {1.f, 0, -1.f}, {-0.5f, 0, 0.f},
                          {1.5f, 0, -0.5f}, {1.25f, 1, 0.f}, {1.5f, 3, 1.f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(a.distanceToValue(c.ratio, c.orientation), c.target) << c.ratio;

    // Ratio 3 reaches 1 after frameCount frames, not before.
    for (int f = 1; f <= 4; ++f) {
        const float v = a.calculateAnimationValue(3.f, 0);
        if (f < 4) {
            EXPECT_LT(v, 1.f) << f;
        } else {
            EXPECT_FLOAT_EQ(v, 1.f);
        }
    }
    // The lower half gives 0 with direct 1 and its magnitude with direct -1 or 0.
    a.resetStatus();
    for (int f = 0; f < 4; ++f) a.calculateAnimationValue(1.f, 0);
    EXPECT_FLOAT_EQ(a.current(), -1.f);
    EXPECT_FLOAT_EQ(a.calculateAnimationValue(1.f, 0), 0.f);
    item.direct = -1;
    EXPECT_FLOAT_EQ(a.calculateAnimationValue(1.f, 0), 1.f);
    item.direct = 0;
    EXPECT_FLOAT_EQ(a.calculateAnimationValue(1.f, 0), 1.f);

    // An empty range gives 0; frameCount below 1 acts as 1.
    hand_distance_animator_st flat;
    flat.frameCount = 0;
    flat.minRatio = flat.maxRatio = 2.f;
    HandDistanceAnimator b;
    b.setAnimatorItem(&flat);
    EXPECT_FLOAT_EQ(b.calculateAnimationValue(5.f, 0), 0.f);
    flat.maxRatio = 4.f;
    EXPECT_FLOAT_EQ(b.calculateAnimationValue(4.f, 0), 1.f);
}

}  // namespace
