#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/2DModule/ImageAtlas.h"
#include "scene_engine/Runtime/Engine/AssetModule/AsyncLoader.h"
#include "scene_engine/Runtime/Engine/AssetModule/LoadContext.h"
#include "scene_engine/Runtime/Engine/AssetModule/Meta.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/BuiltinObject.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture3D.h"
#include "scene_engine/tests/FileFixture.h"

namespace calv_testing {
namespace {

using namespace LustrinEngine;

// ---------------------------------------------------------------- a recording importer

// Stands in for the volume importer: counts reads per file name and thread,
// can hold the loader on a latch while it reads one file, and can run a
// nested load while it reads another.
struct ImportRecord {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> order;
    std::map<std::string, std::thread::id> threads;
    std::string blockOn;
    bool entered = false;
    bool released = false;
    std::map<std::string, std::function<void()>> nested;

    int reads(const std::string& name) {
        std::lock_guard<std::mutex> l(lock);
        return int(std::count(order.begin(), order.end(), name));
    }
    void waitEntered() {
        std::unique_lock<std::mutex> l(lock);
        ASSERT_TRUE(changed.wait_for(l, std::chrono::seconds(10), [this] { return entered; }));
    }
    void release() {
        std::lock_guard<std::mutex> l(lock);
        released = true;
        changed.notify_all();
    }
};
ImportRecord* s_record = nullptr;

std::string baseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

class RecordingImporter : public Importer {
public:
    bool Load(Object*, const char* fullPath) override {
        const std::string name = baseName(fullPath);
        std::function<void()> nested;
        {
            std::unique_lock<std::mutex> l(s_record->lock);
            s_record->order.push_back(name);
            s_record->threads[name] = std::this_thread::get_id();
            if (name == s_record->blockOn) {
                s_record->entered = true;
                s_record->changed.notify_all();
                s_record->changed.wait_for(l, std::chrono::seconds(10), [] { return s_record->released; });
            }
            auto it = s_record->nested.find(name);
            if (it != s_record->nested.end()) nested = it->second;
        }
        if (nested) nested();
        std::ifstream probe(fullPath);
        return bool(probe);
    }
};

class AssetLoad : public FileTest {
protected:
    void SetUp() override {
        // The instance makes its loader through these hooks (other suites may have replaced them).
        Quorer::setModuleHooks(QuorerModule::AsyncLoader, AsyncLoader::hooks());
        FileTest::SetUp();
        s_record = &m_record;
        ImporterFactory::registerImporter(IMPORTER_VF, []() -> Importer* { return new RecordingImporter(); });
    }
    void TearDown() override {
        m_record.release();
        ImporterFactory::registerImporter(IMPORTER_VF, nullptr);
        FileTest::TearDown();
        s_record = nullptr;
    }
    AsyncLoader* loader() { return AsyncLoader::of(m_quorer); }
    void asyncOn() {
        m_quorer->setUseAsyncLoad(true);
        ASSERT_NE(loader(), nullptr);
        ASSERT_TRUE(loader()->isThreadRunning());
    }
    // Holds the loader thread inside the read of `name` (an existing file).
    SharePtr<AsyncLoadHandle> occupyLoader(const std::string& name) {
        writeText(name, "v");
        {
            std::lock_guard<std::mutex> l(m_record.lock);
            m_record.blockOn = name;
        }
        SharePtr<AsyncLoadHandle> h = m_assets->AsyncLoad(name);
        m_record.waitEntered();
        return h;
    }
    // Object of a handle, waited for at most 10 seconds.
    Object* objectWithin(const SharePtr<AsyncLoadHandle>& h) {
        // The caller holds the handle: the waiter takes no reference that could outlive it.
        AsyncLoadHandle* raw = h.get();
        auto f = std::async(std::launch::async, [raw] { return raw->getObject(); });
        if (f.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "handle never finished";
            m_record.release();
            return nullptr;
        }
        return f.get();
    }

