#include "foundation/Files/Md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

using VQEBasic::Md5;

// The test suite of RFC 1321, appendix A.5.
TEST(Md5, Rfc1321Vectors) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Md5::hex(c.in, strlen(c.in)), c.out) << c.in;
    }
}

TEST(Md5, SplitUpdatesMatchOneShot) {
    std::string data;
    for (int i = 0; i < 1000; ++i) data += static_cast<char>((i * 131) & 0xff);
    const std::string whole = Md5::hex(data.data(), data.size());
    for (size_t step : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 200u}) {
        Md5 md5;
        for (size_t i = 0; i < data.size(); i += step) md5.update(data.data() + i, std::min(step, data.size() - i));
        EXPECT_EQ(md5.finishHex(), whole) << step;
    }
}

TEST(Md5, FileDigest) {
    std::filesystem::create_directories(CALV_TEST_OUTPUT_DIR);
    std::string path = std::string(CALV_TEST_OUTPUT_DIR) + "/md5_test.bin";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fputs("abc", f);
    fclose(f);
    std::string out;
    ASSERT_TRUE(Md5::fileHex(path, out));
    EXPECT_EQ(out, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_FALSE(Md5::fileHex(path + ".missing", out));
}
