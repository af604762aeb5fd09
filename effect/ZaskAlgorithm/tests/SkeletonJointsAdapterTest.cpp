// The skeleton and joint adapters: node parameters from the frame bundle, the
// body and joint records from node results, their events and their bounds.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/Joints/JointsBuffer.h"
#include "algorithm_graph/Algorithm/Skeleton/SkeletonBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "effect/ZaskAlgorithm/Joints1/ZaskJoints1Adapter.h"
#include "effect/ZaskAlgorithm/Joints2/ZaskJoints2Adapter.h"
#include "effect/ZaskAlgorithm/Skeleton/ZaskSkeletonAdapter.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/algorithm/AlgorithmResultJoint.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/core/CBundle.h"

using namespace VQE;
using LustrinEngine::SharePtr;

namespace {

struct BodyEvents : VQS::IEventProducer {
    std::vector<algorithm_result_skeleton_st> skeletons;
    std::vector<algorithm_result_joint_st> joints;
    std::vector<algorithm_result_jointV2_st> jointsV2;
    bool onSkeleton(const VQS::NtfEvent<algorithm_result_skeleton_st>* event) {
        EXPECT_EQ(event->m_layer, VQS::EVENT_QUEUE_LAYER_3);
        skeletons.push_back(event->m_data);
        return true;
    }
    bool onJoint(const VQS::NtfEvent<algorithm_result_joint_st>* event) {
        joints.push_back(event->m_data);
        return true;
    }
    bool onJointV2(const VQS::NtfEvent<algorithm_result_jointV2_st>* event) {
        jointsV2.push_back(event->m_data);
        return true;
    }
};

// The display is 720 x 1280, the blit image 360 x 640 (scales 2.0).
class BodyAdapterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        events.InitEventSystem(effectManager.getEventSystem());
        ASSERT_TRUE(events.addConsumerFunc(&BodyEvents::onSkeleton));
        ASSERT_TRUE(events.addConsumerFunc(&BodyEvents::onJoint));
        ASSERT_TRUE(events.addConsumerFunc(&BodyEvents::onJointV2));
        graph = manager->getDefaultGraph();
        blit = SharePtr<Zask::ZaskBlitImage>(new Zask::ZaskBlitImage());
        blit->setWidth(360);
        blit->setHeight(640);
        blit->setPixelFormat(Zask::LE_PIXEL_FORMAT_RGBA8);
        result.addResult(Zask::TEXTURE_BLIT, blit.get());
        texture.width = 720;
        texture.height = 1280;
        runtime.srcTexture = &texture;
        runtime.bundle = &bundle;
    }

    bool convert(ZaskAdapterBase& adapter, algorithm_internal_result_st& target) {
        target.clear();
        ConversionContext context{process, runtime, graph, &target, nullptr, &result, &effectManager};
        return adapter.zask2OldAlgorithmResult(context);
    }

    void drain() {
        events.skeletons.clear();
        events.joints.clear();
        events.jointsV2.clear();
        effectManager.getEventSystem()->processNtf(10000);
    }

    EffectManager effectManager;
    BodyEvents events;
    std::unique_ptr<AlgorithmManager> manager = calv_test::makeManager();
    Zask::Graph* graph = nullptr;
    SharePtr<Zask::ZaskBlitImage> blit;
    calv_testing::OwnedAlgorithmResult resultOwner;
    LustrinEngine::LEAlgorithmResult& result = *resultOwner;
    VRC::CBundle bundle;
    vqe_src_texture_st texture;
    ZaskRuntimeInfo runtime;
    ZaskProcessInfo process;
};

SharePtr<Zask::SkeletonInfo> body(int id, int rotation) {
    SharePtr<Zask::SkeletonInfo> info(new Zask::SkeletonInfo());
    info->ID = id;
    info->orientation = rotation;
    // As the skeleton node leaves a person record: 18 entries in each array.
    info->key_points_xy.resize(18);
    info->key_points_detected.assign(18, 0);
    info->key_points_score.assign(18, 0.0f);
    return info;
}

struct Joint {
    float x, y, r;
    uint32_t type;
};

