// The clothes-segmentation adapter: the mask record, its bound and the
// parameter-block notification.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "algorithm_graph/Algorithm/ClothesSeg/ClothesSegBuffer.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "effect/ZaskAlgorithm/ClothesSeg/ZaskClothesSegAdapter.h"
#include "effect/ZaskAlgorithm/tests/AdapterTestSupport.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/algorithm/AlgorithmResultClothesSeg.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/core/CBundle.h"

using namespace VQE;
using LustrinEngine::SharePtr;

namespace {

using ClothesEvents = calv_test::LayerThreeEvents<algorithm_result_clothesSegParam_st>;

class ClothesAdapterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        events.InitEventSystem(effectManager.getEventSystem());
        ASSERT_TRUE(events.addConsumerFunc(&ClothesEvents::handle));
        clothes = SharePtr<Zask::ClothesSegBuffer>(new Zask::ClothesSegBuffer());
        clothes->info = SharePtr<Zask::ClothesSegInfo>(new Zask::ClothesSegInfo());
        result.addResult(Zask::CLOTHES_SEG, clothes.get());
        runtime.bundle = &bundle;
        target = std::make_unique<algorithm_result_clothesSeg_st>();
    }

    void setMask(int32_t width, int32_t height, size_t held) {
        Zask::ClothesSegInfo& info = *clothes->info;
        info.width = width;
        info.height = height;
        info.left = 1;
        info.top = 2;
        info.right = 3;
        info.bottom = 4;
        info.shiftX = 0.5f;
        info.shiftY = 0.25f;
        info.mask_data.assign(held, 9);
    }

    bool convert() {
        target->clear();
        ConversionContext context{process, runtime, nullptr, target.get(), nullptr, &result, &effectManager};
        return adapter.zask2OldAlgorithmResult(context);
    }

    std::vector<algorithm_result_clothesSegParam_st> drain() { return calv_test::drainEvents(effectManager, events); }

    EffectManager effectManager;
    ClothesEvents events;
    SharePtr<Zask::ClothesSegBuffer> clothes;
    calv_testing::OwnedAlgorithmResult resultOwner;
    LustrinEngine::LEAlgorithmResult& result = *resultOwner;
    VRC::CBundle bundle;
    ZaskRuntimeInfo runtime;
    ZaskProcessInfo process;
    ZaskClothesSegAdapter adapter;
    std::unique_ptr<algorithm_result_clothesSeg_st> target;
};

}  // namespace

TEST_F(ClothesAdapterFixture, FullMaskAndEightValueNotification) {
    setMask(224, 224, 224 * 224);
    ASSERT_TRUE(convert());
    EXPECT_EQ(target->param.width, 224);
    EXPECT_EQ(target->mask[0], 9);
    EXPECT_EQ(target->mask[224 * 224 - 1], 9);
    EXPECT_EQ(bundle.GetHandle("clothesSeg"), target.get());
    const auto seen = drain();
    ASSERT_EQ(seen.size(), 1u);
    const algorithm_result_clothesSegParam_st& p = seen[0];
    EXPECT_EQ(p.width, 224);
    EXPECT_EQ(p.height, 224);
    EXPECT_EQ(p.left, 1);
    EXPECT_EQ(p.top, 2);
    EXPECT_EQ(p.right, 3);
    EXPECT_EQ(p.bottom, 4);
    EXPECT_FLOAT_EQ(p.shiftX, 0.5f);
    EXPECT_FLOAT_EQ(p.shiftY, 0.25f);
}

TEST_F(ClothesAdapterFixture, MasksThatDoNotFitAreRefusedWhole) {
    struct Row {
        const char* what;
        int32_t width, height;
        size_t held;
        int32_t expectWidth, expectHeight;
        int logLines;
        uint8_t lastByte;  // of the width x height area that was kept
    };
    const Row rows[] = {
        {"larger than the array", 225, 224, 225 * 224, 0, 0, 1, 0},
        {"negative size", -4, 10, 40, 0, 0, 1, 0},
        {"short mask", 10, 10, 50, 10, 10, 0, 0},
        {"small mask", 10, 10, 100, 10, 10, 0, 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        setMask(row.width, row.height, row.held);
        calv_testing::EngineLogCapture log;
        ASSERT_TRUE(convert());
        EXPECT_EQ(target->param.width, row.expectWidth);
        EXPECT_EQ(target->param.height, row.expectHeight);
        EXPECT_EQ(log.count("clothesMask fits the record"), row.logLines);
        if (row.expectWidth > 0) EXPECT_EQ(target->mask[row.expectWidth * row.expectHeight - 1], row.lastByte);
        else EXPECT_EQ(target->mask[0], 0);
        const auto seen = drain();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].width, row.expectWidth);
    }
}

TEST_F(ClothesAdapterFixture, MissingResultFails) {
    clothes->info = SharePtr<Zask::ClothesSegInfo>();
    calv_testing::EngineLogCapture log;
    EXPECT_FALSE(convert());
    EXPECT_EQ(log.count("clothesRes"), 1);
    EXPECT_FALSE(bundle.ContainsKey("clothesSeg"));
    EXPECT_TRUE(drain().empty());
}
