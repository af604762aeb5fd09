#ifndef VQE_EFFECT_CACHE_API_H
#define VQE_EFFECT_CACHE_API_H
/* Memory limits, caches, directories and synchronous resource loading.
 *
 * Results: 0 success; -5 null handle; -6 the handle names no live effect
 * instance; -47 a required path or out-pointer is null (a log line says
 * which); -1 for the texture-cache setters (this engine keeps no texture
 * file cache; the matching getters report 0). */

#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_export.h"

/* Memory limit of the handle's image cache, in megabytes. */
VQE_EXPORT int vqe_effect_set_max_memcache(vqe_effect_handle_t handle, unsigned int megabytes);
/* Drops the handle's cached effects (on the thread whose GL context is
 * current, like the frame calls); a null or unknown handle is ignored. */
VQE_EXPORT void vqe_effect_clean_cache(vqe_effect_handle_t handle);

VQE_EXPORT int vqe_effect_set_texture_cache_path(vqe_effect_handle_t handle, const char* path);
VQE_EXPORT int vqe_effect_set_texture_cache_max_mem_size(vqe_effect_handle_t handle, unsigned int size);
VQE_EXPORT int vqe_effect_set_texture_cache_max_cache_size(vqe_effect_handle_t handle, unsigned int size);
VQE_EXPORT int vqe_effect_get_texture_cache_total_mem_size(vqe_effect_handle_t handle, int* size);
VQE_EXPORT int vqe_effect_get_texture_cache_total_cache_size(vqe_effect_handle_t handle, int* size);
VQE_EXPORT int vqe_effect_set_texture_cache_preload_num(vqe_effect_handle_t handle, int count);
VQE_EXPORT int vqe_effect_get_texture_cache_preload_num(vqe_effect_handle_t handle, int* count);

/* The directory where the handle may write cache files.  The library never
 * deletes anything outside it. */
VQE_EXPORT int vqe_effect_set_cache_directory(vqe_effect_handle_t handle, const char* directory);

/* Loads the selected effect's resources now, waiting at most `timeout_us`
 * microseconds.  0 does nothing.  Results: 0 ready (or nothing to load),
 * -1 not ready within the limit, -9 the handle is not initialised. */
VQE_EXPORT int vqe_effect_load_resource_with_timeout(vqe_effect_handle_t handle, int timeout_us);

/* Accepted for compatibility; it changes nothing and returns 0. */
VQE_EXPORT int vqe_effect_set_skinunified_memory_level(vqe_effect_handle_t handle, int memory_level);

/* The app's documents directory, for the whole process. */
VQE_EXPORT int vqe_effect_set_documents_dir(const char* path);

/* Retired: they read nothing and return 0. */
VQE_EXPORT int vqe_effect_set_lustrin_share_dir(const char* path);
VQE_EXPORT int vqe_effect_clear_texture_cache(vqe_effect_handle_t handle);

#endif /* VQE_EFFECT_CACHE_API_H */
