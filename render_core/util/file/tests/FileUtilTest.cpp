#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "render_core/testing/LogCapture.h"
#include "render_core/util/file/FileResource.h"
#include "render_core/util/file/FileUtil.h"

namespace fs = std::filesystem;
using VRC::FileUtil;

namespace {

class FileUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::path(CALV_TEST_OUTPUT_DIR) / "file_util" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    fs::path m_dir;
};

}  // namespace

TEST_F(FileUtilTest, ReadFileWholeWithTerminator) {
    const std::string bytes("ab\0cd", 5);
    write("data.bin", bytes);
    auto file = FileUtil::readFile(path("data.bin").c_str());
    ASSERT_NE(file->getData(), nullptr);
    EXPECT_EQ(file->getSize(), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file->getData()), 5), bytes);
    EXPECT_EQ(file->getData()[5], 0);
    EXPECT_EQ(file->getPath(), path("data.bin"));

    int size = -7;
    std::unique_ptr<unsigned char[]> raw(FileUtil::readFileData(path("data.bin").c_str(), size, true));
    ASSERT_TRUE(raw);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(raw[5], 0);
    raw.reset(FileUtil::readFileData(path("data.bin").c_str(), size, false));
    ASSERT_TRUE(raw);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw.get()), 5), bytes);
}

