// Calls that steer detection: requirements in their three public forms,
// detection-only input, sizes and timing, extra and run-time parameters,
// model assignment, the model files of requirement names, and the retired
// detection switches.
#include <cstdint>
#include <string>
#include <vector>

#include "effect/api/ApiFrame.h"
#include "effect/api/ApiRecords.h"
#include "effect/api/vqe_effect_algorithm_api.h"
#include "effect/base/EffectManager.h"
#include "effect/base/EffectQuorerSetter.h"

using VQE::EffectManager;
using namespace VQE::api;

namespace {

int nullArgument(const char* fn, const char* what) {
    VQE_LOG(6, "%s: null %s", fn, what);
    return kApiNullArgument;
}

// An array record that says it lists bit numbers must list them.
bool arrayUsable(const VqeRequirementNew_ST* r) { return r && (r->count <= 0 || r->bits); }

template <class Work>
int onEngine(const char* fn, vqe_effect_handle_t handle, Work&& work, int unknown = kApiUnknownHandle) {
    return noThrow(fn, [&]() { return callEffect(handle, std::forward<Work>(work), unknown); });
}

vqe_requirement_words_st wordsOf(const VqeRequirement& r) {
    vqe_requirement_words_st words{ToULLong(r.algorithmReq), r.algorithmParam};
    return words;
}

// A value answer of a framed call: `fallback` for a null or unknown handle.
template <class T, class Work>
T valueOf(const char* fn, vqe_effect_handle_t handle, T fallback, Work&& work) {
    T out = fallback;
    noThrow(fn, [&]() {
        return callEffect(handle, [&](EffectManager& e) {
            out = work(e);
            return 0;
        });
    });
    return out;
}

int64_t executeTime(const char* fn, vqe_effect_handle_t handle, const std::bitset<128>& bits) {
    return valueOf<int64_t>(fn, handle, -1, [&](EffectManager& e) { return e.algorithmExecuteTime(bits); });
}

}  // namespace

// ---------------------------------------------------------------- requirements

VQE_EXPORT int vqe_effect_refresh_algorithm(vqe_effect_handle_t handle, uint64_t requirement, bool merge) {
    return onEngine("vqe_effect_refresh_algorithm", handle,
                    [&](EffectManager& e) { return e.refreshAlgorithm(requirementOfWord(requirement), merge); });
}

VQE_EXPORT int vqe_effect_refresh_new_algorithm(vqe_effect_handle_t handle, uint64_t requirement, uint64_t flags,
                                                bool merge) {
    return onEngine("vqe_effect_refresh_new_algorithm", handle, [&](EffectManager& e) {
        return e.refreshAlgorithm(requirementOfWords(requirement, flags), merge);
    });
}

VQE_EXPORT int vqe_effect_refresh_algorithm_array(vqe_effect_handle_t handle, const VqeRequirementNew_ST* requirement,
                                                  bool merge) {
    const char* fn = "vqe_effect_refresh_algorithm_array";
    if (!handle) return kApiNullHandle;
    if (!arrayUsable(requirement)) return nullArgument(fn, "requirement or bit numbers");
    return onEngine(fn, handle, [&](EffectManager& e) {
        return e.refreshAlgorithm(translate_requirement_array_to_bitset(*requirement), merge);
    });
}

VQE_EXPORT int vqe_effect_set_external_algorithm(vqe_effect_handle_t handle, uint64_t requirement) {
    return onEngine("vqe_effect_set_external_algorithm", handle, [&](EffectManager& e) {
        e.setExternalAlgorithm(requirementOfWord(requirement));
        return 0;
    });
}

VQE_EXPORT int vqe_effect_set_external_new_algorithm(vqe_effect_handle_t handle, uint64_t requirement,
                                                     uint64_t flags) {
    return onEngine("vqe_effect_set_external_new_algorithm", handle, [&](EffectManager& e) {
        e.setExternalAlgorithm(requirementOfWords(requirement, flags));
        return 0;
    });
}

