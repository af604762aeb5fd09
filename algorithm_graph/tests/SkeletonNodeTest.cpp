#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Skeleton/AlgorithmSkeleton.h"
#include "algorithm_graph/Algorithm/Skeleton/SkeletonBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/testing/ScriptedSkeletonModule.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

vt::ScriptedSkeletonModule::Person person(int32_t id) {
    vt::ScriptedSkeletonModule::Person p{};
    p.id = id;
    p.box = {72, 128, 360, 640};
    for (int j = 0; j < vision::SK_KEY_POINT_NUM; ++j) p.points[j] = {360.0f, 640.0f, 0.5f, 1};
    p.points[0] = {0.0f, 0.0f, 0.9f, 1};
    return p;
}

class SkeletonNodeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SharePtr<ZaskImage> source(new ZaskImage());
        source->setWidth(1440);
        source->setHeight(2560);
        world.image->setSrcImage(source.get());
    }
    SharePtr<AlgorithmSkeleton> makeSkeleton() {
        auto node = facetest::makeNode<AlgorithmSkeleton>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    SkeletonBuffer* out() {
        return dynamic_cast<SkeletonBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
    }

    vt::ScriptedSkeletonModule module;
    facetest::NodeWorld world;
    facetest::ExecuteWatch watch;
};

}  // namespace

TEST_F(SkeletonNodeFixture, SevenPeoplePublishFiveNormalisedWithEveryFeatureWritten) {
    for (int i = 0; i < 7; ++i) module.people.push_back(person(10 + i));
    module.featureInfo = 3;
    auto node = makeSkeleton();
    node->updateIntParam({{"skeleton_extract_backbone_feature", int64_t(1)}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.count("SK_InitModelFromBuf(handle=h1, model=zv_skeleton_v7.0)"), 1);
    EXPECT_EQ(module.count("SK_SetTargetNum(handle=h1, count=1)"), 1);
    SkeletonBuffer* buffer = out();
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->skeletons.size(), 5u);
    EXPECT_TRUE(buffer->valid);
    EXPECT_EQ(buffer->srcWidth, 1440);
    EXPECT_EQ(buffer->skeletons[4]->ID, 14);
    // Pixel (0, 0) of 720 x 1280 is the top left: (0, 1) from the bottom.
    EXPECT_FLOAT_EQ(buffer->skeletons[0]->key_points_xy[0].x, 0.0f);
    EXPECT_FLOAT_EQ(buffer->skeletons[0]->key_points_xy[0].y, 1.0f);
    EXPECT_FLOAT_EQ(buffer->skeletons[0]->key_points_score[0], 0.9f);
    EXPECT_FLOAT_EQ(buffer->skeletons[0]->rect.x, 0.1f);

    // The module wrote all seven people; the buffer holds the first five.
    EXPECT_GE(node->featureScratchSize(), size_t(7 * vision::SK_BACKBONE_FLOATS_PER_PERSON));
    EXPECT_GE(node->heatmapScratchSize(), size_t(7 * vision::SK_HEATMAP_FLOATS_PER_PERSON));
    ASSERT_EQ(buffer->backboneFeature.size(), size_t(5 * vision::SK_BACKBONE_FLOATS_PER_PERSON));
    ASSERT_EQ(buffer->heatmap.size(), size_t(5 * vision::SK_HEATMAP_FLOATS_PER_PERSON));
    EXPECT_FLOAT_EQ(buffer->backboneFeature.back(), 5.0f);
    EXPECT_FLOAT_EQ(buffer->heatmap.back(), 5.0f);
    EXPECT_TRUE(buffer->featureValid);
    EXPECT_EQ(buffer->backboneFeatureInfo, 3);
}

TEST_F(SkeletonNodeFixture, TargetCountIsAtLeastOne) {
    auto node = makeSkeleton();
    run(*node);
    for (int64_t count : {int64_t(0), int64_t(-3), int64_t(4)}) {
        module.clearCalls();
        node->updateIntParam({{"skeleton_body_max_count", count}});
        run(*node);
        EXPECT_EQ(module.last("SK_SetTargetNum"),
                  "SK_SetTargetNum(handle=h1, count=" + std::to_string(count < 1 ? 1 : count) + ")");
    }
}