// Fills a joints-1 record as the node does: three parallel arrays.
void setJoints(Zask::JointInfo& info, std::initializer_list<Joint> joints) {
    info.key_points_xy.clear();
    info.key_points_r.clear();
    info.key_points_type.clear();
    for (const Joint& j : joints) {
        info.key_points_xy.emplace_back(j.x, j.y);
        info.key_points_r.push_back(j.r);
        info.key_points_type.push_back(j.type);
    }
}

}  // namespace

TEST_F(BodyAdapterFixture, SkeletonBodiesInDisplayPixels) {
    SharePtr<Zask::SkeletonBuffer> skeletons(new Zask::SkeletonBuffer());
    auto first = body(4, 90);
    first->rect = Zask::NormalizedRect{0.25f, 0.5f, 0.5f, 0.25f};
    first->key_points_xy[3] = LustrinEngine::Vector2f(0.5f, 0.25f);
    first->key_points_detected[3] = 1;
    first->key_points_score[3] = 0.75f;
    skeletons->skeletons.push_back(first);
    skeletons->skeletons.push_back(body(7, 270));
    result.addResult(Zask::SKELETON, skeletons.get());

    ZaskSkeletonAdapter adapter;
    std::unique_ptr<algorithm_result_skeleton_st> target(
        static_cast<algorithm_result_skeleton_st*>(adapter.makeOldResult()));
    target->bodies[3].id = 11;  // left over from an earlier frame
    target->header[0] = 42;
    ASSERT_TRUE(convert(adapter, *target));

    EXPECT_EQ(target->body_count, 2);
    EXPECT_EQ(target->orientation, 3);  // the last body's rotation wins
    EXPECT_FLOAT_EQ(target->scale_x, 2.0f);
    EXPECT_FLOAT_EQ(target->scale_y, 2.0f);
    EXPECT_FLOAT_EQ(target->width, 720.0f);
    EXPECT_FLOAT_EQ(target->height, 1280.0f);
    const SkeletonBody& b = target->bodies[0];
    EXPECT_EQ(b.id, 4);
    EXPECT_FLOAT_EQ(b.rect.left, 180.0f);
    EXPECT_FLOAT_EQ(b.rect.bottom, 320.0f);
    EXPECT_FLOAT_EQ(b.rect.right, 540.0f);
    EXPECT_FLOAT_EQ(b.rect.top, 640.0f);
    EXPECT_FLOAT_EQ(b.key_points[3].x, 360.0f);
    EXPECT_FLOAT_EQ(b.key_points[3].y, 960.0f);
    EXPECT_TRUE(b.key_points[3].is_detect);
    EXPECT_FLOAT_EQ(b.key_points[3].score, 0.75f);
    EXPECT_FALSE(b.key_points[4].is_detect);
    EXPECT_EQ(target->bodies[1].id, 7);
    for (int i = 2; i < algorithm_result_skeleton_st::kMaxBodies; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(target->bodies[i].id, -1);
        EXPECT_FLOAT_EQ(target->bodies[i].rect.top, 0.0f);
    }
    EXPECT_EQ(target->header[0], 42u);
    EXPECT_EQ(bundle.GetHandle("skeletondetect"), target.get());

    drain();
    ASSERT_EQ(events.skeletons.size(), 1u);
    EXPECT_EQ(events.skeletons[0].body_count, 2);
    EXPECT_EQ(events.skeletons[0].bodies[1].id, 7);
}

TEST_F(BodyAdapterFixture, SkeletonBodiesBeyondTheRecordsSlotsAreDropped) {
    SharePtr<Zask::SkeletonBuffer> skeletons(new Zask::SkeletonBuffer());
    for (int i = 0; i < 8; ++i) skeletons->skeletons.push_back(body(i, 0));
    result.addResult(Zask::SKELETON, skeletons.get());
    ZaskSkeletonAdapter adapter;
    algorithm_result_skeleton_st target;
    ASSERT_TRUE(convert(adapter, target));
    EXPECT_EQ(target.body_count, 5);
    EXPECT_EQ(target.bodies[4].id, 4);
}

