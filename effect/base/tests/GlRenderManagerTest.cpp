#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "effect/Features/Base/3DBase/base/scene/TimeLineMessageCenter.h"
#include "effect/base/PreProcessCluster.h"
#include "effect/base/RenderManager.h"
#include "effect/base/RenderUtils.h"
#include "effect/base/VQEEffect.h"
#include "effect/base/tests/GlFrameTestSupport.h"
#include "effect/base/tests/RenderManagerTestSupport.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/effect_framework/config/EffectContext.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "effect/effect_framework/res/tests/AssetTestSupport.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/TextureManager.h"

namespace {

using VQE::RenderManager;
using VQE::VQEBaseFeature;

constexpr unsigned W = 16;
constexpr unsigned H = 8;

std::string pkg(const std::string& name) { return std::string(CALV_SOURCE_DIR) + "/effect/base/tests/data/render_pkg/" + name; }

// The frame's textures (src, dst) belong to the host, not to the render manager.
class GlRenderManager : public rm_test::GlFrameTest<W, H> {
protected:
    void SetUp() override {
        GlFrameTest::SetUp();
        rm_test::registerRenderTestTypes();
        rm = std::make_unique<RenderManager>();
        rm->attachContext(&context);
        rm->setEffectListener(&host);
        ASSERT_EQ(rm->init(&host, VRC::ER_GLES30), 0);
        rm->initRenderEngine();
        textures = rm->getRenderEngine()->getTextureManager();
    }
    void TearDown() override {
        rm.reset();
        GlFrameTest::TearDown();
    }
    // Filters load through the asset system: an effect is ready on its second frame.
    int load() {
        int r = frame();
        return r != 0 ? r : frame();
    }
    int frame() {
        VRC::CBundle bundle;
        return rm->processTexture(src.texture, nullptr, W, H, dst.texture, nullptr, bundle);
    }
    void expectImage(const std::vector<unsigned char>& expected, const std::string& name) {
        auto r = platform::testing::compareRgba(output(), expected, W, H, 2, name);
        EXPECT_TRUE(r.match) << name << ": max diff " << r.maxDiff << "; " << r.actualPath;
    }
    std::vector<std::string> chainTypes() {
        std::vector<std::string> out;
        for (VQEBaseFeature* f : rm->getRenderChain()) out.push_back(f->getType());
        return out;
    }
    VQEBaseFeature* effectFeature(const std::string& type) {
        for (VQEBaseFeature* f : rm->getActiveEffect()->getFeatures())
            if (f->getType() == type) return f;
        return nullptr;
    }
    bool inChain(VQEBaseFeature* f) {
        const auto& c = rm->getRenderChain();
        return std::find(c.begin(), c.end(), f) != c.end();
    }

