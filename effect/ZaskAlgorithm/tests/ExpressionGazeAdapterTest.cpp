// The expression, gaze and face-fitting adapters: their nodes and node
// parameters, records, the app message and the notifications, from scripted
// face-family results.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceAttr/FaceAttributeBuffer.h"
#include "algorithm_graph/Algorithm/FaceFitting/FaceFittingBuffer.h"
#include "algorithm_graph/Algorithm/GazeEstimation/GazeEstimationBuffer.h"
#include "algorithm_graph/Base/AlgorithmService.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/ZaskAlgorithm/AlgorithmResourceFinder.h"
#include "effect/ZaskAlgorithm/ExpressionDetect/ZaskExpressionDetectAdapter.h"
#include "effect/ZaskAlgorithm/FaceFitting/ZaskFaceFittingAdapter.h"
#include "effect/ZaskAlgorithm/GazeEstimation/ZaskGazeEstimationAdapter.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/ZaskAlgorithm/tests/TempFolder.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/algorithm/AlgorithmResultExpression.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/message/MessageCenter.h"
#include "vision/api/FaceFittingApi.h"

using namespace VQE;
using LustrinEngine::SharePtr;

namespace {

struct Posts : VRC::MessageSender {
    std::vector<std::string>* log;
    explicit Posts(std::vector<std::string>* out) : log(out) {}
    bool postMsg(int id, long first, long second, const char* text) override {
        log->push_back(std::to_string(id) + " " + std::to_string(first) + " " + std::to_string(second) + " " +
                       (text ? text : ""));
        return true;
    }
};

struct Notes : VQS::IEventProducer {
    std::vector<VQS::FaceAttributeEvent> attributes;
    std::vector<VQS::FaceFeatureEvent> features;
    std::vector<VQS::FaceAgeEvent> ages;
    std::vector<algorithm_result_gaze_estimation_st> gazes;
    bool attribute(const VQS::NtfEvent<VQS::FaceAttributeEvent>* e) {
        attributes.push_back(e->m_data);
        return true;
    }
    bool feature(const VQS::NtfEvent<VQS::FaceFeatureEvent>* e) {
        features.push_back(e->m_data);
        return true;
    }
    bool age(const VQS::NtfEvent<VQS::FaceAgeEvent>* e) {
        ages.push_back(e->m_data);
        return true;
    }
    bool gaze(const VQS::NtfEvent<algorithm_result_gaze_estimation_st>* e) {
        gazes.push_back(e->m_data);
        return true;
    }
};

class FaceFamilyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        notes.InitEventSystem(effectManager.getEventSystem());
        notes.addConsumerFunc(&Notes::attribute);
        notes.addConsumerFunc(&Notes::feature);
        notes.addConsumerFunc(&Notes::age);
        notes.addConsumerFunc(&Notes::gaze);
        VRC::MessageCenter::setSender(new Posts(&posts));
        graph = manager->getDefaultGraph();
        blit = SharePtr<Zask::ZaskBlitImage>(new Zask::ZaskBlitImage());
        blit->setWidth(180);
        blit->setHeight(320);
        blit->setPixelFormat(Zask::LE_PIXEL_FORMAT_RGBA8);
        faces = SharePtr<Zask::FaceBuffer>(new Zask::FaceBuffer());
        attributes = SharePtr<Zask::FaceAttributeBuffer>(new Zask::FaceAttributeBuffer());
        gaze = SharePtr<Zask::GazeEstimationBuffer>(new Zask::GazeEstimationBuffer());
        result.addResult(Zask::TEXTURE_BLIT, blit.get());
        result.addResult(Zask::FACE, faces.get());
        result.addResult(Zask::EXPRESSION_DETECT, attributes.get());
        result.addResult(Zask::GAZE_ESTIMATION, gaze.get());
        texture.width = 720;
        texture.height = 1280;
        runtime.srcTexture = &texture;
        runtime.bundle = &bundle;
    }
    void TearDown() override { VRC::MessageCenter::setSender(new VRC::MessageSender()); }

    void addFace(float x, float y, float w, float h, int id, float age, float boy, float happy) {
        SharePtr<Zask::Face106> face(new Zask::Face106());
        face->rect[0] = x;
        face->rect[1] = y;
        face->rect[2] = w;
        face->rect[3] = h;
        face->ID = id;
        faces->faces.push_back(face);
        SharePtr<Zask::FaceAttribute> attribute(new Zask::FaceAttribute());
        attribute->age = age;
        attribute->boyProb = boy;
        attribute->happyScore = happy;
        attribute->exp_type = 3;
        attribute->exp_probs = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
        attribute->extra0 = 17.0f;
        attribute->extra1 = 18.0f;
        attributes->attributes.push_back(attribute);
    }

    bool convert(ZaskAdapterBase& adapter, algorithm_internal_result_st* target) {
        target->clear();
        ConversionContext context{process, runtime, graph, target, nullptr, &result, &effectManager};
        return adapter.zask2OldAlgorithmResult(context);
    }

    EffectManager effectManager;
    Notes notes;
    std::vector<std::string> posts;
    std::unique_ptr<AlgorithmManager> manager = calv_test::makeManager();
    Zask::Graph* graph = nullptr;
    SharePtr<Zask::ZaskBlitImage> blit;
    SharePtr<Zask::FaceBuffer> faces;
    SharePtr<Zask::FaceAttributeBuffer> attributes;
    SharePtr<Zask::GazeEstimationBuffer> gaze;
    calv_testing::OwnedAlgorithmResult resultOwner;
    LustrinEngine::LEAlgorithmResult& result = *resultOwner;
    VRC::CBundle bundle;
    vqe_src_texture_st texture;
    ZaskRuntimeInfo runtime;
    ZaskProcessInfo process;
};

}  // namespace

