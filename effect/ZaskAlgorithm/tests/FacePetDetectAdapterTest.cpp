// The pet-face adapter: node parameters from the requirement and the extra
// parameters, the model-list dirty rule, and the conversion into display
// pixels with the roll offset of the rotated blit, its bound and its event.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/FacePetDetect/FacePetDetectBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "effect/ZaskAlgorithm/FacePetDetect/ZaskFacePetDetectAdapter.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/tests/AdapterTestSupport.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RequirementKeys.h"
#include "effect/effect_framework/algorithm/AlgorithmResultPetFace.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/core/CBundle.h"

using namespace VQE;
using LustrinEngine::SharePtr;

namespace {

constexpr float kPi = 3.14159265358979f;

using PetEvents = calv_test::RecordEvents<algorithm_result_pet_face_st>;

SharePtr<Zask::FacePetInfo> pet(int id) {
    SharePtr<Zask::FacePetInfo> info(new Zask::FacePetInfo());
    info->face_pet_type = 2;
    info->Id = id;
    info->score = 0.875f;
    info->action = 4;
    info->rect[0] = 0.25f;
    info->rect[1] = 0.75f;
    info->rect[2] = 0.5f;
    info->rect[3] = 0.25f;
    for (int k = 0; k < 90; ++k) info->points_array.push_back({0.1f + 0.001f * k, 0.25f});
    info->yaw = kPi / 6;
    info->pitch = -kPi / 4;
    info->roll = kPi / 2;
    return info;
}

class PetAdapterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        events.InitEventSystem(effectManager.getEventSystem());
        ASSERT_TRUE(events.addConsumerFunc(&PetEvents::handle));
        graph = manager->getDefaultGraph();
        blit = calv_test::makeBlit(360, 640);
        pets = SharePtr<Zask::FacePetDetectBuffer>(new Zask::FacePetDetectBuffer());
        result.addResult(Zask::TEXTURE_BLIT, blit.get());
        result.addResult(Zask::FACE_PET_DETECT, pets.get());
        calv_test::useFrame(runtime, texture, bundle);
    }

    bool convert(algorithm_internal_result_st* into) {
        ConversionContext context{process, runtime, graph, into, nullptr, &result, &effectManager};
        return adapter.zask2OldAlgorithmResult(context);
    }

    std::vector<algorithm_result_pet_face_st> drain() { return calv_test::drainEvents(effectManager, events); }

    EffectManager effectManager;
    PetEvents events;
    std::unique_ptr<AlgorithmManager> manager = calv_test::makeManager();
    Zask::Graph* graph = nullptr;
    SharePtr<Zask::ZaskBlitImage> blit;
    SharePtr<Zask::FacePetDetectBuffer> pets;
    calv_testing::OwnedAlgorithmResult resultOwner;
    LustrinEngine::LEAlgorithmResult& result = *resultOwner;
    VRC::CBundle bundle;
    vqe_src_texture_st texture;
    ZaskRuntimeInfo runtime;
    ZaskProcessInfo process;
    ZaskFacePetDetectAdapter adapter;
    algorithm_result_pet_face_st target;
};

}  // namespace