    rm_test::RecordingHost host;
    VQE::EffectContext context;
    std::unique_ptr<RenderManager> rm;
    VRC::TextureManager* textures = nullptr;
};

TEST_F(GlRenderManager, FrameRendersThroughTwoTintFeatures) {
    ASSERT_EQ(rm->setEffect(pkg("two_tints"), 0, 1, false, "", nullptr), 1);
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(chainTypes(), (std::vector<std::string>{"TestTintGreen", "TestTintRed", "Terminal"}));
    expectImage(chain_test::tinted(input, VRC::Vec4(0.5f, 0.5f, 1.f, 1.f)), "rm_two_tints");
    EXPECT_EQ(rm->getCurDstTexture()->getTextureId(), dst.texture);
    EXPECT_EQ(host.acks, (std::vector<std::string>{"17 3 1 " + pkg("two_tints")}));
    ASSERT_TRUE(rm->getCurEffect());
    EXPECT_EQ(rm->getCurEffect()->loadState, -1);
    // A second frame neither rebuilds nor reports again.
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(host.acks.size(), 1u);
    expectImage(chain_test::tinted(input, VRC::Vec4(0.5f, 0.5f, 1.f, 1.f)), "rm_two_tints_again");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRenderManager, LoadFailureLeavesTheOutputUntouched) {
    ASSERT_EQ(rm->setEffect(pkg("failing"), 0, 5, false, "", nullptr), 1);
    ASSERT_EQ(frame(), 0);  // still loading: the chain has only the terminal feature
    upload(dst, std::vector<unsigned char>(W * H * 4, 77));
    EXPECT_EQ(frame(), -1);
    expectImage(std::vector<unsigned char>(W * H * 4, 77), "rm_failed_untouched");
    EXPECT_EQ(host.acks, (std::vector<std::string>{"17 4 5 " + pkg("failing")}));
    ASSERT_TRUE(rm->getCurEffect() == nullptr);  // reported failed (-3)
    // The failure is reported once; later frames render without the effect.
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(host.acks.size(), 1u);
    expectImage(input, "rm_failed_then_copy");
}

TEST_F(GlRenderManager, FeatureSwitchOffCopiesThroughTheTerminalFeature) {
    ASSERT_EQ(rm->setEffect(pkg("two_tints"), 0, 1, false, "", nullptr), 1);
    host.featureStage = false;
    ASSERT_EQ(load(), 0);
    expectImage(input, "rm_switch_off_copy");
    host.terminalStage = false;
    const std::vector<unsigned char> before = output();
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(output(), before);  // nothing drawn at all
}

TEST_F(GlRenderManager, EmptyChainWithoutEffectCopiesInput) {
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(chainTypes(), std::vector<std::string>{"Terminal"});
    expectImage(input, "rm_terminal_only");
}

TEST_F(GlRenderManager, SwitchingAcknowledgements) {
    // A copy of the package that can be broken between two loads.
    namespace fs = std::filesystem;
    const fs::path scratch = fs::path(CALV_TEST_OUTPUT_DIR) / "rm_switch_pkg";
    fs::remove_all(scratch);
    fs::create_directories(scratch.parent_path());  // the output folder may not exist yet in a fresh build
    fs::copy(pkg("two_tints_moved"), scratch, fs::copy_options::recursive);
    const std::string moved = scratch.string();

    struct Step {
        const char* name;
        std::string path;
        bool force;
        bool breakFirst;
        int32_t expectedResult;
        std::vector<std::string> expectedAcks;  // acks added by this step
        bool sameEffect;                        // the shown effect object stays
    };
    const std::vector<Step> steps = {
        {"first", pkg("two_tints"), false, false, 1, {"17 3 1 " + pkg("two_tints")}, false},
        // The package on screen asked for again is answered as soon as the
        // frame sees it loaded, not only when a later request replaces it.
        {"same_path_again", pkg("two_tints"), false, false, 1, {"17 3 2 " + pkg("two_tints")}, true},
        {"same_name_elsewhere", moved, false, false, 1, {"17 3 3 " + moved}, false},
        {"force_reload", moved, true, false, 1, {"17 3 4 " + moved}, false},
        // Refused: the effect on screen stays.
        {"force_reload_unparsable", moved, true, true, 3, {"17 4 5 " + moved}, true},
        {"empty_path", "", false, false, 1, {"17 3 6 "}, false},
        {"unparsable", pkg("broken"), false, false, 3, {"17 4 7 " + pkg("broken")}, false},
    };
    int32_t request = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        ++request;
        if (s.breakFirst) std::ofstream(scratch / "config.json") << "{ not json";
        VQE::VQEEffect* before = rm->getActiveEffect();
        const size_t acks = host.acks.size();
        EXPECT_EQ(rm->setEffect(s.path, 0, request, s.force, "", nullptr), s.expectedResult);
        load();
        std::vector<std::string> added(host.acks.begin() + acks, host.acks.end());
        EXPECT_EQ(added, s.expectedAcks);
        if (s.sameEffect) {
            EXPECT_EQ(rm->getActiveEffect(), before);
            EXPECT_NE(rm->getCurEffect(), nullptr);
        }
        if (s.expectedResult == 1 && !s.path.empty()) {
            ASSERT_NE(rm->getActiveEffect(), nullptr);
            EXPECT_EQ(rm->getActiveEffect()->getConfig()->rootPath, s.path);
        }
    }
    // Unparsable packages are also announced on the message centre.
    EXPECT_NE(std::find(host.posted.begin(), host.posted.end(), "17 4 4097 " + pkg("broken")), host.posted.end());
    EXPECT_EQ(rm->getActiveEffect(), nullptr);
    EXPECT_EQ(rm->getCurEffect(), nullptr);
    fs::remove_all(scratch);
}

