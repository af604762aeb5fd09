// The chain node's bookkeeping: targets and frame hand-over, switched-off
// nodes, viewport scaling, render-target names, enable status, reuse bits,
// parameter ownership and required inputs.

#include <gtest/gtest.h>

#include "effect/base/RCResultTexture.h"
#include "effect/effect_framework/config/EffectContext.h"
#include "effect/effect_framework/protocol/tests/ProtocolTestSupport.h"

using protocol_test::FakeEffect;
using protocol_test::ProbeNode;

namespace {

VRC::SharePtr<VRC::Texture> tex(const char* name) { return VRC::SharePtr<VRC::Texture>(new VRC::Texture(name)); }

TEST(ProtocolTargets, SameTargetTwiceKeepsFirstIndexAndNullIsRefused) {
    ProbeNode a("a", nullptr), b("b", nullptr);
    a.addTarget(&b, 2);
    a.addTarget(&b, 5);
    a.addTarget(&b);
    a.addTarget(nullptr, 1);
    ASSERT_EQ(a.getAllTargets().size(), 1u);
    EXPECT_EQ(a.getTargetIndexes(), std::vector<int32_t>{2});
    ProbeNode c("c", nullptr);
    a.addTarget(&c);
    EXPECT_EQ(a.getTargetIndexes(), (std::vector<int32_t>{2, -1}));
    a.removeTarget(&b);
    ASSERT_EQ(a.getAllTargets().size(), 1u);
    EXPECT_EQ(a.getAllTargets()[0], &c);
    EXPECT_EQ(a.getTargetIndexes(), std::vector<int32_t>{-1});
    a.removeAllTargets();
    EXPECT_TRUE(a.getAllTargets().empty());
    EXPECT_TRUE(a.getTargetIndexes().empty());
}

TEST(ProtocolTargets, ServedLastToFirstAndAllInputsBeforeAnyProcessing) {
    std::vector<std::string> journal;
    ProbeNode src("src", &journal), t1("t1", &journal), t2("t2", &journal), t3("t3", &journal);
    src.addTarget(&t1, 0);
    src.addTarget(&t2, 1);
    src.addTarget(&t3, 2);
    auto out = tex("out");
    src.setOutputTexture(out.get());
    VRC::CBundle bundle;
    VQE::VQEProtocol::chainIndex = 0;
    src.processNewFrame(bundle, 0);
    const std::vector<std::string> want = {
        "src process 0", "t3 input 2 out", "t2 input 1 out", "t1 input 0 out",
        "t3 process 2",  "t2 process 1",   "t1 process 0",
    };
    EXPECT_EQ(journal, want);
    EXPECT_EQ(VQE::VQEProtocol::chainIndex, 4);
}

TEST(ProtocolTargets, TargetWithoutIndexIsServedAtIndexMinusOne) {
    std::vector<std::string> journal;
    ProbeNode src("src", &journal), t("t", &journal);
    src.addTarget(&t);
    auto out = tex("out");
    src.setOutputTexture(out.get());
    VRC::CBundle bundle;
    src.notifyAllTarget(bundle);
    EXPECT_EQ(journal, (std::vector<std::string>{"t input -1 out", "t process -1"}));
}

TEST(ProtocolTargets, ContextPassesToTargetsAddedWithIndex) {
    VQE::EffectContext context;
    ProbeNode a("a", nullptr), b("b", nullptr), c("c", nullptr);
    a.attachContext(&context);
    a.setViewport(VRC::Viewport(0, 0, 64, 32));
    a.addTarget(&b, 0);
    a.addTarget(&c);
    EXPECT_EQ(b.getContext(), &context);
    EXPECT_EQ(b.getViewport(), VRC::Viewport(0, 0, 64, 32));
    EXPECT_EQ(c.getContext(), nullptr);
    a.attachContext(nullptr);
    EXPECT_EQ(a.getContext(), nullptr);
}

TEST(ProtocolTargets, ChainCostReportedPerPosition) {
    FakeEffect effect;
    ProbeNode a("a", nullptr), b("b", nullptr);
    a.setEffectInterface(&effect);
    b.setEffectInterface(&effect);
    a.addTarget(&b, 0);
    VRC::CBundle bundle;
    VQE::VQEProtocol::chainIndex = 0;
    a.processNewFrame(bundle, 0);
    // b reports first (it finishes first), a's cost includes b's.
    EXPECT_EQ(effect.costs, (std::vector<int32_t>{2, 1}));
}

// What the next node receives from a node in each switch state.
struct StageCase {
    const char* name;
    bool hasRecord;
    bool enable;
    bool exclusive;
    bool passesOutput;
};

class ProtocolStageOutput : public ::testing::TestWithParam<StageCase> {};

TEST_P(ProtocolStageOutput, SwitchedOffNodeHandsItsInputOn) {
    const StageCase c = GetParam();
    std::vector<std::string> journal;
    ProbeNode node("n", &journal), next("next", &journal);
    node.addTarget(&next, 0);
    auto in = tex("in");
    auto out = tex("out");
    node.setInputTexture(in.get(), 0);
    node.setOutputTexture(out.get());
    if (!c.hasRecord) node.setParam(nullptr);
    node.setEnable(c.enable);
    if (c.exclusive) node.setExclusive(VQE::EXCLUSIVE_ALL_PARAM, true);
    journal.clear();
    VRC::CBundle bundle;
    node.notifyAllTarget(bundle);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0], std::string("next input 0 ") + (c.passesOutput ? "out" : "in"));
    EXPECT_EQ(node.getStageOutputTexture(), c.passesOutput ? out.get() : in.get());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProtocolStageOutput,
    ::testing::Values(StageCase{"Enabled", true, true, false, true},
                      StageCase{"Disabled", true, false, false, false},
                      StageCase{"Exclusive", true, true, true, false},
                      StageCase{"NoRecord", false, true, false, false}),
    [](const ::testing::TestParamInfo<StageCase>& i) { return std::string(i.param.name); });