    ImportRecord m_record;
};

// ---------------------------------------------------------------- the asset manager

TEST_F(AssetLoad, PathsJoinTheRootWithOneSlash) {
    SharePtr<AssetManager> a(create<AssetManager>());
    a->setRootDir(m_root);
    EXPECT_EQ(a->getRootDir(), m_root + "/");
    a->setRootDir(m_root + "\\");
    EXPECT_EQ(a->getRootDir(), m_root + "\\");
    a->setRootDir("");
    EXPECT_EQ(a->getRootDir(), "");
    EXPECT_EQ(m_assets->getFullPath("tex/a.png"), m_root + "/tex/a.png");
    EXPECT_EQ(m_assets->getFullPath(""), m_root + "/");
    EXPECT_EQ(m_assets->getFullPath(m_root + "/b.png"), m_root + "/b.png");
    EXPECT_EQ(m_assets->getFullPath("../outside/x.png"), "");
    EXPECT_TRUE(AssetManager::isShareAsset("a/share://x"));
    EXPECT_FALSE(AssetManager::isShareAsset("share:/x"));
}

TEST_F(AssetLoad, ShareNamesAndTheUserPictureComeFromTheBuiltins) {
    using BT = LTGBuiltInTextureType;
    // An instance without a builtin object answers nothing, and says so.
    {
        const QuorerModuleHooks saved = Quorer::getModuleHooks(QuorerModule::BuiltinObject);
        Quorer::setModuleHooks(QuorerModule::BuiltinObject, QuorerModuleHooks());
        Quorer* bare = m_manager->createQuorer();
        {
            QuorerSetter on(bare);
            bare->init();
            Quorer::setModuleHooks(QuorerModule::BuiltinObject, saved);
            ASSERT_EQ(bare->getBuiltinObject(), nullptr);
            SharePtr<AssetManager> assets(lustrin_create_object<AssetManager>());
            EngineLogCapture log;
            EXPECT_EQ(assets->SyncLoad("share://hairmask.texture"), nullptr);
            EXPECT_EQ(log.count("load file 'share://hairmask.texture' failed!"), 1);
        }
        m_manager->destroyQuorer(bare);
    }
    BuiltinObject* builtin = m_quorer->getBuiltinObject();
    ASSERT_NE(builtin, nullptr);
    // A file of that name in the package is never read.
    writeText("share:/x.vf", "v");
    EXPECT_EQ(m_assets->SyncLoad("share://hairmask.texture"), builtin->getTextureAsset(int(BT::HAIR)));
    // A name missing from the table gives the texture of type 0, not null.
    Object* plain = builtin->getTextureAsset(0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(m_assets->SyncLoad("share://nothing.texture"), plain);
    EXPECT_EQ(m_assets->SyncLoad("pkg/share://x.vf"), plain);
    ASSERT_NE(builtin->getDefaultTexture(), nullptr);
    EXPECT_EQ(m_assets->SyncLoad("external://userPicture.texture"), builtin->getDefaultTexture());
    EXPECT_EQ(m_record.order.size(), 0u);
    // The object and local id are ignored.
    SharePtr<Object> into(create<Texture3D>());
    EXPECT_TRUE(m_assets->SyncLoad("share://hairmask.texture", into.get()));
    // Asynchronous requests of builtin names finish at once, without the loader thread.
    m_quorer->setUseAsyncLoad(true);
    SharePtr<AsyncLoadHandle> h = m_assets->AsyncLoad("share://hairmask.texture");
    EXPECT_EQ(h->getState(), AsyncLoadState::LOAD_SUCCESS);
    EXPECT_EQ(h->getObject(), builtin->getTextureAsset(int(BT::HAIR)));
    EXPECT_EQ(m_assets->SyncLoad("share://nothing.texture"), plain);
    EXPECT_EQ(m_record.order.size(), 0u);
    m_quorer->setUseAsyncLoad(false);
}

TEST_F(AssetLoad, SyncLoadFormsAndFailures) {
    writeText("vol.vf", "v");
    EngineLogCapture log;
    EXPECT_FALSE(m_assets->SyncLoad("vol.vf", static_cast<Object*>(nullptr)));
    EXPECT_EQ(m_record.order.size(), 0u);
    SharePtr<Object> loaded(m_assets->SyncLoad("vol.vf"));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->isInstanceOf(Name("Texture3D")));
    // Into the caller's object, at local id 0.
    SharePtr<Object> mine(create<Texture3D>());
    EXPECT_TRUE(m_assets->SyncLoad("vol.vf", mine.get()));
    EXPECT_EQ(m_record.reads("vol.vf"), 2);
    // With settings: the load goes the same way.
    SharePtr<PngMeta> meta(create<PngMeta>());
    writeText("other.vf", "v");
    EXPECT_NE(m_assets->SyncLoad("other.vf", meta.get()), nullptr);
    // Video has no importer.
    writeText("clip.mp4", "v");
    EXPECT_EQ(m_assets->SyncLoad("clip.mp4"), nullptr);
    EXPECT_EQ(log.count("load file 'clip.mp4' failed!"), 1);
    // ".meta" is an engine file, never a picture, whatever its bytes.
    writeText("a.png.meta", std::string("\x89PNG\r\n\x1A\n", 8));
    EXPECT_EQ(getExternalAssetType("a.png.meta", m_assets.get()), IMPORTER_SERIALIZED);
}

TEST_F(AssetLoad, ImporterRoadStaysInsideThePackage) {
    std::ofstream(m_outside + "/x.vf") << "v";
    std::ofstream(m_outside + "/x.png") << "v";
    EngineLogCapture log;
    EXPECT_EQ(m_assets->SyncLoad("../outside/x.vf"), nullptr);
    EXPECT_EQ(m_assets->SyncLoad("../outside/x.png"), nullptr);
    EXPECT_EQ(m_assets->SyncLoad(m_outside + "/x.vf"), nullptr);
    EXPECT_EQ(m_record.order.size(), 0u);
}

// ---------------------------------------------------------------- import settings


class ImportSettings : public AssetLoad {
protected:
    SharePtr<PngMeta> find(const std::string& path, LoadContext* context = nullptr) {
        LoadContext own;
        SharePtr<PngMeta> meta = findImageImportSettings(m_assets.get(), path, context ? context : &own);
        if (!context) own.closeFiles();
        return meta;
    }
};

TEST_F(ImportSettings, WithoutSidecarTheDefaults) {
    SharePtr<PngMeta> m = find("a.png");
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->getInnerAlphaPremul());
    EXPECT_FALSE(m->getOuterAlphaPremul());
    EXPECT_FALSE(m->getEnableMipmap());
    EXPECT_EQ(m->getFilterMin(), LTGFilterMode::LINEAR);
    EXPECT_EQ(m->getFilterMag(), LTGFilterMode::LINEAR);
    EXPECT_EQ(m->getFilterMipmap(), LTGFilterMipmapMode::NONE);
    EXPECT_EQ(m->getWrapMode_S(), LTGWrapMode::CLAMP);
    EXPECT_EQ(m->getWrapMode_T(), LTGWrapMode::CLAMP);
    EXPECT_EQ(m->getWrapMode_R(), LTGWrapMode::CLAMP);
    EXPECT_EQ(m->getMaxAnisotropy(), 1);
    EXPECT_FALSE(m->isColorTexture());
}

TEST_F(ImportSettings, SidecarKeysApplyAndAbsentOnesKeepDefaults) {
    writeText("tex/a.png.meta",
              "%YAML 1.1\n--- !PngMeta &1\ninnerAlphaPremul: false\nmaxAnisotropy: 64\nenableMipmap: true\n"
              "wrapModeS: REPEAT\nfilterMag: NEAREST\nisColorTexture: true\n");
    SharePtr<PngMeta> m = find("tex/a.png");
    EXPECT_FALSE(m->getInnerAlphaPremul());
    EXPECT_EQ(m->getMaxAnisotropy(), 16);
    EXPECT_TRUE(m->getEnableMipmap());
    EXPECT_EQ(m->getWrapMode_S(), LTGWrapMode::REPEAT);
    EXPECT_EQ(m->getFilterMag(), LTGFilterMode::NEAREST);
    EXPECT_TRUE(m->isColorTexture());
    EXPECT_EQ(m->getWrapMode_T(), LTGWrapMode::CLAMP);
    EXPECT_FALSE(m->getOuterAlphaPremul());
    // It stays registered like any object read from a file.
    EXPECT_EQ(m_assets->getObjectPersistent()->peekObject(Name("tex/a.png.meta"), 1), m.get());

    // A straight decode follows from the flags the settings give the image.
    SharePtr<Image> img(create<Image>());
    img->initInnerAlphaPremul(m->getInnerAlphaPremul());
    img->initOuterAlphaPremul(m->getOuterAlphaPremul());
    std::vector<uint8_t> png;
    const uint8_t px[4] = {200, 100, 50, 128};
    stbi_write_png_to_func(
        [](void* c, void* d, int n) {
            auto* out = static_cast<std::vector<uint8_t>*>(c);
            out->insert(out->end(), static_cast<uint8_t*>(d), static_cast<uint8_t*>(d) + n);
        },
        &png, 1, 1, 4, px, 4);
    writeText("tex/a.png", std::string(png.begin(), png.end()));
    SharePtr<Importer> importer(ImporterFactory::createImporter(IMPORTER_PNG, m_assets.get()));
    ASSERT_TRUE(importer->Load(img.get(), m_assets->getFullPath("tex/a.png").c_str()));
    EXPECT_EQ(std::vector<uint8_t>(static_cast<const uint8_t*>(img->getData(0)),
                                   static_cast<const uint8_t*>(img->getData(0)) + 4),
              std::vector<uint8_t>(px, px + 4));
}

TEST_F(ImportSettings, CallerSettingsWinAndTheSidecarIsNotRead) {
    writeText("a.png.meta", "%YAML 1.1\n--- !PngMeta &1\ninnerAlphaPremul: false\n");
    SharePtr<PngMeta> mine(create<PngMeta>());
    mine->setMaxAnisotropy(4);
    LoadContext context;
    context.settings = mine.get();
    EXPECT_EQ(find("a.png", &context).get(), mine.get());
    EXPECT_EQ(m_assets->getObjectPersistent()->peekObject(Name("a.png.meta"), 1), nullptr);
    EXPECT_TRUE(context.files.empty());
    // Settings of another class are not picture settings.
    SharePtr<Object> other(create<Texture3D>());
    context.settings = other.get();
    EXPECT_FALSE(find("a.png", &context)->getInnerAlphaPremul());
}

TEST_F(ImportSettings, UnreadableOrForeignSidecarsKeepDefaults) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"broken.png", "%YAML 1.1\n--- !PngMeta &1\ninnerAlphaPremul: [\n"},
        {"foreign.png", "%YAML 1.1\n--- !TestAsset &1\ncount: 3\n"},
        {"empty.png", ""},
    };
    for (const auto& c : cases) {
        writeText(std::string(c.name) + ".meta", c.text);
        SharePtr<PngMeta> m = find(c.name);
        ASSERT_TRUE(m) << c.name;
        EXPECT_TRUE(m->getInnerAlphaPremul()) << c.name;
        EXPECT_EQ(m->getMaxAnisotropy(), 1) << c.name;
    }
    // A directory named like a sidecar is no sidecar.
    std::filesystem::create_directories(path("dir.png.meta"));
    EXPECT_TRUE(find("dir.png")->getInnerAlphaPremul());
}

