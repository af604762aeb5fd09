// The resource loader's rounds over a scripted effect state.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Features/MusicVideo/filter/VQEMVResourceLoader.h"
#include "effect/Features/MusicVideo/parser/VQEMVRecords.h"
#include "foundation/log/VQELog.h"
#include "render_core/testing/LogCapture.h"

namespace {

// States answered in turn (the last one repeats); waits are counted, not slept.
// The manager pointer is only tested for null: every use of it is overridden.
class ScriptedLoader : public VQE::VQEMVResourceLoader {
public:
    explicit ScriptedLoader(std::vector<int> states)
        : VQE::VQEMVResourceLoader(reinterpret_cast<VQE::EffectManager*>(this)), m_states(std::move(states)) {}
    int checks = 0;
    int waits = 0;

protected:
    int prepareAndReadState() override {
        const size_t i = static_cast<size_t>(checks++);
        return m_states[i < m_states.size() ? i : m_states.size() - 1];
    }
    void waitRound() override { ++waits; }
    const char* effectName() override { return "mv_example"; }

private:
    std::vector<int> m_states;
};

constexpr int kLoading = 0x10;
constexpr int kLoaded = 0x100;
constexpr int kFailed = 0x1000;

TEST(MVResourceLoader, BudgetZeroIsOneCheck) {
    ScriptedLoader loading({kLoading, kLoaded});
    EXPECT_FALSE(loading.prepareResources(0));
    EXPECT_EQ(loading.checks, 1);
    EXPECT_EQ(loading.waits, 0);
    ScriptedLoader loaded({kLoaded});
    EXPECT_TRUE(loaded.prepareResources(0));
    EXPECT_EQ(loaded.checks, 1);
}

TEST(MVResourceLoader, BudgetGivesRoundsOfAQuarterMillisecond) {
    const struct {
        int budget;
        int64_t rounds;
    } cases[] = {  // the quotient in single precision: 2^31 - 1 rounds up
        {1000, 5}, {249, 1}, {250, 2}, {1, 1}, {-1, 9999999}, {2147483647, 8589936}};
    for (const auto& c : cases) EXPECT_EQ(VQE::VQEMVResourceLoader::roundsFor(c.budget), c.rounds) << c.budget;

    ScriptedLoader never({kLoading});
    EXPECT_FALSE(never.prepareResources(1000));
    EXPECT_EQ(never.waits, 5);
    EXPECT_EQ(never.checks, 6);
    ScriptedLoader late({kLoading, kLoading, kLoaded});
    EXPECT_TRUE(late.prepareResources(-1));
    EXPECT_EQ(late.waits, 2);
}

TEST(MVResourceLoader, FailedLoadEndsTheWaitWithItsLine) {
    calv_test::LogCapture log;
    ScriptedLoader failing({kLoading, kFailed});
    EXPECT_FALSE(failing.prepareResources(1000000));
    EXPECT_EQ(failing.waits, 1);
    EXPECT_EQ(log.levelOf("VQEMVResourceLoader load effect mv_example fail!"), VQEBasic::VQELog::callbackLevel(6))
        << log.text();
    ScriptedLoader noEffect({-1});
    EXPECT_FALSE(noEffect.prepareResources(1000));
    EXPECT_EQ(noEffect.checks, 1);
}

TEST(MVResourceLoader, NeedsADescriptorAndAnEffectManager) {
    calv_test::LogCapture log;
    std::map<int, VQE::VQEBaseFeature*> features;
    VQE::VQEMVResourceLoader without(nullptr);
    VQE::MVDescriptor d;
    EXPECT_FALSE(without.loadResources(features, &d, 0));
    EXPECT_TRUE(log.contains("VQEMVFilter[Error]: loadResources m_effectManager = (nil)")) << log.text();
    ScriptedLoader loaded({kLoaded});
    EXPECT_FALSE(loaded.loadResources(features, nullptr, 0));
    EXPECT_TRUE(log.contains("VQEMVFilter[Error]: loadResources descriptor is null!"));
    EXPECT_TRUE(loaded.loadResources(features, &d, 0));
}

}  // namespace
