#pragma once
// The least of the render framework's renderer component that the mesh,
// sequence and sprite renderers stand on: the mesh it draws (listened to
// for change events), its materials, the frustum-culling and cast-shadow
// switches, a world box and a world matrix per camera, and the render
// objects built from mesh and materials.

#include <vector>

#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/AABB.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Component.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RenderObject.h"

namespace LustrinEngine {

class Camera;
class Material;
class MaterialPropertyBlock;
class Mesh;

class Renderer : public Component {
    LTG_DECLARE_RTTI(Renderer)
public:
    Renderer();

    // Drawing goes through render objects; nothing here.
    virtual void onRender() {}
    // The renderer's box in world space; the base keeps an empty one.
    virtual const AABB& getBoundingBox() { return m_worldBox; }
    // Stores the mesh and listens to its change event.
    virtual void setMesh(Mesh* mesh);
    virtual Mesh* getMesh() const { return m_mesh.get(); }
    // The entity's world matrix (identity without a transform).
    virtual Matrix4x4f getWorldMatrix(Camera* camera);
    virtual void setUseFrustumCulling(bool on) { m_useFrustumCulling = on; }
    virtual bool getUseFrustumCulling() const { return m_useFrustumCulling; }

    bool isCastShadow() const { return m_castShadow; }
    void setCastShadow(bool on) { m_castShadow = on; }
    // Materials shared with other renderers; setting them drops the copies.
    const Vector& getSharedMaterials() const { return m_sharedMaterials; }
    void setSharedMaterials(const Vector& materials);
    Material* getSharedMaterial() const;
    // Null empties the shared list and changes nothing else.
    void setSharedMaterial(Material* material);
    // This renderer's own copies, made from the shared ones on first use.
    const Vector& getInstantiatedMaterials();
    void setInstantiatedMaterials(const Vector& materials);
    Material* getInstantiatedMaterial();
    void setInstantiatedMaterial(Material* material);
    void createInstantiatedMaterials();
    // The copies when there are any, else the shared materials.
    const Vector& getCurrentMaterials() const;

    // The render objects of the current mesh and materials, rebuilt first when dirty.
    const std::vector<SharePtr<RenderObject>>& getCurrentRenderObjects();
    // One render object per pass for each (sub-mesh, material) pair; the
    // last material serves further sub-meshes and the last sub-mesh further
    // materials.  Without a mesh or materials the list stays as it was.
    void refreshCurrentRenderObjects();
    // Set when the mesh or materials changed: render objects must be rebuilt.
    bool isRenderObjectsDirty() const { return m_renderObjectsDirty; }
    void setRenderObjectsDirty(bool dirty) { m_renderObjectsDirty = dirty; }
    // Per-renderer uniform overrides; a new block from the constructor, null allowed.
    MaterialPropertyBlock* getPropertyBlock() const { return m_props.get(); }
    void setPropertyBlock(MaterialPropertyBlock* block);
    int getSortingOrder() const { return m_sortingOrder; }
    // Kept for the renderer systems that order renderers by themselves.
    bool isAutoSortingOrder() const { return m_autoSortingOrder; }
    void setAutoSortingOrder(bool on) { m_autoSortingOrder = on; }
    void setSortingOrder(int order) { m_sortingOrder = order; }
    bool isUseCustomProjectMatrix() const { return m_useCustomProjectMatrix; }
    void setUseCustomProjectMatrix(bool on) { m_useCustomProjectMatrix = on; }
    const Matrix4x4f& getCustomProjectMatrix() const { return m_customProjectMatrix; }
    void setCustomProjectMatrix(const Matrix4x4f& m) { m_customProjectMatrix = m; }

protected:
    ~Renderer() override;
    static void onMeshEvent(void* self, void* sender, int eventId);

    std::vector<SharePtr<RenderObject>> m_currentRenderObjects;
    SharePtr<Mesh> m_mesh;
    Vector m_sharedMaterials;
    Vector m_instantiatedMaterials;
    AABB m_worldBox;
    bool m_useFrustumCulling = true;
    bool m_castShadow = false;
    bool m_renderObjectsDirty = true;
    SharePtr<MaterialPropertyBlock> m_props;
    int m_sortingOrder = 0;
    bool m_autoSortingOrder = false;
    bool m_useCustomProjectMatrix = false;
    Matrix4x4f m_customProjectMatrix = Matrix4x4f::identity;
};

}  // namespace LustrinEngine