TEST_F(ImportSettings, SidecarOutsideThePackageIsNotRead) {
    std::ofstream(m_outside + "/x.png.meta") << "%YAML 1.1\n--- !PngMeta &1\ninnerAlphaPremul: false\n";
    EXPECT_TRUE(find("../outside/x.png")->getInnerAlphaPremul());
    EXPECT_TRUE(find(m_outside + "/x.png")->getInnerAlphaPremul());
}

TEST_F(ImportSettings, ReflectedVocabulary) {
    RTTI* r = RTTI::getRTTI("PngMeta");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getTypeName().str(), "LustrinEngine::PngMeta");
    EXPECT_TRUE(r->isDerivedFrom(RTTI::getRTTI("Meta")));
    EXPECT_EQ(RTTI::getRTTI("Meta")->getTypeName().str(), "LustrinEngine::Meta");
    const std::pair<const char*, int> props[] = {
        {"innerAlphaPremul", 1}, {"outerAlphaPremul", 1}, {"enableMipmap", 7}, {"filterMin", 7},
        {"filterMag", 7},        {"filterMipmap", 7},     {"wrapModeS", 7},    {"wrapModeT", 7},
        {"wrapModeR", 7},        {"maxAnisotropy", 7},    {"isColorTexture", 7},
    };
    for (const auto& p : props) {
        Property* prop = r->getProperty(Name(p.first), true);
        ASSERT_NE(prop, nullptr) << p.first;
        EXPECT_EQ(prop->getFlags(), p.second) << p.first;
    }
    SharePtr<PngMeta> m(create<PngMeta>());
    m->setMaxAnisotropy(-3);
    EXPECT_EQ(m->getMaxAnisotropy(), -3);  // nothing bounds it from below
}

