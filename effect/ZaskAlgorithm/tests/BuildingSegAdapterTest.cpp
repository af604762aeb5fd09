// The building-segmentation adapter: node parameters from the effect's
// configuration file (only the keys present), and the mask record with its
// bound and its parameter-block notification.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/BuildingSeg/BuildingSegBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "effect/ZaskAlgorithm/AlgorithmResourceFinder.h"
#include "effect/ZaskAlgorithm/BuildingSeg/ZaskBuildingSegAdapter.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/tests/AdapterTestSupport.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/ZaskAlgorithm/tests/TempFolder.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/algorithm/AlgorithmResultBuildingSeg.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/core/CBundle.h"

using namespace VQE;
using LustrinEngine::SharePtr;

namespace {

using ParamEvents = calv_test::RecordEvents<algorithm_result_buildingSegParam_st>;

}  // namespace

TEST(BuildingSegAdapter, NodeParametersFromTheConfigurationFile) {
    calv_test::TempFolder effect("building");
    calv_test::TempFolder outside("building_outside");
    auto manager = calv_test::makeManager();
    manager->getResourceFinder()->setEffectRoots({effect.path()});
    ZaskAlgorithmAdapterManager adapters(manager.get());
    ZaskBuildingSegAdapter adapter;
    adapter.setAdapterManager(&adapters);
    Zask::testing::ScopedScriptedType buildingAlgorithm(Zask::BUILDING_SEG, Zask::testing::AlgorithmScript());
    constexpr int64_t kUnset = -99;
    struct Row {
        const char* what;
        std::string path;
        int64_t brightness, step, labelStep, type;
    };
    const Row rows[] = {
        {"no configuration", "", kUnset, kUnset, kUnset, kUnset},
        {"only segStep", effect.write("step.json", R"({"segStep":3})"), kUnset, 3, kUnset, kUnset},
        {"brightness false", effect.write("dark.json", R"({"requireBuildingBrightness":false})"), 0, kUnset, kUnset,
         kUnset},
        {"every key", effect.write("all.json",
                                   R"({"requireBuildingBrightness":true,"segStep":2,"labelPropStep":4,"type":1})"),
         1, 2, 4, 1},
        {"wrong kinds are skipped", effect.write("kinds.json", R"({"requireBuildingBrightness":1,"segStep":"3"})"),
         kUnset, kUnset, kUnset, kUnset},
        {"not JSON", effect.write("broken.json", "{segStep"), kUnset, kUnset, kUnset, kUnset},
        {"outside the effect", outside.write("out.json", R"({"segStep":9})"), kUnset, kUnset, kUnset, kUnset},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Zask::Graph* graph = manager->getDefaultGraph();
        graph->removeNode("building_seg_0");
        Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(graph, "building_seg_0", Zask::BUILDING_SEG);
        ASSERT_NE(node, nullptr);
        VRC::CBundle bundle;
        if (!row.path.empty()) {
            VRC::CBundle paths;
            paths.SetString("buildingSeg", row.path);
            bundle.SetBundle("algorithm_param_config_path", paths);
        }
        ZaskRuntimeInfo runtime;
        runtime.bundle = &bundle;
        ZaskProcessInfo process;
        RequirementUpdateContext context{process, runtime, nullptr, false, 0};
        adapter.updateRequirement(node, context);
        const auto& ints = node->getIntParams();
        auto value = [&](const char* key) { return ints.count(key) ? ints.at(key) : kUnset; };
        EXPECT_EQ(value("building_seg_require_building_brightness"), row.brightness);
        EXPECT_EQ(value("building_seg_step"), row.step);
        EXPECT_EQ(value("building_seg_label_prop_step"), row.labelStep);
        EXPECT_EQ(value("building_seg_type"), row.type);
    }
}

