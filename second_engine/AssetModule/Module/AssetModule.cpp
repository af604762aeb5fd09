#include "second_engine/AssetModule/Module/AssetModule.h"

#include "foundation/log/VQELog.h"
#include "second_engine/AssetModule/Module/AAssetSystem.h"
#include "second_engine/AssetModule/Module/AExJson.h"
#include "second_engine/AssetModule/Module/AMaterial.h"
#include "second_engine/AssetModule/Module/AModel.h"
#include "second_engine/AssetModule/Module/APhysics.h"
#include "second_engine/AssetModule/Module/AnimationAssetBuilder.h"
#include "second_engine/AssetModule/Module/EntityAssetBuilder.h"
#include "second_engine/AssetModule/Module/MaterialAssetBuilder.h"
#include "second_engine/AssetModule/Config/Animation/AnimationConfig.h"
#include "second_engine/AssetModule/Config/Material/MaterialConfig.h"

namespace QuorEngine {

namespace {
AssetModule* g_current = nullptr;

template <class T>
const T* loadAs(uint32_t type, const char* path) {
    return static_cast<const T*>(YM::AAssetSystem::Instance().LoadNoCache(type, path));
}
}  // namespace

AssetModule::AssetModule() { g_current = this; }

AssetModule::~AssetModule() {
    // Only the current module clears the pointer; an older one going away
    // must not leave the live one unreachable.
    if (g_current == this) g_current = nullptr;
}

AssetModule* AssetModule::current() { return g_current; }

AssetModule* AssetModule::currentOrCreate() { return g_current ? g_current : new AssetModule(); }

const YM::AModel* AssetModule::loadModel(const char* path) { return loadAs<YM::AModel>(YM::AT_MODEL, path); }

const YM::AAnimation* AssetModule::loadAnimation(const char* path) {
    return loadAs<YM::AAnimation>(YM::AT_ANIMATION, path);
}

const YM::AMaterial* AssetModule::loadMaterial(const char* path) {
    return loadAs<YM::AMaterial>(YM::AT_MATERIAL, path);
}

const YM::AExJson* AssetModule::loadExJson(const char* path) { return loadAs<YM::AExJson>(YM::AT_EXJSON, path); }

const YM::APhysicsMesh* AssetModule::loadPhysicsMesh(const char* path) {
    return loadAs<YM::APhysicsMesh>(YM::AT_PHYSICS_MESH, path);
}

const YM::APhysicsMaterial* AssetModule::loadPhysicsMaterial(const char* path) {
    return loadAs<YM::APhysicsMaterial>(YM::AT_PHYSICS_MATERIAL, path);
}

MaterialStoreConfig* AssetModule::loadMaterialCfg(const char* path) {
    const YM::AMaterial* material = loadMaterial(path);
    if (!material) return nullptr;
    MaterialStoreConfig* config = MaterialAssetBuilder::convert(material);
    unLoad(material);
    return config;
}

AnimationStoreConfig* AssetModule::loadAnimationCfg(const char* path) {
    const YM::AExJson* json = loadExJson(path);
    if (!json) return nullptr;
    AnimationStoreConfig* config = AnimationStoreConfigParser::parse(&json->root);
    unLoad(json);
    return config;
}

bool AssetModule::saveMaterial(const char* path, VRC::MaterialStore* store) {
    YM::AMaterial* material = MaterialAssetBuilder::convert(store);
    if (!material) return false;
    // The save's own answer: an unwritable path is no success.
    const bool saved = material->Save(path);
    material->Release();
    return saved;
}

VRC::Resource* AssetModule::createMaterial(VRC::RenderEngine* engine, MaterialStoreConfig* config,
                                           std::unordered_map<std::string, VRC::Resource*>& resources) {
    return MaterialAssetBuilder(engine, config, resources).convert();
}

bool AssetModule::createBoneAnimation(VRC::RenderEngine* engine, const YM::AAnimation* animation,
                                      AnimComponent* component) {
    return AnimationAssetBuilder(engine, animation, component).convert();
}

Entity* AssetModule::createEntity(VRC::RenderEngine* engine, Scene* scene, const YM::AModel* model) {
    return createEntity(engine, scene, model, nullptr, nullptr);
}

Entity* AssetModule::createEntity(VRC::RenderEngine* engine, Scene* scene, const YM::AModel* model,
                                  VRC::MaterialStore* store) {
    return createEntity(engine, scene, model, store, nullptr);
}

Entity* AssetModule::createEntity(VRC::RenderEngine* engine, Scene* scene, const YM::AModel* model,
                                  VRC::MaterialStore* store, const YM::AAnimation* animation) {
    return EntityAssetBuilder(engine, scene, model, store, animation).convert();
}

bool AssetModule::createMaterialAnimation(VRC::RenderEngine* engine, AnimComponent* component,
                                          AnimationStoreConfig* store,
                                          std::unordered_map<std::string, VRC::Resource*>& resources) {
    return AnimationAssetBuilder::convert(engine, component, store, resources);
}

void AssetModule::unLoad(const YM::AAsset* asset, bool) {
    if (!asset) {
        VQE_LOGD("Invalid YM::Asset pointer !");
        return;
    }
    const_cast<YM::AAsset*>(asset)->DeleteThis();
}

void AssetModule::setWorkingDir(const char* dir) { YM::AAssetSystem::Instance().SetWorkDir(dir); }

VRC::Resource* AssetModule::createTexture2D(VRC::RenderEngine*, const char*) {
    VQE_LOGD("createTexture2D is not available, please set 'USING_ASSET_SYSTEM_SOLO' to 1 !");
    return nullptr;
}

Entity* AssetModule::createEntityFromFile(VRC::RenderEngine*, Scene*, const char*, const char*, const char*,
                                          const char*) {
    VQE_LOGD("createEntityFromFile is not available, please set 'USING_ASSET_SYSTEM_SOLO' to 1 !");
    return nullptr;
}

VRC::Resource* AssetModule::createMaterialFromFile(VRC::RenderEngine*, const char*) {
    VQE_LOGD("createMaterialFromFile is not available, please set 'USING_ASSET_SYSTEM_SOLO' to 1 !");
    return nullptr;
}

bool AssetModule::createBoneAnimationFromFile(VRC::RenderEngine*, AnimComponent*, const char*) {
    VQE_LOGD("createAnimationFromFile is not available, please set 'USING_ASSET_SYSTEM_SOLO' to 1 !");
    return false;
}

bool AssetModule::createMaterialAnimationFromFile(VRC::RenderEngine*, AnimComponent*, const char*) {
    VQE_LOGD("createAnimationFromFile is not available, please set 'USING_ASSET_SYSTEM_SOLO' to 1 !");
    return false;
}

std::vector<VRC::Resource*> AssetModule::createPhysicsGeometry(const char*) {
    VQE_LOGD("createPhysicsGeometry is not available, please set 'USING_ASSET_SYSTEM_PHYSIC' to 1 !");
    return {};
}

}  // namespace QuorEngine
