#include "foundation/Files/PackagePath.h"

#include <gtest/gtest.h>

using VQEBasic::PackagePath;

TEST(PackagePath, NormalizeTable) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"a/b", "a/b"},
        {"a//b/./c", "a/b/c"},
        {"a/b/../c", "a/c"},
        {"a/b/", "a/b/"},
        {"/pkg/./x/../y", "/pkg/y"},
        {"/..", "/"},
        {"../a", "../a"},
        {"a/..", "."},
        {"./", "./"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackagePath::normalize(c.in), c.out) << c.in;
    }
}

TEST(PackagePath, ResolveInsideRoot) {
    struct Case {
        const char* root;
        const char* rel;
        const char* out;
    } cases[] = {
        {"/pkg", "a/b.png", "/pkg/a/b.png"},
        {"/pkg/", "a/b.png", "/pkg/a/b.png"},
        {"/pkg", "a/../b.png", "/pkg/b.png"},
        {"/pkg", "./sub/", "/pkg/sub/"},
        {"/pkg", "", "/pkg"},
        {"rel/pkg", "x", "rel/pkg/x"},
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_TRUE(PackagePath::resolve(c.root, c.rel, out)) << c.rel;
        EXPECT_EQ(out, c.out) << c.rel;
    }
}

TEST(PackagePath, ResolveRefusesEscapes) {
    const char* bad[] = {"../x", "a/../../x", "/etc/passwd", "..", "a/b/../../../c", "./../x"};
    for (const char* rel : bad) {
        std::string out = "untouched";
        EXPECT_FALSE(PackagePath::resolve("/pkg", rel, out)) << rel;
        EXPECT_EQ(out, "untouched") << rel;
    }
    std::string withNul("a\0/../../x", 10);
    std::string out;
    EXPECT_FALSE(PackagePath::resolve("/pkg", withNul, out));
}

TEST(PackagePath, IsInside) {
    EXPECT_TRUE(PackagePath::isInside("/models", "/models/face/det.model"));
    EXPECT_TRUE(PackagePath::isInside("/models/", "/models"));
    EXPECT_FALSE(PackagePath::isInside("/models", "/models2/x"));
    EXPECT_FALSE(PackagePath::isInside("/models", "/models/../etc"));
    EXPECT_TRUE(PackagePath::isInside("", "a/b"));
    EXPECT_FALSE(PackagePath::isInside("", "../b"));
}
