#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/base/tests/FeatureTestSupport.h"
#include "render_core/testing/LogCapture.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "render_core/core/CBundle.h"

using namespace feature_test;
using VQE::VQEBaseFeature;

namespace {

const std::string kPackage = std::string(CALV_SOURCE_DIR) + "/effect/base/tests/data/effect_pkg/";

struct Step {
    VQE::ENUM_FEATURE_STATUS bit;
    bool on;
    bool changed;
    std::vector<std::string> calls;  // what the protocol saw
};

}  // namespace

// Each row: a sequence of status changes, what each returns, what the protocol
// receives, and how many feature events the sequence raises.
TEST(VQEBaseFeature, StatusTransitionsAsATable) {
    using S = Step;
    const auto I = VQE::VQE_FEATURE_STATUS_INITED;
    const auto L = VQE::VQE_FEATURE_STATUS_LOADED;
    const auto E = VQE::VQE_FEATURE_STATUS_ENABLED;
    const auto D = VQE::VQE_FEATURE_STATUS_DESTROYED;
    struct Row {
        const char* name;
        std::vector<Step> steps;
        int featureEvents;
    };
    const std::vector<Row> rows = {
        {"enable twice", {S{E, true, true, {"setEnable 1", "onEnable"}}, S{E, true, false, {}}}, 0},
        {"loaded then enabled",
         {S{L, true, true, {"onLoaded"}}, S{E, true, true, {"setEnable 1", "onEnable"}}},
         1},
        {"enabled then loaded",
         {S{E, true, true, {"setEnable 1", "onEnable"}}, S{L, true, true, {"onLoaded"}}},
         1},
        {"disable, clear unset",
         {S{E, false, false, {}}, S{E, true, true, {"setEnable 1", "onEnable"}},
          S{E, false, true, {"onDisable", "setEnable 0"}}},
         0},
        {"re-enable after load raises again",
         {S{L, true, true, {"onLoaded"}}, S{E, true, true, {"setEnable 1", "onEnable"}},
          S{E, false, true, {"onDisable", "setEnable 0"}}, S{E, true, true, {"setEnable 1", "onEnable"}}},
         2},
        {"inited and destroyed", {S{I, true, true, {"onInit"}}, S{D, true, true, {}}, S{D, true, false, {}}}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VQS::VqeEventSystem bus;
        NtfCounter<VQS::FeatureEvent> counter(&bus);
        Journal journal;
        VQEBaseFeature feature;
        auto* node = new RecordingFilter(&journal);
        node->setTag("the_tag");
        feature.attachProtocol(node);
        feature.InitEventSystem(&bus);
        for (const Step& s : row.steps) {
            journal.clear();
            EXPECT_EQ(s.changed, feature.setFeatureStatus(s.bit, s.on));
            EXPECT_EQ(s.calls, journal);
        }
        bus.processNtf(1000);
        ASSERT_EQ(static_cast<size_t>(row.featureEvents), counter.received.size());
        for (size_t i = 0; i < counter.received.size(); ++i) {
            EXPECT_STREQ("the_tag", counter.received[i].featureTag);
            EXPECT_EQ(VQS::VQE_FEATURE_START, counter.received[i].eventCode);
            EXPECT_EQ(VQS::EVENT_QUEUE_LAYER_5, counter.layers[i]);
        }
        node->setJournal(nullptr);
    }
}

TEST(VQEBaseFeature, WithoutProtocolOnlyTheBitChanges) {
    VQEBaseFeature feature;
    EXPECT_TRUE(feature.setFeatureStatus(VQE::VQE_FEATURE_STATUS_ENABLED, true));
    EXPECT_TRUE(feature.setFeatureStatus(VQE::VQE_FEATURE_STATUS_LOADED, true));
    EXPECT_EQ(6u, feature.getFeatureStatus());
    EXPECT_EQ(0, feature.checkResExistOrLoaded());
    feature.setFeatureStatus(VQE::VQE_FEATURE_STATUS_DESTROYED, true);
    EXPECT_EQ(VQE::FEATURE_RES_STATE_DESTROYED, feature.checkResExistOrLoaded());
}

TEST(VQEBaseFeature, DestroyedAnswersRegardlessOfProtocol) {
    VQEBaseFeature feature;
    auto* node = new RecordingFilter();
    node->resState = 0x1000;
    feature.attachProtocol(node);
    EXPECT_EQ(0x1000, feature.checkResExistOrLoaded());
    feature.setFeatureStatus(VQE::VQE_FEATURE_STATUS_DESTROYED, true);
    EXPECT_EQ(0x100000, feature.checkResExistOrLoaded());
}

TEST(VQEBaseFeature, ChangeTypeOutsideRangeIsClampedToLastLoad) {
    calv_test::LogCapture log;
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {2, 2}, {4, 4}, {7, 4}, {-1, 4}};
    for (const auto& c : cases) {
        VQEBaseFeature feature;
        feature.setChangeType(c.first);
        EXPECT_EQ(c.second, feature.getChangeType()) << c.first;
    }
    EXPECT_TRUE(log.contains("but get a 7, so set it to default value: BUILDIN_CHANGE_TYPE_LASTLOAD"));
    EXPECT_TRUE(log.contains("but get a -1, so set it to default value"));
}

