#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "vision/core/NetRes.h"
#include "vision/core/testing/PackageFixtures.h"

namespace vorpa {
namespace {

std::string u32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string resource(uint32_t type, const std::string& version, const std::vector<std::string>& blocks) {
    std::string s = u32(type) + version;
    for (const std::string& b : blocks) s += u32(static_cast<uint32_t>(b.size())) + b;
    return s;
}

struct Parsed {
    int code;
    std::string log;
};

Parsed parseFile(MultiNetRes& res, const std::string& bytes, const std::string& version) {
    // One file per test: ctest runs the tests of this file side by side.
    const std::string path =
        testing::writeTestFile(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".res",
                               bytes);
    ::testing::internal::CaptureStderr();
    const int code = res.do_parse(path.c_str(), version);
    return {code, ::testing::internal::GetCapturedStderr()};
}

Parsed parseBytes(MultiNetRes& res, const std::string& bytes, const std::string& version) {
    ::testing::internal::CaptureStderr();
    const int code = res.do_parse_from_bytes(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             static_cast<unsigned>(bytes.size()), version);
    return {code, ::testing::internal::GetCapturedStderr()};
}

std::string blockText(const MultiNetRes& res, int i) {
    return std::string(reinterpret_cast<const char*>(res.block(i)), res.block_length(i));
}

TEST(NetRes, TypeNames) {
    EXPECT_EQ(BaseNetRes::check_type(0), "BaseNetRes");
    EXPECT_EQ(BaseNetRes::check_type(1), "MultiNet");
    EXPECT_EQ(BaseNetRes::check_type(11), "Face3dmm");
    EXPECT_EQ(BaseNetRes::check_type(7), "unkown_res_type");
}

TEST(NetRes, ReadsBlocksFromFileAndMemory) {
    const std::string bytes = resource(1, "v1.2", {"first", std::string("\0\1\2", 3), "third block"});
    for (bool fromFile : {true, false}) {
        MultiNetRes res;
        ASSERT_EQ(res.set_param_array(3), 0);
        const Parsed p = fromFile ? parseFile(res, bytes, "v1.2") : parseBytes(res, bytes, "v1.2");
        EXPECT_EQ(p.code, 0) << p.log;
        EXPECT_EQ(p.log, "VORPA_E_LOG res version is [v1.2]\n");
        EXPECT_STREQ(res.version(), "v1.2");
        EXPECT_EQ(blockText(res, 0), "first");
        EXPECT_EQ(blockText(res, 1), std::string("\0\1\2", 3));
        EXPECT_EQ(blockText(res, 2), "third block");
    }
}

TEST(NetRes, RefusalsWithTheirMessages) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string version;
        int fileCode;
        int memoryCode;
        std::string log;  // common to both
    };
    const Case cases[] = {
        {"type 11", resource(11, "v1.2", {"a"}), "v1.2", -13, -13,
         "VORPA_E_LOG res type is [Face3dmm], but you need a [MultiNet] res.\n"},
        {"type 7", resource(7, "v1.2", {"a"}), "v1.2", -13, -13,
         "VORPA_E_LOG res type is [unkown_res_type], but you need a [MultiNet] res.\n"},
        {"other version", resource(1, "abcd", {"a"}), "wxyz", -13, -13,
         "VORPA_E_LOG res version is [abcd]\nVORPA_E_LOG res file version [wxyz] is required!!!\n"},
        {"version too long", resource(1, "v", {"a"}), std::string(256, 'v'), -1, -1,
         "VORPA_E_LOG input version_string is longer than 255.\n"},
    };
    for (const Case& c : cases) {
        MultiNetRes a, b;
        a.set_param_array(1);
        b.set_param_array(1);
        const Parsed f = parseFile(a, c.bytes, c.version);
        const Parsed m = parseBytes(b, c.bytes, c.version);
        EXPECT_EQ(f.code, c.fileCode) << c.what;
        EXPECT_EQ(m.code, c.memoryCode) << c.what;
        EXPECT_EQ(f.log, c.log) << c.what;
        EXPECT_EQ(m.log, c.log) << c.what;
    }

    MultiNetRes res;
    res.set_param_array(1);
    EXPECT_EQ(res.do_parse(nullptr, "v"), -3);
    EXPECT_EQ(res.do_parse_from_bytes(nullptr, 10, "v"), -3);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(res.do_parse("/nonexistent/res.bin", "v"), -4);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "VORPA_E_LOG file open failed: [/nonexistent/res.bin]\n");
}