VQE_EXPORT int vqe_effect_set_external_algorithm_array(vqe_effect_handle_t handle,
                                                       const VqeRequirementNew_ST* requirement) {
    const char* fn = "vqe_effect_set_external_algorithm_array";
    if (!handle) return kApiNullHandle;
    if (!arrayUsable(requirement)) return nullArgument(fn, "requirement or bit numbers");
    return onEngine(fn, handle, [&](EffectManager& e) {
        e.setExternalAlgorithm(translate_requirement_array_to_bitset(*requirement));
        return 0;
    });
}

VQE_EXPORT uint64_t vqe_effect_get_requirment(vqe_effect_handle_t handle) {
    return valueOf<uint64_t>("vqe_effect_get_requirment", handle, ~uint64_t{0},
                             [](EffectManager& e) { return ToULLong(e.getNewRequirment().algorithmReq); });
}

VQE_EXPORT vqe_requirement_words_st vqe_effect_get_new_requirment(vqe_effect_handle_t handle) {
    return valueOf<vqe_requirement_words_st>("vqe_effect_get_new_requirment", handle, vqe_requirement_words_st{0, 0},
                                             [](EffectManager& e) { return wordsOf(e.getNewRequirment()); });
}

VQE_EXPORT vqe_requirement_words_st vqe_effect_get_external_requirement(vqe_effect_handle_t handle) {
    return valueOf<vqe_requirement_words_st>("vqe_effect_get_external_requirement", handle,
                                             vqe_requirement_words_st{0, 0},
                                             [](EffectManager& e) { return wordsOf(e.getExternalRequirement()); });
}

VQE_EXPORT int vqe_effect_get_requirment_array(vqe_effect_handle_t handle, VqeRequirementNew_ST* requirement) {
    const char* fn = "vqe_effect_get_requirment_array";
    return onEngine(
        fn, handle,
        [&](EffectManager& e) {
            if (!requirement) return nullArgument(fn, "record");
            const VqeRequirement r = e.getNewRequirment();
            int32_t count = 0;
            requirement->bits = const_cast<int32_t*>(e.requirementBitNumbers(r, count));
            requirement->requirement = ToULLong(r.algorithmReq);
            requirement->flags = r.algorithmParam;
            requirement->count = count;
            return 0;
        },
        kApiNullHandle);
}

// ---------------------------------------------------------------- detection input

VQE_EXPORT int vqe_effect_algorithm_texture_force(vqe_effect_handle_t handle, int texture, int force,
                                                  double timestamp) {
    // An unknown handle answers -5, as for the null handle.
    if (!handle || !VQE::effectManagers->getPointerHandleGuard(slotOf(handle))) return kApiNullHandle;
    vqe_src_texture_st source{};
    source.texture = static_cast<uint32_t>(texture);
    return vqe_effect_algorithm_multi_texture(handle, &source, 1u, force, timestamp);
}

VQE_EXPORT int vqe_effect_algorithm_texture(vqe_effect_handle_t handle, int texture, double timestamp) {
    return vqe_effect_algorithm_texture_force(handle, texture, 0, timestamp);
}

VQE_EXPORT int vqe_effect_algorithm_buffer(vqe_effect_handle_t handle, int width, int height,
                                           const unsigned char* pixels, vqe_pixel_format format, double timestamp) {
    return onEngine("vqe_effect_algorithm_buffer", handle, [&](EffectManager& e) {
        return e.algorithmBuffer(width, height, pixels, format, timestamp, 1.0f, 1.0f);
    });
}

// ---------------------------------------------------------------- parameters, timing, state

VQE_EXPORT int vqe_algorithm_get_size(vqe_effect_handle_t handle, int* width, int* height) {
    return onEngine("vqe_algorithm_get_size", handle, [&](EffectManager& e) {
        e.getAlgorithmSize(width, height);
        return 0;
    });
}

VQE_EXPORT void vqe_effect_set_algorithm_change_msg(vqe_effect_handle_t handle, int message, bool value) {
    onEngine("vqe_effect_set_algorithm_change_msg", handle,
             [&](EffectManager& e) { return e.setAlgorithmChangeMsg(message, value); });
}