TEST_F(BodyAdapterFixture, SkeletonRecordWithoutKeyPointArraysGivesEmptyPoints) {
    // A person record created but not yet filled has empty key-point arrays;
    // its points must come out empty, not read past the arrays or keep the
    // previous frame's values.
    SharePtr<Zask::SkeletonBuffer> skeletons(new Zask::SkeletonBuffer());
    SharePtr<Zask::SkeletonInfo> bare(new Zask::SkeletonInfo());
    bare->ID = 2;
    skeletons->skeletons.push_back(bare);
    result.addResult(Zask::SKELETON, skeletons.get());
    ZaskSkeletonAdapter adapter;
    algorithm_result_skeleton_st target;
    target.bodies[0].key_points[5].x = 12.0f;
    target.bodies[0].key_points[5].is_detect = true;
    target.bodies[0].key_points[5].score = 0.5f;
    ASSERT_TRUE(convert(adapter, target));
    ASSERT_EQ(target.body_count, 1);
    EXPECT_EQ(target.bodies[0].id, 2);
    for (int j = 0; j < SkeletonBody::kKeyPoints; ++j) {
        EXPECT_FALSE(target.bodies[0].key_points[j].is_detect) << j;
        EXPECT_FLOAT_EQ(target.bodies[0].key_points[j].x, 0.0f) << j;
        EXPECT_FLOAT_EQ(target.bodies[0].key_points[j].score, 0.0f) << j;
    }
}

