// The body distortion feature: named strengths reach only a whole-body
// slimming filter, the counts answer -1 without a body filter, and the
// requirement is the skeleton bit until a filter brings its own.
#include <gtest/gtest.h>

#include <string>

#include "effect/Features/BodyDistortion/AllSlimFilter.h"
#include "effect/Features/BodyDistortion/BodyDistortionFeature.h"
#include "effect/Features/BodyDistortion/BodyDistortionFilter.h"
#include "effect/Features/BodyDistortion/LegDistortionFilter.h"
#include "effect/base/RequirementKeys.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace {

using VQE::beautify_of_body_st;

// Stands for the whole-body slimming filter: a body filter that owns strengths.
class SlimStub : public VQE::VQEImageProcessFilter, public VQE::BaseBodyDistortion {
public:
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }
    void active(bool) override {}
    void setInit() override {}
    int getCount() override { return 3; }
    int getDetected() override { return 1; }
    beautify_of_body_st* getBeatifyBodyParam() override { return &body; }
    beautify_of_body_st body;
};

TEST(BodyDistortionFeature, EachNameWritesItsStrengthAndResetsItsStep) {
    struct Row {
        const char* name;
        float beautify_of_body_st::*intensity;
        float beautify_of_body_st::*step;
    };
    using B = beautify_of_body_st;
    const Row rows[] = {
        {"All_SLIM_BODY", &B::all_slim_body, &B::step_all_slim_body},
        {"SMALL_HEAD", &B::small_head, &B::step_head},
        {"STRETCH_LEG", &B::stretch_leg, &B::step_stretch_leg},
        {"SLIM_LEG", &B::slim_leg, &B::step_slim_leg},
        {"SLIM_WAIST", &B::slim_waist, &B::step_waist},
        {"SLIM_BREAST", &B::slim_breast, &B::step_breast},
        {"SLIM_HIP", &B::slim_hip, &B::step_hip},
        {"SLIM_ARM", &B::slim_arm, &B::step_arm},
        {"SLIM_SHO", &B::slim_shoulder, &B::step_shoulder},
        {"BODY_HEAD", &B::body_head, &B::step_head},
        {"BODY_STRETCH_LEG", &B::body_stretch_leg, &B::step_stretch_leg},
        {"BODY_STRETCH_LEG_WAIST", &B::body_stretch_leg_waist, &B::step_stretch_leg_waist},
        {"STRETCH_LEG_WAIST", &B::stretch_leg_waist, &B::step_stretch_leg_waist},
        {"STRETCH_HIP", &B::stretch_hip, &B::step_stretch_hip},
    };
    float B::*const steps[] = {&B::step_all_slim_body, &B::step_head,  &B::step_stretch_leg, &B::step_slim_leg,
                               &B::step_waist,         &B::step_breast, &B::step_hip,         &B::step_arm,
                               &B::step_shoulder,      &B::step_stretch_hip, &B::step_stretch_leg_waist};
    for (const Row& row : rows) {
        VQE::BodyDistortionFeature feature;
        auto* stub = new SlimStub();
        feature.attachProtocol(stub);
        ASSERT_EQ(feature.setIntensity(row.name, 0.7f), 0) << row.name;
        const B fresh;
        int written = 0;
        for (float B::*f : {&B::body_head, &B::small_head, &B::body_stretch_leg, &B::stretch_leg, &B::slim_leg,
                            &B::slim_waist, &B::slim_breast, &B::slim_hip, &B::slim_arm, &B::slim_shoulder,
                            &B::all_slim_body, &B::stretch_hip, &B::body_stretch_leg_waist, &B::stretch_leg_waist}) {
            if (stub->body.*f != fresh.*f) ++written;
        }
        EXPECT_EQ(written, 1) << row.name;
        EXPECT_FLOAT_EQ(stub->body.*row.intensity, 0.7f) << row.name;
        for (float B::*s : steps) {
            EXPECT_FLOAT_EQ(stub->body.*s, s == row.step ? 0.001f : 0.995f) << row.name;
        }
    }
}

