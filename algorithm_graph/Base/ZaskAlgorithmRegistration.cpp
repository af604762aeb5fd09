#include "algorithm_graph/Base/ZaskAlgorithmRegistration.h"

#include <mutex>

#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Algorithm/Common/ZaskHandleInfos.h"
#include "algorithm_graph/Algorithm/AvatarDrive/AlgorithmAvatarDrive.h"
#include "algorithm_graph/Algorithm/AvatarDrive/AvatarDriveBuffer.h"
#include "algorithm_graph/Algorithm/ExpressionDetect/AlgorithmExpressionDetect.h"
#include "algorithm_graph/Algorithm/FaceFitting/AlgorithmFaceFitting.h"
#include "algorithm_graph/Algorithm/FaceFitting/FaceFittingBuffer.h"
#include "algorithm_graph/Algorithm/FaceNewLandmark/AlgorithmFaceNewLandmark.h"
#include "algorithm_graph/Algorithm/FaceNewLandmark/FaceNewLandmarkBuffer.h"
#include "algorithm_graph/Algorithm/FacePetDetect/AlgorithmFacePetDetect.h"
#include "algorithm_graph/Algorithm/FaceGan/AlgorithmFaceGan.h"
#include "algorithm_graph/Algorithm/FaceGan/FaceGanBuffer.h"
#include "algorithm_graph/Algorithm/FacePartBeauty/AlgorithmFacePartBeauty.h"
#include "algorithm_graph/Algorithm/FacePartBeauty/FacePartBeautyBuffer.h"
#include "algorithm_graph/Algorithm/Foot/AlgorithmFoot.h"
#include "algorithm_graph/Algorithm/Foot/FootBuffer.h"
#include "algorithm_graph/Algorithm/HairColor/AlgorithmHairColor.h"
#include "algorithm_graph/Algorithm/HandObjectSegTrack/AlgorithmHandObjectSegTrack.h"
#include "algorithm_graph/Algorithm/HandObjectSegTrack/HandObjectSegTrackBuffer.h"
#include "algorithm_graph/Algorithm/HairColor/HairColorBuffer.h"
#include "algorithm_graph/Algorithm/HdrNet/AlgorithmHdrNet.h"
#include "algorithm_graph/Algorithm/HdrNet/HdrNetBuffer.h"
#include "algorithm_graph/Algorithm/BuildingSeg/AlgorithmBuildingSeg.h"
#include "algorithm_graph/Algorithm/BuildingSeg/BuildingSegBuffer.h"
#include "algorithm_graph/Algorithm/GroundSeg/AlgorithmGroundSeg.h"
#include "algorithm_graph/Algorithm/GroundSeg/GroundSegBuffer.h"
#include "algorithm_graph/Algorithm/TarnSlam/AlgorithmTarnSlam.h"
#include "algorithm_graph/Algorithm/TarnSlam/SlamBuffer.h"
#include "algorithm_graph/Algorithm/FacePetDetect/FacePetDetectBuffer.h"
#include "algorithm_graph/Algorithm/GazeEstimation/AlgorithmGazeEstimation.h"
#include "algorithm_graph/Algorithm/GazeEstimation/GazeEstimationBuffer.h"
#include "algorithm_graph/Algorithm/Bling/AlgorithmBling.h"
#include "algorithm_graph/Algorithm/Bling/BlingBuffer.h"
#include "algorithm_graph/Algorithm/ClothesSeg/AlgorithmClothesSeg.h"
#include "algorithm_graph/Algorithm/ClothesSeg/ClothesSegBuffer.h"
#include "algorithm_graph/Algorithm/Hand/AlgorithmHand.h"
#include "algorithm_graph/Algorithm/Hand/HandBuffer.h"
#include "algorithm_graph/Algorithm/HeadFitting/AlgorithmHeadFitting.h"
#include "algorithm_graph/Algorithm/Action/ActionBuffer.h"
#include "algorithm_graph/Algorithm/AfterEffect/AfterEffectBuffer.h"
#include "algorithm_graph/Algorithm/AfterEffect/AlgorithmAfterEffect.h"
#include "algorithm_graph/Algorithm/Action/AlgorithmActionDetect.h"
#include "algorithm_graph/Algorithm/Action/AlgorithmActionRecognition.h"
#include "algorithm_graph/Algorithm/Joints/AlgorithmJoints.h"
#include "algorithm_graph/Algorithm/Joints/JointsBuffer.h"
#include "algorithm_graph/Algorithm/Skeleton/AlgorithmSkeleton.h"
#include "algorithm_graph/Algorithm/Skeleton/SkeletonBuffer.h"
#include "algorithm_graph/Algorithm/HeadFitting/HeadFittingBuffer.h"
#include "algorithm_graph/Algorithm/FaceAttr/AlgorithmFaceAttr.h"
#include "algorithm_graph/Algorithm/FaceAttr/FaceAttributeBuffer.h"
#include "algorithm_graph/Algorithm/HeadSeg/AlgorithmHeadSeg.h"
#include "algorithm_graph/Algorithm/HeadSeg/HeadSegBuffer.h"
#include "algorithm_graph/Algorithm/Kaveno/AlgorithmKaveno.h"
#include "algorithm_graph/Algorithm/Kaveno/KavenoBuffer.h"
#include "algorithm_graph/Algorithm/LaughGan/AlgorithmLaughGan.h"
#include "algorithm_graph/Algorithm/LaughGan/LaughGanBuffer.h"
#include "algorithm_graph/Algorithm/Manga/AlgorithmManga.h"
#include "algorithm_graph/Algorithm/Manga/MangaBuffer.h"
#include "algorithm_graph/Algorithm/Matting/AlgorithmMatting.h"
#include "algorithm_graph/Algorithm/Matting/MattingBuffer.h"
#include "algorithm_graph/Algorithm/MemojiMatch/AlgorithmMemojiMatch.h"
#include "algorithm_graph/Algorithm/MemojiMatch/MemojiMatchBuffer.h"
#include "algorithm_graph/Algorithm/Mug/MugBuffer.h"
#include "algorithm_graph/Algorithm/Nail/AlgorithmNail.h"
#include "algorithm_graph/Algorithm/Nail/NailBuffer.h"
#include "algorithm_graph/Algorithm/WatchTryon/AlgorithmWatchTryon.h"
#include "algorithm_graph/Algorithm/WatchTryon/WatchTryonBuffer.h"
#include "algorithm_graph/Algorithm/ObjectDetect/AlgorithmObjectDetect.h"
#include "algorithm_graph/Algorithm/ObjectDetect/ObjectDetectBuffer.h"
#include "algorithm_graph/Algorithm/SceneNormal/AlgorithmSceneNormal.h"
#include "algorithm_graph/Algorithm/SceneNormal/SceneNormalBuffer.h"
#include "algorithm_graph/Algorithm/SceneRecognition/AlgorithmSceneRecognition.h"
#include "algorithm_graph/Algorithm/SceneRecognition/SceneRecogV3Buffer.h"
#include "algorithm_graph/Algorithm/SceneRecognition/SceneRecognitionBuffer.h"
#include "algorithm_graph/Algorithm/SkySeg/AlgorithmSkySeg.h"
#include "algorithm_graph/Algorithm/VideoCls/VideoClsBuffer.h"
#include "algorithm_graph/Algorithm/SkySeg/SkySegBuffer.h"
#include "algorithm_graph/Algorithm/TarnSlam/SlamBuffer.h"
#include "algorithm_graph/Algorithm/Teeth/AlgorithmTeeth.h"
#include "algorithm_graph/Algorithm/Teeth/TeethBuffer.h"
#include "algorithm_graph/Algorithm/TrackingAr/AlgorithmTrackingAr.h"
#include "algorithm_graph/Algorithm/TrackingAr/TrackingArBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithmFactory.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"

