#pragma once
// Result views of masks and generated pictures: hair, matting, sky, clothes,
// building, scene-normal, head, ground and hand-object segmentation, the
// HDR-net colour parameters, and the manga and Kaveno images.  Each table
// lists the properties in registration order: (script name, accessor, type,
// value read from `r`).

#include <array>

#include "algorithm_graph/Algorithm/BuildingSeg/BuildingSegBuffer.h"
#include "algorithm_graph/Algorithm/ClothesSeg/ClothesSegBuffer.h"
#include "algorithm_graph/Algorithm/GroundSeg/GroundSegBuffer.h"
#include "algorithm_graph/Algorithm/HairColor/HairColorBuffer.h"
#include "algorithm_graph/Algorithm/HandObjectSegTrack/HandObjectSegTrackBuffer.h"
#include "algorithm_graph/Algorithm/HdrNet/HdrNetBuffer.h"
#include "algorithm_graph/Algorithm/HeadSeg/HeadSegBuffer.h"
#include "algorithm_graph/Algorithm/Kaveno/KavenoBuffer.h"
#include "algorithm_graph/Algorithm/Manga/MangaBuffer.h"
#include "algorithm_graph/Algorithm/Matting/MattingBuffer.h"
#include "algorithm_graph/Algorithm/SceneNormal/SceneNormalBuffer.h"
#include "algorithm_graph/Algorithm/SkySeg/SkySegBuffer.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGAlgorithmEnums.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGResultView.h"

