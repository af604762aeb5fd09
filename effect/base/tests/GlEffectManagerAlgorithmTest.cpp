// The algorithm pass of a whole effect manager on a real context, against a
// recording algorithm side: order of the graph and task steps, sources,
// bundle keys, the CPU path and the algorithm configurations.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effect/base/CapabilityNames.h"
#include "effect/base/DuetCapInterface.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEContext.h"
#include "render_core/core/RenderEngine.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "effect/effect_framework/config/EffectConfig.h"

using em_test::req;

namespace {

class GlEffectManagerAlgorithm : public em_test::GlEffectManagerFixture {
protected:
    void SetUp() override {
        withSide = true;
        em_test::GlEffectManagerFixture::SetUp();
        side.calls.clear();
    }
    VQE::vqe_src_texture_st source() const { return VQE::vqe_src_texture_st{src.texture, W, H}; }
    std::vector<std::string> bundleKeys() {
        std::vector<std::string> keys;
        manager->frameBundle().GetKeys(keys);
        std::sort(keys.begin(), keys.end());
        return keys;
    }
};

// Each pass hands the effect's colour space to the render engine, where the
// filters that blend in the frame's gamut read it.
TEST_F(GlEffectManagerAlgorithm, ThePassSetsTheEnginesColourSpaceToTheEffects) {
    VRC::RenderEngine* engine = manager->getRenderManager()->getRenderEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->getColorSpace(), VRC::COLOR_SPACE_UNSET);
    manager->setWyColorSpace(3);  // the linear switch is off
    const auto s = source();
    manager->algorithmMultiTexture(&s, 1, VQE::vqe_algorithm_param_st());
    EXPECT_EQ(engine->getColorSpace(), 3);
    manager->setWyColorSpace(1);
    manager->algorithmMultiTexture(&s, 1, VQE::vqe_algorithm_param_st());
    EXPECT_EQ(engine->getColorSpace(), 1);
}

TEST_F(GlEffectManagerAlgorithm, GpuPassRunsGraphAndTasksInOrderAndFillsTheBundle) {
    side.activated = true;
    side.graphRuns = true;
    manager->processRequirements(req({0}), true);
    side.calls.clear();
    VQE::vqe_algorithm_param_st param;
    param.time = 1.5;
    param.frameSequence = 7;
    param.skinUnifiedInputIndex = 3;
    param.forceDraw = true;
    const auto s = source();
    ASSERT_EQ(manager->algorithmMultiTexture(&s, 1, param), 0);
    const std::vector<std::string> expected{"renderManager", "timestamp 1.500000", "checkEnv", "processInfo",
                                            "beginFrame",    "prepare 0",          "execute 0", "task",
                                            "releaseTask",   "clean"};
    EXPECT_EQ(side.calls, expected);
    ASSERT_EQ(side.prepared.size(), 1u);
    const VQE::GraphRuntimeInfo& rt = side.prepared[0];
    EXPECT_EQ(rt.textureId, src.texture);
    EXPECT_EQ(rt.lastPreparedIndex, -1);
    EXPECT_EQ(rt.frameSequence, 7);
    EXPECT_EQ(rt.rotation, 2);
    EXPECT_FALSE(rt.buffer);
    ASSERT_EQ(side.tasks.size(), 1u);
    const AlgorithmPreProcessConfig pre = manager->getAlgorithmSize();
    EXPECT_EQ(side.tasks[0].width, pre.width);
    EXPECT_EQ(side.tasks[0].height, pre.height);
    EXPECT_FLOAT_EQ(side.tasks[0].relativeWidth, static_cast<float>(W) / pre.width);
    EXPECT_TRUE(side.tasks[0].requirement.hasAlgorithm(0));

    // With the device facts of "DeviceInfoCap".
    const std::vector<std::string> keys{"ALGORITHM_FORCE", "algorithm_config", "assigned_models_config",
                                        "camera_view_matrix", "detectImage", "deviceOrient",
                                        "device_rotation_available", "device_rotation_forward",
                                        "device_rotation_quat", "device_rotation_timestamp", "force_draw",
                                        "frameOrient", "frame_device_orientation", "raw_feature_points_count",
                                        "requireparam", "resource_dir", "skinunified_input_index",
                                        "slam_timestamp", "tracking_status"};
    EXPECT_EQ(bundleKeys(), keys);
    const VRC::CBundle& b = manager->frameBundle();
    EXPECT_TRUE(b.GetBool("force_draw"));
    EXPECT_EQ(b.GetInt("skinunified_input_index"), 3);
    EXPECT_DOUBLE_EQ(b.GetDouble("slam_timestamp"), 1.5);
    EXPECT_NE(b.GetHandle("resource_dir"), nullptr);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlEffectManagerAlgorithm, WithoutGraphAlgorithmsThePreparedGraphIsNotExecuted) {
    manager->processRequirements(req({0}), true);
    side.calls.clear();
    const auto s = source();
    ASSERT_EQ(manager->algorithmMultiTexture(&s, 1, VQE::vqe_algorithm_param_st()), 0);
    EXPECT_EQ(side.calls,
              (std::vector<std::string>{"renderManager", "processInfo", "beginFrame", "prepare 0", "task",
                                        "releaseTask", "clean"}));
}

