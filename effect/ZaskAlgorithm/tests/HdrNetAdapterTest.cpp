// The HDR-net adapter and its candidate configuration: the three sources
// and their priority, the confined package model path, writing the node
// parameters only on a change, and the colour-transform record.

#include <gtest/gtest.h>

#include <cJSON.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "algorithm_graph/Algorithm/HdrNet/HdrNetBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "effect/ZaskAlgorithm/AlgorithmResourceFinder.h"
#include "effect/ZaskAlgorithm/HdrNet/HdrPreConfig.h"
#include "effect/ZaskAlgorithm/HdrNet/ZaskHdrNetAdapter.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/tests/AdapterTestSupport.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/ZaskAlgorithm/tests/TempFolder.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RequirementKeys.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHdrNet.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/core/CBundle.h"

using namespace VQE;
using LustrinEngine::SharePtr;

namespace {

HdrPreConfig fromJson(const std::string& text) {
    cJSON* json = cJSON_Parse(text.c_str());
    HdrPreConfig config(json);
    cJSON_Delete(json);
    return config;
}

vqe_hdrnet_detect_ext_param_st extParam(int type, const char* path, bool external = false) {
    vqe_hdrnet_detect_ext_param_st param;
    param.modelType = type;
    param.useExternalModel = external;
    std::strncpy(param.modelPath, path, sizeof(param.modelPath) - 1);
    return param;
}

}  // namespace

TEST(HdrPreConfig, CandidatesFromExtraParametersAndJson) {
    struct Row {
        const char* what;
        HdrPreConfig config;
        int type, interval, priority;
        const char* model;
        bool external, valid;
    };
    const Row rows[] = {
        {"defaults", HdrPreConfig(), 2, 6, 0, "hdrnetmodel/zv_hdrnet_effect_v4.0.model", false, true},
        {"extra parameters, type 1", HdrPreConfig(extParam(1, "zv_hdrnet_tone_v4.0.model")), 1, 1, 0,
         "zv_hdrnet_tone_v4.0.model", false, true},
        {"extra parameters, type 3", HdrPreConfig(extParam(3, "x/zv_hdrnet_a.model", true)), 3, 6, 0,
         "x/zv_hdrnet_a.model", true, true},
        {"extra parameters without a path", HdrPreConfig(extParam(2, "")), 2, 6, 0, "", false, false},
        {"JSON with priority 5, type 3, no interval",
         fromJson(R"({"priority":5,"model_name":"zv_hdrnet_x.model","model_type":3})"), 3, 6, 5,
         "zv_hdrnet_x.model", false, true},
        {"JSON without priority", fromJson(R"({"model_name":"zv_hdrnet_x.model"})"), 2, 6, -1, "zv_hdrnet_x.model",
         false, true},
        {"JSON type 1 forces interval 1", fromJson(R"({"model_type":1,"detect_interval":4})"), 1, 1, -1,
         "hdrnetmodel/zv_hdrnet_effect_v4.0.model", false, true},
        {"JSON interval kept for type 2", fromJson(R"({"detect_interval":4})"), 2, 4, -1,
         "hdrnetmodel/zv_hdrnet_effect_v4.0.model", false, true},
        {"sticker dir joined to the name",
         fromJson(R"({"use_sticker_model":true,"sticker_dir":"/pkg/","model_name":"zv_hdrnet_own.model"})"), 2, 6,
         -1, "/pkg/zv_hdrnet_own.model", true, true},
        {"sticker dir ignored without the sticker flag",
         fromJson(R"({"sticker_dir":"/pkg/","model_name":"zv_hdrnet_own.model"})"), 2, 6, -1,
         "zv_hdrnet_own.model", false, true},
        {"model without zv_hdrnet is invalid", fromJson(R"({"model_name":"other.model"})"), 2, 6, -1, "other.model",
         false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.config.model_type, row.type);
        EXPECT_EQ(row.config.detect_interval, row.interval);
        EXPECT_EQ(row.config.priority, row.priority);
        EXPECT_EQ(row.config.model_name, row.model);
        EXPECT_EQ(row.config.use_external_model, row.external);
        EXPECT_EQ(row.config.checkValid(), row.valid);
        EXPECT_TRUE(row.config.dirty);
    }
}

TEST(HdrPreConfig, UpdateIfHighPriority) {
    HdrPreConfig current(extParam(1, "zv_hdrnet_a.model"));
    current.dirty = false;
    EXPECT_FALSE(current.updateIfHighPriority(fromJson(R"({"model_name":"zv_hdrnet_b.model"})")))
        << "priority -1 is below 0";
    EXPECT_FALSE(current.updateIfHighPriority(fromJson(R"({"priority":9,"model_name":"b.model"})"))) << "invalid";
    EXPECT_EQ(current.model_name, "zv_hdrnet_a.model");
    EXPECT_FALSE(current.dirty);
    EXPECT_TRUE(current.updateIfHighPriority(fromJson(R"({"priority":0,"model_name":"zv_hdrnet_b.model"})")));
    EXPECT_EQ(current.model_name, "zv_hdrnet_b.model");
    EXPECT_EQ(current.detect_interval, 6);
    EXPECT_EQ(current.priority, 0);
    EXPECT_TRUE(current.dirty);
}

