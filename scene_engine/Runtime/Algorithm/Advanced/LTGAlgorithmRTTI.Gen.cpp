// Reflection of the algorithm bridge: the result enumerations and the
// start-up registration of its classes and enumerations, in the order the
// engine's reflection start-up relies on.

#include "algorithm_graph/Algorithm/Hand/HandBuffer.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGAlgorithmEnums.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGBodyResultViews.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGFaceResultViews.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSceneResultViews.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSegmentationResultViews.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIManager.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmManager.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/InitRTTIOnStart.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

LTG_ENUM_RTTI(CalibrationTypeEnum, LTGCalibrationType, "CalibrationType", "LustrinEngine::LTGCalibrationType", addEnum("V1", 0); addEnum("V2", 1); addEnum("V3", 2); addEnum("V4", 3); addEnum("V5", 4); addEnum("V6", 5); addEnum("UNKNOW", 255);)

LTG_ENUM_RTTI(CaptureTypeEnum, LTGCaptureType, "CaptureType", "LustrinEngine::LTGCaptureType", addEnum("HUMAN", 0); addEnum("HUMAN_EXT", 1); addEnum("CAT", 2); addEnum("DOG", 3); addEnum("FACE_PLACEHOLDER", 4); addEnum("UNKNOW", 255);)

LTG_ENUM_RTTI(CaptureVersionEnum, LTGCaptureVersion, "CaptureVersion", "LustrinEngine::LTGCaptureVersion", addEnum("SOLVEPNP", 0); addEnum("CVPOINTS", 1);)

LTG_ENUM_RTTI(LEPersonKeyPointTypeEnum, LTGPersonKeyPointType, "LEPersonKeyPointType", "LustrinEngine::LTGPersonKeyPointType", addEnum("kNose", 0); addEnum("kNeck", 1); addEnum("kRightShoulder", 2); addEnum("kRightElbow", 3); addEnum("kRightWrist", 4); addEnum("kLeftShoulder", 5); addEnum("kLeftElbow", 6); addEnum("kLeftWrist", 7); addEnum("kRightHip", 8); addEnum("kRightKnee", 9); addEnum("kRightAnkle", 10); addEnum("kLeftHip", 11); addEnum("kLeftKnee", 12); addEnum("kLeftAnkle", 13); addEnum("kRightEye", 14); addEnum("kLeftEye", 15); addEnum("kRightEar", 16); addEnum("kLeftEar", 17); addEnum("kRightHand", 18); addEnum("kLeftHand", 19);)

}  // namespace LustrinEngine

