// Multi-view packages and the filter's bookkeeping without drawing: the
// configuration, the chains and terminals, the sub-chains' size that follows
// the grid's cell scale, and the script-facing grid changes.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <memory>
#include <string>

#include "effect/Features/Mix/MixFilterColRow.h"
#include "effect/Features/Mix/MixParser.h"
#include "effect/Features/MultiView/MultiViewFeature.h"
#include "effect/Features/MultiView/MultiViewLuaFilter.h"
#include "effect/Features/MultiView/MultiViewParser.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/VQEFeatureFactory.h"
#include "effect/effect_framework/protocol/tests/ProtocolTestSupport.h"
#include "render_core/core/CBundle.h"
#include "render_core/testing/LogCapture.h"

namespace {

using VQE::vqe_filter_multi_view_st;

bool parseContent(const char* json, vqe_filter_multi_view_st& record) {
    std::unique_ptr<cJSON, void (*)(cJSON*)> content(cJSON_Parse(json), cJSON_Delete);
    EXPECT_TRUE(content) << json;
    VQE::MultiViewParser parser;
    return parser.parseContent(content.get(), &record);
}

TEST(MultiViewParser, ReadsFeaturesAndLinks) {
    vqe_filter_multi_view_st record;
    ASSERT_TRUE(parseContent(R"({"featurearray": [{"type": "Filter", "path": "warm"},
                                                  {"type": "Mix", "path": "mix"},
                                                  {"type": "GeneralEffect", "path": "warm"}],
                                 "featurelinks": [{"linkitems": ["warm_tag"]}, {"linkitems": []}, {}]})",
                             record));
    ASSERT_EQ(record.m_featureMap.size(), 2u);
    EXPECT_EQ(record.m_featureMap["warm"], "Filter");  // the first entry of a path wins
    EXPECT_EQ(record.m_featureMap["mix"], "Mix");
    ASSERT_EQ(record.m_links.size(), 3u);  // empty chains count too
    EXPECT_EQ(record.m_links[0], std::vector<std::string>{"warm_tag"});
    EXPECT_TRUE(record.m_links[1].empty());
    EXPECT_EQ(record.filterType, "multi_view");
    record.clear();
    EXPECT_TRUE(record.m_featureMap.empty() && record.m_links.empty());
}

TEST(MultiViewParser, FeaturesWithoutLinksFailButAreKept) {
    vqe_filter_multi_view_st record;
    EXPECT_FALSE(parseContent(R"({"featurearray": [{"type": "Filter", "path": "warm"}]})", record));
    EXPECT_EQ(record.m_featureMap.size(), 1u);
    vqe_filter_multi_view_st none;
    EXPECT_FALSE(parseContent(R"({"featurelinks": []})", none));
    VQE::MultiViewParser parser;
    EXPECT_FALSE(parser.parseContent(nullptr, &none));
}

// A grid record as a package gives it.
VQE::vqe_mix_colrow_st* grid(int columns, int rows) {
    auto* r = new VQE::vqe_mix_colrow_st();
    r->columns = columns;
    r->rows = rows;
    r->columnGap = 0.1f;
    r->samplerMap = {0, 1};
    r->tag = "Mix_grid";
    return r;
}

struct Fixture {
    Fixture() {
        filter.setParam(new vqe_filter_multi_view_st());
        mix.setTag("Mix_grid");
        mix.setParam(grid(2, 2));
        a.setTag("a");
        b.setTag("b");
        filter.addProtocolInstance("a", &a);
        filter.addProtocolInstance("b", &b);
        filter.addProtocolInstance("Mix_grid", &mix);
    }
    VQE::MultiViewLuaFilter filter;
    VQE::MixFilterColRow mix;
    VQE::VQEFilter a, b;
};