TEST(VQEBaseFeature, IntensityDefaultsAndKeyedForm) {
    struct Intense : VQEBaseFeature {
        using VQEBaseFeature::setIntensity;
        int setIntensity(const float& v) override {
            last = v;
            return 0;
        }
        float last = -1.f;
    } feature;
    EXPECT_EQ(0, feature.setIntensity(std::string(), 0.25f));
    EXPECT_FLOAT_EQ(0.25f, feature.last);
    EXPECT_EQ(-3, feature.setIntensity(std::string("lips"), 0.5f));
    EXPECT_FLOAT_EQ(0.25f, feature.last);
    VQEBaseFeature plain;
    float out = 0;
    EXPECT_EQ(-3, plain.setIntensity(0.5f));
    EXPECT_EQ(-3, plain.getIntensity("x", out));
}

TEST(VQEBaseFeature, BuiltInOverrideRestoreRules) {
    VQE::vqe_build_in_item_st item;
    item.type = "BaseFeature";
    item.enable = false;
    item.needblend = false;
    item.zorder = 99;

    struct Case {
        int changeType;
        bool resumeRestores;
    };
    for (const Case c : {Case{4, true}, Case{1, false}, Case{0, false}}) {
        SCOPED_TRACE(c.changeType);
        VQEBaseFeature feature;
        auto* node = new RecordingFilter();
        node->VQE::VQEFilter::setEnable(true);
        node->setNeedBlend(true);
        node->setOrderKey(7);
        feature.attachProtocol(node);

        item.changeType = c.changeType;
        feature.applyBuildInConfig(&item);
        ASSERT_NE(nullptr, feature.getBuildInConfig());
        EXPECT_FALSE(node->isEnable());
        EXPECT_FALSE(node->isNeedBlend());
        EXPECT_EQ(99, node->getOrderKey());

        feature.resumeConfig();
        EXPECT_EQ(c.resumeRestores, node->isEnable());
        EXPECT_EQ(c.resumeRestores ? 7 : 99, node->getOrderKey());
        EXPECT_NE(nullptr, feature.getBuildInConfig());  // the record stays

        // A second application keeps the saved values of what it replaces now.
        feature.applyBuildInConfig(&item);
        feature.clearBuildIn();  // restores whatever the change type
        EXPECT_EQ(nullptr, feature.getBuildInConfig());
        EXPECT_EQ(c.resumeRestores ? true : false, node->isEnable());
        EXPECT_EQ(c.resumeRestores ? 7 : 99, node->getOrderKey());
    }

    // Ignored: another type, no item, no protocol.
    VQEBaseFeature other;
    auto* node = new RecordingFilter();
    other.attachProtocol(node);
    VQE::vqe_build_in_item_st foreign = item;
    foreign.type = "Filter";
    other.applyBuildInConfig(&foreign);
    other.applyBuildInConfig(nullptr);
    EXPECT_EQ(nullptr, other.getBuildInConfig());
    VQEBaseFeature bare;
    bare.applyBuildInConfig(&item);
    EXPECT_EQ(nullptr, bare.getBuildInConfig());
}

TEST(VQEBaseFeature, CloneKinds) {
    registerTestTypes();
    TestFeature source;
    auto* node = new RecordingFilter();
    node->setTag("src");
    node->setViewport(VRC::Viewport(0, 0, 64, 32));
    source.attachProtocol(node);
    source.setRootDir("/pkg/");
    source.setFeatureStatus(VQE::VQE_FEATURE_STATUS_INITED, true);

    // Own protocol: the factory's protocol stays; asking again returns the same clone.
    VQEBaseFeature* own = source.clone("face1", true);
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(VQEBaseFeature::CLONE_OWN_PROTOCOL, own->getCloneKind());
    EXPECT_EQ(&source, own->getCloneSource());
    EXPECT_EQ(nullptr, own->getRenderProtocol());  // the test type makes its protocol from a file only
    EXPECT_EQ(own, source.clone("face1", true));

    // Hooked: a hook filter around the source's protocol, tagged source tag + path.
    VQEBaseFeature* hooked = source.clone("face2", false);
    ASSERT_NE(nullptr, hooked);
    EXPECT_EQ(VQEBaseFeature::CLONE_HOOKED, hooked->getCloneKind());
    auto* hook = dynamic_cast<FakeHookFilter*>(hooked->getRenderProtocol());
    ASSERT_NE(nullptr, hook);
    EXPECT_EQ(node, hook->inner);
    EXPECT_TRUE(hook->hooked);
    EXPECT_EQ(1, hook->hookFlag);
    EXPECT_EQ("srcface2", hook->getTag());
    EXPECT_EQ(VRC::Viewport(0, 0, 64, 32), hook->getViewport());
    EXPECT_EQ(source.getFeatureStatus(), hooked->getFeatureStatus());
    EXPECT_EQ("/pkg/", hooked->getRootDir());
    EXPECT_EQ("face2", hooked->getRelativePath());
    EXPECT_EQ(hooked, source.clone("face2", false));  // found again, re-hooked

    EXPECT_EQ(2u, source.getClones().size());
    delete own;  // a deleted clone leaves its source's list
    EXPECT_EQ(1u, source.getClones().size());
    source.releaseClone();
    EXPECT_TRUE(source.getClones().empty());
}