TEST_F(PetAdapterFixture, NodeParametersFromRequirementExtraParametersAndModelList) {
    Zask::testing::ScopedScriptedType petAlgorithm(Zask::FACE_PET_DETECT, Zask::testing::AlgorithmScript());
    Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(graph, "face_pet_detect_0", Zask::FACE_PET_DETECT);
    ASSERT_NE(node, nullptr);
    struct Row {
        const char* what;
        std::vector<const char*> keys;
        bool imageMode;
        bool listPresent;
        std::vector<std::string> models;
        int64_t configType;
        const char* modelKey;
    };
    const Row rows[] = {
        {"dog faces", {"petFaceDetect"}, false, false, {}, 2, "petfacemodel/zv_petface_v5.0.model"},
        {"cat faces", {"petCatFaceDetect"}, true, false, {}, 1, "petfacemodel/zv_petface_v5.0.model"},
        {"all faces alone", {"petAllFaceDetect"}, false, false, {}, 3, "petfacemodel/zv_petface_v5.0.model"},
        {"cat and dog keys", {"petCatFaceDetect", "petFaceDetect"}, false, false, {}, 3,
         "petfacemodel/zv_petface_v5.0.model"},
        {"assigned list", {"petFaceDetect"}, true, true, {"a.model", "b.model"}, 2, "a.model"},
        {"empty assigned list", {"petFaceDetect"}, false, true, {}, 2, "petfacemodel/zv_petface_v5.0.model"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        process = ZaskProcessInfo();
        for (const char* key : row.keys) ASSERT_TRUE(requirementOfKey(key, process.zaskRequirement));
        process.extParam.petFaceDetectExtParam.useImageMode = row.imageMode;
        bundle = VRC::CBundle();
        if (row.listPresent) {
            VRC::CBundle models;
            models.SetStringArray("petFaceDetect", row.models);
            bundle.SetBundle("assigned_models_config", models);
        }
        RequirementUpdateContext context{process, runtime, nullptr, false, 0};
        adapter.updateRequirement(node, context);
        EXPECT_EQ(node->getIntParams().at("face_pet_detect_use_imagemode"), row.imageMode ? 1 : 0);
        EXPECT_EQ(node->getIntParams().at("face_pet_detect_config_type"), row.configType);
        EXPECT_EQ(node->getStringParams().at("face_pet_detect_model_key"), row.modelKey);
    }
}

TEST_F(PetAdapterFixture, ModelListReportsEachChangeOnce) {
    struct Step {
        const char* what;
        bool configPresent;
        bool arrayPresent;
        std::vector<std::string> models;
        bool dirty;
    };
    const Step steps[] = {
        {"no configuration", false, false, {}, false},
        {"empty list equals the empty start", true, true, {}, false},
        {"a new list", true, true, {"a.model"}, true},
        {"the same list again", true, true, {"a.model"}, false},
        {"configuration without the pet list", true, false, {}, false},
        {"a longer list", true, true, {"a.model", "b.model"}, true},
        {"the order matters", true, true, {"b.model", "a.model"}, true},
        {"configuration gone: the list is forgotten", false, false, {}, false},
        {"the earlier list is new again", true, true, {"b.model", "a.model"}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        bundle = VRC::CBundle();
        if (step.configPresent) {
            VRC::CBundle config;
            if (step.arrayPresent) config.SetStringArray("petFaceDetect", step.models);
            bundle.SetBundle("assigned_models_config", config);
        }
        EXPECT_EQ(adapter.checkParamDirty(process, runtime), step.dirty);
    }
}

TEST_F(PetAdapterFixture, ImageModeDecidesWhetherParametersAreTheSame) {
    VqeAlgorithmArrayExtParam a, b;
    EXPECT_TRUE(adapter.isSameParams(a, b));
    b.petFaceDetectExtParam.useImageMode = true;
    EXPECT_FALSE(adapter.isSameParams(a, b));
    a.mattingExtParam.useLargeModel = true;  // other algorithms' parameters do not count
    a.petFaceDetectExtParam.useImageMode = true;
    EXPECT_TRUE(adapter.isSameParams(a, b));
}

TEST_F(PetAdapterFixture, PetInDisplayPixelsWithRollOffsetOfTheBlitRotation) {
    struct Row {
        Zask::LERotateMode mode;
        float roll;
    };
    for (const Row row : {Row{Zask::LE_ROTATE_0, 90.0f}, Row{Zask::LE_ROTATE_90, 90.0f - 270.0f},
                          Row{Zask::LE_ROTATE_180, 90.0f - 180.0f}, Row{Zask::LE_ROTATE_270, 0.0f}}) {
        SCOPED_TRACE(static_cast<int>(row.mode));
        blit->setRotateMode(row.mode);
        pets->pets = {pet(7)};
        target.clear();
        ASSERT_TRUE(convert(&target));
        ASSERT_EQ(target.face_count, 1);
        const AIFacePetInfo& face = target.faces[0];
        EXPECT_EQ(face.face_pet_type, 2);
        EXPECT_EQ(face.id, 7);
        EXPECT_EQ(face.action, 4);
        EXPECT_FLOAT_EQ(face.score, 0.875f);
        // 720 x 1280: left 0.25 * 720, bottom 1280 - 0.75 * 1280, right 0.5 * 720 + left, top bottom - 0.25 * 1280.
        EXPECT_EQ(face.rect.left, 180);
        EXPECT_EQ(face.rect.bottom, 320);
        EXPECT_EQ(face.rect.right, 540);
        EXPECT_EQ(face.rect.top, 0);
        // Points are truncated to whole pixels, y measured from the top.
        EXPECT_FLOAT_EQ(face.points_array[0].x, 72.0f);     // 0.1 * 720
        EXPECT_FLOAT_EQ(face.points_array[89].x, 136.0f);   // 0.189 * 720 = 136.08
        EXPECT_FLOAT_EQ(face.points_array[89].y, 960.0f);   // 0.75 * 1280
        EXPECT_NEAR(face.yaw, 30.0f, 1e-3f);
        EXPECT_NEAR(face.pitch, -45.0f, 1e-3f);
        EXPECT_NEAR(face.roll, row.roll, 1e-3f);
        EXPECT_EQ(bundle.GetHandle("petfacedetect"), &target);
        const auto seen = drain();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].faces[0].rect.right, 540);
        EXPECT_NEAR(seen[0].faces[0].roll, row.roll, 1e-3f);
    }
}

