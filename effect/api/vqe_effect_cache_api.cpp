#include "effect/api/vqe_effect_cache_api.h"

#include <string>

#include "effect/api/EffectApiFrame.h"
#include "effect/base/EffectManager.h"
#include "foundation/log/TrevixTracker.h"
#include "foundation/log/VQELog.h"
#include "foundation/log/VQETracer.h"
#include "render_core/util/device/DeviceInfo.h"

namespace {

int nullArgument(const char* function, const char* argument) {
    VQE_LOGE("%s: null %s", function, argument);
    return VQE::kApiNullArgument;
}

// A getter: checks the out-pointer, then writes the instance's value into it.
template <class Read>
int readInto(const char* function, vqe_effect_handle_t handle, int* out, Read read) {
    if (!handle) return VQE::kApiNullHandle;
    if (!out) return nullArgument(function, "out-pointer");
    return VQE::callOnHandle(handle, [&](VQE::EffectManager& manager) {
        *out = read(manager);
        return 0;
    });
}

}  // namespace

VQE_EXPORT int vqe_effect_set_max_memcache(vqe_effect_handle_t handle, unsigned int megabytes) {
    return VQE::callOnHandle(handle, [&](VQE::EffectManager& m) { return m.setMaxMemCache(megabytes); });
}

VQE_EXPORT void vqe_effect_clean_cache(vqe_effect_handle_t handle) {
    VQEBasic::VQETracer().rec("vqe_effect_clean_cache", handle);
    VQE::callOnHandle(handle, [](VQE::EffectManager& m) { return m.cleanCache(); });
}

VQE_EXPORT int vqe_effect_set_texture_cache_path(vqe_effect_handle_t handle, const char* path) {
    if (!handle) return VQE::kApiNullHandle;
    if (!path) return nullArgument("vqe_effect_set_texture_cache_path", "path");
    return VQE::callOnHandle(handle, [&](VQE::EffectManager& m) { return m.setTexCachePath(path); });
}

VQE_EXPORT int vqe_effect_set_texture_cache_max_mem_size(vqe_effect_handle_t handle, unsigned int size) {
    return VQE::callOnHandle(handle, [&](VQE::EffectManager& m) { return m.setTexCacheMaxMemSize(size); });
}

VQE_EXPORT int vqe_effect_set_texture_cache_max_cache_size(vqe_effect_handle_t handle, unsigned int size) {
    return VQE::callOnHandle(handle, [&](VQE::EffectManager& m) { return m.setTexCacheMaxCacheSize(size); });
}

VQE_EXPORT int vqe_effect_get_texture_cache_total_mem_size(vqe_effect_handle_t handle, int* size) {
    return readInto("vqe_effect_get_texture_cache_total_mem_size", handle, size,
                    [](VQE::EffectManager& m) { return m.getTexCacheTotalMemSize(); });
}

VQE_EXPORT int vqe_effect_get_texture_cache_total_cache_size(vqe_effect_handle_t handle, int* size) {
    return readInto("vqe_effect_get_texture_cache_total_cache_size", handle, size,
                    [](VQE::EffectManager& m) { return m.getTexCacheTotalCacheSize(); });
}

VQE_EXPORT int vqe_effect_set_texture_cache_preload_num(vqe_effect_handle_t handle, int count) {
    return VQE::callOnHandle(handle, [&](VQE::EffectManager& m) { return m.setTexCachePreloadNum(count); });
}

VQE_EXPORT int vqe_effect_get_texture_cache_preload_num(vqe_effect_handle_t handle, int* count) {
    return readInto("vqe_effect_get_texture_cache_preload_num", handle, count,
                    [](VQE::EffectManager& m) { return m.getTexCachePreloadNum(); });
}

VQE_EXPORT int vqe_effect_set_cache_directory(vqe_effect_handle_t handle, const char* directory) {
    if (!handle) return VQE::kApiNullHandle;
    if (!directory) return nullArgument("vqe_effect_set_cache_directory", "directory");
    // The directory is only recorded; no instance context is needed for that.
    return VQE::callOnHandle(
        handle,
        [&](VQE::EffectManager& m) {
            m.setCacheDir(directory);
            return 0;
        },
        false);
}

VQE_EXPORT int vqe_effect_load_resource_with_timeout(vqe_effect_handle_t handle, int timeout_us) {
    VQEBasic::VQETracer().rec("vqe_effect_load_resource_with_timeout", handle, timeout_us);
    return VQE::callOnHandle(handle, [&](VQE::EffectManager& m) {
        if (timeout_us == 0) return 0;
        VQE_LOG(3, "%s resourceLoadingTimeoutUs=%d ", "vqe_effect_load_resource_with_timeout", timeout_us);
        return m.loadResourceWithTimeout(timeout_us);
    });
}

VQE_EXPORT int vqe_effect_set_skinunified_memory_level(vqe_effect_handle_t handle, int memory_level) {
    VQEBasic::VQETracer().rec("vqe_effect_set_skinunified_memory_level", handle, memory_level);
    VQEBasic::EffectApiTrevixTracker usage;
    usage.setApiName("vqe_effect_set_skinunified_memory_level");
    usage.addApiParam("memoryLevel", memory_level);
    usage.setApiResult(0);
    return 0;
}

VQE_EXPORT int vqe_effect_set_documents_dir(const char* path) {
    if (!path) return nullArgument("vqe_effect_set_documents_dir", "path");
    VRC::CDeviceInfo::SetDocumentsPath(path);
    return 0;
}

VQE_EXPORT int vqe_effect_set_lustrin_share_dir(const char*) { return 0; }

VQE_EXPORT int vqe_effect_clear_texture_cache(vqe_effect_handle_t) { return 0; }
