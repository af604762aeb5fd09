// The mug, nail, object-detection, scene-recognition and teeth adapters:
// record geometry, capacities, node parameters, the dirty rule of the object
// type, the host message of the scene classes, the teeth float routing, and
// a frame through the manager.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/Mug/MugBuffer.h"
#include "algorithm_graph/Algorithm/Nail/NailBuffer.h"
#include "algorithm_graph/Algorithm/ObjectDetect/ObjectDetectBuffer.h"
#include "algorithm_graph/Algorithm/SceneRecognition/SceneRecognitionBuffer.h"
#include "algorithm_graph/Algorithm/Teeth/TeethBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "effect/ZaskAlgorithm/Mug/ZaskMugAdapter.h"
#include "effect/ZaskAlgorithm/Nail/ZaskNailAdapter.h"
#include "effect/ZaskAlgorithm/ObjectDetect/ZaskObjectDetectAdapter.h"
#include "effect/ZaskAlgorithm/SceneRecognition/ZaskSceneRecognitionAdapter.h"
#include "effect/ZaskAlgorithm/Teeth/ZaskTeethAdapter.h"
#include "effect/ZaskAlgorithm/tests/AdapterTestSupport.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMug.h"
#include "effect/effect_framework/algorithm/AlgorithmResultNail.h"
#include "effect/effect_framework/algorithm/AlgorithmResultObjectDetect.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSceneRecognition.h"
#include "effect/effect_framework/algorithm/AlgorithmResultTeeth.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/core/CBundle.h"

using namespace VQE;
using LustrinEngine::SharePtr;

namespace {

struct DetectionEvents : VQS::IEventProducer {
    std::vector<algorithm_result_mug_st> mugs;
    std::vector<algorithm_result_nail_keypoint_st> nails;
    std::vector<algorithm_result_object_detect_st> objects;
    std::vector<algorithm_result_scene_recognition_st> scenes;
    std::vector<algorithm_result_teeth_st> teeth;
    template <typename Record>
    static void keep(std::vector<Record>& out, const VQS::NtfEvent<Record>* event) {
        EXPECT_EQ(event->m_layer, VQS::EVENT_QUEUE_LAYER_3);
        out.push_back(event->m_data);
    }
    bool mug(const VQS::NtfEvent<algorithm_result_mug_st>* e) { return keep(mugs, e), true; }
    bool nail(const VQS::NtfEvent<algorithm_result_nail_keypoint_st>* e) { return keep(nails, e), true; }
    bool object(const VQS::NtfEvent<algorithm_result_object_detect_st>* e) { return keep(objects, e), true; }
    bool scene(const VQS::NtfEvent<algorithm_result_scene_recognition_st>* e) { return keep(scenes, e), true; }
    bool tooth(const VQS::NtfEvent<algorithm_result_teeth_st>* e) { return keep(teeth, e), true; }
};

class DetectionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        events.InitEventSystem(effectManager.getEventSystem());
        ASSERT_TRUE(events.addConsumerFunc(&DetectionEvents::mug));
        ASSERT_TRUE(events.addConsumerFunc(&DetectionEvents::nail));
        ASSERT_TRUE(events.addConsumerFunc(&DetectionEvents::object));
        ASSERT_TRUE(events.addConsumerFunc(&DetectionEvents::scene));
        ASSERT_TRUE(events.addConsumerFunc(&DetectionEvents::tooth));
        calv_test::useFrame(runtime, texture, bundle);
    }

    template <typename Record>
    bool convert(ZaskAdapterBase& adapter, Record* record) {
        if (record) record->clear();
        ConversionContext context{process, runtime, nullptr, record, nullptr, &result, &effectManager};
        return adapter.zask2OldAlgorithmResult(context);
    }

    void drain() {
        events.mugs.clear();
        events.nails.clear();
        events.objects.clear();
        events.scenes.clear();
        events.teeth.clear();
        effectManager.getEventSystem()->processNtf(10000);
    }

    EffectManager effectManager;
    DetectionEvents events;
    calv_testing::OwnedAlgorithmResult resultOwner;
    LustrinEngine::LEAlgorithmResult& result = *resultOwner;
    VRC::CBundle bundle;
    vqe_src_texture_st texture;
    ZaskRuntimeInfo runtime;
    ZaskProcessInfo process;
    std::unique_ptr<AlgorithmManager> manager = calv_test::makeManager();
};