// The same package asked for twice before its load reports: the first
// request is superseded and answered at once, the second by the load; each
// once, in order.
TEST_F(GlRenderManager, TheSamePackageTwiceWhilePendingAnswersBothRequestsOnceInOrder) {
    const size_t acks = host.acks.size();
    ASSERT_EQ(rm->setEffect(pkg("two_tints"), 0, 1, false, "", nullptr), 1);
    ASSERT_EQ(rm->setEffect(pkg("two_tints"), 0, 2, false, "", nullptr), 1);
    load();
    load();
    const std::vector<std::string> added(host.acks.begin() + acks, host.acks.end());
    EXPECT_EQ(added, (std::vector<std::string>{"17 3 1 " + pkg("two_tints"), "17 3 2 " + pkg("two_tints")}));
    ASSERT_NE(rm->getActiveEffect(), nullptr);
}

TEST_F(GlRenderManager, LoadResourceWithTimeout) {
    struct Case {
        const char* package;
        int64_t timeout;
        int32_t expected;
    };
    const Case cases[] = {
        {"two_tints", 1000, 1}, {"two_tints", 0, 1}, {"two_tints", -1, 1}, {"failing", 1000, 0}, {"failing", -1, 0},
    };
    int32_t request = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.package) + " " + std::to_string(c.timeout));
        rm->setEffect("", 0, ++request, false, "", nullptr);
        rm->loadResourceWithTimeout(W, H, 0);
        rm->setEffect(pkg(c.package), 0, ++request, false, "", nullptr);
        EXPECT_EQ(rm->loadResourceWithTimeout(W, H, c.timeout), c.expected);
    }
    EXPECT_EQ(RenderManager::timeoutRounds(1000), 5);
    EXPECT_EQ(RenderManager::timeoutRounds(999), 4);
    EXPECT_EQ(RenderManager::timeoutRounds(1), 1);
    EXPECT_EQ(RenderManager::timeoutRounds(-1), 9999999);
}

TEST_F(GlRenderManager, BuiltInAgainstEffectFeatureByChangeType) {
    rm_test::TypedFeature builtIn("TestTintRed");
    builtIn.attachProtocol(new chain_test::TintFilter(rm_test::kRedHalf));
    builtIn.setOrderKey(20);
    builtIn.attachContext(&context);
    rm->attachFeature(&builtIn);
    ASSERT_EQ(rm->setEffect(pkg("two_tints"), 0, 1, false, "", nullptr), 1);
    ASSERT_EQ(load(), 0);
    VQEBaseFeature* effectRed = effectFeature("TestTintRed");
    ASSERT_NE(effectRed, nullptr);

    struct Case {
        int32_t changeType;
        bool effectSwitched;
        int builtInEnableBefore;
        bool effectInChain;
        bool builtInInChain;
        int builtInEnableAfter;
    };
    const Case cases[] = {
        {1, false, 1, true, false, 4},
        {3, false, 1, true, true, 1},
        {4, true, 1, true, false, 2},
        {4, false, 2, true, false, 2},  // keeps replacing in later builds
        {4, false, 1, false, true, 3},  // the app set the built-in again
        {0, false, 1, false, true, 1},
        {2, false, 4, false, true, 1},  // no longer replaced: put back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("change type " + std::to_string(c.changeType) + (c.effectSwitched ? " switched" : ""));
        rm->prepareEffectResV2(W, H);  // a frame start: no switch
        effectRed->setChangeType(c.changeType);
        builtIn.enable = c.builtInEnableBefore;
        if (c.effectSwitched) rm->setShouldRebuildChainActive(true);
        rm->setShouldRebuildChain(true);
        ASSERT_EQ(rm->buildChainV2(W, H), 0);
        EXPECT_EQ(inChain(effectRed), c.effectInChain);
        EXPECT_EQ(inChain(&builtIn), c.builtInInChain);
        EXPECT_EQ(builtIn.enable, c.builtInEnableAfter);
    }
    // A disabled built-in item leaves the effect feature out.
    rm->setEnableBuildInItems("TestTintRed", false);
    rm->setShouldRebuildChain(true);
    rm->buildChainV2(W, H);
    EXPECT_FALSE(inChain(effectRed));
    rm->detachFeature(&builtIn);
    rm->releaseEffect();
}