TEST(VQEBaseFeature, CloneOfUnregisteredTypeIsNone) {
    struct Unknown : VQEBaseFeature {
        Unknown() { m_type = "NoSuchFeatureType"; }
    } unknown;
    EXPECT_EQ(nullptr, unknown.clone("x", true));
    EXPECT_TRUE(unknown.getClones().empty());
}

TEST(VQEBaseFeature, InitWithFileNeedsAParserAndAppendsTheSlash) {
    registerTestTypes();
    calv_test::LogCapture log;
    struct NoParser : VQEBaseFeature {
        NoParser() { m_type = "TypeWithoutParser"; }
    } none;
    auto* keep = new RecordingFilter();
    none.attachProtocol(keep);
    EXPECT_EQ(-1, none.initWithFile(kPackage + "a/"));
    EXPECT_EQ(keep, none.getRenderProtocol());
    EXPECT_TRUE(log.contains("VQEBaseFeature: type: TypeWithoutParser, has no correspond parser"));

    TestFeature feature;
    EXPECT_EQ(0, feature.initWithFile(kPackage + "a"));
    EXPECT_TRUE(log.contains("does not end with / , just append /"));
    EXPECT_EQ(kPackage + "a/", feature.getRootDir());
    ASSERT_NE(nullptr, feature.getRenderProtocol());
    EXPECT_EQ("feature_a", feature.getRenderProtocol()->getTag());

    TestFeature missing;
    EXPECT_EQ(-1, missing.initWithFile(kPackage + "nothing/"));
    EXPECT_TRUE(log.contains("VQEBaseFeature: parse Config file " + kPackage + "nothing/content.json fail!!!!!!"));
}

TEST(VQEBaseFeature, ForwardsToProtocolAndIsSilentWithout) {
    Journal journal;
    VQEBaseFeature feature;
    VRC::CBundle bundle;
    feature.draw(bundle);  // no protocol: nothing
    EXPECT_EQ(VRC::Viewport(), feature.getViewPort());
    EXPECT_TRUE(feature.getRequirement().empty());
    EXPECT_FALSE(feature.getExclusive("k"));

    auto* node = new RecordingFilter(&journal);
    feature.attachProtocol(node);
    feature.draw(bundle);
    EXPECT_EQ((Journal{"process 0"}), journal);
    feature.setViewPort(VRC::Viewport(1, 2, 3, 4));
    EXPECT_EQ(VRC::Viewport(1, 2, 3, 4), feature.getViewPort());
    feature.setExclusive("k", true);
    EXPECT_TRUE(feature.getExclusive("k"));
    feature.clearExclusive();
    EXPECT_FALSE(feature.getExclusive("k"));
    feature.setFaceIndex({0, 2});
    EXPECT_EQ((std::vector<int32_t>{0, 2}), node->getFaceIndex());
    feature.setRootDir("/r/");
    EXPECT_EQ("/r/", node->getRootDir());
    node->setJournal(nullptr);

    // Timestamp and display size come from the effect manager.
    FakeEffectManager manager;
    EXPECT_EQ(0, feature.getDisplayWidth());
    feature.setEffectInterface(&manager);
    EXPECT_DOUBLE_EQ(1.5, feature.getTimeStamp());
    EXPECT_EQ(720, feature.getDisplayWidth());
    EXPECT_EQ(1280, feature.getDisplayHeight());
}

TEST(VQEBaseFeature, FeatureTableEntryLeavesWithTheFeature) {
    FakeEffectManager manager;
    auto* feature = new VQEBaseFeature();
    feature->setEffectManager(&manager);
    manager.addFeatureToHandlesManager(feature);
    EXPECT_EQ(1u, manager.table.size());
    delete feature;
    EXPECT_TRUE(manager.table.empty());
}
