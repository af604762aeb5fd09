#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(LibraryExports, CInterfaceIsVisibleAndInternalsAreNot) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();

    using VersionFn = int (*)(char*, int);
    auto version = reinterpret_cast<VersionFn>(dlsym(lib, "vqe_effect_get_sdk_version"));
    ASSERT_NE(version, nullptr);
    char text[16];
    EXPECT_EQ(version(text, sizeof text), 0);
    EXPECT_STREQ(text, "9.6.0");
    EXPECT_EQ(version(text, 5), -1);
    EXPECT_EQ(version(nullptr, 16), -5);

    // C++ internals (the logger's singleton accessor) stay hidden.
    EXPECT_EQ(dlsym(lib, "_ZN8VQEBasic6VQELog12GetSingletonEv"), nullptr);
    dlclose(lib);
}

TEST(LibraryExports, EffectHandleInterfaceIsExported) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {
        "vqe_effect_create_handle", "vqe_effect_create", "vqe_effect_ai_create", "vqe_effect_destroy",
        "vqe_effect_ai_destroy", "vqe_effect_init", "vqe_effect_init_with_resource_finder",
        "vqe_effect_init_with_resource_finder_v2", "vqe_create_file_resource_finder", "vqe_effect_set_platform_config",
        "vqe_effect_set_adjustment_resource", "vqe_effect_set_using_asyn_api", "vqe_effect_ai_init",
        "vqe_effect_ai_algorithm_buffer", "vqe_effect_ai_process_buffer", "vqe_effect_ai_process_texture",
        "vqe_effect_ai_algorithm_texture", "vqe_effect_ai_algorithm_texture_force",
        "vqe_effect_ai_algorithm_texture_with_buffer", "vqe_effect_ai_set_intensity", "vqe_effect_available_features",
        "vqe_effect_get_sdk_commit", "vqe_effect_set_camera_fov", "vqe_effect_set_camera_intrinsic",
        "vqe_effect_set_flush_flag", "vqe_effect_onPause", "vqe_effect_onResume", "vqe_effect_set_width_height",
        "vqe_effect_set_safe_area", "vqe_effect_set_client_state", "vqe_effect_set_night_mode",
    };
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    dlclose(lib);
}

TEST(LibraryExports, DeviceTouchAndARHookInterfaceIsExported) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {
        "vqe_effect_set_device_rotation", "vqe_effect_set_device_rotation_timestamp", "vqe_effect_set_camera_pose",
        "vqe_set_tracking_status", "vqe_effect_touch_event", "vqe_effect_update_manipulation",
        "vqe_effect_process_touchEvent", "vqe_effect_ai_process_touch", "vqe_effect_ai_process_gesture",
        "vqe_effect_ai_set_device_rotation", "vqe_effect_get_duet_dst_texture_resolution",
        "vqe_register_slam_camera_callback", "vqe_buildin_slam_handler_will_release", "is_plane_valid",
        "clean_plane", "clean_circle",
    };
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    dlclose(lib);
}

TEST(LibraryExports, AudioInterfaceIsExported) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {
        "vqe_effect_set_bgm_enable", "vqe_effect_get_bgm_enable", "vqe_effect_set_bgm_mute",
        "vqe_effect_set_audio_player_factory", "vqe_effect_set_wy_audio_player_factory",
        "vqe_effect_get_audio_playing_progress", "vqe_effect_set_audio_playing_progress",
        "vqe_effect_set_music_node_filepath", "vqe_effect_set_music_time_func", "vqe_effect_set_play_audio_func",
        "vqe_effect_get_general_audio_status", "vqe_effect_music_brush_append_point",
    };
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    dlclose(lib);
}

TEST(LibraryExports, ComposerInterfaceIsExportedUnderBothSpellings) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {
        "vqe_effect_set_composer", "vqe_effect_composer_set_mode", "vqe_effect_composer_set_nodes",
        "vqe_effect_composer_set_nodes_with_tags", "vqe_effect_composer_append_nodes",
        "vqe_effect_composer_remove_nodes", "vqe_effect_composer_replace_nodes_with_tags",
        "vqe_effect_composer_dump_nodes", "vqe_effect_composer_release_dump_result",
        "vqe_effect_composer_get_node_paths", "vqe_effect_composer_set_brush2d_enabled",
        "vqe_effct_composer_get_brush2d_strokes", "vqe_effct_composer_set_brush2d_strokes",
        "vqe_effct_composer_set_strokes_rgba", "vqe_effect_ai_composer_set_nodes_with_tags",
        "vqe_effect_ai_composer_update_node", "vqe_effect_composer_set_states",
    };
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    dlclose(lib);
}

}  // namespace

