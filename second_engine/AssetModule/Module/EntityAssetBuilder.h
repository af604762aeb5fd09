#pragma once
// Turns a loaded archive model into a tree of engine entities in a scene: one
// entity per node, meshes sharing one render object per archive mesh,
// materials from a store, skins, morphers and, with an animation, an
// animation component. A short-lived value made for one conversion.
#include <vector>

#include "render_core/core/Mat4.h"
#include "render_core/core/SharePtr.h"

namespace YM {
class AModel;
class AAnimation;
class ANode;
class AMesh;
class AMorpher;
struct AMat4x4;
}  // namespace YM

namespace VRC {
class RenderEngine;
class MaterialStore;
}  // namespace VRC

namespace QuorEngine {

class Scene;
class Entity;
class Mesh;

// The archive's row-major floats as a render-core matrix with the same rows
// (the 4th, 8th and 12th floats become the translation).
VRC::Mat4 AMat4x4ToVRCMat4(const YM::AMat4x4& matrix);

class EntityAssetBuilder {
public:
    EntityAssetBuilder(VRC::RenderEngine* engine, Scene* scene, const YM::AModel* model, VRC::MaterialStore* store,
                       const YM::AAnimation* animation);
    ~EntityAssetBuilder();
    EntityAssetBuilder(const EntityAssetBuilder&) = delete;
    EntityAssetBuilder& operator=(const EntityAssetBuilder&) = delete;

    // The root entity of the built tree, or null: an invalid model (nothing
    // created) or a failed animation conversion (the entities stay in the scene).
    Entity* convert();

private:
    void ANode2Entity(const YM::ANode& node, Entity* entity);
    void buildMeshes(size_t index);
    void buildMorpher(Mesh* mesh, const YM::AMorpher& morpher, unsigned vertexCount);

    VRC::RenderEngine* m_engine;
    Scene* m_scene;
    const YM::AModel* m_model;
    VRC::SharePtr<VRC::MaterialStore> m_store;
    const YM::AAnimation* m_animation;
    std::vector<std::vector<Mesh*>> m_meshes;  // engine meshes per archive mesh
    bool m_skinned = false;
};

}  // namespace QuorEngine
