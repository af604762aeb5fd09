#include "effect/effect_framework/res/DefaultAssetLoader.h"

#include <gtest/gtest.h>

#include <thread>

#include "effect/effect_framework/res/AssetGroup.h"
#include "effect/effect_framework/res/ImageAsset.h"
#include "effect/effect_framework/res/ProgramAsset.h"
#include "effect/effect_framework/res/tests/AssetTestSupport.h"
#include "render_core/testing/LogCapture.h"
#include "render_core/util/image/Image.h"

using namespace VQE;
using assettest::Latch;
using assettest::Probe;
using assettest::TestAssetDesc;

namespace {

std::string key(const std::string& group, const std::string& member) {
    return AssetGroup::memberKey(group, member);
}

std::shared_ptr<Probe> probe(bool succeed = true) {
    auto p = std::make_shared<Probe>();
    p->succeed = succeed;
    return p;
}

void addTest(AssetRequest& request, const std::string& name, std::shared_ptr<Probe> p) {
    request.add(std::make_unique<TestAssetDesc>(name, std::move(p)));
}

class AssetLoader : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_loader.init()); }
    DefaultAssetLoader m_loader;
};

}  // namespace

TEST_F(AssetLoader, MembersAreFiledUnderGroupAndMemberName) {
    const std::string dir = assettest::scratchDir("keys");
    assettest::writePatternPng(dir + "/a.png", 3, 2, 1);
    assettest::writePatternPng(dir + "/b.png", 2, 2, 2);

    AssetRequest request("grp");
    auto a = std::make_unique<ImageAssetDesc>("a", "a.png");
    a->setRootDir(dir);
    auto b = std::make_unique<ImageAssetDesc>("b", "b.png");
    b->setRootDir(dir);
    b->setAlias("x");
    request.add(std::move(a));
    request.add(std::move(b));
    std::shared_ptr<AssetBase> group = m_loader.loadAsset(request, true);
    ASSERT_TRUE(group);

    EXPECT_EQ(m_loader.getAssetStatus("grp"), AssetBase::STATUS_LOADED);
    EXPECT_EQ(m_loader.getAssetStatus(key("grp", "a")), AssetBase::STATUS_LOADED);
    EXPECT_EQ(m_loader.getAssetStatus(key("grp", "x")), AssetBase::STATUS_LOADED);
    EXPECT_EQ(m_loader.getAssetStatus(key("grp", "b")), AssetBase::STATUS_NONE);
    EXPECT_EQ(m_loader.getAssetStatus("grpa"), AssetBase::STATUS_NONE);
    EXPECT_EQ(m_loader.getAssetStatus("unknown"), AssetBase::STATUS_NONE);

    auto x = m_loader.getAssetGroup(key("grp", "x"));
    ASSERT_TRUE(x);
    EXPECT_EQ(x->getName(), "x");
    auto* image = dynamic_cast<ImageAsset*>(x.get());
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->getImage(), nullptr);
    EXPECT_EQ(image->getSize(), 2 * 2 * 4);
    EXPECT_TRUE(image->isValid());
    EXPECT_EQ(m_loader.getAssetGroup("grp"), group);
}

TEST_F(AssetLoader, GroupNameIsRefusedUntilRemovedThenLoadsAgainWithMembers) {
    AssetRequest first("grp");
    addTest(first, "m", probe());
    ASSERT_TRUE(m_loader.loadAsset(first, true));

    AssetRequest second("grp");
    addTest(second, "m", probe());
    EXPECT_FALSE(m_loader.loadAsset(second, true));

    m_loader.removeAsset("grp");
    EXPECT_EQ(m_loader.getAssetStatus(key("grp", "m")), AssetBase::STATUS_NONE);
    AssetRequest third("grp");
    auto p = probe();
    addTest(third, "m", p);
    auto group = m_loader.loadAsset(third, true);
    ASSERT_TRUE(group);
    // The members of the removed group do not block the new ones.
    EXPECT_EQ(static_cast<AssetGroup*>(group.get())->size(), 1u);
    EXPECT_EQ(p->loads.load(), 1);
}