namespace LustrinEngine {

// A manga image's layout by its channel count: 3 RGB, 4 RGBA, else one byte.
inline LTGPixelFormat mangaFormat(int channels) {
    return channels == 3 ? LTGPixelFormat::RGB8Unorm
                         : channels == 4 ? LTGPixelFormat::RGBA8Unorm : LTGPixelFormat::L8Unorm;
}
inline int mangaBytesPerPixel(int channels) { return channels == 3 || channels == 4 ? channels : 1; }

inline PrimitiveVector<float> flattened(const std::vector<std::array<float, 3>>& rows) {
    PrimitiveVector<float> out;
    for (const auto& row : rows)
        for (float v : row) out.pushBack(v);
    return out;
}

#define LTG_HAIR_VIEW(P)                                                               \
    P("rect", rect, Rect, rectOf(r.rect))                                              \
    P("reflection", reflection, float, r.reflection)                                   \
    P("rotateType", rotateType, int, r.rotateType)                                     \
    P("width", width, int, r.width)                                                    \
    P("height", height, int, r.height)                                                 \
    P("mask_data", mask_data, PrimitiveVector<unsigned char>, borrow(r.mask_data))     \
    P("mAlphal", mAlphal, float, r.mAlphal)                                            \
    P("mAlphac", mAlphac, float, r.mAlphac)                                            \
    P("mAlphas", mAlphas, float, r.mAlphas)                                            \
    P("new_rect", new_rect, Rect, rectOf(r.new_rect))                                  \
    P("mask", Convert2AlphaImage, SharePtr<Image>, image(r.mask_data, r.width, r.height, 1, LTGPixelFormat::L8Unorm))

#define LTG_MATTING_VIEW(P)                                                                            \
    P("width", width, int, r.width)                                                                    \
    P("height", height, int, r.height)                                                                 \
    P("mask_data", mask_data, PrimitiveVector<unsigned char>, borrow(r.mask_data))                     \
    P("take_this", take_this, Zask::LTGSnapShotRet, static_cast<Zask::LTGSnapShotRet>(r.take_this))   \
    P("bgMask", Convert2Image, SharePtr<Image>, image(r.mask_data, r.width, r.height, 1, LTGPixelFormat::L8Unorm))

#define LTG_SKY_VIEW(P)                                                                \
    P("width", width, int, r.width)                                                    \
    P("height", height, int, r.height)                                                 \
    P("channel", channels, int, r.channel)                                             \
    P("mask_data", mask_data, PrimitiveVector<unsigned char>, borrow(r.mask_data))     \
    P("skyMask", Convert2Image, SharePtr<Image>, image(r.mask_data, r.width, r.height, 1, LTGPixelFormat::L8Unorm))

#define LTG_CLOTHES_VIEW(P)                                                            \
    P("width", width, int, r.width)                                                    \
    P("height", height, int, r.height)                                                 \
    P("left", left, int, r.left)                                                       \
    P("top", top, int, r.top)                                                          \
    P("right", right, int, r.right)                                                    \
    P("bottom", bottom, int, r.bottom)                                                 \
    P("shiftX", shiftX, float, r.shiftX)                                               \
    P("shiftY", shiftY, float, r.shiftY)                                               \
    P("mask_data", mask_data, PrimitiveVector<unsigned char>, borrow(r.mask_data))     \
    P("alphaMask", Convert2Image, SharePtr<Image>, image(r.mask_data, r.width, r.height, 1, LTGPixelFormat::L8Unorm))

#define LTG_BUILDING_VIEW(P)                                                           \
    P("width", width, int, r.width)                                                    \
    P("height", height, int, r.height)                                                 \
    P("shiftX", shiftX, float, r.shiftX)                                               \
    P("shiftY", shiftY, float, r.shiftY)                                               \
    P("mask_data", mask_data, PrimitiveVector<unsigned char>, borrow(r.mask_data))     \
    P("mask", Convert2Image, SharePtr<Image>, image(r.mask_data, r.width, r.height, 3, LTGPixelFormat::RGB8Unorm))

#define LTG_SCENE_NORMAL_VIEW(P)                                                       \
    P("width", width, int, r.width)                                                    \
    P("height", height, int, r.height)                                                 \
    P("mask_data", mask_data, PrimitiveVector<unsigned char>, borrow(r.mask_data))     \
    P("mask", Convert2Image, SharePtr<Image>, image(r.mask_data, r.width, r.height, 3, LTGPixelFormat::RGB8Unorm))

#define LTG_HEAD_SEG_VIEW(P)                                                                                        \
    P("face_id", face_id, int, r.face_id)                                                                           \
    P("alpha", Convert2Image_alpha, SharePtr<Image>, image(r.alpha, r.width, r.height, 1, LTGPixelFormat::L8Unorm)) \
    P("width", width, int, r.width)                                                                                 \
    P("height", height, int, r.height)                                                                              \
    P("srcWidth", srcWidth, int, r.srcWidth)                                                                        \
    P("srcHeight", srcHeight, int, r.srcHeight)                                                                     \
    P("channel", channel, int, r.channel)                                                                           \
    P("matrix", matrix, PrimitiveVector<double>, borrow(r.matrix))                                                  \
    P("cameraMatrix", cameraMatrix, PrimitiveVector<double>, borrow(r.cameraMatrix))                                \
    P("xScale", xScale, double, r.xScale)                                                                           \
    P("yScale", yScale, double, r.yScale)

#define LTG_GROUND_SEG_VIEW(P)                                                         \
    P("width", width, int, r.width)                                                    \
    P("height", height, int, r.height)                                                 \
    P("srcImageWidth", srcImageWidth, int, r.srcImageWidth)                            \
    P("srcImageHeight", srcImageHeight, int, r.srcImageHeight)                         \
    P("mask_data", mask_data, PrimitiveVector<unsigned char>, borrow(r.mask_data))     \
    P("groundMask", Convert2Image, SharePtr<Image>, image(r.mask_data, r.width, r.height, 1, LTGPixelFormat::L8Unorm))

#define LTG_HAND_OBJECT_SEG_VIEW(P)                            \
    P("width", mask_width, int, r.mask_width)                  \
    P("height", mask_height, int, r.mask_height)               \
    P("mask_image", Convert2Image, SharePtr<Image>,            \
      image(r.mask, r.mask_width, r.mask_height, 1, LTGPixelFormat::L8Unorm))

#define LTG_HDR_NET_VIEW(P)                                                                          \
    P("ccm", ccm, PrimitiveVector<float>, borrow(r.ccm))                                             \
    P("ccm_bias", ccm_bias, PrimitiveVector<float>, borrow(r.ccmBias))                               \
    P("shifts", shifts, PrimitiveVector<float>, borrow(r.shifts))                                    \
    P("slopes", slopes, PrimitiveVector<float>, borrow(r.slopes))                                    \
    P("channel_mix_weight", channel_mix_weight, PrimitiveVector<float>, flattened(r.channelMixWeight)) \
    P("channel_mix_bias", channel_mix_bias, float, r.channelMixBias)                                 \
    P("grid", grid, PrimitiveVector<float>, borrow(r.grid))

#define LTG_MANGA_VIEW(P)                                                                  \
    P("data", data, PrimitiveVector<unsigned char>, borrow(r.image))                       \
    P("width", width, int, r.width)                                                        \
    P("height", height, int, r.height)                                                     \
    P("channels", channels, int, r.channels)                                               \
    P("type", type, int, r.kind)                                                           \
    P("matrix", matrix, PrimitiveVector<float>, borrow(r.affine))                          \
    P("affine", affineMat, Matrix4x4f, r.affineMatrix)                                     \
    P("image_width", imageWidth, int, r.srcWidth)                                          \
    P("image_height", imageHeight, int, r.srcHeight)                                       \
    P("image", Convert2Image, SharePtr<Image>,                                             \
      image(r.image, r.width, r.height, mangaBytesPerPixel(r.channels), mangaFormat(r.channels)))

#define LTG_KAVENO_VIEW(P)                                                                                     \
    P("image", Convert2Image, SharePtr<Image>, image(r.image, r.width, r.height, 4, LTGPixelFormat::RGBA8Unorm)) \
    P("width", width, int, r.width)                                                                            \
    P("height", height, int, r.height)                                                                         \
    P("image_width", image_width, int, r.image_width)                                                          \
    P("image_height", image_height, int, r.image_height)                                                       \
    P("affine", matrix, Matrix4x4f, r.affine)

#define LTG_OBJECT_TRACK_VIEW(P)                       \
    P("centerX", centerX, float, r.centerX)            \
    P("centerY", centerY, float, r.centerY)            \
    P("width", width, float, r.width)                  \
    P("height", height, float, r.height)               \
    P("rotateAngle", rotateAngle, float, r.rotateAngle)

LTG_DECLARE_RESULT_VIEW(HairResultInterface, Zask::HairResult, LTG_HAIR_VIEW)
LTG_DECLARE_RESULT_VIEW(MattingResultInterface, Zask::MattingResult, LTG_MATTING_VIEW)
LTG_DECLARE_RESULT_VIEW(SkyResultInterface, Zask::SkyResult, LTG_SKY_VIEW)
LTG_DECLARE_RESULT_VIEW(ClothesSegInfoInterface, Zask::ClothesSegInfo, LTG_CLOTHES_VIEW)
LTG_DECLARE_RESULT_VIEW(BuildingSegInfoInterface, Zask::BuildingSegInfo, LTG_BUILDING_VIEW)
LTG_DECLARE_RESULT_VIEW(SceneNormalInfoInterface, Zask::SceneNormalInfo, LTG_SCENE_NORMAL_VIEW)
LTG_DECLARE_RESULT_VIEW(HeadSegInfoInterface, Zask::HeadSegInfo, LTG_HEAD_SEG_VIEW)
LTG_DECLARE_RESULT_VIEW(GroundSegResultInterface, Zask::GroundSegResult, LTG_GROUND_SEG_VIEW)
LTG_DECLARE_RESULT_VIEW(HandObjectSegInfoInterface, Zask::HandObjectSegInfo, LTG_HAND_OBJECT_SEG_VIEW)
LTG_DECLARE_RESULT_VIEW(HdrNetInfoInterface, Zask::HdrNetInfo, LTG_HDR_NET_VIEW)
LTG_DECLARE_RESULT_VIEW(MangaInfoInterface, Zask::MangaInfo, LTG_MANGA_VIEW)
LTG_DECLARE_RESULT_VIEW(KavenoInfoInterface, Zask::KavenoInfo, LTG_KAVENO_VIEW)
LTG_DECLARE_RESULT_VIEW(ObjectTrackInfoInterface, Zask::ObjectTrackInfo, LTG_OBJECT_TRACK_VIEW)

}  // namespace LustrinEngine
