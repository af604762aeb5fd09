#include "effect/effect_framework/res/ResourceLoaderFactory.h"

#include <gtest/gtest.h>

#include "effect/effect_framework/res/AssetGroup.h"
#include "effect/effect_framework/res/ResourceManager.h"
#include "effect/effect_framework/res/tests/AssetTestSupport.h"
#include "render_core/testing/LogCapture.h"

using namespace VQE;

namespace {

// Makes one named resource per asset of type 100; fails for the asset named "bad".
class NamingLoader : public VQEResourceLoaderInterface {
public:
    explicit NamingLoader(int tag) : m_tag(tag) {}
    bool loadResource(AssetBase* asset, const RenderResourceContext&, ResourceList& out) override {
        if (asset->getName() == "bad") return false;
        out.emplace_back(new VRC::Resource(asset->getName()));
        return true;
    }
    int m_tag;
};

void registerNaming() {
    static bool done = false;
    if (done) return;
    done = true;
    ResourceLoaderFactory::registerLoader(100, [] { return new NamingLoader(1); });
    ResourceLoaderFactory::registerLoader(100, [] { return new NamingLoader(2); });
    registerBaseResourceLoaders();
    registerBaseResourceLoaders();
}

std::shared_ptr<AssetBase> member(AssetGroup& group, const std::string& name) {
    auto asset = std::make_shared<assettest::TestAsset>(name, std::make_shared<assettest::Probe>());
    group.addAsset(asset);
    return asset;
}

}  // namespace

TEST(ResourceLoaderFactory, FirstRegistrationWinsAndLoaderIsKept) {
    registerNaming();
    auto* loader = ResourceLoaderFactory::getResourceLoader(100);
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(static_cast<NamingLoader*>(loader)->m_tag, 1);
    EXPECT_EQ(ResourceLoaderFactory::getResourceLoader(100), loader);
    EXPECT_EQ(ResourceLoaderFactory::getResourceLoader(4), nullptr);
    for (int type : {AssetBase::TYPE_IMAGE, AssetBase::TYPE_PROGRAM, AssetBase::TYPE_GROUP})
        EXPECT_NE(ResourceLoaderFactory::getResourceLoader(type), nullptr) << type;
}

TEST(ResourceLoaderFactory, LoadResourceRefusesWhatItCannotHandle) {
    registerNaming();
    RenderResourceContext ctx;
    ResourceList out;
    assettest::TestAsset asset("a", std::make_shared<assettest::Probe>());
    EXPECT_FALSE(ResourceLoaderFactory::loadResource(nullptr, &ctx, out));
    EXPECT_FALSE(ResourceLoaderFactory::loadResource(&asset, nullptr, out));
    EXPECT_TRUE(ResourceLoaderFactory::loadResource(&asset, &ctx, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out.front()->getName(), "a");

    struct Unknown : assettest::TestAsset {
        Unknown() : TestAsset("u", std::make_shared<assettest::Probe>()) { m_type = 11; }
    } unknown;
    EXPECT_FALSE(ResourceLoaderFactory::loadResource(&unknown, &ctx, out));
    // A test asset handed to the program or image loader is refused.
    for (int type : {AssetBase::TYPE_IMAGE, AssetBase::TYPE_PROGRAM, AssetBase::TYPE_GROUP}) {
        ASSERT_NE(ResourceLoaderFactory::getResourceLoader(type), nullptr);
        EXPECT_FALSE(ResourceLoaderFactory::getResourceLoader(type)->loadResource(&asset, ctx, out)) << type;
    }
    EXPECT_EQ(out.size(), 1u);
}

TEST(ResourceLoaderFactory, GroupLoadsMembersInOrderAndStopsAtTheFirstFailure) {
    registerNaming();
    RenderResourceContext ctx;
    AssetGroup good("g", nullptr);
    member(good, "one");
    member(good, "two");
    ResourceList out;
    EXPECT_TRUE(ResourceLoaderFactory::loadResource(&good, &ctx, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out.front()->getName(), "one");
    EXPECT_EQ(out.back()->getName(), "two");

    calv_test::LogCapture log;
    AssetGroup failing("h", nullptr);
    member(failing, "one");
    member(failing, "bad");
    member(failing, "three");
    out.clear();
    EXPECT_FALSE(ResourceLoaderFactory::loadResource(&failing, &ctx, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(log.contains("AssetGroupResourceLoader: Error!!! asset bad load error !!!"));
    EXPECT_TRUE(log.contains("load asset group resource h error"));
}

TEST(ResourceManager, FirstResourceOfANameStays) {
    ResourceManager manager;
    EXPECT_FALSE(manager.appendResource({}));
    VRC::SharePtr<VRC::Resource> first(new VRC::Resource("r"));
    VRC::SharePtr<VRC::Resource> second(new VRC::Resource("r"));
    VRC::SharePtr<VRC::Resource> other(new VRC::Resource("s"));
    EXPECT_TRUE(manager.appendResource({first, second, other}));
    EXPECT_EQ(manager.getResource("r"), first.get());
    EXPECT_EQ(manager.getResources().at("r"), first.get());
    EXPECT_EQ(first->getRefCount(), 2);
    EXPECT_EQ(second->getRefCount(), 1);
    EXPECT_TRUE(manager.has("s"));
    manager.removeResource("s");
    EXPECT_FALSE(manager.has("s"));
    EXPECT_EQ(manager.getResource("s"), nullptr);
    EXPECT_EQ(manager.getResources().count("s"), 0u);
    EXPECT_EQ(other->getRefCount(), 1);
}

TEST(ResourceManager, MergeTakesOverTheOthersResources) {
    ResourceManager mine, theirs;
    VRC::SharePtr<VRC::Resource> kept(new VRC::Resource("r"));
    VRC::SharePtr<VRC::Resource> clash(new VRC::Resource("r"));
    VRC::SharePtr<VRC::Resource> moved(new VRC::Resource("m"));
    mine.addResource(kept.get());
    theirs.addResource(clash.get());
    theirs.addResource(moved.get());
    mine.mergeResourceManager(theirs);
    EXPECT_EQ(mine.getResource("r"), kept.get());
    EXPECT_EQ(mine.getResource("m"), moved.get());
    EXPECT_EQ(clash->getRefCount(), 1);  // released
    EXPECT_EQ(moved->getRefCount(), 2);
    EXPECT_FALSE(theirs.has("m"));
    EXPECT_TRUE(theirs.getResources().empty());
}