namespace {

class HdrNetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        manager->getResourceFinder()->setEffectRoots({effect.path()});
        adapter.setAdapterManager(&adapters);
        graph = manager->getDefaultGraph();
        node = ZaskAdapterBase::getOrCreateNode(graph, "hdr_net_0", Zask::HDR_NET);
        ASSERT_NE(node, nullptr);
        runtime.bundle = &bundle;
    }

    void update(const vqe_hdrnet_detect_ext_param_st& param, const std::string& file) {
        process.extParam.hdrnetDetectExtParam = param;
        bundle = VRC::CBundle();
        if (!file.empty()) {
            VRC::CBundle paths;
            paths.SetString("hdrnet", file);
            bundle.SetBundle("algorithm_param_config_path", paths);
        }
        RequirementUpdateContext context{process, runtime, nullptr, false, 0};
        adapter.updateRequirement(node, context);
    }

    int64_t intParam(const char* key) const { return node->getIntParams().at(key); }
    std::string stringParam(const char* key) const { return node->getStringParams().at(key); }

    Zask::testing::ScopedScriptedType hdrAlgorithm{Zask::HDR_NET, Zask::testing::AlgorithmScript()};
    calv_test::TempFolder effect{"hdrnet"};
    calv_test::TempFolder outside{"hdrnet_outside"};
    std::unique_ptr<AlgorithmManager> manager = calv_test::makeManager();
    ZaskAlgorithmAdapterManager adapters{manager.get()};
    Zask::Graph* graph = nullptr;
    Zask::GraphNode* node = nullptr;
    VRC::CBundle bundle;
    ZaskRuntimeInfo runtime;
    ZaskProcessInfo process;
    ZaskHdrNetAdapter adapter;
};

}  // namespace

TEST_F(HdrNetFixture, ExtraParametersOfTypeOneRunEveryFrame) {
    update(extParam(1, "zv_hdrnet_tone_v4.0.model"), "");
    EXPECT_EQ(intParam("hdr_net_interval"), 1);
    EXPECT_EQ(intParam("hdr_net_model_type"), 1);
    // The short name maps to the full packaged key; the absolute path keeps it as given.
    EXPECT_EQ(stringParam("hdr_net_model_key"), "hdrnetmodel/zv_hdrnet_tone_v4.0.model");
    EXPECT_EQ(stringParam("hdr_net_absolute_model_path"), "zv_hdrnet_tone_v4.0.model");
    EXPECT_EQ(intParam("hdr_net_use_absolute_model_path"), 0);
}

TEST_F(HdrNetFixture, ConfigurationFileAgainstExtraParameters) {
    const std::string winner =
        effect.write("win.json", R"({"priority":5,"model_name":"zv_hdrnet_tonepic_v3.0.model","model_type":3})");
    const std::string noPriority = effect.write("nop.json", R"({"model_name":"zv_hdrnet_tonepic_v3.0.model"})");
    effect.write("own/zv_hdrnet_own.model", "model");
    const std::string inside = effect.write(
        "inside.json", R"({"priority":1,"use_sticker_model":true,"sticker_dir":")" + effect.path() +
                           R"(/own/","model_name":"zv_hdrnet_own.model"})");
    outside.write("zv_hdrnet_evil.model", "model");
    const std::string escaping = effect.write(
        "escape.json", R"({"priority":1,"use_sticker_model":true,"sticker_dir":")" + effect.path() +
                           R"(/../","model_name":")" + std::filesystem::path(outside.path()).filename().string() +
                           R"(/zv_hdrnet_evil.model"})");
    const std::string foreignFile = outside.write("foreign.json", R"({"priority":5,"model_name":"zv_hdrnet_f.model"})");
    struct Row {
        const char* what;
        std::string file;
        const char* key;
        std::string absolute;
        int64_t interval, useAbsolute;
    };
    const Row rows[] = {
        {"a file with priority 5 wins", winner, "hdrnetmodel/zv_hdrnet_tonepic_v3.0.model",
         "zv_hdrnet_tonepic_v3.0.model", 6, 0},
        {"a file without priority loses", noPriority, "hdrnetmodel/zv_hdrnet_tone_v4.0.model",
         "zv_hdrnet_tone_v4.0.model", 1, 0},
        {"a package model inside the package", inside, nullptr, effect.path() + "/own/zv_hdrnet_own.model", 6, 1},
        {"a package model outside the package is refused", escaping, "hdrnetmodel/zv_hdrnet_tone_v4.0.model",
         "zv_hdrnet_tone_v4.0.model", 1, 0},
        {"a file outside the effect is not read", foreignFile, "hdrnetmodel/zv_hdrnet_tone_v4.0.model",
         "zv_hdrnet_tone_v4.0.model", 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        update(extParam(1, "zv_hdrnet_tone_v4.0.model"), row.file);
        EXPECT_EQ(stringParam("hdr_net_model_key"), row.key ? std::string(row.key) : row.absolute);
        EXPECT_EQ(stringParam("hdr_net_absolute_model_path"), row.absolute);
        EXPECT_EQ(intParam("hdr_net_interval"), row.interval);
        EXPECT_EQ(intParam("hdr_net_use_absolute_model_path"), row.useAbsolute);
    }
}

