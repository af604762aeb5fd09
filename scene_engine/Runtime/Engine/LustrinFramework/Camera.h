#pragma once
// A scene camera: projection, layer mask, render order, clear settings, the
// normalized viewport inside its target and the target render texture.  The
// view comes from the entity's transform (or a matrix set by script); every
// derived matrix is cached behind a dirty bit and rebuilt only when read.
// Render thread only.

#include <cstdint>
#include <unordered_map>

#include "foundation/Math/Color.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Math/Rect.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/Math/Vector4f.h"
#include "scene_engine/Runtime/Engine/Foundation/DynamicBitset.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Frustum.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Ray.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/EngineEnums.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Component.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Transform.h"

namespace LustrinEngine {

class Texture;
class RenderTexture;
class RenderQueueSorter;

enum class LTGCameraType : int32_t { PERSPECTIVE = 0, ORTHO = 1 };
enum class LTGCameraEvent : int32_t {
    BEFORE_RENDER = 1000,
    AFTER_RENDER = 1001,
    AFTER_IMAGE_EFFECTS = 1002,
    AFTER_EVERYTHING = 1003,
    RENDER_IMAGE_EFFECTS = 10000,
};
RTTI* _RTTIOf(const LTGCameraType*);
RTTI* _RTTIOf(const LTGCameraEvent*);

class Camera : public Component, public TransformListener {
    LTG_DECLARE_RTTI(Camera)
public:
    enum DirtyBit : uint8_t {
        VIEW_DIRTY = 0x01,
        PROJECTION_DIRTY = 0x02,
        WORLD_TO_CLIP_DIRTY = 0x04,
        CAMERA_TO_WORLD_DIRTY = 0x08,
        INV_VIEW_PROJECTION_DIRTY = 0x10,
        PLANES_DIRTY = 0x20,
        ALL_DIRTY = 0x3F,
        TRANSFORM_DIRTY = 0x3D,
        CUSTOM_VIEW_DIRTY = 0x1D,
        VIEWPORT_DIRTY = 0x36,
    };

    Camera();

    void onNotifyAttachedToEntity() override;
    void onNotifyDetachedToEntity() override;
    void onTransformChanged(TransformChangedEvent e) override;

    // Matrices, returned from the cache.
    const Matrix4x4f& getWorldToCameraMatrix();
    const Matrix4x4f& getProjectionMatrix();
    void setProjectionMatrix(const Matrix4x4f& m);
    const Matrix4x4f& getWorldToClipMatrix();
    const Matrix4x4f& getCameraToWorldMatrix();
    const Matrix4x4f& getInverseViewProjectionMatrix();
    void getClipToWorldMatrix(Matrix4x4f& out);
    void setWorldToCameraMatrix(const Matrix4x4f& m);
    void resetWorldToCameraMatrix();
    Vector3f getPosition() const;
    Vector3f getLookAt();

    // Rectangles.
    static Rect getCameraTargetRect(const Camera* camera);
    Rect getCameraRect() const;
    void SetScreenViewportRect(const Rect& r);
    static void RectfToViewport(const Rect& r, int out[4]);
    float getAspectRatio() const;

    // Conversions between world, viewport and screen (target pixels).
    Vector3f ScreenToViewportPoint(const Vector3f& p) const;
    Vector3f ViewportToScreenPoint(const Vector3f& p) const;
    static bool CameraProject(const Vector3f& world, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                              const int viewport[4], Vector3f& out);
    static bool CameraUnProject(const Vector3f& screen, const Matrix4x4f& cameraToWorld,
                                const Matrix4x4f& clipToWorld, const int viewport[4], Vector3f& out);
    Vector3f WorldToScreenPoint(const Vector3f& world, bool* inFront = nullptr);
    Vector3f WorldToViewportPoint(const Vector3f& world);
    Vector3f ScreenToWorldPoint(const Vector3f& p);
    Vector3f ViewportToWorldPoint(const Vector3f& p);
    Ray ScreenPointToRay(const Vector2f& s);
    Ray ViewportPointToRay(const Vector2f& v);

    // Culling and layers.
    bool isLayerVisible(uint32_t layer) const;
    bool isOutOfFrustum(const AABB& box);
    const Plane& getFrustumPlane(int which);