TEST(BodyDistortionFeature, ModeFlagAndUnknownNamesTouchNoStep) {
    VQE::BodyDistortionFeature feature;
    auto* stub = new SlimStub();
    feature.attachProtocol(stub);
    EXPECT_EQ(feature.setIntensity("TOLV_ANE", 0.51f), 0);
    EXPECT_TRUE(stub->body.tolv_ane);
    EXPECT_EQ(feature.setIntensity("TOLV_ANE", 0.5f), 0);
    EXPECT_FALSE(stub->body.tolv_ane);
    EXPECT_EQ(feature.setIntensity("NO_SUCH_NAME", 0.9f), 0);
    EXPECT_FLOAT_EQ(stub->body.step_head, 0.995f);
    EXPECT_FLOAT_EQ(stub->body.step_all_slim_body, 0.995f);
    EXPECT_EQ(feature.getCount(), 3);
    EXPECT_EQ(feature.getDetected(), 1);
    EXPECT_EQ(feature.getDetectedArea(), 0);
}

TEST(BodyDistortionFeature, BodyAndLegFiltersRefuseStrengths) {
    {
        VQE::BodyDistortionFeature feature;
        EXPECT_EQ(feature.getCount(), -1);
        EXPECT_EQ(feature.getDetected(), -1);
        EXPECT_EQ(feature.getDetectedArea(), -1);
        EXPECT_EQ(feature.setIntensity("SLIM_LEG", 0.5f), -1);
    }
    for (int kind = 0; kind < 2; ++kind) {
        VQE::BodyDistortionFeature feature;
        if (kind == 0) {
            feature.attachProtocol(new VQE::BodyDistortionFilter());
        } else {
            feature.attachProtocol(new VQE::LegDistortionFilter());
        }
        EXPECT_EQ(feature.setIntensity("SLIM_LEG", 0.5f), -1) << kind;
        EXPECT_EQ(feature.getCount(), 0) << kind;
        EXPECT_EQ(feature.getDetected(), 0) << kind;
    }
}

TEST(BodyDistortionFeature, RequirementIsTheSkeletonBitWithoutAFilter) {
    VQE::BodyDistortionFeature feature;
    EXPECT_EQ(feature.getType(), "BodyDistortion");
    VqeRequirement skeleton;
    ASSERT_TRUE(VQE::requirementOfKey("skeletonDetect", skeleton));
    EXPECT_EQ(feature.getRequirement(), skeleton);
    EXPECT_EQ(feature.getRequirement().algorithmReq.count(), 1u);
    // With a filter the record's own requirement answers.
    auto* filter = new VQE::LegDistortionFilter();
    auto* record = new VQE::vqe_filter_body_distortion_st();
    record->requirement.setAlgorithm(0);
    filter->setParam(record);
    feature.attachProtocol(filter);
    EXPECT_TRUE(feature.getRequirement().hasAlgorithm(0));
    EXPECT_FALSE(feature.getRequirement().hasAlgorithm(11));
}

TEST(BodyDistortionFeature, RegistrationCreatesTheThreeFilters) {
    EXPECT_EQ(VQE::BodyDistortionFeature::registerFeature(), 1);
    std::unique_ptr<VQE::VQEFilter> leg(VQE::VQEFilterFactory::createFilter("LegDistortionCommon"));
    std::unique_ptr<VQE::VQEFilter> body(VQE::VQEFilterFactory::createFilter("BodyDistortionCommon"));
    EXPECT_NE(dynamic_cast<VQE::LegDistortionFilter*>(leg.get()), nullptr);
    EXPECT_NE(dynamic_cast<VQE::BodyDistortionFilter*>(body.get()), nullptr);
    std::unique_ptr<VQE::VQEFilter> slim(VQE::VQEFilterFactory::createFilter("AllSlimCommon"));
    EXPECT_NE(dynamic_cast<VQE::AllSlimFilter*>(slim.get()), nullptr);
}

}  // namespace
