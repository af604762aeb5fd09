// The render manager's side of the render device and of the built-ins on a
// real context: per-frame device switches, the current record's built-in
// items, the effect-switch statistics point, and frames whose textures live
// in the app's native pixel buffers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/base/RenderManager.h"
#include "effect/base/tests/GlFrameTestSupport.h"
#include "effect/base/tests/RenderManagerTestSupport.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/effect_framework/config/EffectContext.h"
#include "foundation/Performance/PerformanceCap.h"
#include "render_core/core/RenderDevice.h"

namespace {

using VQE::RenderManager;

constexpr unsigned W = 16;
constexpr unsigned H = 8;

std::string pkg(const std::string& name) {
    return std::string(CALV_SOURCE_DIR) + "/effect/base/tests/data/render_pkg/" + name;
}

// The recording host with the instance's performance counters and the
// native-buffer switch of the platform configuration.
class PerfHost : public rm_test::RecordingHost {
public:
    LustrinEngine::PerformanceCap* getPerformanceCap() override { return &perf; }
    bool getEnableNativeBuffer() override { return nativeBuffers; }
    LustrinEngine::PerformanceCap perf;
    bool nativeBuffers = false;
};

// A render manager on a FW x FH frame; with `native` its engine keeps a
// texture cache for the app's pixel buffers.
template <unsigned FW, unsigned FH, bool Native>
class RenderManagerFrame : public rm_test::GlFrameTest<FW, FH> {
protected:
    void SetUp() override {
        rm_test::GlFrameTest<FW, FH>::SetUp();
        rm_test::registerRenderTestTypes();
        host.nativeBuffers = Native;
        rm = std::make_unique<RenderManager>();
        rm->attachContext(&context);
        rm->setEffectListener(&host);
        ASSERT_EQ(rm->init(&host, VRC::ER_GLES30), 0);
        rm->initRenderEngine();
        device = rm->getRenderEngine()->getRenderDevice();
    }
    void TearDown() override {
        rm.reset();
        rm_test::GlFrameTest<FW, FH>::TearDown();
    }
    int frame(void* srcBuffer = nullptr, void* dstBuffer = nullptr) {
        VRC::CBundle bundle;
        return rm->processTexture(this->src.texture, srcBuffer, FW, FH, this->dst.texture, dstBuffer, bundle);
    }
    // Filters load through the asset system: an effect is ready on its second frame.
    int load() {
        int r = frame();
        return r != 0 ? r : frame();
    }

