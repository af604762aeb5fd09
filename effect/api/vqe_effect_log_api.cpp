#include "effect/api/vqe_effect_log_api.h"

#include <atomic>

#include "effect/api/EffectLogLevels.h"
#include "effect/api/ApiFrame.h"
#include "effect/base/EffectManager.h"
#include "effect/base/PerformanceMonitor.h"
#include "foundation/log/EngineLogBridge.h"
#include "foundation/log/LELogSystem.h"
#include "foundation/log/TrevixTracker.h"
#include "foundation/log/VQELog.h"

namespace VQE {

int engineLogLevelFor(int publicLevel) {
    if (publicLevel <= 2) return LustrinEngine::LE_LOG_VERBOSE;
    switch (publicLevel) {
        case 3: return LustrinEngine::LE_LOG_DEBUG;
        case 4: return LustrinEngine::LE_LOG_INFO;
        case 5: return LustrinEngine::LE_LOG_SYSTEM;
        case 6: return LustrinEngine::LE_LOG_WARNING;
        case 7:
        case 8: return LustrinEngine::LE_LOG_ERROR;
        default: return 0;
    }
}

}  // namespace VQE

namespace {

std::atomic<vqe_log_fabric_func> g_fabricFunc{nullptr};

constexpr const char* kBlankKey = " ";
constexpr const char* kAddProbe = "calvorine calvorine logtolocal add";
constexpr const char* kFabricInit = "calvorine calvorine logtofabric init";

}  // namespace

VQE_EXPORT void vqe_effect_set_log_level(vqe_log_level level) {
    VQE::api::noThrowVoid("vqe_effect_set_log_level", [&]() {
        VQEBasic::VQELog::GetSingleton()->setLevel(level);
        LustrinEngine::LELogSystem::instance()->SetLogLevel(0, VQE::engineLogLevelFor(level));
    });
}

VQE_EXPORT int vqe_effect_add_log_to_local_func_with_key(const char* key, vqe_log_func func) {
    return VQE::api::noThrow("vqe_effect_add_log_to_local_func_with_key", [&]() {
        if (!key || !func) {
            VQE_LOGE("vqe_effect_add_log_to_local_func_with_key: null %s, nothing registered",
                     key ? "callback" : "key");
            return int{VQE::api::kApiNullArgument};
        }
        VQEBasic::VQELog::GetSingleton()->addLogFunc(key, func);
        VQE_LOGI("calvorine calvorine logtolocal Add with key : (%s)", key);
        func(2, kAddProbe);
        // Engine lines reach the same callbacks; installing it again is harmless.
        LustrinEngine::installEngineLogBridge();
        return int{VQE::api::kApiOk};
    });
}

VQE_EXPORT int vqe_effect_set_log_to_local_func(vqe_log_func func) {
    return vqe_effect_add_log_to_local_func_with_key(kBlankKey, func);
}

VQE_EXPORT int vqe_effect_remove_log_to_local_func_with_key(const char* key) {
    return VQE::api::noThrow("vqe_effect_remove_log_to_local_func_with_key", [&]() {
        if (!key) {
            VQE_LOGE("vqe_effect_remove_log_to_local_func_with_key: null key");
            return int{VQE::api::kApiNullArgument};
        }
        if (VQEBasic::VQELog::GetSingleton()->remvLogFunc(key)) {
            VQE_LOGI("calvorine calvorine logtolocal Remove Success..  key is : (%s)", key);
        } else {
            VQE_LOGI("calvorine calvorine logtolocal Remove Fail..  key: (%s) Not Found!!!", key);
        }
        return int{VQE::api::kApiOk};
    });
}

VQE_EXPORT int vqe_effect_add_trevix_func(vqe_trevix_func func) {
    return VQE::api::noThrow("vqe_effect_add_trevix_func", [&]() {
        if (!func) {
            VQE_LOGE("vqe_effect_add_trevix_func: null callback, nothing registered");
            return int{VQE::api::kApiNullArgument};
        }
        VQEBasic::effect_add_trevix_func(func);
        return int{VQE::api::kApiOk};
    });
}

VQE_EXPORT int vqe_effect_remove_trevix_func(vqe_trevix_func func) {
    return VQE::api::noThrow("vqe_effect_remove_trevix_func", [&]() {
        if (!func) {
            VQE_LOGE("vqe_effect_remove_trevix_func: null callback");
            return int{VQE::api::kApiNullArgument};
        }
        VQEBasic::effect_remove_trevix_func(func);
        return int{VQE::api::kApiOk};
    });
}

VQE_EXPORT int vqe_effect_set_log_to_fabric_func(vqe_log_fabric_func func) {
    return VQE::api::noThrow("vqe_effect_set_log_to_fabric_func", [&]() {
        g_fabricFunc.store(func);
        VQE_LOGI("%s", kFabricInit);
        if (func) func(kFabricInit);
        return int{VQE::api::kApiOk};
    });
}

VQE_EXPORT int vqe_effect_set_log_monitor_func(vqe_log_monitor_func func) {
    return VQE::api::noThrow("vqe_effect_set_log_monitor_func", [&]() {
        VQE::g_logMonitorFileFunc.store(func);
        VQE_LOGI("calvorine calvorine logMonitor init");
        return int{VQE::api::kApiOk};
    });
}

VQE_EXPORT void vqe_effect_monitor_start(vqe_effect_handle_t handle) {
    VQE::api::noThrowVoid("vqe_effect_monitor_start", [&]() {
        VQE::api::callEffect(handle, [](VQE::EffectManager& manager) { return manager.startMonitor(); });
    });
}

VQE_EXPORT const char* vqe_effect_get_monitor_content(vqe_effect_handle_t handle) {
    const char* text = nullptr;
    VQE::api::noThrowVoid("vqe_effect_get_monitor_content", [&]() {
        VQE::api::callEffect(handle, [&](VQE::EffectManager& manager) {
            text = manager.getMonitorContentText();
            return int{VQE::api::kApiOk};
        });
    });
    return text;
}

VQE_EXPORT void vqe_effect_monitor_stop(vqe_effect_handle_t handle) {
    VQE::api::noThrowVoid("vqe_effect_monitor_stop", [&]() {
        VQE::api::callEffect(handle, [](VQE::EffectManager& manager) { return manager.stopMonitor(); });
    });
}
