#pragma once
// A mesh component: one render-core mesh on an entity, its bounding box and
// an optional skin, plus the renderer and the system that queue its draws.
//
// Design rules: the render object is shared (clones share it); the skin is
// owned.  An unskinned mesh recomputes its world box only after its transform
// or box changed; a skinned one recomputes it from its joints on every call, so
// it follows animation.  Frame thread only.

#include <memory>

#include "render_core/core/SharePtr.h"
#include "render_core/framework/spatial/BoundingBox.h"
#include "second_engine/Component.h"
#include "second_engine/Renderer.h"
#include "second_engine/System.h"
#include "second_engine/Transform.h"
#include "second_engine/WalkList.h"

namespace VRC {
class RenderObject;
class MatrixPtr;
}  // namespace VRC

namespace QuorEngine {

class Mesh;
class Skin;

class MeshRenderer : public Renderer {
public:
    explicit MeshRenderer(Mesh* mesh = nullptr) : m_mesh(mesh) {}
    Renderer* clone() override { return new MeshRenderer(); }
    void render(const RenderContext& context, Pass* pass) override;

    Mesh* m_mesh;
};

class Mesh : public RenderableComponent, public TransformListener {
    QUOR_CLASS_NAMES("Mesh", "RenderableComponent")

public:
    enum DirtyFlags : uint8_t { DIRTY_BOUNDING_BOX = 1 };

    Mesh();
    ~Mesh() override;

    static Mesh* cast(Component* component) { return static_cast<Mesh*>(component); }

    void setRenderObject(VRC::RenderObject* object);
    VRC::RenderObject* getRenderObject() override { return m_renderObject.get(); }
    VRC::RenderObject* getRenderObject() const { return m_renderObject.get(); }
    void setOriginBoundingBox(const VRC::BoundingBox& box);
    const VRC::BoundingBox& getOriginBoundingBox() const { return m_originBox; }
    VRC::BoundingBox getBoundingBox() override { return getWorldBoundingBox(); }
    const VRC::BoundingBox& getWorldBoundingBox() const;
    void updateBoundingBox() const;

    // Takes ownership; null removes the skin.
    void setSkin(Skin* skin);
    Skin* getSkin() const { return m_skin.get(); }
    // Recomputed on each call; null without a skin.
    const VRC::MatrixPtr* getSkinMatrixPalette() const;
    // The mesh's world matrix (identity when detached).
    const VRC::Mat4& getWorldMatrix() const;

    MeshRenderer* getRenderer() { return &m_renderer; }
    uint8_t getDirtyFlags() const { return m_dirtyFlags; }

    Component* clone() override;
    void onNotifyAttachedToEntity() override;
    void onNotifyDetachedToEntity() override;
    // Nothing per frame: morphs and lights do the mesh's frame work.
    void onUpdate(const FrameContext& context) { (void)context; }
    void onTransformChanged() override { m_dirtyFlags |= DIRTY_BOUNDING_BOX; }

    // How many times the world box was computed (the dirty-flag contract).
    mutable unsigned m_boxUpdates = 0;

private:
    VRC::SharePtr<VRC::RenderObject> m_renderObject;
    MeshRenderer m_renderer;
    std::unique_ptr<Skin> m_skin;
    VRC::BoundingBox m_originBox;
    mutable VRC::BoundingBox m_worldBox;
    mutable uint8_t m_dirtyFlags = DIRTY_BOUNDING_BOX;
};

class MeshSystem : public RenderSystem {
    QUOR_CLASS_NAMES("MeshSystem", "RenderSystem")

public:
    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;
    void onUpdate(unsigned int layer, double deltaTime) override;
    void onRender(unsigned int layer, const RenderContext& context) override;

    size_t meshCount() const { return m_meshes.size(); }

private:
    WalkList<Mesh> m_meshes;
};

}  // namespace QuorEngine