TEST_F(BodyAdapterFixture, ConversionsWithoutBlitImageFailAndPublishNothing) {
    result.clearResults();
    SharePtr<Zask::SkeletonBuffer> skeletons(new Zask::SkeletonBuffer());
    skeletons->skeletons.push_back(body(1, 0));
    SharePtr<Zask::Joints1Buffer> jointBuffer(new Zask::Joints1Buffer());
    SharePtr<Zask::Joints2Buffer> jointV2Buffer(new Zask::Joints2Buffer());
    result.addResult(Zask::SKELETON, skeletons.get());
    result.addResult(Zask::JOINTS1, jointBuffer.get());
    result.addResult(Zask::JOINTS2, jointV2Buffer.get());
    ZaskSkeletonAdapter skeleton;
    ZaskJoints1Adapter joints1;
    ZaskJoints2Adapter joints2;
    algorithm_result_skeleton_st skeletonRecord;
    algorithm_result_joint_st jointRecord;
    algorithm_result_jointV2_st jointV2Record;
    struct Row {
        ZaskAdapterBase* adapter;
        algorithm_internal_result_st* target;
        const char* key;
    };
    const Row rows[] = {{&skeleton, &skeletonRecord, "skeletondetect"},
                        {&joints1, &jointRecord, "joint"},
                        {&joints2, &jointV2Record, "jointV2"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        calv_testing::EngineLogCapture log;
        EXPECT_FALSE(convert(*row.adapter, *row.target));
        EXPECT_EQ(log.count("blitBuffer"), 1);
        EXPECT_FALSE(bundle.ContainsKey(row.key));
    }
    drain();
    EXPECT_TRUE(events.skeletons.empty());
    EXPECT_TRUE(events.joints.empty());
    EXPECT_TRUE(events.jointsV2.empty());
}

TEST_F(BodyAdapterFixture, SkeletonParametersAndModelListFromTheBundle) {
    Zask::testing::ScopedScriptedType skeletonAlgorithm(Zask::SKELETON, Zask::testing::AlgorithmScript());
    Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(graph, DEFAULT_SKELETON_NODE_NAME, Zask::SKELETON);
    ASSERT_NE(node, nullptr);
    ZaskSkeletonAdapter adapter;
    struct Row {
        const char* what;
        int bodyMax;     // -1: no key
        int imageMode;   // -1: no key
        bool requireParam;
        std::vector<std::string> models;
        bool hasModels;
        int64_t expectBodyMax;  // -1: not written (kept from before)
        int64_t expectImageMode;
        const char* expectModel;
        bool dirtyAfter;  // checkParamDirty right after the update
    };
    const Row rows[] = {
        {"no requireparam, no list", -1, -1, false, {}, false, -1, 0, "skeleton_model/zv_skeleton_v7.0.model", false},
        {"body count and image mode", 3, 1, true, {}, false, 3, 1, "skeleton_model/zv_skeleton_v7.0.model", false},
        {"assigned list", -1, 0, true, {"a.model", "b.model"}, true, 3, 0, "a.model", false},
        {"empty list", -1, -1, true, {}, true, 3, 0, "skeleton_model/zv_skeleton_v7.0.model", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        bundle = VRC::CBundle();
        if (row.requireParam) {
            VRC::CBundle require;
            if (row.bodyMax >= 0) require.SetInt("body_max_count", row.bodyMax);
            if (row.imageMode >= 0) require.SetBool("skeleton_image_mode", row.imageMode != 0);
            bundle.SetBundle("requireparam", require);
        }
        if (row.hasModels) {
            VRC::CBundle models;
            models.SetStringArray("skeletonDetect", row.models);
            bundle.SetBundle("assigned_models_config", models);
        }
        RequirementUpdateContext context{process, runtime, nullptr, false, 0};
        adapter.updateRequirement(node, context);
        const auto& ints = node->getIntParams();
        if (row.expectBodyMax >= 0) {
            ASSERT_TRUE(ints.count("skeleton_body_max_count"));
            EXPECT_EQ(ints.at("skeleton_body_max_count"), row.expectBodyMax);
        } else {
            EXPECT_FALSE(ints.count("skeleton_body_max_count"));
        }
        EXPECT_EQ(ints.at("skeleton_image_mode"), row.expectImageMode);
        EXPECT_EQ(node->getStringParams().at("skeleton_model_key"), row.expectModel);
        EXPECT_EQ(adapter.checkParamDirty(process, runtime), row.dirtyAfter);
    }
}

TEST_F(BodyAdapterFixture, SkeletonModelListDirtyRule) {
    Zask::testing::ScopedScriptedType skeletonAlgorithm(Zask::SKELETON, Zask::testing::AlgorithmScript());
    Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(graph, DEFAULT_SKELETON_NODE_NAME, Zask::SKELETON);
    ASSERT_NE(node, nullptr);
    ZaskSkeletonAdapter adapter;
    auto setList = [&](const std::vector<std::string>* list) {
        bundle = VRC::CBundle();
        if (!list) return;
        VRC::CBundle models;
        models.SetStringArray("skeletonDetect", *list);
        bundle.SetBundle("assigned_models_config", models);
    };
    const std::vector<std::string> ab = {"a.model", "b.model"};
    const std::vector<std::string> ba = {"b.model", "a.model"};
    const std::vector<std::string> a = {"a.model"};
    const std::vector<std::string> none;

    setList(nullptr);
    EXPECT_FALSE(adapter.checkParamDirty(process, runtime));  // nothing held, nothing given
    setList(&ab);
    EXPECT_TRUE(adapter.checkParamDirty(process, runtime));
    EXPECT_TRUE(adapter.checkParamDirty(process, runtime));  // checking stores nothing
    RequirementUpdateContext context{process, runtime, nullptr, false, 0};
    adapter.updateRequirement(node, context);
    EXPECT_FALSE(adapter.checkParamDirty(process, runtime));
    setList(&ba);
    EXPECT_TRUE(adapter.checkParamDirty(process, runtime));  // same names, other order
    setList(&a);
    EXPECT_TRUE(adapter.checkParamDirty(process, runtime));  // shorter
    setList(&none);
    EXPECT_TRUE(adapter.checkParamDirty(process, runtime));
    setList(nullptr);
    EXPECT_TRUE(adapter.checkParamDirty(process, runtime));  // the list disappeared
    adapter.updateRequirement(node, context);
    EXPECT_FALSE(adapter.checkParamDirty(process, runtime));
    EXPECT_EQ(node->getStringParams().at("skeleton_model_key"), "skeleton_model/zv_skeleton_v7.0.model");
}

TEST(SkeletonAdapter, OnlyTheBodyCountKeyIsRouted) {
    ZaskSkeletonAdapter adapter;
    EXPECT_EQ(adapter.getParamKey("body_max_count"), "skeleton_body_max_count");
    EXPECT_EQ(adapter.getParamKey("skeleton_image_mode"), "");
    EXPECT_EQ(adapter.getParamKey(""), "");
}

TEST(SkeletonRecord, ClearPresetsEmptyBodiesAndKeepsTheHeader) {
    algorithm_result_skeleton_st record;
    EXPECT_EQ(record.bodies[0].id, -1);
    EXPECT_FLOAT_EQ(record.scale_x, 1.0f);
    record.header[1] = 9;
    record.body_count = 2;
    record.bodies[0].id = 3;
    record.bodies[0].key_points[0].x = 5.0f;
    record.scale_x = 2.0f;
    std::unique_ptr<algorithm_result_skeleton_st> copy(record.clone());
    record.clear();
    EXPECT_EQ(record.body_count, 0);
    EXPECT_EQ(record.bodies[0].id, -1);
    EXPECT_FLOAT_EQ(record.bodies[0].key_points[0].x, 0.0f);
    EXPECT_FLOAT_EQ(record.scale_x, 1.0f);
    EXPECT_EQ(record.header[1], 9u);
    EXPECT_EQ(copy->bodies[0].id, 3);
    EXPECT_EQ(copy->header[1], 9u);
    EXPECT_STREQ(copy->getClassName(), "algorithm_result_skeleton_st");
}

TEST_F(BodyAdapterFixture, JointsInDisplayPixelsWithRadiusOnTheShortSide) {
    SharePtr<Zask::Joints1Buffer> buffer(new Zask::Joints1Buffer());
    buffer->joints = SharePtr<Zask::JointInfo>(new Zask::JointInfo());
    // The node reports blit-image pixels; the record holds display pixels.
    setJoints(*buffer->joints, {{180.0f, 160.0f, 0.1f, 3}, {359.64f, 639.36f, 0.0f, 1}});
    result.addResult(Zask::JOINTS1, buffer.get());
    ZaskJoints1Adapter adapter;
    std::unique_ptr<algorithm_result_joint_st> target(static_cast<algorithm_result_joint_st*>(adapter.makeOldResult()));
    EXPECT_EQ(target->joints, nullptr);
    ASSERT_TRUE(convert(adapter, *target));
    ASSERT_EQ(target->joint_count, 2);
    ASSERT_EQ(target->joints, target->entries);
    EXPECT_EQ(target->joints[0].x, 360);
    EXPECT_EQ(target->joints[0].y, 320);  // not flipped
    EXPECT_EQ(target->joints[0].radius, 72);
    EXPECT_EQ(target->joints[0].type, 3);
    EXPECT_EQ(target->joints[1].x, 719);  // truncated
    EXPECT_EQ(target->joints[1].y, 1278);
    EXPECT_EQ(bundle.GetHandle("joint"), target.get());
}

TEST_F(BodyAdapterFixture, JointEventsAndClonesKeepTheirOwnEntries) {
    SharePtr<Zask::Joints1Buffer> buffer(new Zask::Joints1Buffer());
    buffer->joints = SharePtr<Zask::JointInfo>(new Zask::JointInfo());
    setJoints(*buffer->joints, {{180.0f, 320.0f, 0.0f, 7}});
    result.addResult(Zask::JOINTS1, buffer.get());
    ZaskJoints1Adapter adapter;
    algorithm_result_joint_st target;
    target.header[0] = 5;
    ASSERT_TRUE(convert(adapter, target));
    std::unique_ptr<algorithm_result_joint_st> clone(target.clone());

    // The next frame overwrites the adapter's record before the bus is drained.
    setJoints(*buffer->joints, {{90.0f, 160.0f, 0.0f, 9}});
    ASSERT_TRUE(convert(adapter, target));
    drain();
    ASSERT_EQ(events.joints.size(), 2u);
    const algorithm_result_joint_st& first = events.joints[0];
    ASSERT_EQ(first.joint_count, 1);
    ASSERT_NE(first.joints, nullptr);
    EXPECT_EQ(first.joints, first.entries);
    EXPECT_EQ(first.joints[0].type, 7);
    EXPECT_EQ(first.joints[0].x, 360);
    EXPECT_EQ(events.joints[1].joints[0].type, 9);

    EXPECT_EQ(clone->header[0], 0u);
    EXPECT_EQ(clone->joints, clone->entries);
    EXPECT_EQ(clone->joints[0].type, 7);
    target.clear();
    EXPECT_EQ(target.joints, nullptr);
    EXPECT_EQ(target.joint_count, 0);
    EXPECT_EQ(clone->joints[0].type, 7);
}

TEST_F(BodyAdapterFixture, JointCountsAreBoundedBySlotsAndDeliveredEntries) {
    SharePtr<Zask::Joints1Buffer> buffer(new Zask::Joints1Buffer());
    buffer->joints = SharePtr<Zask::JointInfo>(new Zask::JointInfo());
    result.addResult(Zask::JOINTS1, buffer.get());
    ZaskJoints1Adapter adapter;
    algorithm_result_joint_st target;
    struct Row {
        const char* what;
        int32_t jointNum;  // the node never writes it: it must not decide the count
        size_t points;
        size_t radii;
        size_t types;
        int32_t expected;
    };
    const Row rows[] = {
        {"more than the record holds", 0, 60, 60, 60, 20},
        {"every array holds four", 0, 4, 4, 4, 4},
        {"an array shorter than the others", 0, 4, 2, 4, 2},
        {"a stale joint number over empty arrays", 10, 0, 0, 0, 0},
        {"none", 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Zask::JointInfo& info = *buffer->joints;
        info.jointNum = row.jointNum;
        info.key_points_xy.assign(row.points, LustrinEngine::Vector2f(180.0f, 320.0f));
        info.key_points_r.assign(row.radii, 0.5f);
        info.key_points_type.assign(row.types, 2u);
        ASSERT_TRUE(convert(adapter, target));
        EXPECT_EQ(target.joint_count, row.expected);
        for (int k = 0; k < target.joint_count; ++k) {
            EXPECT_EQ(target.joints[k].x, 360) << k;
            EXPECT_EQ(target.joints[k].radius, 360) << k;
            EXPECT_EQ(target.joints[k].type, 2) << k;
        }
    }
}

TEST_F(BodyAdapterFixture, MissingJointInfoStillPostsAnEmptyRecord) {
    SharePtr<Zask::Joints1Buffer> jointBuffer(new Zask::Joints1Buffer());
    SharePtr<Zask::Joints2Buffer> jointV2Buffer(new Zask::Joints2Buffer());
    result.addResult(Zask::JOINTS1, jointBuffer.get());
    result.addResult(Zask::JOINTS2, jointV2Buffer.get());
    ZaskJoints1Adapter joints1;
    ZaskJoints2Adapter joints2;
    algorithm_result_joint_st joint;
    algorithm_result_jointV2_st jointV2;
    ASSERT_TRUE(convert(joints1, joint));
    ASSERT_TRUE(convert(joints2, jointV2));
    EXPECT_EQ(joint.joints, nullptr);
    EXPECT_EQ(joint.joint_count, 0);
    EXPECT_EQ(jointV2.number, 0);
    drain();
    EXPECT_EQ(events.joints.size(), 1u);
    EXPECT_EQ(events.jointsV2.size(), 1u);
}

TEST_F(BodyAdapterFixture, JointsV2ConvertEverySlotTheNodeHolds) {
    SharePtr<Zask::Joints2Buffer> buffer(new Zask::Joints2Buffer());
    buffer->joints = SharePtr<Zask::JointV2Info>(new Zask::JointV2Info());
    result.addResult(Zask::JOINTS2, buffer.get());
    ZaskJoints2Adapter adapter;
    algorithm_result_jointV2_st target;
    struct Row {
        int32_t number;
        size_t slots;  // entries in both of the node's arrays
        int converted;
    };
    // The node's number is a flag (1 once a joint was placed), so it neither
    // limits nor widens the conversion: the slots the arrays hold do.
    for (const Row row : {Row{0, 8, 8}, Row{1, 8, 8}, Row{1, 3, 3}, Row{5, 0, 0}}) {
        SCOPED_TRACE(row.slots);
        target.clear();
        Zask::JointV2Info& info = *buffer->joints;
        info.number = row.number;
        info.key_points_xy.assign(row.slots, LustrinEngine::Vector2f(0.5f, 0.25f));
        info.key_points_detected.assign(row.slots, 1);
        ASSERT_TRUE(convert(adapter, target));
        EXPECT_EQ(target.number, row.number);
        for (int k = 0; k < algorithm_result_jointV2_st::kPoints; ++k) {
            const bool on = k < row.converted;
            EXPECT_EQ(target.key_points_x[k], on ? 360 : 0) << k;
            EXPECT_EQ(target.key_points_y[k], on ? 960 : 0) << k;  // flipped
            EXPECT_EQ(target.key_points_detected[k], on) << k;
        }
    }
    EXPECT_EQ(bundle.GetHandle("jointV2"), &target);
    drain();
    ASSERT_EQ(events.jointsV2.size(), 4u);
    EXPECT_EQ(events.jointsV2[0].key_points_x[7], 360);
    EXPECT_EQ(events.jointsV2[2].key_points_x[2], 360);
    EXPECT_EQ(events.jointsV2[2].key_points_x[3], 0);
}

// Through the manager: the skeleton requirement bit builds the skeleton node
// behind the blit, a scripted node writes one body and the registered adapter
// publishes it.
TEST(SkeletonAdapterFrame, RequirementBitBuildsTheNodeAndPublishesTheRecord) {
    registerZaskSkeletonAdapter();
    registerZaskJoints1Adapter();
    registerZaskJoints2Adapter();
    EXPECT_TRUE(ZaskAlgorithmAdapterManager::hasCreator(Zask::SKELETON));
    EXPECT_TRUE(ZaskAlgorithmAdapterManager::hasCreator(Zask::JOINTS1));
    EXPECT_TRUE(ZaskAlgorithmAdapterManager::hasCreator(Zask::JOINTS2));

    Zask::testing::AlgorithmScript script;
    script.inputs = {{0, Zask::RESULT_BLIT_IMAGE}};
    script.outputs = {{0, Zask::RESULT_SKELETON}};
    script.writer = [](Zask::testing::ScriptedAlgorithm&, Zask::ZaskAlgorithmNodeContext&, Zask::ZaskBuffer& buffer,
                       uint32_t) {
        auto& skeletons = dynamic_cast<Zask::SkeletonBuffer&>(buffer);
        skeletons.skeletons.clear();
        skeletons.skeletons.push_back(body(6, 180));
        skeletons.skeletons[0]->rect.width = 0.5f;
    };
    Zask::testing::ScopedScriptedType skeletonAlgorithm(Zask::SKELETON, script);
    calv_test::FaceModels models;
    auto manager = calv_test::makeManager(false, false, nullptr, &models.finder);
    calv_testing::OwnedAlgorithmManager bridgeOwner;
    LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
    manager->attachAlgorithmManager(&bridge);
    VRC::CBundle bundle;
    calv_test::BufferFrame frame(72, 128, &bundle);
    VqeRequirement requirement;
    requirement.enableRequiremnetBit(11);
    ZaskProcessInfo info = manager->getProcessInfo(requirement, VqeAlgorithmArrayExtParam());
    ASSERT_EQ(manager->prepare(info, frame.runtime), 0);
    ASSERT_EQ(manager->processAlgorithmTexture(info, frame.runtime), 0);
    Zask::GraphNode* node = manager->getDefaultGraph()->getNode(DEFAULT_SKELETON_NODE_NAME);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getType(), Zask::SKELETON);
    auto* skeleton = static_cast<algorithm_result_skeleton_st*>(bundle.GetHandle("skeletondetect"));
    ASSERT_NE(skeleton, nullptr);
    ASSERT_EQ(skeleton->body_count, 1);
    EXPECT_EQ(skeleton->bodies[0].id, 6);
    EXPECT_EQ(skeleton->orientation, 2);
    EXPECT_FLOAT_EQ(skeleton->bodies[0].rect.right, 36.0f);
}
