#pragma once
// The algorithm types of the graph library and the tables between types and
// their node-type names.
//
// The numbers are shared vocabulary (graph descriptions, factory, adapters,
// the scene engine's result keys): a number, once given, never changes
// meaning.  The name maps are built at load time and only read afterwards,
// except for the one-time merge of the deprecated names
// (initAlgorithmRegister), which runs before any reader under a once-flag.

#include <cstdint>
#include <string>
#include <unordered_map>

namespace Zask {

enum AlgorithmType : int32_t {
    INVALID = -1,
    RAW_IMAGE_PRODUCER = 0,
    EXT_TEXTURE_PRODUCER = 1,
    ARRAY_BUFFER_PRODUCER = 2,
    TEXTURE_BLIT = 3,
    FACE = 4,
    FAKE_FACE = 5,
    HAND = 6,
    SKELETON = 7,
    FACE_VERIFY = 8,
    FACE_ATTR = 9,
    FACE_CLUSTING = 10,
    HAIR = 11,
    MATTING = 12,
    SLAM_TARN = 13,
    CAT_FACE = 14,
    MUG = 15,
    FACE_FITTING = 16,
    AVATAR_DRIVE = 17,
    OBJECT_DETECT = 18,
    ARSCAN = 19,
    CLOTHES_SEG = 20,
    CAR_SEG = 21,
    HEAD_SEG = 22,
    TARSEL = 23,
    FACE_PART_BEAUTY = 24,
    SCENE_RECOGNITION = 25,
    FACE_GAN = 26,
    OLD_GAN = 27,
    TRACKING_AR = 28,
    SIMILARITY = 29,
    AFTER_EFFECT = 30,
    AUTO_REFRAME = 31,
    SCENE_RECOG_V2 = 32,
    PORN_CLS = 33,
    VIDEO_MOMENT = 34,
    VIDEO_TEMP_REC = 35,
    VIDEO_CLS = 36,
    VIDEO_MATTING = 37,
    BLING = 38,
    YOUNG_GAN = 39,
    LAUGH_GAN = 40,
    SKELETON_POSE_3D = 41,
    UPPERBODY3D = 42,
    AVATAR_3D = 43,
    GROUND_SEG = 44,
    FOOT = 45,
    EXPRESSION_DETECT = 46,
    BUILDING_SEG = 47,
    BEAUTY_GAN = 48,
    SKIN_SEG = 49,
    SWAPPER_ME = 50,
    FACE_LIGHT = 51,
    KAVENO = 52,
    FCEALIGN = 53,
    CVTCOLOR = 54,
    RESIZE = 55,
    DATACONVERT = 56,
    VEXONN = 57,
    SCENE_RECOG_V3 = 58,
    DEPTH = 59,
    SALIENCY_SEG = 60,
    DYNAMIC_GESTURE = 61,
    HEAD_FITTING = 62,
    DEEP_INPAINT = 63,
    SKY_SEG = 64,
    HUMAN_PARSING = 65,
    PICTURE_AR = 66,
    EAR_SEG = 67,
    CLOTH_CLASS = 68,
    SCENE_NORMAL = 69,
    FOOD_COMICS = 70,
    PET_MATTING = 71,
    ACTION_DETECT = 72,
    GAZE_ESTIMATION = 73,
    TEETH = 74,
    NAIL = 75,
    NODE_HUB_IMAGE_TRANSFORM = 76,
    NODE_HUB_FACE_SELECT = 77,
    NODE_HUB_FACE_ALIGN = 78,
    NODE_HUB_HAND_ALIGN = 79,
    NODE_HUB_INFERENCE = 80,
    YORN = 81,
    HAND_TV = 82,
    LICENSE_PLATE_DETECT = 83,
    MEMOJI_MATCH = 84,
    HDR_NET = 85,
    FACE_MASK = 86,
    MV_TEMP_REC = 87,
    BLOCKGAN = 88,
    JOINTS1 = 89,
    JOINTS2 = 90,
    FIND_CONTOUR = 91,
    RGBD2MESH = 92,
    OIL_PAINT = 93,
    BIG_GAN = 94,
    FACE_PET_DETECT = 95,
    GENDER_GAN = 96,
    FEMALE_GAN = 97,
    MANGA = 98,
    VIDEO_SR = 99,
    OBJECT_DETECTION2 = 100,
    AUDIO_PRODUCER = 101,
    AUDIO_AVATAR = 102,
    DURVENFACE3D = 103,
    AVACAP = 104,
    SCENE_LIGHT = 105,
    CAR_SERIES = 106,
    ACTION_RECOGNITION = 107,
    FACE_SMOOTH_CPU = 108,
    INDOOR_SEG = 109,
    BUILDING_NORMAL = 110,
    FACE_NEW_LANDMARK = 111,
    INTERACTIVE_MATTING = 112,
    FACE_BEAUTIFY = 113,
    SKIN_UNIFIED = 114,
    HAND_OBJECT_SEG_TRACK = 115,
    NH_INFERENCE = 116,
    NH_MODEL_PREVIEW = 117,
    NH_IMAGE_TRANSFORM = 118,
    NH_CONVERT_TO_TENSOR = 119,
    NH_STYLE_TRANSFER_POST_PROCESS = 120,
    NH_CLASSIFICATION = 121,
    NH_FACE_ALIGN = 122,
    NH_HAND_ALIGN = 123,
    NH_FACE_SELECT = 124,
    NAVI_AVATAR_DRIVE = 125,
    OBJECT_TRACKING = 126,
    HAIR_FLOW = 127,
    HAVATAR = 128,
    WATCH_TRYON = 129,};

// Number of real types (0 to kAlgorithmTypeCount - 1).
constexpr int32_t kAlgorithmTypeCount = 130;

// A copy of the text with every byte through tolower in the "C" locale
// (only ASCII letters change).  A null text gives an empty string.
std::string toLowerCase(const char* text);

struct AlgorithmTypeHash {
    size_t operator()(AlgorithmType type) const { return std::hash<int32_t>()(type); }
};

// Type -> lower-case node-type name, one entry per type.
extern std::unordered_map<AlgorithmType, std::string, AlgorithmTypeHash> ZaskAlgorithmTypeDesc;
// Lower-case node-type name -> type; gains the deprecated names on registration.
extern std::unordered_map<std::string, AlgorithmType> ZaskAlgorithmTypeMap;
// Node-type names older packages still use.
extern std::unordered_map<std::string, AlgorithmType> DepretedAlgorithmTypeMap;

}  // namespace Zask