    PerfHost host;
    VQE::EffectContext context;
    std::unique_ptr<RenderManager> rm;
    VRC::RenderDevice* device = nullptr;
};

using GlRenderManagerDevice = RenderManagerFrame<W, H, false>;

// ------------------------------------------------------------ device switches

TEST_F(GlRenderManagerDevice, FlushModeSetsBothSwitchesEveryFrame) {
    struct Case {
        VQE::vqe_flush_mode mode;
        bool markDirty;
        bool flushEach;
    };
    // Run in order: the last row switches mode 1 off again.
    const Case cases[] = {
        {VQE::VQE_FLUSH_NONE, false, false},
        {VQE::VQE_FLUSH_FRAMEBUFFERS, true, false},
        {VQE::VQE_FLUSH_EACH_COMMAND, false, true},
        {VQE::VQE_FLUSH_FRAMEBUFFERS, true, false},
        {VQE::VQE_FLUSH_NONE, false, false},
    };
    for (const Case& c : cases) {
        rm->setFlushFlag(c.mode);
        VRC::CBundle bundle;
        rm->beforeRender(src.texture, nullptr, dst.texture, nullptr, W, H, bundle);
        EXPECT_EQ(device->m_markFramebuffersDirty, c.markDirty) << "mode " << c.mode;
        EXPECT_EQ(device->m_flushEachCommand, c.flushEach) << "mode " << c.mode;
        EXPECT_TRUE(device->m_clearEnabled) << "mode " << c.mode;
    }
    // Frames still render in every mode.
    rm->setFlushFlag(VQE::VQE_FLUSH_EACH_COMMAND);
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(output(), input);
}

TEST_F(GlRenderManagerDevice, ClearSwitchFollowsTheManagerWithinTheDeviceModel) {
    // Something switched clearing off during a frame: the next frame has it again.
    device->m_clearEnabled = false;
    VRC::CBundle bundle;
    rm->beforeRender(src.texture, nullptr, dst.texture, nullptr, W, H, bundle);
    EXPECT_TRUE(device->m_clearEnabled);
    // A device model that must not clear keeps clearing off.
    device->setClearAllowed(false);
    rm->beforeRender(src.texture, nullptr, dst.texture, nullptr, W, H, bundle);
    EXPECT_FALSE(device->m_clearEnabled);
    device->setClearAllowed(true);
    rm->beforeRender(src.texture, nullptr, dst.texture, nullptr, W, H, bundle);
    EXPECT_TRUE(device->m_clearEnabled);
}

// ------------------------------------------------------- built-in configuration

// A built-in that writes down every configuration call it gets.
class RecordingBuiltIn : public rm_test::TypedFeature {
public:
    RecordingBuiltIn(const std::string& type, const std::string& name, std::vector<std::string>* log)
        : TypedFeature(type), m_name(name), m_log(log) {}
    void applyBuildInConfig(const VQE::vqe_build_in_item_st* item) override {
        m_log->push_back(m_name + " apply " + (item ? item->type : std::string("null")));
    }
    void clearBuildIn() override { m_log->push_back(m_name + " clear"); }
    void resumeConfig() override { m_log->push_back(m_name + " resume"); }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

TEST_F(GlRenderManagerDevice, BuiltInConfigurationReachesTheBuiltInsOfTheItemsType) {
    std::vector<std::string> log;
    // "two_tints" lists one built-in item, of type TestTintRed.
    RecordingBuiltIn red("TestTintRed", "red", &log);
    RecordingBuiltIn green("TestTintGreen", "green", &log);
    RecordingBuiltIn bare("TestBare", "bare", &log);  // no render protocol
    red.attachProtocol(new chain_test::TintFilter(rm_test::kRedHalf));
    green.attachProtocol(new chain_test::TintFilter(rm_test::kGreenHalf));
    red.setOrderKey(20);
    green.setOrderKey(10);
    for (auto* f : {&red, &green, &bare}) {
        f->attachContext(&context);
        rm->attachFeature(f);
    }
    log.clear();

    struct Case {
        const char* operation;
        std::vector<std::string> withoutRecord;
        std::vector<std::string> withRecord;
    };
    const VQE::vqe_build_in_item_st greenItem{"TestTintGreen", false, true, 0, 10};
    const std::vector<Case> cases = {
        {"apply", {}, {"red apply TestTintRed"}},
        {"apply item", {}, {"green apply TestTintGreen"}},
        {"clear", {}, {"bare clear", "green clear", "red clear"}},
        {"resume", {}, {"green resume", "red resume"}},
    };
    auto run = [&](const std::string& operation) {
        log.clear();
        if (operation == "apply") rm->applyBuildInConfig();
        if (operation == "apply item") rm->applyBuildInFeature(&greenItem);
        if (operation == "clear") rm->clearBuildInConfig();
        if (operation == "resume") rm->resumeBuildInConfig();
        return log;
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.operation), c.withoutRecord) << c.operation << " without record";
    ASSERT_EQ(rm->setEffect(pkg("two_tints"), 0, 1, false, "", nullptr), 1);
    ASSERT_EQ(load(), 0);
    ASSERT_TRUE(rm->getCurEffect());
    for (const Case& c : cases) EXPECT_EQ(run(c.operation), c.withRecord) << c.operation;
    log.clear();
    rm->applyBuildInFeature(nullptr);
    EXPECT_TRUE(log.empty());
    for (auto* f : {&red, &green, &bare}) rm->forgetFeature(f);
}

// ------------------------------------------------------------ statistics point

TEST_F(GlRenderManagerDevice, EffectSwitchStatisticsPointOncePerRebuild) {
    LustrinEngine::StatisticsFrameCost* stats = host.perf.getStatisticsFrameCost(LustrinEngine::PET_EFFECT_SWITCH);
    ASSERT_NE(stats, nullptr);
    stats->setEnabled(true);
    const std::string tag = "RenderManager::setEffect m_configManager.buildChainV2 001";
    auto pointsOfFrame = [&] {
        stats->reset();
        stats->beginRecord();
        EXPECT_EQ(frame(), 0);
        std::vector<std::string> names;
        for (const auto& entry : stats->pointNames()) names.push_back(entry.second);
        return names;
    };
    // init flags a rebuild: the first frame records the point once.
    EXPECT_EQ(pointsOfFrame(), std::vector<std::string>{tag});
    EXPECT_TRUE(pointsOfFrame().empty());  // nothing to rebuild
    rm->setShouldRebuildChain(true);
    EXPECT_EQ(pointsOfFrame(), std::vector<std::string>{tag});
    EXPECT_TRUE(pointsOfFrame().empty());
}

}  // namespace
