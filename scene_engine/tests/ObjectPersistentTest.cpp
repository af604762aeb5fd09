// Paths, positions and reads of the persistence registry, and the asset
// manager on top of it.

#include <sys/stat.h>

#include <filesystem>

#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Engine/AssetModule/ImporterFactory.h"
#include "scene_engine/Runtime/Engine/AssetModule/LoadContext.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/InitRTTIOnStart.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/SerializedFile.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/BuiltinObject.h"
#include "scene_engine/tests/FileFixture.h"

namespace calv_testing {

// Stands for the class a model import creates.
class TestModel : public Object {
    LTG_DECLARE_RTTI(TestModel)
public:
    std::string m_loadedFrom;
    static int s_live;
    TestModel() { ++s_live; }

protected:
    ~TestModel() override { --s_live; }
};
int TestModel::s_live = 0;
LTG_CLASS_RTTI(TestModel, Object, "Model", "calv_testing::TestModel")

namespace {

void registerModel() {
    registerFileTestRttis();
    InitRTTIOnStart<TestModel, Object>();
}

bool s_importSucceeds = true;

class TestModelImporter : public Importer {
public:
    bool Load(Object* target, const char* fullPath) override {
        auto* model = dynamic_cast<TestModel*>(target);
        if (!model || !s_importSucceeds) return false;
        model->m_loadedFrom = fullPath;
        return true;
    }
};
Importer* makeModelImporter() { return new TestModelImporter(); }

}  // namespace

class ObjectPersistentTest : public FileTest {
protected:
    RTTIManager::RegistrationList extraRegistrations() const override { return &registerModel; }
    void TearDown() override {
        ImporterFactory::registerImporter(IMPORTER_YM_MODEL, nullptr);
        FileTest::TearDown();
    }
};

TEST_F(ObjectPersistentTest, PathsAreIndexedWithoutLetterCase) {
    const int a = persistent()->insertPathId(Name("Scenes/Main.scene"));
    EXPECT_EQ(persistent()->insertPathId(Name("scenes/MAIN.scene")), a);
    EXPECT_EQ(persistent()->getPathId(Name("SCENES/main.SCENE")), a);
    EXPECT_EQ(persistent()->getPath(a).str(), "Scenes/Main.scene");
    EXPECT_EQ(persistent()->insertPathId(Name("other.scene")), a + 1);
    EXPECT_EQ(persistent()->getPathId(Name("missing.scene")), -1);
    EXPECT_EQ(persistent()->getPath(99).str(), "");
    EXPECT_EQ(persistent()->getPath(-1).str(), "");
    EXPECT_EQ(persistent()->getAllPathes().size(), 2u);
}

TEST_F(ObjectPersistentTest, ImporterTypeComesFromExtensionOrSignature) {
    writeText("photo.bin", std::string("\xFF\xD8\xFF\xE0rest", 8));
    writeText("image.dat", std::string("\x89PNG\r\n\x1A\n", 8));
    writeText("two.dat", "\xFF\xD8");
    writeText("d.x/plain", "\xFF\xD8\xFF");
    struct Case {
        const char* path;
        int type;
    };
    const Case cases[] = {
        {"a.PNG", 4},        {"b.Jpeg", 5},      {"c.tex", 4},         {"d.prefab", 0},     {"x_atlas", 7},
        {"photo.bin", 5},    {"missing.bin", 0}, {"e.mp4", 9},         {"d.x/a_atlas", 7},  {"image.dat", 4},
        {"two.dat", 0},      {"f.ymmod", 1},     {"g.ymanim", 2},      {"h.ymmtl", 3},      {"i.pkm", 6},
        {"j.vf", 11},        {"k.fga", 12},      {"l.imageatlas", 0},  {"d.x/plain", 5},    {"../outside/x.jpg", 5},
    };
    for (const Case& c : cases) EXPECT_EQ(getExternalAssetType(c.path, m_assets.get()), c.type) << c.path;
    // Sniffing stays inside the package.
    writeText("../outside/secret.bin", std::string("\xFF\xD8\xFF", 3));
    EXPECT_EQ(getExternalAssetType("../outside/secret.bin", m_assets.get()), 0);
}

TEST_F(ObjectPersistentTest, PositionsReserveOddIdsOnce) {
    const int index = persistent()->insertPathId(Name("ids.scene"));
    EXPECT_EQ(persistent()->objIdToInstanceId(SerializedObjectIdentifier(index, 1)), 1);
    EXPECT_EQ(persistent()->objIdToInstanceId(SerializedObjectIdentifier(index, 2)), 3);
    EXPECT_EQ(persistent()->objIdToInstanceId(SerializedObjectIdentifier(index, 1)), 1);
    EXPECT_EQ(persistent()->objIdToInstanceId(SerializedObjectIdentifier(index, 2)), 3);
    SerializedObjectIdentifier pos = persistent()->instanceIdToObjId(3);
    EXPECT_EQ(pos.fileIndex, index);
    EXPECT_EQ(pos.localId, 2);
    EXPECT_EQ(persistent()->instanceIdToObjId(77).fileIndex, -1);
}

TEST_F(ObjectPersistentTest, PeekReservesThePositionForTheLaterRead) {
    writeText("peek.scene", "%YAML 1.1\n--- !TestAsset &1\ncount: 3\n");
    EXPECT_EQ(persistent()->peekObject(Name("peek.scene"), 1), nullptr);
    const int index = persistent()->getPathId(Name("peek.scene"));
    const int64_t reserved = persistent()->objIdToInstanceId(SerializedObjectIdentifier(index, 1));
    SharePtr<Object> loaded = load("peek.scene");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getInstanceId(), reserved);
    EXPECT_EQ(persistent()->peekObject(Name("peek.scene"), 1), loaded.get());
}