VQE_EXPORT bool vqe_effect_get_algorithm_change_msg(vqe_effect_handle_t handle, int message) {
    return valueOf<bool>("vqe_effect_get_algorithm_change_msg", handle, false,
                         [&](EffectManager& e) { return e.getAlgorithmChangeMsg(message) != 0; });
}

VQE_EXPORT int64_t vqe_effect_get_algorithm_execute_time(vqe_effect_handle_t handle, uint64_t requirement) {
    return executeTime("vqe_effect_get_algorithm_execute_time", handle, std::bitset<128>(requirement));
}

VQE_EXPORT int64_t vqe_effect_get_new_algorithm_execute_time(vqe_effect_handle_t handle, uint64_t requirement) {
    return executeTime("vqe_effect_get_new_algorithm_execute_time", handle, std::bitset<128>(requirement));
}

VQE_EXPORT int64_t vqe_effect_get_one_algorithm_execute_time(vqe_effect_handle_t handle,
                                                             const VqeRequirementNew_ST* requirement) {
    const char* fn = "vqe_effect_get_one_algorithm_execute_time";
    if (!requirement) return nullArgument(fn, "record");
    std::bitset<128> bits;
    if (requirement->requirement != 0) {
        bits = std::bitset<128>(requirement->requirement);
    } else if (requirement->count >= 1 && requirement->bits && requirement->bits[0] >= 0 &&
               requirement->bits[0] < 128) {
        bits.set(static_cast<size_t>(requirement->bits[0]));
    } else {
        return kApiNullArgument;
    }
    return executeTime(fn, handle, bits);
}

VQE_EXPORT float vqe_effect_get_frame_per_second(vqe_effect_handle_t handle) {
    return valueOf<float>("vqe_effect_get_frame_per_second", handle, -1.0f,
                          [](EffectManager& e) { return e.framePerSecond(); });
}

VQE_EXPORT int vqe_effect_set_algorithm_ext_param(vqe_effect_handle_t handle, const vqe_algorithm_ext_param_st* param) {
    if (!handle) return kApiNullHandle;
    if (!param) return kApiUnknownHandle;
    return onEngine("vqe_effect_set_algorithm_ext_param", handle, [&](EffectManager& e) {
        VqeAlgorithmArrayExtParam record = extParamOf(*param);
        return e.setAlgorithmExtParam(&record);
    });
}

VQE_EXPORT int vqe_effect_set_algorithm_array_ext_param(vqe_effect_handle_t handle,
                                                        const vqe_algorithm_array_ext_param_st* param) {
    const char* fn = "vqe_effect_set_algorithm_array_ext_param";
    if (!handle) return kApiNullHandle;
    if (!param) return kApiUnknownHandle;
    if (!arrayUsable(&param->requirement)) return nullArgument(fn, "bit numbers");
    return onEngine(fn, handle, [&](EffectManager& e) {
        VqeAlgorithmArrayExtParam record = extParamOf(*param);
        return e.setAlgorithmExtParam(&record);
    });
}

VQE_EXPORT int vqe_effect_set_algorithm_runtime_param(vqe_effect_handle_t handle, int64_t key, float value) {
    // An instance without its algorithm side says so (-9) instead of claiming success.
    return onEngine("vqe_effect_set_algorithm_runtime_param", handle,
                    [&](EffectManager& e) { return e.setAlgorithmRuntimeParam(key, value); });
}

VQE_EXPORT int vqe_effect_set_algorithm_force_detect(vqe_effect_handle_t handle, bool force) {
    return onEngine("vqe_effect_set_algorithm_force_detect", handle,
                    [&](EffectManager& e) { return e.setAlgorithmForce(force); });
}

VQE_EXPORT int vqe_effect_set_algorithm_pre_config(vqe_effect_handle_t handle, unsigned int width,
                                                   unsigned int height) {
    const char* fn = "vqe_effect_set_algorithm_pre_config";
    trace(fn, handle, width, height);
    return onEngine(fn, handle, [&](EffectManager& e) {
        e.setExternalAlgorithmPreConfig(static_cast<int32_t>(width), static_cast<int32_t>(height));
        return 0;
    });
}

