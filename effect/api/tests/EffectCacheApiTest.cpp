// Cache, memory, directory and resource-loading calls of the C interface.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "effect/api/tests/ApiTestSupport.h"
#include "effect/api/vqe_effect_cache_api.h"
#include "render_core/testing/LogCapture.h"
#include "render_core/util/device/DeviceInfo.h"

namespace fs = std::filesystem;

namespace {

struct HandleCall {
    const char* name;
    std::function<int(void*)> call;
    int nullHandle;
    int unknownHandle;
};

int outValue = 0;

// Every handle-taking function with its answer for a null handle and for a
// handle that names no instance.
const HandleCall kHandleCalls[] = {
    {"set_max_memcache", [](void* h) { return vqe_effect_set_max_memcache(h, 10); }, -5, -6},
    {"set_texture_cache_path", [](void* h) { return vqe_effect_set_texture_cache_path(h, "/tmp"); }, -5, -6},
    {"set_texture_cache_max_mem_size", [](void* h) { return vqe_effect_set_texture_cache_max_mem_size(h, 1); }, -5, -6},
    {"set_texture_cache_max_cache_size", [](void* h) { return vqe_effect_set_texture_cache_max_cache_size(h, 1); }, -5, -6},
    {"get_texture_cache_total_mem_size", [](void* h) { return vqe_effect_get_texture_cache_total_mem_size(h, &outValue); }, -5, -6},
    {"get_texture_cache_total_cache_size", [](void* h) { return vqe_effect_get_texture_cache_total_cache_size(h, &outValue); }, -5, -6},
    {"set_texture_cache_preload_num", [](void* h) { return vqe_effect_set_texture_cache_preload_num(h, 2); }, -5, -6},
    {"get_texture_cache_preload_num", [](void* h) { return vqe_effect_get_texture_cache_preload_num(h, &outValue); }, -5, -6},
    {"set_cache_directory", [](void* h) { return vqe_effect_set_cache_directory(h, "/tmp"); }, -5, -6},
    {"load_resource_with_timeout", [](void* h) { return vqe_effect_load_resource_with_timeout(h, 100); }, -5, -6},
    {"set_skinunified_memory_level", [](void* h) { return vqe_effect_set_skinunified_memory_level(h, 1); }, 0, 0},
    {"clear_texture_cache (retired)", [](void* h) { return vqe_effect_clear_texture_cache(h); }, 0, 0},
    {"clean_cache", [](void* h) { vqe_effect_clean_cache(h); return 0; }, 0, 0},
};

TEST(CacheApi, NullUnknownAndWithdrawnHandles) {
    api_test::TableEntry withdrawn;
    void* stale = withdrawn.handle();
    withdrawn.withdraw();
    for (const HandleCall& c : kHandleCalls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(nullptr), c.nullHandle);
        EXPECT_EQ(c.call(api_test::neverUsedHandle()), c.unknownHandle);
        EXPECT_EQ(c.call(stale), c.unknownHandle);
    }
}

TEST(CacheApi, AnswersOfALiveInstance) {
    api_test::TableEntry entry;
    void* h = entry.handle();
    EXPECT_EQ(vqe_effect_set_max_memcache(h, 12), 0);
    EXPECT_EQ(entry.manager().getMaxMemCache(), 12);

    // No texture file cache: setters refuse, getters write 0.
    EXPECT_EQ(vqe_effect_set_texture_cache_path(h, "/tmp"), -1);
    EXPECT_EQ(vqe_effect_set_texture_cache_max_mem_size(h, 64), -1);
    EXPECT_EQ(vqe_effect_set_texture_cache_max_cache_size(h, 64), -1);
    EXPECT_EQ(vqe_effect_set_texture_cache_preload_num(h, 3), -1);
    int value = 77;
    EXPECT_EQ(vqe_effect_get_texture_cache_total_mem_size(h, &value), 0);
    EXPECT_EQ(value, 0);
    value = 77;
    EXPECT_EQ(vqe_effect_get_texture_cache_total_cache_size(h, &value), 0);
    EXPECT_EQ(value, 0);
    value = 77;
    EXPECT_EQ(vqe_effect_get_texture_cache_preload_num(h, &value), 0);
    EXPECT_EQ(value, 0);

    // Timeout 0 does nothing; otherwise the uninitialised instance says so.
    EXPECT_EQ(vqe_effect_load_resource_with_timeout(h, 0), 0);
    EXPECT_EQ(vqe_effect_load_resource_with_timeout(h, 1000), -9);
    EXPECT_EQ(vqe_effect_set_skinunified_memory_level(h, 2), 0);
    vqe_effect_clean_cache(h);  // uninitialised: nothing to clean
    EXPECT_EQ(vqe_effect_set_lustrin_share_dir("/nowhere"), 0);
    EXPECT_EQ(vqe_effect_set_lustrin_share_dir(nullptr), 0);
}

