#include "scene_engine/Runtime/Engine/LustrinFramework/UniformBuiltinName.h"

#include <cmath>

#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Math/Vector4f.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Camera.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"

namespace LustrinEngine {

const char* const UniformBuiltinName::kNames[kNameCount] = {
    "u_MVP", "u_MV", "u_View", "u_InvView", "u_Projection", "u_VP", "u_TransposeMV", "u_InvTransposeMV",
    "u_Model", "u_InvModel", "u_TransposeInvModel", "u_WorldSpaceCameraPos", "u_ProjectionParams",
    "u_ScreenParams", "u_ZBufferParams", "u_OrthoParams", "u_CameraProjection", "u_CameraInvProjection",
    "u_CameraFrustumLeftPlane", "u_CameraFrustumRightPlane", "u_CameraFrustumBottomPlane",
    "u_CameraFrustumTopPlane", "u_CameraFrustumNearPlane", "u_CameraFrustumFarPlane", "u_Time", "u_SinTime",
    "u_CosTime", "u_DeltaTime", "u_DirLightNum", "u_DirLightsEnabled", "u_DirLightsDirection",
    "u_DirLightsColor", "u_DirLightsIntensity", "u_DirLight0Matrix", "u_DirLight0ShadowMatrix",
    "u_DirLight0ShadowEnabled", "u_DirLight0ShadowBias", "u_DirLight0ShadowStrength", "u_DirLight0ShadowSoft",
    "u_DirLight0ShadowSoftness", "u_DirLight0ShadowInitStrength", "u_DirLight0ShadowTexture",
    "u_DirLight0ShadowTextureSize", "u_DirLight0ShadowBoundingBoxSize", "u_DirLight0SelfShadowGradient",
    "u_DirLight0ShadowColor", "u_DirLight0CookieMatrix", "u_DirLight0CookieTexture", "u_PointLightNum",
    "u_PointLightsEnabled", "u_PointLightsPosition", "u_PointLightsColor", "u_PointLightsIntensity",
    "u_PointLightsAttenRangeInv", "u_PointLight0CookieMatrix", "u_PointLight0CookieTexture", "u_SpotLightNum",
    "u_SpotLightsEnabled", "u_SpotLightsDirection", "u_SpotLightsPosition", "u_SpotLightsColor",
    "u_SpotLightsIntensity", "u_SpotLightsInnerAngleCos", "u_SpotLightsOuterAngleCos",
    "u_SpotLightsAttenRangeInv", "u_SpotLight0CookieMatrix", "u_SpotLight0CookieTexture", "u_Palatte",
    "u_FBOTexture", "u_CameraRT", "u_CameraDepthTexture", "u_LastCameraDepthTexture", "u_RendererId",
    "u_fPassID", "uAtlasFrame", "_tex", "_MainTex", "_MainTex_ST", "_Atlas_Rotated", "_Atlas_InnerTex_ST",
    "uDeformationStartPoint", "uDeformationEndPoint", "uDeformationActionType", "uDeformationIntensity",
    "uDeformationRadius", "uDeformationRealStep",
};

namespace {

// The builtin id table: the devices index global uniforms by these ids.
const char* const kBuiltinIds[UniformBuiltinName::kBuiltinIdCount] = {
    "u_Model", "u_View", "u_Projection", "u_MV", "u_VP", "u_MVP", "u_TransposeMV", "u_InvTransposeMV",
    "u_InvModel", "u_TransposeInvModel", "u_InvView", "u_Time", "u_SinTime", "u_CosTime", "u_DeltaTime",
    "u_WorldSpaceCameraPos", "u_ProjectionParams", "u_ScreenParams", "u_ZBufferParams", "u_OrthoParams",
    "u_CameraProjection", "u_CameraInvProjection", "u_CameraFrustumLeftPlane", "u_CameraFrustumRightPlane",
    "u_CameraFrustumBottomPlane", "u_CameraFrustumTopPlane", "u_CameraFrustumNearPlane",
    "u_CameraFrustumFarPlane", "u_CameraDepthTexture", "u_LastCameraDepthTexture", "u_DirLightsEnabled",
    "u_DirLightsDirection", "u_DirLightNum", "u_DirLightsColor", "u_DirLightsIntensity", "u_DirLight0Matrix",
    "u_DirLight0ShadowMatrix", "u_DirLight0ShadowEnabled", "u_DirLight0ShadowBias", "u_DirLight0ShadowStrength",
    "u_DirLight0ShadowSoft", "u_DirLight0ShadowSoftness", "u_DirLight0ShadowInitStrength",
    "u_DirLight0ShadowTexture", "u_DirLight0ShadowTextureSize", "u_DirLight0ShadowBoundingBoxSize",
    "u_DirLight0SelfShadowGradient", "u_DirLight0ShadowColor", "u_DirLight0CookieMatrix",
    "u_DirLight0CookieTexture", "u_PointLightsEnabled", "u_PointLightsPosition", "u_PointLightNum",
    "u_PointLightsColor", "u_PointLightsIntensity", "u_PointLightsAttenRangeInv", "u_PointLight0CookieMatrix",
    "u_PointLight0CookieTexture", "u_SpotLightsEnabled", "u_SpotLightsDirection", "u_SpotLightsPosition",
    "u_SpotLightsColor", "u_SpotLightsIntensity", "u_SpotLightsInnerAngleCos", "u_SpotLightsOuterAngleCos",
    "u_SpotLightsAttenRangeInv", "u_SpotLightNum", "u_SpotLight0CookieMatrix", "u_SpotLight0CookieTexture", "",
};

}  // namespace

UniformBuiltinName::UniformBuiltinName() {
    m_names.reserve(kNameCount);
    for (const char* text : kNames) m_names.emplace_back(text);
}

void UniformBuiltinName::init() {
    m_enumNames.assign(std::begin(kBuiltinIds), std::end(kBuiltinIds));
    m_cameraBindings.clear();
    m_sysBindings.clear();
    m_nodeBindings.clear();
    auto bind = [](AutoBindingMap& map, int id) { map[Name(kBuiltinIds[id])] = AutoBinding{id}; };
    for (int id : {1, 4, 10}) bind(m_cameraBindings, id);
    for (int id = 15; id <= 27; ++id) bind(m_cameraBindings, id);
    for (int id = 11; id <= 14; ++id) bind(m_sysBindings, id);
    for (int id : {0, 2, 3, 5, 6, 7, 8, 9}) bind(m_nodeBindings, id);
}

// ---- values the engine fills by itself

namespace {

enum BuiltinId {
    ID_VIEW = 1,
    ID_VP = 4,
    ID_INV_VIEW = 10,
    ID_TIME = 11,
    ID_SIN_TIME = 12,
    ID_COS_TIME = 13,
    ID_DELTA_TIME = 14,
    ID_CAMERA_POS = 15,
    ID_PROJECTION_PARAMS = 16,
    ID_SCREEN_PARAMS = 17,
    ID_ZBUFFER_PARAMS = 18,
    ID_ORTHO_PARAMS = 19,
    ID_CAMERA_PROJECTION = 20,
    ID_CAMERA_INV_PROJECTION = 21,
    ID_FRUSTUM_LEFT = 22,
    ID_FRUSTUM_FAR = 27,
};

// The frustum plane each of the ids 22..27 carries (left, right, bottom, top, near, far).
constexpr int kFrustumPlaneOf[] = {2, 3, 5, 4, 0, 1};

Vector4f planeVector(const Plane& p) { return Vector4f(p.normal.x, p.normal.y, p.normal.z, p.d); }

}  // namespace

Vector4f UniformBuiltinName::timeOf(double t) {
    return Vector4f(float(t / 20.0), float(t), float(t + t), float(t * 3.0));
}

Vector4f UniformBuiltinName::sinTimeOf(double t) {
    return Vector4f(std::sin(float(t * 0.125)), std::sin(float(t * 0.25)), std::sin(float(t * 0.5)),
                    std::sin(float(t)));
}

Vector4f UniformBuiltinName::cosTimeOf(double t) {
    return Vector4f(std::cos(float(t * 0.125)), std::cos(float(t * 0.25)), std::cos(float(t * 0.5)),
                    std::cos(float(t)));
}

Vector4f UniformBuiltinName::deltaTimeOf(double dt) { return Vector4f(float(dt), float(1.0 / dt), 0.0f, 0.0f); }

Vector4f UniformBuiltinName::getTime() {
    Quorer* q = Quorer::current();
    return timeOf(q ? q->getGameTime() : 0.0);
}

Vector4f UniformBuiltinName::getSinTime() {
    Quorer* q = Quorer::current();
    return sinTimeOf(q ? q->getGameTime() : 0.0);
}

Vector4f UniformBuiltinName::getCosTime() {
    Quorer* q = Quorer::current();
    return cosTimeOf(q ? q->getGameTime() : 0.0);
}

Vector4f UniformBuiltinName::getDeltaTime() {
    Quorer* q = Quorer::current();
    return deltaTimeOf(q ? q->getFrameDelta() : 0.0);
}

void UniformBuiltinName::applyCameraAutoBinding(Camera* camera) {
    Quorer* q = Quorer::instance();
    RendererDevice* device = q ? q->getRendererDevice() : nullptr;
    if (!camera || !device) return;
    for (const auto& entry : m_cameraBindings) {
        const int id = entry.second.builtinId;
        switch (id) {
            case ID_VIEW: device->SetMatrix(id, camera->getWorldToCameraMatrix()); break;
            case ID_VP: device->SetMatrix(id, camera->getWorldToClipMatrix()); break;
            case ID_INV_VIEW: device->SetMatrix(id, camera->getCameraToWorldMatrix()); break;
            case ID_CAMERA_POS: {
                const Vector3f p = camera->getPosition();
                const float values[3] = {p.x, p.y, p.z};
                device->SetProperty(id, values, 1, 3, 1);
                break;
            }
            case ID_PROJECTION_PARAMS: device->SetVector(id, camera->getProjectionParams()); break;
            case ID_SCREEN_PARAMS: device->SetVector(id, camera->getScreenParams()); break;
            case ID_ZBUFFER_PARAMS: device->SetVector(id, camera->getZBufferParams()); break;
            case ID_ORTHO_PARAMS: device->SetVector(id, camera->getOrthoParams()); break;
            case ID_CAMERA_PROJECTION: device->SetMatrix(id, camera->getProjectionMatrix()); break;
            case ID_CAMERA_INV_PROJECTION: {
                Matrix4x4f inverse = camera->getProjectionMatrix();
                inverse.Invert_Full();
                device->SetMatrix(id, inverse);
                break;
            }
            default:
                if (id >= ID_FRUSTUM_LEFT && id <= ID_FRUSTUM_FAR)
                    device->SetVector(id, planeVector(camera->getFrustumPlane(kFrustumPlaneOf[id - ID_FRUSTUM_LEFT])));
                break;
        }
    }
}

void UniformBuiltinName::applySysAutoBinding(RendererDevice* device) {
    if (!device) return;
    Quorer* q = Quorer::current();
    const double t = q ? q->getGameTime() : 0.0;
    const double dt = q ? q->getFrameDelta() : 0.0;
    for (const auto& entry : m_sysBindings) {
        const int id = entry.second.builtinId;
        switch (id) {
            case ID_TIME: device->SetVector(id, timeOf(t)); break;
            case ID_SIN_TIME: device->SetVector(id, sinTimeOf(t)); break;
            case ID_COS_TIME: device->SetVector(id, cosTimeOf(t)); break;
            case ID_DELTA_TIME: device->SetVector(id, deltaTimeOf(dt)); break;
            default: break;
        }
    }
}

}  // namespace LustrinEngine
