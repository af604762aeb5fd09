// Music-video calls of the C interface: each handle call reaches the effect
// instance's music-video controller inside the call frame and answers the
// controller's code; records pass through unchanged.
#include "effect/api/vqe_effect_mv_api.h"

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/MusicVideo/VQEMVController.h"
#include "effect/Features/MusicVideo/parser/VQEMVParser.h"
#include "effect/Features/MusicVideo/preprocessor/VQEMVExternalResults.h"
#include "effect/api/ApiFrame.h"
#include "effect/base/EffectManager.h"
#include "foundation/log/VQELog.h"

using namespace VQE;
using namespace VQE::api;

namespace {

int nullArgument(const char* function, const char* argument) {
    VQE_LOGE("%s: null %s", function, argument);
    return kApiNullArgument;
}

// A framed call on the controller.  `check` runs first (after the null
// handle) and answers non-zero to refuse the call.
template <class Check, class Op>
int onController(const char* function, vqe_effect_handle_t handle, Check check, Op op) {
    return noThrow(function, [&]() {
        if (!handle) return int{kApiNullHandle};
        const int refused = check();
        if (refused != 0) return refused;
        return callEffect(handle, [&](EffectManager& e) {
            VQEMVController* controller = e.getMVController();
            if (!controller) return int{kApiFail};
            return op(*controller);
        });
    });
}

constexpr auto kNoCheck = []() { return 0; };

}  // namespace

VQE_EXPORT int vqe_effect_mv_set_template(vqe_effect_handle_t handle, const char* path,
                                          const vqe_mv_resource_base_info_st* resources, int count) {
    static const char* const f = "vqe_effect_mv_set_template";
    return onController(
        f, handle, [&]() { return !resources && count > 0 ? nullArgument(f, "resources") : 0; },
        [&](VQEMVController& c) { return c.setTemplatePathAndResources(path, resources, count); });
}

VQE_EXPORT int vqe_effect_mv_seek(vqe_effect_handle_t handle, double time, const vqe_mv_input_resource_st* inputs,
                                  int count, unsigned int output_texture) {
    static const char* const f = "vqe_effect_mv_seek";
    return onController(
        f, handle, [&]() { return !inputs && count > 0 ? nullArgument(f, "inputs") : 0; },
        [&](VQEMVController& c) { return c.seekMV(time, inputs, count, output_texture); });
}

VQE_EXPORT int vqe_effect_mv_set_resolution(vqe_effect_handle_t handle, int width, int height) {
    return onController("vqe_effect_mv_set_resolution", handle, kNoCheck, [&](VQEMVController& c) {
        MVResolutionSt size;
        size.w = width;
        size.h = height;
        return c.setResolution(size);
    });
}

VQE_EXPORT int vqe_effect_mv_request_resolution(vqe_effect_handle_t handle, int width, int height) {
    return onController("vqe_effect_mv_request_resolution", handle, kNoCheck, [&](VQEMVController& c) {
        c.setResolution(width, height);
        return 0;
    });
}

VQE_EXPORT int vqe_effect_mv_generate_info(vqe_effect_handle_t handle, vqe_mv_info_st* info) {
    // A null record is the controller's own -1003.
    return onController("vqe_effect_mv_generate_info", handle, kNoCheck,
                        [&](VQEMVController& c) { return c.generateMVInfo(info); });
}

VQE_EXPORT int vqe_effect_mv_update_info_with_audio(vqe_effect_handle_t handle, vqe_mv_info_st* info,
                                                    const vqe_mv_audio_base_properties_info_st* points, int count,
                                                    int count2, int audio_type, float audio_time_length) {
    static const char* const f = "vqe_effect_mv_update_info_with_audio";
    return onController(
        f, handle, [&]() { return !points && (count > 0 || count2 > 0) ? nullArgument(f, "points") : 0; },
        [&](VQEMVController& c) {
            return c.updateMVInfowithAudio(info, points, count, count2, audio_type, audio_time_length);
        });
}

VQE_EXPORT int vqe_effect_mv_update_info_with_audio_cache(vqe_effect_handle_t handle,
                                                          const vqe_mv_audio_base_properties_info_st* points,
                                                          int count, int count2, int audio_type,
                                                          float audio_time_length) {
    static const char* const f = "vqe_effect_mv_update_info_with_audio_cache";
    return onController(
        f, handle, [&]() { return !points && (count > 0 || count2 > 0) ? nullArgument(f, "points") : 0; },
        [&](VQEMVController& c) {
            return c.updateMVInfowithAudioCache(points, count, count2, audio_type, audio_time_length);
        });
}

VQE_EXPORT int vqe_effect_mv_get_info_cache(vqe_effect_handle_t handle, vqe_mv_info_cache_c_st** out) {
    static const char* const f = "vqe_effect_mv_get_info_cache";
    return onController(
        f, handle, [&]() { return !out ? nullArgument(f, "out-pointer") : 0; },
        [&](VQEMVController& c) {
            c.getMVInfoCache(out);
            return *out ? int{kApiOk} : int{kApiFail};
        });
}

