#include "algorithm_graph/Base/ZaskAlgorithmType.h"

namespace Zask {

namespace {

// Enumerator names in type order; the lower-case node-type names derive from them.
const char* const kEnumeratorNames[kAlgorithmTypeCount] = {
    "RAW_IMAGE_PRODUCER",
    "EXT_TEXTURE_PRODUCER",
    "ARRAY_BUFFER_PRODUCER",
    "TEXTURE_BLIT",
    "FACE",
    "FAKE_FACE",
    "HAND",
    "SKELETON",
    "FACE_VERIFY",
    "FACE_ATTR",
    "FACE_CLUSTING",
    "HAIR",
    "MATTING",
    "SLAM_TARN",
    "CAT_FACE",
    "MUG",
    "FACE_FITTING",
    "AVATAR_DRIVE",
    "OBJECT_DETECT",
    "ARSCAN",
    "CLOTHES_SEG",
    "CAR_SEG",
    "HEAD_SEG",
    "TARSEL",
    "FACE_PART_BEAUTY",
    "SCENE_RECOGNITION",
    "FACE_GAN",
    "OLD_GAN",
    "TRACKING_AR",
    "SIMILARITY",
    "AFTER_EFFECT",
    "AUTO_REFRAME",
    "SCENE_RECOG_V2",
    "PORN_CLS",
    "VIDEO_MOMENT",
    "VIDEO_TEMP_REC",
    "VIDEO_CLS",
    "VIDEO_MATTING",
    "BLING",
    "YOUNG_GAN",
    "LAUGH_GAN",
    "SKELETON_POSE_3D",
    "UPPERBODY3D",
    "AVATAR_3D",
    "GROUND_SEG",
    "FOOT",
    "EXPRESSION_DETECT",
    "BUILDING_SEG",
    "BEAUTY_GAN",
    "SKIN_SEG",
    "SWAPPER_ME",
    "FACE_LIGHT",
    "KAVENO",
    "FCEALIGN",
    "CVTCOLOR",
    "RESIZE",
    "DATACONVERT",
    "VEXONN",
    "SCENE_RECOG_V3",
    "DEPTH",
    "SALIENCY_SEG",
    "DYNAMIC_GESTURE",
    "HEAD_FITTING",
    "DEEP_INPAINT",
    "SKY_SEG",
    "HUMAN_PARSING",
    "PICTURE_AR",
    "EAR_SEG",
    "CLOTH_CLASS",
    "SCENE_NORMAL",
    "FOOD_COMICS",
    "PET_MATTING",
    "ACTION_DETECT",
    "GAZE_ESTIMATION",
    "TEETH",
    "NAIL",
    "NODE_HUB_IMAGE_TRANSFORM",
    "NODE_HUB_FACE_SELECT",
    "NODE_HUB_FACE_ALIGN",
    "NODE_HUB_HAND_ALIGN",
    "NODE_HUB_INFERENCE",
    "YORN",
    "HAND_TV",
    "LICENSE_PLATE_DETECT",
    "MEMOJI_MATCH",
    "HDR_NET",
    "FACE_MASK",
    "MV_TEMP_REC",
    "BLOCKGAN",
    "JOINTS1",
    "JOINTS2",
    "FIND_CONTOUR",
    "RGBD2MESH",
    "OIL_PAINT",
    "BIG_GAN",
    "FACE_PET_DETECT",
    "GENDER_GAN",
    "FEMALE_GAN",
    "MANGA",
    "VIDEO_SR",
    "OBJECT_DETECTION2",
    "AUDIO_PRODUCER",
    "AUDIO_AVATAR",
    "DURVENFACE3D",
    "AVACAP",
    "SCENE_LIGHT",
    "CAR_SERIES",
    "ACTION_RECOGNITION",
    "FACE_SMOOTH_CPU",
    "INDOOR_SEG",
    "BUILDING_NORMAL",
    "FACE_NEW_LANDMARK",
    "INTERACTIVE_MATTING",
    "FACE_BEAUTIFY",
    "SKIN_UNIFIED",
    "HAND_OBJECT_SEG_TRACK",
    "NH_INFERENCE",
    "NH_MODEL_PREVIEW",
    "NH_IMAGE_TRANSFORM",
    "NH_CONVERT_TO_TENSOR",
    "NH_STYLE_TRANSFER_POST_PROCESS",
    "NH_CLASSIFICATION",
    "NH_FACE_ALIGN",
    "NH_HAND_ALIGN",
    "NH_FACE_SELECT",
    "NAVI_AVATAR_DRIVE",
    "OBJECT_TRACKING",
    "HAIR_FLOW",
    "HAVATAR",
    "WATCH_TRYON",};

std::string nodeTypeName(int32_t type) {
    // The plane-tracking SLAM node has always been named "ruru_vari" in graph
    // descriptions and metadata; its enumerator name is only the C++ spelling.
    if (type == SLAM_TARN) return "ruru_vari";
    return toLowerCase(kEnumeratorNames[type]);
}

std::unordered_map<AlgorithmType, std::string, AlgorithmTypeHash> buildTypeDesc() {
    std::unordered_map<AlgorithmType, std::string, AlgorithmTypeHash> desc;
    for (int32_t t = 0; t < kAlgorithmTypeCount; ++t) {
        desc.emplace(static_cast<AlgorithmType>(t), nodeTypeName(t));
    }
    return desc;
}

std::unordered_map<std::string, AlgorithmType> buildTypeMap() {
    std::unordered_map<std::string, AlgorithmType> map;
    for (int32_t t = 0; t < kAlgorithmTypeCount; ++t) {
        map.emplace(nodeTypeName(t), static_cast<AlgorithmType>(t));
    }
    return map;
}

}  // namespace

std::string toLowerCase(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out) {
        // The "C" locale changes ASCII letters only, whatever the process locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::unordered_map<AlgorithmType, std::string, AlgorithmTypeHash> ZaskAlgorithmTypeDesc = buildTypeDesc();
std::unordered_map<std::string, AlgorithmType> ZaskAlgorithmTypeMap = buildTypeMap();
std::unordered_map<std::string, AlgorithmType> DepretedAlgorithmTypeMap = {
    {"textureProducer", EXT_TEXTURE_PRODUCER},
    {"imageProducer", RAW_IMAGE_PRODUCER},
    {"face", FACE},
    {"hand", HAND},
    {"matting", MATTING},
    {"bg", MATTING},
    {"video_matting", VIDEO_MATTING},
    {"blit", TEXTURE_BLIT},
    {"headseg", HEAD_SEG},
    {"facefitting", FACE_FITTING},
    {"expression_detect", EXPRESSION_DETECT},
    {"face_light", FACE_LIGHT},
    {"tarnSlam", SLAM_TARN},
};

}  // namespace Zask