TEST(ProtocolViewport, ScaleKeepsFullTextureSizeAndScalesDrawingViewport) {
    ProbeNode node("n", nullptr);
    node.getParam()->viewportScale.x = 0.25f;
    node.getParam()->viewportScale.y = 0.f;
    node.getParam()->viewportScale.width = 0.5f;
    node.getParam()->viewportScale.height = 1.f;
    node.setViewport(VRC::Viewport(0, 0, 720, 1280));
    EXPECT_EQ(node.getTextureWidth(), 720);
    EXPECT_EQ(node.getTextureHeight(), 1280);
    EXPECT_EQ(node.getViewport(), VRC::Viewport(180, 0, 360, 1280));
}

TEST(ProtocolViewport, IdentityScaleStoresViewportAsGiven) {
    ProbeNode node("n", nullptr);
    node.setViewport(VRC::Viewport(3, 4, 100, 50));
    EXPECT_EQ(node.getViewport(), VRC::Viewport(3, 4, 100, 50));
    EXPECT_EQ(node.getTextureWidth(), 100);
    EXPECT_EQ(node.getTextureHeight(), 50);
}

TEST(ProtocolNames, RenderTargetNamesFollowTagOrRenderTargetTag) {
    ProbeNode node("beauty", nullptr);
    EXPECT_EQ(node.getRenderTargetName(720, 1280), "beauty_720_1280");
    EXPECT_EQ(node.getDepthTargetName(720, 1280), "beauty_720_1280_depth");
    node.setRTTag("shared");
    EXPECT_EQ(node.getRenderTargetName(64, 32), "shared_64_32");
    node.setTag("other");
    EXPECT_EQ(node.getParam()->tag, "other");
    EXPECT_EQ(node.getRenderTargetName(1, 2), "shared_1_2");
}

TEST(ProtocolStatus, EnableStatusChangeAcrossTicks) {
    ProbeNode node("n", nullptr);
    node.tikEnableStatus();
    EXPECT_TRUE(node.queryEnableStatusChange());  // first tick of a new node
    node.tikEnableStatus();
    EXPECT_FALSE(node.queryEnableStatusChange());
    node.setExclusive(VQE::EXCLUSIVE_ALL_PARAM, true);
    node.tikEnableStatus();
    EXPECT_TRUE(node.queryEnableStatusChange());
    node.tikEnableStatus();
    EXPECT_FALSE(node.queryEnableStatusChange());
    node.clearExclusive();
    node.setEnable(false);
    node.tikEnableStatus();
    EXPECT_FALSE(node.queryEnableStatusChange());  // still off, for another reason
}

TEST(ProtocolStatus, CacheTargetKeyForbidsReuseOfOwnTarget) {
    ProbeNode node("n", nullptr);
    EXPECT_EQ(node.getReuseForbidLevel(), 0);
    node.setCacheTargetKey("mask");
    EXPECT_EQ(node.getReuseForbidLevel(), 1);
    node.setCacheTargetKey("");
    EXPECT_EQ(node.getReuseForbidLevel(), 1);  // kept once set
}

