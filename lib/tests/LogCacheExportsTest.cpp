// The log, usage and cache calls as an app reaches them: through the
// library's exported C names only.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<std::string>& received() {
    static std::vector<std::string> r;
    return r;
}
int onLog(int, const char* line) {
    received().push_back(line ? line : "");
    return 0;
}

TEST(LibraryExports, LogAndCacheCallsAreExportedAndWork) {
    void* lib = dlopen(CALV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* const names[] = {
        "vqe_effect_set_log_level", "vqe_effect_add_log_to_local_func_with_key", "vqe_effect_set_log_to_local_func",
        "vqe_effect_remove_log_to_local_func_with_key", "vqe_effect_add_trevix_func", "vqe_effect_remove_trevix_func",
        "vqe_effect_set_log_to_fabric_func", "vqe_effect_set_log_monitor_func", "vqe_effect_monitor_start",
        "vqe_effect_get_monitor_content", "vqe_effect_monitor_stop", "vqe_effect_set_max_memcache",
        "vqe_effect_clean_cache", "vqe_effect_set_texture_cache_path", "vqe_effect_set_texture_cache_max_mem_size",
        "vqe_effect_set_texture_cache_max_cache_size", "vqe_effect_get_texture_cache_total_mem_size",
        "vqe_effect_get_texture_cache_total_cache_size", "vqe_effect_set_texture_cache_preload_num",
        "vqe_effect_get_texture_cache_preload_num", "vqe_effect_set_cache_directory",
        "vqe_effect_load_resource_with_timeout", "vqe_effect_set_skinunified_memory_level",
        "vqe_effect_set_documents_dir", "vqe_effect_set_lustrin_share_dir", "vqe_effect_clear_texture_cache"};
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;

    using AddFn = int (*)(const char*, int (*)(int, const char*));
    using RemoveFn = int (*)(const char*);
    using LevelFn = void (*)(int);
    using PreloadFn = int (*)(void*, int*);
    auto add = reinterpret_cast<AddFn>(dlsym(lib, "vqe_effect_add_log_to_local_func_with_key"));
    auto remove = reinterpret_cast<RemoveFn>(dlsym(lib, "vqe_effect_remove_log_to_local_func_with_key"));
    auto level = reinterpret_cast<LevelFn>(dlsym(lib, "vqe_effect_set_log_level"));
    auto preload = reinterpret_cast<PreloadFn>(dlsym(lib, "vqe_effect_get_texture_cache_preload_num"));
    ASSERT_TRUE(add && remove && level && preload);

    received().clear();
    level(4);
    EXPECT_EQ(add("exports-test", &onLog), 0);
    // The "Add with key" line, then the direct probe.
    ASSERT_EQ(received().size(), 2u);
    EXPECT_NE(received()[0].find("logtolocal Add with key : (exports-test)"), std::string::npos);
    EXPECT_EQ(received()[1], "calvorine calvorine logtolocal add");
    int value = 0;
    EXPECT_EQ(preload(nullptr, &value), -5);
    EXPECT_EQ(preload(reinterpret_cast<void*>(uintptr_t{0x7ffffff0}), &value), -6);
    EXPECT_EQ(remove("exports-test"), 0);
    level(5);
    dlclose(lib);
}

}  // namespace
