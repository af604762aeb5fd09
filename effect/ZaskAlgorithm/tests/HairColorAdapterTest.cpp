// The hair adapter: node parameters from the two requirements, the extra
// parameters and the model list, the runtime key table, and the hair record
// with its mask bound and its second box.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/HairColor/HairColorBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "effect/ZaskAlgorithm/HairColor/ZaskHairColorAdapter.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/tests/AdapterTestSupport.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RequirementKeys.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHairColor.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/core/CBundle.h"

using namespace VQE;
using LustrinEngine::SharePtr;

namespace {

SharePtr<Zask::HairResult> hairResult(int32_t width, int32_t height, float alphac) {
    SharePtr<Zask::HairResult> hair(new Zask::HairResult());
    hair->rect[0] = 0.25f;
    hair->rect[1] = 0.125f;
    hair->rect[2] = 0.5f;
    hair->rect[3] = 0.375f;
    hair->reflection = 0.625f;
    hair->rotateType = 3;
    hair->width = width;
    hair->height = height;
    hair->mask_data.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 200);
    hair->mAlphal = 0.1f;
    hair->mAlphac = alphac;
    hair->mAlphas = 0.3f;
    hair->new_rect[0] = 0.5f;
    hair->new_rect[1] = 0.25f;
    hair->new_rect[2] = 0.125f;
    hair->new_rect[3] = 0.5f;
    return hair;
}

class HairAdapterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        graph = manager->getDefaultGraph();
        hair = SharePtr<Zask::HairColorBuffer>(new Zask::HairColorBuffer());
        result.addResult(Zask::HAIR, hair.get());
        calv_test::useFrame(runtime, texture, bundle);
    }

    bool convert() {
        ConversionContext context{process, runtime, graph, &target, nullptr, &result, &effectManager};
        return adapter.zask2OldAlgorithmResult(context);
    }

    EffectManager effectManager;
    std::unique_ptr<AlgorithmManager> manager = calv_test::makeManager();
    Zask::Graph* graph = nullptr;
    SharePtr<Zask::HairColorBuffer> hair;
    calv_testing::OwnedAlgorithmResult resultOwner;
    LustrinEngine::LEAlgorithmResult& result = *resultOwner;
    VRC::CBundle bundle;
    vqe_src_texture_st texture;
    ZaskRuntimeInfo runtime;
    ZaskProcessInfo process;
    ZaskHairColorAdapter adapter;
    algorithm_result_hair_color_st target;
};

}  // namespace