// ---------------------------------------------------------------- the background loader

TEST_F(AssetLoad, AsyncOffGivesAFinishedHandle) {
    writeText("here.vf", "v");
    SharePtr<AsyncLoadHandle> h = m_assets->AsyncLoad("here.vf");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->getState(), AsyncLoadState::LOAD_SUCCESS);
    ASSERT_NE(h->getObject(), nullptr);
    EXPECT_TRUE(h->getObject()->isInstanceOf(Name("Texture3D")));
    SharePtr<AsyncLoadHandle> missing = m_assets->AsyncLoad("missing.vf");
    EXPECT_EQ(missing->getState(), AsyncLoadState::LOAD_SUCCESS);
    EXPECT_EQ(missing->getObject(), nullptr);
    // The loader exists but queues nothing while the switch is off.
    ASSERT_NE(loader(), nullptr);
    EXPECT_FALSE(loader()->isThreadRunning());
    EXPECT_FALSE(loader()->requestAsyncLoad("here.vf", 1, m_assets.get(), nullptr, 0));
}

TEST_F(AssetLoad, TwoRequestsShareOneItemAndOneRead) {
    asyncOn();
    SharePtr<AsyncLoadHandle> busy = occupyLoader("busy.vf");
    writeText("x.vf", "v");
    SharePtr<AsyncLoadHandle> a = m_assets->AsyncLoad("x.vf");
    SharePtr<AsyncLoadHandle> b = m_assets->AsyncLoad("x.vf");
    EXPECT_EQ(a->getState(), AsyncLoadState::PENDING);
    EXPECT_EQ(a->getItem(), b->getItem());
    m_record.release();
    Object* oa = objectWithin(a);
    ASSERT_NE(oa, nullptr);
    EXPECT_EQ(objectWithin(b), oa);
    EXPECT_EQ(a->getState(), AsyncLoadState::LOAD_SUCCESS);
    EXPECT_EQ(m_record.reads("x.vf"), 1);
    EXPECT_NE(m_record.threads["x.vf"], std::this_thread::get_id());
}