TEST_F(GlRenderManager, BuiltInReattachedFromAnAppThreadIsResumedOnTheFrameThread) {
    rm_test::TypedFeature builtIn("TestTintRed");
    auto* tint = new chain_test::TintFilter(rm_test::kRedHalf);
    builtIn.attachProtocol(tint);
    builtIn.setOrderKey(20);
    builtIn.attachContext(&context);
    // A built-in configuration that the last load wins: resuming puts back
    // what the protocol had before it (enabled, the feature's order).
    const VQE::vqe_build_in_item_st item{"TestTintRed", false, false, VQE::BUILDIN_CHANGE_TYPE_LASTLOAD, 5};
    builtIn.applyBuildInConfig(&item);
    ASSERT_FALSE(tint->isEnable());
    rm->attachFeature(&builtIn);
    // Nothing is written into the protocol on the attaching thread.
    EXPECT_FALSE(tint->isEnable());
    ASSERT_EQ(frame(), 0);
    EXPECT_TRUE(tint->isEnable());
    EXPECT_EQ(tint->getOrderKey(), 20);

    std::atomic<bool> done{false};
    std::thread app([&] {
        for (int i = 0; i < 500; ++i) rm->attachFeature(&builtIn);
        done = true;
    });
    int frames = 0;
    while (!done.load() || frames < 3) {
        ASSERT_EQ(frame(), 0);
        ++frames;
    }
    app.join();
    ASSERT_EQ(frame(), 0);
    EXPECT_TRUE(tint->isEnable());
    EXPECT_EQ(tint->getOrderKey(), 20);
    EXPECT_TRUE(inChain(&builtIn));
    rm->detachFeature(&builtIn);
    ASSERT_EQ(frame(), 0);
}

TEST_F(GlRenderManager, ColourFilterExclusionByPriorityAndSequence) {
    struct Case {
        const char* name;
        int32_t changeType;
        bool attachBuiltInAfterEffect;
        bool builtInWins;
        bool effectDrawn;
    };
    const Case cases[] = {
        {"change_type_2_loses", 2, false, true, false},
        {"change_type_1_wins", 1, false, false, true},
        {"equal_priority_newer_effect_wins", 0, false, false, true},
        {"equal_priority_newer_built_in_wins", 0, true, true, false},
        {"change_type_3_does_not_compete", 3, false, true, true},
    };
    rm_test::ScopedFeatureType filterType("Filter", "TestTintRedFilter");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rm_test::TypedFeature builtIn("Filter");
        builtIn.attachProtocol(new chain_test::TintFilter(rm_test::kGreenHalf));
        builtIn.setOrderKey(2000);
        builtIn.attachContext(&context);
        if (!c.attachBuiltInAfterEffect) rm->attachFeature(&builtIn);
        rm->setEffect(pkg("filter_effect"), 0, 1, false, "", nullptr);
        if (c.attachBuiltInAfterEffect) rm->attachFeature(&builtIn);
        ASSERT_EQ(load(), 0);
        VQEBaseFeature* effectFilter = effectFeature("Filter");
        ASSERT_NE(effectFilter, nullptr);
        effectFilter->setChangeType(c.changeType);
        rm->setShouldRebuildChain(true);
        rm->buildChainV2(W, H);
        EXPECT_EQ(inChain(&builtIn), c.builtInWins);
        EXPECT_EQ(inChain(effectFilter), c.effectDrawn);
        rm->detachFeature(&builtIn);
        rm->setEffect("", 0, 2, false, "", nullptr);
        frame();
        rm->cleanCache();
    }
}

