#pragma once
// Result views of the face family: detected faces with their landmarks,
// masks and occlusion, attributes, pet and cat faces, face-part beauty, newer
// landmark sets, gaze, teeth and the two GAN images.  Each table lists the
// properties in registration order: (script name, accessor, type, value read
// from the record `r`).

#include "algorithm_graph/Algorithm/CatFace/CatFaceBuffer.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceAttr/FaceAttributeBuffer.h"
#include "algorithm_graph/Algorithm/FaceGan/FaceGanBuffer.h"
#include "algorithm_graph/Algorithm/FaceNewLandmark/FaceNewLandmarkBuffer.h"
#include "algorithm_graph/Algorithm/FacePartBeauty/FacePartBeautyBuffer.h"
#include "algorithm_graph/Algorithm/FacePetDetect/FacePetDetectBuffer.h"
#include "algorithm_graph/Algorithm/GazeEstimation/GazeEstimationBuffer.h"
#include "algorithm_graph/Algorithm/LaughGan/LaughGanBuffer.h"
#include "algorithm_graph/Algorithm/Teeth/TeethBuffer.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGAlgorithmEnums.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGResultView.h"

namespace LustrinEngine {

#define LTG_FACE106_VIEW(P)                                                             \
    P("rect", rect, Rect, rectOf(r.rect))                                               \
    P("score", score, float, r.score)                                                   \
    P("points_array", points_array, PrimitiveVector<Vector2f>, borrow(r.points_array))  \
    P("visibility_array", visibility_array, PrimitiveVector<float>, borrow(r.visibility_array)) \
    P("yaw", yaw, float, r.yaw)                                                         \
    P("pitch", pitch, float, r.pitch)                                                   \
    P("roll", roll, float, r.roll)                                                      \
    P("eye_dist", eye_dist, float, r.eye_dist)                                          \
    P("ID", ID, int, r.ID)                                                              \
    P("tracking_cnt", tracking_cnt, unsigned int, static_cast<unsigned int>(r.tracking_cnt))

#define LTG_FACE_EXTRA_VIEW(P)                                                              \
    P("eye_count", eye_count, int, r.eye_count)                                             \
    P("eyebrow_count", eyebrow_count, int, r.eyebrow_count)                                 \
    P("lips_count", lips_count, int, r.lips_count)                                          \
    P("iris_count", iris_count, int, r.iris_count)                                          \
    P("eye_left", eye_left, PrimitiveVector<Vector2f>, borrow(r.eye_left))                  \
    P("eye_right", eye_right, PrimitiveVector<Vector2f>, borrow(r.eye_right))               \
    P("eyebrow_left", eyebrow_left, PrimitiveVector<Vector2f>, borrow(r.eyebrow_left))       \
    P("eyebrow_right", eyebrow_right, PrimitiveVector<Vector2f>, borrow(r.eyebrow_right))   \
    P("lips", lips, PrimitiveVector<Vector2f>, borrow(r.lips))                              \
    P("left_iris", left_iris, PrimitiveVector<Vector2f>, borrow(r.left_iris))               \
    P("right_iris", right_iris, PrimitiveVector<Vector2f>, borrow(r.right_iris))

#define LTG_FACE_MASK_VIEW(P)                                                                    \
    P("face_mask_size", face_mask_size, int, r.face_mask_size)                                   \
    P("face_mask", face_mask, PrimitiveVector<unsigned char>, borrow(r.face_mask))               \
    P("warp_mat", warp_mat, PrimitiveVector<float>, converted<float>(r.warp_mat))                \
    P("ID", id, int, r.ID)                                                                       \
    P("image", Convert2Image, SharePtr<Image>,                                                   \
      image(r.face_mask, r.face_mask_size, r.face_mask_size, 1, LTGPixelFormat::L8Unorm))

#define LTG_FACE_OCCLUSION_VIEW(P)   \
    P("prob", prob, float, r.prob)   \
    P("id", id, int, r.id)

#define LTG_FACE_ATTRIBUTE_VIEW(P)                                                  \
    P("age", age, float, r.age)                                                     \
    P("attractive", attractive, float, r.attractive)                                \
    P("happyScore", happy_score, float, r.happyScore)                               \
    P("exp_probs", exp_probs, PrimitiveVector<float>, borrow(r.exp_probs))          \
    P("boyProb", boy_prob, float, r.boyProb)                                        \
    P("gender", gender, Zask::LTGFaceAttrGender, static_cast<Zask::LTGFaceAttrGender>(r.gender)) \
    P("exp_type", exp_type, Zask::LTGFaceAttrExpression, static_cast<Zask::LTGFaceAttrExpression>(r.exp_type))

#define LTG_FACE_PET_VIEW(P)                                                                   \
    P("face_pet_type", face_pet_type, Zask::LTGFacePetType, static_cast<Zask::LTGFacePetType>(r.face_pet_type)) \
    P("rect", rect, Rect, rectOf(r.rect))                                                      \
    P("score", score, float, r.score)                                                          \
    P("points_array", points_array, PrimitiveVector<Vector2f>, borrow(r.points_array))         \
    P("yaw", yaw, float, r.yaw)                                                                \
    P("pitch", pitch, float, r.pitch)                                                          \
    P("roll", roll, float, r.roll)                                                             \
    P("Id", Id, int, r.Id)                                                                     \
    P("action", action, unsigned int, static_cast<unsigned int>(r.action))

#define LTG_FACE_NEW_LANDMARK_VIEW(P)                               \
    P("faceID", faceID, int, r.faceID)                              \
    P("points", points, PrimitiveVector<Vector2f>, borrow(r.points))

#define LTG_GAZE_VIEW(P)                                                                      \
    P("face_id", face_id, unsigned int, static_cast<unsigned int>(r.face_id))                 \
    P("valid", valid, bool, r.valid)                                                          \
    P("head_r", head_r, PrimitiveVector<float>, converted<float>(r.head_r))                   \
    P("head_t", head_t, PrimitiveVector<float>, converted<float>(r.head_t))                   \
    P("leye_pos", leye_pos, PrimitiveVector<float>, converted<float>(r.leye_pos))             \
    P("reye_pos", reye_pos, PrimitiveVector<float>, converted<float>(r.reye_pos))             \
    P("leye_gaze", leye_gaze, PrimitiveVector<float>, converted<float>(r.leye_gaze))          \
    P("reye_gaze", reye_gaze, PrimitiveVector<float>, converted<float>(r.reye_gaze))          \
    P("mid_gaze", mid_gaze, PrimitiveVector<float>, converted<float>(r.mid_gaze))             \
    P("leye_pos2d", leye_pos2d, PrimitiveVector<float>, converted<float>(r.leye_pos2d))       \
    P("reye_pos2d", reye_pos2d, PrimitiveVector<float>, converted<float>(r.reye_pos2d))       \
    P("leye_gaze2d", leye_gaze2d, PrimitiveVector<float>, converted<float>(r.leye_gaze2d))    \
    P("reye_gaze2d", reye_gaze2d, PrimitiveVector<float>, converted<float>(r.reye_gaze2d))

#define LTG_TEETH_VIEW(P)                                                  \
    P("face_id", faceId, int, r.faceId)                                    \
    P("teeth_pts", teethPts, PrimitiveVector<Vector2f>, points(r.points))  \
    P("face_count", faceCount, int, r.faceCount)                           \
    P("image_width", imageWidth, int, r.imageWidth)                        \
    P("image_height", imageHeight, int, r.imageHeight)

#define LTG_FACE_GAN_VIEW(P)                                                                          \
    P("faceID", faceID, int, r.faceID)                                                                \
    P("doubleRate", doubleRate, float, r.doubleRate)                                                  \
    P("plumpRate", plumpRate, float, r.plumpRate)                                                     \
    P("objectType", objectType, Zask::LTGFaceGanObjectType, static_cast<Zask::LTGFaceGanObjectType>(r.objectType)) \
    P("outWidth", outWidth, int, r.outWidth)                                                          \
    P("outHeight", outHeight, int, r.outHeight)                                                       \
    P("outChannel", outChannel, int, r.outChannel)                                                    \
    P("affine", affineMatrix, Matrix4x4f, r.affineMatrix)                                             \
    P("rect", rect, Rect, Rect(r.x, r.y, r.width, r.height))                                          \
    P("image_width", image_width, int, r.imageWidth)                                                  \
    P("image_height", image_height, int, r.imageHeight)                                               \
    P("data", Convert2Image, SharePtr<Image>, image(r.data, r.outWidth, r.outHeight, 3, LTGPixelFormat::RGB8Unorm))

#define LTG_LAUGH_GAN_VIEW(P)                                                                     \
    P("faceID", faceID, int, r.faceId)                                                            \
    P("affine", affine_matrix, Matrix4x4f, r.affineMatrix)                                        \
    P("width", width, int, r.width)                                                               \
    P("height", height, int, r.height)                                                            \
    P("image_width", image_width, int, r.imageWidth)                                              \
    P("image_height", image_height, int, r.imageHeight)                                           \
    P("image_data", image_data, PrimitiveVector<unsigned char>, borrow(r.image))                  \
    P("image", Convert2Image, SharePtr<Image>, image(r.image, r.width, r.height, 3, LTGPixelFormat::RGB8Unorm))

#define LTG_FACE_PART_BEAUTY_CONFIG_VIEW(P)         \
    P("faceNum", faceNum, int, r.faceNum)           \
    P("faceNum0", faceNum0, int, r.faceNum0)        \
    P("faceNum1", faceNum1, int, r.faceNum1)        \
    P("distance", distance, float, r.distance)      \
    P("faceChange", faceChange, int, r.faceChange)  \
    P("together", together, int, r.together)

#define LTG_CAT_FACE_VIEW(P)                                                            \
    P("rect", rect, Rect, rectOf(r.rect))                                               \
    P("score", score, float, r.score)                                                   \
    P("points_array", points_array, PrimitiveVector<Vector2f>, borrow(r.points_array))  \
    P("yaw", yaw, float, r.yaw)                                                         \
    P("pitch", pitch, float, r.pitch)                                                   \
    P("roll", roll, float, r.roll)                                                      \
    P("ID", ID, int, r.ID)                                                              \
    P("action", action, unsigned int, r.action)

LTG_DECLARE_RESULT_VIEW(CatFaceInterface, Zask::CatFace, LTG_CAT_FACE_VIEW)
LTG_DECLARE_RESULT_VIEW(Face106Interface, Zask::Face106, LTG_FACE106_VIEW,
                        bool hasAction(unsigned int action) const;)
LTG_DECLARE_RESULT_VIEW(FaceExtraInterface, Zask::FaceExtra, LTG_FACE_EXTRA_VIEW)
LTG_DECLARE_RESULT_VIEW(FaceMouthMaskInterface, Zask::FaceMouthMask, LTG_FACE_MASK_VIEW)
LTG_DECLARE_RESULT_VIEW(FaceTeethMaskInterface, Zask::FaceTeethMask, LTG_FACE_MASK_VIEW)
LTG_DECLARE_RESULT_VIEW(FaceFaceMaskInterface, Zask::FaceFaceMask, LTG_FACE_MASK_VIEW)
LTG_DECLARE_RESULT_VIEW(FaceOcclusionInterface, Zask::FaceOcclusion, LTG_FACE_OCCLUSION_VIEW)
LTG_DECLARE_RESULT_VIEW(FaceAttributeInterface, Zask::FaceAttribute, LTG_FACE_ATTRIBUTE_VIEW)
LTG_DECLARE_RESULT_VIEW(FacePetInfoInterface, Zask::FacePetInfo, LTG_FACE_PET_VIEW)
LTG_DECLARE_RESULT_VIEW(FaceNewLandmarkInfoInterface, Zask::FaceNewLandmarkInfo, LTG_FACE_NEW_LANDMARK_VIEW)
LTG_DECLARE_RESULT_VIEW(GazeEstimationInfoInterface, Zask::GazeEstimationInfo, LTG_GAZE_VIEW)
LTG_DECLARE_RESULT_VIEW(TeethInfoInterface, Zask::TeethInfo, LTG_TEETH_VIEW)
LTG_DECLARE_RESULT_VIEW(FaceGanInfoInterface, Zask::FaceGanInfo, LTG_FACE_GAN_VIEW)
LTG_DECLARE_RESULT_VIEW(LaughGanInfoInterface, Zask::LaughGanInfo, LTG_LAUGH_GAN_VIEW)
// The landed configuration record carries the pass's faces too.
LTG_DECLARE_RESULT_VIEW(FacePartBeautyConfigInterface, Zask::FacePartBeautyInfo, LTG_FACE_PART_BEAUTY_CONFIG_VIEW)

// One face of the face-part-beauty result.  The landed record keeps the
// faces inside the pass's configuration record, so the view holds that record
// and the face's position; the scores are whole numbers for scripts.
class FacePartBeautyInfoInterface : public LTGResultView<Zask::FacePartBeautyInfo> {
    LTG_DECLARE_RTTI(FacePartBeautyInfoInterface)
public:
    FacePartBeautyInfoInterface() = default;
    void setFace(Zask::FacePartBeautyInfo* info, size_t index) {
        setRecord(info);
        m_index = index;
    }
    int beautyId() const {
        const Zask::FacePartBeautyFace* f = face();
        return f ? f->beauty_id : 0;
    }
    PrimitiveVector<int> beautyScore() const {
        const Zask::FacePartBeautyFace* f = face();
        return f ? converted<int>(f->beauty_score) : PrimitiveVector<int>();
    }
    PrimitiveVector<float> features() const {
        const Zask::FacePartBeautyFace* f = face();
        return f ? borrow(f->features) : PrimitiveVector<float>();
    }

protected:
    ~FacePartBeautyInfoInterface() override = default;

private:
    const Zask::FacePartBeautyFace* face() const {
        const Zask::FacePartBeautyInfo* info = record();
        return info && m_index < info->faces.size() ? &info->faces[m_index] : nullptr;
    }
    size_t m_index = 0;
};

}  // namespace LustrinEngine
