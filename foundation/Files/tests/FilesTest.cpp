#include "foundation/Files/FileReader.h"
#include "foundation/Files/FileUtils.h"
#include "foundation/Files/FileWriter.h"
#include "foundation/Files/MemoryReader.h"
#include "foundation/Files/MemoryStream.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/log/LELogSystem.h"

using namespace LustrinEngine;

namespace {

// A handle over bytes in memory that records every read as (offset, length).
class CountingHandle : public FileHandle {
public:
    explicit CountingHandle(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    int64_t Tell() override { return m_pos; }
    bool Seek(int64_t offset) override {
        ++seeks;
        if (offset < 0) return false;
        m_pos = offset;
        return true;
    }
    bool InvSeek(int64_t offset) override {
        m_pos = static_cast<int64_t>(m_bytes.size()) - offset;
        return m_pos >= 0;
    }
    bool Read(void* buffer, int64_t length) override {
        reads.push_back({m_pos, length});
        if (m_pos + length > static_cast<int64_t>(m_bytes.size())) return false;
        std::memcpy(buffer, m_bytes.data() + m_pos, static_cast<size_t>(length));
        m_pos += length;
        return true;
    }
    bool Write(const void*, int64_t) override { return false; }

    std::vector<std::pair<int64_t, int64_t>> reads;
    int seeks = 0;

private:
    std::vector<uint8_t> m_bytes;
    int64_t m_pos = 0;
};

std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 7 + i / 256) & 0xff);
    return v;
}

using Reads = std::vector<std::pair<int64_t, int64_t>>;

// Captures engine log lines synchronously.
class LogCapture {
public:
    LogCapture() {
        m_log->WaitForDelivery();
        m_saved = m_log->GetPrintFunc();
        m_log->SetLogSync(true);
        m_log->SetPrintFunc([this](const char* line, bool) { lines.push_back(line); });
    }
    ~LogCapture() {
        m_log->SetPrintFunc(m_saved);
        m_log->SetLogSync(false);
    }
    bool contains(const std::string& text) const {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    std::vector<std::string> lines;

private:
    LELogSystem* m_log = LELogSystem::instance();
    LELogSystem::PrintFunc m_saved;
};

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::string(CALV_TEST_OUTPUT_DIR) + "/files_test_" + std::to_string(::getpid());
        FileUtils::CreateParentDirs(dir + "/x");
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::string dir;
};

}  // namespace

TEST(FileReaderTest, WindowPatternsAgainstCountingHandle) {
    const auto bytes = pattern(5000);
    struct Step { int64_t seek; int64_t length; };
    struct Case { const char* name; std::vector<Step> steps; Reads expectedReads; };
    const Case cases[] = {
        // 10 bytes at 2040: the first window ends at 2048, the next starts there.
        {"straddle", {{2040, 10}}, {{2040, 8}, {2048, 2048}}},
        // 1 byte, then 3000: 2047 from the first window, 953 from the refill at 2048.
        {"small then large", {{0, 1}, {-1, 3000}}, {{0, 2048}, {2048, 2048}}},
        // A read longer than 2047 from a fresh reader goes straight to the handle.
        {"direct", {{0, 5000}}, {{0, 5000}}},
        // Reads inside the window never touch the handle again.
        {"inside window", {{100, 10}, {50, 20}, {-1, 4}}, {{100, 1948}, {50, 1998}}},
        // The last window is cut at the end of the file.
        {"tail", {{4990, 10}}, {{4990, 10}}},
        // Partly buffered, then a large rest goes direct from the current position.
        {"buffered then direct", {{2000, 10}, {-1, 2500}}, {{2000, 48}, {2048, 2462}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* handle = new CountingHandle(bytes);
        SharePtr<FileReader> reader(new FileReader(handle, "counting", 5000));
        for (const Step& s : c.steps) {
            if (s.seek >= 0) {
                ASSERT_TRUE(reader->Seek(s.seek));
            }
            const int64_t at = reader->Tell();
            std::vector<uint8_t> out(static_cast<size_t>(s.length));
            ASSERT_TRUE(reader->Serialize(out.data(), s.length));
            EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + at));
            EXPECT_EQ(reader->Tell(), at + s.length);
        }
        EXPECT_EQ(handle->reads, c.expectedReads);
    }
}