TEST_F(AssetLoader, KeysOfDifferentGroupsNeverCollide) {
    struct Case {
        const char* groupA;
        const char* memberA;
        const char* groupB;
        const char* memberB;
    } cases[] = {{"a", "bc", "ab", "c"}, {"g1", "x", "g", "1x"}, {"", "ab", "a", "b"}};
    for (const auto& c : cases) {
        DefaultAssetLoader loader;
        AssetRequest ra(c.groupA), rb(c.groupB);
        auto pa = probe(), pb = probe();
        addTest(ra, c.memberA, pa);
        addTest(rb, c.memberB, pb);
        auto ga = loader.loadAsset(ra, true);
        auto gb = loader.loadAsset(rb, true);
        ASSERT_TRUE(ga && gb) << c.groupA << "/" << c.groupB;
        EXPECT_EQ(static_cast<AssetGroup*>(ga.get())->size(), 1u) << c.groupA;
        EXPECT_EQ(static_cast<AssetGroup*>(gb.get())->size(), 1u) << c.groupB;
        EXPECT_EQ(pa->loads.load() + pb->loads.load(), 2);
    }
    AssetRequest bad(std::string("a") + AssetGroup::kKeySeparator + "b");
    addTest(bad, "m", probe());
    EXPECT_FALSE(m_loader.loadAsset(bad, true));
}

TEST_F(AssetLoader, ExistingKeyDropsTheNewDescription) {
    AssetRequest request("grp");
    auto p1 = probe(), p2 = probe();
    addTest(request, "m", p1);
    addTest(request, "m", p2);  // same key inside one request
    auto group = m_loader.loadAsset(request, true);
    ASSERT_TRUE(group);
    EXPECT_EQ(static_cast<AssetGroup*>(group.get())->size(), 1u);
    EXPECT_EQ(p1->loads.load(), 1);
    EXPECT_EQ(p2->loads.load(), 0);
    m_loader.cleanAllAssets();
    group.reset();
    m_loader.cleanAllAssets();
    EXPECT_EQ(p2->destroyed.load(), 1);
    EXPECT_EQ(p1->destroyed.load(), 1);
}

TEST_F(AssetLoader, BackgroundGroupGoesPendingLoadingLoaded) {
    // A first group occupies the worker so that the second stays queued.
    Latch blockerEntered, blockerRelease, entered, release;
    auto blocker = probe();
    blocker->entered = &blockerEntered;
    blocker->release = &blockerRelease;
    AssetRequest first("first");
    addTest(first, "b", blocker);
    ASSERT_TRUE(m_loader.loadAsset(first, false));
    blockerEntered.wait();

    auto p = probe();
    p->entered = &entered;
    p->release = &release;
    AssetRequest request("grp");
    addTest(request, "m", p);
    auto group = m_loader.loadAsset(request, false);
    ASSERT_TRUE(group);
    EXPECT_EQ(m_loader.getAssetStatus("grp"), AssetBase::STATUS_PENDING);
    EXPECT_EQ(m_loader.getAssetStatus(key("grp", "m")), AssetBase::STATUS_PENDING);

    blockerRelease.open();
    entered.wait();
    EXPECT_EQ(m_loader.getAssetStatus("grp"), AssetBase::STATUS_LOADING);
    EXPECT_EQ(m_loader.getAssetStatus(key("grp", "m")), AssetBase::STATUS_LOADING);
    release.open();
    assettest::drain(m_loader);
    EXPECT_EQ(m_loader.getAssetStatus("grp"), AssetBase::STATUS_LOADED);
    EXPECT_EQ(m_loader.getAssetStatus(key("grp", "m")), AssetBase::STATUS_LOADED);
}

TEST_F(AssetLoader, FailingMemberFailsGroupAndLeavesLaterMembersUnloaded) {
    for (bool sync : {true, false}) {
        DefaultAssetLoader loader;
        ASSERT_TRUE(loader.init());
        calv_test::LogCapture log;
        auto ok = probe(), bad = probe(false), later = probe();
        AssetRequest request("grp");
        addTest(request, "ok", ok);
        addTest(request, "bad", bad);
        addTest(request, "later", later);
        auto group = loader.loadAsset(request, sync);
        ASSERT_TRUE(group);
        if (!sync) assettest::drain(loader);
        EXPECT_EQ(loader.getAssetStatus("grp"), AssetBase::STATUS_FAILED) << sync;
        EXPECT_EQ(loader.getAssetStatus(key("grp", "ok")), AssetBase::STATUS_LOADED);
        EXPECT_EQ(loader.getAssetStatus(key("grp", "bad")), AssetBase::STATUS_FAILED);
        EXPECT_EQ(loader.getAssetStatus(key("grp", "later")), AssetBase::STATUS_PENDING);
        EXPECT_EQ(later->loads.load(), 0);
        EXPECT_TRUE(log.contains("AssetGroup: Asset bad load fail !!!!!"));
        EXPECT_TRUE(log.contains("Asset: grp, type: 7 load fail"));
    }
}