TEST_F(GlRenderManager, ChainOrderAndRequirementMerge) {
    rm_test::TypedFeature early("Early");
    early.attachProtocol(new chain_test::TintFilter(VRC::Vec4(1, 1, 1, 1)));
    early.setOrderKey(15);
    early.setMinorOrderKey(1);
    rm_test::TypedFeature earlier("Earlier");
    earlier.attachProtocol(new chain_test::TintFilter(VRC::Vec4(1, 1, 1, 1)));
    earlier.setOrderKey(15);
    earlier.setMinorOrderKey(0);
    early.attachContext(&context);
    earlier.attachContext(&context);
    rm->attachFeature(&early);
    rm->attachFeature(&earlier);
    ASSERT_EQ(rm->setEffect(pkg("two_tints"), 0, 1, false, "", nullptr), 1);
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(chainTypes(), (std::vector<std::string>{"TestTintGreen", "Earlier", "Early", "TestTintRed", "Terminal"}));
    EXPECT_EQ(rm->getRenderChainFeatureByOrderKey(15, 0), &earlier);
    EXPECT_EQ(rm->getRenderChainFeatureByOrderKey(15, 7), &early);  // clamped to the last
    EXPECT_EQ(rm->getRenderChainFeatureByOrderKey(10, 0), nullptr);  // an effect feature
    EXPECT_EQ(rm->getRenderChainFeatureByOrderKey(99, 0), nullptr);

    // OR of bits and the larger blit sizes, for chain features only.
    VqeRequirement a;
    a.setAlgorithm(4);
    a.blitWidth = 320;
    a.blitHeight = 100;
    VqeRequirement b;
    b.setAlgorithm(70);
    b.setParam(3);
    b.blitWidth = 200;
    b.blitHeight = 180;
    VqeRequirement outside;
    outside.setAlgorithm(9);
    VQE::AlgorithmPairs effectPairs{{"root/", a}};
    VQE::AlgorithmPairs featurePairs{{effectFeature("TestTintGreen")->getAbsolutePath(), b},
                                     {"/not/in/chain", outside}};
    const VqeRequirement merged = rm->mergeRequirement(effectPairs, featurePairs);
    EXPECT_TRUE(merged.hasAlgorithm(4));
    EXPECT_TRUE(merged.hasAlgorithm(70));
    EXPECT_FALSE(merged.hasAlgorithm(9));
    EXPECT_TRUE(merged.hasParam(3));
    EXPECT_EQ(merged.blitWidth, 320);
    EXPECT_EQ(merged.blitHeight, 180);
    rm->detachFeature(&early);
    rm->detachFeature(&earlier);
    rm->releaseEffect();
}

TEST_F(GlRenderManager, ChangeTypePriorities) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 1000}, {1, 9999}, {2, 0}, {3, 1000}, {4, 1000}, {-1, 1000}, {5, 1000}};
    for (auto [type, priority] : cases) EXPECT_EQ(RenderManager::changeType2Priority(type), priority) << type;
}

TEST_F(GlRenderManager, CacheLimitZeroNeverDeletesTheActiveEffect) {
    ASSERT_EQ(rm->setEffect(pkg("two_tints"), 0, 1, false, "", nullptr), 1);
    ASSERT_EQ(load(), 0);
    VQE::VQEEffect* active = rm->getActiveEffect();
    ASSERT_NE(active, nullptr);
    rm->setMaxEffectCacheNum(0);
    EXPECT_EQ(rm->getActiveEffect(), active);
    ASSERT_EQ(frame(), 0);  // still renders with the same effect
    EXPECT_EQ(rm->getActiveEffect(), active);
    expectImage(chain_test::tinted(input, VRC::Vec4(0.5f, 0.5f, 1.f, 1.f)), "rm_cache_zero");
}