namespace {

TEST(LibraryExports, DetectionResultCallsAreExportedUnderTheirOwnSpellings) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {
        "vqe_effect_ai_get_face_detect_result", "vqe_effect_ai_get_face_seg_result",
        "vqe_effect_ai_get_hand_detect_result", "vqe_effect_ai_get_skeleton_detect_result",
        "vqe_effect_ai_get_face_attr_detect_result", "vqe_effect_get_face_detect_result",
        "vqe_effect_get_skeleton_detect_result", "vqe_effect_get_microphone_attention_detect_result",
        "vqe_effect_get_face_cat_detect_result", "vqe_effect_get_hand_detect_result",
        "vqe_effect_get_hand_detect_roi_result", "vqe_effect_get_expression_detect_result",
        "vqe_effect_get_avatar_drive_result", "vqe_effect_get_tarsel_detetct_result",
        "vqe_effect_get_bling_detect_result", "vqe_effect_get_portait_matting_detect_result",
        "vqe_effect_get_sky_seg_detect_result", "vqe_effect_get_mug_detect_result",
        "vqe_effect_get_head_seg_detect_result", "vqe_effect_get_hair_color_detect_result",
        "vqe_effect_get_face_fitting_detect_result", "vqe_effect_get_general_algorithm_result",
        "vqe_effect_free_tarsel_detetct_result", "vqe_effect_get_face_attrs_detect_result",
        "vqe_effect_get_scene_recognition_detect_result", "vqe_effect_get_object_tracking_result",
        "vqe_effect_get_algorithm_detect_result", "vqe_effect_get_distortion_param",
    };
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    dlclose(lib);
}

}  // namespace

namespace {

TEST(LibraryExports, SegmentationModuleInterfacesAreExported) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {
        "SS_CreateHandler",  "SS_InitModelFromBuf",  "SS_SetParam",          "SS_GetOutputShape",
        "SS_DoSkySegment",   "SS_ReleaseHandle",     "HP_CreateHandler",     "HP_InitModelFromBuf",
        "HP_SetParamNew",    "HP_SetRefineParam",    "HP_DoHairParseing",    "HP_DoHairParseingWithSize",
        "HP_GetOutputShape", "HP_GetHairBbox",       "HP_GetHairParam",      "HP_ReleaseHandle",
        "ClothesSeg_CreateHandle", "ClothesSeg_LoadModelFromBuff", "ClothesSeg_SetParamF", "ClothesSeg_DO",
        "ClothesSeg_MallocResultMemory", "ClothesSeg_FreeResultMemory", "ClothesSeg_ReleaseHandle",
        "HSeg_CreateHandler", "HSeg_SetConfig",     "HSeg_SetParam",        "HSeg_SetModelFromBuff",
        "HSeg_DoHeadSeg",    "HSeg_ReleaseHandle",   "GS_CreateHandler",     "GS_InitModelFromBuf",
        "GS_SetParamF",      "GS_InitParam",         "GS_SetHomography",     "GS_DoGroundSegmentation",
        "GS_ReleaseHandle",  "FVS_CreateHandler",    "FVS_CreateHandlerFromBuf", "FVS_DoExtractFeature",
        "FVS_DoExtractFeatureSingle", "FVS_ReleaseHandle", "FVS_AlingCropInitHandle", "FVS_AlignCrop",
        "FVS_AlignCropRelease",
    };
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // A handle made and released through the library itself.
    using CreateFn = int (*)(void**);
    using ReleaseFn = int (*)(void*);
    auto create = reinterpret_cast<CreateFn>(dlsym(lib, "SS_CreateHandler"));
    auto release = reinterpret_cast<ReleaseFn>(dlsym(lib, "SS_ReleaseHandle"));
    ASSERT_TRUE(create && release);
    void* handle = nullptr;
    EXPECT_EQ(create(&handle), 0);
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(release(handle), 0);
    dlclose(lib);
}

}  // namespace