TEST_F(ObjectPersistentTest, LocalIdZeroTakesTheNextFreeId) {
    EXPECT_EQ(persistent()->peekObject(Name("n.scene"), 1), nullptr);  // reserves 1 for the main object
    SharePtr<TestAsset> a = make<TestAsset>();
    persistent()->makeObjectPersistent(a->getInstanceId(), "n.scene");
    EXPECT_EQ(a->getLocalId(m_assets.get()), 2);
    EXPECT_TRUE(a->isPersistent());
    SharePtr<TestAsset> b = make<TestAsset>();
    persistent()->makeObjectPersistent(b->getInstanceId(), "fresh.scene");
    EXPECT_EQ(b->getLocalId(m_assets.get()), 1);
    EXPECT_EQ(b->getPath(m_assets.get()).str(), "fresh.scene");
    // Asking again keeps the position.
    persistent()->makeObjectPersistent(b->getInstanceId(), "fresh.scene");
    EXPECT_EQ(b->getLocalId(m_assets.get()), 1);
    persistent()->makeObjectUnPersistent(b->getInstanceId());
    EXPECT_FALSE(b->isPersistent());
    EXPECT_EQ(b->getFileIndex(m_assets.get()), -1);
    EXPECT_EQ(b->getPath(m_assets.get()).str(), "");
    // Without any asset manager an object has no position at all.
    EXPECT_EQ(b->getFileIndex(nullptr), 0);
}

