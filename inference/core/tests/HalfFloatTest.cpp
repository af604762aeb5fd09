#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "inference/core/HalfFloat.h"
#include "inference/core/tests/KernelForms.h"

namespace brevalto {
namespace {

uint32_t Bits(float x) {
    uint32_t u;
    std::memcpy(&u, &x, 4);
    return u;
}

float FromBits(uint32_t u) {
    float x;
    std::memcpy(&x, &u, 4);
    return x;
}

TEST(HalfFloat, CompressTruncatesAsSpecified) {
    struct Case { float x; uint16_t want; };
    const Case cases[] = {
        {65504.0f, 0x7BFF},
        {65520.0f, 0x7C00},  // finite beyond the largest half: infinity, not 65504
        {65519.0f, 0x7C00},
        {std::nextafter(1.0f + 1.0f / 1024, 0.0f), 0x3C00},
        {0.1f, 0x2E66},
        {std::ldexp(1.0f, -24), 0x0001},
        {std::ldexp(1.0f, -25), 0x0000},
        {std::ldexp(1.0f, -14), 0x0400},
        {-0.0f, 0x8000},
        {-1.0f, 0xBC00},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {FromBits(0x7F800001), 0x7C01},  // a NaN whose payload would vanish stays NaN
        {FromBits(0xFFC00000), 0xFE00},
        {1e-30f, 0x0000},
    };
    for (const Case& c : cases) EXPECT_EQ(floatCompress(c.x), c.want) << c.x;
}

TEST(HalfFloat, DecompressIsExact) {
    struct Case { uint16_t h; uint32_t want; };
    const Case cases[] = {
        {0x7C00, 0x7F800000}, {0xFC00, 0xFF800000}, {0x0001, Bits(std::ldexp(1.0f, -24))},
        {0x3C00, Bits(1.0f)}, {0x8000, 0x80000000}, {0x7BFF, Bits(65504.0f)},
        {0x7C01, 0x7F802000},  // signalling NaN keeps its quiet bit clear
        {0xFDFF, 0xFFBFE000}, {0x7E00, 0x7FC00000},
    };
    for (const Case& c : cases) EXPECT_EQ(Bits(floatDecompress(c.h)), c.want) << std::hex << c.h;
}

class HalfFloatArrays : public testing::KernelFormTest {};

TEST_P(HalfFloatArrays, EveryHalfDecompressesExactlyAndComesBack) {
    std::vector<uint16_t> halves(65536 + 5);  // a tail the vector loop does not cover
    for (size_t i = 0; i < halves.size(); ++i) halves[i] = static_cast<uint16_t>(i);
    std::vector<float> floats(halves.size());
    floatsDecompress(halves.data(), floats.data(), static_cast<int>(halves.size()));
    std::vector<uint16_t> back(halves.size());
    floatsCompress(floats.data(), back.data(), static_cast<int>(floats.size()));
    int mismatches = 0;
    for (size_t i = 0; i < halves.size() && mismatches < 5; ++i) {
        if (Bits(floats[i]) != Bits(floatDecompress(halves[i])) || back[i] != halves[i]) {
            ++mismatches;
            ADD_FAILURE() << std::hex << "half 0x" << halves[i] << " -> 0x" << Bits(floats[i]) << " -> 0x" << back[i];
        }
    }
}

TEST_P(HalfFloatArrays, CompressMatchesTheScalarStepsOnEveryKindOfFloat) {
    std::mt19937 rng(27);
    std::vector<float> in;
    const uint32_t specials[] = {0x00000000, 0x80000000, 0x7F800000, 0xFF800000, 0x7F800001, 0x7F801FFF,
                                 0x7F802000, 0x7FC00000, 0xFFFFFFFF, 0x477FE000, 0x477FE001, 0x477FFFFF,
                                 0x38800000, 0x387FFFFF, 0x33800000, 0x337FFFFF, 0x00000001, 0x7F7FFFFF};
    for (uint32_t s : specials) in.push_back(FromBits(s));
    for (int i = 0; i < 200000; ++i) in.push_back(FromBits(rng()));
    std::uniform_real_distribution<float> near(-70000.0f, 70000.0f);
    for (int i = 0; i < 50000; ++i) in.push_back(near(rng));
    std::vector<uint16_t> out(in.size());
    floatsCompress(in.data(), out.data(), static_cast<int>(in.size()));
    int mismatches = 0;
    for (size_t i = 0; i < in.size() && mismatches < 5; ++i) {
        if (out[i] != floatCompress(in[i])) {
            ++mismatches;
            ADD_FAILURE() << std::hex << "float 0x" << Bits(in[i]) << " -> 0x" << out[i] << " want 0x"
                          << floatCompress(in[i]);
        }
    }
}

TEST_P(HalfFloatArrays, NothingHappensForEmptyCounts) {
    float f = 7.0f;
    uint16_t h = 7;
    floatsDecompress(&h, &f, 0);
    floatsDecompress(&h, &f, -3);
    floatsCompress(&f, &h, -1);
    EXPECT_EQ(f, 7.0f);
    EXPECT_EQ(h, 7);
}

CALV_KERNEL_FORMS(HalfFloatArrays);

}  // namespace
}  // namespace brevalto