VQE_EXPORT bool vqe_effect_paldow_skyseg_enable(vqe_effect_handle_t handle, bool enable) {
    const char* fn = "vqe_effect_paldow_skyseg_enable";
    UsageEvent usage(fn);
    usage.param("enable", enable);
    trace(fn, handle, enable);
    // The engine refuses the switch (-3); a refusal reads as "not enabled".
    return valueOf<bool>(fn, handle, false, [&](EffectManager& e) { return e.paldowSkySegEnbale(enable) == 0; });
}

namespace {

// The shared steps of the two model-assignment calls (priorities may be null for the first).
int assignModels(const char* fn, vqe_effect_handle_t handle, const char** names, const char** models,
                 const int* priorities, bool withPriority, int count) {
    if (!handle) return kApiNullHandle;
    if (count < 1) {
        VQE_LOG(8, "---%s: num <= 0, return success", fn);
        return kApiOk;
    }
    if (!names || !models || (withPriority && !priorities)) return nullArgument(fn, "name, model or priority list");
    for (int i = 0; i < count; ++i)
        if (!names[i] || !models[i]) return nullArgument(fn, "algorithm name or model list entry");
    return noThrow(fn, [&]() {
        const int ret = callEffect(handle, [&](EffectManager& e) {
            std::vector<std::string> algorithms;
            std::vector<std::vector<std::string>> lists;
            std::vector<int> levels;
            std::string summary;
            for (int i = 0; i < count; ++i) {
                algorithms.emplace_back(names[i]);
                summary += names[i];
                if (withPriority) {
                    levels.push_back(priorities[i]);
                    summary += ": " + std::to_string(priorities[i]);
                }
                summary += std::string(": [") + models[i] + "];";
                lists.push_back(splitModelNames(models[i]));
            }
            VQE_LOG(8, "---%s : %s", fn, summary.c_str());
            if (withPriority)
                e.setExternalModelnamesWithPriority(algorithms, lists, levels);
            else
                e.setExternalModelnames(algorithms, lists);
            return int{kApiOk};
        });
        if (ret == kApiUnknownHandle) VQE_LOG(6, "---%s: effectManager is nullptr", fn);
        return ret;
    });
}

}  // namespace

VQE_EXPORT int vqe_effect_set_assigned_model_names(vqe_effect_handle_t handle, const char** names,
                                                   const char** models, int count) {
    return assignModels("vqe_effect_set_assigned_model_names", handle, names, models, nullptr, false, count);
}

VQE_EXPORT int vqe_effect_set_assigned_model_names_with_priority(vqe_effect_handle_t handle, const char** names,
                                                                 const char** models, const int* priorities,
                                                                 int count) {
    return assignModels("vqe_effect_set_assigned_model_names_with_priority", handle, names, models, priorities, true,
                        count);
}

// ---------------------------------------------------------------- model files of requirement names

VQE_EXPORT int vqe_effect_peek_resources_needed_by_requirements(const char** names, int count, const char*** paths,
                                                                int* path_count) {
    const char* fn = "vqe_effect_peek_resources_needed_by_requirements";
    if (!paths || !path_count) return nullArgument(fn, "result list or count");
    return noThrow(fn, [&]() {
        EffectManager::peekResourcesNeededByRequirements(names, count, paths, path_count);
        return int{kApiOk};
    });
}

VQE_EXPORT void vqe_effect_free_peek_resources_result(const char** paths, int count) {
    EffectManager::freePeekResourcesResult(paths, count);
}

// ---------------------------------------------------------------- retired

VQE_EXPORT int vqe_effect_style_algorithm(vqe_effect_handle_t, bool) { return 0; }
VQE_EXPORT int vqe_effect_use_ZV_facedetect(vqe_effect_handle_t, bool) { return 0; }
VQE_EXPORT int vqe_effect_update_algorithm_cache(vqe_effect_handle_t) { return 0; }
VQE_EXPORT int vqe_effect_active_jn_algorithm_config(vqe_effect_handle_t, const char*) { return 0; }
VQE_EXPORT int vqe_effect_set_jn_low_memory_mode(vqe_effect_handle_t, bool) { return 0; }
VQE_EXPORT int vqe_effect_get_jn_local_edit_param(vqe_effect_handle_t, void*) { return 0; }