TEST(MultiViewFilter, ChainsSkipUnknownTagsAndEndInTerminalsToTheMix) {
    Fixture f;
    EXPECT_EQ(f.filter.getMixFilter(), &f.mix);
    EXPECT_FALSE(f.filter.buildRenderChain({}));
    ASSERT_TRUE(f.filter.buildRenderChain({{"a", "nobody", "b"}, {"b"}, {"nobody"}}));
    ASSERT_EQ(f.filter.getChains().size(), 3u);
    EXPECT_EQ(f.filter.getChains()[0], (std::vector<VQE::VQEProtocol*>{&f.a, &f.b}));
    EXPECT_TRUE(f.filter.getChains()[2].empty());
    ASSERT_EQ(f.filter.getTerminals().size(), 3u);
    EXPECT_EQ(f.filter.getTerminals()[1]->getTag(), "MultiViewFilter_1");
    EXPECT_EQ(f.filter.getTerminals()[1]->getOrderKey(), 0x7fffffff);
    EXPECT_EQ(f.mix.getInputSlots().size(), 3u);

    VQE::VQEProtocol* first = f.filter.rebuildRenderLink(0, f.filter.getChains()[0]);
    EXPECT_EQ(first, &f.a);
    EXPECT_EQ(f.a.getAllTargets(), std::vector<VQE::VQEProtocol*>{&f.b});
    VQE::VQEFilter* terminal = f.filter.getTerminals()[0].get();
    EXPECT_EQ(f.b.getAllTargets(), std::vector<VQE::VQEProtocol*>{terminal});
    EXPECT_EQ(terminal->getAllTargets(), std::vector<VQE::VQEProtocol*>{&f.mix});
    EXPECT_FALSE(f.filter.rebuildRenderLink(2, f.filter.getChains()[2]));
}

TEST(MultiViewFilter, SubChainsFollowTheCellScaleBothWays) {
    Fixture f;
    f.filter.buildRenderChain({{"a"}, {"b"}});
    f.mix.setParam(grid(2, 2));
    auto* r = dynamic_cast<VQE::vqe_mix_colrow_st*>(f.mix.getParam());
    r->columnGap = 0.f;
    f.filter.setViewport(VRC::Viewport(0, 0, 720, 1280));
    VRC::CBundle bundle;
    f.filter.draw(bundle);  // the grid has not built its cells: scale 1
    EXPECT_EQ(f.a.getViewport(), VRC::Viewport(0, 0, 720, 1280));
    f.mix.buildCellsIfNeeded();
    EXPECT_FLOAT_EQ(f.mix.getCellScale(), 0.5f);
    f.filter.draw(bundle);
    for (VQE::VQEProtocol* p : {static_cast<VQE::VQEProtocol*>(&f.a), static_cast<VQE::VQEProtocol*>(&f.b),
                                static_cast<VQE::VQEProtocol*>(f.filter.getTerminals()[0].get())})
        EXPECT_EQ(p->getViewport(), VRC::Viewport(0, 0, 360, 640)) << p->getTag();
    EXPECT_EQ(f.mix.getViewport(), VRC::Viewport(0, 0, 720, 1280));

    // Back to one cell: the sub-chains return to the full frame.
    f.mix.setParam(grid(1, 1));
    dynamic_cast<VQE::vqe_mix_colrow_st*>(f.mix.getParam())->columnGap = 0.f;
    f.mix.buildCellsIfNeeded();
    f.filter.draw(bundle);
    EXPECT_EQ(f.a.getViewport(), VRC::Viewport(0, 0, 720, 1280));
    EXPECT_FLOAT_EQ(f.filter.getCellScale(), 1.f);
}

TEST(MultiViewLuaFilter, SetColRowAndActiveRestoreTheFirstLayout) {
    Fixture f;
    f.filter.buildRenderChain({{"a"}, {"b"}});
    VRC::CBundle bundle;
    f.filter.draw(bundle);
    ASSERT_TRUE(f.filter.isInit);
    ASSERT_TRUE(f.filter.oldParam);
    f.filter.setColRow(3, 2);
    auto* changed = dynamic_cast<VQE::vqe_mix_colrow_st*>(f.mix.getParam());
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->columns, 3);
    EXPECT_EQ(changed->rows, 2);
    EXPECT_FLOAT_EQ(changed->columnGap, 0.1f);  // the other values stay
    EXPECT_EQ(changed->samplerMap, (std::vector<int>{0, 1}));
    EXPECT_EQ(changed->tag, "Mix_grid");

    f.filter.active(true);
    auto* restored = dynamic_cast<VQE::vqe_mix_colrow_st*>(f.mix.getParam());
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->columns, 2);
    EXPECT_EQ(restored->rows, 2);
    EXPECT_TRUE(f.filter.oldParam);  // a fresh copy for the next return
    EXPECT_NE(f.filter.oldParam.get(), restored);
    EXPECT_EQ(f.filter.getOrderKey(), 0x7ffffff9);
}