TEST(CacheApi, NullPathsAndOutPointersAreRefusedWithALogLine) {
    api_test::TableEntry entry;
    void* h = entry.handle();
    struct Case {
        const char* name;
        std::function<int()> call;
        const char* line;
    } cases[] = {
        {"total_mem_size", [&] { return vqe_effect_get_texture_cache_total_mem_size(h, nullptr); },
         "vqe_effect_get_texture_cache_total_mem_size: null out-pointer"},
        {"total_cache_size", [&] { return vqe_effect_get_texture_cache_total_cache_size(h, nullptr); },
         "vqe_effect_get_texture_cache_total_cache_size: null out-pointer"},
        {"preload_num", [&] { return vqe_effect_get_texture_cache_preload_num(h, nullptr); },
         "vqe_effect_get_texture_cache_preload_num: null out-pointer"},
        {"texture_cache_path", [&] { return vqe_effect_set_texture_cache_path(h, nullptr); },
         "vqe_effect_set_texture_cache_path: null path"},
        {"cache_directory", [&] { return vqe_effect_set_cache_directory(h, nullptr); },
         "vqe_effect_set_cache_directory: null directory"},
        {"documents_dir", [] { return vqe_effect_set_documents_dir(nullptr); },
         "vqe_effect_set_documents_dir: null path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calv_test::LogCapture log;
        EXPECT_EQ(c.call(), -47);
        EXPECT_TRUE(log.contains(c.line));
    }
    // The null handle is reported before the argument.
    EXPECT_EQ(vqe_effect_get_texture_cache_preload_num(nullptr, nullptr), -5);
    EXPECT_EQ(vqe_effect_set_cache_directory(nullptr, nullptr), -5);
}

// All names under a directory, recursively.
std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root)) names.insert(e.path().string());
    return names;
}

// The directory calls on a temporary tree: they record the paths they are
// given and touch no file, inside the given directory or beside it.
TEST(CacheApi, DirectoryCallsOnATempDirectoryDeleteNothing) {
    char pattern[] = "/tmp/calv_cache_api_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    const fs::path cacheDir = root / "cache";
    const fs::path docsDir = root / "docs";
    fs::create_directories(cacheDir / "nested");
    fs::create_directories(docsDir);
    std::ofstream(cacheDir / "kept.bin") << "cache";
    std::ofstream(cacheDir / "nested" / "kept.txt") << "nested";
    std::ofstream(docsDir / "doc.txt") << "doc";
    std::ofstream(root / "beside.txt") << "beside";
    const std::set<std::string> before = tree(root);

    const std::string oldDocuments = VRC::CDeviceInfo::GetDocumentsPath();
    {
        api_test::TableEntry entry;
        void* h = entry.handle();
        EXPECT_EQ(vqe_effect_set_cache_directory(h, cacheDir.c_str()), 0);
        EXPECT_EQ(entry.manager().getCacheDir(), cacheDir.string());
        EXPECT_EQ(vqe_effect_set_documents_dir(docsDir.c_str()), 0);
        EXPECT_EQ(VRC::CDeviceInfo::GetDocumentsPath(), docsDir.string());
        EXPECT_EQ(vqe_effect_set_texture_cache_path(h, cacheDir.c_str()), -1);
        EXPECT_EQ(vqe_effect_set_max_memcache(h, 1), 0);
        vqe_effect_clean_cache(h);
        EXPECT_EQ(vqe_effect_clear_texture_cache(h), 0);
        EXPECT_EQ(vqe_effect_set_lustrin_share_dir(root.c_str()), 0);
        // A directory that does not exist is only recorded; nothing is made.
        EXPECT_EQ(vqe_effect_set_cache_directory(h, (root / "missing").c_str()), 0);
    }  // the instance is destroyed too
    VRC::CDeviceInfo::SetDocumentsPath(oldDocuments);

    EXPECT_EQ(tree(root), before);
    std::ifstream kept(cacheDir / "kept.bin");
    std::string content;
    kept >> content;
    EXPECT_EQ(content, "cache");
    fs::remove_all(root);
}

}  // namespace
