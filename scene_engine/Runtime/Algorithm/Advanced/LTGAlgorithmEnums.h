#pragma once
// Enumerations that type the algorithm bridge's result views and serve the
// calibration, follow and capture classes.  Their reflection records carry
// the members scripts read by name.

#include <cstdint>

namespace LustrinEngine {

class RTTI;

enum LTGCalibrationType : int32_t { CALIBRATION_V1 = 0, CALIBRATION_V2, CALIBRATION_V3, CALIBRATION_V4, CALIBRATION_V5, CALIBRATION_V6, CALIBRATION_UNKNOW = 255 };
enum LTGCaptureType : int32_t { CAPTURE_HUMAN = 0, CAPTURE_HUMAN_EXT, CAPTURE_CAT, CAPTURE_DOG, CAPTURE_FACE_PLACEHOLDER, CAPTURE_UNKNOW = 255 };
enum LTGCaptureVersion : int32_t { CAPTURE_SOLVEPNP = 0, CAPTURE_CVPOINTS = 1 };
enum LTGPersonKeyPointType : int32_t { kNose = 0, kNeck, kRightShoulder, kRightElbow, kRightWrist, kLeftShoulder, kLeftElbow, kLeftWrist, kRightHip, kRightKnee, kRightAnkle, kLeftHip, kLeftKnee, kLeftAnkle, kRightEye, kLeftEye, kRightEar, kLeftEar, kRightHand, kLeftHand };

RTTI* _RTTIOf(const LTGCalibrationType*);
RTTI* _RTTIOf(const LTGCaptureType*);
RTTI* _RTTIOf(const LTGCaptureVersion*);
RTTI* _RTTIOf(const LTGPersonKeyPointType*);

}  // namespace LustrinEngine

namespace Zask {

enum LTGFaceAction : uint32_t { FACE_ACTION_EYE_BLINK = 2, FACE_ACTION_MOUTH_AH = 4, FACE_ACTION_HEAD_YAW = 8, FACE_ACTION_HEAD_PITCH = 16, FACE_ACTION_BROW_JUMP = 32, FACE_ACTION_MOUTH_POUT = 64, FACE_ACTION_EYE_BLINK_LEFT = 128, FACE_ACTION_EYE_BLINK_RIGHT = 256, FACE_ACTION_INDIAN_HEAD_ROLL = 512 };
enum LTGFaceAttrGender : int32_t { FACE_ATTR_GENDER_UNKNOWN = -1, FACE_ATTR_GENDER_MALE = 1, FACE_ATTR_GENDER_FEMALE = 2 };
enum LTGFaceAttrExpression : int32_t { FACE_ATTR_EXP_UNKNOWN = -1, FACE_ATTR_EXP_ANGRY = 0, FACE_ATTR_EXP_DISGUST, FACE_ATTR_EXP_FEAR, FACE_ATTR_EXP_HAPPY, FACE_ATTR_EXP_SAD, FACE_ATTR_EXP_SURPRISE, FACE_ATTR_EXP_NEUTRAL };
enum LTGFacePetType : int32_t { FACE_PET_CAT = 1, FACE_PET_DOG = 2, FACE_PET_HUMAN = 3, FACE_PET_OTHERS = 99 };
enum LTGSnapShotRet : int32_t { SNAPSHOT_DISABLE = 0, SNAPSHOT_FALSE = 1, SNAPSHOT_TRUE = 2 };
// Declared with the hand records (algorithm_graph/Algorithm/Hand/HandBuffer.h).
enum LTGHandAction : int32_t;
enum LTGObjectType : int32_t { OBJECT_DET_RED = 1, OBJECT_DET_DUMPLINGS = 2, OBJECT_DET_FEAST = 4 };
enum LTGFaceGanObjectType : int32_t { FACE_GAN_UNDEFINED = 0, FACE_GAN_LEFT_DOUBLE, FACE_GAN_LEFT_PLUMP, FACE_GAN_LEFT_DOUBLE_PLUMP, FACE_GAN_RIGHT_DOUBLE, FACE_GAN_RIGHT_PLUMP, FACE_GAN_RIGHT_DOUBLE_PLUMP, FACE_GAN_LEFT_CLASS_ONLY, FACE_GAN_RIGHT_CLASS_ONLY };
enum LTGTrackerType : int32_t { TRACKER_PLANE = 1, TRACKER_FACE, TRACKER_IMAGE, TRACKER_OBJECT, TRACKER_POINT };
enum LTGTrackerPhase : int32_t {};

LustrinEngine::RTTI* _RTTIOf(const LTGFaceAction*);
LustrinEngine::RTTI* _RTTIOf(const LTGFaceAttrGender*);
LustrinEngine::RTTI* _RTTIOf(const LTGFaceAttrExpression*);
LustrinEngine::RTTI* _RTTIOf(const LTGFacePetType*);
LustrinEngine::RTTI* _RTTIOf(const LTGSnapShotRet*);
LustrinEngine::RTTI* _RTTIOf(const LTGHandAction*);
LustrinEngine::RTTI* _RTTIOf(const LTGObjectType*);
LustrinEngine::RTTI* _RTTIOf(const LTGFaceGanObjectType*);
LustrinEngine::RTTI* _RTTIOf(const LTGTrackerType*);
LustrinEngine::RTTI* _RTTIOf(const LTGTrackerPhase*);

}  // namespace Zask