namespace {
// Counts its runs and sees what the frame bundle hands it.
struct ProbeProcessor : VQE::PreProcessor {
    explicit ProbeProcessor(std::shared_ptr<int> destroyed) : PreProcessor("probe"), destroyed(std::move(destroyed)) {}
    ~ProbeProcessor() override { ++*destroyed; }
    void init() override { ++inits; }
    void handle(VRC::CBundle& bundle) override {
        ++handles;
        centre = bundle.GetHandle("timeline_message_center");
    }
    std::shared_ptr<int> destroyed;
    int inits = 0;
    int handles = 0;
    void* centre = nullptr;
};
}  // namespace

TEST_F(GlRenderManager, PreProcessorsRunEveryFrameWithTheMessageCentre) {
    auto destroyed = std::make_shared<int>(0);
    auto owned = std::make_unique<ProbeProcessor>(destroyed);
    ProbeProcessor* probe = owned.get();
    ASSERT_NE(rm->getPreProcessCluster(), nullptr);
    ASSERT_TRUE(rm->getPreProcessCluster()->addProcessor(std::move(owned)));
    EXPECT_EQ(probe->getRenderEngine(), rm->getRenderEngine());
    ASSERT_EQ(frame(), 0);
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(probe->inits, 1);
    EXPECT_EQ(probe->handles, 2);
    ASSERT_NE(rm->getTimeLineMessageCenter(), nullptr);
    EXPECT_EQ(probe->centre, rm->getTimeLineMessageCenter().get());
}

TEST_F(GlRenderManager, SecondInitReplacesAndReleasesWhatInitMade) {
    VQEBaseFeature* first = rm->getTerminalFeature();
    auto destroyed = std::make_shared<int>(0);
    ASSERT_TRUE(rm->getPreProcessCluster()->addProcessor(std::make_unique<ProbeProcessor>(destroyed)));
    std::weak_ptr<VQE::TimeLineMessageCenter> centre = rm->getTimeLineMessageCenter();
    auto message = std::make_shared<VQE::vqe_timeline_message_base_st>();
    message->key = "go";
    message->owner = 1;
    centre.lock()->registerMessage(message);
    ASSERT_EQ(frame(), 0);
    ASSERT_EQ(rm->init(&host, VRC::ER_GLES30), 0);
    EXPECT_NE(rm->getTerminalFeature(), first);
    // The old cluster (with its processors) is gone.  The message centre stays
    // (features hold its address) and starts empty.
    EXPECT_EQ(*destroyed, 1);
    ASSERT_FALSE(centre.expired());
    EXPECT_EQ(centre.lock(), rm->getTimeLineMessageCenter());
    EXPECT_EQ(centre.lock()->keyCount(), 0u);
    ASSERT_NE(rm->getPreProcessCluster(), nullptr);
    // Only the built-in face picker is back.
    EXPECT_EQ(rm->getPreProcessCluster()->size(), 1u);
    EXPECT_NE(rm->getPreProcessCluster()->getProcessor("face_pick"), nullptr);
    ASSERT_NE(rm->getTimeLineMessageCenter(), nullptr);
    EXPECT_NE(rm->getRenderUtils(), nullptr);
    ASSERT_EQ(frame(), 0);
    expectImage(input, "rm_second_init");
}

TEST_F(GlRenderManager, AssetsLeftDuringAFrameAreDeletedAtItsEnd) {
    auto probe = std::make_shared<assettest::Probe>();
    std::unique_ptr<VQE::AssetBase> asset = std::make_unique<assettest::TestAsset>("rm-trash", probe);
    std::shared_ptr<VQE::AssetBase> held = host.assets.loadAsset(asset, true);
    ASSERT_TRUE(held);
    host.assets.removeAsset("rm-trash");  // forgotten by the loader, still held here
    held.reset();                          // the last reference: into the trash
    EXPECT_EQ(probe->destroyed.load(), 0);
    ASSERT_EQ(frame(), 0);
    EXPECT_EQ(probe->destroyed.load(), 1);
}

