#include "algorithm_graph/Base/ZaskAlgorithmMetaData.h"

#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

namespace Zask {

std::unordered_map<AlgorithmType, AlgorithmMetaData, AlgorithmTypeHash> ZaskAlgorithmDescMap;

namespace {

using Keys = std::initializer_list<const char*>;

struct MetaRow {
    AlgorithmType type;
    const char* name;
    Keys intKeys;
    Keys floatKeys;
    Keys stringKeys;
};

// In filling order.  The metadata name is the entry's own identifier and is
// not always the node-type name.
const MetaRow kMetaRows[] = {
    {FACE, "face",
     {"face_detect_mode", "face_fast_mode", "face_detect_interval", "face_detect_ability", "face_max_num",
      "face_force_detect"},
     {"face_base_smooth_level", "face_extra_smooth_level"},
     {"face_use_face_mask_model", "face_base_model_key", "face_extra_model_key", "face_extra_fast_model_name"}},
    {HAND, "hand",
     {"hand_detect_mode", "hand_delay_frame_count", "hand_ring_position"},
     {"hand_refresh_frame", "hand_max_hand_num", "hand_detect_min_side", "hand_cls_smooth_factor",
      "hand_use_action_smooth", "hand_algo_low_power_mode", "hand_algo_auto_mode",
      "hand_algo_time_elapsed_threshold", "hand_algo_max_test_frame", "hand_is_use_double_gesture",
      "hand_enlarge_factor_reg", "hand_naruto_gesture", "hand_use_smooth"},
     {}},
    {EXT_TEXTURE_PRODUCER, "extTextureProducer", {"input_channel"}, {}, {}},
    {TEXTURE_BLIT, "textureBlitter", {"width", "height", "input_channel"}, {}, {}},
    {RAW_IMAGE_PRODUCER, "imageProducer", {"input_channel"}, {}, {}},
    {HEAD_SEG, "head_seg", {"hs_enable_tracking", "hs_max_face"}, {}, {}},
    {FOOT, "foot", {"foot_use_mask", "foot_use_delay_mode"}, {}, {"foot_left_shoe", "foot_right_shoe", "foot_model"}},
    {EXPRESSION_DETECT, "expression_detect", {"face_attr_detect_ability", "face_attr_force_detect"},
     {"face_attr_m_threhold", "face_attr_f_threhold"}, {}},
    {FACE_FITTING, "face_fitting", {"ff_camera_type", "ff_modeltype", "ff_max_face_num"},
     {"ff_solver_lambda", "ff_solver_smooth"}, {}},
    {MATTING, "matting",
     {"matting_mp_edgemode", "matting_mp_frashevery", "matting_mp_outputminsidelen", "matting_mp_modeltype",
      "matting_mp_imagemode", "matting_use_snapshot", "matting_mp_forwardtype", "matting_mp_usegpu"},
     {},
     {"matting_mp_oclkernelbinpath"}},
    {HAIR, "hair", {"hp_detect_mode", "hp_output_min_side_len", "hp_refine_boundary"},
     {"hp_gaussian_k_size", "hp_gaussian_sigma", "hp_gaussian_scale", "hp_gaussian_k_size_outside",
      "hp_gaussian_sigma_outside", "hp_gaussian_scale_outside"},
     {"hp_model_name"}},
    {KAVENO, "kaveno", {"kaveno_model_type", "kaveno_crop_type"},
     {"kaveno_kkavenop0", "kaveno_kkavenop1", "kaveno_kkavenop2", "kaveno_kkavenop3", "kaveno_kkavenop4",
      "kaveno_kkavenop5", "kaveno_kkavenop6", "kaveno_kkavenop7", "kaveno_kkavenoP0", "kaveno_kkavenoP1",
      "kaveno_kkavenoP2", "kaveno_kkavenoP3", "kaveno_kkavenoP4", "kaveno_kkavenoP5", "kaveno_kkavenoP6",
      "kaveno_kkavenoP7"},
     {"kaveno_model_key"}},
    {SCENE_RECOG_V3, "sceneRecogV3", {"scene_v3_multi_label"}, {}, {}},
    {SLAM_TARN, "ruru_vari", {"tarn_slam_click_flag", "tarn_slam_with_depth_zask", "tarn_slam_human_stability"},
     {"tarn_slam_click_x", "tarn_slam_click_y", "tarn_slam_plane_normal_x", "tarn_slam_plane_normal_y",
      "tarn_slam_plane_normal_z"},
     {"tarn_slam_alg_node", "tarn_slam_version_zask"}},
    {HEAD_FITTING, "HeadFitting", {}, {"hf_fov", "hf_znear", "hf_zfar", "hf_scale"}, {}},
    {BUILDING_SEG, "building_seg",
     {"building_seg_type", "building_seg_step", "building_seg_label_prop_step",
      "building_seg_label_require_building_brightness"},
     {},
     {"building_seg_model_key"}},
    {CLOTHES_SEG, "clothesseg", {}, {"clothseg_point_amount", "clothseg_frame_ratio"}, {"clothseg_model_key"}},
    {SCENE_NORMAL, "scene_normal", {"scene_normal_model_key"}, {}, {}},
    {SKELETON, "skeleton",
     {"base_skip_frames", "skeleton_body_max_count", "skeleton_force_detect", "skeleton_image_mode",
      "skeleton_extract_backbone_feature"},
     {},
     {"skeleton_model_key"}},
    {ACTION_DETECT, "actionDetect", {"action_detect_static_enabled", "action_detect_sequence_enabled"}, {},
     {"action_detect_static_model_key", "action_detect_sequence_model_key"}},
    {ACTION_RECOGNITION, "actionrecognition", {"base_skip_frames", "action_recognition_model_type"}, {},
     {"action_recognition_model_key", "action_recognition_tmpl_name"}},
    {AVATAR_DRIVE, "avatar_drive", {}, {}, {"avatar_drive_model_key"}},
    {BLING, "bling", {"bling_highlight_mode"}, {}, {}},
    {GAZE_ESTIMATION, "gazeestimation", {}, {}, {}},
    {TEETH, "teeth", {},
     {"teeth_use_mouth_filter", "teeth_use_teeth_filter", "teeth_mouth_threshold", "teeth_teeth_param"},
     {"teeth_model_key"}},
    {NAIL, "nail", {"nail_need_keypoint"}, {}, {"nail_model_key_seg", "nail_model_key_kpts"}},
    {MUG, "mug", {}, {}, {}},
    {OBJECT_DETECT, "object_detect", {"object_detect_object_type"}, {}, {"object_detect_model_key"}},
    {LAUGH_GAN, "laughgan", {"laugh_gan_model_type"}, {}, {}},
    {MEMOJI_MATCH, "memoji", {}, {},
     {"memoji_match_hair_model_key", "memoji_match_facial_model_key", "memoji_match_glasses_model_key"}},
    {JOINTS1, "joints1", {}, {}, {}},
    {JOINTS2, "joints2", {}, {}, {}},
    {GROUND_SEG, "groundseg", {}, {}, {}},
    {FACE_GAN, "face_gan", {"face_gan_detect_config"}, {}, {"face_gan_model_key"}},
    {HDR_NET, "hdrnet", {"hdr_net_model_type", "hdr_net_interval", "hdr_net_use_absolute_model_path"}, {},
     {"hdr_net_model_key", "hdr_net_absolute_model_path"}},
    {FACE_PET_DETECT, "face_pet_detect", {"use_imagemode", "config_type"}, {}, {"model_key"}},
    {MANGA, "manga",
     {"manga_mixedMaxFces", "manga_petSupport", "manga_attrOpt", "manga_needBackground", "manga_modelType",
      "manga_backend_type", "manga_maxFces", "manga_maxPetFces", "manga_maxPersonFces", "manga_paramVer",
      "manga_rtype", "manga_alignFace", "manga_selType", "manga_numThread", "manga_alignType"},
     {"manga_vAlpha", "manga_vBeta", "manga_boyThreshold", "manga_chinScale", "manga_eyeScale",
      "manga_xCenterScale"},
     {"manga_model_key", "manga_paramModelIdx", "manga_edgeScale", "manga_yminscale"}},
    {TRACKING_AR, "tracking_ar",
     {"tracking_ar_ext_tracking_type", "tracking_ar_ext_tracking_points_threshold", "tracking_ar_need_gyro",
      "tracking_ar_reset", "tracking_ar_is_arkit_available", "tracking_ar_is_calib_enabled",
      "tracking_ar_is_calib_set", "tracking_ar_need_plane_img", "tracking_ar_plane_img_width",
      "tracking_ar_plane_img_height"},
     {"tracking_ar_smoothness", "tracking_ar_calib_fov"},
     {"tracking_ar_model_key", "tracking_ar_model_path"}},
    {FACE_SMOOTH_CPU, "facesmoothcpu", {}, {}, {}},
    {HAND_OBJECT_SEG_TRACK, "handobjectsegtrack",
     {"hand_object_seg_track_store_frame_thresh", "hand_object_seg_track_lost_frame_thresh",
      "hand_object_seg_track_use_optical_flow", "hand_object_seg_track_seg_step",
      "hand_object_seg_track_label_prop_step"},
     {"hand_object_seg_track_match_dist_thresh", "hand_object_seg_track_object_size_thresh",
      "hand_object_seg_track_hand_size_thresh", "hand_object_seg_track_prop_decay_rate",
      "hand_object_seg_track_prop_weight"},
     {"hand_object_seg_track_model_name"}},
    {AFTER_EFFECT, "after_effect", {"after_effect_func_type"}, {}, {}},
    {SCENE_RECOGNITION, "scene_recognition", {"scene_recog_use_old"}, {}, {"scene_model_key"}},
    {WATCH_TRYON, "watch_tryon", {"watch_tryon_fast_mode"}, {}, {"watch_tryon_model_name"}},
};

// Every key not listed here has usage code 3.
int32_t usageOf(const std::string& key) {
    static const std::unordered_map<std::string, int32_t> kUsage = [] {
        std::unordered_map<std::string, int32_t> usage;
        for (const char* k : {"input_channel", "hs_max_face", "hand_max_hand_num", "skeleton_force_detect",
                              "skeleton_image_mode", "action_detect_static_enabled",
                              "action_detect_sequence_enabled", "bling_highlight_mode"}) {
            usage[k] = 1;
        }
        for (const char* k :
             {"face_detect_mode", "face_fast_mode", "face_force_detect", "hand_use_action_smooth",
              "hand_algo_low_power_mode", "hand_algo_auto_mode", "hand_is_use_double_gesture",
              "hand_naruto_gesture", "hand_use_smooth", "hs_enable_tracking", "foot_use_mask",
              "foot_use_delay_mode", "face_attr_force_detect", "ff_camera_type", "ff_modeltype",
              "matting_mp_edgemode", "matting_mp_modeltype", "matting_mp_imagemode", "matting_use_snapshot",
              "matting_mp_forwardtype", "matting_mp_usegpu", "hp_detect_mode", "hp_refine_boundary",
              "kaveno_model_type", "kaveno_crop_type", "scene_v3_multi_label", "tracking_ar_ext_tracking_type"}) {
            usage[k] = 2;
        }
        for (const char* k : {"face_detect_ability", "hand_detect_mode", "face_attr_detect_ability"}) usage[k] = 4;
        for (const char* k : {"foot_model", "matting_mp_oclkernelbinpath", "hand_object_seg_track_model_name",
                              "watch_tryon_model_name"}) {
            usage[k] = 5;
        }
        return usage;
    }();
    auto it = kUsage.find(key);
    return it == kUsage.end() ? 3 : it->second;
}

// Owner of the parameter records; the metadata maps only point at them.
std::vector<std::unique_ptr<AlgorithmParamMetaData>>& paramRecords() {
    static std::vector<std::unique_ptr<AlgorithmParamMetaData>> records;
    return records;
}

void addKeys(AlgorithmMetaData& entry, Keys keys, AlgorithmParamType valueType) {
    for (const char* key : keys) {
        entry.keys.insert(key);
        auto record = std::make_unique<AlgorithmParamMetaData>();
        record->key = key;
        record->valueType = valueType;
        record->usage = usageOf(record->key);
        entry.params[record->key] = record.get();
        paramRecords().push_back(std::move(record));
    }
}

}  // namespace

void initAlgorithmMetaDataInternal() {
    for (const MetaRow& row : kMetaRows) {
        AlgorithmMetaData& entry = ZaskAlgorithmDescMap[row.type];
        entry.name = row.name;
        entry.type = row.type;
        addKeys(entry, row.intKeys, PARAM_TYPE_INT);
        addKeys(entry, row.floatKeys, PARAM_TYPE_FLOAT);
        addKeys(entry, row.stringKeys, PARAM_TYPE_STRING);
    }
    // Owners are set once every entry of the table exists.
    for (auto& entry : ZaskAlgorithmDescMap) {
        for (auto& param : entry.second.params) param.second->owner = &entry.second;
    }
}

void initAlgorithmMetaData() {
    static std::once_flag once;
    std::call_once(once, initAlgorithmMetaDataInternal);
}

}  // namespace Zask