namespace {

TEST(LibraryExports, FaceAttributeAndClusteringInterfacesAreExported) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {
        "FS_CreateAttrHandlerFromBuf",   "FS_CreateAttrHandler",         "FS_AttrLoadModelFromBuff",
        "FS_AttrLoadModel",              "FS_AttrSetParam",              "FS_DoAttrPredict",
        "FS_DoAttrPredictBatch",         "FS_ReleaseAttrHandle",         "FaceClusting_CreateHandler",
        "FaceClusting_SetParamF",        "FaceClusting_DoClustering",    "FaceClusting_DoClusteringBatch",
        "FaceClusting_DoIncrementallyClusting", "FaceClusting_SetModel", "FaceClusting_SetModelFromBuf",
        "FaceClusting_DoRecognition",    "FaceClusting_ReleaseHandle",
    };
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // A clustering handle made and released through the library itself.
    using CreateFn = int (*)(void**);
    using ReleaseFn = int (*)(void*);
    auto create = reinterpret_cast<CreateFn>(dlsym(lib, "FaceClusting_CreateHandler"));
    auto release = reinterpret_cast<ReleaseFn>(dlsym(lib, "FaceClusting_ReleaseHandle"));
    ASSERT_TRUE(create && release);
    void* h = nullptr;
    EXPECT_EQ(create(&h), 0);
    EXPECT_EQ(release(h), 0);
    EXPECT_EQ(release(nullptr), -1);
    dlclose(lib);
}

}  // namespace

namespace {

// The beauty functions have C++ linkage: they resolve by their mangled names.
TEST(LibraryExports, FaceBeautyFunctionsResolveByMangledName) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {
        "_Z33FS_CreateFaceBeautyHandlerFromBufjPKcjPPv",
        "_Z26FS_CreateFaceBeautyHandlerjPKcPPv",
        "_Z22FS_DoFaceBeautyPredictPvPKh15PixelFormatTypeiiiPK14AIFaceInfoBaseiP12AIFaceBeauty",
        "_Z26FS_ReleaseFaceBeautyHandlePv",
    };
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    using CreateFn = int (*)(unsigned int, const char*, unsigned int, void**);
    auto create = reinterpret_cast<CreateFn>(dlsym(lib, names[0]));
    ASSERT_NE(create, nullptr);
    void* h = nullptr;
    EXPECT_EQ(create(4, nullptr, 10, &h), -3);
    dlclose(lib);
}

TEST(LibraryExports, EyeGanAndHdrNetInterfacesAreExported) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {
        "Gan_CreateHandler",       "Gan_InitModel",          "Gan_InitModelFromBuf", "Gan_SetParam",
        "Gan_DoFaceGan",           "Gan_ReleaseHandle",      "Hdrnet_CreateHandler", "Hdrnet_SetParam",
        "Hdrnet_InitModel",        "Hdrnet_InitModelFromBuf", "Hdrnet_GetModelParam", "Hdrnet_RunGridNet",
        "Hdrnet_PredictDiff",      "Hdrnet_ProcessAllInCPU", "Hdrnet_ReleaseHandle",
    };
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    using CreateFn = int (*)(void**);
    using ReleaseFn = int (*)(void*);
    auto create = reinterpret_cast<CreateFn>(dlsym(lib, "Hdrnet_CreateHandler"));
    auto release = reinterpret_cast<ReleaseFn>(dlsym(lib, "Hdrnet_ReleaseHandle"));
    ASSERT_TRUE(create && release);
    void* handle = nullptr;
    EXPECT_EQ(create(&handle), 0);
    EXPECT_EQ(release(handle), 0);
    EXPECT_EQ(release(nullptr), -16);
    dlclose(lib);
}

}  // namespace

