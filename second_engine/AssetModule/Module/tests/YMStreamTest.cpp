// Byte streams, the file system helpers, the header and the logger's messages.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "second_engine/AssetModule/Module/YMArchive.h"
#include "second_engine/AssetModule/Module/tests/ArchiveTestSupport.h"

using namespace YM;
using ymtest::LogCapture;

namespace {

std::vector<uint8_t> Pattern(size_t n, unsigned seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t((i * 131 + seed * 7) & 0xff);
    return v;
}

TEST(YMStream, FileHoldsExactlyTheConcatenationOfWrites) {
    const std::string path = ymtest::TestPath("concat");
    // Small fields, a write that crosses the 2048-byte buffer, then writes past it.
    const size_t sizes[] = {1, 4, 8, 2000, 100, 3, 5000, 1, 4};
    std::vector<uint8_t> expected;
    FileWriter* w = FileSystem::CreateFileWriter(path.c_str(), FileSystem::BINARY);
    ASSERT_NE(w, nullptr);
    unsigned seed = 0;
    for (size_t n : sizes) {
        std::vector<uint8_t> chunk = Pattern(n, ++seed);
        w->Serialize(chunk.data(), chunk.size());
        expected.insert(expected.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(w->Tell(), expected.size());
    EXPECT_EQ(w->Size(), expected.size());
    w->Release();
    EXPECT_EQ(ymtest::ReadFileBytes(path), expected);

    // Read back in other chunk sizes: the window must hand out the same bytes.
    FileReader* r = FileSystem::CreateFileReader(path.c_str());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Size(), expected.size());
    std::vector<uint8_t> got;
    const size_t reads[] = {3, 2045, 1, 2048, 4096, 7, 3000};
    for (size_t n : reads) {
        n = std::min(n, expected.size() - got.size());
        std::vector<uint8_t> chunk(n);
        r->Serialize(chunk.data(), n);
        got.insert(got.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(got, expected);
    r->Release();
}

TEST(YMStream, SeekInsideWindowReadsNothingAndOutsideEmptiesIt) {
    const std::string path = ymtest::TestPath("seek");
    ymtest::WriteFileBytes(path, Pattern(6000, 3));
    const std::vector<uint8_t> data = Pattern(6000, 3);
    FileReader* r = FileSystem::CreateFileReader(path.c_str());
    ASSERT_NE(r, nullptr);
    uint8_t b[4];
    r->Serialize(b, 4);
    const uint64_t reads = r->HandleReads();
    r->Seek(1000);
    r->Serialize(b, 4);
    EXPECT_EQ(r->HandleReads(), reads);
    EXPECT_EQ(0, std::memcmp(b, &data[1000], 4));
    r->Seek(1);
    r->Serialize(b, 4);
    EXPECT_EQ(r->HandleReads(), reads);
    EXPECT_EQ(0, std::memcmp(b, &data[1], 4));

    r->Seek(4100);  // outside the first window: the handle is read again
    r->Serialize(b, 4);
    EXPECT_EQ(r->HandleReads(), reads + 1);
    EXPECT_EQ(0, std::memcmp(b, &data[4100], 4));
    EXPECT_EQ(r->Tell(), 4104u);
    r->Release();
}

TEST(YMStream, ReadOfAWholeWindowAtABoundaryBypassesTheWindow) {
    const std::string path = ymtest::TestPath("bypass");
    const std::vector<uint8_t> data = Pattern(5000, 9);
    ymtest::WriteFileBytes(path, data);
    FileReader* r = FileSystem::CreateFileReader(path.c_str());
    ASSERT_NE(r, nullptr);
    std::vector<uint8_t> block(2048);
    r->Serialize(block.data(), 2048);
    EXPECT_EQ(r->HandleReads(), 1u);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), data.begin()));
    // After a direct read, a short read must come from the right place.
    uint8_t b[3];
    r->Serialize(b, 3);
    EXPECT_EQ(0, std::memcmp(b, &data[2048], 3));
    r->Release();
}

TEST(YMStream, ReadPastTheEndLogsAndLeavesTheDestination) {
    const std::string path = ymtest::TestPath("short");
    ymtest::WriteFileBytes(path, {1, 2});
    LogCapture log;
    FileReader* r = FileSystem::CreateFileReader(path.c_str());
    ASSERT_NE(r, nullptr);
    uint32_t v = 0xdeadbeef;
    r->Seek(2);
    r->Serialize(&v, 4);
    EXPECT_EQ(v, 0xdeadbeefu);
    EXPECT_TRUE(log.HasPrefix(LogSystem::Error, "FileReader::Serialize Read Failed! FileName: "));
    EXPECT_TRUE(log.HasPrefix(LogSystem::Error, "FileReader::InternalPrecache Failed! FileName: "));
    EXPECT_EQ(r->Remaining(), 0u);
    r->Release();
}

TEST(YMStream, MissingFileAndAppendMode) {
    LogCapture log;
    const std::string missing = ymtest::TestPath("none");
    EXPECT_EQ(FileSystem::CreateFileReader(missing.c_str()), nullptr);
    EXPECT_TRUE(log.Has(LogSystem::Warn, "File: " + missing + " non-existent"));

    const std::string path = ymtest::TestPath("append");
    ymtest::WriteFileBytes(path, {1, 2, 3});
    FileWriter* w = FileSystem::CreateFileWriter(path.c_str(), FileSystem::BINARY | FileSystem::APPEND);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Tell(), 3u);
    uint8_t four = 4;
    w->Serialize(&four, 1);
    w->Release();
    EXPECT_EQ(ymtest::ReadFileBytes(path), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(FileSystem::CreateFileWriter((ymtest::TestPath("nodir") + "/x/y").c_str(), 1), nullptr);
}

TEST(YMStream, FormatDirTurnsBackslashesIntoSlashes) {
    const std::pair<const char*, const char*> cases[] = {
        {"a\\b\\c.ymmod", "a/b/c.ymmod"}, {"\\\\", "//"}, {"plain/path", "plain/path"}, {"", ""},
        {"m\\ixed/ü\\x", "m/ixed/ü/x"}};
    for (const auto& c : cases) EXPECT_EQ(FileSystem::FormatDir(c.first), c.second) << c.first;
}

TEST(YMStream, HeaderCheckNeedsEveryByteOfTheTag) {
    const std::string path = ymtest::TestPath("hdr");
    FileWriter* w = FileSystem::CreateFileWriter(path.c_str(), 1);
    AContext::WriteFileHeader(*w, "ym_mod");
    w->Release();
    EXPECT_EQ(ymtest::ReadFileBytes(path), (std::vector<uint8_t>{'y', 'm', '_', 'm', 'o', 'd'}));
    for (const char* tag : {"ym_mod", "ym_mot", "ym_modx"}) {
        FileReader* r = FileSystem::CreateFileReader(path.c_str());
        EXPECT_EQ(AContext::CheckFileHeader(*r, tag), std::string(tag) == "ym_mod") << tag;
        r->Release();
    }
}

TEST(YMStream, ReferenceCountDestroysAtZero) {
    struct Counted : YMRef {
        explicit Counted(int* d) : deleted(d) {}
        ~Counted() override { ++*deleted; }
        int* deleted;
    };
    int deleted = 0;
    auto* c = new Counted(&deleted);
    c->AddRef();
    c->Release();
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(c->RefCount(), 1);
    c->Release();
    EXPECT_EQ(deleted, 1);
}

}  // namespace
