// Render cache: typed general values, render results, leftovers logged at destruction.

#include <gtest/gtest.h>

#include <mutex>

#include "effect/base/RCResultTexture.h"
#include "effect/base/RenderCache.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Texture.h"

namespace {

TEST(RenderCacheGeneralData, ValuesRoundTripByType) {
    VQE::RenderCache cache;
    int marker = 0;
    VRC::CBundle nested;
    nested.SetInt("depth", 3);
    cache.setGeneralData("b", true);
    cache.setGeneralData("i", -42);
    cache.setGeneralData("f", 1.5f);
    cache.setGeneralData("d", 2.25);
    cache.setGeneralData("p", static_cast<void*>(&marker));
    cache.setGeneralData("s", std::string("text"));
    cache.setGeneralData("c", "literal");
    cache.setGeneralData("vs", std::vector<std::string>{"a", "b"});
    cache.setGeneralData("vf", std::vector<float>{1.f, 2.f});
    cache.setGeneralData("vd", std::vector<double>{3.0});
    cache.setGeneralData("n", nested);

    EXPECT_TRUE(cache.getGeneralData<bool>("b"));
    EXPECT_EQ(cache.getGeneralData<int>("i"), -42);
    EXPECT_FLOAT_EQ(cache.getGeneralData<float>("f"), 1.5f);
    EXPECT_DOUBLE_EQ(cache.getGeneralData<double>("d"), 2.25);
    EXPECT_EQ(cache.getGeneralData<void*>("p"), &marker);
    EXPECT_EQ(cache.getGeneralData<std::string>("s"), "text");
    EXPECT_EQ(cache.getGeneralData<std::string>("c"), "literal");
    EXPECT_EQ(cache.getGeneralData<std::vector<std::string>>("vs"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(cache.getGeneralData<std::vector<float>>("vf"), (std::vector<float>{1.f, 2.f}));
    EXPECT_EQ(cache.getGeneralData<std::vector<double>>("vd"), std::vector<double>{3.0});
    EXPECT_EQ(cache.getGeneralData<VRC::CBundle>("n").GetInt("depth"), 3);

    ASSERT_NE(cache.getGeneralData<const std::string*>("s"), nullptr);
    EXPECT_EQ(*cache.getGeneralData<const std::string*>("s"), "text");
    ASSERT_NE(cache.getGeneralData<const VRC::CBundle*>("n"), nullptr);
    EXPECT_EQ(cache.getGeneralData<const std::vector<float>*>("vf")->size(), 2u);
    EXPECT_EQ(cache.getGeneralData<const std::vector<double>*>("vd")->size(), 1u);
    EXPECT_EQ(cache.getGeneralData<const std::vector<std::string>*>("vs")->size(), 2u);

    EXPECT_TRUE(cache.hasGeneralData("i"));
    cache.removeGeneralData("i");
    EXPECT_FALSE(cache.hasGeneralData("i"));
}

TEST(RenderCacheGeneralData, MissingOrOtherKindAnswersEmpty) {
    VQE::RenderCache cache;
    cache.setGeneralData("s", std::string("x"));
    EXPECT_EQ(cache.getGeneralData<int>("missing"), 0);
    EXPECT_FALSE(cache.getGeneralData<bool>("missing"));
    EXPECT_EQ(cache.getGeneralData<VRC::CBundle>("missing").Size(), 0u);
    EXPECT_EQ(cache.getGeneralData<const VRC::CBundle*>("missing"), nullptr);
    EXPECT_EQ(cache.getGeneralData<const std::string*>("missing"), nullptr);
    EXPECT_EQ(cache.getGeneralData<int>("s"), 0);
    EXPECT_TRUE(cache.getGeneralData<std::vector<float>>("s").empty());
}

TEST(RenderCacheExternNames, SetOperations) {
    VQE::RenderCache cache;
    EXPECT_FALSE(cache.hasExternUserTexture("cam"));
    cache.addExternUserTextureName("cam");
    EXPECT_TRUE(cache.hasExternUserTexture("cam"));
    cache.removeExternUserTextureName("cam");
    EXPECT_FALSE(cache.hasExternUserTexture("cam"));
}

TEST(RenderCacheResults, StoreReplaceRemoveAndTextureLookup) {
    VQE::RenderCache cache;
    VRC::SharePtr<VRC::Texture> t(new VRC::Texture("t"));
    VRC::SharePtr<VQE::RCResultTexture> r(new VQE::RCResultTexture("mask", {0, 0, 1, 1}, 1.f, 1.f));
    r->setTexture(t.get(), VRC::PF_RGBA8);
    EXPECT_FALSE(cache.removeRenderResult("mask"));
    cache.setRenderResult("mask", r);
    EXPECT_TRUE(cache.hasRenderCache("mask"));
    EXPECT_EQ(cache.getRenderResult("mask").get(), r.get());
    EXPECT_EQ(cache.getRenderCacheTexture("mask").get(), t.get());
    EXPECT_EQ(r->getRefCount(), 2);  // the cache holds a reference
    // A non-texture result has no texture.
    cache.setRenderResult("plain", VRC::SharePtr<VQE::RCResultBase>(new VQE::RCResultBase("plain")));
    EXPECT_EQ(cache.getRenderCacheTexture("plain"), nullptr);
    EXPECT_EQ(cache.getRenderCacheTexture("nothing"), nullptr);
    EXPECT_TRUE(cache.removeRenderResult("mask"));
    EXPECT_TRUE(cache.removeRenderResult("plain"));
    EXPECT_EQ(r->getRefCount(), 1);
    // Without the scene engine the texture is answered unchanged and nothing is registered.
    EXPECT_EQ(r->getTexturePtr().get(), t.get());
    EXPECT_FALSE(r->isRegistered());
}

TEST(RenderCacheResults, FormatMapping) {
    EXPECT_EQ(VQE::RCResultTexture::toDeviceFormat(7), 1);
    EXPECT_EQ(VQE::RCResultTexture::fromDeviceFormat(1), 7);
    EXPECT_EQ(VQE::RCResultTexture::toDeviceFormat(3), 43);
    EXPECT_EQ(VQE::RCResultTexture::fromDeviceFormat(43), 3);
    EXPECT_EQ(VQE::RCResultTexture::toDeviceFormat(5), 29);
    EXPECT_EQ(VQE::RCResultTexture::fromDeviceFormat(29), 4);
}

std::vector<std::string>& captured() {
    static std::vector<std::string> lines;
    return lines;
}
int captureLine(int, const char* text) {
    captured().push_back(text ? text : "");
    return 0;
}

TEST(RenderCacheResults, LeftoversAreLoggedAtDestruction) {
    auto* log = VQEBasic::VQELog::GetSingleton();
    const int oldLevel = log->getLevel();
    log->setLevel(0);
    captured().clear();
    log->addLogFunc("render-cache-test", &captureLine);
    {
        VQE::RenderCache cache;
        cache.setRenderResult("first", VRC::SharePtr<VQE::RCResultBase>(new VQE::RCResultBase("first")));
        cache.setRenderResult("second", VRC::SharePtr<VQE::RCResultBase>(new VQE::RCResultBase("second")));
    }
    log->remvLogFunc("render-cache-test");
    log->setLevel(oldLevel);
    int count = 0, first = 0, second = 0;
    for (const auto& l : captured()) {
        if (l.find("[RenderResult]2 renderResults are not removed manually.") != std::string::npos) ++count;
        if (l.find("[RenderResult]Not removed manually: first") != std::string::npos) ++first;
        if (l.find("[RenderResult]Not removed manually: second") != std::string::npos) ++second;
    }
    EXPECT_EQ(count, 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

}  // namespace