TEST_F(HairAdapterFixture, NodeParametersFromRequirementsExtraParametersAndModelList) {
    Zask::testing::ScopedScriptedType hairAlgorithm(Zask::HAIR, Zask::testing::AlgorithmScript());
    constexpr int64_t kUnset = -99;
    struct Row {
        const char* what;
        std::vector<const char*> graphKeys;
        bool extraForHair;  // the extra parameters' own requirement carries "hairColor"
        bool noUseTracking;
        int32_t minSideLength;
        std::vector<std::string> models;
        int64_t detectMode, minSide, mode;
        const char* modelName;
    };
    const Row rows[] = {
        {"hair colour with its extra parameters", {"hairColor"}, true, true, 256, {}, 1, 256, 1,
         "hairparser/zv_hair_v11.0.model"},
        {"extra parameters not meant for hair are ignored", {"hairColor"}, false, true, 256, {}, 0, 128, 1,
         "hairparser/zv_hair_v11.0.model"},
        {"highlight alone gives mode 2", {"hairHighlight"}, false, false, 0, {}, 0, 128, 2,
         "hairparser/zv_hair_v11.0.model"},
        {"highlight wins over hair colour", {"hairColor", "hairHighlight"}, true, false, 64, {}, 0, 64, 2,
         "hairparser/zv_hair_v11.0.model"},
        {"neither bit writes no mode", {}, false, false, 0, {}, 0, 128, kUnset, "hairparser/zv_hair_v11.0.model"},
        {"assigned model list", {"hairColor"}, false, false, 0, {"mine.model", "other.model"}, 0, 128, 1,
         "mine.model"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh node each row, so a mode left by an earlier row cannot pass for one written now.
        auto rowManager = calv_test::makeManager();
        Zask::Graph* rowGraph = rowManager->getDefaultGraph();
        Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(rowGraph, "hair_0", Zask::HAIR);
        ASSERT_NE(node, nullptr);
        process = ZaskProcessInfo();
        for (const char* key : row.graphKeys) ASSERT_TRUE(requirementOfKey(key, process.zaskRequirement));
        if (row.extraForHair) {
            ASSERT_TRUE(requirementOfKey("hairColor", process.extParam.requirement));
        }
        process.extParam.hairColorDetectExtParam.noUseTracking = row.noUseTracking;
        process.extParam.hairColorDetectExtParam.minSideLength = row.minSideLength;
        bundle = VRC::CBundle();
        if (!row.models.empty()) {
            VRC::CBundle models;
            models.SetStringArray("hairColor", row.models);
            bundle.SetBundle("assigned_models_config", models);
        }
        RequirementUpdateContext context{process, runtime, nullptr, false, 0};
        adapter.updateRequirement(node, context);
        const auto& ints = node->getIntParams();
        EXPECT_EQ(ints.at("hp_detect_mode"), row.detectMode);
        EXPECT_EQ(ints.at("hp_output_min_side_len"), row.minSide);
        EXPECT_EQ(ints.count("hp_mode") ? ints.at("hp_mode") : kUnset, row.mode);
        EXPECT_EQ(node->getStringParams().at("hp_model_name"), row.modelName);
    }
}

TEST_F(HairAdapterFixture, ModelListReportsEachChangeOnce) {
    struct Step {
        const char* what;
        bool configPresent;
        bool arrayPresent;
        std::vector<std::string> models;
        bool dirty;
    };
    const Step steps[] = {
        {"no configuration", false, false, {}, false},
        {"a new list", true, true, {"a.model"}, true},
        {"the same list again", true, true, {"a.model"}, false},
        {"configuration without the hair list keeps the list", true, false, {}, false},
        {"the kept list is not new", true, true, {"a.model"}, false},
        {"an empty list", true, true, {}, true},
        {"configuration gone", false, false, {}, false},
        {"a list after the configuration came back", true, true, {"a.model"}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        bundle = VRC::CBundle();
        if (step.configPresent) {
            VRC::CBundle config;
            if (step.arrayPresent) config.SetStringArray("hairColor", step.models);
            bundle.SetBundle("assigned_models_config", config);
        }
        EXPECT_EQ(adapter.checkParamDirty(process, runtime), step.dirty);
    }
}

TEST_F(HairAdapterFixture, RuntimeKeysMapToNodeKeys) {
    const std::pair<const char*, const char*> rows[] = {
        {"hairColorDetectMode", "hp_detect_mode"},
        {"hairColorOutputMinSideLen", "hp_output_min_side_len"},
        {"hairColorRefineBoundary", "hp_refine_boundary"},
        {"hairColorGaussianKsize", "hp_gaussian_k_size"},
        {"hairColorGaussianSigma", "hp_gaussian_sigma"},
        {"hairColorGaussianScale", "hp_gaussian_scale"},
        {"hairColorGaussianKsizeOutside", "hp_gaussian_k_size_outside"},
        {"hairColorGaussianSigmaOutside", "hp_gaussian_sigma_outside"},
        {"hairColorGaussianScaleOutside", "hp_gaussian_scale_outside"},
        {"hairColorMode", ""},
        {"hp_detect_mode", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(adapter.getParamKey(row.first), row.second) << row.first;
}

TEST_F(HairAdapterFixture, HairRecordFromTheNodeResult) {
    struct Row {
        const char* what;
        int32_t width, height;
        float alphac;
        int32_t expectWidth, expectHeight;
        bool secondBox;
        int refusals;
    };
    const Row rows[] = {
        {"mask with a second box", 64, 32, 0.5f, 64, 32, true, 0},
        {"without a second box the alpha values stay cleared", 64, 32, 0.0f, 64, 32, false, 0},
        {"the module's 360 x 640 mask", 360, 640, 0.5f, 360, 640, true, 0},
        {"a mask past the array is refused whole", 360, 641, 0.5f, 0, 0, true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        hair->result = hairResult(row.width, row.height, row.alphac);
        bundle = VRC::CBundle();
        target.clear();
        calv_testing::EngineLogCapture log;
        ASSERT_TRUE(convert());
        EXPECT_EQ(log.count("hairMask fits the record"), row.refusals);
        EXPECT_EQ(bundle.GetHandle("haircolor"), &target);
        EXPECT_EQ(target.reserved, -1);
        EXPECT_EQ(target.rotateType, 3);
        EXPECT_FLOAT_EQ(target.reflection, 0.625f);
        EXPECT_FLOAT_EQ(target.rect.left, 0.25f);
        EXPECT_FLOAT_EQ(target.rect.top, 0.5f);
        EXPECT_FLOAT_EQ(target.rect.right, 0.75f);
        EXPECT_FLOAT_EQ(target.rect.bottom, 0.125f);
        EXPECT_EQ(target.width, row.expectWidth);
        EXPECT_EQ(target.height, row.expectHeight);
        const size_t used = static_cast<size_t>(row.expectWidth) * static_cast<size_t>(row.expectHeight);
        if (used > 0) {
            EXPECT_EQ(target.mask[used - 1], 200);
        }
        if (used < algorithm_result_hair_color_st::kMaskBytes) {
            EXPECT_EQ(target.mask[used], 0);
        }
        EXPECT_FLOAT_EQ(target.mAlphac, row.secondBox ? 0.5f : 0.0f);
        EXPECT_FLOAT_EQ(target.mAlphas, row.secondBox ? 0.3f : 0.0f);
        EXPECT_FLOAT_EQ(target.new_rect.left, row.secondBox ? 0.5f : 0.0f);
        EXPECT_FLOAT_EQ(target.new_rect.bottom, row.secondBox ? 0.25f : 0.0f);
        EXPECT_FLOAT_EQ(target.new_rect.right, row.secondBox ? 0.625f : 0.0f);
        EXPECT_FLOAT_EQ(target.new_rect.top, row.secondBox ? 0.75f : 0.0f);
    }
}

TEST_F(HairAdapterFixture, NoHairResultPublishesNothing) {
    hair->result = SharePtr<Zask::HairResult>();
    EXPECT_TRUE(convert());
    EXPECT_FALSE(bundle.ContainsKey("haircolor"));
}

TEST(HairColorRecord, ConstructionClearAndClone) {
    algorithm_result_hair_color_st record;
    EXPECT_EQ(record.reserved, -1);
    record.header[0] = 5;
    record.reserved = 4;
    record.mask[131071] = 9;
    record.width = 3;
    record.reflection = 0.5f;
    record.mAlphal = 0.25f;
    record.new_rect.top = 0.75f;
    record.unusedWords[8] = 7;
    std::unique_ptr<algorithm_result_hair_color_st> copy(record.clone());
    record.clear();
    EXPECT_EQ(record.header[0], 5u);
    EXPECT_EQ(record.reserved, -1);
    EXPECT_EQ(record.mask[131071], 0);
    EXPECT_EQ(record.width, 0);
    EXPECT_FLOAT_EQ(record.reflection, 0.0f);
    EXPECT_FLOAT_EQ(record.mAlphal, 0.0f);
    EXPECT_FLOAT_EQ(record.new_rect.top, 0.0f);
    EXPECT_EQ(copy->reserved, 4);
    EXPECT_EQ(copy->mask[131071], 9);
    EXPECT_FLOAT_EQ(copy->new_rect.top, 0.75f);
    EXPECT_EQ(copy->unusedWords[8], 7u);
    EXPECT_STREQ(copy->getClassName(), "algorithm_result_hair_color_st");
}

// Through the manager: the hair requirement bit builds the hair node, a
// scripted node writes a mask and the registered adapter publishes it.
TEST(HairAdapterFrame, RequirementBitBuildsTheNodeAndPublishesTheRecord) {
    registerZaskHairColorAdapter();
    Zask::testing::AlgorithmScript script;
    script.inputs = {{0, Zask::RESULT_BLIT_IMAGE}};
    script.outputs = {{0, Zask::RESULT_HAIR_COLOR}};
    script.writer = [](Zask::testing::ScriptedAlgorithm&, Zask::ZaskAlgorithmNodeContext&, Zask::ZaskBuffer& buffer,
                       uint32_t) { dynamic_cast<Zask::HairColorBuffer&>(buffer).result = hairResult(16, 8, 0.0f); };
    Zask::testing::ScopedScriptedType hairAlgorithm(Zask::HAIR, script);
    calv_test::KeyFrame run;
    ASSERT_NO_FATAL_FAILURE(run.process("hairColor"));
    auto& manager = run.manager;
    VRC::CBundle& bundle = run.bundle;
    Zask::GraphNode* node = manager->getDefaultGraph()->getNode("hair_0");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getIntParams().at("hp_mode"), 1);
    auto* record = static_cast<algorithm_result_hair_color_st*>(bundle.GetHandle("haircolor"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->width, 16);
    EXPECT_EQ(record->mask[127], 200);
}
