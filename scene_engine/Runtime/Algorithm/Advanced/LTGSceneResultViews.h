#pragma once
// Result views of 3D fitting, recognition, SLAM and tracking: fitted face
// and head meshes, avatar driving, object detection, scene recognition, the
// SLAM result with its circle and touch, bling points, mugs, image-tracking
// AR and the after-effect scores.  Each table lists the properties in
// registration order: (script name, accessor, type, value read from `r`).

#include "algorithm_graph/Algorithm/ARScan/ARScanBuffer.h"
#include "algorithm_graph/Algorithm/AfterEffect/AfterEffectBuffer.h"
#include "algorithm_graph/Algorithm/AvatarDrive/AvatarDriveBuffer.h"
#include "algorithm_graph/Algorithm/Bling/BlingBuffer.h"
#include "algorithm_graph/Algorithm/FaceFitting/FaceFittingBuffer.h"
#include "algorithm_graph/Algorithm/HeadFitting/HeadFittingBuffer.h"
#include "algorithm_graph/Algorithm/MemojiMatch/MemojiMatchBuffer.h"
#include "algorithm_graph/Algorithm/Mug/MugBuffer.h"
#include "algorithm_graph/Algorithm/ObjectDetect/ObjectDetectBuffer.h"
#include "algorithm_graph/Algorithm/SceneRecognition/SceneRecogV3Buffer.h"
#include "algorithm_graph/Algorithm/SceneRecognition/SceneRecognitionBuffer.h"
#include "algorithm_graph/Algorithm/Tarsel/TasrelBuffer.h"
#include "algorithm_graph/Algorithm/TarnSlam/SlamBuffer.h"
#include "algorithm_graph/Algorithm/TrackingAr/TrackingArBuffer.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGResultView.h"
#include "scene_engine/Runtime/Algorithm/Engine/SlamToolkit.h"