TEST_F(GlRenderManager, MimoNamesExtraOutputs) {
    struct Case {
        uint32_t usage;
        const char* name;
    };
    const Case cases[] = {{0x100001, "tout_cam0"},   {0x100002, "tout_cam1"},    {0x100004, "tout_game0"},
                          {0x100008, "tout_game1"},  {0x100010, "tout_layout0"}, {0x100020, "tout_layout1"},
                          {0x100003, nullptr},       {0x000004, nullptr}};
    for (const Case& c : cases) {
        const char* name = RenderManager::extraOutputName(c.usage);
        if (c.name)
            EXPECT_STREQ(name, c.name) << std::hex << c.usage;
        else
            EXPECT_EQ(name, nullptr) << std::hex << c.usage;
    }
    Target extra = makeTarget(W, H);
    ASSERT_EQ(rm->setEffect(pkg("two_tints"), 0, 1, false, "", nullptr), 1);
    const VQE::vqe_texture_param_st records[] = {
        {src.texture, W, H, nullptr, RenderManager::kUsageInput},
        {extra.texture, W, H, nullptr, 0x100004},
        {0, W, H, nullptr, 0x100040},  // no name: left out
        {dst.texture, W, H, nullptr, RenderManager::kUsageOutput},
    };
    VRC::CBundle bundle;
    ASSERT_EQ(rm->processTextureMIMO(records, 4, bundle), 0);
    ASSERT_EQ(rm->processTextureMIMO(records, 4, bundle), 0);  // the effect is ready now
    ASSERT_NE(textures->getTexture("tout_game0"), nullptr);
    EXPECT_EQ(textures->getTexture("tout_game0")->getTextureId(), extra.texture);
    expectImage(chain_test::tinted(input, VRC::Vec4(0.5f, 0.5f, 1.f, 1.f)), "rm_mimo");
    // Without an input record the call is refused.
    EXPECT_EQ(rm->processTextureMIMO(records + 1, 3, bundle), -1);
    rm.reset();
    destroyTarget(extra);
}

}  // namespace

namespace {

// A tint node whose forbid level is chosen by the test.
class LevelTint : public chain_test::TintFilter {
public:
    LevelTint(int32_t level, bool enabled) : chain_test::TintFilter(VRC::Vec4(1, 1, 1, 1)) {
        m_reuseForbidLevel = level;
        auto* param = new VQE::vqe_protocol_param_st();
        param->enable = enabled;
        setParam(param);
        setEnable(enabled);
    }
};

TEST_F(GlRenderManager, RenderTargetReuseFlags) {
    struct Case {
        const char* name;
        std::vector<int32_t> levels;  // four built-ins, then the terminal feature
        std::vector<bool> enabled;
        std::vector<bool> expected;   // render-target flag of the four and the terminal
    };
    const std::vector<Case> cases = {
        {"all_share", {0, 0, 0, 0}, {true, true, true, true}, {true, true, true, true, false}},
        {"own_output", {0, 1, 0, 0}, {true, true, true, true}, {true, false, true, true, false}},
        {"previous_node", {0, 0, 0, 2}, {true, true, true, true}, {true, true, false, true, false}},
        {"previous_drawing_node", {0, 0, 0, 2}, {true, false, false, true}, {false, false, false, true, false}},
        {"counts_as_not_drawing", {0, 4, 0, 2}, {true, true, true, true}, {true, false, false, true, false}},
        {"nobody", {0, 0, 0x7fff, 0}, {true, true, true, true}, {false, false, false, false, false}},
    };
    host.rtReuse = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<rm_test::TypedFeature>> features;
        for (int i = 0; i < 4; ++i) {
            auto f = std::make_unique<rm_test::TypedFeature>("Reuse" + std::to_string(i));
            f->attachProtocol(new LevelTint(c.levels[i], c.enabled[i]));
            f->setOrderKey(i + 1);
            f->attachContext(&context);
            rm->attachFeature(f.get());
            features.push_back(std::move(f));
        }
        ASSERT_EQ(frame(), 0);  // new nodes: their enable status changed
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(features[i]->getRenderProtocol()->getRTTextureFlag(), c.expected[i]) << i;
        EXPECT_EQ(rm->getTerminalFeature()->getRenderProtocol()->getRTTextureFlag(), c.expected[4]);
        // A stable chain recomputes nothing.
        EXPECT_FALSE(rm->updateRenderTargetReuse());
        for (auto& f : features) rm->detachFeature(f.get());
        frame();
    }
}