    // Parameter vectors of the builtin uniforms.
    Vector4f getProjectionParams() const;
    Vector4f getScreenParams() const;
    Vector4f getZBufferParams() const;
    Vector4f getOrthoParams() const;

    RenderQueueSorter* getRenderQueueSorter(int queue);
    void addRenderQueueSorter(int queue, RenderQueueSorter* sorter);

    // Clears the target now, outside the render system's frame.
    void clearTarget(bool isolated = true);

    // Fields.
    LTGCameraType getCameraType() const { return m_type; }
    void setCameraType(LTGCameraType t);
    const Rect& getNormalizedViewportRect() const { return m_viewport; }
    void SetNormalizedViewportRect(const Rect& r);
    float getFovy() const { return m_fovy; }
    void setFovy(float v);
    float getOrthoScale() const { return m_orthoScale; }
    void setOrthoScale(float v);
    float getZNear() const { return m_zNear; }
    void setZNear(float v);
    float getZFar() const { return m_zFar; }
    void setZFar(float v);
    bool isAlwaysClear() const { return m_alwaysClear; }
    void setAlwaysClear(bool v) { m_alwaysClear = v; }
    const DynamicBitset& getCullingMask() const { return m_cullingMask; }
    void setCullingMask(const DynamicBitset& m) { m_cullingMask = m; }
    uint32_t getRenderOrder() const { return m_renderOrder; }
    void setRenderOrder(uint32_t v) { m_renderOrder = v; }
    Texture* getInputTexture() const { return m_inputTexture.get(); }
    void setInputTexture(Texture* t);
    RenderTexture* getRenderTexture() const { return m_renderTexture.get(); }
    void setRenderTexture(RenderTexture* rt);
    LTGCameraClearType getClearType() const { return m_clearType; }
    void setClearType(LTGCameraClearType t) { m_clearType = t; }
    const Color& getClearColor() const { return m_clearColor; }
    void setClearColor(const Color& c) { m_clearColor = c; }
    float getClearDepth() const { return m_clearDepth; }
    void setClearDepth(float d) { m_clearDepth = d; }
    uint32_t getClearStencil() const { return m_clearStencil; }
    void setClearStencil(uint32_t s) { m_clearStencil = s; }
    bool isRootCamera() const { return m_rootCamera; }
    void setIsRootCamera(bool v) { m_rootCamera = v; }
    void onRenderTextureSizeChanged() { m_dirty |= VIEWPORT_DIRTY; }

    uint8_t getDirtyBits() const { return m_dirty; }

protected:
    ~Camera() override;

private:
    friend class CameraRTTI;
    void refreshPlanes();
    Transform* listenedTransform() const;

    LTGCameraType m_type = LTGCameraType::PERSPECTIVE;
    Rect m_viewport{0.0f, 0.0f, 1.0f, 1.0f};
    float m_fovy = 60.0f;
    float m_orthoScale = 1.0f;
    float m_zNear = 0.1f;
    float m_zFar = 1000.0f;
    bool m_alwaysClear = false;
    DynamicBitset m_cullingMask;
    uint32_t m_renderOrder = 0;
    Frustum m_frustum;
    uint8_t m_dirty = ALL_DIRTY;
    Matrix4x4f m_cameraToWorld;
    Matrix4x4f m_worldToClip;
    Matrix4x4f m_invViewProjection;
    SharePtr<Texture> m_inputTexture;
    SharePtr<RenderTexture> m_renderTexture;
    LTGCameraClearType m_clearType = LTGCameraClearType::DONT;
    Color m_clearColor{0.5f, 0.5f, 0.5f, 1.0f};
    float m_clearDepth = 1.0f;
    uint32_t m_clearStencil = 0;
    bool m_rootCamera = false;
    SharePtr<RenderQueueSorter> m_defaultSorter;
    std::unordered_map<int, SharePtr<RenderQueueSorter>> m_sorters;
    bool m_useCustomView = false;
    Matrix4x4f m_customWorldToCamera;
    Transform* m_listened = nullptr;
};

}  // namespace LustrinEngine
