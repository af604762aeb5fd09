// The ground-segmentation adapter: its dependency on the SLAM node and its
// model, and the mask record, published even without a result, with its
// bound and its notification.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "algorithm_graph/Algorithm/GroundSeg/GroundSegBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/GraphNode.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "effect/ZaskAlgorithm/GroundSeg/ZaskGroundSegAdapter.h"
#include "effect/ZaskAlgorithm/tests/AdapterTestSupport.h"
#include "effect/ZaskAlgorithm/TarnSlam/ZaskTarnSlamAdapter.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/algorithm/AlgorithmResultGroundSeg.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/core/CBundle.h"

using namespace VQE;
using LustrinEngine::SharePtr;

namespace {

struct GroundEvents : VQS::IEventProducer {
    std::vector<int32_t> widths;
    bool handle(const VQS::NtfEvent<algorithm_result_ground_seg_st>* event) {
        widths.push_back(event->m_data.width);
        return true;
    }
};

}  // namespace

TEST(GroundSegAdapter, MaskRecordPublishedEvenWithoutAResult) {
    EffectManager effectManager;
    GroundEvents events;
    events.InitEventSystem(effectManager.getEventSystem());
    ASSERT_TRUE(events.addConsumerFunc(&GroundEvents::handle));
    ZaskGroundSegAdapter adapter;
    SharePtr<Zask::GroundSegBuffer> buffer(new Zask::GroundSegBuffer());
    calv_testing::OwnedAlgorithmResult resultOwner;
    LustrinEngine::LEAlgorithmResult& result = *resultOwner;
    result.addResult(Zask::GROUND_SEG, buffer.get());
    struct Row {
        const char* what;
        bool hasResult;
        int32_t width, height;
        bool converted;
        int32_t expectWidth;
        const char* assertion;
    };
    const Row rows[] = {
        {"no result: published, not converted", false, 0, 0, false, 0, "groundSegNewInfo"},
        {"a small mask", true, 32, 16, true, 32, nullptr},
        {"the node's 128 x 224 float mask fills the array", true, 128, 224, true, 128, nullptr},
        {"a mask past the array is refused whole", true, 128, 225, true, 0, "groundMask fits the record"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        buffer->result = SharePtr<Zask::GroundSegResult>();
        if (row.hasResult) {
            buffer->result = SharePtr<Zask::GroundSegResult>(new Zask::GroundSegResult());
            buffer->result->width = row.width;
            buffer->result->height = row.height;
            buffer->result->srcImageWidth = 720;
            // One float probability (four bytes) per pixel.
            buffer->result->mask_data.assign(static_cast<size_t>(row.width) * static_cast<size_t>(row.height) * 4, 5);
        }
        auto target = std::make_unique<algorithm_result_ground_seg_st>();
        VRC::CBundle bundle;
        ZaskRuntimeInfo runtime;
        runtime.bundle = &bundle;
        ZaskProcessInfo process;
        ConversionContext context{process, runtime, nullptr, target.get(), nullptr, &result, &effectManager};
        calv_testing::EngineLogCapture log;
        EXPECT_EQ(adapter.zask2OldAlgorithmResult(context), row.converted);
        if (row.assertion) {
            EXPECT_EQ(log.count(row.assertion), 1);
        }
        EXPECT_EQ(bundle.GetHandle("groundSeg"), target.get());
        EXPECT_EQ(target->width, row.expectWidth);
        EXPECT_EQ(target->reserved, -1);
        const size_t used = static_cast<size_t>(target->width) * static_cast<size_t>(target->height) * 4;
        if (used > 0) {
            EXPECT_EQ(target->mask[used - 1], 5);
        } else {
            EXPECT_EQ(target->mask[0], 0);
        }
        events.widths.clear();
        effectManager.getEventSystem()->processNtf(10000);
        EXPECT_EQ(events.widths, row.converted ? std::vector<int32_t>{row.expectWidth} : std::vector<int32_t>{});
    }
}

TEST(GroundSegAdapter, DependsOnTheSlamNodeAndNamesItsModel) {
    ZaskGroundSegAdapter adapter;
    EXPECT_EQ(adapter.getDependencies(), std::vector<Zask::AlgorithmType>{Zask::SLAM_TARN});
    const char* const* models = nullptr;
    ASSERT_EQ(adapter.getAdditionalResources(&models), 1);
    EXPECT_STREQ(models[0], "groundSegmodel/zv_ground_seg_v2.1.model");
}

TEST(GroundSegRecord, ClearKeepsTheLeadingIntegerCloneCopies) {
    auto record = std::make_unique<algorithm_result_ground_seg_st>();
    record->reserved = 3;
    record->width = 2;
    record->mask[114687] = 1;
    std::unique_ptr<algorithm_result_ground_seg_st> copy(record->clone());
    record->clear();
    EXPECT_EQ(record->reserved, 3);
    EXPECT_EQ(record->width, 0);
    EXPECT_EQ(record->mask[114687], 0);
    EXPECT_EQ(copy->mask[114687], 1);
    EXPECT_STREQ(copy->getClassName(), "algorithm_result_ground_seg_st");
}

// Through the manager: the ground requirement builds the SLAM node it depends
// on (through the SLAM adapter; the SLAM node itself is scripted) and its
// own node, linked behind both, and the registered adapter publishes the
// record.
TEST(GroundSegFrame, RequirementBitBuildsTheNodeBehindTheSlamNode) {
    registerZaskGroundSegAdapter();
    registerZaskTarnSlamAdapter();
    Zask::testing::AlgorithmScript slamScript;
    slamScript.inputs = {{0, Zask::RESULT_BLIT_IMAGE}};
    slamScript.outputs = {{0, Zask::RESULT_ARRAY}};
    Zask::testing::ScopedScriptedType slamAlgorithm(Zask::SLAM_TARN, slamScript);
    Zask::testing::AlgorithmScript script;
    script.inputs = {{0, Zask::RESULT_BLIT_IMAGE}, {1, Zask::RESULT_ARRAY}};
    script.outputs = {{0, Zask::RESULT_GROUND_SEG}};
    script.writer = [](Zask::testing::ScriptedAlgorithm&, Zask::ZaskAlgorithmNodeContext&, Zask::ZaskBuffer& buffer,
                       uint32_t) {
        SharePtr<Zask::GroundSegResult> ground(new Zask::GroundSegResult());
        ground->width = 8;
        ground->height = 4;
        ground->mask_data.assign(128, 3);
        dynamic_cast<Zask::GroundSegBuffer&>(buffer).result = ground;
    };
    Zask::testing::ScopedScriptedType groundAlgorithm(Zask::GROUND_SEG, script);
    EffectManager effectManager;
    GroundEvents events;
    events.InitEventSystem(effectManager.getEventSystem());
    ASSERT_TRUE(events.addConsumerFunc(&GroundEvents::handle));
    calv_test::KeyFrame run(&effectManager);
    ASSERT_NO_FATAL_FAILURE(run.process("groundSeg"));
    Zask::Graph* graph = run.manager->getDefaultGraph();
    Zask::GraphNode* node = graph->getNode("ground_seg_0");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(graph->getNode("tarnSlam_0"), nullptr);
    const auto& inputs = node->getInputNodes();
    ASSERT_TRUE(inputs.count(1));
    EXPECT_EQ(inputs.at(1).second, graph->getNode("tarnSlam_0"));
    ASSERT_TRUE(inputs.count(0));
    EXPECT_EQ(inputs.at(0).second, graph->getNode("blit_0"));
    auto* record = static_cast<algorithm_result_ground_seg_st*>(run.bundle.GetHandle("groundSeg"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->width, 8);
    EXPECT_EQ(record->mask[127], 3);
    events.widths.clear();
    effectManager.getEventSystem()->processNtf(10000);
    EXPECT_EQ(events.widths, std::vector<int32_t>{8});
}