TEST_F(AssetLoader, AssetsAreDeletedOnlyByCleanUp) {
    struct Case {
        const char* how;
    } cases[] = {{"remove"}, {"clean"}, {"cleanAll"}};
    for (const auto& c : cases) {
        DefaultAssetLoader loader;
        calv_test::LogCapture log;
        auto p = probe();
        AssetRequest request("grp");
        addTest(request, "m", p);
        auto group = loader.loadAsset(request, true);
        ASSERT_TRUE(group);
        std::shared_ptr<AssetBase> member = loader.getAssetGroup(key("grp", "m"));
        member.reset();
        auto other = group;
        other.reset();
        EXPECT_EQ(p->destroyed.load(), 0) << c.how;
        const std::string how = c.how;
        if (how == "remove") {
            group.reset();
            EXPECT_EQ(p->destroyed.load(), 0);
            loader.removeAsset("grp");
        } else if (how == "clean") {
            loader.cleanAsset(group);
            EXPECT_FALSE(group);
        } else {
            group.reset();
            loader.cleanAllAssets();
        }
        EXPECT_EQ(p->destroyed.load(), 1) << c.how;
        EXPECT_TRUE(log.contains("DefaultAssetLoader  delete  grp")) << c.how;
        EXPECT_TRUE(log.contains("DefaultAssetLoader  delete  m")) << c.how;
        EXPECT_EQ(loader.getAssetStatus("grp"), AssetBase::STATUS_NONE);
    }
}

TEST_F(AssetLoader, AssetOutlivingTheLoaderIsDeletedWithItsLastReference) {
    auto p = probe();
    std::shared_ptr<AssetBase> kept;
    {
        DefaultAssetLoader loader;
        AssetRequest request("grp");
        addTest(request, "m", p);
        kept = loader.loadAsset(request, true);
        ASSERT_TRUE(kept);
    }
    EXPECT_EQ(p->destroyed.load(), 0);
    kept.reset();
    EXPECT_EQ(p->destroyed.load(), 1);
}

TEST_F(AssetLoader, RemovingAGroupMidLoadStopsBetweenMembers) {
    Latch entered, release;
    auto first = probe(), second = probe(), third = probe();
    first->entered = &entered;
    first->release = &release;
    AssetRequest request("grp");
    addTest(request, "first", first);
    addTest(request, "second", second);
    addTest(request, "third", third);
    auto group = m_loader.loadAsset(request, false);
    ASSERT_TRUE(group);
    std::shared_ptr<AssetBase> secondAsset = m_loader.getAssetGroup(key("grp", "second"));
    std::shared_ptr<AssetBase> thirdAsset = m_loader.getAssetGroup(key("grp", "third"));
    entered.wait();

    calv_test::LogCapture log;
    m_loader.removeAsset("grp");
    EXPECT_TRUE(log.contains("DefaultAssetLoader  canceled  grp"));
    EXPECT_EQ(m_loader.getAssetStatus("grp"), AssetBase::STATUS_NONE);
    release.open();
    assettest::drain(m_loader);

    EXPECT_EQ(group->getStatus(), AssetBase::STATUS_FAILED);
    EXPECT_EQ(first->loads.load(), 1);
    EXPECT_EQ(second->loads.load(), 0);
    EXPECT_EQ(third->loads.load(), 0);
    EXPECT_TRUE(secondAsset->isCancelled());
    EXPECT_EQ(secondAsset->getStatus(), AssetBase::STATUS_FAILED);
    EXPECT_EQ(thirdAsset->getStatus(), AssetBase::STATUS_PENDING);
    EXPECT_TRUE(log.contains("group grp load content second cancel"));
}

