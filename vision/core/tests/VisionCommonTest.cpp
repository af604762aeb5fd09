#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>

#include "vision/core/VisionCommon.h"
#include "vision/core/testing/PackageFixtures.h"

namespace vorpa {
namespace {

TEST(VisionLog, WritesPrefixAndMessageOnStandardError) {
    ::testing::internal::CaptureStderr();
    VorpaLog("error name_len %d\n", -7);
    VorpaLog("no newline");
    VorpaLog("%s", "\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "VORPA_E_LOG error name_len -7\nVORPA_E_LOG no newlineVORPA_E_LOG \n");
}

TEST(VisionLog, LongMessagesAreNotCut) {
    const std::string text(5000, 'x');
    ::testing::internal::CaptureStderr();
    VorpaLog("%s\n", text.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "VORPA_E_LOG " + text + "\n");
}

struct ArgsCase {
    const char* what;
    bool data;
    int format;
    int width;
    int height;
    int stride;
    int orientation;
    bool valid;
};

TEST(ModuleBaseArgs, TableOfCases) {
    const ArgsCase cases[] = {
        {"rgba, exact stride", true, 0, 10, 5, 40, 0, true},
        {"stride 0", true, 0, 10, 5, 0, 0, false},
        {"gray with unknown orientation", true, 5, 10, 5, 10, 99, true},
        {"null data", false, 0, 10, 5, 40, 0, false},
        {"negative format", true, -1, 10, 5, 40, 0, false},
        {"zero width", true, 0, 0, 5, 40, 0, false},
        {"zero height", true, 0, 10, 0, 40, 0, false},
        {"negative orientation", true, 0, 10, 5, 40, -1, false},
        {"rgba one byte short of a row", true, 0, 10, 5, 39, 0, false},
        {"bgra one byte short", true, 1, 10, 5, 39, 0, false},
        {"bgr exact row", true, 2, 10, 5, 30, 0, true},
        {"rgb one byte short", true, 3, 10, 5, 29, 0, false},
        {"nv12 luma row", true, 4, 10, 5, 10, 0, true},
        {"nv12 one byte short", true, 4, 10, 5, 9, 0, false},
        {"gray one byte short", true, 5, 10, 5, 9, 1, false},
        {"padded stride", true, 0, 10, 5, 64, 3, true},
        {"huge width overflows no int", true, 0, 0x40000000, 1, 0x7fffffff, 0, false},
    };
    const unsigned char pixel = 0;
    for (const ArgsCase& c : cases) {
        EXPECT_EQ(checkModuleBaseArgsValid(c.data ? &pixel : nullptr, static_cast<PixelFormatType>(c.format), c.width,
                                           c.height, c.stride, static_cast<ScreenOrient>(c.orientation)),
                  c.valid)
            << c.what;
    }
}

TEST(UpdateOrient, TableOfTransitions) {
    struct Case {
        int from;
        int to;
        int after;
        bool axis;
    };
    const Case cases[] = {
        {0, 2, 2, false}, {0, 3, 3, true}, {1, 99, 1, false}, {99, 1, 1, true}, {1, 3, 3, false},
        {2, 1, 1, true},  {3, 3, 3, false}, {99, 0, 0, true}, {99, 99, 99, false}, {0, 1, 1, true},
    };
    for (const Case& c : cases) {
        ScreenOrient current = static_cast<ScreenOrient>(c.from);
        bool axis = !c.axis;  // cleared or set by the call, whatever it held
        UpdateOrient(current, static_cast<ScreenOrient>(c.to), axis);
        EXPECT_EQ(current, c.after) << c.from << " -> " << c.to;
        EXPECT_EQ(axis, c.axis) << c.from << " -> " << c.to;
    }
}

TEST(ToChars, StopsAtTheFirstZeroLowByte) {
    char out[8];
    std::memset(out, '#', sizeof(out));
    ToChars(out, 97, 98, 0, 99);
    EXPECT_STREQ(out, "ab");

    std::memset(out, '#', sizeof(out));
    ToChars(out, 256, 97, 0);
    EXPECT_EQ(out[0], '#');  // untouched

    std::memset(out, '#', sizeof(out));
    ToChars(out, 0x141, 0x242, 0x300);  // only the low byte counts
    EXPECT_STREQ(out, "AB");
}

TEST(Clock, MillisAndMicrosAgree) {
    const int64_t ms = GetCurrentMillis();
    const int64_t us = GetCurrentMicros();
    EXPECT_GT(ms, 1600000000000LL);  // wall clock, not a monotonic one
    EXPECT_NEAR(static_cast<double>(us / 1000), static_cast<double>(ms), 1000.0);
}

TEST(ReadFileToBuf, ReadsWholeFilesAndRefusesWhatItCannot) {
    unsigned char* buf = nullptr;
    int len = -1;
    const std::string empty = testing::writeTestFile("empty.bin", "");
    ASSERT_EQ(ReadFileToBuf(empty.c_str(), &buf, len), 0);
    EXPECT_EQ(len, 0);
    std::free(buf);

    const std::string bytes("a\0b\xff", 4);
    const std::string file = testing::writeTestFile("four.bin", bytes);
    buf = nullptr;
    ASSERT_EQ(ReadFileToBuf(file.c_str(), &buf, len), 0);
    ASSERT_EQ(len, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), bytes);
    std::free(buf);

    buf = nullptr;
    len = 77;
    EXPECT_EQ(ReadFileToBuf("/nonexistent/dir/file.bin", &buf, len), -1);
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(len, 77);
}

TEST(ReadFileToBuf, RefusesFilesBeyondAnIntLength) {
    // A sparse file of 2^31 bytes: one more than an int length can describe.
    const std::string path = testing::writeTestFile("huge.bin", "");
    ASSERT_EQ(::truncate(path.c_str(), 0x80000000LL), 0);
    unsigned char* buf = nullptr;
    int len = 5;
    EXPECT_EQ(ReadFileToBuf(path.c_str(), &buf, len), -1);
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(len, 5);
    std::remove(path.c_str());
}

TEST(GuardedCall, ExceptionsBecomeCodesAndOneLogLine) {
    EXPECT_EQ(guardedCall("Ok_Call", [] { return 0; }), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(guardedCall("Alloc_Call", []() -> int32_t { throw std::bad_alloc(); }), VORPA_ERR_ALLOC);
    EXPECT_EQ(guardedCall("Other_Call", []() -> int32_t { throw std::runtime_error("boom"); }), VORPA_ERR_FAILED);
    EXPECT_EQ(guardedCall("Odd_Call", []() -> int32_t { throw 5; }), VORPA_ERR_FAILED);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "VORPA_E_LOG Alloc_Call: out of memory\nVORPA_E_LOG Other_Call: boom\n"
              "VORPA_E_LOG Odd_Call: unexpected failure\n");
}

}  // namespace
}  // namespace vorpa
