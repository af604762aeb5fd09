#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <opencv2/core.hpp>

#include "inference/core/CpuFeatures.h"
#include "inference/core/tests/KernelForms.h"
#include "vision/core/ValueConversions.h"
#include "vision/core/internal/ValueKernels.h"

namespace vorpa {
namespace {

using brevalto::testing::KernelFormTest;

class ValueConversionsTest : public KernelFormTest {};

TEST_P(ValueConversionsTest, SubtractMeanWrapsModulo256) {
    const std::vector<unsigned char> in = {0, 128, 255};
    std::vector<signed char> out(3);
    SubtractMean(in.data(), out.data(), 3, 128);
    EXPECT_EQ(out, (std::vector<signed char>{-128, 0, 127}));
    // 40 elements take a block and a tail; mean 200 wraps the same way in both.
    std::vector<unsigned char> many(40);
    for (int i = 0; i < 40; ++i) many[i] = static_cast<unsigned char>(i * 6);
    std::vector<signed char> got(40);
    SubtractMean(many.data(), got.data(), 40, 200);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(got[i], static_cast<signed char>(static_cast<uint8_t>(many[i] - 200))) << i;
}

TEST_P(ValueConversionsTest, SubtractMean16GivesSignedDifferences) {
    std::vector<unsigned char> in(20);
    for (int i = 0; i < 20; ++i) in[i] = static_cast<unsigned char>(i * 13);
    std::vector<short> out(20);
    SubtractMean16(in.data(), out.data(), 20, 128);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(out[i], in[i] - 128) << i;
}

TEST_P(ValueConversionsTest, CvtInputAsFloatMapsBytesToUnitRange) {
    std::vector<unsigned char> in(33, 0);
    in[1] = 255;
    in[32] = 255;
    std::vector<float> out(33);
    CvtInputAsFloat(in.data(), out.data(), 33, 127.5f);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[32], 1.0f);
}

TEST_P(ValueConversionsTest, CvtOutputTruncatesInBlocksAndRoundsInTheTail) {
    const struct {
        float value, scale;
        unsigned char block, tail;
    } cases[] = {
        {0.0f, 127.5f, 127, 128},       // 127.5: truncated / ties to even
        {-2.0f, 127.5f, 0, 0},
        {2.0f, 127.5f, 255, 255},
        {0.0f, 100.0f, 100, 128},       // the tail keeps 127.5 whatever s is
        {std::numeric_limits<float>::quiet_NaN(), 127.5f, 0, 0},
        {-0.999f, 127.5f, 0, 0},        // 0.1275 truncates to 0
    };
    for (const auto& c : cases) {
        std::vector<float> in(33, c.value);
        std::vector<unsigned char> out(33, 7);
        EXPECT_EQ(CvtOutputAsUint8(in.data(), out.data(), 33, c.scale), 0);
        for (int i = 0; i < 32; ++i) EXPECT_EQ(out[i], c.block) << c.value << " at " << i;
        EXPECT_EQ(out[32], c.tail) << c.value;
    }
}

TEST_P(ValueConversionsTest, FixedPointConvertersMapUnitRangeToBytes) {
    const std::vector<short> in16 = {-128, 0, 127};
    std::vector<unsigned char> out(3);
    EXPECT_EQ(ConvertInt16ToUint8(in16.data(), out.data(), 3, 7), 0.0078125f);
    EXPECT_EQ(out, (std::vector<unsigned char>{0, 128, 255}));
    const std::vector<signed char> in8 = {-128, 0, 127};
    EXPECT_EQ(ConvertInt8ToUint8(in8.data(), out.data(), 3, 7), 0.0078125f);
    EXPECT_EQ(out, (std::vector<unsigned char>{0, 128, 255}));
}

TEST_P(ValueConversionsTest, FixedBlocksWrapNearTheTopWhereTheTailClamps) {
    // fl 7: 32700 + 128 wraps to a negative 16-bit value in a block (0) and
    // clamps to 255 in the tail.  fl 0: 300 << 7 saturates to 32767, +128
    // wraps: 0 in a block, 255 in the tail.
    for (int fl : {7, 0}) {
        const short v = fl == 7 ? 32700 : 300;
        std::vector<short> in(33, v);
        std::vector<unsigned char> out(33);
        ConvertInt16ToUint8(in.data(), out.data(), 33, fl);
        EXPECT_EQ(out[0], 0) << fl;
        EXPECT_EQ(out[31], 0) << fl;
        EXPECT_EQ(out[32], 255) << fl;
    }
    // A right shift (fl 9) floors in blocks and rounds in the tail: 3 >> 2 = 0
    // + 128 against 3 * 128 / 512 + 128 = 128.75 -> 129.
    std::vector<short> in(33, 3);
    std::vector<unsigned char> out(33);
    EXPECT_EQ(ConvertInt16ToUint8(in.data(), out.data(), 33, 9), 1.0f / 512);
    EXPECT_EQ(out[0], 128);
    EXPECT_EQ(out[32], 129);
}

TEST_P(ValueConversionsTest, CountZeroWritesNothing) {
    unsigned char bytes[4] = {1, 2, 3, 4};
    signed char s8[4] = {9, 9, 9, 9};
    short s16[4] = {9, 9, 9, 9};
    float f[4] = {9, 9, 9, 9};
    unsigned char u8[4] = {9, 9, 9, 9};
    SubtractMean(bytes, s8, 0, 1);
    SubtractMean16(bytes, s16, 0, 1);
    CvtInputAsFloat(bytes, f, 0, 127.5f);
    CvtOutputAsUint8(f, u8, 0, 127.5f);
    ConvertInt16ToUint8(s16, u8, 0, 7);
    ConvertInt8ToUint8(s8, u8, -5, 7);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s8[i], 9);
        EXPECT_EQ(s16[i], 9);
        EXPECT_EQ(f[i], 9.0f);
        EXPECT_EQ(u8[i], 9);
    }
}