TEST_F(ObjectPersistentTest, WritingAPathWithoutLiveObjectsLeavesTheFile) {
    writeText("keep.scene", "%YAML 1.1\n--- !TestAsset &1\ncount: 1\n");
    struct stat before {};
    ASSERT_EQ(stat(path("keep.scene").c_str(), &before), 0);
    persistent()->writeFile(Name("keep.scene"), false);
    EXPECT_EQ(readText("keep.scene"), "%YAML 1.1\n--- !TestAsset &1\ncount: 1\n");
    struct stat after {};
    ASSERT_EQ(stat(path("keep.scene").c_str(), &after), 0);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

TEST_F(ObjectPersistentTest, ExternalReadWithoutClassOrImporterLeavesNothing) {
    writeText("clip.mp4", "not a video");
    writeText("mesh.ymmod", "model bytes");
    EXPECT_EQ(load("clip.mp4"), nullptr);  // no class "VideoAnimSeq"

    ASSERT_EQ(RTTI::getRTTI("Model"), TestModel::getRTTIStatic());
    const int live = TestModel::s_live;
    EXPECT_EQ(load("mesh.ymmod"), nullptr);  // no importer yet
    EXPECT_EQ(TestModel::s_live, live);
    const int index = persistent()->getPathId(Name("mesh.ymmod"));
    const int64_t id = persistent()->objIdToInstanceId(SerializedObjectIdentifier(index, 1));
    EXPECT_EQ(objects()->idToPointer(id), nullptr);

    ASSERT_TRUE(ImporterFactory::registerImporter(IMPORTER_YM_MODEL, &makeModelImporter));
    EXPECT_FALSE(ImporterFactory::registerImporter(IMPORTER_VIDEO, &makeModelImporter));
    s_importSucceeds = false;
    EXPECT_EQ(load("mesh.ymmod"), nullptr);  // a failed import destroys what it made
    EXPECT_EQ(TestModel::s_live, live);
    s_importSucceeds = true;
    SharePtr<Object> model = load("mesh.ymmod");
    ASSERT_TRUE(model);
    EXPECT_EQ(static_cast<TestModel*>(model.get())->m_loadedFrom, path("mesh.ymmod"));
    EXPECT_EQ(model->getInstanceId(), id);
    EXPECT_TRUE(model->isPersistent());
    EXPECT_EQ(model->getAssetManager(), m_assets.get());
    EXPECT_EQ(load("mesh.ymmod").get(), model.get());  // already live

    // Filling an object of another class is refused.
    SharePtr<TestAsset> wrong = make<TestAsset>();
    EngineLogCapture log;
    EXPECT_FALSE(m_assets->SyncLoad("mesh.ymmod", wrong.get()));
    EXPECT_EQ(log.count("obj->isInstanceOf(objName)"), 1);
}

TEST_F(ObjectPersistentTest, GetOrCreateMakesTheMainObjectOnce) {
    Object* made = m_assets->getOrCreateObject("new.scene", "TestAsset");
    ASSERT_TRUE(made);
    SharePtr<Object> held(made);
    EXPECT_EQ(made->getLocalId(m_assets.get()), 1);
    EXPECT_EQ(made->getAssetManager(), m_assets.get());
    EXPECT_EQ(m_assets->getOrCreateObject("new.scene", "TestAsset"), made);
    EXPECT_EQ(m_assets->getOrCreateObject("NEW.scene", ""), made);
    EngineLogCapture log;
    EXPECT_EQ(m_assets->getOrCreateObject("new.scene", "TestShape"), nullptr);
    EXPECT_EQ(log.count("getOrCreateObject, obj:TestAsset, objRTTIName:TestShape"), 1);
    EXPECT_EQ(m_assets->getOrCreateObject("other.scene", "NoSuchClass"), nullptr);
}

TEST_F(ObjectPersistentTest, ResetForgetsEverything) {
    SharePtr<TestAsset> a = make<TestAsset>();
    place(a.get(), "r.scene", 1);
    persistent()->reset();
    EXPECT_EQ(persistent()->getPathId(Name("r.scene")), -1);
    EXPECT_EQ(persistent()->instanceIdToObjId(a->getInstanceId()).fileIndex, -1);
    EXPECT_TRUE(persistent()->getAllPathes().empty());
}

class AssetManagerTest : public FileTest {};

TEST_F(AssetManagerTest, PathsAreJoinedToTheRootAndConfined) {
    SharePtr<AssetManager> m(create<AssetManager>());
    m->setRootDir("/pkg");
    EXPECT_EQ(m->getRootDir(), "/pkg/");
    m->setRootDir("/pkg\\");
    EXPECT_EQ(m->getRootDir(), "/pkg\\");
    m->setRootDir("");
    EXPECT_EQ(m->getRootDir(), "");

    std::filesystem::create_directory_symlink(m_outside, path("out"));
    EXPECT_EQ(m_assets->getFullPath("a/b.scene"), m_root + "/a/b.scene");
    EXPECT_EQ(m_assets->getFullPath("a/./c/../b.scene"), m_root + "/a/b.scene");
    EXPECT_EQ(m_assets->getFullPath(m_root + "/a.scene"), m_root + "/a.scene");
    EngineLogCapture log;
    EXPECT_EQ(m_assets->getFullPath("../x.scene"), "");
    EXPECT_EQ(m_assets->getFullPath("out/x.scene"), "");
    EXPECT_EQ(m_assets->getFullPath(m_outside + "/x.scene"), "");
    EXPECT_EQ(m_assets->getFullPath(m_root + "/../outside/x.scene"), "");
    EXPECT_EQ(log.count("outside the package root"), 2);

    // Writing is confined the same way.
    SharePtr<TestAsset> a = make<TestAsset>();
    place(a.get(), "../outside/w.scene", 1);
    persistent()->writeFile(Name("../outside/w.scene"), true);
    EXPECT_FALSE(std::filesystem::exists(m_outside + "/w.scene"));
    EXPECT_EQ(log.count("write file ../outside/w.scene failed!"), 1);
    place(a.get(), "out/w.scene", 1);
    persistent()->writeFile(Name("out/w.scene"), false);
    EXPECT_FALSE(std::filesystem::exists(m_outside + "/w.scene"));
}

TEST_F(AssetManagerTest, SyncLoadClosesTheFilesItOpened) {
    writeText("a.scene", "%YAML 1.1\n--- !TestAsset &1\nlink: {localId: 2}\n--- !TestAsset &2\ncount: 2\n");
    SharePtr<Object> a = load("a.scene");
    ASSERT_TRUE(a);
    SharePtr<SerializedFile> file = persistent()->getSerializedFile(persistent()->getPathId(Name("a.scene")));
    EXPECT_FALSE(file->isReading());
    LoadContext context;
    SharePtr<Object> again(m_assets->SyncLoadCore("a.scene", 2, nullptr, &context));
    EXPECT_EQ(again.get(), static_cast<TestAsset*>(a.get())->m_link.get());
    ASSERT_EQ(context.files.size(), 1u);
    EXPECT_TRUE(file->isReading());
    m_assets->closeAllFiles();
    EXPECT_FALSE(file->isReading());
    EXPECT_FALSE(m_assets->SyncLoad("a.scene", static_cast<Object*>(nullptr)));
    // Loading into a caller's object fills it and moves the position to it.
    writeText("s.scene", "%YAML 1.1\n--- !TestShape &1\nsize: 1\n--- !TestAsset &4\ncount: 4\n");
    SharePtr<Object> s = load("s.scene");
    ASSERT_TRUE(s);
    SharePtr<TestShape> into = make<TestShape>();
    EXPECT_TRUE(m_assets->SyncLoad("s.scene", into.get()));
    EXPECT_EQ(into->getLocalId(m_assets.get()), 1);
    EXPECT_EQ(into->m_size, 1);
    EXPECT_FALSE(s->isPersistent());
    EXPECT_EQ(persistent()->peekObject(Name("s.scene"), 1), into.get());
}

TEST_F(AssetManagerTest, MissingFilesFailWithTheirLineBuiltinNamesReadNoFile) {
    EngineLogCapture log;
    EXPECT_EQ(load("missing.scene"), nullptr);
    EXPECT_EQ(log.count("load file 'missing.scene' failed!"), 1);
    EXPECT_EQ(log.count("LEAssert_Return failed:mReader"), 1);
    EXPECT_EQ(log.count("LEAssert_Return failed:ret"), 1);
    // A builtin name missing from the table gives the builtin texture of type 0.
    BuiltinObject* builtin = m_quorer->getBuiltinObject();
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(load("share://white.png").get(), builtin->getTextureAsset(0));
    EXPECT_EQ(log.count("load file 'share://white.png' failed!"), 0);
    m_assets->onUpdate(0.016);
}

TEST_F(AssetManagerTest, IsReflectedForScripts) {
    RTTI* record = RTTI::getRTTI("AssetManager");
    ASSERT_EQ(record, AssetManager::getRTTIStatic());
    Property* root = record->getProperty(Name("rootDir"), false);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getFlags(), 2);
    root->set(m_assets.get(), Variant("/elsewhere"));
    EXPECT_EQ(m_assets->getRootDir(), "/elsewhere/");
    m_assets->setRootDir(m_root);
    writeText("s.scene", "%YAML 1.1\n--- !TestShape &1\nsize: 4\n");
    Method* load = record->getMethod(Name("SyncLoad"), false);
    ASSERT_TRUE(load);
    Variant result = load->call(m_assets.get(), Variant("s.scene"));
    auto* shape = result.cast<TestShape>();
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->m_size, 4);
}

}  // namespace calv_testing