TEST_F(GlEffectManagerAlgorithm, FurtherSourcesOnlyWithTheSeveralSourcesBit) {
    Target second = makeTarget(W, H);
    const VQE::vqe_src_texture_st both[2] = {source(), VQE::vqe_src_texture_st{second.texture, W, H}};
    struct Case {
        std::vector<int> bits;
        int count;
        size_t expectedSources;
    } cases[] = {{{0}, 2, 1}, {{0, 47}, 2, 2}, {{0, 47}, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "count " << c.count << " bits " << c.bits.size());
        VqeRequirement r;
        for (int b : c.bits) r.setAlgorithm(b);
        manager->processRequirements(r, true);
        side.prepared.clear();
        side.tasks.clear();
        ASSERT_EQ(manager->algorithmMultiTexture(both, c.count, VQE::vqe_algorithm_param_st()), 0);
        ASSERT_EQ(side.prepared.size(), c.expectedSources);
        EXPECT_EQ(side.tasks.size(), c.expectedSources);
        if (c.expectedSources == 2) {
            EXPECT_EQ(side.prepared[1].textureId, second.texture);
            EXPECT_EQ(side.prepared[1].sourceIndex, 1);
            EXPECT_EQ(side.prepared[1].lastPreparedIndex, 0);
        }
    }
    destroyTarget(second);
}

// A duet capability that shows the algorithms the sources in reverse order.
class ReversingDuet : public VQE::DuetCapInterface {
public:
    void duetAlgoTexAdjust(std::vector<VQE::vqe_src_texture_st>& s) override {
        std::reverse(s.begin(), s.end());
        ++adjusted;
    }
    void setDuetWidth(int32_t w) override { width = w; }
    void setDuetHeight(int32_t h) override { height = h; }
    int adjusted = 0;
    int32_t width = 0, height = 0;
};

TEST_F(GlEffectManagerAlgorithm, DuetCapabilityAdjustsSeveralSources) {
    ReversingDuet duet;
    manager->getContext()->registerCap(VQE::kDuetCap, static_cast<VQE::DuetCapInterface*>(&duet));
    Target second = makeTarget(W, H);
    const VQE::vqe_src_texture_st both[2] = {source(), VQE::vqe_src_texture_st{second.texture, W, H}};
    manager->processRequirements(req({0, 47}), true);
    ASSERT_EQ(manager->algorithmMultiTexture(both, 2, VQE::vqe_algorithm_param_st()), 0);
    EXPECT_EQ(duet.adjusted, 1);
    ASSERT_EQ(side.prepared.size(), 2u);
    EXPECT_EQ(side.prepared[0].textureId, second.texture);
    manager->getContext()->registerCap(VQE::kDuetCap, nullptr);
    destroyTarget(second);
}

TEST_F(GlEffectManagerAlgorithm, EmptyRequirementLetsTheGraphDropItsAlgorithms) {
    const auto s = source();
    EXPECT_EQ(manager->algorithmMultiTexture(&s, 1, VQE::vqe_algorithm_param_st()), -11);
    EXPECT_EQ(side.calls, (std::vector<std::string>{"renderManager", "processInfo", "prepare 0", "clean"}));
    EXPECT_TRUE(side.executed.empty());
    EXPECT_TRUE(side.tasks.empty());
    // While a sticker is being monitored the graph is left alone.
    manager->monitor().setStickerId(12);
    side.calls.clear();
    EXPECT_EQ(manager->algorithmMultiTexture(&s, 1, VQE::vqe_algorithm_param_st()), -11);
    EXPECT_EQ(side.calls, std::vector<std::string>{"renderManager"});
}

TEST_F(GlEffectManagerAlgorithm, ForbiddenBitsNeverReachTheAlgorithmSide) {
    manager->setForceCloseAlgorithm(req({10}));
    manager->processRequirements(req({0, 10}), true);
    const auto s = source();
    ASSERT_EQ(manager->algorithmMultiTexture(&s, 1, VQE::vqe_algorithm_param_st()), 0);
    ASSERT_EQ(side.tasks.size(), 1u);
    EXPECT_TRUE(side.tasks[0].requirement.hasAlgorithm(0));
    EXPECT_FALSE(side.tasks[0].requirement.hasAlgorithm(10));
}

