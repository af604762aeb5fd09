#pragma once
// Result views of bodies, hands, feet, nails and watches: joints, hands with
// their gestures, key points and masks, skeletons, actions, feet with their
// masks, nails and the watch try-on mesh.  Each table lists the properties in
// registration order: (script name, accessor, type, value read from `r`).

#include "algorithm_graph/Algorithm/Action/ActionBuffer.h"
#include "algorithm_graph/Algorithm/Foot/FootBuffer.h"
#include "algorithm_graph/Algorithm/Hand/HandBuffer.h"
#include "algorithm_graph/Algorithm/Joints/JointsBuffer.h"
#include "algorithm_graph/Algorithm/Nail/NailBuffer.h"
#include "algorithm_graph/Algorithm/Skeleton/SkeletonBuffer.h"
#include "algorithm_graph/Algorithm/WatchTryon/WatchTryonBuffer.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGAlgorithmEnums.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGResultView.h"

namespace LustrinEngine {

inline Rect rectOf(const Zask::NormalizedRect& r) { return Rect(r.x, r.y, r.width, r.height); }

#define LTG_JOINT_VIEW(P)                                                                         \
    P("jointNum", jointNum, int, r.jointNum)                                                      \
    P("key_points_xy", key_points_xy, PrimitiveVector<Vector2f>, borrow(r.key_points_xy))         \
    P("key_points_r", key_points_r, PrimitiveVector<float>, borrow(r.key_points_r))               \
    P("key_points_type", key_points_type, PrimitiveVector<unsigned int>, borrow(r.key_points_type))

#define LTG_JOINT_V2_VIEW(P)                                                                      \
    P("number", number, int, r.number)                                                            \
    P("key_points_xy", key_points_xy, PrimitiveVector<Vector2f>, borrow(r.key_points_xy))         \
    P("key_points_detected", key_points_detected, PrimitiveVector<unsigned char>, borrow(r.key_points_detected))

#define LTG_HAND_VIEW(P)                                                                                          \
    P("ID", ID, int, r.ID)                                                                                        \
    P("rect", rect, Rect, ::LustrinEngine::rectOf(r.rect))                                                        \
    P("action", action, Zask::LTGHandAction, r.action)                                                            \
    P("rot_angle", rot_angle, float, r.rot_angle)                                                                 \
    P("score", score, float, r.score)                                                                             \
    P("rot_angle_bothhand", rot_angle_bothhand, float, r.rot_angle_bothhand)                                      \
    P("key_points_xy", key_points_xy, PrimitiveVector<Vector2f>, borrow(r.key_points_xy))                         \
    P("key_points_is_detect", key_points_is_detect, PrimitiveVector<unsigned char>, borrow(r.key_points_is_detect)) \
    P("key_points_extension_xy", key_points_extension_xy, PrimitiveVector<Vector2f>,                              \
      borrow(r.key_points_extension_xy))                                                                          \
    P("key_points_extension_is_detect", key_points_extension_is_detect, PrimitiveVector<unsigned char>,           \
      borrow(r.key_points_extension_is_detect))                                                                   \
    P("key_points_3d", key_points_3d, PrimitiveVector<Vector3f>, borrow(r.key_points_3d))                         \
    P("key_points_3d_is_detect", key_points_3d_is_detect, PrimitiveVector<unsigned char>,                         \
      borrow(r.key_points_3d_is_detect))                                                                          \
    P("scale", scale, float, r.scale)                                                                             \
    P("seq_action", seq_action, unsigned int, r.seq_action)                                                       \
    P("segment_data", segment_data, PrimitiveVector<unsigned char>, borrow(r.segment_data))                       \
    P("segment_width", segment_width, int, r.segment_width)                                                       \
    P("segment_height", segment_height, int, r.segment_height)                                                    \
    P("left_prob", left_prob, float, r.left_prob)                                                                 \
    P("ring_r_trans", ring_r_trans, Matrix4x4f, r.ring_r_trans)                                                   \
    P("ring_rt_trans", ring_rt_trans, Matrix4x4f, r.ring_rt_trans)                                                \
    P("ring_render_mode", render_mode, int, r.render_mode)                                                        \
    P("mask_width", ring_mask_width, int, r.ring_mask_width)                                                      \
    P("mask_height", ring_mask_height, int, r.ring_mask_height)                                                   \
    P("image", Convert2Image, SharePtr<Image>,                                                                    \
      image(r.segment_data, r.segment_width, r.segment_height, 1, LTGPixelFormat::L8Unorm))

#define LTG_HAND_MASK_VIEW(P)                                                     \
    P("mask", handMask, PrimitiveVector<unsigned char>, borrow(r.handMask))       \
    P("mask_width", mask_width, int, r.mask_width)                                \
    P("mask_height", mask_height, int, r.mask_height)                             \
    P("mask_image", Convert2Image, SharePtr<Image>,                               \
      image(r.handMask, r.mask_width, r.mask_height, 1, LTGPixelFormat::L8Unorm))

#define LTG_SKELETON_VIEW(P)                                                                                  \
    P("ID", ID, int, r.ID)                                                                                    \
    P("rect", rect, Rect, ::LustrinEngine::rectOf(r.rect))                                                    \
    P("key_points_xy", key_points_xy, PrimitiveVector<Vector2f>, borrow(r.key_points_xy))                     \
    P("key_points_detected", key_points_detected, PrimitiveVector<unsigned char>, borrow(r.key_points_detected)) \
    P("key_points_score", key_points_score, PrimitiveVector<float>, borrow(r.key_points_score))               \
    P("orientation", orientation, int, r.orientation)

#define LTG_ACTION_DETECT_VIEW(P)                                           \
    P("ID", ID, int, r.ID)                                                  \
    P("index", index, int, r.index)                                         \
    P("staticResult", staticResult, long long, static_cast<long long>(r.staticResult)) \
    P("sequenceResult", sequenceResult, long long, static_cast<long long>(r.sequenceResult))

#define LTG_ACTION_RECOGNITION_VIEW(P)                       \
    P("isValid", isValid, bool, r.isValid)                   \
    P("actionLabel", actionLabel, int, r.actionLabel)        \
    P("actionScore", actionScore, float, r.actionScore)

#define LTG_FOOT_VIEW(P)                                                                                        \
    P("footId", footId, int, r.footId)                                                                          \
    P("box", box, Rect, rectOf(r.box))                                                                          \
    P("left_prob", left_prob, float, r.left_prob)                                                               \
    P("foot_prob", foot_prob, float, r.foot_prob)                                                               \
    P("is_left", is_left, bool, r.is_left)                                                                      \
    P("key_points_xy", key_points_xy, PrimitiveVector<Vector2f>, borrow(r.key_points_xy))                       \
    P("key_points_is_detect", key_points_is_detect, PrimitiveVector<unsigned char>, borrow(r.key_points_is_detect)) \
    P("segment", segment, PrimitiveVector<unsigned char>, borrow(r.segment))                                    \
    P("segment_box", segment_box, Rect, rectOf(r.segment_box))                                                  \
    P("u_model", u_Model, Matrix4x4f, r.u_Model)                                                                \
    P("transMat", transMat, Matrix4x4f, r.transMat)

#define LTG_FOOT_MASK_VIEW(P)                                                                 \
    P("mask", firstFootMask, PrimitiveVector<unsigned char>, borrow(r.firstFootMask))         \
    P("mask2", secondFootMask, PrimitiveVector<unsigned char>, borrow(r.secondFootMask))      \
    P("mask_width", mask_width, int, r.mask_width)                                            \
    P("mask_height", mask_height, int, r.mask_height)                                         \
    P("mask_image", Convert2Image, SharePtr<Image>,                                           \
      image(r.firstFootMask, r.mask_width, r.mask_height, 1, LTGPixelFormat::L8Unorm))        \
    P("mask_image2", Convert2Image2, SharePtr<Image>,                                         \
      image(r.secondFootMask, r.mask_width, r.mask_height, 1, LTGPixelFormat::L8Unorm))

#define LTG_NAIL_VIEW(P)                                                         \
    P("width", width, int, r.width)                                              \
    P("height", height, int, r.height)                                           \
    P("rtNum", nailRtNum, int, r.nailRtNum)                                      \
    P("alpha_data", alpha, PrimitiveVector<unsigned char>, borrow(r.alpha))      \
    P("alpha_image", Convert2Image, SharePtr<Image>, image(r.alpha, r.width, r.height, 1, LTGPixelFormat::L8Unorm))

#define LTG_NAIL_KEY_POINT_VIEW(P)                                  \
    P("nailRect", nailRect, Rect, rectOf(r.nailRect))               \
    P("kpts", kpts, PrimitiveVector<Vector2f>, borrow(r.kpts))      \
    P("cls", cls, unsigned char, r.cls)

#define LTG_WATCH_TRYON_VIEW(P)                                                        \
    P("modelViewMatrix", modelViewMatrix, Matrix4x4f, r.modelViewMatrix)               \
    P("isLeft", isLeft, bool, r.isLeft)                                                \
    P("vertices", vertices, PrimitiveVector<Vector3f>, borrow(r.vertices))             \
    P("triangles", triangles, PrimitiveVector<unsigned short>, borrow(r.triangles))

LTG_DECLARE_RESULT_VIEW(JointInfoInterface, Zask::JointInfo, LTG_JOINT_VIEW)
LTG_DECLARE_RESULT_VIEW(JointV2InfoInterface, Zask::JointV2Info, LTG_JOINT_V2_VIEW)
LTG_DECLARE_RESULT_VIEW(HandInfoInterface, Zask::HandInfo, LTG_HAND_VIEW)
LTG_DECLARE_RESULT_VIEW(HandMaskInfoInterface, Zask::HandMaskInfo, LTG_HAND_MASK_VIEW)
LTG_DECLARE_RESULT_VIEW(SkeletonInfoInterface, Zask::SkeletonInfo, LTG_SKELETON_VIEW)
LTG_DECLARE_RESULT_VIEW(ActionDetectInfoInterface, Zask::ActionDetectInfo, LTG_ACTION_DETECT_VIEW)
LTG_DECLARE_RESULT_VIEW(ActionRecognitionInfoInterface, Zask::ActionRecognitionInfo, LTG_ACTION_RECOGNITION_VIEW)
LTG_DECLARE_RESULT_VIEW(FootInfoInterface, Zask::FootInfo, LTG_FOOT_VIEW)
LTG_DECLARE_RESULT_VIEW(FootMaskInfoInterface, Zask::FootMaskInfo, LTG_FOOT_MASK_VIEW)
LTG_DECLARE_RESULT_VIEW(NailInfoInterface, Zask::NailInfo, LTG_NAIL_VIEW)
LTG_DECLARE_RESULT_VIEW(NailKeyPointInfoInterface, Zask::NailKeyPointInfo, LTG_NAIL_KEY_POINT_VIEW)
LTG_DECLARE_RESULT_VIEW(WatchTryonInfoInterface, Zask::WatchTryonInfo, LTG_WATCH_TRYON_VIEW)

}  // namespace LustrinEngine
