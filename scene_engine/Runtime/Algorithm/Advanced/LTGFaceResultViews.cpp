#include "scene_engine/Runtime/Algorithm/Advanced/LTGFaceResultViews.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"

namespace LustrinEngine {

bool Face106Interface::hasAction(unsigned int action) const {
    const Zask::Face106* face = record();
    return face && action != 0 && (face->action & action) == action;
}

LTG_IMPLEMENT_RESULT_VIEW(Face106Interface, LTG_FACE106_VIEW,
                          Method::bind(Method::sig("hasAction", "action"), &Face106Interface::hasAction);)
LTG_IMPLEMENT_RESULT_VIEW(FaceExtraInterface, LTG_FACE_EXTRA_VIEW)
LTG_IMPLEMENT_RESULT_VIEW(CatFaceInterface, LTG_CAT_FACE_VIEW)
LTG_IMPLEMENT_RESULT_VIEW(FaceMouthMaskInterface, LTG_FACE_MASK_VIEW)
LTG_IMPLEMENT_RESULT_VIEW(FaceTeethMaskInterface, LTG_FACE_MASK_VIEW)
LTG_IMPLEMENT_RESULT_VIEW(FaceFaceMaskInterface, LTG_FACE_MASK_VIEW)
LTG_IMPLEMENT_RESULT_VIEW(FaceOcclusionInterface, LTG_FACE_OCCLUSION_VIEW)
LTG_IMPLEMENT_RESULT_VIEW(FaceAttributeInterface, LTG_FACE_ATTRIBUTE_VIEW)
LTG_IMPLEMENT_RESULT_VIEW(FacePetInfoInterface, LTG_FACE_PET_VIEW)
LTG_IMPLEMENT_RESULT_VIEW(FaceNewLandmarkInfoInterface, LTG_FACE_NEW_LANDMARK_VIEW)
LTG_IMPLEMENT_RESULT_VIEW(GazeEstimationInfoInterface, LTG_GAZE_VIEW)
LTG_IMPLEMENT_RESULT_VIEW(TeethInfoInterface, LTG_TEETH_VIEW)
LTG_IMPLEMENT_RESULT_VIEW(FaceGanInfoInterface, LTG_FACE_GAN_VIEW)
LTG_IMPLEMENT_RESULT_VIEW(LaughGanInfoInterface, LTG_LAUGH_GAN_VIEW)
LTG_IMPLEMENT_RESULT_VIEW(FacePartBeautyConfigInterface, LTG_FACE_PART_BEAUTY_CONFIG_VIEW)

#define LTG_FACE_PART_BEAUTY_INFO_VIEW(P)                      \
    P("beauty_id", beautyId, int, 0)                           \
    P("beauty_score", beautyScore, PrimitiveVector<int>, 0)    \
    P("features", features, PrimitiveVector<float>, 0)
LTG_IMPLEMENT_RESULT_VIEW(FacePartBeautyInfoInterface, LTG_FACE_PART_BEAUTY_INFO_VIEW)

SharePtr<Image> wrapResultImage(const std::vector<uint8_t>& bytes, int64_t width, int64_t height,
                                int bytesPerPixel, LTGPixelFormat format, RefBase* owner) {
    SharePtr<Image> image(new Image());
    // Only bytes that cover the whole image are wrapped: the image's readers
    // trust its size.
    const bool fits = width >= 0 && height >= 0 && width <= INT32_MAX && height <= INT32_MAX &&
                      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * static_cast<uint64_t>(bytesPerPixel) <=
                          bytes.size();
    if (!fits || bytes.empty()) return image;
    image->loadwithoutcpy(const_cast<uint8_t*>(bytes.data()), static_cast<int>(width), static_cast<int>(height), 1,
                          format, LTGDataType::U8norm, false, owner);
    return image;
}

}  // namespace LustrinEngine
