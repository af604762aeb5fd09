// The remaining settings and state accessors of the effect manager (no GL).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "effect/base/EffectABConfig.h"
#include "effect/base/EffectConfigParseUtil.h"
#include "effect/base/EffectManager.h"
#include "effect/base/VQEContext.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/TextureManager.h"

namespace {

class EffectManagerSettings : public ::testing::Test {
protected:
    void SetUp() override {
        VQE::EffectABConfig::resetForTesting();
        manager = std::make_unique<VQE::EffectManager>();
    }
    void TearDown() override {
        manager.reset();
        VQE::EffectABConfig::resetForTesting();
    }
    std::unique_ptr<VQE::EffectManager> manager;
};

TEST_F(EffectManagerSettings, LinearWorkingColourSpacePicksTheEvenCode) {
    struct Case {
        bool linear;
        int host;
        int effect;
    };
    for (const Case& c : {Case{false, 3, 3}, Case{true, 3, 2}, Case{true, 0, 0}, Case{true, 5, 4},
                          Case{true, 9, -1}, Case{false, 9, -1}}) {
        const bool value = c.linear;
        VQE::EffectABConfig::configABValue("effect_working_color_space_linear", &value, 0);
        manager->initABConfigValue();
        ASSERT_EQ(manager->abSwitches().workingColorSpaceLinear, c.linear);
        manager->setWyColorSpace(c.host);
        EXPECT_EQ(static_cast<int8_t>(manager->getEffectColorSpace()), c.effect) << c.host << " linear " << c.linear;
        EXPECT_EQ(manager->getColorSpaceLua(), c.effect);
    }
}

// The two process-wide switches: a key the app never configured leaves the
// logger's console and the texture fallback as they are.
TEST_F(EffectManagerSettings, ProcessWideSwitchesChangeOnlyWhenConfigured) {
    VQEBasic::VQELog* log = VQEBasic::VQELog::GetSingleton();
    bool& fallback = VRC::TextureManager::s_enable_create_texture_fail_fallback;
    struct Case {
        const char* key;
        std::function<bool()> read;
        std::function<void(bool)> write;
    };
    const Case cases[] = {
        {"enable_console_logging", [&] { return log->consoleOutput(); }, [&](bool on) { log->setConsoleOutput(on); }},
        {"enable_create_texture_fail_fallback", [&] { return fallback; }, [&](bool on) { fallback = on; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const bool before = c.read();
        for (bool start : {false, true}) {
            VQE::EffectABConfig::resetForTesting();
            c.write(start);
            manager->initABConfigValue();
            EXPECT_EQ(c.read(), start) << "absent key";
            for (bool value : {true, false}) {
                c.write(!value);
                VQE::EffectABConfig::configABValue(c.key, &value, 0);
                manager->initABConfigValue();
                EXPECT_EQ(c.read(), value);
            }
        }
        // A new instance applies a configured value before its first line.
        const bool value = !before;
        VQE::EffectABConfig::configABValue(c.key, &value, 0);
        c.write(before);
        VQE::EffectManager another;
        EXPECT_EQ(c.read(), value);
        c.write(before);
    }
}

TEST_F(EffectManagerSettings, NativeBufferSwitchIsReadNotJustFound) {
    EXPECT_FALSE(manager->getEnableNativeBuffer());  // no platform configuration
    struct Case {
        bool listed;
        bool value;
        bool expected;
    };
    for (const Case& c : {Case{false, false, false}, Case{true, false, false}, Case{true, true, true}}) {
        VQE::vqe_effect_platform_config_st config;
        if (c.listed) config.switches["enable_native_texture_buffer"] = c.value;
        manager->setEffectPlatformConfig(config);
        EXPECT_EQ(manager->getEnableNativeBuffer(), c.expected) << c.listed << c.value;
    }
}

TEST_F(EffectManagerSettings, OutputSizeFollowsTheDisplay) {
    manager->setDisplayMetric(720, 1280);
    EXPECT_EQ(manager->getOutputWidth(), 720);
    EXPECT_EQ(manager->getOutputHeight(), 1280);
    EXPECT_NEAR(manager->getInputAspectRatio(), 1280.0 / 720.0, 1e-9);
}

TEST_F(EffectManagerSettings, SwitchesAndStoredState) {
    EXPECT_EQ(manager->getUsePipelineProcessor(), 0);
    EXPECT_EQ(manager->usePipelineProcessor(true), 0);
    EXPECT_EQ(manager->getUsePipelineProcessor(), 1);
    EXPECT_EQ(manager->usePipeline3Buffer(true), 0);
    EXPECT_TRUE(manager->getUsePipeline3Buffer());
    // Without a processor the clean-up and the wait switch have nothing to do.
    EXPECT_EQ(manager->cleanPipelineProcessorTask(true), 0);
    EXPECT_EQ(manager->setWaitResult(true), 0);
    EXPECT_EQ(manager->setPictureEditAppMode(true), 0);
    EXPECT_EQ(manager->getPictureEditAppMode(), 0);
    EXPECT_FALSE(manager->setGLClear(false));  // no render manager before init
    // Made on the first request, the same object after.
    EXPECT_NE(manager->getMVController(), nullptr);
    EXPECT_EQ(manager->getMVController(), manager->getMVController());
    EXPECT_EQ(manager->getTransitionDuration(), 0);
}

TEST_F(EffectManagerSettings, HandleIsAlsoEnteredInTheContext) {
    manager->setHandle(0x1234);
    EXPECT_EQ(manager->getHandle(), 0x1234u);
    ASSERT_NE(manager->getContext(), nullptr);
    EXPECT_EQ(manager->getContext()->getHandle(), 0x1234u);
}

TEST_F(EffectManagerSettings, ABValuesAreReadByType) {
    bool flag = true;
    EXPECT_TRUE(manager->getABValue("effect_working_color_space_linear", flag));
    EXPECT_FALSE(flag);
    int number = 0;
    EXPECT_FALSE(manager->getABValue("effect_working_color_space_linear", number));  // a bool, not an int
    std::string text;
    EXPECT_FALSE(manager->getABValue("no_such_switch", text));
}

TEST_F(EffectManagerSettings, MessageModeIsOnlyReadWithTheSceneEngine) {
    const bool on = true;
    VQE::EffectABConfig::configABValue("enable_lustrin_message", &on, 0);
    manager->getLustrinMessageEnabledFromConfig();
    EXPECT_FALSE(manager->getLustrinMessageMode());  // no scene engine attached
}

}  // namespace
