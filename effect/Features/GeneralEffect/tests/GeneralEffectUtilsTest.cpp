#include <gtest/gtest.h>

#include <vector>

#include "effect/Features/GeneralEffect/GeneralEffectUtils.h"

using VQE::GeneralEffectUtils;

namespace {

TEST(GeneralEffectUtils, TwoByTwoGrid) {
    std::vector<float> v;
    std::vector<float> uv;
    std::vector<uint16_t> tri;
    std::vector<uint16_t> lines;
    ASSERT_TRUE(GeneralEffectUtils::dotMatrixVertex(2, 2, 2, v));
    ASSERT_TRUE(GeneralEffectUtils::dotMatrixUV(2, 2, 2, uv));
    ASSERT_TRUE(GeneralEffectUtils::dotMatrixIndex(2, 2, 2, tri));
    ASSERT_TRUE(GeneralEffectUtils::dotMatrixIndex(0, 2, 2, lines));
    EXPECT_EQ(v, (std::vector<float>{-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0}));
    EXPECT_EQ(uv, (std::vector<float>{0, 1, 1, 1, 0, 0, 1, 0}));
    EXPECT_EQ(tri, (std::vector<uint16_t>{0, 1, 2, 1, 2, 3}));
    EXPECT_EQ(lines, (std::vector<uint16_t>{0, 1, 2, 3}));
}

TEST(GeneralEffectUtils, IndexListsOfAThreeByTwoGrid) {
    struct Case {
        int type;
        std::vector<uint16_t> expected;
    } cases[] = {
        {0, {0, 1, 1, 2, 3, 4, 4, 5}},
        {1, {0, 1, 2, 3, 4, 5}},
        {2, {0, 1, 3, 1, 3, 4, 1, 2, 4, 2, 4, 5}},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> out{99};
        EXPECT_TRUE(GeneralEffectUtils::dotMatrixIndex(c.type, 3, 2, out));
        EXPECT_EQ(out, c.expected) << "type " << c.type;
    }
}

TEST(GeneralEffectUtils, SpacingIsRoundedToFloatBeforeMultiplying) {
    std::vector<float> v;
    ASSERT_TRUE(GeneralEffectUtils::dotMatrixVertex(1, 4, 4, v));
    const float step = static_cast<float>(2.0 / 3.0);
    EXPECT_EQ(v[3 * 2], step * 2.f - 1.f);  // column 2 of row 0
    EXPECT_EQ(v[3 * 4 + 1], 1.f - step * 1.f);  // row 1
    std::vector<float> uv;
    ASSERT_TRUE(GeneralEffectUtils::dotMatrixUV(1, 4, 4, uv));
    EXPECT_EQ(uv[2 * 1], static_cast<float>(1.0 / 3.0));
}

TEST(GeneralEffectUtils, RefusedSizesAndTypesGiveEmptyLists) {
    struct Case {
        int type, width, height;
    } cases[] = {{3, 2, 2}, {-1, 2, 2}, {2, -3, 2}, {2, 2, -1}, {2, 1, 4}, {0, 4, 1}, {2, 0, 0}, {1, 257, 256}};
    for (const Case& c : cases) {
        std::vector<float> v{1.f};
        std::vector<float> uv{1.f};
        std::vector<uint16_t> idx{1};
        EXPECT_FALSE(GeneralEffectUtils::dotMatrixVertex(c.type, c.width, c.height, v));
        EXPECT_FALSE(GeneralEffectUtils::dotMatrixUV(c.type, c.width, c.height, uv));
        EXPECT_FALSE(GeneralEffectUtils::dotMatrixIndex(c.type, c.width, c.height, idx));
        EXPECT_TRUE(v.empty() && uv.empty() && idx.empty()) << c.type << " " << c.width << "x" << c.height;
    }
    // The largest grid whose indices fit 16 bits.
    std::vector<uint16_t> idx;
    EXPECT_TRUE(GeneralEffectUtils::dotMatrixIndex(1, 256, 256, idx));
    EXPECT_EQ(idx.back(), 65535);
}

}  // namespace