namespace Zask {

LTG_ENUM_RTTI(FaceActionEnum, LTGFaceAction, "FaceAction", "Zask::LTGFaceAction", addEnum("EYE_BLINK", 2); addEnum("MOUTH_AH", 4); addEnum("HEAD_YAW", 8); addEnum("HEAD_PITCH", 16); addEnum("BROW_JUMP", 32); addEnum("MOUTH_POUT", 64); addEnum("EYE_BLINK_LEFT", 128); addEnum("EYE_BLINK_RIGHT", 256); addEnum("INDIAN_HEAD_ROLL", 512);)

LTG_ENUM_RTTI(FaceAttrGenderEnum, LTGFaceAttrGender, "FaceAttrGender", "Zask::LTGFaceAttrGender", addEnum("UNKNOWN", -1); addEnum("MALE", 1); addEnum("FEMALE", 2);)

LTG_ENUM_RTTI(FaceAttrExpressionEnum, LTGFaceAttrExpression, "FaceAttrExpression", "Zask::LTGFaceAttrExpression", addEnum("UNKNOWN", -1); addEnum("ANGRY", 0); addEnum("DISGUST", 1); addEnum("FEAR", 2); addEnum("HAPPY", 3); addEnum("SAD", 4); addEnum("SURPRISE", 5); addEnum("NEUTRAL", 6);)

LTG_ENUM_RTTI(FacePetTypeEnum, LTGFacePetType, "FacePetType", "Zask::LTGFacePetType", addEnum("CAT", 1); addEnum("DOG", 2); addEnum("HUMAN", 3); addEnum("OTHERS", 99);)

LTG_ENUM_RTTI(SnapShotRetEnum, LTGSnapShotRet, "SnapShotRet", "Zask::LTGSnapShotRet", addEnum("Disable", 0); addEnum("True", 2); addEnum("False", 1);)

LTG_ENUM_RTTI(HandActionEnum, LTGHandAction, "HandAction", "Zask::LTGHandAction", addEnum("HEART_A", 0); addEnum("HEART_B", 1); addEnum("HEART_C", 2); addEnum("HEART_D", 3); addEnum("OK", 4); addEnum("HAND_OPEN", 5); addEnum("THUMB_UP", 6); addEnum("THUMB_DOWN", 7); addEnum("ROCK", 8); addEnum("NAMASTE", 9); addEnum("PLAM_UP", 10); addEnum("FIST", 11); addEnum("INDEX_FINGER_UP", 12); addEnum("DOUBLE_FINGER_UP", 13); addEnum("VICTORY", 14); addEnum("BIG_V", 15); addEnum("PHONECALL", 16); addEnum("BEG", 17); addEnum("THANKS", 18); addEnum("UNKNOWN", 19); addEnum("CABBAGE", 20); addEnum("THREE", 21); addEnum("FOUR", 22); addEnum("PISTOL", 23); addEnum("ROCK2", 24); addEnum("SWEAR", 25); addEnum("HOLDFACE", 26); addEnum("SALUTE", 27); addEnum("SPREAD", 28); addEnum("PRAY", 29); addEnum("QIGONG", 30); addEnum("SLIDE", 31); addEnum("PALM_DOWN", 32); addEnum("PISTOL2", 33); addEnum("NARUTO1", 34); addEnum("NARUTO2", 35); addEnum("NARUTO3", 36); addEnum("NARUTO4", 37); addEnum("NARUTO5", 38); addEnum("NARUTO7", 39); addEnum("NARUTO8", 40); addEnum("NARUTO9", 41); addEnum("NARUTO10", 42); addEnum("NARUTO11", 43); addEnum("NARUTO12", 44); addEnum("SPIDERMAN", 45); addEnum("AVENGERS", 46); addEnum("MAX_COUNT", 47); addEnum("UNDETECT", 99);)

LTG_ENUM_RTTI(ObjectTypeEnum, LTGObjectType, "ObjectType", "Zask::LTGObjectType", addEnum("DET_RED", 1); addEnum("DET_DUMPLINGS", 2); addEnum("DET_FEAST", 4);)

LTG_ENUM_RTTI(FaceGanObjectTypeEnum, LTGFaceGanObjectType, "FaceGanObjectType", "Zask::LTGFaceGanObjectType", addEnum("UNDEFINED", 0); addEnum("LEFT_DOUBLE", 1); addEnum("LEFT_PLUMP", 2); addEnum("LEFT_DOUBLE_PLUMP", 3); addEnum("RIGHT_DOUBLE", 4); addEnum("RIGHT_PLUMP", 5); addEnum("RIGHT_DOUBLE_PLUMP", 6); addEnum("LEFT_CLASS_ONLY", 7); addEnum("RIGHT_CLASS_ONLY", 8);)

LTG_ENUM_RTTI(TrackerTypeEnum, LTGTrackerType, "TrackerType", "Zask::LTGTrackerType", addEnum("Plane", 1); addEnum("Face", 2); addEnum("Image", 3); addEnum("Object", 4); addEnum("Point", 5);)

LTG_ENUM_RTTI(TrackerPhaseEnum, LTGTrackerPhase, "TrackerPhase", "Zask::LTGTrackerPhase", )

}  // namespace Zask