TEST_F(HdrNetFixture, SameConfigurationWritesOnceAndReportsDirtyOnChange) {
    EXPECT_TRUE(adapter.checkParamDirty(process, runtime)) << "the defaults are written on the first update";
    update(extParam(1, "zv_hdrnet_tone_v4.0.model"), "");
    EXPECT_FALSE(adapter.checkParamDirty(process, runtime));
    graph->setNodeIntParam(node, "hdr_net_interval", 99);
    update(extParam(1, "zv_hdrnet_tone_v4.0.model"), "");
    EXPECT_EQ(intParam("hdr_net_interval"), 99) << "an unchanged configuration writes nothing";
    const std::string file = effect.write("cfg.json", R"({"priority":0,"model_name":"zv_hdrnet_x.model"})");
    VRC::CBundle paths;
    paths.SetString("hdrnet", file);
    bundle.SetBundle("algorithm_param_config_path", paths);
    EXPECT_TRUE(adapter.checkParamDirty(process, runtime)) << "a valid file that differs";
    update(extParam(1, "zv_hdrnet_tone_v4.0.model"), file);
    EXPECT_EQ(intParam("hdr_net_interval"), 6);
    EXPECT_EQ(stringParam("hdr_net_model_key"), "zv_hdrnet_x.model");
}

// The dirty check runs every frame: the file is read again only when it
// changes.  A rewrite that keeps its size and time is not seen; a newer time is.
TEST_F(HdrNetFixture, TheConfigurationFileIsReadAgainOnlyWhenItChanges) {
    const std::string file = effect.write("cfg.json", R"({"priority":5,"model_name":"zv_hdrnet_a.model"})");
    update(extParam(1, "zv_hdrnet_tone_v4.0.model"), file);
    ASSERT_EQ(stringParam("hdr_net_model_key"), "zv_hdrnet_a.model");
    EXPECT_FALSE(adapter.checkParamDirty(process, runtime));
    const auto stamp = std::filesystem::last_write_time(file);
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << R"({"priority":5,"model_name":"zv_hdrnet_b.model"})"; }
    std::filesystem::last_write_time(file, stamp);
    EXPECT_FALSE(adapter.checkParamDirty(process, runtime)) << "an unchanged file is not read again";
    std::filesystem::last_write_time(file, stamp + std::chrono::seconds(2));
    EXPECT_TRUE(adapter.checkParamDirty(process, runtime)) << "a changed file is read again";
    update(extParam(1, "zv_hdrnet_tone_v4.0.model"), file);
    EXPECT_EQ(stringParam("hdr_net_model_key"), "zv_hdrnet_b.model");
}

TEST_F(HdrNetFixture, StringParametersAndRuntimeConfiguration) {
    update(extParam(1, "zv_hdrnet_tone_v4.0.model"), "");
    EXPECT_TRUE(adapter.setNodeStringParam(graph, "model_name", "direct.model"));
    EXPECT_EQ(stringParam("hdr_net_model_key"), "direct.model");
    EXPECT_EQ(adapter.currentConfig().model_name, "zv_hdrnet_tone_v4.0.model") << "configuration untouched";
    EXPECT_FALSE(adapter.setNodeStringParam(graph, "other", "x"));
    EXPECT_FALSE(adapter.setNodeStringParam(graph, "hdrnet_algorithm_config", "{not json"));
    EXPECT_FALSE(adapter.setNodeStringParam(nullptr, "model_name", "x"));
    // A runtime text replaces the configuration without checks and carries its priority.
    EXPECT_TRUE(adapter.setNodeStringParam(graph, "hdrnet_algorithm_config",
                                           R"({"priority":7,"model_name":"zv_hdrnet_rt.model","model_type":1})"));
    EXPECT_EQ(adapter.currentConfig().priority, 7);
    update(extParam(1, "zv_hdrnet_tone_v4.0.model"), "");
    EXPECT_EQ(stringParam("hdr_net_model_key"), "zv_hdrnet_rt.model") << "extra parameters of priority 0 lose";
    EXPECT_EQ(intParam("hdr_net_interval"), 1);
    EXPECT_EQ(adapter.getParamKey("detect_interval"), "hdr_net_interval");
    EXPECT_EQ(adapter.getParamKey("model_type"), "hdr_net_model_type");
    EXPECT_EQ(adapter.getParamKey("priority"), "");
}