TEST_F(AssetLoader, CancelledQueuedGroupNeverLoads) {
    Latch blockerEntered, blockerRelease;
    auto blocker = probe();
    blocker->entered = &blockerEntered;
    blocker->release = &blockerRelease;
    AssetRequest first("first");
    addTest(first, "b", blocker);
    auto firstGroup = m_loader.loadAsset(first, false);
    blockerEntered.wait();

    auto p = probe();
    AssetRequest request("grp");
    addTest(request, "m", p);
    auto group = m_loader.loadAsset(request, false);
    ASSERT_TRUE(group);
    m_loader.cleanAsset(group);
    EXPECT_FALSE(group);
    // A marker group queued behind tells when the worker has passed the cancelled one.
    Latch markerEntered;
    auto marker = probe();
    marker->entered = &markerEntered;
    AssetRequest after("after");
    addTest(after, "k", marker);
    ASSERT_TRUE(m_loader.loadAsset(after, false));
    blockerRelease.open();
    markerEntered.wait();
    EXPECT_EQ(p->loads.load(), 0);
}

TEST_F(AssetLoader, SingleAssetIsFiledUnderItsNameAndLoads) {
    auto p = probe();
    std::unique_ptr<AssetBase> asset = std::make_unique<assettest::TestAsset>("solo", p);
    auto shared = m_loader.loadAsset(asset, true);
    EXPECT_FALSE(asset);
    ASSERT_TRUE(shared);
    EXPECT_EQ(m_loader.getAssetStatus("solo"), AssetBase::STATUS_LOADED);

    std::unique_ptr<AssetBase> empty;
    EXPECT_FALSE(m_loader.loadAsset(empty, true));

    Latch entered;
    auto q = probe();
    q->entered = &entered;
    std::unique_ptr<AssetBase> bg = std::make_unique<assettest::TestAsset>("bg", q);
    auto queued = m_loader.loadAsset(bg, false);
    assettest::drain(m_loader);
    EXPECT_TRUE(entered.isOpen());
    EXPECT_EQ(m_loader.getAssetStatus("bg"), AssetBase::STATUS_LOADED);
}

TEST(AssetLoaderWithoutWorker, BackgroundLoadFailsInsteadOfStayingPending) {
    DefaultAssetLoader loader;  // init() not called
    AssetRequest request("grp");
    addTest(request, "m", probe());
    auto group = loader.loadAsset(request, false);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getStatus(), AssetBase::STATUS_FAILED);
}

TEST(AssetLoaderContext, WorkerSeesTheCallersContextValue) {
    pthread_key_t k;
    ASSERT_EQ(pthread_key_create(&k, nullptr), 0);
    int context = 7;
    pthread_setspecific(k, &context);
    void* seen = nullptr;
    {
        DefaultAssetLoader loader;
        loader.setContextKey(k);
        ASSERT_TRUE(loader.init());
        struct Peek : assettest::TestAsset {
            Peek(pthread_key_t key, void** out, std::shared_ptr<Probe> p)
                : TestAsset("peek", std::move(p)), m_key(key), m_out(out) {}
            bool loadContent() override {
                *m_out = pthread_getspecific(m_key);
                return true;
            }
            pthread_key_t m_key;
            void** m_out;
        };
        std::unique_ptr<AssetBase> asset = std::make_unique<Peek>(k, &seen, probe());
        auto shared = loader.loadAsset(asset, false);
        assettest::drain(loader);
        EXPECT_TRUE(shared->isLoaded());
    }
    pthread_setspecific(k, nullptr);
    pthread_key_delete(k);
    EXPECT_EQ(seen, &context);
}

TEST(Assets, ImagePathsStayInsideTheirRoot) {
    const std::string dir = assettest::scratchDir("paths");
    assettest::writePatternPng(dir + "/in.png", 2, 2, 3);
    assettest::writePatternPng(assettest::scratchDir("paths-outside") + "/out.png", 2, 2, 3);
    struct Case {
        const char* path;
        int status;
    } cases[] = {
        {"in.png", AssetBase::STATUS_LOADED},
        {"./sub/../in.png", AssetBase::STATUS_LOADED},
        {"../paths-outside/out.png", AssetBase::STATUS_FAILED},
        {"/etc/passwd", AssetBase::STATUS_FAILED},
    };
    for (const auto& c : cases) {
        ImageAssetDesc desc("img", c.path);
        desc.setRootDir(dir);
        auto asset = desc.generateAsset();
        asset->load();
        EXPECT_EQ(asset->getStatus(), c.status) << c.path;
    }
    ImageAsset absoluteInside("img", dir + "/in.png");
    absoluteInside.setRootDir(dir);
    absoluteInside.load();
    EXPECT_TRUE(absoluteInside.isLoaded());
}

