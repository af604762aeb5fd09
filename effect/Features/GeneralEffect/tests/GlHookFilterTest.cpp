// The hook filter on a real engine: CPU measures, alias mode, hooks and clones.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/GeneralEffect/HookFilter.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEEffect.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "effect/effect_framework/protocol/tests/ProtocolTestSupport.h"
#include "render_core/core/CBundle.h"

using namespace VQE;

namespace {

constexpr unsigned W = 80;
constexpr unsigned H = 60;

class CountingHook : public HookFilter {
public:
    using HookFilter::HookFilter;
    bool takeCpuCopy(VRC::CBundle& bundle) override {
        ++copies;
        return HookFilter::takeCpuCopy(bundle);
    }
    int copies = 0;
};

std::vector<unsigned char> flat(unsigned char v) {
    std::vector<unsigned char> p(W * H * 4, v);
    for (size_t i = 3; i < p.size(); i += 4) p[i] = 255;
    return p;
}

class GlHookFilter : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        GlEngineTest::SetUp();
        if (IsSkipped()) return;
        m_hook = std::make_unique<CountingHook>(true);
        prepare(*m_hook, "hook", W, H);
    }
    void TearDown() override {
        m_hook.reset();
        m_next.setInputTexture(nullptr, 0);
        m_textures.clear();
        GlEngineTest::TearDown();
    }
    void run(HookFilter& hook, const std::vector<unsigned char>& frame) {
        m_textures.push_back(upload(frame, W, H));
        hook.setInputTexture(m_textures.back().get(), 0);
        hook.processNewFrame(m_bundle, 0);
    }
    std::unique_ptr<CountingHook> m_hook;
    std::vector<VRC::SharePtr<VRC::Texture>> m_textures;
    std::vector<std::string> m_journal;
    protocol_test::ProbeNode m_next{"next", &m_journal};
    VRC::CBundle m_bundle;
};

TEST_F(GlHookFilter, ReadsBackOnlyWhileCommandsWait) {
    run(*m_hook, flat(10));
    EXPECT_EQ(m_hook->copies, 0);
    m_hook->pushHookCommand("light", HookFilter::HOOK_FRAME_BRIGHTNESS);
    run(*m_hook, flat(10));
    EXPECT_EQ(m_hook->copies, 1);
    EXPECT_EQ(m_hook->cpuWidth(), 8);
    EXPECT_EQ(m_hook->cpuHeight(), 6);
    run(*m_hook, flat(10));
    EXPECT_EQ(m_hook->copies, 1);

    // A smaller input gets a copy of its own size, not the stale larger one.
    std::vector<unsigned char> small(40 * 30 * 4, 255);
    m_textures.push_back(upload(small, 40, 30));
    m_hook->setInputTexture(m_textures.back().get(), 0);
    m_hook->pushHookCommand("light", HookFilter::HOOK_FRAME_BRIGHTNESS);
    m_hook->processNewFrame(m_bundle, 0);
    EXPECT_EQ(m_hook->cpuWidth(), 4);
    EXPECT_EQ(m_hook->cpuHeight(), 3);
    EXPECT_NEAR(m_hook->getFloatData("light"), 1.f, 1e-5f);
}

TEST_F(GlHookFilter, FrameBrightnessIsReadOnce) {
    struct Case {
        unsigned char grey;
        float expected;
    } cases[] = {{0, 1e-6f}, {255, 1.f + 1e-6f}};
    for (const Case& c : cases) {
        m_hook->pushHookCommand("light", HookFilter::HOOK_FRAME_BRIGHTNESS);
        run(*m_hook, flat(c.grey));
        EXPECT_NEAR(m_hook->getFloatData("light"), c.expected, 1e-6f) << int(c.grey);
        EXPECT_EQ(m_hook->getFloatData("light"), 0.f);
    }
}

TEST_F(GlHookFilter, BackgroundBrightness) {
    auto matting = std::make_unique<algorithm_result_matting_st>();
    matting->mask_width = 40;
    matting->mask_height = 30;
    m_bundle.SetHandle("matting", matting.get());
    struct Case {
        unsigned char maskValue;
        unsigned char grey;
        float expected;
    } cases[] = {
        {255, 55, 0.0875f},  // everything foreground: no background to measure
        {0, 55, 0.35f},      // a uniformly dark background
        {0, 0, 0.4375f},     // the value is capped
        {0, 255, 0.f},
    };
    for (const Case& c : cases) {
        std::fill(matting->mask, matting->mask + 40 * 30, c.maskValue);
        m_hook->pushHookCommand("matting", HookFilter::HOOK_BACKGROUND_BRIGHTNESS);
        run(*m_hook, flat(c.grey));
        EXPECT_NEAR(m_hook->getFloatData("matting"), c.expected, 1e-4f) << int(c.maskValue) << " " << int(c.grey);
    }
    // A mask claiming more bytes than its record holds yields nothing.
    matting->mask_width = 4000;
    matting->mask_height = 4000;
    m_hook->pushHookCommand("matting", HookFilter::HOOK_BACKGROUND_BRIGHTNESS);
    run(*m_hook, flat(55));
    EXPECT_EQ(m_hook->getFloatData("matting"), 0.f);
    // A handle of another kind under a script-chosen name is never read as a mask.
    std::vector<unsigned char> bytes(16, 0xff);
    m_bundle.SetHandle("detectImage", bytes.data());
    m_hook->pushHookCommand("detectImage", HookFilter::HOOK_BACKGROUND_BRIGHTNESS);
    m_hook->pushHookCommand("detectImage", HookFilter::HOOK_MASK_RECT);
    run(*m_hook, flat(55));
    EXPECT_EQ(m_hook->getFloatData("detectImage"), 0.f);
    EXPECT_TRUE(m_hook->getFloatArray("detectImage").empty());
}

