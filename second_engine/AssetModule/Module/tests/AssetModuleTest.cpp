// The archive loader and the engine's asset module: creation by type, loads
// that answer null on failure, unLoad, the creators this build lacks, and the
// current-module pointer.
#include <gtest/gtest.h>

#include "render_core/testing/LogCapture.h"
#include "second_engine/AssetModule/Module/AAssetSystem.h"
#include "second_engine/AssetModule/Module/AExJson.h"
#include "second_engine/AssetModule/Module/AImage.h"
#include "second_engine/AssetModule/Module/AMaterial.h"
#include "second_engine/AssetModule/Module/AModel.h"
#include "second_engine/AssetModule/Module/APhysics.h"
#include "second_engine/AssetModule/Module/AssetModule.h"
#include "second_engine/AssetModule/Module/tests/ArchiveTestSupport.h"
#include "second_engine/QuorRegistry.h"

using namespace YM;
using QuorEngine::AssetModule;

namespace {

TEST(YMAssetSystem, InternalCreateMakesEachTypeAndRefusesTheRest) {
    for (uint32_t type : {1u, 2u, 3u, 4u, 6u, 7u, 8u, 9u, 10u}) {
        AAsset* asset = AAssetSystem::Instance().InternalCreate(type, "some/path");
        ASSERT_NE(asset, nullptr) << type;
        EXPECT_EQ(asset->GetType(), type);
        EXPECT_EQ(asset->path, "some/path");
        EXPECT_EQ(asset->RefCount(), 1);
        EXPECT_FALSE(asset->IsValid());
        asset->Release();
    }
    for (uint32_t type : {0u, 5u, 11u, 0xffffffffu}) {
        ymtest::LogCapture log;
        EXPECT_EQ(AAssetSystem::Instance().InternalCreate(type, "p"), nullptr);
        EXPECT_TRUE(log.Has(LogSystem::Error, "[InternalCreate] Invalid AssetType: " + std::to_string(type) + " !"));
        EXPECT_EQ(AAssetSystem::Instance().LoadNoCache(type, "p"), nullptr);
        EXPECT_TRUE(log.Has(LogSystem::Error, "InternalCreate Failed!"));
    }
    AAssetSystem::Instance().SetWorkDir("a\\b\\");
    EXPECT_EQ(AAssetSystem::Instance().WorkDir(), "a/b/");
}

TEST(YMAssetModule, LoadsEveryKindAndAnswersNullOnFailure) {
    AssetModule module;
    const std::string base = ymtest::TestPath("store");
    AExJson json;
    json.root.SetMember("k", AValue(std::string("v")));
    ASSERT_TRUE(json.Save(base.c_str()));
    AMaterial mtl;
    mtl.materials.resize(1);
    mtl.materials[0].name = "m";
    ASSERT_TRUE(mtl.Save(base.c_str()));
    AAnimation anim;
    anim.clips.resize(1);
    ASSERT_TRUE(anim.Save(base.c_str()));
    AModel model;
    model.meshes.resize(1);
    ASSERT_TRUE(model.Save(base.c_str()));
    APhysicsMesh pmesh;
    pmesh.elements.resize(1);
    ASSERT_TRUE(pmesh.Save(base.c_str()));
    APhysicsMaterial pmtl;
    pmtl.elements.resize(1);
    ASSERT_TRUE(pmtl.Save(base.c_str()));

    const AExJson* j = module.loadExJson(base.c_str());
    ASSERT_NE(j, nullptr);
    EXPECT_STREQ(j->root.Find("k")->GetString(), "v");
    const AMaterial* m = module.loadMaterial(base.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->materials[0].name, "m");
    const AAnimation* a = module.loadAnimation(base.c_str());
    const AModel* mo = module.loadModel(base.c_str());
    const APhysicsMesh* pm = module.loadPhysicsMesh(base.c_str());
    const APhysicsMaterial* pt = module.loadPhysicsMaterial(base.c_str());
    ASSERT_TRUE(a && mo && pm && pt);
    EXPECT_EQ(mo->path, base);
    for (const AAsset* asset : std::initializer_list<const AAsset*>{j, m, a, mo, pm, pt}) module.unLoad(asset, true);

    // A missing model: both layers say so, and the answer is null.
    ymtest::LogCapture log;
    const std::string missing = ymtest::TestPath("missing");
    EXPECT_EQ(module.loadModel(missing.c_str()), nullptr);
    EXPECT_TRUE(log.Has(LogSystem::Warn, "File: " + missing + ".ymmod non-existent"));
    EXPECT_TRUE(log.Has(LogSystem::Error, "The File:[" + missing + ".ymmod] non-existent!"));
    // A wrong tag: the ex-json file read as a material.
    ymtest::WriteFileBytes(missing + ".ymmtl", ymtest::ReadFileBytes(base + ".ymjson"));
    EXPECT_EQ(module.loadMaterial(missing.c_str()), nullptr);
}

TEST(YMAssetModule, UnLoadDestroysWhateverTheCountAndNullOnlyLogs) {
    struct Probe : AExJson {
        explicit Probe(int* d) : destroyed(d) {}
        ~Probe() override { ++*destroyed; }
        int* destroyed;
    };
    int destroyed = 0;
    auto* probe = new Probe(&destroyed);
    probe->AddRef();
    AssetModule module;
    module.unLoad(probe);
    EXPECT_EQ(destroyed, 1);

    calv_test::LogCapture log;
    module.unLoad(nullptr);
    EXPECT_TRUE(log.contains("Invalid YM::Asset pointer !")) << log.text();
}

TEST(YMAssetModule, CreatorsNotInThisBuildLogAndAnswerNothing) {
    AssetModule module;
    calv_test::LogCapture log;
    EXPECT_EQ(module.createTexture2D(nullptr, "t.png"), nullptr);
    EXPECT_EQ(module.createEntityFromFile(nullptr, nullptr, "a", "b", "c", "d"), nullptr);
    EXPECT_EQ(module.createMaterialFromFile(nullptr, "m"), nullptr);
    EXPECT_FALSE(module.createBoneAnimationFromFile(nullptr, nullptr, "a"));
    EXPECT_FALSE(module.createMaterialAnimationFromFile(nullptr, nullptr, "a"));
    EXPECT_TRUE(module.createPhysicsGeometry("p").empty());
    const char* messages[] = {
        "createTexture2D is not available, please set 'USING_ASSET_SYSTEM_SOLO' to 1 !",
        "createEntityFromFile is not available, please set 'USING_ASSET_SYSTEM_SOLO' to 1 !",
        "createMaterialFromFile is not available, please set 'USING_ASSET_SYSTEM_SOLO' to 1 !",
        "createPhysicsGeometry is not available, please set 'USING_ASSET_SYSTEM_PHYSIC' to 1 !",
    };
    for (const char* m : messages) EXPECT_EQ(log.count(m), 1) << m;
    EXPECT_EQ(log.count("createAnimationFromFile is not available, please set 'USING_ASSET_SYSTEM_SOLO' to 1 !"), 2);
}

TEST(YMAssetModule, TheCurrentModuleOutlivesAnOlderOne) {
    EXPECT_EQ(AssetModule::current(), nullptr);
    auto* older = new AssetModule();
    auto* younger = new AssetModule();
    EXPECT_EQ(AssetModule::current(), younger);
    delete older;
    EXPECT_EQ(AssetModule::current(), younger);
    EXPECT_EQ(AssetModule::currentOrCreate(), younger);
    delete younger;
    EXPECT_EQ(AssetModule::current(), nullptr);
    EXPECT_EQ(AssetModule::classTypeStatic().getName(), "AssetModule");
    EXPECT_EQ(AssetModule::baseClassTypeStatic().getName(), "Moudle");
}

TEST(YMAssetModule, RegistryHandsOutTheCurrentModule) {
    AssetModule* made = QuorEngine::QuorRegistry::create<AssetModule>();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(AssetModule::current(), made);
    EXPECT_EQ(QuorEngine::QuorRegistry::create<AssetModule>(), made);
    QuorEngine::QuorRegistry::destroy(made);
    QuorEngine::QuorRegistry::destroy(made);
    EXPECT_EQ(AssetModule::current(), nullptr);
}

}  // namespace