TEST_F(PetAdapterFixture, PetCountIsBoundedByTheRecordAndShortPointListsLeaveZeros) {
    struct Row {
        size_t delivered;
        int32_t expected;
    };
    for (const Row row : {Row{0, 0}, Row{3, 3}, Row{10, 10}, Row{14, 10}}) {
        SCOPED_TRACE(row.delivered);
        pets->pets.clear();
        for (size_t i = 0; i < row.delivered; ++i) pets->pets.push_back(pet(static_cast<int>(i)));
        // A pet whose node record carries fewer than 90 points.
        if (row.delivered > 0) pets->pets[0]->points_array.resize(5);
        target.clear();
        ASSERT_TRUE(convert(&target));
        ASSERT_EQ(target.face_count, row.expected);
        if (row.expected > 0) {
            EXPECT_EQ(target.faces[row.expected - 1].id, row.expected - 1);
            EXPECT_FLOAT_EQ(target.faces[0].points_array[4].x, 74.0f);  // 0.104 * 720 = 74.88
            EXPECT_FLOAT_EQ(target.faces[0].points_array[5].x, 0.0f);
            EXPECT_FLOAT_EQ(target.faces[0].points_array[89].y, 0.0f);
        }
        const auto seen = drain();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].face_count, row.expected);
    }
}

TEST_F(PetAdapterFixture, MissingInputsFailWithoutPublishing) {
    pets->pets = {pet(1)};
    {
        SCOPED_TRACE("no blit image");
        result.clearResults();
        result.addResult(Zask::FACE_PET_DETECT, pets.get());
        calv_testing::EngineLogCapture log;
        EXPECT_FALSE(convert(&target));
        EXPECT_EQ(log.count("blitBuffer"), 1);
    }
    {
        SCOPED_TRACE("target of another kind");
        result.addResult(Zask::TEXTURE_BLIT, blit.get());
        algorithm_result_pet_face_st* none = nullptr;
        calv_testing::EngineLogCapture log;
        EXPECT_FALSE(convert(none));
        EXPECT_EQ(log.count("facePetDetectResult"), 1);
    }
    EXPECT_FALSE(bundle.ContainsKey("petfacedetect"));
    EXPECT_TRUE(drain().empty());
}

TEST(PetFaceRecord, ClearZeroesTheFacesAndKeepsTheHeaderCloneCopiesAll) {
    algorithm_result_pet_face_st record;
    record.header[0] = 3;
    record.face_count = 2;
    record.faces[1].points_array[89].y = 12.0f;
    record.faces[1].roll = -270.0f;
    std::unique_ptr<algorithm_result_pet_face_st> copy(record.clone());
    record.clear();
    EXPECT_EQ(record.face_count, 0);
    EXPECT_FLOAT_EQ(record.faces[1].points_array[89].y, 0.0f);
    EXPECT_FLOAT_EQ(record.faces[1].roll, 0.0f);
    EXPECT_EQ(record.header[0], 3u);
    EXPECT_EQ(copy->face_count, 2);
    EXPECT_FLOAT_EQ(copy->faces[1].points_array[89].y, 12.0f);
    EXPECT_STREQ(copy->getClassName(), "algorithm_result_pet_face_st");
}

// Through the manager: the pet-face requirement bit builds the node, a
// scripted node writes a pet and the registered adapter publishes it.
TEST(PetAdapterFrame, RequirementBitBuildsTheNodeAndPublishesTheRecord) {
    registerZaskFacePetDetectAdapter();
    Zask::testing::AlgorithmScript script;
    script.inputs = {{0, Zask::RESULT_BLIT_IMAGE}};
    script.outputs = {{0, Zask::RESULT_FACE_PET_DETECT}};
    script.writer = [](Zask::testing::ScriptedAlgorithm&, Zask::ZaskAlgorithmNodeContext&, Zask::ZaskBuffer& buffer,
                       uint32_t) {
        auto& out = dynamic_cast<Zask::FacePetDetectBuffer&>(buffer);
        out.pets = {pet(5)};
    };
    Zask::testing::ScopedScriptedType petAlgorithm(Zask::FACE_PET_DETECT, script);
    calv_test::KeyFrame run;
    ASSERT_NO_FATAL_FAILURE(run.process("petAllFaceDetect"));
    auto& manager = run.manager;
    VRC::CBundle& bundle = run.bundle;
    Zask::GraphNode* node = manager->getDefaultGraph()->getNode("face_pet_detect_0");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getIntParams().at("face_pet_detect_config_type"), 3);
    auto* record = static_cast<algorithm_result_pet_face_st*>(bundle.GetHandle("petfacedetect"));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->face_count, 1);
    EXPECT_EQ(record->faces[0].id, 5);
}
