// The drawing node's frame order, input replacement, shared-texture
// occupancy, resource status machine and the factories; the group's building,
// members and forwarding.  No GL: the render environment is stubbed.

#include <gtest/gtest.h>

#include "effect/base/BaseParser.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "effect/effect_framework/protocol/VQEFilter.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"
#include "effect/effect_framework/protocol/VQEGroup.h"
#include "effect/effect_framework/protocol/tests/ProtocolTestSupport.h"
#include "effect/effect_framework/res/AssetBase.h"
#include "effect/effect_framework/res/AssetDesc.h"
#include "effect/effect_framework/res/VQEAssetLoaderInterface.h"
#include "effect/effect_framework/config/EffectContext.h"
#include "render_core/core/TextureManager.h"

using protocol_test::ProbeNode;

namespace {

VRC::SharePtr<VRC::Texture> tex(const char* name) { return VRC::SharePtr<VRC::Texture>(new VRC::Texture(name)); }

// A filter whose render environment answers as told and whose drawing is counted.
class StubFilter : public VQE::VQEFilter {
public:
    explicit StubFilter(const std::string& tag = "stub") { setTag(tag); }
    bool checkRenderEnv(const VRC::Viewport&, VRC::SharePtr<VRC::Texture>) override { return envOk; }
    bool draw(VRC::CBundle&) override {
        ++draws;
        return true;
    }
    void setOutput(VRC::Texture* t) { VQE::VQEFilter::setOutputTexture(t); }
    bool envOk = true;
    int draws = 0;
};

struct FrameCase {
    const char* name;
    bool enable;
    bool exclusive;
    bool requiredInputMissing;
    bool envOk;
    bool draws;
    const char* nextReceives;  // "out", "in" or "" (not called)
};

class FilterFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FilterFrame, DrawsNotifiesAndHandsOn) {
    const FrameCase c = GetParam();
    std::vector<std::string> journal;
    StubFilter filter;
    ProbeNode next("next", &journal);
    filter.addTarget(&next, 0);
    auto in = tex("in"), out = tex("out"), side = tex("side");
    filter.setInputTexture(in.get(), 0);
    filter.setOutput(out.get());
    filter.insertRequiresInputsIndex(1);
    if (!c.requiredInputMissing) filter.setInputTexture(side.get(), 1);
    filter.setEnable(c.enable);
    if (c.exclusive) filter.setExclusive(VQE::EXCLUSIVE_ALL_PARAM, true);
    filter.envOk = c.envOk;
    VRC::CBundle bundle;
    filter.processNewFrame(bundle, 0);
    EXPECT_EQ(filter.draws, c.draws ? 1 : 0);
    if (*c.nextReceives) {
        ASSERT_EQ(journal.size(), 2u);
        EXPECT_EQ(journal[0], std::string("next input 0 ") + c.nextReceives);
        EXPECT_EQ(journal[1], "next process 0");
    } else {
        EXPECT_TRUE(journal.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FilterFrame,
    ::testing::Values(FrameCase{"Enabled", true, false, false, true, true, "out"},
                      FrameCase{"Disabled", false, false, false, true, false, "in"},
                      FrameCase{"Exclusive", true, true, false, true, false, "in"},
                      FrameCase{"DisabledWithMissingInput", false, false, true, true, false, "in"},
                      FrameCase{"MissingRequiredInput", true, false, true, true, false, ""},
                      FrameCase{"NoRenderEnvironment", true, false, false, false, false, ""}),
    [](const ::testing::TestParamInfo<FrameCase>& i) { return std::string(i.param.name); });

TEST(FilterInputs, ReplacedInputHoldsUntilReleased) {
    StubFilter filter;
    auto a = tex("a"), b = tex("b"), script = tex("script"), c = tex("c");
    filter.setInputTexture(a.get(), 0);
    filter.replaceInputTexture(script.get(), 0);
    EXPECT_TRUE(filter.isInputReplaced());
    EXPECT_EQ(filter.getMainInputTexture(), script.get());
    filter.setInputTexture(b.get(), 0);  // earlier nodes keep handing in
    filter.setInputTexture(c.get(), 0);
    EXPECT_EQ(filter.getMainInputTexture(), script.get());
    EXPECT_EQ(filter.getInputTextureFromMap(0), script.get());
    filter.replaceInputTexture(nullptr, 0);
    EXPECT_FALSE(filter.isInputReplaced());
    EXPECT_EQ(filter.getMainInputTexture(), a.get());
    filter.setInputTexture(b.get(), 0);
    EXPECT_EQ(filter.getMainInputTexture(), b.get());
}

TEST(FilterInputs, SharedTextureHandedInTwiceIsOccupiedOnce) {
    StubFilter filter;
    filter.setRTTextureFlag(true);
    VRC::SharePtr<VRC::Texture> pooled(new VRC::Texture("pooled"));
    pooled->setTag(VRC::TextureManager::kPoolTag);
    filter.setInputTexture(pooled.get(), 0);
    filter.setInputTexture(pooled.get(), 0);
    EXPECT_EQ(pooled->occupyCount(), 1);
    VRC::CBundle bundle;
    filter.afterDraw(bundle);  // drawn: the texture is free again
    EXPECT_EQ(pooled->occupyCount(), 0);
    // Without the flag nothing is counted.
    StubFilter plain;
    plain.setInputTexture(pooled.get(), 0);
    EXPECT_EQ(pooled->occupyCount(), 0);
}

TEST(FilterInputs, AfterDrawRecordsAddresses) {
    StubFilter filter;
    auto in = tex("in");
    filter.setInputTexture(in.get(), 0);
    VRC::CBundle bundle;
    filter.afterDraw(bundle);
    EXPECT_FALSE(filter.getProtocolAddress().empty());
    EXPECT_NE(filter.getInputFeatureTextureAddress(), filter.getProtocolAddress());
}

struct TestAsset : VQE::AssetBase {
    explicit TestAsset(const std::string& name) : VQE::AssetBase(name) {}
    bool isValid() override { return true; }
    bool loadContent() override { return true; }
    void unloadContent() override {}
};

// An asset system that hands out one asset whose status the test sets.
class FakeAssets : public VQE::VQEAssetLoaderInterface {
public:
    bool init() override { return true; }
    int getAssetStatus(const std::string&) override { return 0; }
    std::shared_ptr<VQE::AssetBase> loadAsset(VQE::AssetRequest& request, bool sync) override {
        lastSync = sync;
        ++loads;
        if (failLoad) return nullptr;
        asset = std::make_shared<TestAsset>(request.getName());
        asset->setStatus(VQE::AssetBase::STATUS_PENDING);
        return asset;
    }
    std::shared_ptr<VQE::AssetBase> loadAsset(std::unique_ptr<VQE::AssetBase>&, bool) override { return nullptr; }
    void cleanAllAssets() override {}
    void removeAsset(const std::string&) override {}
    std::shared_ptr<VQE::AssetBase> getAssetGroup(const std::string&) override { return nullptr; }
    void cleanAsset(std::shared_ptr<VQE::AssetBase>& a) override {
        if (a) ++cleaned;
        a.reset();
    }
    std::shared_ptr<VQE::AssetBase> asset;
    bool failLoad = false;
    bool lastSync = false;
    int loads = 0;
    int cleaned = 0;
};

class AssetEffect : public protocol_test::FakeEffect {
public:
    VQE::VQEAssetLoaderInterface* getAssetSystem() override { return withAssets ? &assets : nullptr; }
    bool getSyncLoadAssets() const override { return sync; }
    FakeAssets assets;
    bool withAssets = true;
    bool sync = false;
};

class AssetFilter : public StubFilter {
public:
    bool getAssetRequest(const std::string&, VQE::AssetRequest& request) override {
        if (!wantsAsset) return false;
        request.add(std::unique_ptr<VQE::AssetDescBase>(new VQE::ImageAssetDesc("img", "a.png")));
        return true;
    }
    bool wantsAsset = false;
};

TEST(FilterResources, WithoutAssetsReportsLoadingThenReadyForever) {
    AssetEffect effect;
    AssetFilter filter;
    filter.setEffectInterface(&effect);
    EXPECT_EQ(filter.checkResExistOrLoaded(), 16);
    EXPECT_EQ(filter.checkResExistOrLoaded(), 256);
    EXPECT_EQ(filter.checkResExistOrLoaded(), 256);
    EXPECT_EQ(effect.assets.loads, 0);
}

TEST(FilterResources, NoAssetSystemFailsWithoutStoring) {
    AssetEffect effect;
    effect.withAssets = false;
    AssetFilter filter;
    filter.setEffectInterface(&effect);
    EXPECT_EQ(filter.checkResExistOrLoaded(), 4096);
    EXPECT_EQ(filter.getResourceStatus(), 0);
    StubFilter lonely;
    EXPECT_EQ(lonely.checkResExistOrLoaded(), 4096);
}

TEST(FilterResources, AssetFollowsLoaderStatus) {
    AssetEffect effect;
    effect.sync = true;
    AssetFilter filter;
    filter.wantsAsset = true;
    filter.setEffectInterface(&effect);
    EXPECT_EQ(filter.checkResExistOrLoaded(), 16);
    EXPECT_EQ(effect.assets.loads, 1);
    EXPECT_TRUE(effect.assets.lastSync);
    effect.assets.asset->setStatus(VQE::AssetBase::STATUS_LOADING);
    EXPECT_EQ(filter.checkResExistOrLoaded(), 16);
    effect.assets.asset->setStatus(VQE::AssetBase::STATUS_FAILED);
    EXPECT_EQ(filter.checkResExistOrLoaded(), 4096);
    EXPECT_EQ(effect.assets.cleaned, 1);
    EXPECT_EQ(filter.checkResExistOrLoaded(), 4096);  // final
    EXPECT_EQ(effect.assets.loads, 1);
}

TEST(FilterResources, RefusedRequestFails) {
    AssetEffect effect;
    effect.assets.failLoad = true;
    AssetFilter filter;
    filter.wantsAsset = true;
    filter.setEffectInterface(&effect);
    EXPECT_EQ(filter.checkResExistOrLoaded(), 4096);
}

TEST(FilterResources, ExtTagIsMadeOnceFromTag) {
    StubFilter filter("sticker");
    const std::string first = filter.getExtTag();
    EXPECT_EQ(first.rfind("sticker", 0), 0u);
    EXPECT_GT(first.size(), std::string("sticker").size());
    EXPECT_EQ(filter.getExtTag(), first);
}

TEST(Factories, FirstRegistrationWinsAndUnknownNamesGiveNull) {
    VQE::VQEFilterFactory::registerFilter("factory_test_a", [] { return new StubFilter("first"); });
    VQE::VQEFilterFactory::registerFilter(std::string("factory_test_a"), [] { return new StubFilter("second"); });
    std::unique_ptr<VQE::VQEFilter> f(VQE::VQEFilterFactory::createFilter("factory_test_a"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getTag(), "first");
    EXPECT_EQ(VQE::VQEFilterFactory::createFilter("factory_test_unknown"), nullptr);

    struct P1 : VQE::BaseParser {};
    struct P2 : VQE::BaseParser {};
    VQE::ParserFactory::registerParser("factory_test_p", [] { return new P1(); });
    VQE::ParserFactory::registerParser("factory_test_p", [] { return new P2(); });
    std::unique_ptr<VQE::BaseParser> p(VQE::ParserFactory::getParser("factory_test_p"));
    EXPECT_NE(dynamic_cast<P1*>(p.get()), nullptr);
    EXPECT_EQ(VQE::ParserFactory::getParser("factory_test_unknown"), nullptr);
}

TEST(ParserFactory, ReplacementHandsBackThePreviousConstructor) {
    struct Real : VQE::BaseParser {};
    struct Double : VQE::BaseParser {};
    auto made = [](const char* name) { return std::unique_ptr<VQE::BaseParser>(VQE::ParserFactory::getParser(name)); };
    VQE::ParserFactory::registerParser("factory_swap_p", [] { return new Real(); });
    auto real = VQE::ParserFactory::replaceParser("factory_swap_p", [] { return new Double(); });
    EXPECT_NE(dynamic_cast<Double*>(made("factory_swap_p").get()), nullptr);
    VQE::ParserFactory::replaceParser("factory_swap_p", std::move(real));
    EXPECT_NE(dynamic_cast<Real*>(made("factory_swap_p").get()), nullptr);

    auto none = VQE::ParserFactory::replaceParser("factory_free_p", [] { return new Double(); });
    EXPECT_FALSE(none);
    VQE::ParserFactory::replaceParser("factory_free_p", std::move(none));
    EXPECT_EQ(made("factory_free_p"), nullptr);
}

// ---- group --------------------------------------------------------------------

// A member that passes its input through as its output, so the inner chain
// shows where a frame went.
class PassFilter : public StubFilter {
public:
    bool draw(VRC::CBundle&) override {
        ++draws;
        setOutput(getMainInputTexture());
        return true;
    }
};

void registerGroupFilters() {
    static bool done = false;
    if (done) return;
    done = true;
    VQE::VQEFilterFactory::registerFilter("group_test_pass", [] { return new PassFilter(); });
}

VQE::vqe_protocol_param_st* member(const char* tag, bool begin, bool end, const char* type = "group_test_pass") {
    auto* p = new VQE::vqe_base_filter_st();
    p->tag = tag;
    p->filterType = type;
    p->isbegin = begin;
    p->isend = end;
    return p;
}

TEST(Group, BuildsMembersAndRunsInnerChain) {
    registerGroupFilters();
    auto* record = new VQE::vqe_base_group_st();
    record->tag = "beauty";
    record->groupTag = "beauty_group";
    record->members = {member("first", true, false), member("second", false, true)};
    std::unique_ptr<VQE::VQEProtocol> node(VQE::VQEGroup::buildProtocol(record, nullptr));
    ASSERT_NE(node, nullptr);
    auto* group = dynamic_cast<VQE::VQEGroup*>(node.get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getTag(), "beauty");
    EXPECT_EQ(group->getParam(), record);
    EXPECT_EQ(group->memberCount(), 2u);
    VQE::VQEProtocol* first = group->getFilterByTag("first");
    VQE::VQEProtocol* second = group->getFilterByTag("second");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(group->getTerminalFilter(), second);
    group->attachTarget(first, {VQE::vqe_filter_target_st{}});  // empty tag: nothing linked
    VQE::vqe_filter_target_st link;
    link.tag = "second";
    link.index = 0;
    group->attachTarget(first, {link});
    EXPECT_EQ(first->getAllTargets().size(), 1u);
    EXPECT_EQ(group->getFilterByIndex(0), nullptr);

    std::vector<std::string> journal;
    ProbeNode next("next", &journal);
    group->addTarget(&next, 0);
    auto in = tex("in");
    group->setInputTexture(in.get(), 0);
    VRC::CBundle bundle;
    group->processNewFrame(bundle, 0);
    EXPECT_EQ(static_cast<PassFilter*>(first)->draws, 1);
    EXPECT_EQ(static_cast<PassFilter*>(second)->draws, 1);
    EXPECT_EQ(group->getOutputTexture(), in.get());
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal[0], "next input 0 in");

    // Disabled: members do not run, the input passes through.
    group->setEnable(false);
    EXPECT_FALSE(second->isEnable());
    auto other = tex("other");
    journal.clear();
    group->setInputTexture(other.get(), 0);
    group->processNewFrame(bundle, 0);
    EXPECT_EQ(static_cast<PassFilter*>(first)->draws, 1);
    EXPECT_EQ(journal[0], "next input 0 other");
}

TEST(Group, UnknownMemberTypeFailsWholeGroup) {
    registerGroupFilters();
    auto* record = new VQE::vqe_base_group_st();
    record->groupTag = "g";
    record->members = {member("ok", true, false), member("bad", false, true, "group_test_unknown")};
    EXPECT_EQ(VQE::VQEGroup::buildProtocol(record, nullptr), nullptr);
    delete record;  // not taken over: still the caller's (ASAN shows double frees or leaks)
}

TEST(Group, DuplicateTagIsRefusedAndRemovalClearsAllSlots) {
    registerGroupFilters();
    VQE::VQEGroup group;
    auto* a = new PassFilter();
    a->setTag("a");
    a->getParam()->isbegin = true;
    a->getParam()->isend = true;
    EXPECT_TRUE(group.addFilter(a));
    PassFilter dup;
    dup.setTag("a");
    dup.getParam()->isend = true;
    EXPECT_FALSE(group.addFilter(&dup));  // stays the caller's
    EXPECT_EQ(group.getTerminalFilter(), a);
    EXPECT_FALSE(group.addInitFilter(&dup));
    EXPECT_FALSE(group.addTerminalFilter(&dup));
    EXPECT_EQ(group.getInitFilters().size(), 1u);

    EXPECT_TRUE(group.removeFilter("a"));  // deleted by the group
    EXPECT_EQ(group.getTerminalFilter(), nullptr);
    EXPECT_TRUE(group.getInitFilters().empty());
    EXPECT_FALSE(group.removeFilter("a"));
    EXPECT_EQ(group.getOutputTexture(), nullptr);
    EXPECT_EQ(group.getStageOutputTexture(), nullptr);
}

TEST(Group, DuplicateMemberRecordIsDroppedWhileBuilding) {
    registerGroupFilters();
    auto* record = new VQE::vqe_base_group_st();
    record->groupTag = "g";
    record->members = {member("x", true, true), member("x", false, false)};
    std::unique_ptr<VQE::VQEProtocol> node(VQE::VQEGroup::buildProtocol(record, nullptr));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(static_cast<VQE::VQEGroup*>(node.get())->memberCount(), 1u);
}

TEST(Group, ForwardsContextViewportAndActivation) {
    VQE::VQEGroup group;
    auto* a = new PassFilter();
    a->setTag("a");
    group.addInitFilter(a);
    VQE::EffectContext context;
    group.attachContext(&context);
    EXPECT_EQ(a->getContext(), &context);
    group.setViewport(VRC::Viewport(0, 0, 32, 16));
    EXPECT_EQ(a->getViewport(), VRC::Viewport(0, 0, 32, 16));
    EXPECT_EQ(group.getViewport(), VRC::Viewport());
    group.active(true);
    EXPECT_TRUE(group.isActive());
    EXPECT_EQ(group.checkResExistOrLoaded(), 256);
    auto t = tex("t");
    group.setInputTexture(t.get(), 1);
    EXPECT_EQ(a->getInputTextureFromMap(1), t.get());
    group.clearAllInputs();
    EXPECT_EQ(a->getInputTextureFromMap(1), nullptr);
}

}  // namespace