TEST(FileReaderTest, ReadingPastTheEndFails) {
    LogCapture capture;
    auto* handle = new CountingHandle(pattern(100));
    SharePtr<FileReader> reader(new FileReader(handle, "short", 100));
    uint8_t out[20];
    ASSERT_TRUE(reader->Seek(90));
    EXPECT_FALSE(reader->Serialize(out, 20));
    EXPECT_TRUE(capture.contains("FileReader::Serialize Failed! FileName: short"));
    std::vector<uint8_t> big(3000);
    ASSERT_TRUE(reader->Seek(0));
    EXPECT_FALSE(reader->Serialize(big.data(), 3000));
    EXPECT_TRUE(capture.contains("FileReader::Serialize Read Failed! FileName: short, ReadLength: 3000"));
}

TEST(MemoryStreamTest, ReadsPastTheEndCopyNothingAndWritesGrow) {
    MemoryStream s("abcdef", 6);
    EXPECT_EQ(s.Tell(), 0);
    EXPECT_EQ(s.Size(), 6);
    char out[8];
    std::memset(out, '#', sizeof(out));
    ASSERT_TRUE(s.Seek(4));
    EXPECT_FALSE(s.Read(out, 3));
    EXPECT_EQ(std::string(out, 8), "########");  // nothing copied
    EXPECT_EQ(s.Tell(), 4);
    ASSERT_TRUE(s.Read(out, 2));
    EXPECT_EQ(std::string(out, 2), "ef");
    // Overwriting inside the data keeps the larger size.
    ASSERT_TRUE(s.Seek(1));
    ASSERT_TRUE(s.Write("XY", 2));
    EXPECT_EQ(s.size(), 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data()), 6), "aXYdef");
    EXPECT_FALSE(s.Seek(7));
    EXPECT_TRUE(s.Seek(6));
    EXPECT_FALSE(s.InvSeek(7));
    ASSERT_TRUE(s.InvSeek(2));
    EXPECT_EQ(s.Tell(), 4);
    // Growth doubles from the current capacity.
    ASSERT_TRUE(s.Seek(6));
    ASSERT_TRUE(s.Write("g", 1));
    EXPECT_EQ(s.capacity(), 12);
    EXPECT_EQ(s.size(), 7);
    MemoryStream empty;
    EXPECT_EQ(empty.Size(), 0);
    EXPECT_FALSE(empty.Read(out, 1));
    ASSERT_TRUE(empty.Write("hello", 5));
    EXPECT_EQ(empty.capacity(), 5);
}

TEST(MemoryStreamTest, ReaderAndWriterOverOneStream) {
    LogCapture capture;
    SharePtr<MemoryStream> stream(new MemoryStream);
    auto writer = FileUtils::CreateMemoryWriter(stream.get());
    EXPECT_EQ(stream->getRefCount(), 2);
    char text[] = "0123456789";
    ASSERT_TRUE(writer->Serialize(text, 10));
    EXPECT_EQ(writer->Size(), 10);
    EXPECT_EQ(writer->Tell(), 10);
    ASSERT_TRUE(writer->Seek(2));
    EXPECT_FALSE(writer->Seek(11));
    EXPECT_TRUE(capture.contains("MemoryWriter:Seek Failed! SeekPos: 11, CurrPos: 2, TotalSize: 10"));
    writer->Close();
    writer->Close();  // released once only
    EXPECT_EQ(stream->getRefCount(), 1);

    auto reader = FileUtils::CreateMemoryReader(text, 10);
    EXPECT_EQ(reader->Size(), 10);
    char out[10];
    ASSERT_TRUE(reader->Seek(6));
    ASSERT_TRUE(reader->Serialize(out, 4));
    EXPECT_EQ(std::string(out, 4), "6789");
    EXPECT_EQ(reader->Tell(), 10);
    EXPECT_FALSE(reader->Serialize(out, 1));
    EXPECT_TRUE(capture.contains("MemoryReader:Serialize Error TotalSize:10, CurrPos:10, ReadSize:1"));
    EXPECT_FALSE(reader->Seek(11));
    EXPECT_EQ(reader->Tell(), 10);
}