SharePtr<Zask::MugResult> mug(int id, float x, float y, float w, float h) {
    SharePtr<Zask::MugResult> m(new Zask::MugResult());
    m->ID = id;
    m->prob = 0.75f;
    m->mug_region[0] = x;
    m->mug_region[1] = y;
    m->mug_region[2] = w;
    m->mug_region[3] = h;
    m->points.resize(4);
    m->points[3] = LustrinEngine::Vector2f(0.4f, 0.25f);
    return m;
}

}  // namespace

TEST_F(DetectionFixture, MugRectanglesPointsAndCapacity) {
    ZaskMugAdapter adapter;
    SharePtr<Zask::MugBuffer> mugs(new Zask::MugBuffer());
    result.addResult(Zask::MUG, mugs.get());
    for (int i = 0; i < 12; ++i) mugs->mugs.push_back(mug(i + 1, 0.2f, 0.3f, 0.4f, 0.1f));
    auto target = std::make_unique<algorithm_result_mug_st>();
    ASSERT_TRUE(convert(adapter, target.get()));
    EXPECT_EQ(bundle.GetHandle("mug"), target.get());
    EXPECT_EQ(target->mug_count, 10) << "twelve cups, ten entries";
    const MugRect& rect = target->mug_rects[9];
    EXPECT_FLOAT_EQ(rect.left, 0.2f);
    EXPECT_FLOAT_EQ(rect.bottom, 0.6f);
    EXPECT_FLOAT_EQ(rect.right, 0.6f);
    EXPECT_FLOAT_EQ(rect.top, 0.7f);
    EXPECT_FLOAT_EQ(target->mug_points[9][3].x, 0.4f);
    EXPECT_FLOAT_EQ(target->mug_points[9][3].y, 0.75f);
    EXPECT_EQ(target->mug_ids[9], 10);
    EXPECT_FLOAT_EQ(target->mug_probs[0], 0.75f);
    drain();
    ASSERT_EQ(events.mugs.size(), 1u);
    EXPECT_EQ(events.mugs[0].mug_ids[9], 10);
}

