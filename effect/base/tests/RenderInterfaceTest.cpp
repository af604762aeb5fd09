// The render manager through its interface, without GL: operations whose
// subsystem is missing answer "not initialised" (-9) with a log line.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "effect/base/RenderManager.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "effect/base/tests/RenderManagerTestSupport.h"
#include "render_core/testing/LogCapture.h"

namespace {

using VQE::RenderInterface;

// An effect interface that cannot serve a render manager.
class PlainEffectInterface : public VQE::EffectInterface {
public:
    VQE::RenderCache* getRenderCache() override { return nullptr; }
};

}  // namespace

TEST(RenderInterfaceTest, MissingSubsystemsAnswerNotInitialised) {
    VQE::RenderManager manager;
    RenderInterface& rm = manager;
    char info[64] = {};
    const std::vector<std::pair<const char*, std::function<int32_t()>>> calls = {
        {"initLustrinRenderScene", [&] { return rm.initLustrinRenderScene(); }},
        {"getInfoString", [&] { return rm.getInfoString(info); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        calv_test::LogCapture log;
        EXPECT_EQ(call(), RenderInterface::kNotInitialised);
        EXPECT_TRUE(log.contains(std::string("RenderManager::") + name + ": not initialised"));
    }
    EXPECT_FALSE(rm.checkComposerEffectExist("a"));
    EXPECT_TRUE(rm.getCurrentComposerEffects().empty());
    EXPECT_TRUE(rm.getComposerEffects().empty());
}

TEST(RenderInterfaceTest, KeptValuesAnswerThroughTheInterface) {
    VQE::RenderManager manager;
    RenderInterface& rm = manager;
    rm.setComposerEnable(true);
    rm.setComposerOrderType(2);
    bool enable = false;
    int32_t orderType = 0;
    EXPECT_EQ(rm.dumpComposerEffectMode(enable, orderType), 0);
    EXPECT_TRUE(enable);
    EXPECT_EQ(orderType, 2);
    rm.setCaptureFeatureName("Filter");
    EXPECT_EQ(rm.getCaptureFeatureName(), "Filter");
    rm.setShouldRebuildChainActive(true);
    EXPECT_TRUE(manager.isShouldRebuildChainActive());
    EXPECT_EQ(rm.getCurSrcTexture(), nullptr);  // no engine before init
    EXPECT_EQ(rm.getEffectByName(nullptr), nullptr);
}

TEST(RenderInterfaceTest, InitRefusesAnEffectInterfaceThatCannotServeIt) {
    VQE::RenderManager manager;
    PlainEffectInterface plain;
    calv_test::LogCapture log;
    EXPECT_EQ(static_cast<RenderInterface&>(manager).init(&plain, VRC::ER_GLES30, nullptr), -1);
    EXPECT_TRUE(log.contains("does not serve a render manager"));
    EXPECT_EQ(manager.getRenderEngine(), nullptr);
}

TEST(RenderInterfaceTest, BuildInFeatureStatesListTypeAndStatusOfEach) {
    VQE::RenderManager manager;
    EXPECT_EQ(manager.getBuildInFeatureStates(), "");
    rm_test::TypedFeature beauty("Beauty");
    rm_test::TypedFeature filter("Filter");
    beauty.setFeatureStatus(VQE::VQE_FEATURE_STATUS_LOADED, true);
    filter.setFeatureStatus(VQE::VQE_FEATURE_STATUS_INITED, true);
    manager.attachFeature(&beauty);
    manager.attachFeature(&filter);
    EXPECT_EQ(manager.getBuildInFeatureStates(), "Beauty:2|Filter:1|");
    manager.forgetFeature(&beauty);
    manager.forgetFeature(&filter);
}
