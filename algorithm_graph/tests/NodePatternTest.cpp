#include <gtest/gtest.h>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"

using namespace Zask;
using LustrinEngine::Matrix4x4f;
using LustrinEngine::SharePtr;

TEST(NodePattern, PoseRowsBecomeColumnMajorWithTheLastRowAdded) {
    const float rows[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const Matrix4x4f m = poseRowsToMatrix(rows);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(m.Get(r, c), rows[4 * r + c]) << r << "," << c;
    }
    EXPECT_FLOAT_EQ(m.Get(3, 0), 0.0f);
    EXPECT_FLOAT_EQ(m.Get(3, 3), 1.0f);
    EXPECT_FLOAT_EQ(m[12], 4.0f);  // translation sits in the last column

    // diag(1, -1, -1, 1) on the left turns rows 1 and 2 over.
    const Matrix4x4f flipped = flipYZ(m);
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(flipped.Get(0, c), m.Get(0, c));
        EXPECT_FLOAT_EQ(flipped.Get(1, c), -m.Get(1, c));
        EXPECT_FLOAT_EQ(flipped.Get(2, c), -m.Get(2, c));
        EXPECT_FLOAT_EQ(flipped.Get(3, c), m.Get(3, c));
    }
}

TEST(NodePattern, AffineBecomesAFourByFourThatMovesPointsLikeIt) {
    const float a[6] = {2, 0.5f, 10, -1, 3, 20};
    const Matrix4x4f m = affineToMatrix(a);
    const float storage[16] = {2, -1, 0, 0, 0.5f, 3, 0, 0, 0, 0, 1, 0, 10, 20, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], storage[i]) << i;
    // (x, y) = (1, 2) goes to (a0 + 2 a1 + a2, a3 + 2 a4 + a5).
    const float x = m.Get(0, 0) * 1 + m.Get(0, 1) * 2 + m.Get(0, 3);
    const float y = m.Get(1, 0) * 1 + m.Get(1, 1) * 2 + m.Get(1, 3);
    EXPECT_FLOAT_EQ(x, 13.0f);
    EXPECT_FLOAT_EQ(y, 25.0f);

    const float rows[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const Matrix4x4f negated = rowsToMatrixSecondRowNegated(rows);
    EXPECT_FLOAT_EQ(negated.Get(1, 2), -7.0f);
    EXPECT_FLOAT_EQ(negated.Get(2, 1), 10.0f);
}

TEST(NodePattern, ResizedRecordVectorsKeepTheirRecords) {
    std::vector<SharePtr<Face106>> records;
    resizeRecords(records, 2);
    Face106* first = records[0].get();
    first->ID = 7;
    resizeRecords(records, 1);
    resizeRecords(records, 3);
    EXPECT_EQ(records[0].get(), first);
    EXPECT_EQ(records[0]->ID, 7);
    EXPECT_EQ(records[2]->ID, -1);  // a new record
}

TEST(NodePattern, StringParameterFallsBackWhenMissingOrEmpty) {
    const std::unordered_map<std::string, std::string> params = {{"set", "a.model"}, {"empty", ""}};
    const std::string fallback = "default.model";
    EXPECT_EQ(stringParamOr(params, "set", fallback), "a.model");
    EXPECT_EQ(stringParamOr(params, "empty", fallback), fallback);
    EXPECT_EQ(stringParamOr(params, "absent", fallback), fallback);
}