// The app thread switches between two packages while the frame thread draws:
// each request is answered exactly once, either by its load report on the
// frame thread or by the switch that replaced it on the app thread.  Run under
// ThreadSanitizer to prove the shared records are read and claimed safely.
TEST_F(GlRenderManager, EveryRequestIsAnsweredOnceWhileTheAppSwitchesDuringFrames) {
    class LockedHost : public rm_test::RecordingHost {
    public:
        void onEffectMessage(int type, int arg, int requestId, const char* text) override {
            std::lock_guard<std::mutex> lock(mutex);
            rm_test::RecordingHost::onEffectMessage(type, arg, requestId, text);
            if (type == 17) {
                ++answers[requestId];
                answered.notify_all();
            }
        }
        void postRenderMessage(int type, long a, long b, const char* text) override {
            std::lock_guard<std::mutex> lock(mutex);
            rm_test::RecordingHost::postRenderMessage(type, a, b, text);
        }
        void onSwitchBegin(const std::string& path) override {
            std::lock_guard<std::mutex> lock(mutex);
            rm_test::RecordingHost::onSwitchBegin(path);
        }
        void onSwitchEnd(const std::string& name, const VqeRequirement& r, int32_t state) override {
            std::lock_guard<std::mutex> lock(mutex);
            rm_test::RecordingHost::onSwitchEnd(name, r, state);
        }
        std::mutex mutex;
        std::condition_variable answered;
        std::map<int, int> answers;
        bool switching = true;
    };
    constexpr int kSwitches = 40;
    LockedHost locked;
    auto racing = std::make_unique<RenderManager>();
    racing->attachContext(&context);
    racing->setEffectListener(&locked);
    ASSERT_EQ(racing->init(&locked, VRC::ER_GLES30), 0);
    // Sticker ids and engine switches change with every visit of a package:
    // the frame thread builds effects from records the app thread rewrites.
    const std::string withSwitch = R"({"calvorine_config": "{\"bLTG\": true}"})";

    platform::GLContext* gl = m_context.get();
    ASSERT_TRUE(platform::GLContext::setCurrent(nullptr));
    int frameErrors = 0;
    std::thread frames([&] {
        platform::GLContext::setCurrent(gl);
        auto frame = [&] {
            VRC::CBundle bundle;
            if (racing->processTexture(src.texture, nullptr, W, H, dst.texture, nullptr, bundle) != 0)
                ++frameErrors;
        };
        for (;;) {
            frame();
            std::lock_guard<std::mutex> lock(locked.mutex);
            if (!locked.switching) break;
        }
        // The last request is answered some frames after the switching stopped;
        // under load that takes a while, so wait for the answer itself, with a
        // deadline far beyond any normal run.  (A request for the package the
        // frame still showed, after a switch away it never saw, used to go
        // unanswered: that is what this wait caught under load.)
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(locked.mutex);
                auto last = [&] { return locked.answers.count(kSwitches) != 0; };
                if (locked.answered.wait_for(lock, std::chrono::milliseconds(5), last)) break;
                if (std::chrono::steady_clock::now() > deadline) break;
            }
            frame();
        }
        platform::GLContext::setCurrent(nullptr);
    });
    for (int i = 1; i <= kSwitches; ++i) {
        EXPECT_EQ(racing->setEffect(pkg(i % 2 ? "two_tints" : "filter_effect"), static_cast<uint32_t>(i), i, false,
                                    i % 4 < 2 ? withSwitch : "", nullptr),
                  1);
    }
    {
        std::lock_guard<std::mutex> lock(locked.mutex);
        locked.switching = false;
    }
    frames.join();
    ASSERT_TRUE(platform::GLContext::setCurrent(gl));
    racing.reset();

    EXPECT_EQ(frameErrors, 0);
    for (int i = 1; i <= kSwitches; ++i) EXPECT_EQ(locked.answers[i], 1) << "request " << i;
    EXPECT_EQ(locked.answers.size(), static_cast<size_t>(kSwitches));
}

}  // namespace
