// Cache, memory, directory and resource-loading calls of the C interface.
#include "effect/api/vqe_effect_cache_api.h"

#include <string>

#include "effect/api/ApiFrame.h"
#include "effect/base/EffectManager.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/device/DeviceInfo.h"

using namespace VQE;
using namespace VQE::api;

namespace {

int nullArgument(const char* function, const char* argument) {
    VQE_LOGE("%s: null %s", function, argument);
    return kApiNullArgument;
}

// A framed call whose work is one effect-manager operation; its code passes through.
template <class Op>
int framed(const char* function, vqe_effect_handle_t handle, Op&& op) {
    return noThrow(function, [&]() { return callEffect(handle, op); });
}

// A getter: the null handle first, then the out-pointer, then the instance's
// value written into it.
template <class Read>
int readInto(const char* function, vqe_effect_handle_t handle, int* out, Read read) {
    return noThrow(function, [&]() {
        if (!handle) return int{kApiNullHandle};
        if (!out) return nullArgument(function, "out-pointer");
        return callEffect(handle, [&](EffectManager& e) {
            *out = read(e);
            return int{kApiOk};
        });
    });
}

// A setter with a required path: the null handle first, then the path.
template <class Op>
int withPath(const char* function, vqe_effect_handle_t handle, const char* path, const char* what, Op&& op) {
    return noThrow(function, [&]() {
        if (!handle) return int{kApiNullHandle};
        if (!path) return nullArgument(function, what);
        return callEffect(handle, op);
    });
}

}  // namespace

VQE_EXPORT int vqe_effect_set_max_memcache(vqe_effect_handle_t handle, unsigned int megabytes) {
    return framed("vqe_effect_set_max_memcache", handle, [&](EffectManager& e) { return e.setMaxMemCache(megabytes); });
}

VQE_EXPORT void vqe_effect_clean_cache(vqe_effect_handle_t handle) {
    trace("vqe_effect_clean_cache", handle);
    framed("vqe_effect_clean_cache", handle, [](EffectManager& e) { return e.cleanCache(); });
}

VQE_EXPORT int vqe_effect_set_texture_cache_path(vqe_effect_handle_t handle, const char* path) {
    return withPath("vqe_effect_set_texture_cache_path", handle, path, "path",
                    [&](EffectManager& e) { return e.setTexCachePath(path); });
}

VQE_EXPORT int vqe_effect_set_texture_cache_max_mem_size(vqe_effect_handle_t handle, unsigned int size) {
    return framed("vqe_effect_set_texture_cache_max_mem_size", handle,
                  [&](EffectManager& e) { return e.setTexCacheMaxMemSize(size); });
}

VQE_EXPORT int vqe_effect_set_texture_cache_max_cache_size(vqe_effect_handle_t handle, unsigned int size) {
    return framed("vqe_effect_set_texture_cache_max_cache_size", handle,
                  [&](EffectManager& e) { return e.setTexCacheMaxCacheSize(size); });
}

VQE_EXPORT int vqe_effect_get_texture_cache_total_mem_size(vqe_effect_handle_t handle, int* size) {
    return readInto("vqe_effect_get_texture_cache_total_mem_size", handle, size,
                    [](EffectManager& e) { return e.getTexCacheTotalMemSize(); });
}

VQE_EXPORT int vqe_effect_get_texture_cache_total_cache_size(vqe_effect_handle_t handle, int* size) {
    return readInto("vqe_effect_get_texture_cache_total_cache_size", handle, size,
                    [](EffectManager& e) { return e.getTexCacheTotalCacheSize(); });
}

VQE_EXPORT int vqe_effect_set_texture_cache_preload_num(vqe_effect_handle_t handle, int count) {
    return framed("vqe_effect_set_texture_cache_preload_num", handle,
                  [&](EffectManager& e) { return e.setTexCachePreloadNum(count); });
}

VQE_EXPORT int vqe_effect_get_texture_cache_preload_num(vqe_effect_handle_t handle, int* count) {
    return readInto("vqe_effect_get_texture_cache_preload_num", handle, count,
                    [](EffectManager& e) { return e.getTexCachePreloadNum(); });
}

VQE_EXPORT int vqe_effect_set_cache_directory(vqe_effect_handle_t handle, const char* directory) {
    return withPath("vqe_effect_set_cache_directory", handle, directory, "directory", [&](EffectManager& e) {
        e.setCacheDir(directory);
        return int{kApiOk};
    });
}

VQE_EXPORT int vqe_effect_load_resource_with_timeout(vqe_effect_handle_t handle, int timeout_us) {
    trace("vqe_effect_load_resource_with_timeout", handle, timeout_us);
    return framed("vqe_effect_load_resource_with_timeout", handle, [&](EffectManager& e) {
        if (timeout_us == 0) return int{kApiOk};
        VQE_LOG(3, "%s resourceLoadingTimeoutUs=%d ", "vqe_effect_load_resource_with_timeout", timeout_us);
        return e.loadResourceWithTimeout(timeout_us);
    });
}

VQE_EXPORT int vqe_effect_set_skinunified_memory_level(vqe_effect_handle_t handle, int memory_level) {
    UsageEvent usage("vqe_effect_set_skinunified_memory_level");
    usage.param("memoryLevel", memory_level);
    trace("vqe_effect_set_skinunified_memory_level", handle, memory_level);
    // Recorded only: this engine has no separate memory level for skin smoothing.
    return usage.result(kApiOk);
}

VQE_EXPORT int vqe_effect_set_documents_dir(const char* path) {
    return noThrow("vqe_effect_set_documents_dir", [&]() {
        if (!path) return nullArgument("vqe_effect_set_documents_dir", "path");
        VRC::CDeviceInfo::SetDocumentsPath(path);
        return int{kApiOk};
    });
}

VQE_EXPORT int vqe_effect_set_lustrin_share_dir(const char*) { return kApiOk; }

VQE_EXPORT int vqe_effect_clear_texture_cache(vqe_effect_handle_t) { return kApiOk; }