namespace LustrinEngine {

inline Vector3f vector3Of(const float (&v)[3]) { return Vector3f(v[0], v[1], v[2]); }
inline Vector4f vector4Of(const float (&v)[4]) { return Vector4f(v[0], v[1], v[2], v[3]); }
inline Matrix4x4f matrix4Of(const float (&m)[16]) {
    Matrix4x4f out;
    for (int i = 0; i < 16; ++i) out.m_Data[i] = m[i];
    return out;
}
inline Matrix3x3f matrix3Of(const float (&m)[9]) {
    Matrix3x3f out;
    for (int i = 0; i < 9; ++i) out.m_Data[i] = m[i];
    return out;
}
// The plane image is null, not empty, when it has no pixels.
inline SharePtr<Image> nullWhenEmpty(SharePtr<Image> image) {
    return image.get() && image->getWidth() > 0 ? image : SharePtr<Image>();
}

#define LTG_FACE_MESH_CONFIG_VIEW(P)                                 \
    P("uvs", uvs, PrimitiveVector<Vector2f>, borrow(r.uvs))          \
    P("flist", flist, PrimitiveVector<unsigned short>, borrow(r.flist))

#define LTG_FACE_MESH_INFO_VIEW(P)                                               \
    P("ID", ID, int, r.ID)                                                       \
    P("param", param, PrimitiveVector<float>, borrow(r.param))                   \
    P("vertexes", vertexes, PrimitiveVector<Vector3f>, borrow(r.vertexes))       \
    P("landmarks", landmarks, PrimitiveVector<Vector3f>, borrow(r.landmarks))    \
    P("normals", normals, PrimitiveVector<Vector3f>, borrow(r.normals))          \
    P("mvp", mvp, Matrix4x4f, r.mvp)                                             \
    P("modelMatrix", modelMatrix, Matrix4x4f, r.modelMatrix)                     \
    P("rvec", rvec, Vector3f, vector3Of(r.rvec))                                 \
    P("tvec", tvec, Vector3f, vector3Of(r.tvec))                                 \
    P("scale", scale, float, r.scale)                                            \
    P("tangents", tangents, PrimitiveVector<Vector3f>, borrow(r.tangents))       \
    P("bitangents", bitangents, PrimitiveVector<Vector3f>, borrow(r.bitangents))

#define LTG_HEAD_FITTING_VIEW(P)                                                     \
    P("valid", valid, bool, r.valid)                                                 \
    P("ID", ID, int, r.ID)                                                           \
    P("vertexes", vertexes, PrimitiveVector<Vector3f>, borrow(r.vertexes))           \
    P("normals", normals, PrimitiveVector<Vector3f>, borrow(r.normals))              \
    P("tangents", tangents, PrimitiveVector<Vector3f>, borrow(r.tangents))           \
    P("bitangents", bitangents, PrimitiveVector<Vector3f>, borrow(r.bitangents))     \
    P("uv", uv, PrimitiveVector<Vector2f>, borrow(r.uv))                             \
    P("triangle", triangle, PrimitiveVector<unsigned short>, borrow(r.triangle))     \
    P("mvp", mvp, Matrix4x4f, r.mvp)                                                 \
    P("modelMatrix", modelMatrix, Matrix4x4f, r.modelMatrix)                         \
    P("viewMatrix", viewMatrix, Matrix4x4f, r.viewMatrix)                            \
    P("projectMatrix", projectMatrix, Matrix4x4f, r.projectMatrix)                   \
    P("landmarks2D", landmarks2D, PrimitiveVector<Vector2f>, borrow(r.landmarks2D))  \
    P("project2D", project2D, PrimitiveVector<Vector2f>, borrow(r.project2D))

#define LTG_AVATAR_DRIVE_VIEW(P)                                                     \
    P("alpha", alpha, PrimitiveVector<float>, converted<float>(r.alpha))             \
    P("beta", beta, PrimitiveVector<float>, converted<float>(r.beta))                \
    P("landmarks", landmarks, PrimitiveVector<Vector2f>, borrow(r.landmarks))        \
    P("rot", rot, Vector3f, vector3Of(r.rot))                                        \
    P("mvp", mvp, Matrix4x4f, matrix4Of(r.mvp))                                      \
    P("mv", mv, Matrix4x4f, matrix4Of(r.mv))                                         \
    P("affine_mat", affine_mat, Matrix3x3f, matrix3Of(r.affine_mat))                 \
    P("succ", succ, int, r.succ)                                                     \
    P("ID", ID, int, r.ID)                                                           \
    P("action", action, unsigned int, static_cast<unsigned int>(r.action))           \
    P("width", width, int, r.width)                                                  \
    P("height", height, int, r.height)

#define LTG_OBJECT_DETECT_VIEW(P)            \
    P("rect", rect, Rect, rectOf(r.rect))    \
    P("score", score, float, r.score)        \
    P("Id", Id, int, r.Id)

#define LTG_SCENE_RECOG_VIEW(P)          \
    P("prob", prob, float, r.prob)       \
    P("satisfied", satisfied, bool, r.satisfied)

#define LTG_SCENE_RECOG_V3_VIEW(P)                       \
    P("id", id, int, r.id)                               \
    P("confidence", confidence, float, r.confidence)     \
    P("thres", thres, float, r.thres)                    \
    P("satisfied", satisfied, bool, r.satisfied)         \
    P("name", name, std::string, r.name)

#define LTG_SLAM_TOUCH_VIEW(P)                                           \
    P("worldTransform", worldTransform, Matrix4x4f, r.worldTransform)    \
    P("touchDirty", touchDirty, bool, r.touchDirty)                      \
    P("touchX", touchX, float, r.touchX)                                 \
    P("touchY", touchY, float, r.touchY)

#define LTG_NO_PROPERTIES(P)

#define LTG_SLAM_CIRCLE_VIEW(P)                              \
    P("hasEllipse", hasEllipse, bool, r.hasEllipse)          \
    P("ID", ID, int, r.ID)                                   \
    P("radius", radius, float, r.radius)                     \
    P("position", position, Vector3f, vector3Of(r.position)) \
    P("normal", normal, Vector3f, vector3Of(r.normal))

#define LTG_SLAM_RESULT_VIEW(P)                                                          \
    P("view", view, Matrix4x4f, r.view)                                                  \
    P("projection", projection, Matrix4x4f, r.projection)                                \
    P("colorCorrection", colorCorrection, Vector4f, vector4Of(r.colorCorrection))        \
    P("enable", enable, bool, r.enable)                                                  \
    P("trackStatus", trackStatus, int, r.trackStatus)                                    \
    P("planeDetected", planeDetected, int, r.planeDetected)                              \
    P("trackingStateReason", trackingStateReason, int, r.trackingStateReason)            \
    P("planeUpdate", planeUpdate, bool, r.planeUpdate)                                   \
    P("sizeOfFeaturePoints", sizeOfFeaturePoints, int, r.sizeOfFeaturePoints)            \
    P("featurePoints", featurePoints, PrimitiveVector<float>, borrow(r.featurePoints))   \
    P("withDepth", withDepth, bool, r.withDepth)                                         \
    P("depths", depths, PrimitiveVector<float>, borrow(r.depths))                        \
    P("planeTransform", planeTransform, Matrix4x4f, r.planeTransform)

#define LTG_BLING_VIEW(P) P("points", points, PrimitiveVector<Vector3f>, borrow(r.points))

#define LTG_MUG_VIEW(P)                                              \
    P("ID", ID, int, r.ID)                                           \
    P("mug_region", mug_region, Rect, rectOf(r.mug_region))          \
    P("prob", prob, float, r.prob)                                   \
    P("points", points, PrimitiveVector<Vector2f>, borrow(r.points))

#define LTG_TRACKING_AR_VIEW(P)                                              \
    P("pose", pose, Matrix4x4f, r.pose)                                      \
    P("projection", projection, Matrix4x4f, r.projection)                    \
    P("status", status, int, r.status)                                       \
    P("objectId", objectId, int, r.objectId)                                 \
    P("accuracy", accuracy, int, r.accuracy)                                 \
    P("isMirrored", isMirrored, bool, r.isMirrored)                          \
    P("planeImgWidth", planeImgWidth, int, r.planeImgWidth)                  \
    P("planeImgHeight", planeImgHeight, int, r.planeImgHeight)               \
    P("planeImg", Convert2Image, SharePtr<Image>,                            \
      r.planeImgWidth == 0 || r.planeImgHeight == 0 || r.planeImg.empty()    \
          ? SharePtr<Image>()                                                \
          : nullWhenEmpty(image(r.planeImg, r.planeImgWidth, r.planeImgHeight, 3, LTGPixelFormat::RGB8Unorm)))

#define LTG_AFTER_EFFECT_VIEW(P)                                         \
    P("time", time, int, r.time)                                         \
    P("score", score, float, r.score)                                    \
    P("face_score", face_score, float, r.face_score)                     \
    P("quality_score", quality_score, float, r.quality_score)            \
    P("sharepness_score", sharepness_score, float, r.sharepness_score)   \
    P("meaningless_score", meaningless_score, float, r.meaningless_score) \
    P("portrait_score", portrait_score, float, r.portrait_score)

// The message view stands on the memoji-match buffer, whose message the
// landed node keeps by value.
#define LTG_MEMOJI_MESSAGE_VIEW(P)                                                     \
    P("status", status, int, static_cast<int>(r.message.flags))                        \
    P("percent", percent, float, r.message.percentage)                                 \
    P("gender", gender, std::string, r.message.gender)                                 \
    P("faceshape", faceshape, std::string, r.message.faceshape)                        \
    P("nose", nose, std::string, r.message.nose)                                       \
    P("bang", bang, std::string, r.message.bang)                                       \
    P("skinColor", skinColor, std::string, r.message.skinColor)                        \
    P("hair", hair, std::string, r.message.hair)                                       \
    P("brow", brow, std::string, r.message.brow)                                       \
    P("eye", eye, std::string, r.message.eye)                                          \
    P("mouth", mouth, std::string, r.message.mouth)                                    \
    P("glasses", glasses, std::string, r.message.glasses)                              \
    P("beard", beard, std::string, r.message.beard)                                    \
    P("hairColor", hairColor, Vector3f, vector3Of(r.message.hairColor))                \
    P("mouthColor", mouthColor, Vector3f, vector3Of(r.message.mouthColor))

LTG_DECLARE_RESULT_VIEW(MemojiMatchResourceInfoInterface, Zask::MemojiResourceInfo, LTG_NO_PROPERTIES)
LTG_DECLARE_RESULT_VIEW(MemojiMatchEmbeddingInfoInterface, Zask::MemojiEmbeddingInfo, LTG_NO_PROPERTIES)
LTG_DECLARE_RESULT_VIEW(MemojiMatchMessageInterface, Zask::MemojiMatchBuffer, LTG_MEMOJI_MESSAGE_VIEW)
#define LTG_ARSCAN_VIEW(P)                                                          \
    P("status", status, int, r.status)                                              \
    P("scannable_name", scannable_name, std::string, r.scannable_name)              \
    P("target_area", target_area, PrimitiveVector<float>, borrow(r.target_area))

#define LTG_TARSEL_VIEW(P)                                           \
    P("type", type, int, r.type)                                     \
    P("text", text, std::string, r.text)                             \
    P("points", points, PrimitiveVector<Vector2f>, borrow(r.points))

LTG_DECLARE_RESULT_VIEW(ARScanInfoInterface, Zask::ARScanInfo, LTG_ARSCAN_VIEW)
LTG_DECLARE_RESULT_VIEW(TarselInfoInterface, Zask::TasrelInfo, LTG_TARSEL_VIEW)
LTG_DECLARE_RESULT_VIEW(FaceMeshConfigInterface, Zask::FaceMeshConfig, LTG_FACE_MESH_CONFIG_VIEW)
LTG_DECLARE_RESULT_VIEW(FaceMeshInfoInterface, Zask::FaceMeshInfo, LTG_FACE_MESH_INFO_VIEW)
LTG_DECLARE_RESULT_VIEW(HeadFittingInfoInterface, Zask::HeadFittingInfo, LTG_HEAD_FITTING_VIEW)
LTG_DECLARE_RESULT_VIEW(AvatarDriveInfoInterface, Zask::AvatarDriveInfo, LTG_AVATAR_DRIVE_VIEW)
LTG_DECLARE_RESULT_VIEW(ObjectDetectInfoInterface, Zask::ObjectDetectInfo, LTG_OBJECT_DETECT_VIEW)
LTG_DECLARE_RESULT_VIEW(SceneRecogInfoInterface, Zask::SceneRecogInfo, LTG_SCENE_RECOG_VIEW)
LTG_DECLARE_RESULT_VIEW(SceneRecogV3InfoInterface, Zask::SceneRecogV3Info, LTG_SCENE_RECOG_V3_VIEW)
LTG_DECLARE_RESULT_VIEW(SlamTouchInfoInterface, Zask::SlamTouchInfo, LTG_SLAM_TOUCH_VIEW)
LTG_DECLARE_RESULT_VIEW(SlamHitResultInterface, Zask::SlamHitResult, LTG_NO_PROPERTIES)
LTG_DECLARE_RESULT_VIEW(SlamCircleInterface, Zask::SlamCircle, LTG_SLAM_CIRCLE_VIEW)
LTG_DECLARE_RESULT_VIEW(SlamResultInterface, Zask::SlamResult, LTG_SLAM_RESULT_VIEW)
LTG_DECLARE_RESULT_VIEW(BlingResultInterface, Zask::BlingResult, LTG_BLING_VIEW)
LTG_DECLARE_RESULT_VIEW(MugResultInterface, Zask::MugResult, LTG_MUG_VIEW)
LTG_DECLARE_RESULT_VIEW(TrackingArInfoInterface, Zask::TrackingArInfo, LTG_TRACKING_AR_VIEW)
LTG_DECLARE_RESULT_VIEW(AfterEffectInfoInterface, Zask::LEScoreInfo, LTG_AFTER_EFFECT_VIEW)

}  // namespace LustrinEngine