namespace {

TEST(LibraryExports, FaceCropModuleInterfacesAreExported) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {
        "Teeth_CreateHandle", "Teeth_LoadModel", "Teeth_LoadModelFromBuff", "Teeth_SetParamF", "Teeth_DoPredict",
        "Teeth_ReleaseHandle", "Teeth_MallocResultMemory", "Teeth_FreeResultMemory", "FaceNewLandmark_CreateHandle",
        "FaceNewLandmark_LoadModel", "FaceNewLandmark_LoadModelFromBuff", "FaceNewLandmark_SetParamF",
        "FaceNewLandmark_DO", "FaceNewLandmark_GetOutlineInfo", "FaceNewLandmark_MallocResultMemory",
        "FaceNewLandmark_FreeResultMemory", "FaceNewLandmark_MallocResultMemoryFaceoutline",
        "FaceNewLandmark_FreeResultMemoryFaceoutline", "FaceNewLandmark_ReleaseHandle", "FPBS_CreateHandler",
        "FPBS_CreateHandlerFromBuf", "FPBS_DoExtractFeature", "FPBS_FaceBeautyPart", "FPBS_GetInputSize",
        "FPBS_ReleaseHandle", "GazeEstimation_CreateHandle", "GazeEstimation_LoadModel",
        "GazeEstimation_LoadModelFromBuff", "GazeEstimation_SetParamF", "GazeEstimation_SetParamS",
        "GazeEstimation_DO", "GazeEstimation_ReleaseHandle", "GazeEstimation_DbgPretty",
    };
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    using CreateFn = int (*)(void**);
    using ReleaseFn = int (*)(void*);
    for (const char* prefix : {"Teeth", "FaceNewLandmark", "GazeEstimation"}) {
        auto create = reinterpret_cast<CreateFn>(dlsym(lib, (std::string(prefix) + "_CreateHandle").c_str()));
        auto release = reinterpret_cast<ReleaseFn>(dlsym(lib, (std::string(prefix) + "_ReleaseHandle").c_str()));
        ASSERT_TRUE(create && release) << prefix;
        void* handle = nullptr;
        EXPECT_EQ(create(&handle), 0) << prefix;
        EXPECT_NE(handle, nullptr) << prefix;
        EXPECT_EQ(release(handle), 0) << prefix;
    }
    dlclose(lib);
}

TEST(LibraryExports, Head3dInterfaceIsExported) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {"Head3d_CreateHandle",       "Head3d_LoadModel",          "Head3d_LoadModelFromBuff",
                           "Head3d_SetParamF",          "Head3d_Fitting",            "Head3d_DO",
                           "Head3d_ReleaseHandle",      "Head3d_DbgPretty",          "Head3d_MallocResultMemory",
                           "Head3d_FreeResultMemory",   "Head3d_CopyResultMemory"};
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    using CreateFn = int (*)(void**);
    using ReleaseFn = int (*)(void*);
    using SetParamFn = int (*)(void*, int, float);
    auto create = reinterpret_cast<CreateFn>(dlsym(lib, "Head3d_CreateHandle"));
    auto release = reinterpret_cast<ReleaseFn>(dlsym(lib, "Head3d_ReleaseHandle"));
    auto setParam = reinterpret_cast<SetParamFn>(dlsym(lib, "Head3d_SetParamF"));
    ASSERT_TRUE(create && release && setParam);
    void* handle = nullptr;
    EXPECT_EQ(create(&handle), 0);
    EXPECT_EQ(setParam(handle, 1, 120.0f), -107);
    EXPECT_EQ(setParam(handle, 1, 60.0f), 0);
    EXPECT_EQ(release(handle), 0);
    dlclose(lib);
}

TEST(LibraryExports, FaceFittingInterfaceIsExportedWithoutTheSwapVariant) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {"FaceFitting_CreateHandle2",      "FaceFitting_InitModel2",
                           "FaceFitting_InitModelFromBuf2",  "FaceFitting_SetParam2",
                           "FaceFitting_MallocResultMemory", "FaceFitting_CopyResultMemory",
                           "FaceFitting_FreeResultMemory",   "FaceFitting_DoFitting3dMesh2",
                           "FaceFitting_ReleaseHandle2"};
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    EXPECT_EQ(dlsym(lib, "FaceFitting_DoFitting3dMesh2ForSwapperMe"), nullptr);
    using CreateFn = int (*)(void**);
    using SetParamFn = int (*)(void*, int, float);
    auto create = reinterpret_cast<CreateFn>(dlsym(lib, "FaceFitting_CreateHandle2"));
    auto release = reinterpret_cast<CreateFn>(dlsym(lib, "FaceFitting_ReleaseHandle2"));
    auto setParam = reinterpret_cast<SetParamFn>(dlsym(lib, "FaceFitting_SetParam2"));
    ASSERT_TRUE(create && release && setParam);
    void* handle = nullptr;
    EXPECT_EQ(create(&handle), 0);
    EXPECT_EQ(setParam(handle, 1, 10.0f), -16);  // no model yet
    EXPECT_EQ(release(&handle), 0);
    EXPECT_EQ(handle, nullptr);
    dlclose(lib);
}