namespace LustrinEngine {

// The 78 entries in their fixed order; a class that does not exist yet keeps
// its place as a comment.
void initAllAlgorithmRttis() {
    // "Calibrate": its place, once the class exists.
    // "FaceCapture": its place, once the class exists.
    // "FaceCaptureSystem": its place, once the class exists.
    // "FollowManager": its place, once the class exists.
    InitRTTIOnStart<LEAlgorithmManager, Object>();
    InitRTTIOnStart<LEAlgorithmResult, Object>();
    InitRTTIOnStart<LTGCalibrationType, LTGCalibrationType>();
    InitRTTIOnStart<LTGCaptureType, LTGCaptureType>();
    InitRTTIOnStart<LTGCaptureVersion, LTGCaptureVersion>();
    InitRTTIOnStart<Zask::LTGFaceAction, Zask::LTGFaceAction>();
    InitRTTIOnStart<LTGPersonKeyPointType, LTGPersonKeyPointType>();
    InitRTTIOnStart<Zask::LTGSnapShotRet, Zask::LTGSnapShotRet>();
    InitRTTIOnStart<JointInfoInterface, Object>();
    InitRTTIOnStart<JointV2InfoInterface, Object>();
    InitRTTIOnStart<Face106Interface, Object>();
    InitRTTIOnStart<FaceExtraInterface, Object>();
    InitRTTIOnStart<FaceMouthMaskInterface, Object>();
    InitRTTIOnStart<FaceTeethMaskInterface, Object>();
    InitRTTIOnStart<FaceFaceMaskInterface, Object>();
    InitRTTIOnStart<FaceOcclusionInterface, Object>();
    InitRTTIOnStart<AvatarDriveInfoInterface, Object>();
    InitRTTIOnStart<FaceAttributeInterface, Object>();
    InitRTTIOnStart<Zask::LTGFaceAttrGender, Zask::LTGFaceAttrGender>();
    InitRTTIOnStart<Zask::LTGFaceAttrExpression, Zask::LTGFaceAttrExpression>();
    InitRTTIOnStart<CatFaceInterface, Object>();
    InitRTTIOnStart<MattingResultInterface, Object>();
    InitRTTIOnStart<HairResultInterface, Object>();
    InitRTTIOnStart<SkyResultInterface, Object>();
    InitRTTIOnStart<HandInfoInterface, Object>();
    InitRTTIOnStart<HandMaskInfoInterface, Object>();
    InitRTTIOnStart<Zask::LTGHandAction, Zask::LTGHandAction>();
    InitRTTIOnStart<SkeletonInfoInterface, Object>();
    InitRTTIOnStart<ActionDetectInfoInterface, Object>();
    InitRTTIOnStart<ActionRecognitionInfoInterface, Object>();
    InitRTTIOnStart<ARScanInfoInterface, Object>();
    InitRTTIOnStart<FaceGanInfoInterface, Object>();
    InitRTTIOnStart<Zask::LTGObjectType, Zask::LTGObjectType>();
    InitRTTIOnStart<ObjectDetectInfoInterface, Object>();
    InitRTTIOnStart<FacePetInfoInterface, Object>();
    InitRTTIOnStart<Zask::LTGFacePetType, Zask::LTGFacePetType>();
    InitRTTIOnStart<ClothesSegInfoInterface, Object>();
    InitRTTIOnStart<BuildingSegInfoInterface, Object>();
    InitRTTIOnStart<SceneNormalInfoInterface, Object>();
    InitRTTIOnStart<HeadSegInfoInterface, Object>();
    InitRTTIOnStart<FacePartBeautyInfoInterface, Object>();
    InitRTTIOnStart<FacePartBeautyConfigInterface, Object>();
    InitRTTIOnStart<TarselInfoInterface, Object>();
    InitRTTIOnStart<SceneRecogInfoInterface, Object>();
    InitRTTIOnStart<MugResultInterface, Object>();
    InitRTTIOnStart<FaceMeshInfoInterface, Object>();
    InitRTTIOnStart<FaceMeshConfigInterface, Object>();
    InitRTTIOnStart<SlamTouchInfoInterface, Object>();
    InitRTTIOnStart<SlamHitResultInterface, Object>();
    InitRTTIOnStart<SlamCircleInterface, Object>();
    InitRTTIOnStart<SlamResultInterface, Object>();
    InitRTTIOnStart<BlingResultInterface, Object>();
    InitRTTIOnStart<LaughGanInfoInterface, Object>();
    InitRTTIOnStart<GroundSegResultInterface, Object>();
    InitRTTIOnStart<FootInfoInterface, Object>();
    InitRTTIOnStart<FootMaskInfoInterface, Object>();
    InitRTTIOnStart<KavenoInfoInterface, Object>();
    InitRTTIOnStart<SceneRecogV3InfoInterface, Object>();
    InitRTTIOnStart<HeadFittingInfoInterface, Object>();
    InitRTTIOnStart<GazeEstimationInfoInterface, Object>();
    InitRTTIOnStart<TeethInfoInterface, Object>();
    InitRTTIOnStart<NailInfoInterface, Object>();
    InitRTTIOnStart<NailKeyPointInfoInterface, Object>();
    InitRTTIOnStart<MemojiMatchResourceInfoInterface, Object>();
    InitRTTIOnStart<MemojiMatchEmbeddingInfoInterface, Object>();
    InitRTTIOnStart<MemojiMatchMessageInterface, Object>();
    InitRTTIOnStart<MangaInfoInterface, Object>();
    InitRTTIOnStart<HdrNetInfoInterface, Object>();
    InitRTTIOnStart<TrackingArInfoInterface, Object>();
    InitRTTIOnStart<HandObjectSegInfoInterface, Object>();
    InitRTTIOnStart<ObjectTrackInfoInterface, Object>();
    InitRTTIOnStart<FaceNewLandmarkInfoInterface, Object>();
    InitRTTIOnStart<AfterEffectInfoInterface, Object>();
    InitRTTIOnStart<WatchTryonInfoInterface, Object>();
}

}  // namespace LustrinEngine
