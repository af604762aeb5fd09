#include <dlfcn.h>
#include <gtest/gtest.h>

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

}  // namespace
