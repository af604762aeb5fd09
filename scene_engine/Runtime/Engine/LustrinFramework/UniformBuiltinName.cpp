#include "scene_engine/Runtime/Engine/LustrinFramework/UniformBuiltinName.h"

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

}  // namespace LustrinEngine
