// Detection results of the effect interface: each call looks the handle up
// and forwards the caller's record to the effect manager's getter for its
// kind.  No trace line and no usage event: apps poll these every frame.

#include <cstdint>

#include "effect/api/ApiFrame.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/base/EffectManager.h"
#include "effect/base/TarselResultMemory.h"

using VQE::EffectManager;

namespace {

using Getter = int (EffectManager::*)(VQE::vqe_base_effect_info_st*);

// -5 for a null handle before any lookup; -6 for a null record or an unknown
// handle (the same code for both); otherwise the getter's code unchanged.
int forward(const char* function, void* handle, vqe_base_effect_info_st* record, Getter getter) {
    return VQE::api::noThrow(function, [&] {
        if (!handle) return static_cast<int>(VQE::api::kApiNullHandle);
        if (!record) return static_cast<int>(VQE::api::kApiUnknownHandle);
        return VQE::api::callEffect(handle, [&](EffectManager& manager) {
            return (manager.*getter)(reinterpret_cast<VQE::vqe_base_effect_info_st*>(record));
        });
    });
}

}  // namespace

#define VQE_RESULT_GETTER(function, getter)                                          \
    VQE_EXPORT int function(void* handle, vqe_base_effect_info_st* record) {         \
        return forward(#function, handle, record, &EffectManager::getter);           \
    }

VQE_RESULT_GETTER(vqe_effect_get_face_detect_result, getFaceDetectResult)
VQE_RESULT_GETTER(vqe_effect_get_skeleton_detect_result, getSkeletonDetectResult)
VQE_RESULT_GETTER(vqe_effect_get_microphone_attention_detect_result, getMicrophoneAttentionResult)
VQE_RESULT_GETTER(vqe_effect_get_face_cat_detect_result, getCatFaceDetectResult)
VQE_RESULT_GETTER(vqe_effect_get_hand_detect_result, getHandDetectResult)
VQE_RESULT_GETTER(vqe_effect_get_hand_detect_roi_result, getHandDetectRoiResult)
VQE_RESULT_GETTER(vqe_effect_get_expression_detect_result, getExpressionResult)
VQE_RESULT_GETTER(vqe_effect_get_avatar_drive_result, getAvatarDriveResult)
VQE_RESULT_GETTER(vqe_effect_get_tarsel_detetct_result, getTarselDetectResult)
VQE_RESULT_GETTER(vqe_effect_get_bling_detect_result, getBlingDetectResult)
VQE_RESULT_GETTER(vqe_effect_get_portait_matting_detect_result, getPortraitMattingDetectResult)
VQE_RESULT_GETTER(vqe_effect_get_sky_seg_detect_result, getSkySegDetectResult)
VQE_RESULT_GETTER(vqe_effect_get_mug_detect_result, getMugDetectResult)
VQE_RESULT_GETTER(vqe_effect_get_head_seg_detect_result, getHeadSegDetectResult)
VQE_RESULT_GETTER(vqe_effect_get_hair_color_detect_result, getHairColorDetectResult)
VQE_RESULT_GETTER(vqe_effect_get_face_fitting_detect_result, getFaceFittingDetectResult)

#undef VQE_RESULT_GETTER

VQE_EXPORT int vqe_effect_get_general_algorithm_result(void* handle, vqe_base_effect_info_st* record, int bit,
                                                       int option) {
    return VQE::api::noThrow(__func__, [&] {
        if (!handle) return static_cast<int>(VQE::api::kApiNullHandle);
        if (!record) return static_cast<int>(VQE::api::kApiUnknownHandle);
        return VQE::api::callEffect(handle, [&](EffectManager& manager) {
            return manager.getGeneralAlgorithmResult(reinterpret_cast<VQE::vqe_base_effect_info_st*>(record), bit,
                                                     option);
        });
    });
}

VQE_EXPORT int vqe_effect_free_tarsel_detetct_result(void*, vqe_tarsel_detect_result_st* record) {
    return VQE::api::noThrow(__func__, [&] {
        if (!record) return static_cast<int>(VQE::api::kApiNullArgument);
        VQE::releaseTarselResult(*record);
        return 0;
    });
}

VQE_EXPORT int vqe_effect_get_face_attrs_detect_result(void*, vqe_base_effect_info_st*) { return -3; }
VQE_EXPORT int vqe_effect_get_scene_recognition_detect_result(void*, vqe_base_effect_info_st*) { return -3; }
VQE_EXPORT int vqe_effect_get_object_tracking_result(void*, vqe_base_effect_info_st*) { return -3; }
VQE_EXPORT int vqe_effect_get_algorithm_detect_result(void*, vqe_base_effect_info_st*) { return 0; }
VQE_EXPORT int vqe_effect_get_distortion_param(void*, void*) { return 0; }