TEST_F(AssetLoad, AnAtlasImageLoadsThroughTheBackgroundLoader) {
    SharePtr<ImageAtlas> atlas(create<ImageAtlas>());
    atlas->setUri("sheet.vf");
    EXPECT_FALSE(atlas->getAsyncLoadHandle(nullptr));
    SharePtr<ImageCubeAtlas> cube(create<ImageCubeAtlas>());
    EXPECT_FALSE(cube->getAsyncLoadHandle(m_assets.get()));
    asyncOn();
    writeText("sheet.vf", "v");
    SharePtr<AsyncLoadHandle> h = atlas->getAsyncLoadHandle(m_assets.get());
    ASSERT_TRUE(h);
    Object* image = objectWithin(h);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->isInstanceOf(Name("Texture3D")));
    EXPECT_EQ(m_record.reads("sheet.vf"), 1);
    EXPECT_NE(m_record.threads["sheet.vf"], std::this_thread::get_id());
}

TEST_F(AssetLoad, AnAssetAlreadyLoadedIsSuccessAtOnce) {
    asyncOn();
    writeText("x.vf", "v");
    // Idle loader: read inline on this thread.
    SharePtr<Object> loaded(m_assets->SyncLoad("x.vf"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(m_record.threads["x.vf"], std::this_thread::get_id());
    SharePtr<AsyncLoadHandle> h = m_assets->AsyncLoad("x.vf");
    EXPECT_EQ(h->getState(), AsyncLoadState::LOAD_SUCCESS);
    EXPECT_EQ(h->getObject(), loaded.get());
    // Served after this request: the loader drops it without reading.
    writeText("after.vf", "v");
    EXPECT_NE(objectWithin(m_assets->AsyncLoad("after.vf")), nullptr);
    EXPECT_EQ(m_record.reads("x.vf"), 1);
}

TEST_F(AssetLoad, AReleasedQueuedHandleIsCancelledAndNeverRead) {
    asyncOn();
    SharePtr<AsyncLoadHandle> busy = occupyLoader("busy.vf");
    writeText("dropped.vf", "v");
    writeText("kept.vf", "v");
    SharePtr<AsyncLoadHandle> dropped = m_assets->AsyncLoad("dropped.vf");
    SharePtr<AsyncLoadHandle> kept = m_assets->AsyncLoad("kept.vf");
    // Still held by the queue and its item while the loader is busy.
    AsyncLoadHandle* raw = dropped.get();
    dropped = nullptr;
    m_assets->onUpdate(0.016);
    EXPECT_TRUE(raw->isCancelled());
    EXPECT_EQ(raw->getObject(), nullptr);
    EXPECT_FALSE(kept->isCancelled());
    m_record.release();
    EXPECT_NE(objectWithin(kept), nullptr);
    EXPECT_EQ(m_record.reads("dropped.vf"), 0);
    // Finished items nobody refers to leave the table (the loader thread lets
    // go of the request it served just after the load ends).
    busy = nullptr;
    kept = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        m_assets->onUpdate(0.016);
    } while (loader()->itemCount() != 0 && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(loader()->itemCount(), 0u);
}

TEST_F(AssetLoad, AFrameThreadLoadWhileBusyIsServedNext) {
    asyncOn();
    SharePtr<AsyncLoadHandle> busy = occupyLoader("busy.vf");
    for (const char* n : {"q1.vf", "q2.vf", "now.vf"}) writeText(n, "v");
    SharePtr<AsyncLoadHandle> q1 = m_assets->AsyncLoad("q1.vf");
    SharePtr<AsyncLoadHandle> q2 = m_assets->AsyncLoad("q2.vf");
    std::promise<Object*> got;
    std::thread frame([&] {
        QuorerSetter on(m_quorer);
        got.set_value(m_assets->SyncLoad("now.vf"));
    });
    // The waiting request enters the queue at the front.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (loader()->queueSize() < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(loader()->queueSize(), 3u);
    m_record.release();
    frame.join();
    EXPECT_NE(got.get_future().get(), nullptr);
    EXPECT_NE(objectWithin(q2), nullptr);
    std::lock_guard<std::mutex> l(m_record.lock);
    EXPECT_EQ(m_record.order, (std::vector<std::string>{"busy.vf", "now.vf", "q1.vf", "q2.vf"}));
    EXPECT_NE(m_record.threads["now.vf"], std::this_thread::get_id());
}

TEST_F(AssetLoad, PrioritiesOrderTheQueueAndEqualOnesKeepArrivalOrder) {
    asyncOn();
    SharePtr<AsyncLoadHandle> busy = occupyLoader("busy.vf");
    const std::pair<const char*, int> requests[] = {{"zero.vf", 0}, {"five-a.vf", 5}, {"seven.vf", 7},
                                                    {"five-b.vf", 5}, {"minus.vf", -1}};
    std::vector<SharePtr<AsyncLoadHandle>> held;
    for (const auto& r : requests) {
        writeText(r.first, "v");
        held.push_back(loader()->requestAsyncLoad(r.first, 1, m_assets.get(), nullptr, r.second));
    }
    m_record.release();
    for (const SharePtr<AsyncLoadHandle>& h : held) EXPECT_NE(objectWithin(h), nullptr);
    std::lock_guard<std::mutex> l(m_record.lock);
    EXPECT_EQ(m_record.order, (std::vector<std::string>{"busy.vf", "seven.vf", "five-a.vf", "five-b.vf", "zero.vf",
                                                        "minus.vf"}));
}

TEST_F(AssetLoad, ANestedLoadOnTheLoaderThreadRunsInlineAndLivesUntilTheOuterEnds) {
    asyncOn();
    writeText("outer.vf", "v");
    writeText("inner.vf", "v");
    Object* inner = nullptr;
    int innerRefsAtOuterEnd = 0;
    m_record.nested["outer.vf"] = [&] {
        inner = m_assets->SyncLoad("inner.vf");
        innerRefsAtOuterEnd = inner ? inner->getRefCount() : 0;
    };
    SharePtr<AsyncLoadHandle> outer = m_assets->AsyncLoad("outer.vf");
    ASSERT_NE(objectWithin(outer), nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_GE(innerRefsAtOuterEnd, 1);  // held through the outer item's dependents
    EXPECT_EQ(m_record.threads["inner.vf"], m_record.threads["outer.vf"]);
    EXPECT_NE(m_record.threads["inner.vf"], std::this_thread::get_id());
    EXPECT_EQ(m_record.reads("inner.vf"), 1);
    // A later request finds it loaded.
    EXPECT_EQ(m_assets->AsyncLoad("inner.vf")->getState(), AsyncLoadState::LOAD_SUCCESS);
}

TEST_F(AssetLoad, ASelfCycleReturnsNullWithinADeadline) {
    asyncOn();
    writeText("self.vf", "v");
    Object* nested = reinterpret_cast<Object*>(1);
    m_record.nested["self.vf"] = [&] { nested = m_assets->SyncLoad("self.vf"); };
    EngineLogCapture log;
    SharePtr<AsyncLoadHandle> h = m_assets->AsyncLoad("self.vf");
    EXPECT_NE(objectWithin(h), nullptr);
    EXPECT_EQ(nested, nullptr);
    EXPECT_EQ(log.count("AsyncLoad self.vf asks for itself while it loads: null"), 1);
    EXPECT_EQ(m_record.reads("self.vf"), 1);
}

TEST_F(AssetLoad, RemoveAssetManagerWaitsThenHeldHandlesHaveNoObject) {
    asyncOn();
    SharePtr<AsyncLoadHandle> busy = occupyLoader("busy.vf");
    writeText("queued.vf", "v");
    SharePtr<AsyncLoadHandle> queued = m_assets->AsyncLoad("queued.vf");
    std::promise<int> readsWhenDone;
    std::thread remover([&] {
        QuorerSetter on(m_quorer);
        loader()->removeAssetManager(m_assets.get());
        readsWhenDone.set_value(int(m_record.order.size()));
    });
    // The remover has marked the queued request before the busy load may end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!queued->isCancelled() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(queued->isCancelled());
    m_record.release();
    remover.join();
    EXPECT_EQ(readsWhenDone.get_future().get(), 1);  // busy.vf had finished; queued.vf never ran
    for (const SharePtr<AsyncLoadHandle>& h : {busy, queued}) {
        EXPECT_EQ(h->getState(), AsyncLoadState::LOAD_SUCCESS);
        EXPECT_EQ(h->getObject(), nullptr);
    }
    EXPECT_EQ(loader()->itemCount(), 0u);
    // The loader is still serving.
    writeText("later.vf", "v");
    EXPECT_NE(objectWithin(m_assets->AsyncLoad("later.vf")), nullptr);
    EXPECT_EQ(m_record.reads("queued.vf"), 0);
}

TEST_F(AssetLoad, AsyncRoadStaysInsideThePackage) {
    asyncOn();
    std::ofstream(m_outside + "/x.vf") << "v";
    EngineLogCapture log;
    SharePtr<AsyncLoadHandle> h = m_assets->AsyncLoad("../outside/x.vf");
    EXPECT_EQ(objectWithin(h), nullptr);
    EXPECT_EQ(h->getState(), AsyncLoadState::LOAD_FAIL);
    EXPECT_EQ(log.count("AsyncLoad ../outside/x.vf failed"), 1);
    EXPECT_EQ(m_assets->SyncLoad("../outside/x.vf"), nullptr);
    EXPECT_EQ(log.count("load file '../outside/x.vf' failed! using asyncload"), 1);
    EXPECT_EQ(m_record.order.size(), 0u);
}

TEST_F(AssetLoad, HandleScriptVocabulary) {
    RTTI* r = RTTI::getRTTI("AsyncLoadHandle");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getTypeName().str(), "LustrinEngine::AsyncLoadHandle");
    for (const char* m : {"getObject", "getState", "cancelHandle"}) EXPECT_NE(r->getMethod(Name(m), true), nullptr) << m;
    RTTI* states = RTTI::getRTTI("AsyncLoadState");
    ASSERT_NE(states, nullptr);
    bool found = false;
    EXPECT_EQ(states->getEnumValue(Name("LOAD_FAIL"), found), 3);
    EXPECT_TRUE(found);
    EXPECT_EQ(states->getEnumValue(Name("CANCELED"), found), 4);
}

}  // namespace
}  // namespace calv_testing