namespace Zask {

void initAlgorithmRegisterInternal() {
    // The creators of the vision-module wrappers are registered here, in the
    // order of their rows, as the wrappers join the library.  Until a type has
    // a creator, the factory's empty algorithm stands in for it.  The face node
    // and its buffers the factory makes itself.
    registerZaskHandleInfoCreators();
    ZaskAlgorithmRegister& reg = ZaskAlgorithmRegister::instance();
    reg.registerAlgorithm(FACE_ATTR, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmFaceAttr(app); });
    reg.registerAlgorithm(EXPRESSION_DETECT,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmExpressionDetect(app); });
    reg.registerBuffer(RESULT_FACE_ATTRIBUTE, []() -> ZaskBuffer* { return new FaceAttributeBuffer(); });
    reg.registerMidBuffer(RESULT_FACE_ATTRIBUTE, []() -> ZaskMidBuffer* { return new FaceAttrMidBuffer(); });
    reg.registerAlgorithm(FACE_FITTING,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmFaceFitting(app); });
    reg.registerBuffer(RESULT_FACE_FITTING, []() -> ZaskBuffer* { return new FaceFittingBuffer(); });
    reg.registerMidBuffer(RESULT_FACE_FITTING, []() -> ZaskMidBuffer* { return new FaceFittingMidBuffer(); });
    reg.registerAlgorithm(HEAD_FITTING,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmHeadFitting(app); });
    reg.registerBuffer(RESULT_HEAD_FITTING, []() -> ZaskBuffer* { return new HeadFittingBuffer(); });
    reg.registerAlgorithm(AVATAR_DRIVE, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmAvatarDrive(app); });
    reg.registerBuffer(RESULT_AVATAR_DRIVE, []() -> ZaskBuffer* { return new AvatarDriveBuffer(); });
    reg.registerAlgorithm(GAZE_ESTIMATION,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmGazeEstimation(app); });
    reg.registerBuffer(RESULT_GAZE_ESTIMATION, []() -> ZaskBuffer* { return new GazeEstimationBuffer(); });
    reg.registerAlgorithm(FACE_PET_DETECT,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmFacePetDetect(app); });
    reg.registerBuffer(RESULT_FACE_PET_DETECT, []() -> ZaskBuffer* { return new FacePetDetectBuffer(); });
    reg.registerAlgorithm(FACE_NEW_LANDMARK,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmFaceNewLandmark(app); });
    reg.registerBuffer(RESULT_FACE_NEW_LANDMARK, []() -> ZaskBuffer* { return new FaceNewLandmarkBuffer(); });
    reg.registerMidBuffer(RESULT_FACE_NEW_LANDMARK, []() -> ZaskMidBuffer* { return new FaceNewLandmarkMidBuffer(); });
    reg.registerAlgorithm(HAND, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmHand(app); });
    reg.registerBuffer(RESULT_HAND, []() -> ZaskBuffer* { return new HandBuffer(); });
    reg.registerAlgorithm(SKELETON, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmSkeleton(app); });
    reg.registerBuffer(RESULT_SKELETON, []() -> ZaskBuffer* { return new SkeletonBuffer(); });
    reg.registerAlgorithm(JOINTS1, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmJoints1(app); });
    reg.registerBuffer(RESULT_JOINTS1, []() -> ZaskBuffer* { return new Joints1Buffer(); });
    reg.registerAlgorithm(JOINTS2, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmJoints2(app); });
    reg.registerBuffer(RESULT_JOINTS2, []() -> ZaskBuffer* { return new Joints2Buffer(); });
    reg.registerAlgorithm(ACTION_DETECT,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmActionDetect(app); });
    reg.registerBuffer(RESULT_ACTION_DETECT, []() -> ZaskBuffer* { return new ActionDetectBuffer(); });
    reg.registerAlgorithm(ACTION_RECOGNITION,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmActionRecognition(app); });
    reg.registerBuffer(RESULT_ACTION_RECOGNITION, []() -> ZaskBuffer* { return new ActionRecognitionBuffer(); });
    reg.registerBuffer(RESULT_BLING, []() -> ZaskBuffer* { return new BlingBuffer(); });
    reg.registerAlgorithm(CLOTHES_SEG,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmClothesSeg(app); });
    reg.registerBuffer(RESULT_CLOTHES_SEG, []() -> ZaskBuffer* { return new ClothesSegBuffer(); });
    reg.registerAlgorithm(HAIR, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmHairColor(app); });
    reg.registerAlgorithm(HAND_OBJECT_SEG_TRACK,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmHandObjectSegTrack(app); });
    reg.registerBuffer(RESULT_HAND_OBJECT_SEG_TRACK, []() -> ZaskBuffer* { return new HandObjectSegTrackBuffer(); });
    reg.registerAlgorithm(FOOT, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmFoot(app); });
    reg.registerBuffer(RESULT_FOOT, []() -> ZaskBuffer* { return new FootBuffer(); });
    reg.registerBuffer(RESULT_HAIR_COLOR, []() -> ZaskBuffer* { return new HairColorBuffer(); });
    reg.registerBuffer(RESULT_FACE_GAN, []() -> ZaskBuffer* { return new FaceGanBuffer(); });
    reg.registerBuffer(RESULT_HDR_NET, []() -> ZaskBuffer* { return new HdrNetBuffer(); });
    reg.registerAlgorithm(FACE_GAN, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmFaceGan(app); });
    reg.registerAlgorithm(LAUGH_GAN, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmLaughGan(app); });
    reg.registerAlgorithm(KAVENO, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmKaveno(app); });
    reg.registerBuffer(RESULT_KAVENO, []() -> ZaskBuffer* { return new KavenoBuffer(); });
    reg.registerAlgorithm(TEETH, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmTeeth(app); });
    reg.registerAlgorithm(FACE_PART_BEAUTY,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmFacePartBeauty(app); });
    reg.registerAlgorithm(MEMOJI_MATCH,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmMemojiMatch(app); });
    reg.registerAlgorithm(MANGA, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmManga(app); });
    reg.registerAlgorithm(AFTER_EFFECT,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmAfterEffect(app); });
    reg.registerBuffer(RESULT_AFTER_EFFECT, []() -> ZaskBuffer* { return new AfterEffectBuffer(); });
    reg.registerAlgorithm(HDR_NET, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmHdrNet(app); });
    reg.registerAlgorithm(BUILDING_SEG,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmBuildingSeg(app); });
    reg.registerBuffer(RESULT_BUILDING_SEG, []() -> ZaskBuffer* { return new BuildingSegBuffer(); });
    reg.registerAlgorithm(GROUND_SEG,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmGroundSeg(app); });
    reg.registerBuffer(RESULT_GROUND_SEG, []() -> ZaskBuffer* { return new GroundSegBuffer(); });
    reg.registerBuffer(RESULT_FACE_PART_BEAUTY, []() -> ZaskBuffer* { return new FacePartBeautyBuffer(); });
    reg.registerAlgorithm(HEAD_SEG, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmHeadSeg(app); });
    reg.registerBuffer(RESULT_HEAD_SEG, []() -> ZaskBuffer* { return new HeadSegBuffer(); });
    reg.registerAlgorithm(MATTING, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmMatting(app); });
    reg.registerAlgorithm(VIDEO_MATTING,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmVideoMatting(app); });
    reg.registerBuffer(RESULT_MATTING, []() -> ZaskBuffer* { return new MattingBuffer(); });
    reg.registerAlgorithm(SKY_SEG, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmSkySeg(app); });
    reg.registerBuffer(RESULT_SKY_SEG, []() -> ZaskBuffer* { return new SkySegBuffer(); });
    reg.registerAlgorithm(SCENE_NORMAL,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmSceneNormal(app); });
    reg.registerBuffer(RESULT_SCENE_NORMAL, []() -> ZaskBuffer* { return new SceneNormalBuffer(); });
    reg.registerBuffer(RESULT_MUG, []() -> ZaskBuffer* { return new MugBuffer(); });
    reg.registerAlgorithm(NAIL, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmNail(app); });
    reg.registerBuffer(RESULT_NAIL, []() -> ZaskBuffer* { return new NailBuffer(); });
    reg.registerAlgorithm(WATCH_TRYON,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmWatchTryon(app); });
    reg.registerBuffer(RESULT_WATCH_TRYON, []() -> ZaskBuffer* { return new WatchTryonBuffer(); });
    reg.registerBuffer(RESULT_OBJECT_DETECT, []() -> ZaskBuffer* { return new ObjectDetectBuffer(); });
    reg.registerBuffer(RESULT_SCENE_RECOGNITION, []() -> ZaskBuffer* { return new SceneRecognitionBuffer(); });
    reg.registerBuffer(RESULT_TEETH, []() -> ZaskBuffer* { return new TeethBuffer(); });
    reg.registerBuffer(RESULT_TRACKING_AR, []() -> ZaskBuffer* { return new TrackingArBuffer(); });
    reg.registerBuffer(RESULT_LAUGH_GAN, []() -> ZaskBuffer* { return new LaughGanBuffer(); });
    reg.registerBuffer(RESULT_MANGA, []() -> ZaskBuffer* { return new MangaBuffer(); });
    reg.registerBuffer(RESULT_MEMOJI_MATCH, []() -> ZaskBuffer* { return new MemojiMatchBuffer(); });
    reg.registerAlgorithm(SCENE_RECOGNITION,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmSceneRecognition(app); });
    reg.registerAlgorithm(SCENE_RECOG_V3,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmSceneRecognitionV3(app); });
    reg.registerBuffer(RESULT_SCENE_RECOG_V3, []() -> ZaskBuffer* { return new SceneRecogV3Buffer(); });
    reg.registerAlgorithm(VIDEO_CLS, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmVideoCls(app); });
    reg.registerBuffer(RESULT_VIDEO_CLS, []() -> ZaskBuffer* { return new VideoClsBuffer(); });
    reg.registerAlgorithm(OBJECT_DETECT,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmObjectDetect(app); });
    reg.registerAlgorithm(MUG, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmMug(app); });
    reg.registerAlgorithm(TRACKING_AR,
                          [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmTrackingAr(app); });
    reg.registerAlgorithm(BLING, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmBling(app); });
    reg.registerAlgorithm(SLAM_TARN, [](ZaskApplication* app) -> ZaskAlgorithm* { return new AlgorithmTarnSlam(app); });
    reg.registerBuffer(RESULT_SLAM, []() -> ZaskBuffer* { return new SlamBuffer(); });

    // Older packages name node types by their former names; a current name
    // always keeps its own type.
    for (const auto& entry : DepretedAlgorithmTypeMap) {
        ZaskAlgorithmTypeMap.emplace(entry.first, entry.second);
    }
}

void initAlgorithmRegister() {
    static std::once_flag once;
    std::call_once(once, initAlgorithmRegisterInternal);
}

}  // namespace Zask
