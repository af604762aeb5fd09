#include "foundation/Files/PackagePath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/log/VQELog.h"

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

namespace {

// Level-6 lines that mention a text, while alive.
class RefusalLines {
public:
    explicit RefusalLines(const char* needle) {
        s_needle = needle;
        s_count = 0;
        m_level = VQEBasic::VQELog::GetSingleton()->getLevel();
        VQEBasic::VQELog::GetSingleton()->setLevel(0);
        VQEBasic::VQELog::GetSingleton()->addLogFunc("package_path_test", &RefusalLines::onLine);
    }
    ~RefusalLines() {
        VQEBasic::VQELog::GetSingleton()->remvLogFunc("package_path_test");
        VQEBasic::VQELog::GetSingleton()->setLevel(m_level);
    }
    int count() const { return s_count; }

private:
    static int onLine(int level, const char* text) {
        if (level == VQEBasic::VQELog::callbackLevel(6) && text && std::strstr(text, s_needle)) ++s_count;
        return 0;
    }
    static inline const char* s_needle = "";
    static inline std::atomic<int> s_count{0};
    int m_level;
};

std::string readAll(int fd) {
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof(buffer))) > 0;) text.append(buffer, static_cast<size_t>(n));
    return text;
}

}  // namespace

// What is opened is verified, not what was named: a link swapped after the
// name was checked, a link inside the package that leads out of it, and
// things that are no regular file are all refused with a level-6 line.
TEST(PackagePath, OpenInsideVerifiesTheOpenedFile) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(CALV_TEST_OUTPUT_DIR) / "PackagePathOpen";
    fs::remove_all(root);
    fs::create_directories(root / "pkg" / "sub");
    fs::create_directories(root / "outside");
    std::ofstream(root / "pkg" / "sub" / "a.txt") << "inside";
    std::ofstream(root / "outside" / "secret.txt") << "secret";
    fs::create_symlink(root / "pkg" / "sub" / "a.txt", root / "pkg" / "link.txt");
    fs::create_symlink(root / "outside" / "secret.txt", root / "pkg" / "out.txt");
    fs::create_directory_symlink(root / "pkg", root / "pkglink");
    ::mkfifo((root / "pkg" / "pipe").c_str(), 0600);
    const std::string pkg = (root / "pkg").string();

    struct Case {
        const char* name;
        const char* content;  // null: refused
    } cases[] = {
        {"sub/a.txt", "inside"}, {"link.txt", "inside"}, {"out.txt", nullptr},
        {"sub", nullptr},        {"pipe", nullptr},
    };
    for (const Case& c : cases) {
        RefusalLines refusals("PackagePath: refused");
        const int fd = PackagePath::openInside(pkg, pkg + "/" + c.name);
        EXPECT_EQ(fd >= 0, c.content != nullptr) << c.name;
        if (fd >= 0) {
            EXPECT_EQ(readAll(fd), c.content) << c.name;
            ::close(fd);
        }
        EXPECT_EQ(refusals.count(), c.content ? 0 : 1) << c.name;
        std::string text = "untouched";
        EXPECT_EQ(PackagePath::readInside(pkg, pkg + "/" + c.name, text), c.content != nullptr) << c.name;
        EXPECT_EQ(text, c.content ? c.content : "untouched") << c.name;
    }

    // The name passes the check while its link points inside; the link is
    // then swapped to lead outside before the file is opened.
    const std::string swapped = pkg + "/swapped.txt";
    fs::create_symlink(root / "pkg" / "sub" / "a.txt", swapped);
    ASSERT_TRUE(PackagePath::staysInside(pkg, swapped));
    fs::remove(swapped);
    fs::create_symlink(root / "outside" / "secret.txt", swapped);
    {
        RefusalLines refusals("leads out of the package root");
        EXPECT_EQ(PackagePath::openInside(pkg, swapped), -1);
        EXPECT_EQ(refusals.count(), 1);
    }

    // A missing file is no refusal; a root reached through a link confines
    // the same way; any of several roots may hold the file.
    {
        RefusalLines refusals("PackagePath");
        EXPECT_EQ(PackagePath::openInside(pkg, pkg + "/missing.txt"), -1);
        EXPECT_EQ(refusals.count(), 0);
    }
    std::string text;
    EXPECT_TRUE(PackagePath::readInside((root / "pkglink").string(), pkg + "/sub/a.txt", text));
    EXPECT_TRUE(PackagePath::readInside(std::vector<std::string>{pkg, (root / "outside").string()},
                                        (root / "outside" / "secret.txt").string(), text));
    EXPECT_EQ(text, "secret");
    EXPECT_FALSE(PackagePath::readInside(pkg, pkg + "/sub/a.txt", text, 3));  // beyond the size given
    EXPECT_EQ(text, "secret");
}
