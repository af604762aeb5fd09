#pragma once
// The engine's entry point for everything read from asset archives: loads
// models, animations, materials, ex-json trees and physics data, and releases
// them. Loaded assets belong to the caller and end with unLoad.
//
// One module is current at a time: constructing a module makes it current;
// destroying the current module leaves none. Loading thread only.
#include <string>
#include <unordered_map>
#include <vector>

#include "second_engine/QuorClass.h"

namespace YM {
class AAsset;
class AModel;
class AAnimation;
class AMaterial;
class AExJson;
class APhysicsMesh;
class APhysicsMaterial;
}  // namespace YM

namespace VRC {
class MaterialStore;
class RenderEngine;
class Resource;
}  // namespace VRC

namespace QuorEngine {

class Scene;
class Entity;
class AnimComponent;
class MaterialStoreConfig;
class AnimationStoreConfig;

class AssetModule : public QuorSingleton<AssetModule> {
    QUOR_CLASS_NAMES("AssetModule", "Moudle")

public:
    AssetModule();
    ~AssetModule() override;

    // The most recently constructed module still alive, or null.
    static AssetModule* current();
    // What the class registry hands out: the current module, or a new one.
    static AssetModule* currentOrCreate();

    const YM::AModel* loadModel(const char* path);
    const YM::AAnimation* loadAnimation(const char* path);
    const YM::AMaterial* loadMaterial(const char* path);
    const YM::AExJson* loadExJson(const char* path);
    const YM::APhysicsMesh* loadPhysicsMesh(const char* path);
    const YM::APhysicsMaterial* loadPhysicsMaterial(const char* path);
    // The material archive at path as a configuration owned by the caller;
    // null when it does not load or is refused. The archive is released either way.
    MaterialStoreConfig* loadMaterialCfg(const char* path);
    // The animation store configuration in the ex-json archive at path, owned
    // by the caller; null when it does not load or parse. The archive is released.
    AnimationStoreConfig* loadAnimationCfg(const char* path);
    // Writes the store as an archive material at path (".ymmtl" appended);
    // true only when a material was produced and the file was written.
    bool saveMaterial(const char* path, VRC::MaterialStore* store);
    // A material store built from the configuration with the given resources
    // (textures by name); the caller takes the first reference.
    VRC::Resource* createMaterial(VRC::RenderEngine* engine, MaterialStoreConfig* config,
                                  std::unordered_map<std::string, VRC::Resource*>& resources);
    // The model's entity tree in the scene, with materials from the store and
    // the animation on its root when given; its root entity, or null.
    Entity* createEntity(VRC::RenderEngine* engine, Scene* scene, const YM::AModel* model);
    Entity* createEntity(VRC::RenderEngine* engine, Scene* scene, const YM::AModel* model, VRC::MaterialStore* store);
    Entity* createEntity(VRC::RenderEngine* engine, Scene* scene, const YM::AModel* model, VRC::MaterialStore* store,
                         const YM::AAnimation* animation);
    // Skeletal animations from the archive animation on the component.
    bool createBoneAnimation(VRC::RenderEngine* engine, const YM::AAnimation* animation, AnimComponent* component);
    // Material animations from the store configuration on the component.
    bool createMaterialAnimation(VRC::RenderEngine* engine, AnimComponent* component, AnimationStoreConfig* store,
                                 std::unordered_map<std::string, VRC::Resource*>& resources);
    // Destroys the asset at once, whatever its reference count.
    void unLoad(const YM::AAsset* asset, bool unused = false);
    void setWorkingDir(const char* dir);
    void update() {}

    // Creators this configuration does not offer: each logs and answers nothing.
    VRC::Resource* createTexture2D(VRC::RenderEngine* engine, const char* path);
    Entity* createEntityFromFile(VRC::RenderEngine* engine, Scene* scene, const char* model, const char* material,
                                 const char* animation, const char* name);
    VRC::Resource* createMaterialFromFile(VRC::RenderEngine* engine, const char* path);
    bool createBoneAnimationFromFile(VRC::RenderEngine* engine, AnimComponent* component, const char* path);
    bool createMaterialAnimationFromFile(VRC::RenderEngine* engine, AnimComponent* component, const char* path);
    std::vector<VRC::Resource*> createPhysicsGeometry(const char* path);
};

}  // namespace QuorEngine