TEST(HdrNetConversion, RecordFromTheNodeResult) {
    ZaskHdrNetAdapter adapter;
    SharePtr<Zask::HdrNetBuffer> buffer(new Zask::HdrNetBuffer());
    calv_testing::OwnedAlgorithmResult resultOwner;
    LustrinEngine::LEAlgorithmResult& result = *resultOwner;
    result.addResult(Zask::HDR_NET, buffer.get());
    VRC::CBundle bundle;
    ZaskRuntimeInfo runtime;
    runtime.bundle = &bundle;
    ZaskProcessInfo process;
    algorithm_result_hdrnet_st target;
    ConversionContext context{process, runtime, nullptr, &target, nullptr, &result, nullptr};
    EXPECT_FALSE(adapter.zask2OldAlgorithmResult(context)) << "no HDR-net result";
    EXPECT_EQ(bundle.GetHandle("hdrnet"), &target) << "published before the result is tested";

    buffer->info = SharePtr<Zask::HdrNetInfo>(new Zask::HdrNetInfo());
    Zask::HdrNetInfo& info = *buffer->info;
    info.grid = {1.0f, 2.0f};
    for (int i = 0; i < 12; ++i) info.ccm.push_back(static_cast<float>(i));
    info.ccmBias = {0.5f};
    info.shifts.assign(60, 0.25f);
    info.slopes.assign(48, 0.75f);
    info.channelMixWeight = {{0.1f, 0.2f, 0.3f}};
    info.channelMixBias = 0.4f;
    ASSERT_TRUE(adapter.zask2OldAlgorithmResult(context));
    EXPECT_EQ(target.grid, info.grid.data());
    EXPECT_FLOAT_EQ(target.ccm[8], 8.0f);
    EXPECT_FLOAT_EQ(target.ccm_bias[0], 0.5f);
    EXPECT_FLOAT_EQ(target.ccm_bias[2], 0.0f) << "short lists leave zeros";
    EXPECT_FLOAT_EQ(target.shifts[47], 0.25f);
    EXPECT_FLOAT_EQ(target.slopes[47], 0.75f);
    EXPECT_FLOAT_EQ(target.channel_mix_weight[2], 0.3f);
    EXPECT_FLOAT_EQ(target.channel_mix_bias, 0.4f);
    std::unique_ptr<algorithm_result_hdrnet_st> copy(target.clone());
    target.clear();
    EXPECT_EQ(target.grid, nullptr);
    EXPECT_FLOAT_EQ(target.ccm[8], 0.0f);
    EXPECT_EQ(copy->grid, info.grid.data()) << "the clone shares the grid pointer";
    EXPECT_FLOAT_EQ(copy->ccm[8], 8.0f);
}

// Through the manager: the HDR-net requirement builds the node with the
// default configuration, and the registered adapter publishes the record.
TEST(HdrNetFrame, RequirementBitBuildsTheNodeAndPublishesTheRecord) {
    registerZaskHdrNetAdapter();
    Zask::testing::AlgorithmScript script;
    script.inputs = {{0, Zask::RESULT_BLIT_IMAGE}};
    script.outputs = {{0, Zask::RESULT_HDR_NET}};
    script.writer = [](Zask::testing::ScriptedAlgorithm&, Zask::ZaskAlgorithmNodeContext&, Zask::ZaskBuffer& buffer,
                       uint32_t) {
        auto& out = dynamic_cast<Zask::HdrNetBuffer&>(buffer);
        out.info = SharePtr<Zask::HdrNetInfo>(new Zask::HdrNetInfo());
        out.info->channelMixBias = 0.5f;
    };
    Zask::testing::ScopedScriptedType hdrAlgorithm(Zask::HDR_NET, script);
    calv_test::KeyFrame run;
    ASSERT_NO_FATAL_FAILURE(run.process("hdrnet"));
    auto& manager = run.manager;
    VRC::CBundle& bundle = run.bundle;
    Zask::GraphNode* node = manager->getDefaultGraph()->getNode("hdr_net_0");
    ASSERT_NE(node, nullptr);
    auto* record = static_cast<algorithm_result_hdrnet_st*>(bundle.GetHandle("hdrnet"));
    ASSERT_NE(record, nullptr);
    EXPECT_FLOAT_EQ(record->channel_mix_bias, 0.5f);
}