TEST(MultiViewFeature, RegisteredUnderBothNamesAsMultiView) {
    VQE::FeatureRegisterConfig::registerMultiview();
    for (const char* name : {"multi_view", "multi_view_lua"}) {
        std::unique_ptr<VQE::VQEBaseFeature> feature(VQE::VQEFeatureFactory::createFeature(name));
        ASSERT_TRUE(dynamic_cast<VQE::VQEMultiViewLuaFeature*>(feature.get())) << name;
        EXPECT_EQ(feature->getType(), "multi_view");
        EXPECT_EQ(feature->initWithConfig(nullptr), -1);
    }
}

}  // namespace

namespace {

const std::string kPackage = std::string(CALV_SOURCE_DIR) + "/effect/Features/MultiView/resources/warm_split/multiview";

TEST(MultiViewFeature, ExamplePackageBuildsItsSubFeaturesAndChains) {
    VQE::FeatureRegisterConfig::registerFeatures();
    protocol_test::FakeEffect effect;
    std::unique_ptr<VQE::VQEBaseFeature> feature(VQE::VQEFeatureFactory::createFeature("multi_view_lua"));
    ASSERT_TRUE(feature);
    feature->setEffectInterface(&effect);
    ASSERT_EQ(feature->initWithFile(kPackage), 0);
    auto* mv = dynamic_cast<VQE::MultiViewFeature*>(feature.get());
    EXPECT_EQ(mv->getSubFeatures().size(), 3u);
    auto* filter = dynamic_cast<VQE::MultiViewLuaFilter*>(feature->getRenderProtocol());
    ASSERT_TRUE(filter);
    ASSERT_TRUE(dynamic_cast<VQE::MixFilterColRow*>(filter->getMixFilter()));
    ASSERT_EQ(filter->getChains().size(), 2u);
    EXPECT_EQ(filter->getChains()[0].size(), 1u);
    EXPECT_EQ(filter->getChains()[0][0]->getTag(), "color_filter_warm");
    EXPECT_EQ(filter->getChains()[1][0]->getTag(), "color_filter_identity");
    EXPECT_EQ(dynamic_cast<VQE::MixInterface*>(filter->getMixFilter())->getInputSlots().size(), 2u);
}

TEST(MultiViewFeature, AnUnbuildableSubFeatureFailsTheFeature) {
    VQE::FeatureRegisterConfig::registerFeatures();
    protocol_test::FakeEffect effect;
    VQE::MultiViewFeature feature;
    feature.setEffectInterface(&effect);
    ASSERT_EQ(feature.initWithFile(kPackage), 0);
    calv_test::LogCapture log;
    EXPECT_FALSE(feature.createFeatureMap({{"nowhere", "NoSuchType"}}, kPackage + "/"));
    EXPECT_TRUE(log.contains("MultiViewFeature::createFeatureMap: Error !!! no feature build for NoSuchType"));
    // A second sub-feature under a tag already present is dropped, the first stays.
    VQE::VQEProtocol* before = feature.getSubFeatures().at("Mix_warm_split")->getRenderProtocol();
    EXPECT_TRUE(feature.createFeatureMap({{"mix", "Mix"}}, kPackage + "/"));
    EXPECT_EQ(feature.getSubFeatures().size(), 3u);
    EXPECT_EQ(feature.getSubFeatures().at("Mix_warm_split")->getRenderProtocol(), before);
}

}  // namespace
