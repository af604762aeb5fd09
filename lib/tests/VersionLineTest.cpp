#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Output of a child process that does nothing but load the library.
std::string ChildOutput() {
    const std::string command = "LD_PRELOAD=\"" CALV_LIBRARY_PATH "\" /bin/true 2>/dev/null";
    FILE* child = popen(command.c_str(), "r");
    if (!child) return "";
    std::string out;
    char buf[512];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, child)) > 0) out.append(buf, got);
    pclose(child);
    return out;
}

TEST(LibraryLoad, PrintsTheEngineVersionOnceFirst) {
#if defined(__SANITIZE_ADDRESS__)
    // An AddressSanitizer build cannot be preloaded into an uninstrumented
    // program: its runtime must come first, so the child prints nothing.
    GTEST_SKIP() << "the library cannot be preloaded under AddressSanitizer";
#endif
    const std::string out = ChildOutput();
    const std::string line = "brevalto version: 2.7.16.0629\n";
    ASSERT_EQ(out.compare(0, line.size(), line), 0) << out;
    EXPECT_EQ(out.find(line, 1), std::string::npos) << out;
}

}  // namespace
