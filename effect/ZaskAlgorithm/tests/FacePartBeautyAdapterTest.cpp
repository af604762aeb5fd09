// The face-part-beauty adapter: the bundle key with its suffix, posting only
// on a new result (and clearing the flag), the face buffer swap, and the
// bound of the record's entries.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FacePartBeauty/FacePartBeautyBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "effect/ZaskAlgorithm/Face/ZaskFaceAdapter.h"
#include "effect/ZaskAlgorithm/FacePartBeauty/ZaskFacePartBeautyAdapter.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/tests/AdapterTestSupport.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RequirementKeys.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFacePartBeauty.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/core/CBundle.h"

using namespace VQE;
using LustrinEngine::SharePtr;

namespace {

using BeautyEvents = calv_test::RecordEvents<algorithm_result_facepartbeauty_st>;

SharePtr<Zask::FacePartBeautyInfo> beautyInfo(size_t faces, int suffix, bool newResult) {
    SharePtr<Zask::FacePartBeautyInfo> info(new Zask::FacePartBeautyInfo());
    info->distance = 0.75f;
    info->faceChange = 1;
    info->together = 2;
    info->faceNum0 = 3;
    info->faceNum1 = 4;
    info->faceNum = static_cast<int32_t>(faces);
    info->newResult = newResult;
    info->keySuffix = suffix;
    for (size_t i = 0; i < faces; ++i) {
        info->faces.push_back({static_cast<int32_t>(100 + i), {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, {}});
    }
    return info;
}

class BeautyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        events.InitEventSystem(effectManager.getEventSystem());
        ASSERT_TRUE(events.addConsumerFunc(&BeautyEvents::handle));
        graph = manager->getDefaultGraph();
        beauty = SharePtr<Zask::FacePartBeautyBuffer>(new Zask::FacePartBeautyBuffer());
        result.addResult(Zask::FACE_PART_BEAUTY, beauty.get());
        runtime.bundle = &bundle;
    }

    bool convert() {
        ConversionContext context{process, runtime, graph, target.get(), nullptr, &result, &effectManager};
        return adapter.zask2OldAlgorithmResult(context);
    }

    std::vector<algorithm_result_facepartbeauty_st> drain() { return calv_test::drainEvents(effectManager, events); }

    EffectManager effectManager;
    BeautyEvents events;
    std::unique_ptr<AlgorithmManager> manager = calv_test::makeManager();
    Zask::Graph* graph = nullptr;
    SharePtr<Zask::FacePartBeautyBuffer> beauty;
    calv_testing::OwnedAlgorithmResult resultOwner;
    LustrinEngine::LEAlgorithmResult& result = *resultOwner;
    VRC::CBundle bundle;
    ZaskRuntimeInfo runtime;
    ZaskProcessInfo process;
    ZaskFacePartBeautyAdapter adapter;
    std::unique_ptr<algorithm_result_facepartbeauty_st> target =
        std::make_unique<algorithm_result_facepartbeauty_st>();
};

}  // namespace