TEST(FileUtilsPathTest, PathHelpers) {
    struct Ext { const char* path; const char* ext; const char* without; };
    const Ext cases[] = {
        {"image.PNG", ".png", "image"},
        {"dir/a.b.Txt", ".txt", "dir/a.b"},
        {"noext", "", ""},
        {".hidden", ".hidden", ""},
        {"name.", ".", "name"},
        {"dir.d/file", "", ""},  // a dot in a folder name is no extension
        {"dir.d/file.JPG", ".jpg", "dir.d/file"},
        {"", "", ""},
    };
    for (const Ext& c : cases) {
        EXPECT_EQ(FileUtils::getFileExtension(c.path), c.ext) << c.path;
        EXPECT_EQ(FileUtils::getFileWithoutExtension(c.path), c.without) << c.path;
    }
    struct Dir { const char* path; const char* dir; };
    for (const Dir& c : {Dir{"a/b/c.txt", "a/b"}, Dir{"c.txt", ""}, Dir{"/c", ""}, Dir{"a/", "a"}}) {
        EXPECT_EQ(FileUtils::getFileDir(c.path), c.dir) << c.path;
    }
    EXPECT_EQ(FileUtils::MergeDir(std::string("a"), std::string("b")), "a/b");
    EXPECT_EQ(FileUtils::MergeDir("x/", "y"), "x//y");
    EXPECT_EQ(FileUtils::FormatDir("C:\\a\\b/c"), "C:/a/b/c");
    struct Complete { std::string in; const char* out; };
    for (Complete c : {Complete{"a", "a/"}, Complete{"a/", "a/"}, Complete{"a\\", "a\\"}, Complete{"", ""}}) {
        FileUtils::CheckAndCompleteFileDir(c.in);
        EXPECT_EQ(c.in, c.out);
    }
    char cwd[512];
    ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
    EXPECT_EQ(FileUtils::GetExecWorkDir(), cwd);
}

TEST_F(FilesTest, EmptyAndMissingFilesGiveFileWithoutData) {
    LogCapture capture;
    const std::string emptyPath = dir + "/empty.bin";
    writeBytes(emptyPath, {});
    auto f = FileUtils::readFile(emptyPath);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->data, nullptr);
    EXPECT_EQ(f->size, 0);
    EXPECT_TRUE(capture.lines.empty());

    auto missing = FileUtils::readFile(dir + "/missing.bin");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->data, nullptr);
    EXPECT_TRUE(capture.contains("FileUtils: readFile: file " + dir + "/missing.bin is not exist..."));

    auto ofDir = FileUtils::readFile(dir);
    EXPECT_EQ(ofDir->data, nullptr);
    EXPECT_EQ(FileUtils::getFileSize(dir + "/missing.bin"), -1);
    EXPECT_EQ(FileUtils::CreateFileReader(dir + "/missing.bin", 1), nullptr);
    EXPECT_TRUE(capture.contains("File: " + dir + "/missing.bin non-existent"));
    EXPECT_FALSE(FileUtils::IsFileExist(""));
    EXPECT_FALSE(FileUtils::IsFileExist(dir));
    EXPECT_TRUE(FileUtils::isDir(dir));
    EXPECT_TRUE(FileUtils::IsFileExist(emptyPath));
}