TEST(LibraryExports, AnimalFaceInterfacesAreExported) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {"CF_CreateHandlerFromBuf", "CF_CreateHandler", "CF_DoPredict",  "CF_ReleaseHandle",
                           "PF_CreateHandlerFromBuf", "PF_CreateHandler", "PF_SetParam",   "PF_DoPredict",
                           "PF_DoDetect",             "PF_ReleaseHandle"};
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // A null model buffer: the cat module creates nothing, the pet module
    // leaves a null handle.
    using CatCreate = int (*)(const char*, int, unsigned int, void**);
    using PetCreate = int (*)(char*, int, unsigned int, int64_t, void**);
    auto cat = reinterpret_cast<CatCreate>(dlsym(lib, "CF_CreateHandlerFromBuf"));
    auto pet = reinterpret_cast<PetCreate>(dlsym(lib, "PF_CreateHandlerFromBuf"));
    ASSERT_TRUE(cat && pet);
    void* h = nullptr;
    EXPECT_EQ(cat(nullptr, 0, 10, &h), -3);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(pet(nullptr, 0, 10, 3, &h), -1);
    EXPECT_EQ(h, nullptr);
    dlclose(lib);
}

TEST(LibraryExports, SceneEngineBase64IsExported) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    using EncodeFn = char* (*)(const unsigned char*, size_t);
    using DecodeExFn = unsigned char* (*)(const char*, size_t, size_t*);
    auto encode = reinterpret_cast<EncodeFn>(dlsym(lib, "b64_encode"));
    auto decodeEx = reinterpret_cast<DecodeExFn>(dlsym(lib, "b64_decode_ex"));
    ASSERT_NE(encode, nullptr);
    ASSERT_NE(decodeEx, nullptr);
    EXPECT_NE(dlsym(lib, "b64_decode"), nullptr);
    char* text = encode(reinterpret_cast<const unsigned char*>("Man"), 3);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "TWFu");
    size_t length = 0;
    unsigned char* bytes = decodeEx(text, strlen(text), &length);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(memcmp(bytes, "Man", 3), 0);
    free(bytes);
    free(text);
    dlclose(lib);
}

TEST(LibraryExports, MusicVideoInterfaceIsExported) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {
        "vqe_effect_mv_set_template", "vqe_effect_mv_seek", "vqe_effect_mv_set_resolution",
        "vqe_effect_mv_request_resolution", "vqe_effect_mv_generate_info", "vqe_effect_mv_update_info_with_audio",
        "vqe_effect_mv_update_info_with_audio_cache", "vqe_effect_mv_get_info_cache",
        "vqe_effect_mv_get_algorithm_info", "vqe_effect_mv_set_record_param", "vqe_effect_mv_set_beat_param",
        "vqe_effect_mv_set_external_result", "vqe_effect_mv_set_load_resource_timeout",
        "vqe_effect_mv_get_algorithm_config_with_path", "vqe_effect_mv_check_resource_integrity",
        "vqe_effect_mv_release_info", "vqe_effect_mv_release_info_cache", "vqe_effect_mv_release_algorithm_info",
    };
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // The controller behind them stays hidden.
    EXPECT_EQ(dlsym(lib, "_ZN3VQE15VQEMVController6seekMVEdPK24vqe_mv_input_resource_stij"), nullptr);
    dlclose(lib);
}