TEST_F(FaceFamilyFixture, ExpressionRecordMessageAndNotifications) {
    ZaskExpressionDetectAdapter adapter;
    std::unique_ptr<vqe_face_expression_st> target(static_cast<vqe_face_expression_st*>(adapter.makeOldResult()));

    // No face: the empty summary with -1.
    ASSERT_TRUE(convert(adapter, target.get()));
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0], "29 5 -1 { \"face_count\": 0, \"base_infos\":[ ] }");

    addFace(0.25f, 0.125f, 0.25f, 0.25f, 100, 31.0f, 0.82f, 0.5f);
    posts.clear();
    ASSERT_TRUE(convert(adapter, target.get()));
    EXPECT_EQ(posts.at(0), "29 5 0 { \"face_count\": 1, \"base_infos\":[ { \"left\": 0.25,\"right\": 0.5,\"top\": "
                           "0.125,\"bottom\": 0.375, \"age\": 31,\"boy_prob\": 0.82 }] }");

    addFace(0.5f, 0.5f, 0.125f, 0.125f, 101, 20.5f, 0.1f, 0.75f);
    effectManager.getEventSystem()->processNtf(10000);
    posts.clear();
    notes.attributes.clear();
    notes.features.clear();
    notes.ages.clear();
    ASSERT_TRUE(convert(adapter, target.get()));
    EXPECT_EQ(bundle.GetHandle("expression_detect"), target.get());
    EXPECT_EQ(posts.at(0), "29 5 0 { \"face_count\": 2, \"base_infos\":[ { \"left\": 0.25,\"right\": 0.5,\"top\": "
                           "0.125,\"bottom\": 0.375, \"age\": 31,\"boy_prob\": 0.82 }, { \"left\": 0.5,\"right\": "
                           "0.625,\"top\": 0.5,\"bottom\": 0.625, \"age\": 20.5,\"boy_prob\": 0.1 }] }");
    ASSERT_EQ(target->face_count, 2);
    const vqe_face_expression_entry_st& second = target->faces[1];
    EXPECT_FLOAT_EQ(second.age, 20.5f);
    EXPECT_EQ(second.exp_type, 3);
    EXPECT_FLOAT_EQ(second.exp_probs[6], 0.7f) << "seven probabilities only";
    EXPECT_FLOAT_EQ(second.reserved[5], 17.0f);
    EXPECT_FLOAT_EQ(second.reserved[6], 18.0f);
    EXPECT_FLOAT_EQ(second.reserved[7], 0.0f);

    effectManager.getEventSystem()->processNtf(10000);
    ASSERT_EQ(notes.attributes.size(), 1u);
    EXPECT_EQ(notes.attributes[0].faceCount, 2);
    EXPECT_FLOAT_EQ(notes.attributes[0].faces[1].happyScore, 0.75f);
    EXPECT_FLOAT_EQ(notes.attributes[0].faces[1].reserved[5], 17.0f);
    ASSERT_EQ(notes.features.size(), 2u);
    EXPECT_EQ(notes.features[1].faceId, 101);
    EXPECT_FLOAT_EQ(notes.features[1].smileScore, 0.75f);
    ASSERT_EQ(notes.ages.size(), 2u);
    EXPECT_EQ(notes.ages[1].faceCount, 2);
    EXPECT_FLOAT_EQ(notes.ages[1].age, 20.5f);
}