TEST(ProtocolStatus, ExclusivityMap) {
    ProbeNode node("n", nullptr);
    EXPECT_FALSE(node.getExclusive("scene"));
    node.setExclusive("scene", true);
    EXPECT_TRUE(node.getExclusive("scene"));
    node.setExclusive("scene", false);
    EXPECT_FALSE(node.getExclusive("scene"));
    EXPECT_EQ(node.getExclusiveMap().size(), 1u);
    node.clearExclusive();
    EXPECT_TRUE(node.getExclusiveMap().empty());
}

struct TrackedRecord : VQE::vqe_protocol_param_st {
    explicit TrackedRecord(int* deaths) : m_deaths(deaths) {}
    ~TrackedRecord() override { ++*m_deaths; }
    int* m_deaths;
};

TEST(ProtocolParams, NodeOwnsItsRecord) {
    int deaths = 0;
    {
        ProbeNode node("n", nullptr);
        auto* first = new TrackedRecord(&deaths);
        first->needblend = false;
        first->cacheTargetKey = "k";
        node.setParam(first);
        EXPECT_FALSE(node.isNeedBlend());
        EXPECT_EQ(node.getCacheTargetKey(), "k");
        node.setParam(first);  // the same record again is kept
        EXPECT_EQ(deaths, 0);
        node.setParam(new TrackedRecord(&deaths));
        EXPECT_EQ(deaths, 1);
        node.setNeedBlend(false);
        EXPECT_FALSE(node.getParam()->needblend);
    }
    EXPECT_EQ(deaths, 2);
}

TEST(ProtocolParams, WithoutRecordSettersDoNothingAndGettersAnswerDefaults) {
    ProbeNode node("n", nullptr);
    node.setParam(nullptr);
    node.setEnable(true);
    node.setTag("t");
    EXPECT_FALSE(node.isEnable());
    EXPECT_FALSE(node.isNeedBlend());
    EXPECT_TRUE(node.getRequirement().empty());
    EXPECT_EQ(node.getRequireParam(), nullptr);
    EXPECT_FALSE(node.setRequireParam());
    EXPECT_EQ(node.getTag(), "t");
}

TEST(ProtocolParams, RequireParamCreatedOnce) {
    ProbeNode node("n", nullptr);
    node.getParam()->requirement.setAlgorithm(5);
    EXPECT_TRUE(node.getRequirement().hasAlgorithm(5));
    EXPECT_EQ(node.getRequireParam(), nullptr);
    EXPECT_TRUE(node.setRequireParam());
    EXPECT_NE(node.getRequireParam(), nullptr);
    EXPECT_FALSE(node.setRequireParam());
}

TEST(ProtocolInputs, AskingForAnInputAddsNoEntryAndRequiredInputsNeedTextures) {
    ProbeNode node("n", nullptr);
    node.insertRequiresInputsIndex(2);
    EXPECT_EQ(node.getInputTextureFromMap(2), nullptr);
    EXPECT_FALSE(node.checkInputs());
    node.setInputTexture(nullptr, 2);  // an entry without a texture does not count
    EXPECT_FALSE(node.checkInputs());
    auto t = tex("t");
    node.setInputTexture(t.get(), 2);
    EXPECT_TRUE(node.checkInputs());
    EXPECT_EQ(node.getInputTextureFromMap(2), t.get());
    node.clearAllInputs();
    EXPECT_FALSE(node.checkInputs());
    node.setRequiresInputsIndex({});
    EXPECT_TRUE(node.checkInputs());
}

TEST(ProtocolInputs, RenderCacheInputIsPulledFromTheEffect) {
    FakeEffect effect;
    auto t = tex("mask");
    VRC::SharePtr<VQE::RCResultTexture> result(new VQE::RCResultTexture("face_mask", {0, 0, 1, 1}, 1.f, 1.f));
    result->setTexture(t.get(), VRC::PF_RGBA8);
    effect.cache.setRenderResult("face_mask", result);

    ProbeNode reader("reader", nullptr);
    reader.setEffectInterface(&effect);
    reader.setInputRenderCache("face_mask", 1);
    reader.insertRequiresInputsIndex(1);
    EXPECT_TRUE(reader.checkInputs());
    EXPECT_EQ(reader.getInputTextureFromMap(1), t.get());
    effect.cache.removeRenderResult("face_mask");
}

TEST(ProtocolLifecycle, DestructionRemovesPublishedResult) {
    FakeEffect effect;
    {
        ProbeNode node("n", nullptr);
        node.setEffectInterface(&effect);
        node.setCacheTargetKey("out");
        effect.cache.setRenderResult("out", VRC::SharePtr<VQE::RCResultBase>(new VQE::RCResultBase("out")));
    }
    EXPECT_FALSE(effect.cache.hasRenderCache("out"));
}

}  // namespace