TEST(LibraryExports, StandaloneDetectorInterfaceIsExported) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {
        "vqe_effect_ai_face_detect_create", "vqe_effect_ai_face_detect_add_extra_model",
        "vqe_effect_ai_face_detect_setparam", "vqe_effect_ai_face_detect", "vqe_effect_ai_face_mask_detect",
        "vqe_effect_ai_face_detect_destroy", "vqe_effect_ai_face_attribute_create",
        "vqe_effect_ai_face_attribute_detect", "vqe_effect_ai_face_attribute_detect_batch",
        "vqe_effect_ai_face_attribute_setparam", "vqe_effect_ai_face_attribute_destroy",
        "vqe_effect_ai_hand_detect_create", "vqe_effect_ai_hand_detect_setmodel", "vqe_effect_ai_hand_detect_setparam",
        "vqe_effect_ai_hand_detect", "vqe_effect_ai_hand_detect_destroy", "vqe_effect_ai_animoji_create",
        "vqe_effect_ai_animoji_set_model", "vqe_effect_ai_animoji_set_escale", "vqe_effect_ai_animoji_detect",
        "vqe_effect_ai_animoji_detect_with_face", "vqe_effect_ai_animoji_release",
    };
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // The handle table behind them stays hidden.
    EXPECT_EQ(dlsym(lib, "_ZN3VQE3api19DetectorHandleTable8instanceEv"), nullptr);
    dlclose(lib);
}

}  // namespace

namespace {

TEST(LibraryExports, ArScanFunctionsAreExported) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name :
         {"ARS_InitARScanFromBuffer", "ARS_ResetARScan", "ARS_RunARScan", "ARS_DestroyARScan", "ARS_GetName"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    using InitFn = void* (*)(const char*, unsigned int, const char*, unsigned int);
    using DestroyFn = int (*)(void*);
    auto init = reinterpret_cast<InitFn>(dlsym(lib, "ARS_InitARScanFromBuffer"));
    auto destroy = reinterpret_cast<DestroyFn>(dlsym(lib, "ARS_DestroyARScan"));
    ASSERT_TRUE(init && destroy);
    EXPECT_EQ(init(nullptr, 0, nullptr, 0), nullptr);  // no model
    EXPECT_EQ(destroy(nullptr), 0);
    dlclose(lib);
}

}  // namespace

TEST(LibraryExports, SceneEngineInterfaceIsExported) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {
        "lustrinef_algorithm_create", "lustrinef_algorithm_init", "lustrinef_algorithm_destroy",
        "lustrinef_effect_set_api_message_enabled", "lustrinef_effect_get_api_message_enabled",
        "lustrinef_effect_get_sdk_version", "lustrinef_effect_create", "lustrinef_effect_init",
        "lustrinef_effect_attach_algorithm", "lustrinef_effect_attach_photo_algorithm",
        "lustrinef_effect_attach_resource_finder", "lustrinef_effect_onPause", "lustrinef_effect_onResume",
        "lustrinef_effect_onLoad", "lustrinef_effect_onUnload", "lustrinef_effect_set_device_rotation",
        "lustrinef_effect_set_camera_position", "lustrinef_effect_set_device_orientation",
        "lustrinef_effect_set_memory_manager_enable", "lustrinef_effect_set_render_chain_reconstruction_enable",
        "lustrinef_effect_set_rt_share_enable", "lustrinef_effect_set_multi_renderer_device_enable",
        "lustrinef_effect_set_renderobjectlist_separation_enable", "lustrinef_effect_set_unified_shader_enable",
        "lustrinef_effect_set_new_metal_backend_enable", "lustrinef_effect_set_flipPatch_cube_3d_enable",
        "lustrinef_effect_set_refact_calibrate_enable", "lustrinef_effect_on_touch_event",
        "lustrinef_effect_set_width_height", "lustrinef_effect_set_safe_area", "lustrinef_effect_process_texture",
        "lustrinef_effect_process_nativeBuffer", "lustrinef_effect_destroy", "lustrinef_effect_update",
        "lustrinef_effect_post_event", "lustrinef_effect_script_manager_deinit",
        "lustrinef_effect_add_event_callback", "lustrinef_effect_remove_event_callback",
        "lustrinef_effect_set_thread_quorer",
    };
    static_assert(sizeof names / sizeof names[0] == 39, "the whole scene-engine interface");
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    dlclose(lib);
}
