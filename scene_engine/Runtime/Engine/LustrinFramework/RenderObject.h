#pragma once
// One draw item of a renderer: a sub-mesh drawn with one pass of one
// material, owning the device render entity that carries it.  The renderer
// builds these from its mesh and materials; the render system prepares
// their matrices per camera and draws their entities.  Sub-mesh, material
// and pass are not held: their change and destroy events keep the flags
// and pointers here current.

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "foundation/Math/Matrix4x4f.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

struct handle_RenderEntity_t;
struct handle_RenderPipeline_t;

class Camera;
class Material;
class Pass;
class RenderTexture;
class Renderer;
class RendererDevice;
class SubMesh;
enum class RendererType : int32_t;

class RenderObject : public Object {
    LTG_DECLARE_RTTI(RenderObject)
public:
    RenderObject() = default;

    // Fills the item with pass passIndex of the material and creates its
    // device entity when a device exists; otherwise the entity comes at the
    // first refresh that finds one.
    void createDeviceEntity(Renderer* renderer, SubMesh* subMesh, Material* material, int passIndex,
                            int materialIndex);
    // The same for an explicit pass and device pipeline (shadow passes).
    void createDefaultDeviceEntity(Renderer* renderer, SubMesh* subMesh, Material* material, Pass* pass,
                                   handle_RenderPipeline_t* pipeline);
    // Pushes pending geometry, pipeline and render-state changes to the entity.
    void refreshDeviceEntity();
    // Refreshes the entity for the target and computes this camera's matrices.
    void prepareRenderData(Camera* camera, RenderTexture* target);
    // The sort keys for this camera.
    void setDepthAndOrder(Camera* camera);

    void addCameraRT(Camera* camera, RenderTexture* input, RenderTexture* output);
    std::pair<RenderTexture*, RenderTexture*> getCameraRT(Camera* camera) const;
    void clearCameraRTs() { m_cameraRTs.clear(); }

    bool isValid() const;
    RendererType getRendererType();

    Matrix4x4f getWorldViewProjectionMatrix() const;
    Matrix4x4f getTransposeWorldViewMatrix() const;
    Matrix4x4f getInverseTransposeWorldViewMatrix() const;
    Matrix4x4f getInverseWorldMatrix() const;
    Matrix4x4f getTransposeInverseWorldMatrix() const;
    const Matrix4x4f& getWorldMatrix() const { return m_worldMatrix; }
    const Matrix4x4f& getWorldViewMatrix() const { return m_worldViewMatrix; }
    const Matrix4x4f& getProjectionMatrix() const { return m_projectionMatrix; }

    SubMesh* getSubMesh() const { return m_subMesh; }
    Material* getMaterial() const { return m_material; }
    Pass* getPass() const { return m_pass; }
    Renderer* getRenderer() const { return m_renderer; }
    int getPassIndex() const { return m_passIndex; }
    int getMaterialIndex() const { return m_materialIndex; }
    handle_RenderEntity_t* getEntity() const { return m_entity; }

    bool isMeshDirty() const { return m_meshDirty; }
    bool isPipelineDirty() const { return m_pipelineDirty; }
    bool isRenderStateDirty() const { return m_renderStateDirty; }

    int getQueueOrder() const { return m_queueOrder; }
    int getSortingOrder() const { return m_sortingOrder; }
    void setSortingOrder(int order) { m_sortingOrder = order; }
    int getRenderQueue() const { return m_renderQueue; }
    float getDepth() const { return m_depth; }
    void setDepth(float depth) { m_depth = depth; }
    int getTargetWidth() const { return m_targetWidth; }
    int getTargetHeight() const { return m_targetHeight; }
    bool getNeedsTargetCopy() const { return m_needsTargetCopy; }
    void setNeedsTargetCopy(bool on) { m_needsTargetCopy = on; }

    static void meshChangedCallback(void* self, void* sender, int eventId);
    static void materialChangedCallback(void* self, void* sender, int eventId);
    static void passChangedCallback(void* self, void* sender, int eventId);

protected:
    ~RenderObject() override;

private:
    RendererDevice* device();
    void fill(Renderer* renderer, SubMesh* subMesh, Material* material, Pass* pass);
    void createEntity(RendererDevice* device);
    // The given pipeline, else the material's for the pass index.
    handle_RenderPipeline_t* pipeline() const;
    void markPropertiesDirty();
    void stopListening();

    SubMesh* m_subMesh = nullptr;
    Material* m_material = nullptr;
    int m_passIndex = 0;
    int m_materialIndex = 0;
    handle_RenderEntity_t* m_entity = nullptr;
    // The pipeline the entity was made with when it was given explicitly.
    handle_RenderPipeline_t* m_explicitPipeline = nullptr;
    Renderer* m_renderer = nullptr;
    Pass* m_pass = nullptr;
    bool m_meshDirty = false;
    bool m_pipelineDirty = false;
    bool m_renderStateDirty = false;
    int m_queueOrder = 0;
    int m_sortingOrder = 0;
    int m_renderQueue = 0;
    float m_depth = 0.0f;
    Matrix4x4f m_worldViewMatrix = Matrix4x4f::identity;
    Matrix4x4f m_projectionMatrix = Matrix4x4f::identity;
    Matrix4x4f m_worldMatrix = Matrix4x4f::identity;
    int m_targetWidth = 0;
    int m_targetHeight = 0;
    bool m_needsTargetCopy = false;
    std::unordered_map<Camera*, std::pair<RenderTexture*, RenderTexture*>> m_cameraRTs;
    int32_t m_rendererType = 0;
};

}  // namespace LustrinEngine