TEST(NetRes, ShortMemoryAndEmptyBlocks) {
    // One block announcing 10 bytes with only 9 present.
    const std::string shortBlock = u32(1) + "abcd" + u32(10) + std::string(9, 'x');
    ASSERT_EQ(shortBlock.size(), 21u);
    MultiNetRes res;
    res.set_param_array(1);
    EXPECT_EQ(parseBytes(res, shortBlock, "abcd").code, -19);
    EXPECT_EQ(res.block_length(0), 0u);
    EXPECT_EQ(parseBytes(res, u32(1), "abcd").code, -19);   // no version bytes
    EXPECT_EQ(parseBytes(res, "ab", "abcd").code, -19);     // no type
    EXPECT_EQ(parseBytes(res, u32(1) + "abcd" + "xy", "abcd").code, -19);  // no block count

    // A count of 0: an error in a file, an empty block in memory.
    const std::string zero = resource(1, "abcd", {""});
    EXPECT_EQ(parseFile(res, zero, "abcd").code, -13);
    EXPECT_EQ(parseBytes(res, zero, "abcd").code, 0);
    EXPECT_EQ(res.block_length(0), 0u);
}

TEST(NetRes, HugeCountsAreRefusedBeforeAllocating) {
    // 4 GB announced in a block of a small file, and a count whose 32-bit
    // product with the element size would wrap.
    MultiNetRes res;
    res.set_param_array(1);
    EXPECT_EQ(parseFile(res, u32(1) + "abcd" + u32(0xFFFFFFFFu) + "tail", "abcd").code, -13);
    EXPECT_EQ(parseFile(res, u32(1) + "abcd" + u32(100) + std::string(99, 'x'), "abcd").code, -13);
    EXPECT_EQ(parseBytes(res, u32(1) + "abcd" + u32(0xFFFFFFFFu) + "tail", "abcd").code, -19);

    void* buffer = nullptr;
    const std::string block = u32(0x40000001u) + "abcd";
    unsigned count = static_cast<unsigned>(block.size());
    // 4 + 0x40000001 * 4 wraps to 8 in 32 bits: it must still be refused.
    EXPECT_EQ(BaseNetRes::read_data_block_from_bytes(reinterpret_cast<const unsigned char*>(block.data()), &buffer,
                                                     count, 4),
              -19);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(buffer, nullptr);
}

TEST(NetRes, MergeFileThenReadBackReproducesTheBlocks) {
    const std::vector<std::string> blocks = {"alpha", std::string(1000, '\x7f'), std::string("\0z", 2)};
    MultiNetRes out;
    ASSERT_EQ(out.set_param_array(3), 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(out.set_block(i, blocks[i].data(), static_cast<unsigned>(blocks[i].size())), 0);
    const std::string path = testing::writeTestFile("merged.bin", u32(1) + "ver9");
    FILE* f = std::fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(out.merge_file(f), 0);
    std::fclose(f);

    MultiNetRes in;
    ASSERT_EQ(in.set_param_array(3), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(in.do_parse(path.c_str(), "ver9"), 0);
    ::testing::internal::GetCapturedStderr();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(blockText(in, i), blocks[i]);

    EXPECT_EQ(out.merge_file(nullptr), -4);
    EXPECT_EQ(in.init_data_buff(nullptr), -4);
    EXPECT_EQ(in.init_data_buff_from_bytes(nullptr, 4), -4);
    EXPECT_EQ(BaseNetRes::write_data_block(nullptr, nullptr, 1, 1), -4);
    FILE* g = std::fopen(path.c_str(), "ab");
    EXPECT_EQ(BaseNetRes::write_data_block(g, nullptr, 0, 1), -13);
    std::fclose(g);
}

TEST(NetRes, ResourceManagerOwnsItsBlocks) {
    private_utils::ResourceManager manager(std::string("/models/x.res"), 2);
    EXPECT_EQ(manager.path(), "/models/x.res");
    EXPECT_EQ(manager.count(), 2);
    ASSERT_NE(manager.res(), nullptr);
    EXPECT_EQ(manager.res()->block_count(), 2);
    EXPECT_EQ(manager.res()->get_res_type(), 1);
    MultiNetRes res;
    EXPECT_EQ(res.set_param_array(-1), -104);
    EXPECT_EQ(res.release(), 0);
}

}  // namespace
}  // namespace vorpa