TEST_F(FaceFamilyFixture, ExpressionAbilityFromFlagsAndConfiguration) {
    calv_test::TempFolder effect("expression");
    const std::string config = effect.write("expression.json", "{\"ExtAlgorithmConfig\": 8}");
    const std::string forcedOff = effect.write("off.json", "{\"ForceDetect\": false}");
    manager->getResourceFinder()->setEffectRoots({effect.path()});
    ZaskAlgorithmAdapterManager adapters(manager.get());
    ZaskExpressionDetectAdapter adapter;
    adapter.setAdapterManager(&adapters);
    Zask::GraphNode* node =
        ZaskAdapterBase::getOrCreateNode(graph, DEFAUT_EXPRESSION_NODE_NAME, Zask::EXPRESSION_DETECT);
    ASSERT_NE(node, nullptr);

    struct Row {
        const char* what;
        uint64_t flags;
        std::string path;  // empty: no configuration
        int64_t ability;
        int64_t force;  // -1: not set
    };
    const uint64_t expression = (1ull << 38) | (1ull << 40);
    const Row rows[] = {
        {"expression alone", expression, "", 0x14, -1},
        {"age, gender and expression", expression | (1ull << 36) | (1ull << 37), "", 0x17, -1},
        {"configuration adds its bits and forces", expression, config, 0x1C, 1},
        {"configuration turns forcing off", expression, forcedOff, 0x14, 0},
        {"a path outside the effect is not read", expression, "/etc/hostname", 0x14, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        graph->removeNode(DEFAUT_EXPRESSION_NODE_NAME);
        node = ZaskAdapterBase::getOrCreateNode(graph, DEFAUT_EXPRESSION_NODE_NAME, Zask::EXPRESSION_DETECT);
        bundle = VRC::CBundle();
        if (!row.path.empty()) {
            VRC::CBundle paths;
            paths.SetString("expressionDetect", row.path);
            bundle.SetBundle("algorithm_param_config_path", paths);
        }
        process.zaskRequirement.algorithmParam = row.flags;
        RequirementUpdateContext context{process, runtime, nullptr, false, 0};
        adapter.updateRequirement(node, context);
        const auto& ints = node->getIntParams();
        EXPECT_EQ(ints.at("face_attr_detect_ability"), row.ability);
        EXPECT_EQ(ints.count("face_attr_force_detect") ? ints.at("face_attr_force_detect") : -1, row.force);
        EXPECT_FLOAT_EQ(node->getFloatParams().at("face_attr_m_threhold"), 0.6f);
        EXPECT_FLOAT_EQ(node->getFloatParams().at("face_attr_f_threhold"), 0.4f);
    }
}

TEST_F(FaceFamilyFixture, GazeParametersRecordAndNotification) {
    ZaskGazeEstimationAdapter adapter;
    Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(graph, "gazeestimation_0", Zask::GAZE_ESTIMATION);
    RequirementUpdateContext context{process, runtime, nullptr, false, 0};
    adapter.updateRequirement(node, context);
    EXPECT_TRUE(node->getFloatParams().empty()) << "no gaze flag, no gaze parameter";
    process.zaskRequirement.enableRequiremnetBit(20);
    adapter.updateRequirement(node, context);
    EXPECT_FLOAT_EQ(node->getFloatParams().at("gaze_estimation_edge_mode"), 2.0f);
    EXPECT_FLOAT_EQ(node->getFloatParams().at("gaze_estimation_camera_fov"), 60.0f);

    SharePtr<Zask::GazeEstimationInfo> info(new Zask::GazeEstimationInfo());
    info->face_id = -2;  // an unsigned id
    info->valid = true;
    info->mid_gaze[2] = 0.5f;
    info->reye_gaze2d[1] = 0.25f;
    gaze->infos.push_back(info);
    std::unique_ptr<algorithm_result_gaze_estimation_st> target(
        static_cast<algorithm_result_gaze_estimation_st*>(adapter.makeOldResult()));
    ASSERT_TRUE(convert(adapter, target.get()));
    EXPECT_EQ(bundle.GetHandle("gazeestimation"), target.get());
    ASSERT_EQ(target->face_count, 1);
    EXPECT_EQ(target->width, 180);
    EXPECT_EQ(target->faces[0].face_id, 4294967294LL);
    EXPECT_TRUE(target->faces[0].valid);
    EXPECT_FLOAT_EQ(target->faces[0].mid_gaze[2], 0.5f);
    EXPECT_FLOAT_EQ(target->faces[0].reye_gaze2d[1], 0.25f);
    effectManager.getEventSystem()->processNtf(10000);
    ASSERT_EQ(notes.gazes.size(), 1u);
    EXPECT_FLOAT_EQ(notes.gazes[0].faces[0].mid_gaze[2], 0.5f);

    result.clearResults();
    EXPECT_FALSE(convert(adapter, target.get())) << "no blit image";
}

TEST_F(FaceFamilyFixture, FaceFittingNodeFollowsTheRequestedModel) {
    ZaskFaceFittingAdapter adapter;
    auto request = [](uint64_t flags) {
        VqeRequirement requirement;
        requirement.algorithmParam = flags;
        return requirement;
    };
    auto update = [&](Zask::GraphNode* node, uint64_t flags) {
        process.zaskRequirement.algorithmParam = flags;
        RequirementUpdateContext context{process, runtime, nullptr, false, 0};
        adapter.updateRequirement(node, context);
    };
    ASSERT_NE(ZaskAdapterBase::getOrCreateNode(graph, DEFAUT_BLIT_NODE_NAME, Zask::TEXTURE_BLIT), nullptr);
    ASSERT_NE(ZaskAdapterBase::getOrCreateNode(graph, DEFAUT_FACE_NODE_NAME, Zask::FACE), nullptr);
    // The 1220-point model with perspective.
    Zask::GraphNode* node = adapter.getOrCreateNode(request(1ull << 3), graph);
    ASSERT_NE(node, nullptr);
    update(node, 1ull << 3);
    EXPECT_EQ(node->getIntParams().at("ff_modeltype"), 1);
    EXPECT_EQ(node->getIntParams().at("ff_solver_camera_type"), 1);
    EXPECT_EQ(node->getInputNodes().size(), 2u) << "blit and face";
    EXPECT_EQ(adapter.getOrCreateNode(request(1ull << 2), graph), node) << "same model: the node stays";

    // Now only the 845-point model: the node is made anew and gets the solver values.
    Zask::GraphNode* rebuilt = adapter.getOrCreateNode(request(1ull << 1), graph);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_TRUE(rebuilt->getIntParams().empty()) << "a fresh node";
    update(rebuilt, 1ull << 1);
    EXPECT_EQ(rebuilt->getIntParams().at("ff_modeltype"), 0);
    EXPECT_EQ(rebuilt->getIntParams().at("ff_solver_camera_type"), 0);
    EXPECT_FLOAT_EQ(rebuilt->getFloatParams().at("ff_solver_lambda"), 10000.0f);
    EXPECT_FLOAT_EQ(rebuilt->getFloatParams().at("ff_solver_smooth"), 0.795f);

    // Without its intermediate buffer the conversion fails with its assertion.
    SharePtr<Zask::FaceFittingBuffer> meshes(new Zask::FaceFittingBuffer());
    result.addResult(Zask::FACE_FITTING, meshes.get());
    std::unique_ptr<algorithm_result_face_mesh_st> target(
        static_cast<algorithm_result_face_mesh_st*>(adapter.makeOldResult()));
    calv_testing::EngineLogCapture log;
    EXPECT_FALSE(convert(adapter, target.get()));
    EXPECT_EQ(log.count("facefittingMidResult"), 1);
}

// The graph's face-fitting record carries the mesh topology's counts field by
// field, by name, as the 3D mesh task fills them.
TEST_F(FaceFamilyFixture, FaceFittingRecordCountsTheMeshVerticesByName) {
    vision::FaceFittingResult fitted{};
    fitted.face_count = 1;
    fitted.config.num_vertex = 1220;
    fitted.config.num_flist = 2300;
    fitted.config.num_landmark_triangle = 170;
    fitted.config.mum_landmark = 240;
    fitted.config.num_param = 57;
    Zask::testing::AlgorithmScript script;
    script.outputs = {{0, Zask::RESULT_FACE_FITTING}};
    script.work = [&fitted](Zask::testing::ScriptedAlgorithm&, Zask::ZaskAlgorithmNodeContext& c) {
        auto* mid = dynamic_cast<Zask::FaceFittingMidBuffer*>(
            c.container->getOrCreateMidBuffer(c.nodeId, Zask::RESULT_FACE_FITTING, 0));
        if (mid) mid->result = &fitted;
    };
    Zask::testing::ScopedScriptedType fitting(Zask::FACE_FITTING, script);
    Zask::AlgorithmService::InitConfig config;
    config.frameCount = 1;
    config.applicationName = "fitting-record";
    auto service = Zask::AlgorithmService::createService(config);
    Zask::GraphCreateInfo info;
    info.name = "fitting";
    Zask::GraphNodeCreateInfo node;
    node.name = DEFAUT_FACE_FITTING_NODE_NAME;
    node.type = Zask::FACE_FITTING;
    info.nodes = {node};
    info.subGraphs = {{"main", true, {node.name}}};
    SharePtr<Zask::Graph> fittingGraph = Zask::Graph::createGraph(info);
    service->addGraph(fittingGraph);
    service->refresh();
    Zask::AlgorithmService::PrepareContext prepare;
    ASSERT_TRUE(service->prepare(prepare));
    Zask::ExecuteContext execute;
    execute.subGraphName = "main";
    service->execute(execute);
    const Zask::AlgorithmMidResult* mid = service->getMidResult(0, 0);
    ASSERT_NE(mid, nullptr);

    SharePtr<Zask::FaceFittingBuffer> meshes(new Zask::FaceFittingBuffer());
    result.addResult(Zask::FACE_FITTING, meshes.get());
    ZaskFaceFittingAdapter adapter;
    std::unique_ptr<algorithm_result_face_mesh_st> target(
        static_cast<algorithm_result_face_mesh_st*>(adapter.makeOldResult()));
    ConversionContext context{process, runtime, fittingGraph.get(), target.get(), mid, &result, &effectManager};
    ASSERT_TRUE(adapter.zask2OldAlgorithmResult(context));
    ASSERT_NE(target->face_mesh_cfg, nullptr);
    EXPECT_EQ(target->face_mesh_cfg->num_vertex, 1220);
    EXPECT_EQ(target->face_mesh_cfg->mum_landmark, 240);
    EXPECT_EQ(target->face_mesh_cfg->num_flist, 2300);
    EXPECT_EQ(target->face_mesh_cfg->num_param, 57);
    EXPECT_EQ(target->face_mesh_info_count, 1);
}