TEST_F(FileUtilTest, EmptyFileReadsAsZeroBytes) {
    write("empty.txt", "");
    auto file = FileUtil::readFile(path("empty.txt").c_str());
    ASSERT_NE(file->getData(), nullptr);
    EXPECT_EQ(file->getSize(), 0);
    EXPECT_EQ(file->getData()[0], 0);

    FileResource resource("file://" + path("empty.txt"));
    long long size = 99;
    EXPECT_EQ(resource.readData(size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(FileUtilTest, MissingFilesAndTheQuietRule) {
    struct Case { std::string name; bool logged; };
    const Case cases[] = {{"missing.json", true}, {"event_missing.json", false}, {"myevents/x", false}};
    for (const auto& c : cases) {
        calv_test::LogCapture log;
        auto file = FileUtil::readFile(path(c.name).c_str());
        EXPECT_EQ(file->getData(), nullptr);
        EXPECT_EQ(file->getSize(), 0);
        int size = 5;
        EXPECT_EQ(FileUtil::readFileData(path(c.name).c_str(), size, true), nullptr);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(log.contains("is not exist -1"), c.logged) << c.name;
        EXPECT_EQ(log.contains("FileUtil: readFileData: file"), c.logged) << c.name;
    }
}

TEST_F(FileUtilTest, DirectoryIsNotReadAsFile) {
    calv_test::LogCapture log;
    auto file = FileUtil::readFile(m_dir.string().c_str());
    EXPECT_EQ(file->getData(), nullptr);
    EXPECT_TRUE(log.contains("is a directory"));
}

TEST_F(FileUtilTest, FilesBeyondIntRangeAreRefusedNotWrapped) {
    // A sparse file: no disk space is used.
    const std::string big = path("big.bin");
    { std::ofstream(big, std::ios::binary); }
    fs::resize_file(big, (3ull << 30) + 5);
    EXPECT_EQ(FileUtil::getFileSize(big), static_cast<int64_t>((3ull << 30) + 5));
    int size = 123;
    calv_test::LogCapture log;
    EXPECT_EQ(FileUtil::readFileData(big.c_str(), size, true), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_TRUE(log.contains("too large"));
    fs::remove(big);
}

TEST_F(FileUtilTest, WriteThenReadBack) {
    const unsigned char bytes[] = {0, 1, 2, 255};
    EXPECT_TRUE(FileUtil::writeToFile(path("w.bin").c_str(), bytes, 4));
    EXPECT_EQ(FileUtil::getFileSize(path("w.bin")), 4);
    EXPECT_TRUE(FileUtil::writeToFile(path("zero.bin").c_str(), nullptr, 0));
    EXPECT_EQ(FileUtil::getFileSize(path("zero.bin")), 0);

    calv_test::LogCapture log;
    EXPECT_FALSE(FileUtil::writeToFile(path("no/such/dir/w.bin").c_str(), bytes, 4));
    EXPECT_TRUE(log.contains("FileUtil: writeFile: Open fail"));
    EXPECT_FALSE(FileUtil::writeToFile(path("null.bin").c_str(), nullptr, 4));
}

TEST_F(FileUtilTest, ExistenceTypeSizeAndRemoval) {
    write("f.txt", "xyz");
    EXPECT_TRUE(FileUtil::isExisted(path("f.txt")));
    EXPECT_TRUE(FileUtil::isFile(path("f.txt")));
    EXPECT_FALSE(FileUtil::isDir(path("f.txt")));
    EXPECT_TRUE(FileUtil::isDir(m_dir.string()));
    EXPECT_FALSE(FileUtil::isFile(m_dir.string()));
    EXPECT_EQ(FileUtil::getFileSize(path("f.txt")), 3);

    {
        calv_test::LogCapture log;
        EXPECT_EQ(FileUtil::getFileSize(path("none")), -1);
        EXPECT_FALSE(FileUtil::isFile(path("none")));
        EXPECT_FALSE(FileUtil::isDir(path("none")));
        EXPECT_TRUE(log.contains("FileUtil: getFileSize"));
        EXPECT_TRUE(log.contains("FileUtil: isFile"));
        EXPECT_TRUE(log.contains("FileUtil: isDir"));
    }
    EXPECT_TRUE(FileUtil::removeFile(path("none").c_str()));
    EXPECT_TRUE(FileUtil::removeFile(path("f.txt").c_str()));
    EXPECT_FALSE(FileUtil::isExisted(path("f.txt")));
}

TEST(FileUtilPaths, SplittingTable) {
    struct Case { std::string path, dir, ext, without; };
    const Case cases[] = {
        {"dir/Photo.JPG", "dir", ".jpg", "dir/Photo"},
        {"a.b/c", "a.b", "", ""},                 // a dot in a directory is no extension
        {"a.b/c.TXT", "a.b", ".txt", "a.b/c"},
        {"name", "", "", ""},
        {"/a/b.png", "/a", ".png", "/a/b"},
        {".hidden", "", ".hidden", ""},
        {"x.tar.gz", "", ".gz", "x.tar"},
        {"dir/", "dir", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileUtil::getFileDir(c.path), c.dir) << c.path;
        EXPECT_EQ(FileUtil::getFileExtension(c.path), c.ext) << c.path;
        EXPECT_EQ(FileUtil::getFileWithoutExtension(c.path), c.without) << c.path;
    }
}

TEST_F(FileUtilTest, DirectoryListing) {
    write("x.png", "1");
    write("Y.PNG", "1");
    write("z.jpg", "1");
    write(".secret.png", "1");
    fs::create_directory(m_dir / "sub.png");

    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(sorted(FileUtil::getDirFiles(m_dir.string())), (V{"Y.PNG", "sub.png", "x.png", "z.jpg"}));
    EXPECT_EQ(FileUtil::getDirFilesByExtension(m_dir.string(), "png"), V{});
    EXPECT_EQ(sorted(FileUtil::getDirFilesByExtension(m_dir.string(), ".png")), (V{"Y.PNG", "sub.png", "x.png"}));
    EXPECT_EQ(sorted(FileUtil::getDirFilesPathByExt(m_dir.string(), ".jpg")), V{m_dir.string() + "/z.jpg"});
    EXPECT_EQ(FileUtil::getDirFiles(path("absent")), V{});
}

TEST_F(FileUtilTest, FileResourcePathAndData) {
    EXPECT_EQ(FileResource("file:///tmp/a.json").getPath(), "/tmp/a.json");
    EXPECT_EQ(FileResource("file://").getPath(), "");
    EXPECT_EQ(FileResource("abc").getPath(), "");
    EXPECT_EQ(FileResource("file:///tmp/a.json").getUri(), "file:///tmp/a.json");

    write("r.txt", "hello");
    FileResource resource("file://" + path("r.txt"));
    long long size = 0;
    std::unique_ptr<unsigned char[]> data(resource.readData(size));
    ASSERT_TRUE(data);
    EXPECT_EQ(size, 5);
    EXPECT_STREQ(reinterpret_cast<const char*>(data.get()), "hello");
}