TEST_F(GlEffectManagerAlgorithm, CpuPathHandsTheFrameAtDisplaySizeToTheTasks) {
    side.graphRuns = true;
    manager->processRequirements(req({16}), true);
    side.calls.clear();
    const auto s = source();
    ASSERT_EQ(manager->algorithmMultiTexture(&s, 1, VQE::vqe_algorithm_param_st()), 0);
    // The code-scan input is the display itself.
    EXPECT_EQ(manager->getAlgorithmSize().width, static_cast<int>(W));
    EXPECT_EQ(manager->getAlgorithmSize().height, static_cast<int>(H));
    EXPECT_EQ(side.calls,
              (std::vector<std::string>{"renderManager", "processInfo", "prepare 0", "execute 0", "buffer"}));
    ASSERT_EQ(side.prepared.size(), 1u);
    EXPECT_TRUE(side.prepared[0].buffer);
    EXPECT_NE(side.prepared[0].pixels, nullptr);
    EXPECT_EQ(side.bufferWidth, static_cast<int>(W));
    EXPECT_EQ(side.bufferHeight, static_cast<int>(H));
    EXPECT_FLOAT_EQ(side.bufferScaleX, 1.0f);
    auto r = platform::testing::compareRgba(side.bufferPixels, input, W, H, 1, "em_cpu_path_buffer");
    EXPECT_TRUE(r.match) << "max diff " << r.maxDiff << "; " << r.actualPath;
    EXPECT_EQ(manager->frameBundle().GetHandle("detectImage"), manager->currentDetectBuffer()->data());

    // A CPU copy of the frame is used as it is.
    std::vector<unsigned char> flat(W * H * 4, 9);
    VQE::vqe_src_texture_st cpu{0, W, H, flat.data()};
    ASSERT_EQ(manager->algorithmMultiTexture(&cpu, 1, VQE::vqe_algorithm_param_st()), 0);
    EXPECT_EQ(side.bufferPixels, std::vector<uint8_t>(flat.begin(), flat.end()));
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlEffectManagerAlgorithm, AlgorithmConfigurationsWithAppOverrides) {
    vqe_effect_st effect;
    effect.algorithmConfigs.push_back({"a", "/p/a", {}});
    effect.algorithmConfigs.push_back({"b", "/p/b", {}});
    manager->setAlgorithmConfigOverride("b", "/app/b");
    manager->setAlgorithmConfigOverride("c", "/app/c");
    auto paths = [this](const vqe_effect_st* e) {
        VRC::CBundle b;
        manager->addAlgorithmConfigsIntoBundle(b, e);
        const VRC::CBundle* p = b.GetBundle("algorithm_param_config_path");
        std::vector<std::string> out;
        if (!p) return out;
        for (const char* k : {"a", "b", "c"}) out.push_back(p->GetString(k) ? *p->GetString(k) : "-");
        return out;
    };
    // A new effect's own configuration wins over an earlier override of the same name.
    EXPECT_EQ(paths(&effect), (std::vector<std::string>{"/p/a", "/p/b", "/app/c"}));
    // Overrides made while the effect stays apply.
    manager->setAlgorithmConfigOverride("b", "/app/b2");
    EXPECT_EQ(paths(&effect), (std::vector<std::string>{"/p/a", "/app/b2", "/app/c"}));
    // No effect: nothing added, and both maps are forgotten.
    EXPECT_TRUE(paths(nullptr).empty());
    EXPECT_EQ(paths(&effect), (std::vector<std::string>{"/p/a", "/p/b", "-"}));
}

}  // namespace

#include "foundation/Performance/PerformanceCap.h"

namespace {

TEST_F(GlEffectManagerAlgorithm, PerFrameStatisticsSpanThePassAndTheFrame) {
    auto* cap = manager->getContext()->getCapAs<LustrinEngine::PerformanceCap>(VQE::kPerformanceCap);
    ASSERT_NE(cap, nullptr);
    LustrinEngine::StatisticsFrameCost* perFrame = cap->getStatisticsFrameCost(LustrinEngine::PET_RENDER_THREAD);
    perFrame->setEnabled(true);
    // The app's own requirement stays across frames (the effects' is rebuilt with the chain).
    manager->setExternalAlgorithm(req({0}));
    const auto s = source();
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_EQ(manager->algorithmMultiTexture(&s, 1, VQE::vqe_algorithm_param_st()), 0);
        EXPECT_TRUE(perFrame->isRecording());
        ASSERT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 0.1 * frame), 0);
        EXPECT_FALSE(perFrame->isRecording()) << "the frame ends the record";
    }
    EXPECT_EQ(perFrame->frameCount(), 2u);
    EXPECT_FALSE(perFrame->tagMismatch());
    ASSERT_FALSE(perFrame->pointNames().empty());
    EXPECT_EQ(perFrame->pointNames().begin()->second, "EffectManager::algorithmMultiTexture begin");
}

}  // namespace