TEST(BuildingSegAdapter, MaskRecordBoundAndParameterEvent) {
    EffectManager effectManager;
    ParamEvents events;
    events.InitEventSystem(effectManager.getEventSystem());
    ASSERT_TRUE(events.addConsumerFunc(&ParamEvents::handle));
    ZaskBuildingSegAdapter adapter;
    SharePtr<Zask::BuildingSegBuffer> buffer(new Zask::BuildingSegBuffer());
    calv_testing::OwnedAlgorithmResult resultOwner;
    LustrinEngine::LEAlgorithmResult& result = *resultOwner;
    result.addResult(Zask::BUILDING_SEG, buffer.get());
    struct Row {
        const char* what;
        int32_t width, height;
        int32_t expectWidth, expectHeight;
        int refusals;
    };
    const Row rows[] = {
        {"a small mask", 16, 8, 16, 8, 0},
        {"a mask filling the array", 123012, 1, 123012, 1, 0},
        {"a mask past the array is refused whole", 123013, 1, 0, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        buffer->info = SharePtr<Zask::BuildingSegInfo>(new Zask::BuildingSegInfo());
        buffer->info->width = row.width;
        buffer->info->height = row.height;
        buffer->info->shiftX = 0.25f;
        buffer->info->shiftY = -0.5f;
        buffer->info->mask_data.assign(static_cast<size_t>(row.width) * static_cast<size_t>(row.height), 9);
        auto target = std::make_unique<algorithm_result_buildingSeg_st>();
        VRC::CBundle bundle;
        ZaskRuntimeInfo runtime;
        runtime.bundle = &bundle;
        ZaskProcessInfo process;
        ConversionContext context{process, runtime, nullptr, target.get(), nullptr, &result, &effectManager};
        calv_testing::EngineLogCapture log;
        ASSERT_TRUE(adapter.zask2OldAlgorithmResult(context));
        EXPECT_EQ(log.count("buildingMask fits the record"), row.refusals);
        EXPECT_EQ(bundle.GetHandle("buildingSeg"), target.get());
        EXPECT_EQ(target->param.width, row.expectWidth);
        EXPECT_EQ(target->param.height, row.expectHeight);
        EXPECT_FLOAT_EQ(target->param.shiftY, -0.5f);
        const size_t used = static_cast<size_t>(row.expectWidth) * static_cast<size_t>(row.expectHeight);
        if (used > 0) {
            EXPECT_EQ(target->mask[used - 1], 9);
        } else {
            EXPECT_EQ(target->mask[0], 0);
        }
        events.seen.clear();
        effectManager.getEventSystem()->processNtf(10000);
        ASSERT_EQ(events.seen.size(), 1u);
        EXPECT_EQ(events.seen[0].width, row.expectWidth);
        EXPECT_FLOAT_EQ(events.seen[0].shiftX, 0.25f);
    }
    buffer->info = SharePtr<Zask::BuildingSegInfo>();
    auto target = std::make_unique<algorithm_result_buildingSeg_st>();
    VRC::CBundle bundle;
    ZaskRuntimeInfo runtime;
    runtime.bundle = &bundle;
    ZaskProcessInfo process;
    ConversionContext context{process, runtime, nullptr, target.get(), nullptr, &result, &effectManager};
    calv_testing::EngineLogCapture log;
    EXPECT_FALSE(adapter.zask2OldAlgorithmResult(context));
    EXPECT_EQ(log.count("ltxBuildingSegResult"), 1);
    EXPECT_FALSE(bundle.ContainsKey("buildingSeg"));
}

// Through the manager: the building requirement builds the node behind the
// blit, a scripted node writes a mask and the registered adapter publishes
// the record and posts its parameter block.
TEST(BuildingSegFrame, RequirementBitBuildsTheNodeAndPublishesTheRecord) {
    registerZaskBuildingSegAdapter();
    Zask::testing::AlgorithmScript script;
    script.inputs = {{0, Zask::RESULT_BLIT_IMAGE}};
    script.outputs = {{0, Zask::RESULT_BUILDING_SEG}};
    script.writer = [](Zask::testing::ScriptedAlgorithm&, Zask::ZaskAlgorithmNodeContext&, Zask::ZaskBuffer& buffer,
                       uint32_t) {
        SharePtr<Zask::BuildingSegInfo> info(new Zask::BuildingSegInfo());
        info->width = 12;
        info->height = 10;
        info->shiftX = 0.5f;
        info->mask_data.assign(120, 77);
        dynamic_cast<Zask::BuildingSegBuffer&>(buffer).info = info;
    };
    Zask::testing::ScopedScriptedType buildingAlgorithm(Zask::BUILDING_SEG, script);
    EffectManager effectManager;
    ParamEvents events;
    events.InitEventSystem(effectManager.getEventSystem());
    ASSERT_TRUE(events.addConsumerFunc(&ParamEvents::handle));
    calv_test::KeyFrame run(&effectManager);
    ASSERT_NO_FATAL_FAILURE(run.process("buildingSeg"));
    Zask::Graph* graph = run.manager->getDefaultGraph();
    ASSERT_NE(graph->getNode("building_seg_0"), nullptr);
    auto* record = static_cast<algorithm_result_buildingSeg_st*>(run.bundle.GetHandle("buildingSeg"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->param.width, 12);
    EXPECT_EQ(record->mask[119], 77);
    const auto seen = calv_test::drainEvents(effectManager, events);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(seen[0].shiftX, 0.5f);
}
