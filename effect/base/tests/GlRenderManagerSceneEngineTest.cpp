// The render manager's scene-engine hooks on a real context: both frame
// paths update the bridge exactly when the scene engine is in use, linking
// the chain sets the engine-filter flag from the chain's nodes, and tick
// keeps the scene's time step.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "effect/effect_framework/config/EffectContext.h"
#include "effect/base/LustrinEffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/base/tests/GlFrameTestSupport.h"
#include "effect/base/tests/RecordingSceneEnginePort.h"
#include "effect/base/tests/RenderManagerTestSupport.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"

namespace {

using VQE::RenderManager;
using VQE::testing_support::FakeBridgeHost;
using VQE::testing_support::RecordingSceneEnginePort;

constexpr unsigned W = 16;
constexpr unsigned H = 8;

// A node that draws through the scene engine.
class EngineTint : public chain_test::TintFilter {
public:
    EngineTint() : chain_test::TintFilter(VRC::Vec4(1, 1, 1, 1)) {}
    bool hasSceneEngineFilter() const override { return true; }
};

class SceneEngineHost : public rm_test::RecordingHost {
public:
    bool getUseLustrin() override { return useEngine; }
    VQE::LustrinEffectManager* getLustrinEffectManager() override { return bridge; }
    bool useEngine = false;
    VQE::LustrinEffectManager* bridge = nullptr;
};

class GlRenderManagerSceneEngine : public rm_test::GlFrameTest<W, H> {
protected:
    void SetUp() override {
        GlFrameTest::SetUp();
        rm_test::registerRenderTestTypes();
        port.current = VQE::testing_support::fakeInstance(1);
        bridgeHost.port = &port;
        bridge = std::make_unique<VQE::LustrinEffectManager>(&bridgeHost);
        bridgeHost.bridge = bridge.get();
        bridge->setLustrinManager(VQE::testing_support::fakeManager());
        bridge->lustrinLoad();
        host.bridge = bridge.get();
        rm = std::make_unique<RenderManager>();
        rm->attachContext(&context);
        rm->setEffectListener(&host);
        ASSERT_EQ(rm->init(&host, VRC::ER_GLES30), 0);
        rm->initRenderEngine();
    }
    void TearDown() override {
        rm.reset();
        bridge.reset();
        GlFrameTest::TearDown();
    }
    int frame(double time) {
        VRC::CBundle bundle;
        bundle.SetDouble("effect_frame_time_stamp", time);
        return rm->processTexture(src.texture, nullptr, W, H, dst.texture, nullptr, bundle);
    }
    int mimo(double time) {
        const VQE::vqe_texture_param_st records[2] = {
            {src.texture, static_cast<int32_t>(W), static_cast<int32_t>(H), nullptr, RenderManager::kUsageInput},
            {dst.texture, static_cast<int32_t>(W), static_cast<int32_t>(H), nullptr, RenderManager::kUsageOutput}};
        VRC::CBundle bundle;
        bundle.SetDouble("effect_frame_time_stamp", time);
        return rm->processTextureMIMO(records, 2, bundle);
    }

    VQE::EffectContext context;
    RecordingSceneEnginePort port;
    FakeBridgeHost bridgeHost;
    std::unique_ptr<VQE::LustrinEffectManager> bridge;
    SceneEngineHost host;
    std::unique_ptr<RenderManager> rm;
};

TEST_F(GlRenderManagerSceneEngine, BothFramePathsUpdateTheBridgeExactlyWhenTheEngineIsInUse) {
    struct Case {
        bool useEngine;
        bool mimo;
    };
    const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.useEngine ? "engine" : "no engine") + (c.mimo ? ", MIMO" : ", one input"));
        host.useEngine = c.useEngine;
        const int before = port.builtinUpdates;
        const size_t times = port.engineTimes.size();
        ASSERT_EQ(c.mimo ? mimo(2.5) : frame(2.5), 0);
        EXPECT_EQ(port.builtinUpdates - before, c.useEngine ? 1 : 0);
        EXPECT_EQ(port.engineTimes.size() - times, c.useEngine ? 1u : 0u);
    }
    // The one-input path wraps the output texture, the MIMO path passes none;
    // the input's wrapper is made once for both paths.
    ASSERT_EQ(port.wraps.size(), 3u);
    EXPECT_EQ(port.wraps[0].glId, src.texture);
    EXPECT_EQ(port.wraps[1].glId, dst.texture);
    EXPECT_EQ(port.wraps.back().glId, 0u);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRenderManagerSceneEngine, LinkingTheChainSetsTheEngineFilterFlagFromItsNodes) {
    host.useEngine = true;
    rm_test::TypedFeature plain("TestTintRed");
    plain.attachProtocol(new chain_test::TintFilter(rm_test::kRedHalf));
    plain.setOrderKey(20);
    plain.attachContext(&context);
    rm->attachFeature(&plain);
    ASSERT_EQ(frame(0.0), 0);
    EXPECT_FALSE(bridge->getEngineFilterFlag()) << "no engine filter in the chain";

    rm_test::TypedFeature engine("TestTintGreen");
    engine.attachProtocol(new EngineTint());
    engine.setOrderKey(30);
    engine.attachContext(&context);
    rm->attachFeature(&engine);
    ASSERT_EQ(frame(0.04), 0);
    EXPECT_TRUE(bridge->getEngineFilterFlag());

    rm->detachFeature(&engine);
    ASSERT_EQ(frame(0.08), 0);
    EXPECT_FALSE(bridge->getEngineFilterFlag());
    rm->detachFeature(&plain);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRenderManagerSceneEngine, TickKeepsTheSceneTimeStep) {
    EXPECT_DOUBLE_EQ(rm->getSceneDeltaTime(), 0.0);
    rm->tick(0.04);
    EXPECT_DOUBLE_EQ(rm->getSceneDeltaTime(), 0.04);
    EXPECT_EQ(rm->getScene(), nullptr) << "no chain scene without the scene engine";
}

}  // namespace