TEST(Assets, ProgramAssetReportsTheMissingFile) {
    const std::string dir = assettest::scratchDir("program");
    const std::string vertex = "void main() { gl_Position = vec4(0.0); }";
    const std::string fragment = "void main() { gl_FragColor = vec4(1.0); }";
    assettest::writeText(dir + "/v.vert", vertex);
    assettest::writeText(dir + "/f.frag", fragment);
    assettest::writeText(dir + "/empty.frag", "");
    struct Case {
        const char* vertex;
        const char* fragment;
        bool ok;
        bool vertexMessage;
        bool fragmentMessage;
    } cases[] = {
        {"v.vert", "f.frag", true, false, false},
        {"v.vert", "missing.frag", false, false, true},
        {"v.vert", "empty.frag", false, false, true},
        {"missing.vert", "missing.frag", false, true, false},
        {"../outside.vert", "f.frag", false, true, false},
    };
    for (const auto& c : cases) {
        calv_test::LogCapture log;
        ProgramAssetDesc desc("prog", c.vertex, c.fragment);
        desc.setRootDir(dir);
        auto made = desc.generateAsset();
        auto* asset = static_cast<ProgramAsset*>(made.get());
        asset->load();
        EXPECT_EQ(asset->isLoaded(), c.ok) << c.vertex << " " << c.fragment;
        EXPECT_EQ(asset->isValid(), c.ok);
        EXPECT_EQ(log.contains("ProgramAsset Error: m_vertexShaderFile invalid"), c.vertexMessage);
        EXPECT_EQ(log.contains("ProgramAsset Error: m_fragmentShaderFile invalid"), c.fragmentMessage);
        if (c.ok) {
            EXPECT_EQ(asset->getFragmentSource(), fragment);
            EXPECT_EQ(asset->getSize(), static_cast<int64_t>(vertex.size() + fragment.size()));
            asset->unload();
            EXPECT_TRUE(asset->isUnLoaded());
            EXPECT_EQ(asset->getSize(), -1);
            EXPECT_FALSE(asset->getVertexSource().empty());
            asset->load();  // unloaded assets stay unloaded
            EXPECT_TRUE(asset->isUnLoaded());
        }
    }
}

TEST(Assets, DescriptionNameIsSetOnceAndSourceDirFallsBackToRoot) {
    ImageAssetDesc desc("", "p.png");
    desc.setName("first");
    desc.setName(std::string("second"));
    EXPECT_EQ(desc.getName(), "first");
    desc.setRootDir("root");
    EXPECT_EQ(desc.getSourceDir(), "root");
    desc.setSourceDir("src");
    EXPECT_EQ(desc.getSourceDir(), "src");
    EXPECT_EQ(desc.generateAsset()->getRootDir(), "src");
}

TEST(Assets, ListenerHearsEachStepOnce) {
    struct Recorder : AssetBase::Listener {
        std::string events;
        void onLoadBegin(AssetBase*) override { events += "b"; }
        void onLoaded(AssetBase*) override { events += "l"; }
        void onLoadError(AssetBase*) override { events += "e"; }
        void onUnloaded(AssetBase*) override { events += "u"; }
    };
    struct Case {
        bool succeed;
        bool cancelFirst;
        const char* events;
        int statusAfterLoad;
    } cases[] = {
        {true, false, "blu", AssetBase::STATUS_LOADED},
        // A failed asset may be loaded again: the second load retries.
        {false, false, "bebeu", AssetBase::STATUS_FAILED},
        {true, true, "u", AssetBase::STATUS_FAILED},
    };
    for (const auto& c : cases) {
        Recorder recorder;
        assettest::TestAsset asset("a", probe(c.succeed));
        asset.setListener(&recorder);
        if (c.cancelFirst) asset.cancel();
        asset.load();
        asset.load();  // a second load does nothing once loaded
        EXPECT_EQ(asset.getStatus(), c.statusAfterLoad);
        asset.unload();
        asset.unload();
        EXPECT_EQ(recorder.events, c.events);
    }
}