TEST_F(DetectionFixture, NailKeyPointsMaskCountsAndEvent) {
    ZaskNailAdapter adapter;
    SharePtr<Zask::NailBuffer> nails(new Zask::NailBuffer());
    result.addResult(Zask::NAIL, nails.get());
    auto target = std::make_unique<algorithm_result_nail_st>();
    {
        SCOPED_TRACE("no nail info");
        calv_testing::EngineLogCapture log;
        EXPECT_FALSE(convert(adapter, target.get()));
        EXPECT_EQ(log.count("nailInfo"), 1);
        EXPECT_FALSE(bundle.ContainsKey("nail"));
    }
    struct Row {
        const char* what;
        int32_t width, height, nailCount, keyPoints;
        int32_t expectWidth, expectCount;
        int refusals;
    };
    const Row rows[] = {
        {"two nails", 16, 8, 2, 2, 16, 2, 0},
        {"seven nails, five entries", 16, 8, 7, 7, 16, 5, 0},
        {"a mask filling the array", 448, 448, 1, 1, 448, 1, 0},
        {"a mask past the array is refused whole", 448, 449, 1, 1, 0, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        nails->info = SharePtr<Zask::NailInfo>(new Zask::NailInfo());
        nails->info->width = row.width;
        nails->info->height = row.height;
        nails->info->alpha.assign(static_cast<size_t>(row.width) * static_cast<size_t>(row.height), 4);
        nails->info->nailRtNum = row.nailCount;
        nails->keyPoints.clear();
        for (int k = 0; k < row.keyPoints; ++k) {
            SharePtr<Zask::NailKeyPointInfo> key(new Zask::NailKeyPointInfo());
            key->cls = static_cast<uint8_t>(200 + k);
            key->nailRect[0] = 0.2f;
            key->nailRect[1] = 0.3f;
            key->nailRect[2] = 0.1f;
            key->nailRect[3] = 0.05f;
            for (int p = 0; p < 8; ++p) key->kpts.emplace_back(0.01f * p, 0.02f * p);
            key->kpts.emplace_back(9.0f, 9.0f);  // a ninth point has no slot
            nails->keyPoints.push_back(key);
        }
        calv_testing::EngineLogCapture log;
        ASSERT_TRUE(convert(adapter, target.get()));
        EXPECT_EQ(log.count("nailMask fits the record"), row.refusals);
        EXPECT_EQ(bundle.GetHandle("nail"), target.get());
        EXPECT_EQ(target->mask_width, row.expectWidth);
        const algorithm_result_nail_keypoint_st& block = target->keypoint_block;
        EXPECT_EQ(block.nail_count, row.expectCount);
        const int last = std::min(row.keyPoints, 5) - 1;
        EXPECT_EQ(block.nail_classes[last], 200 + last) << "the class byte widens unsigned";
        EXPECT_FLOAT_EQ(block.nail_rects[last].left, 0.2f);
        EXPECT_FLOAT_EQ(block.nail_rects[last].bottom, 0.35f);
        EXPECT_FLOAT_EQ(block.nail_rects[last].right, 0.3f);
        EXPECT_FLOAT_EQ(block.nail_rects[last].top, 0.3f);
        EXPECT_FLOAT_EQ(block.nail_points[last][7].y, 0.14f);
        drain();
        ASSERT_EQ(events.nails.size(), 1u);
        EXPECT_EQ(events.nails[0].nail_count, row.expectCount);
        EXPECT_EQ(events.nails[0].nail_classes[last], 200 + last);
    }
    // Clear leaves no nail of an earlier frame behind.
    target->clear();
    EXPECT_EQ(target->keypoint_block.nail_count, 0);
    EXPECT_EQ(target->keypoint_block.nail_classes[0], 0);
    EXPECT_EQ(target->mask_height, 0);
    EXPECT_EQ(target->mask[0], 0);
}

TEST_F(DetectionFixture, NailKeyPointParameterIsOnlyEverSwitchedOn) {
    Zask::testing::ScopedScriptedType algorithm(Zask::NAIL, Zask::testing::AlgorithmScript());
    Zask::Graph* graph = manager->getDefaultGraph();
    Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(graph, "nail_0", Zask::NAIL);
    ASSERT_NE(node, nullptr);
    ZaskNailAdapter adapter;
    ZaskProcessInfo info;
    RequirementUpdateContext context{info, runtime, nullptr, false, 0};
    adapter.updateRequirement(node, context);
    EXPECT_FALSE(node->getIntParams().count("nail_need_keypoint"));
    ASSERT_TRUE(VQE::requirementOfKey("nailKeyPoint", info.zaskRequirement));
    adapter.updateRequirement(node, context);
    EXPECT_EQ(node->getIntParams().at("nail_need_keypoint"), 1);
    info.zaskRequirement = VqeRequirement();
    adapter.updateRequirement(node, context);
    EXPECT_EQ(node->getIntParams().at("nail_need_keypoint"), 1);
}

TEST_F(DetectionFixture, ObjectBoxesInDisplayPixelsAndTheEventOnlyWithObjects) {
    ZaskObjectDetectAdapter adapter;
    SharePtr<Zask::ObjectDetectBuffer> objects(new Zask::ObjectDetectBuffer());
    result.addResult(Zask::OBJECT_DETECT, objects.get());
    auto target = std::make_unique<algorithm_result_object_detect_st>();
    struct Row {
        const char* what;
        int objects;
        int32_t expectCount;
        size_t posted;
    };
    for (const Row row : {Row{"none: published, not posted", 0, 0, 0}, Row{"two", 2, 2, 1},
                          Row{"seven, five entries", 7, 5, 1}}) {
        SCOPED_TRACE(row.what);
        objects->objects.clear();
        for (int i = 0; i < row.objects; ++i) {
            SharePtr<Zask::ObjectDetectInfo> object(new Zask::ObjectDetectInfo());
            object->rect[0] = 0.25f;
            object->rect[1] = 0.5f;
            object->rect[2] = 0.5f;
            object->rect[3] = 0.25f;
            object->score = 0.5f;
            object->kind = i == row.objects - 1 ? 4 : 2;
            objects->objects.push_back(object);
        }
        bundle = VRC::CBundle();
        ASSERT_TRUE(convert(adapter, target.get()));
        EXPECT_EQ(bundle.GetHandle("object_detect"), target.get());
        EXPECT_EQ(target->object_count, row.expectCount);
        if (row.expectCount > 0) {
            const ObjectDetectEntry& entry = target->objects[row.expectCount - 1];
            EXPECT_EQ(entry.left, 180);
            EXPECT_EQ(entry.bottom, 320);
            EXPECT_EQ(entry.right, 540);
            EXPECT_EQ(entry.top, 640);
            EXPECT_FLOAT_EQ(entry.prob, 0.5f);
            EXPECT_EQ(target->object_type, row.objects <= 5 ? 4 : 2) << "the last converted object's kind";
        }
        drain();
        EXPECT_EQ(events.objects.size(), row.posted);
    }
}

TEST_F(DetectionFixture, ObjectTypeParameterAndItsDirtyRule) {
    Zask::testing::ScopedScriptedType algorithm(Zask::OBJECT_DETECT, Zask::testing::AlgorithmScript());
    Zask::Graph* graph = manager->getDefaultGraph();
    Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(graph, "object_detect_0", Zask::OBJECT_DETECT);
    ASSERT_NE(node, nullptr);
    ZaskObjectDetectAdapter adapter;
    struct Step {
        int objectType;  // -2: no requireparam; -1: requireparam without the key
        bool dirty;
        int64_t sent;  // -1: not set by this step
    };
    const Step steps[] = {
        {2, true, 2}, {2, false, 2}, {4, true, 4}, {-2, false, -1}, {4, true, 4}, {-1, true, -1}, {-1, false, -1},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        bundle = VRC::CBundle();
        if (step.objectType >= -1) {
            VRC::CBundle require;
            if (step.objectType >= 0) require.SetInt("object_type", step.objectType);
            bundle.SetBundle("requireparam", require);
        }
        EXPECT_EQ(adapter.checkParamDirty(process, runtime), step.dirty);
        graph->removeNode("object_detect_0");
        node = ZaskAdapterBase::getOrCreateNode(graph, "object_detect_0", Zask::OBJECT_DETECT);
        RequirementUpdateContext context{process, runtime, nullptr, false, 0};
        adapter.updateRequirement(node, context);
        const auto& ints = node->getIntParams();
        if (step.sent < 0) {
            EXPECT_FALSE(ints.count("object_detect_object_type"));
        } else {
            EXPECT_EQ(ints.at("object_detect_object_type"), step.sent);
        }
    }
}

TEST_F(DetectionFixture, SceneClassesRecordAndHostMessage) {
    calv_test::ScopedMessagePosts messages;
    ZaskSceneRecognitionAdapter adapter;
    SharePtr<Zask::SceneRecognitionBuffer> scenes(new Zask::SceneRecognitionBuffer());
    result.addResult(Zask::SCENE_RECOGNITION, scenes.get());
    std::string allScores;
    for (int j = 0; j < 22; ++j) {
        allScores += "(" + std::to_string(j) + ")" + (j % 2 ? "0.25" : "0.5") + " " +
                     (j == 3 || j == 7 ? "1" : "0") + " ";
    }
    struct Row {
        const char* what;
        int classes;
        std::vector<int> satisfied;
        std::string message;
    };
    const Row rows[] = {
        {"22 classes, 3 and 7 satisfied", 22, {3, 7}, "27 7 0 " + allScores},
        {"21 classes", 21, {3}, "27 21 -1 "},
        {"25 classes, 22 entries", 25, {24}, "27 21 -1 "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        scenes->classes.clear();
        for (int j = 0; j < row.classes; ++j) {
            SharePtr<Zask::SceneRecogInfo> info(new Zask::SceneRecogInfo());
            info->prob = j % 2 ? 0.25f : 0.5f;
            info->satisfied = std::find(row.satisfied.begin(), row.satisfied.end(), j) != row.satisfied.end();
            scenes->classes.push_back(info);
        }
        scenes->chosen = 7;
        messages.posts().clear();
        auto target = std::make_unique<algorithm_result_scene_recognition_st>();
        ASSERT_TRUE(convert(adapter, target.get()));
        EXPECT_EQ(bundle.GetHandle("SceneRecognition"), target.get());
        EXPECT_EQ(target->result_index, 7);
        EXPECT_EQ(target->classes[3].satisfied, row.satisfied.front() == 3);
        EXPECT_FLOAT_EQ(target->classes[20].prob, 0.5f);
        EXPECT_FLOAT_EQ(target->classes[21].prob, row.classes > 21 ? 0.25f : 0.0f);
        EXPECT_EQ(messages.posts(), std::vector<std::string>{row.message});
        drain();
        ASSERT_EQ(events.scenes.size(), 1u);
        EXPECT_EQ(events.scenes[0].result_index, 7);
    }
}

TEST_F(DetectionFixture, SceneNodeAsksForTheOldModelOnceLinked) {
    Zask::testing::ScopedScriptedType algorithm(Zask::SCENE_RECOGNITION, Zask::testing::AlgorithmScript());
    ZaskSceneRecognitionAdapter adapter;
    Zask::Graph* graph = manager->getDefaultGraph();
    graph->removeNode("blit_0");
    {
        calv_testing::EngineLogCapture log;
        Zask::GraphNode* node = adapter.getOrCreateNode(VqeRequirement(), graph);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(log.count("blitNode"), 1);
        EXPECT_FALSE(node->getIntParams().count("scene_recog_use_old"));
    }
    graph->removeNode("scene_recognition_0");
    ASSERT_NE(ZaskAdapterBase::getOrCreateNode(graph, "blit_0", Zask::TEXTURE_BLIT), nullptr);
    Zask::GraphNode* node = adapter.getOrCreateNode(VqeRequirement(), graph);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getIntParams().at("scene_recog_use_old"), 1);
}

TEST_F(DetectionFixture, TeethFacesMissingInfoAndCapacity) {
    ZaskTeethAdapter adapter;
    SharePtr<Zask::TeethBuffer> teeth(new Zask::TeethBuffer());
    result.addResult(Zask::TEETH, teeth.get());
    auto face = [](int id, int faceCount) {
        SharePtr<Zask::TeethInfo> info(new Zask::TeethInfo());
        info->faceId = id;
        info->faceCount = faceCount;
        info->imageWidth = 180;
        info->imageHeight = 320;
        for (int p = 0; p < 8; ++p) info->points.insert(info->points.end(), {0.1f * p, 0.05f * p});
        info->points.push_back(0.9f);  // half a pair is not a point
        return info;
    };
    auto target = std::make_unique<algorithm_result_teeth_st>();
    {
        SCOPED_TRACE("the second info is missing");
        teeth->faces = {face(1, 2), SharePtr<Zask::TeethInfo>()};
        calv_testing::EngineLogCapture log;
        EXPECT_FALSE(convert(adapter, target.get()));
        EXPECT_EQ(log.count("teethInfoInterface"), 1);
        EXPECT_EQ(bundle.GetHandle("teeth"), target.get());
        drain();
        EXPECT_TRUE(events.teeth.empty());
    }
    teeth->faces.clear();
    for (int i = 0; i < 12; ++i) teeth->faces.push_back(face(i + 1, 12));
    ASSERT_TRUE(convert(adapter, target.get()));
    EXPECT_EQ(target->face_count, 10) << "twelve faces, ten entries";
    EXPECT_EQ(target->teeth[9].face_id, 10);
    EXPECT_FLOAT_EQ(target->teeth[9].teeth_pts[7].x, 0.7f);
    EXPECT_FLOAT_EQ(target->teeth[9].teeth_pts[7].y, 0.35f);
    EXPECT_EQ(target->image_width, 180);
    drain();
    ASSERT_EQ(events.teeth.size(), 1u);
    EXPECT_EQ(events.teeth[0].teeth[9].face_id, 10);
}

TEST_F(DetectionFixture, TeethFloatReachesTheNodeOnlyForItsKey) {
    Zask::testing::ScopedScriptedType algorithm(Zask::TEETH, Zask::testing::AlgorithmScript());
    ZaskTeethAdapter adapter;
    EXPECT_EQ(adapter.getParamKey("teethParam"), "teeth_teeth_param");
    EXPECT_EQ(adapter.getParamKey("teeth_teeth_param"), "");
    Zask::Graph* graph = manager->getDefaultGraph();
    EXPECT_FALSE(adapter.setNodeFloatParam(graph, "teethParam", 0.5f)) << "no node yet";
    Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(graph, "teeth_0", Zask::TEETH);
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(adapter.setNodeFloatParam(graph, "otherParam", 0.25f));
    EXPECT_FALSE(node->getFloatParams().count("teeth_teeth_param"));
    EXPECT_TRUE(adapter.setNodeFloatParam(graph, "teethParam", 0.5f));
    EXPECT_FLOAT_EQ(node->getFloatParams().at("teeth_teeth_param"), 0.5f);
}

TEST(DetectionRecords, ClearKeepsOrZeroesTheHeaderAsEachRecordSays) {
    auto mugRecord = std::make_unique<algorithm_result_mug_st>();
    mugRecord->header[1] = 5;
    mugRecord->mug_count = 3;
    mugRecord->mug_points[9][3].y = 1.0f;
    std::unique_ptr<algorithm_result_mug_st> mugCopy(mugRecord->clone());
    mugRecord->clear();
    EXPECT_EQ(mugRecord->header[1], 5u);
    EXPECT_EQ(mugRecord->mug_count, 0);
    EXPECT_FLOAT_EQ(mugRecord->mug_points[9][3].y, 0.0f);
    EXPECT_FLOAT_EQ(mugCopy->mug_points[9][3].y, 1.0f);

    auto teethRecord = std::make_unique<algorithm_result_teeth_st>();
    teethRecord->header[0] = 2;
    teethRecord->face_count = 4;
    teethRecord->clear();
    EXPECT_EQ(teethRecord->header[0], 0u);
    EXPECT_EQ(teethRecord->face_count, 0);

    auto objectRecord = std::make_unique<algorithm_result_object_detect_st>();
    objectRecord->header[0] = 2;
    objectRecord->objects[4].top = 9;
    objectRecord->clear();
    EXPECT_EQ(objectRecord->header[0], 2u);
    EXPECT_EQ(objectRecord->objects[4].top, 0);
    EXPECT_STREQ(objectRecord->getClassName(), "algorithm_result_object_detect_st");
}

// Through the manager: the mug requirement builds its node behind the blit
// and the registered adapter publishes what a scripted node wrote.
TEST(DetectionFrame, RequirementKeysBuildTheNodesAndPublishTheRecords) {
    registerZaskMugAdapter();
    Zask::testing::AlgorithmScript mugScript;
    mugScript.inputs = {{0, Zask::RESULT_BLIT_IMAGE}};
    mugScript.outputs = {{0, Zask::RESULT_MUG}};
    mugScript.writer = [](Zask::testing::ScriptedAlgorithm&, Zask::ZaskAlgorithmNodeContext&, Zask::ZaskBuffer& buffer,
                          uint32_t) {
        auto& mugs = dynamic_cast<Zask::MugBuffer&>(buffer);
        mugs.mugs = {mug(3, 0.2f, 0.3f, 0.4f, 0.1f)};
    };
    Zask::testing::ScopedScriptedType mugAlgorithm(Zask::MUG, mugScript);
    calv_test::KeyFrame run;
    ASSERT_NO_FATAL_FAILURE(run.process("mug"));
    ASSERT_NE(run.manager->getDefaultGraph()->getNode("mug_0"), nullptr);
    auto* record = static_cast<algorithm_result_mug_st*>(run.bundle.GetHandle("mug"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mug_count, 1);
    EXPECT_EQ(record->mug_ids[0], 3);
}
