#include "foundation/Files/PackagePath.h"

#include <gtest/gtest.h>

#include <filesystem>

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

TEST(PackagePath, RealPathConfinementFollowsLinks) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(CALV_TEST_OUTPUT_DIR) / "PackagePathLinks";
    fs::remove_all(root);
    fs::create_directories(root / "pkg" / "real");
    fs::create_directories(root / "pkg2");
    fs::create_directory_symlink(root / "pkg2", root / "pkg" / "out");
    fs::create_directory_symlink(root / "pkg" / "real", root / "pkg" / "in");
    fs::create_directory_symlink(root / "pkg", root / "pkglink");
    const std::string pkg = (root / "pkg").string();
    struct Case {
        const char* relative;
        bool inside;
    } cases[] = {
        {"real/x", true}, {"in/x", true}, {"in", true}, {"missing/deeper", true}, {"", true},
        {"out", false},   {"out/x", false}, {"in/../out/x", false},
    };
    for (const Case& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(PackagePath::resolve(pkg, c.relative, out), c.inside) << c.relative;
        EXPECT_EQ(PackagePath::staysInside(pkg, pkg + "/" + c.relative), c.inside) << c.relative;
        // A root reached through a link confines the same way.
        EXPECT_EQ(PackagePath::staysInside((root / "pkglink").string(), pkg + "/" + c.relative), c.inside)
            << c.relative;
    }
    // Component-wise: a sibling folder sharing the name's prefix is not inside.
    EXPECT_FALSE(PackagePath::isRealInside("/data/pkg", "/data/pkg2/x"));
    EXPECT_TRUE(PackagePath::isRealInside("/data/pkg/", "/data/pkg"));
    std::string real;
    EXPECT_FALSE(PackagePath::realPath("", real));
    ASSERT_TRUE(PackagePath::realPath((root / "pkg" / "in" / "file").string(), real));
    EXPECT_EQ(real, (fs::canonical(root / "pkg" / "real") / "file").string());
}