TEST_P(ValueConversionsTest, ImageFormsWritePackedRowsOfPaddedImages) {
    cv::Mat big(6, 10, CV_8UC3);
    cv::randu(big, 0, 256);
    const cv::Mat roi = big(cv::Rect(1, 1, 7, 4));  // rows padded by the parent
    ASSERT_FALSE(roi.isContinuous());
    std::vector<signed char> s8(7 * 4 * 3);
    std::vector<short> s16(7 * 4 * 3);
    SubtractMean(roi, s8.data(), 128);
    SubtractMean16(roi, s16.data(), 100);
    size_t at = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 21; ++x, ++at) {
            const int v = roi.ptr<unsigned char>(y)[x];
            EXPECT_EQ(s8[at], static_cast<signed char>(v - 128));
            EXPECT_EQ(s16[at], v - 100);
        }
}

CALV_KERNEL_FORMS(ValueConversionsTest);

// The two forms directly, over every count from 0 to 100 on seeded data.
TEST(ValueConversionFormsTest, VectorFormsEqualPortableForms) {
    if (!brevalto::CpuHasAvx2Fma()) GTEST_SKIP() << "no AVX2/FMA/F16C";
    std::mt19937 rng(84);
    std::uniform_int_distribution<int> byte(0, 255), wide(-32768, 32767), small(-300, 300), fl(-3, 18);
    std::uniform_real_distribution<float> real(-1.6f, 1.6f);
    for (int count = 0; count <= 100; ++count) {
        SCOPED_TRACE(count);
        std::vector<unsigned char> bytes(count);
        std::vector<short> shorts(count);
        std::vector<signed char> chars(count);
        std::vector<float> floats(count);
        for (int i = 0; i < count; ++i) {
            bytes[i] = static_cast<unsigned char>(byte(rng));
            shorts[i] = static_cast<short>(i % 3 ? wide(rng) : small(rng));
            chars[i] = static_cast<signed char>(byte(rng) - 128);
            floats[i] = real(rng);
        }
        const int mean = byte(rng) * 3 - 300, f = fl(rng);
        std::vector<signed char> a8(count), b8(count);
        kernels::SubtractMeanPortable(bytes.data(), a8.data(), count, mean);
        kernels::SubtractMeanAvx2(bytes.data(), b8.data(), count, mean);
        EXPECT_EQ(a8, b8);
        std::vector<short> a16(count), b16(count);
        kernels::SubtractMean16Portable(bytes.data(), a16.data(), count, mean);
        kernels::SubtractMean16Avx2(bytes.data(), b16.data(), count, mean);
        EXPECT_EQ(a16, b16);
        std::vector<float> af(count), bf(count);
        kernels::CvtInputAsFloatPortable(bytes.data(), af.data(), count, 127.5f);
        kernels::CvtInputAsFloatAvx2(bytes.data(), bf.data(), count, 127.5f);
        EXPECT_TRUE(count == 0 || std::memcmp(af.data(), bf.data(), count * sizeof(float)) == 0);
        std::vector<unsigned char> au(count), bu(count);
        kernels::CvtOutputAsUint8Portable(floats.data(), au.data(), count, 127.5f);
        kernels::CvtOutputAsUint8Avx2(floats.data(), bu.data(), count, 127.5f);
        EXPECT_EQ(au, bu);
        kernels::ConvertInt16ToUint8Portable(shorts.data(), au.data(), count, f);
        kernels::ConvertInt16ToUint8Avx2(shorts.data(), bu.data(), count, f);
        EXPECT_EQ(au, bu) << "fl " << f;
        kernels::ConvertInt8ToUint8Portable(chars.data(), au.data(), count, f);
        kernels::ConvertInt8ToUint8Avx2(chars.data(), bu.data(), count, f);
        EXPECT_EQ(au, bu) << "fl " << f;
    }
}

}  // namespace
}  // namespace vorpa
