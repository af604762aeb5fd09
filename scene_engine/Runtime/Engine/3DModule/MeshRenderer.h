#pragma once
// Renderers of static meshes and of mesh sequences, and the systems that
// cull them per camera (mesh renderers) or play them once per frame
// (sequence renderers).  A mesh whose box was never computed has unknown
// bounds: its world box stays empty and it is not culled.

#include <vector>

#include "scene_engine/Runtime/Engine/LustrinFramework/Renderer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererSystem.h"

namespace LustrinEngine {

class MeshRenderer : public Renderer {
    LTG_DECLARE_RTTI(MeshRenderer)
public:
    // World box of the mesh's box, refreshed when the mesh has sub-meshes.
    const AABB& getBoundingBox() override;
    // One world box per sub-mesh.
    std::vector<AABB> getBoundingBoxes() const;
    void setMeshObject(Mesh* mesh) { setMesh(mesh); }
    Mesh* getMeshObject() const { return getMesh(); }
};

class MeshRendererSystem : public RendererSystem {
    LTG_DECLARE_RTTI(MeshRendererSystem)
public:
    RTTI* getRendererRtti() const override;
    // Frustum culling against the renderer's world box.
    bool onPreCommit(Camera* camera, Renderer* renderer) override;
};

class SeqMeshRenderer : public Renderer {
    LTG_DECLARE_RTTI(SeqMeshRenderer)
public:
    // The box over every frame of the sequence (or the mesh's box).
    const AABB& getBoundingBox() override;
    // Writes the sequence's current frame into the mesh.
    void updateMesh();
    void setMeshObject(Mesh* mesh) { setMesh(mesh); }
    Mesh* getMeshObject() const { return getMesh(); }
};

class SeqMeshRendererSystem : public RendererSystem {
    LTG_DECLARE_RTTI(SeqMeshRendererSystem)
public:
    RTTI* getRendererRtti() const override;
    // Every collected renderer, enabled or not.
    void onUpdate(double dt) override;
};

}  // namespace LustrinEngine