TEST_F(FilesTest, ReadFileAddsTerminatingZeroAndCallbackGoesFirst) {
    const std::string path = dir + "/text.txt";
    ASSERT_TRUE(FileUtils::writeToFile(path, "hello", 5));
    auto f = FileUtils::readFileNoEncode(path);
    ASSERT_NE(f->data, nullptr);
    EXPECT_EQ(f->size, 5);
    EXPECT_EQ(f->data[5], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(f->data.get()), "hello");
    EXPECT_EQ(f->path, path);
    EXPECT_EQ(FileUtils::getFileSize(path), 5);

    FileUtils::setReadFileCallback([](const std::string& p, std::unique_ptr<File>& out) {
        if (p != "virtual://a") return false;
        out = std::make_unique<File>();
        out->size = 1;
        out->data.reset(new uint8_t[2]{'v', 0});
        return true;
    });
    EXPECT_EQ(FileUtils::readFile("virtual://a")->size, 1);
    EXPECT_EQ(FileUtils::readFile(path)->size, 5);  // callback declined: disk read
    FileUtils::setReadFileCallback(nullptr);
}

TEST_F(FilesTest, WritersCreateParentDirectoriesAndBufferTheHead) {
    const std::string path = dir + "/deep/er/out.bin";
    auto data = pattern(6000);
    {
        auto writer = FileUtils::CreateFileWriter(path, FILE_FLAG_BINARY);
        ASSERT_NE(writer, nullptr);
        EXPECT_TRUE(FileUtils::isDir(dir + "/deep/er"));
        ASSERT_TRUE(writer->Serialize(data.data(), 1000));         // buffered
        ASSERT_TRUE(writer->Serialize(data.data() + 1000, 1000));  // buffered
        EXPECT_EQ(writer->Tell(), 2000);
        ASSERT_TRUE(writer->Serialize(data.data() + 2000, 4000));  // flush + direct
        EXPECT_EQ(writer->Size(), 6000);
        // Overwrite the start through a seek: buffered again, flushed on close.
        ASSERT_TRUE(writer->Seek(0));
        uint8_t head[4] = {1, 2, 3, 4};
        ASSERT_TRUE(writer->Serialize(head, 4));
        std::copy(head, head + 4, data.begin());
    }
    auto f = FileUtils::readFile(path);
    ASSERT_EQ(f->size, 6000);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), f->data.get()));

    // Append mode keeps what is there.
    {
        auto writer = FileUtils::CreateFileWriter(path, FILE_FLAG_BINARY | FILE_FLAG_APPEND);
        char tail[] = "TAIL";
        ASSERT_TRUE(writer->Serialize(tail, 4));
    }
    EXPECT_EQ(FileUtils::getFileSize(path), 6004);

    // A real file through a FileReader.
    auto reader = FileUtils::CreateFileReader(path, FILE_FLAG_BINARY);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->Size(), 6004);
    std::vector<uint8_t> out(6004);
    ASSERT_TRUE(reader->Seek(3000));
    ASSERT_TRUE(reader->Serialize(out.data(), 3004));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()) + 3000, 4), "TAIL");
}

TEST_F(FilesTest, DirectoryListings) {
    writeBytes(dir + "/a.PNG", {1});
    writeBytes(dir + "/b.png", {1});
    writeBytes(dir + "/.hidden", {1});
    writeBytes(dir + "/c.txt", {1});
    FileUtils::CreateParentDirs(dir + "/sub.png/x");
    auto files = FileUtils::getDirFiles(dir);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{".hidden", "a.PNG", "b.png", "c.txt"}));
    auto png = FileUtils::getDirFilesByExtension(dir, ".png");
    std::sort(png.begin(), png.end());
    EXPECT_EQ(png, (std::vector<std::string>{"a.PNG", "b.png"}));
    auto all = FileUtils::getAllFiles(dir);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{".", "..", ".hidden", "a.PNG", "b.png", "c.txt", "sub.png"}));
    EXPECT_TRUE(FileUtils::getDirFiles(dir + "/nope").empty());
    EXPECT_TRUE(FileUtils::getAllFiles(dir + "/nope").empty());
}