TEST_F(SkeletonNodeFixture, ExtractionOffStillSendsOneAndCopiesNoFeature) {
    module.people = {person(1)};
    auto node = makeSkeleton();
    node->updateIntParam({{"skeleton_extract_backbone_feature", int64_t(1)}});
    run(*node);
    ASSERT_TRUE(node->extractsBackbone());
    module.clearCalls();
    node->updateIntParam({{"skeleton_extract_backbone_feature", int64_t(0)}});
    run(*node);
    EXPECT_FALSE(node->extractsBackbone());
    EXPECT_EQ(module.count("SK_SetParamF(handle=h1, key=4, value=1)"), 1);
    EXPECT_EQ(module.count("SK_GetBackboneFeatandHeatmap"), 0);
}

TEST_F(SkeletonNodeFixture, ForceDetectionAlternatesWithTheBodiesOfTheLastFrame) {
    auto node = makeSkeleton();
    node->updateIntParam({{"skeleton_force_detect", int64_t(1)}});
    run(*node);  // nobody seen before: detect afresh
    EXPECT_EQ(module.last("SK_SetParamF(handle=h1, key=3"), "SK_SetParamF(handle=h1, key=3, value=1)");
    module.people = {person(1)};
    run(*node);
    EXPECT_EQ(module.last("SK_SetParamF(handle=h1, key=3"), "SK_SetParamF(handle=h1, key=3, value=1)");
    run(*node);  // somebody in the last frame: track
    EXPECT_EQ(module.last("SK_SetParamF(handle=h1, key=3"), "SK_SetParamF(handle=h1, key=3, value=0)");
    module.people.clear();
    run(*node);
    run(*node);
    EXPECT_EQ(module.last("SK_SetParamF(handle=h1, key=3"), "SK_SetParamF(handle=h1, key=3, value=1)");
}

TEST_F(SkeletonNodeFixture, ImageModeEstimatesWithThreeIterationsAndFailureIsNotSuccess) {
    module.people = {person(1)};
    auto node = makeSkeleton();
    node->updateIntParam({{"skeleton_image_mode", int64_t(1)}});
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.count("SK_DoSkeletonEstimationInImage(handle=h1, format=0, width=720, height=1280, rotation=0, "
                           "iterations=3)"),
              1);
    EXPECT_EQ(module.count("SK_DoSkeletonTracking"), 0);

    module.answers["SK_DoSkeletonEstimationInImage"] = -104;
    module.people = {person(1), person(2)};
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_EQ(out()->skeletons.size(), 1u);  // the previous frame stays
}

TEST_F(SkeletonNodeFixture, MissingPixelsAndUnknownFormatsAreRefused) {
    auto node = makeSkeleton();
    world.image->setPixelFormat(static_cast<LEPixelFormat>(3));
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_BAD_FORMAT));
    world.image->setData(nullptr);
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_INPUT_MISSING));
    EXPECT_EQ(module.count("SK_DoSkeletonTracking"), 0);
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(SkeletonNodeFixture, PeopleStepByThePointsEachCarries) {
    struct Case {
        int32_t perPerson;
        size_t published;
    } const cases[] = {{18, 2}, {27, 2}, {0, 0}, {17, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perPerson);
        module.pointsPerPerson = std::max(c.perPerson, vision::SK_KEY_POINT_NUM);
        vt::ScriptedSkeletonModule::Person second = person(21);
        for (int j = 0; j < vision::SK_KEY_POINT_NUM; ++j) second.points[j] = {72.0f * float(j % 10), 128.0f, 0.25f, 1};
        module.people = {person(20), second};
        auto node = makeSkeleton();
        if (c.perPerson < vision::SK_KEY_POINT_NUM) {
            // A list shorter than the body set cannot be stepped: nobody.
            module.pointsPerPerson = c.perPerson;
        }
        ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
        node->destroy();
        SkeletonBuffer* buffer = out();
        ASSERT_NE(buffer, nullptr);
        ASSERT_EQ(buffer->skeletons.size(), c.published);
        if (c.published == 0) continue;
        const SkeletonInfo& p = *buffer->skeletons[1];
        EXPECT_EQ(p.ID, 21);
        ASSERT_EQ(p.key_points_xy.size(), size_t(vision::SK_KEY_POINT_NUM));
        for (int j = 0; j < vision::SK_KEY_POINT_NUM; ++j) {
            EXPECT_FLOAT_EQ(p.key_points_xy[size_t(j)].x, 0.1f * float(j % 10));
            EXPECT_FLOAT_EQ(p.key_points_score[size_t(j)], 0.25f);
            EXPECT_EQ(p.key_points_detected[size_t(j)], 1);
        }
    }
}