TEST_F(GlHookFilter, MaskRectangleCountsBytesAbove80) {
    auto matting = std::make_unique<algorithm_result_matting_st>();
    matting->mask_width = 10;
    matting->mask_height = 8;
    m_bundle.SetHandle("person_matting", matting.get());
    struct Case {
        uint8_t value;
        std::vector<float> expected;
    } cases[] = {
        {80, {0.f, 1.f, 0.9f, 0.125f}},
        {81, {0.3f, 0.75f, 0.3f, 0.75f}},  // a single set column reports that column
    };
    for (const Case& c : cases) {
        matting->mask[2 * 10 + 3] = c.value;
        m_hook->pushHookCommand("person_matting", HookFilter::HOOK_MASK_RECT);
        run(*m_hook, flat(0));
        const std::vector<float> rect = m_hook->getFloatArray("person_matting");
        ASSERT_EQ(rect.size(), 4u);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(rect[i], c.expected[i], 1e-6f) << int(c.value) << " " << i;
        EXPECT_TRUE(m_hook->getFloatArray("person_matting").empty());
    }
}

TEST_F(GlHookFilter, OldestOfElevenCommandsIsDropped) {
    for (int i = 0; i < 11; ++i) m_hook->pushHookCommand("c" + std::to_string(i), HookFilter::HOOK_FRAME_BRIGHTNESS);
    run(*m_hook, flat(128));
    EXPECT_EQ(m_hook->getFloatData("c0"), 0.f);
    for (int i = 1; i < 11; ++i) EXPECT_GT(m_hook->getFloatData("c" + std::to_string(i)), 0.f) << i;
}

TEST_F(GlHookFilter, ScriptHookNotifiesNoTarget) {
    m_hook->addTarget(&m_next, 0);
    run(*m_hook, flat(50));
    EXPECT_EQ(m_next.processed, 0);
    m_hook->setHooked(true);
    run(*m_hook, flat(50));
    EXPECT_EQ(m_next.processed, 1);
    expectImage(read(m_hook->getOutputTexture()), flat(50), W, H, 0, "hook_pass");
}

TEST_F(GlHookFilter, AddBaseFeatureHookNotifiesItsTargets) {
    HookFilter::registerMaker();
    VQEEffect effect;
    VQEBaseFeature* feature = effect.addBaseFeature("hookpoint", true, true);
    ASSERT_NE(feature, nullptr);
    auto* hook = dynamic_cast<HookFilter*>(feature->getRenderProtocol());
    ASSERT_NE(hook, nullptr);
    EXPECT_TRUE(hook->isChained());
    EXPECT_EQ(hook->getTag(), "hookpoint");
    prepare(*hook, "hookpoint", W, H);
    hook->addTarget(&m_next, 0);
    run(*hook, flat(90));
    EXPECT_EQ(m_next.processed, 1);
    hook->removeAllTargets();
}

TEST_F(GlHookFilter, AliasModeSharesTheInputAndRestoresItsOwnName) {
    auto hook = std::make_unique<HookFilter>(false);
    prepare(*hook, "alias", W, H);
    VRC::SharePtr<VRC::Texture> output = hook->getOutputTexture();
    ASSERT_TRUE(output);
    const unsigned own = output->getTextureId();
    run(*hook, flat(33));
    EXPECT_EQ(output->getTextureId(), m_textures.back()->getTextureId());
    EXPECT_NE(own, m_textures.back()->getTextureId());
    hook.reset();
    EXPECT_EQ(output->getTextureId(), own);
}

TEST_F(GlHookFilter, CloneRendersTheSourceFilterAgain) {
    FeatureRegisterConfig::registerBaseConfig();
    HookFilter::registerMaker();
    const VRC::Vec4 tint(0.5f, 1.f, 0.25f, 1.f);
    VQEBaseFeature source;
    auto* node = new chain_test::TintFilter(tint);
    prepare(*node, "tint", W, H);
    source.attachProtocol(node);
    std::unique_ptr<VQEBaseFeature> clone(source.clone("again", false));
    ASSERT_NE(clone, nullptr);
    auto* hook = dynamic_cast<HookFilter*>(clone->getRenderProtocol());
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hook->getInnerProtocol(), node);
    hook->attachRenderEngine(m_engine.get());
    // The source draws first, as the chain does, then the clone draws it again.
    const std::vector<unsigned char> frame = chain_test::pattern(W, H);
    VRC::SharePtr<VRC::Texture> input = upload(frame, W, H);
    node->setInputTexture(input.get(), 0);
    node->processNewFrame(m_bundle, 0);
    VRC::SharePtr<VRC::Texture> sourceOutput = node->getOutputTexture();
    hook->setInputTexture(input.get(), 0);
    hook->processNewFrame(m_bundle, 0);
    VRC::Texture* out = hook->getOutputTexture();
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out, sourceOutput.get());  // the clone's own output, lent to the source filter
    expectImage(read(out), chain_test::tinted(frame, tint), W, H, 1, "hook_clone");
    clone.reset();
}

}  // namespace