TEST_F(BeautyFixture, KeySuffixPostingAndEntries) {
    struct Row {
        const char* what;
        size_t faces;
        int suffix;
        bool newResult;
        const char* key;
        int32_t entries;
        size_t posted;
    };
    const Row rows[] = {
        {"suffix 0 with a new result", 2, 0, true, "facepartbeauty_0", 2, 1},
        {"no suffix", 2, -1, true, "facepartbeauty", 2, 1},
        {"suffix 12", 1, 12, true, "facepartbeauty_12", 1, 1},
        {"no new result: published, not posted", 2, -1, false, "facepartbeauty", 2, 0},
        {"entries past the record are dropped", 500, -1, true, "facepartbeauty", 436, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        beauty->info = beautyInfo(row.faces, row.suffix, row.newResult);
        bundle = VRC::CBundle();
        target->clear();
        ASSERT_TRUE(convert());
        EXPECT_EQ(bundle.GetHandle(row.key), target.get());
        if (row.suffix != -1) {
            EXPECT_FALSE(bundle.ContainsKey("facepartbeauty"));
        }
        EXPECT_EQ(target->faceNum, static_cast<int32_t>(row.faces));
        EXPECT_FLOAT_EQ(target->distance, 0.75f);
        EXPECT_EQ(target->faceChange, 1);
        EXPECT_EQ(target->together, 2);
        EXPECT_EQ(target->faceNum0, 3);
        EXPECT_EQ(target->faceNum1, 4);
        const FacePartBeautyEntry& last = target->faces[row.entries - 1];
        EXPECT_EQ(last.beauty_id, 100 + row.entries - 1);
        EXPECT_FLOAT_EQ(last.beauty_score[0], 0.1f);
        EXPECT_FLOAT_EQ(last.beauty_score[4], 0.5f);
        if (row.entries < algorithm_result_facepartbeauty_st::kMaxEntries) {
            EXPECT_EQ(target->faces[row.entries].beauty_id, 0);
        }
        EXPECT_FALSE(beauty->info->newResult) << "the flag reads clear after the conversion";
        const auto seen = drain();
        ASSERT_EQ(seen.size(), row.posted);
        if (row.posted) {
            EXPECT_EQ(seen[0].faces[row.entries - 1].beauty_id, 100 + row.entries - 1);
        }
        // A second conversion of the same result posts nothing: the flag was cleared.
        ASSERT_TRUE(convert());
        EXPECT_TRUE(drain().empty());
    }
}

TEST_F(BeautyFixture, ShortScoreListsLeaveTheRestZero) {
    beauty->info = beautyInfo(1, -1, false);
    beauty->info->faces[0].beauty_score = {0.9f, 0.8f};
    target->faces[0].beauty_score[4] = 7.0f;
    ASSERT_TRUE(convert());
    EXPECT_FLOAT_EQ(target->faces[0].beauty_score[1], 0.8f);
    EXPECT_FLOAT_EQ(target->faces[0].beauty_score[2], 0.0f);
    EXPECT_FLOAT_EQ(target->faces[0].beauty_score[4], 0.0f);
}

TEST_F(BeautyFixture, SwapFlagExchangesTheFaceBuffers) {
    SharePtr<Zask::FaceBuffer> thisPass(new Zask::FaceBuffer());
    SharePtr<Zask::FaceBuffer> otherPass(new Zask::FaceBuffer());
    result.addResult(Zask::FACE, thisPass.get());
    result.setOtherPassFaceBuffer(otherPass.get());
    struct Step {
        int swapFlag;
        Zask::ZaskBuffer* face;
    };
    for (const Step step : {Step{0, thisPass.get()}, Step{1, otherPass.get()}, Step{2, otherPass.get()},
                            Step{1, thisPass.get()}}) {
        SCOPED_TRACE(step.swapFlag);
        beauty->info = beautyInfo(1, -1, false);
        beauty->info->swapFlag = step.swapFlag;
        ASSERT_TRUE(convert());
        EXPECT_EQ(result.getResult(Zask::FACE), step.face);
    }
}

TEST_F(BeautyFixture, MissingInputsFailWithoutPublishing) {
    {
        SCOPED_TRACE("no configuration");
        beauty->info = SharePtr<Zask::FacePartBeautyInfo>();
        calv_testing::EngineLogCapture log;
        EXPECT_FALSE(convert());
        EXPECT_EQ(log.count("facePartBeautyConfig"), 1);
    }
    {
        SCOPED_TRACE("no target");
        beauty->info = beautyInfo(1, -1, true);
        ConversionContext context{process, runtime, graph, nullptr, nullptr, &result, &effectManager};
        calv_testing::EngineLogCapture log;
        EXPECT_FALSE(adapter.zask2OldAlgorithmResult(context));
        EXPECT_EQ(log.count("facePartBeautyResult"), 1);
        EXPECT_TRUE(beauty->info->newResult) << "nothing posted, so the flag stays";
    }
    EXPECT_FALSE(bundle.ContainsKey("facepartbeauty"));
    EXPECT_TRUE(drain().empty());
}

TEST(FacePartBeautyRecord, ClearZeroesEverythingCloneCopies) {
    auto record = std::make_unique<algorithm_result_facepartbeauty_st>();
    record->header[1] = 4;
    record->faceNum1 = 2;
    record->faces[435].beauty_score[4] = 0.5f;
    std::unique_ptr<algorithm_result_facepartbeauty_st> copy(record->clone());
    record->clear();
    EXPECT_EQ(record->header[1], 0u);
    EXPECT_EQ(record->faceNum1, 0);
    EXPECT_FLOAT_EQ(record->faces[435].beauty_score[4], 0.0f);
    EXPECT_EQ(copy->header[1], 4u);
    EXPECT_FLOAT_EQ(copy->faces[435].beauty_score[4], 0.5f);
    EXPECT_STREQ(copy->getClassName(), "algorithm_result_facepartbeauty_st");
}

// Through the manager: the face-part-beauty requirement builds the node
// behind the real face node and the registered adapter publishes the record.
TEST(FacePartBeautyFrame, RequirementBitBuildsTheNodeAndPublishesTheRecord) {
    registerZaskFaceAdapter();
    registerZaskFacePartBeautyAdapter();
    Zask::testing::AlgorithmScript script;
    script.inputs = {{0, Zask::RESULT_BLIT_IMAGE}};
    script.outputs = {{0, Zask::RESULT_FACE_PART_BEAUTY}};
    script.writer = [](Zask::testing::ScriptedAlgorithm&, Zask::ZaskAlgorithmNodeContext&, Zask::ZaskBuffer& buffer,
                       uint32_t) { dynamic_cast<Zask::FacePartBeautyBuffer&>(buffer).info = beautyInfo(3, 1, true); };
    Zask::testing::ScopedScriptedType beautyAlgorithm(Zask::FACE_PART_BEAUTY, script);
    calv_test::KeyFrame run;
    ASSERT_NO_FATAL_FAILURE(run.process("facepartbeauty"));
    auto& manager = run.manager;
    VRC::CBundle& bundle = run.bundle;
    Zask::Graph* graph = manager->getDefaultGraph();
    ASSERT_NE(graph->getNode("face_part_beauty_0"), nullptr);
    ASSERT_NE(graph->getNode("face_0"), nullptr);
    auto* record = static_cast<algorithm_result_facepartbeauty_st*>(bundle.GetHandle("facepartbeauty_1"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->faceNum, 3);
    EXPECT_EQ(record->faces[2].beauty_id, 102);
}

// Through the manager, two passes of one frame: the face adapter's second
// pass hands the first pass's faces to the frame result, and the swap the
// part-beauty node asks for puts them back in front of the second pass's.
TEST(FacePartBeautyFrame, SecondPassSwapsTheFirstPassFacesBackIn) {
    registerZaskFaceAdapter();
    registerZaskFacePartBeautyAdapter();
    Zask::testing::AlgorithmScript script;
    script.inputs = {{0, Zask::RESULT_BLIT_IMAGE}};
    script.outputs = {{0, Zask::RESULT_FACE_PART_BEAUTY}};
    // The part-beauty node asks for the swap on the second pass only.
    auto swapFlag = std::make_shared<int32_t>(0);
    script.writer = [swapFlag](Zask::testing::ScriptedAlgorithm&, Zask::ZaskAlgorithmNodeContext&,
                               Zask::ZaskBuffer& buffer, uint32_t) {
        auto info = beautyInfo(1, 0, false);
        info->swapFlag = *swapFlag;
        dynamic_cast<Zask::FacePartBeautyBuffer&>(buffer).info = info;
    };
    Zask::testing::ScopedScriptedType beautyAlgorithm(Zask::FACE_PART_BEAUTY, script);
    calv_test::KeyFrame run;
    VqeRequirement requirement;
    requirement.enableRequiremnetBit(0);
    requirement.enableRequiremnetBit(47);
    LustrinEngine::LEAlgorithmResult* result = run.bridge.getLEAlgorithmResultByIndex(0);
    ASSERT_NE(result, nullptr);
    auto pass = [&](int32_t executeIndex, int32_t faces) {
        run.models.module.setFaces(faces);
        *swapFlag = executeIndex;
        run.frame.runtime.executeIndex = executeIndex;
        run.frame.runtime.extraValue = 0;
        ZaskProcessInfo info = run.manager->getProcessInfo(requirement, VqeAlgorithmArrayExtParam());
        ASSERT_EQ(run.manager->prepare(info, run.frame.runtime), 0);
        ASSERT_EQ(run.manager->processAlgorithmTexture(info, run.frame.runtime), 0);
    };
    ASSERT_NO_FATAL_FAILURE(pass(0, 1));
    Zask::ZaskBuffer* firstPass = result->getResult(Zask::FACE);
    ASSERT_NE(firstPass, nullptr);
    EXPECT_EQ(result->getFaceCount(), 1);

    ASSERT_NO_FATAL_FAILURE(pass(1, 2));
    auto* secondPassRecord = static_cast<algorithm_result_face_st*>(run.bundle.GetHandle("facedetect_1"));
    ASSERT_NE(secondPassRecord, nullptr);
    EXPECT_EQ(secondPassRecord->face_info.face_count, 2) << "the second pass's record holds its own faces";
    EXPECT_EQ(result->getResult(Zask::FACE), firstPass) << "the renderer sees the first pass's faces";
    EXPECT_EQ(result->getFaceCount(), 1);
    result->swapFaceBuffer();
    EXPECT_EQ(result->getFaceCount(), 2) << "the second pass's faces wait in the other slot";

    // A second pass without a first one swaps in no earlier frame's faces.
    ASSERT_NO_FATAL_FAILURE(pass(1, 2));
    EXPECT_EQ(result->getResult(Zask::FACE), nullptr);
}