VQE_EXPORT int vqe_effect_mv_get_algorithm_info(vqe_effect_handle_t handle, vqe_mv_algorithm_config** out) {
    static const char* const f = "vqe_effect_mv_get_algorithm_info";
    return onController(
        f, handle, [&]() { return !out ? nullArgument(f, "out-pointer") : 0; },
        [&](VQEMVController& c) {
            c.getMVAlgorithmInfo(out);
            return int{kApiOk};
        });
}

VQE_EXPORT int vqe_effect_mv_set_record_param(vqe_effect_handle_t handle, const char* json) {
    static const char* const f = "vqe_effect_mv_set_record_param";
    return onController(
        f, handle, [&]() { return !json ? nullArgument(f, "json") : 0; },
        [&](VQEMVController& c) {
            c.setMVRecordParam(json);
            return int{kApiOk};
        });
}

VQE_EXPORT int vqe_effect_mv_set_beat_param(vqe_effect_handle_t handle, const float* times, const int* values,
                                            int count) {
    return onController("vqe_effect_mv_set_beat_param", handle, kNoCheck, [&](VQEMVController& c) {
        c.setMVBeatParam(times, values, count);
        return int{kApiOk};
    });
}

VQE_EXPORT int vqe_effect_mv_set_external_result(vqe_effect_handle_t handle, int kind, const char* resource_path,
                                                 const char* algorithm_name, const char* key, const char* payload) {
    static const char* const f = "vqe_effect_mv_set_external_result";
    const auto check = [&]() {
        if (!resource_path) return nullArgument(f, "resource path");
        if (!algorithm_name) return nullArgument(f, "algorithm name");
        if (!key) return nullArgument(f, "key");
        if (!payload) return nullArgument(f, "payload");
        if (kind < VQE_MV_EXTERNAL_IMAGES || kind > VQE_MV_EXTERNAL_VIDEO) {
            VQE_LOGE("%s: unknown result kind %d", f, kind);
            return int{kApiFail};
        }
        return 0;
    };
    return onController(f, handle, check, [&](VQEMVController& c) {
        std::shared_ptr<vqe_external_algorithm_result> result;
        if (kind == VQE_MV_EXTERNAL_IMAGES)
            result = std::make_shared<vqe_external_images_algorithm_result>();
        else if (kind == VQE_MV_EXTERNAL_JSON)
            result = std::make_shared<vqe_external_json_algorithm_result>();
        else
            result = std::make_shared<vqe_external_video_algorithm_result>();
        result->resourcePath = resource_path;
        result->algorithmName = algorithm_name;
        result->key = key;
        result->payload = payload;
        c.setExternalAlgorithmResult(result);
        return int{kApiOk};
    });
}

VQE_EXPORT int vqe_effect_mv_set_load_resource_timeout(vqe_effect_handle_t handle, int microseconds) {
    return onController("vqe_effect_mv_set_load_resource_timeout", handle, kNoCheck, [&](VQEMVController& c) {
        c.setLoadResourceTimeoutUs(microseconds);
        return int{kApiOk};
    });
}

VQE_EXPORT int vqe_effect_mv_get_algorithm_config_with_path(const char* path, const char* const* resource_paths,
                                                            int count, vqe_mv_algorithm_config** out) {
    static const char* const f = "vqe_effect_mv_get_algorithm_config_with_path";
    return noThrow(f, [&]() {
        if (!path) return nullArgument(f, "path");
        if (!out) return nullArgument(f, "out-pointer");
        if (!resource_paths && count > 0) return nullArgument(f, "resource paths");
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            if (!resource_paths[i]) return nullArgument(f, "resource path");
            paths.emplace_back(resource_paths[i]);
        }
        return VQEMVController::getAlgorithmConfigWithPath(path, paths, out);
    });
}

VQE_EXPORT int vqe_effect_mv_check_resource_integrity(const char* path) {
    static const char* const f = "vqe_effect_mv_check_resource_integrity";
    return noThrow(f, [&]() {
        if (!path) return nullArgument(f, "path");
        return VQEMVController::checkoutResourceIntegrity(path) ? 1 : 0;
    });
}

VQE_EXPORT void vqe_effect_mv_release_info(vqe_mv_info_st* info) {
    noThrowVoid("vqe_effect_mv_release_info", [&]() {
        if (!info) return;
        VQEMVParser::releaseMVInfoEntries(info);
        delete[] info->audioPath;
        info->audioPath = nullptr;
    });
}

VQE_EXPORT void vqe_effect_mv_release_info_cache(vqe_mv_info_cache_c_st** cache) {
    noThrowVoid("vqe_effect_mv_release_info_cache", [&]() { VQEMVController::releaseMVInfoCache(cache); });
}

VQE_EXPORT void vqe_effect_mv_release_algorithm_info(vqe_mv_algorithm_config** info) {
    noThrowVoid("vqe_effect_mv_release_algorithm_info", [&]() { VQEMVController::releaseMVAlgoritmInfo(info); });
}
