#include "scene_engine/Runtime/Engine/LustrinFramework/Camera.h"

#include <cmath>

#include "foundation/log/LELogSystem.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Entity.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RenderQueueSorter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererSystem.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"

namespace LustrinEngine {

LTG_ENUM_RTTI(CameraType, LTGCameraType, "CameraType", "LTGCameraType",
              addEnum("PERSPECTIVE", 0); addEnum("ORTHO", 1);)
LTG_ENUM_RTTI(CameraEvent, LTGCameraEvent, "CameraEvent", "LTGCameraEvent",
              addEnum("BEFORE_RENDER", 1000); addEnum("AFTER_RENDER", 1001); addEnum("RENDER_IMAGE_EFFECTS", 10000);
              addEnum("AFTER_IMAGE_EFFECTS", 1002); addEnum("AFTER_EVERYTHING", 1003);)
LTG_CLASS_RTTI(Camera, Component, "Camera", "LustrinEngine::Camera",
               Property::bind("layerVisibleMask", &Camera::getCullingMask, &Camera::setCullingMask, 7);
               Property::bind("renderOrder", &Camera::getRenderOrder, &Camera::setRenderOrder, 7);
               Property::bind("type", &Camera::getCameraType, &Camera::setCameraType, 7);
               Property::bind("clearColor", &Camera::getClearColor, &Camera::setClearColor, 7);
               Property::bind("clearType", &Camera::getClearType, &Camera::setClearType, 7);
               Property::bind("alwaysClear", &Camera::isAlwaysClear, &Camera::setAlwaysClear, 7);
               Property::bind("viewport", &Camera::getNormalizedViewportRect, &Camera::SetNormalizedViewportRect, 7);
               Property::bind("fovy", &Camera::getFovy, &Camera::setFovy, 7);
               Property::bind("orthoScale", &Camera::getOrthoScale, &Camera::setOrthoScale, 7);
               Property::bind("zNear", &Camera::getZNear, &Camera::setZNear, 7);
               Property::bind("zFar", &Camera::getZFar, &Camera::setZFar, 7);
               Property::bind("inputTexture", &Camera::getInputTexture, &Camera::setInputTexture, 7);
               Property::bind("renderTexture", &Camera::getRenderTexture, &Camera::setRenderTexture, 7);
               Property::bind("projectionMatrix", &Camera::getProjectionMatrix, &Camera::setProjectionMatrix, 2);
               Property::bind("isRootCamera", &Camera::isRootCamera, &Camera::setIsRootCamera, 7);
               Method::bind(Method::sig("isOutOfFrustum", "bbox"), &Camera::isOutOfFrustum);
               Method::bind(Method::sig("screenToWorldPoint", "v"), &Camera::ScreenToWorldPoint);
               Method::bind(Method::sig("viewportToWorldPoint", "viewPortPoint"), &Camera::ViewportToWorldPoint);
               Method::bind(Method::sig("worldToViewportPoint", "worldPoint"), &Camera::WorldToViewportPoint);
               Method::bind(Method::sig("isLayerVisible", "layer"), &Camera::isLayerVisible);
               Method::bind(Method::sig("clearTarget", "isolated"), &Camera::clearTarget, Variant(true));
               Method::bind(Method::sig("getWorldToClipMatrix"), &Camera::getWorldToClipMatrix);
               Method::bind(Method::sig("getCameraToWorldMatrix"), &Camera::getCameraToWorldMatrix);
               Method::bind(Method::sig("getWorldToCameraMatrix"), &Camera::getWorldToCameraMatrix);
               Method::bind(Method::sig("setWorldToCameraMatrix", "matrix"), &Camera::setWorldToCameraMatrix);
               Method::bind(Method::sig("resetWorldToCameraMatrix"), &Camera::resetWorldToCameraMatrix);
               Method::bind(Method::sig("getPosition"), &Camera::getPosition);
               Method::bind(Method::sig("getLookAt"), &Camera::getLookAt);
               Method::bind(Method::sig("ScreenPointToRay", "screenPos"), &Camera::ScreenPointToRay);
               Method::bind(Method::sig("ViewportPointToRay", "viewportPos"), &Camera::ViewportPointToRay);)

Camera::Camera() : m_cullingMask(64, ~uint64_t(0)) {}

Camera::~Camera() {
    if (m_listened) m_listened->removeTransformChangedListener(this);
}

Transform* Camera::listenedTransform() const { return getEntity() ? getTransform() : nullptr; }

void Camera::onNotifyAttachedToEntity() {
    Transform* t = listenedTransform();
    if (t && t != m_listened) {
        if (m_listened) m_listened->removeTransformChangedListener(this);
        t->addTransformChangedListener(this);
        m_listened = t;
    }
    m_dirty |= TRANSFORM_DIRTY;
}

void Camera::onNotifyDetachedToEntity() {
    if (m_listened) m_listened->removeTransformChangedListener(this);
    m_listened = nullptr;
    m_dirty |= TRANSFORM_DIRTY;
}

void Camera::onTransformChanged(TransformChangedEvent) { m_dirty |= TRANSFORM_DIRTY; }

// ---- matrices ----

const Matrix4x4f& Camera::getWorldToCameraMatrix() {
    if (m_useCustomView) return m_customWorldToCamera;
    Transform* t = listenedTransform();
    if (!t) {
        static const Matrix4x4f kIdentity;
        return kIdentity;
    }
    if (m_dirty & VIEW_DIRTY) {
        m_frustum.setViewMatrix(t->getWorldToLocalMatrixNoScale());
        m_dirty &= ~VIEW_DIRTY;
    }
    return m_frustum.getViewMatrix();
}

const Matrix4x4f& Camera::getProjectionMatrix() {
    if (m_dirty & PROJECTION_DIRTY) {
        Matrix4x4f p;
        const float a = getAspectRatio();
        if (m_type == LTGCameraType::ORTHO) {
            const float s = m_orthoScale;
            p.SetOrtho(-s * a, s * a, -s, s, m_zNear, m_zFar);
        } else {
            p.SetPerspective(m_fovy, a, m_zNear, m_zFar);
        }
        m_frustum.setProjectionMatrix(p);
        m_dirty &= ~PROJECTION_DIRTY;
    }
    return m_frustum.getProjectionMatrix();
}

void Camera::setProjectionMatrix(const Matrix4x4f& m) {
    m_frustum.setProjectionMatrix(m);
    m_dirty &= ~(PROJECTION_DIRTY | WORLD_TO_CLIP_DIRTY | INV_VIEW_PROJECTION_DIRTY | PLANES_DIRTY);
    m_dirty |= WORLD_TO_CLIP_DIRTY | INV_VIEW_PROJECTION_DIRTY | PLANES_DIRTY;
}

const Matrix4x4f& Camera::getWorldToClipMatrix() {
    if (m_dirty & WORLD_TO_CLIP_DIRTY) {
        const Matrix4x4f& proj = getProjectionMatrix();
        const Matrix4x4f& view = getWorldToCameraMatrix();
        MultiplyMatrices4x4REF(&proj, &view, &m_worldToClip);
        m_dirty &= ~WORLD_TO_CLIP_DIRTY;
    }
    return m_worldToClip;
}

const Matrix4x4f& Camera::getCameraToWorldMatrix() {
    if (m_dirty & CAMERA_TO_WORLD_DIRTY) {
        m_cameraToWorld = getWorldToCameraMatrix();
        m_cameraToWorld.Invert_Full();
        m_dirty &= ~CAMERA_TO_WORLD_DIRTY;
    }
    return m_cameraToWorld;
}

const Matrix4x4f& Camera::getInverseViewProjectionMatrix() {
    if (m_dirty & INV_VIEW_PROJECTION_DIRTY) {
        m_invViewProjection = getWorldToClipMatrix();
        m_invViewProjection.Invert_Full();
        m_dirty &= ~INV_VIEW_PROJECTION_DIRTY;
    }
    return m_invViewProjection;
}

void Camera::getClipToWorldMatrix(Matrix4x4f& out) {
    out = getWorldToClipMatrix();
    out.Invert_Full();
}

void Camera::setWorldToCameraMatrix(const Matrix4x4f& m) {
    m_useCustomView = true;
    m_customWorldToCamera = m;
    // Culling must see the view the camera draws with, so the planes go
    // stale together with the other view caches.
    m_dirty |= CUSTOM_VIEW_DIRTY | PLANES_DIRTY;
}

void Camera::resetWorldToCameraMatrix() {
    m_useCustomView = false;
    m_customWorldToCamera = getWorldToCameraMatrix();
    m_dirty |= CUSTOM_VIEW_DIRTY | PLANES_DIRTY;
}

Vector3f Camera::getPosition() const {
    Transform* t = listenedTransform();
    return t ? t->getWorldPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Camera::getLookAt() {
    Vector3f translation, scale;
    Quaternionf rotation;
    getCameraToWorldMatrix().getDecompose(&translation, &scale, &rotation);
    Matrix4x4f r;
    r.SetTRS(Vector3f(0.0f, 0.0f, 0.0f), rotation, Vector3f(1.0f, 1.0f, 1.0f));
    return Normalize(r.MultiplyVector3(Vector3f(0.0f, 0.0f, -1.0f)));
}

// ---- rectangles ----

Rect Camera::getCameraTargetRect(const Camera* camera) {
    const RenderTexture* rt = camera ? camera->m_renderTexture.get() : nullptr;
    if (!rt) return Rect(0.0f, 0.0f, 1.0f, 1.0f);
    return Rect(0.0f, 0.0f, float(const_cast<RenderTexture*>(rt)->getWidth()),
                float(const_cast<RenderTexture*>(rt)->getHeight()));
}

Rect Camera::getCameraRect() const {
    const Rect t = getCameraTargetRect(this);
    const Rect& v = m_viewport;
    Rect r(t.x + t.width * v.x, t.y + t.height * v.y, t.width * v.width, t.height * v.height);
    r.Clamp(t);
    return r;
}

void Camera::SetScreenViewportRect(const Rect& r) {
    const Rect t = getCameraTargetRect(this);
    if (t.width > 0.0f && t.height > 0.0f) {
        m_viewport = Rect((r.x - t.x) / t.width, (r.y - t.y) / t.height, r.width / t.width, r.height / t.height);
    } else {
        m_viewport = Rect(0.0f, 0.0f, 0.0f, 0.0f);
    }
    m_dirty |= VIEWPORT_DIRTY;
}

void Camera::RectfToViewport(const Rect& r, int out[4]) {
    out[0] = int(std::floor(r.x + 0.5f));
    out[1] = int(std::floor(r.y + 0.5f));
    out[2] = r.width + 0.5f > 0.0f ? int(unsigned(r.width + 0.5f)) : 0;
    out[3] = r.height + 0.5f > 0.0f ? int(unsigned(r.height + 0.5f)) : 0;
}

float Camera::getAspectRatio() const {
    RenderTexture* rt = m_renderTexture.get();
    if (!rt || rt->getHeight() == 0) return 0.5625f;
    return float(rt->getWidth()) / float(rt->getHeight());
}

// ---- conversions ----

Vector3f Camera::ScreenToViewportPoint(const Vector3f& p) const {
    const Rect r = getCameraRect();
    return Vector3f((p.x - r.x) / r.width, (p.y - r.y) / r.height, p.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& p) const {
    const Rect r = getCameraRect();
    return Vector3f(r.x + p.x * r.width, r.y + p.y * r.height, p.z);
}

bool Camera::CameraProject(const Vector3f& world, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                           const int viewport[4], Vector3f& out) {
    Vector3f q;
    if (!worldToClip.PerspectiveMultiplyPoint3(world, q)) {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    const Vector3f eye = cameraToWorld.GetPosition();
    const Vector3f zAxis = cameraToWorld.GetAxis(2);
    out = Vector3f((q.x + 1.0f) * float(viewport[2]) * 0.5f + float(viewport[0]),
                   (q.y + 1.0f) * float(viewport[3]) * 0.5f + float(viewport[1]), -Dot(world - eye, zAxis));
    return true;
}

bool Camera::CameraUnProject(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                             const int viewport[4], Vector3f& out) {
    out = Vector3f(0.0f, 0.0f, 0.0f);
    // An empty viewport maps every point to infinity: no answer.
    if (viewport[2] == 0 || viewport[3] == 0) return false;
    const Vector3f n(2.0f * (screen.x - float(viewport[0])) / float(viewport[2]) - 1.0f,
                     2.0f * (screen.y - float(viewport[1])) / float(viewport[3]) - 1.0f, 1.0f);
    Vector3f p;
    if (!clipToWorld.PerspectiveMultiplyPoint3(n, p)) return false;
    const Vector3f eye = cameraToWorld.GetPosition();
    const Vector3f zAxis = cameraToWorld.GetAxis(2);
    const float d = -Dot(p - eye, zAxis);
    if (std::fabs(d) < 1e-6f) return false;
    const bool perspective = clipToWorld.Get(3, 0) != 0.0f || clipToWorld.Get(3, 1) != 0.0f ||
                             clipToWorld.Get(3, 2) != 0.0f || clipToWorld.Get(3, 3) != 1.0f;
    if (perspective) {
        out = eye + (p - eye) * (screen.z / d);
    } else {
        out = p + zAxis * (d - screen.z);
    }
    return true;
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& world, bool* inFront) {
    int v[4];
    RectfToViewport(getCameraRect(), v);
    Vector3f out;
    const bool ok = CameraProject(world, getCameraToWorldMatrix(), getWorldToClipMatrix(), v, out);
    if (inFront) *inFront = ok;
    return out;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& world) { return ScreenToViewportPoint(WorldToScreenPoint(world)); }

Vector3f Camera::ScreenToWorldPoint(const Vector3f& p) {
    int v[4];
    RectfToViewport(getCameraRect(), v);
    Matrix4x4f clipToWorld;
    getClipToWorldMatrix(clipToWorld);
    Vector3f out;
    if (!CameraUnProject(p, getCameraToWorldMatrix(), clipToWorld, v, out)) {
        LE_LOGT(LE_LOG_DEBUG, LE_GAME_TAG,
                "Screen position out of view frustum (screen pos %f, %f, %f) (Camera rect %d %d %d %d)", p.x, p.y, p.z,
                v[0], v[1], v[2], v[3]);
        return Vector3f(0.0f, 0.0f, 0.0f);
    }
    return out;
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& p) { return ScreenToWorldPoint(ViewportToScreenPoint(p)); }

Ray Camera::ScreenPointToRay(const Vector2f& s) {
    int v[4];
    RectfToViewport(getCameraRect(), v);
    Matrix4x4f clipToWorld;
    getClipToWorldMatrix(clipToWorld);
    const Matrix4x4f& cameraToWorld = getCameraToWorldMatrix();
    Vector3f p0, p1;
    if (!CameraUnProject(Vector3f(s.x, s.y, m_zNear), cameraToWorld, clipToWorld, v, p0) ||
        !CameraUnProject(Vector3f(s.x, s.y, m_zNear + 1.0f), cameraToWorld, clipToWorld, v, p1)) {
        if (v[0] > 0 || v[1] > 0 || v[2] > 0 || v[3] > 0) {
            LE_LOGT(LE_LOG_DEBUG, LE_GAME_TAG,
                    "Screen position out of view frustum (screen pos %f, %f) (Camera rect %d %d %d %d)", s.x, s.y,
                    v[0], v[1], v[2], v[3]);
        }
        return Ray(getPosition(), Vector3f(0.0f, 0.0f, 1.0f));
    }
    return Ray(p0, Normalize(p1 - p0));
}

Ray Camera::ViewportPointToRay(const Vector2f& v) {
    const Vector3f s = ViewportToScreenPoint(Vector3f(v.x, v.y, 0.0f));
    return ScreenPointToRay(Vector2f(s.x, s.y));
}

// ---- culling ----

bool Camera::isLayerVisible(uint32_t layer) const {
    return layer < uint32_t(m_cullingMask.size()) && m_cullingMask.test(int(layer));
}

void Camera::refreshPlanes() {
    if (!(m_dirty & PLANES_DIRTY)) return;
    // The view the camera draws with, a script-set one included.
    m_frustum.setViewMatrix(getWorldToCameraMatrix());
    m_frustum.setProjectionMatrix(getProjectionMatrix());
    m_dirty &= ~PLANES_DIRTY;
}

bool Camera::isOutOfFrustum(const AABB& box) {
    refreshPlanes();
    return m_frustum.isOutOfFrustum(box);
}

const Plane& Camera::getFrustumPlane(int which) {
    refreshPlanes();
    return m_frustum.getFrustumPlane(which);
}

// ---- parameter vectors ----

Vector4f Camera::getProjectionParams() const { return Vector4f(1.0f, m_zNear, m_zFar, 1.0f / m_zFar); }

Vector4f Camera::getScreenParams() const {
    RenderTexture* rt = m_renderTexture.get();
    if (!rt) return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    const int w = rt->getWidth();
    const int h = rt->getHeight();
    // An empty target has no pixel size to invert.
    if (w == 0 || h == 0) return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    return Vector4f(float(w), float(h), float(1.0 + 1.0 / double(w)), float(1.0 + 1.0 / double(h)));
}

Vector4f Camera::getZBufferParams() const {
    const float r = m_zFar / m_zNear;
    return Vector4f(1.0f - r, r, (1.0f - r) / m_zFar, r / m_zFar);
}

Vector4f Camera::getOrthoParams() const {
    return Vector4f(2.0f * m_orthoScale * getAspectRatio(), 2.0f * m_orthoScale, 0.0f,
                    m_type == LTGCameraType::ORTHO ? 1.0f : 0.0f);
}

// ---- queue sorters ----

RenderQueueSorter* Camera::getRenderQueueSorter(int queue) {
    auto it = m_sorters.find(queue);
    if (it != m_sorters.end() && it->second) return it->second.get();
    if (!m_defaultSorter) m_defaultSorter = SharePtr<RenderQueueSorter>(new RenderQueueSorter());
    return m_defaultSorter.get();
}

void Camera::addRenderQueueSorter(int queue, RenderQueueSorter* sorter) {
    if (m_sorters.empty()) m_sorters.max_load_factor(1.0f);
    m_sorters[queue] = SharePtr<RenderQueueSorter>(sorter);
}

// ---- fields ----

void Camera::setCameraType(LTGCameraType t) {
    if (t == m_type) return;
    m_type = t;
    m_dirty |= ALL_DIRTY;
}

void Camera::SetNormalizedViewportRect(const Rect& r) {
    m_viewport = r;
    m_dirty |= VIEWPORT_DIRTY;
}

void Camera::setFovy(float v) {
    if (v == m_fovy) return;
    m_fovy = v;
    if (m_type == LTGCameraType::PERSPECTIVE) m_dirty |= VIEWPORT_DIRTY;
}

void Camera::setOrthoScale(float v) {
    if (v == m_orthoScale) return;
    m_orthoScale = v;
    if (m_type == LTGCameraType::ORTHO) m_dirty |= VIEWPORT_DIRTY;
}

void Camera::setZNear(float v) {
    if (v == m_zNear) return;
    m_zNear = v;
    m_dirty |= VIEWPORT_DIRTY;
}

void Camera::setZFar(float v) {
    if (v == m_zFar) return;
    m_zFar = v;
    m_dirty |= VIEWPORT_DIRTY;
}

void Camera::setInputTexture(Texture* t) { m_inputTexture = SharePtr<Texture>(t); }

void Camera::setRenderTexture(RenderTexture* rt) {
    m_renderTexture = SharePtr<RenderTexture>(rt);
    m_dirty |= VIEWPORT_DIRTY;
}

// ---- clearing ----

void Camera::clearTarget(bool isolated) {
    Quorer* q = Quorer::current();
    RendererDevice* device = q ? q->getRendererDevice() : nullptr;
    if (!device) {
        LE_LOGT(LE_LOG_WARNING, LE_GAME_TAG, "Camera::clearTarget without a renderer device");
        return;
    }
    const int type = int(m_clearType);
    const Color& c = m_clearColor;
    RenderTexture* rt = m_renderTexture.get();
    if (!rt || !rt->getFboHandle()) {
        if (!m_inputTexture) device->clearAttachments(c.r, c.g, c.b, c.a, 1.0f, nullptr);
        return;
    }
    const bool began = isolated && type >= 1 && type <= 7 && type != 5;
    if (began) device->beginFrame(nullptr);
    RenderSystem* rs = nullptr;
    if (getEntity() && getEntity()->getScene()) rs = getEntity()->getScene()->getRenderSystem();
    RenderTexture* previous = nullptr;
    if (rs) {
        previous = rs->_getCurrentRT();
        rs->_makeCurrentRT(rt);
    } else {
        // Outside a scene nobody binds the target: clearing whatever happens
        // to be bound would hit someone else's picture.
        device->beginRender(rt->getFboHandle(), nullptr, nullptr);
    }
    Texture* input = m_inputTexture.get();
    const bool hasColorTextures = !rt->getColorTextures().empty();
    switch (type) {
        case 1:
            if (!input || hasColorTextures) device->clearColorAttachment(c.r, c.g, c.b, c.a, nullptr);
            if (input) device->drawImage(input->getHandle(), FlipMode::None, RotateMode::None, LTGFilterMode::LINEAR);
            break;
        case 2:
        case 6:
            device->clearAttachments(m_clearDepth, m_clearStencil, nullptr);
            break;
        case 3:
        case 7:
            if (!input || hasColorTextures)
                device->clearAttachments(c.r, c.g, c.b, c.a, m_clearDepth, m_clearStencil, nullptr);
            if (input) {
                device->clearAttachments(m_clearDepth, m_clearStencil, nullptr);
                device->drawImage(input->getHandle(), FlipMode::None, RotateMode::None, LTGFilterMode::LINEAR);
            }
            break;
        default:
            break;
    }
    if (rs && previous) rs->_makeCurrentRT(previous);
    if (!rs) device->endRender(nullptr);
    if (began) device->endFrame();
}

}  // namespace LustrinEngine
