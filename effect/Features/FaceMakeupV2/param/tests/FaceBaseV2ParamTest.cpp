#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"

#include <gtest/gtest.h>

#include <vector>

#include "effect/Features/FaceMakeupV2/param/FaceParamV2ST106.h"
#include "effect/Features/FaceMakeupV2/param/tests/ParamTestSupport.h"
#include "render_core/testing/LogCapture.h"

using VQE::FaceBaseV2Param;
using VQE::MakeupV2::face_extra_info;
using VRC::Vec2;

namespace {

// Point i of a contour at (base + i, -(base + i)): recognisable by value.
AIFaceInfoExtra numberedExtra(int eyes, int brows, int lips, int irises) {
    AIFaceInfoExtra e;
    e.eye_count = eyes;
    e.eyebrow_count = brows;
    e.lips_count = lips;
    e.iris_count = irises;
    for (int i = 0; i < 22; ++i) {
        e.eye_left[i] = AIPoint{100.f + i, 0};
        e.eye_right[i] = AIPoint{200.f + i, 0};
    }
    for (int i = 0; i < 13; ++i) {
        e.eyebrow_left[i] = AIPoint{300.f + i, 0};
        e.eyebrow_right[i] = AIPoint{400.f + i, 0};
    }
    for (int i = 0; i < 64; ++i) e.lips[i] = AIPoint{500.f + i, 0};
    for (int i = 0; i < 20; ++i) {
        e.left_iris[i] = AIPoint{700.f + i, 0};
        e.right_iris[i] = AIPoint{800.f + i, 0};
    }
    return e;
}

TEST(FaceBaseV2Param, ConvertFaceExtraOrdersAndStates) {
    const struct {
        int sdkType;
        int eyeAt0, eyeAt11;  // detector points copied to 0 and 11
        int lipAt0, lipAt1;
    } cases[] = {
        {2, 0, 11, 0, 1},
        {0, 21, 0, 60, 0},
        {1, 21, 0, 60, 0},
        {3, 21, 0, 60, 0},
    };
    const AIFaceInfoExtra in = numberedExtra(2, 2, 1, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sdkType);
        face_extra_info out;
        FaceBaseV2Param::convertFaceExtra(c.sdkType, &in, &out);
        EXPECT_EQ(out.eye_state, 2);
        EXPECT_EQ(out.brow_state, 2);
        EXPECT_EQ(out.lips_state, 1);
        EXPECT_EQ(out.iris_state, 2);
        EXPECT_FLOAT_EQ(out.eye_left[0].x, 100.f + c.eyeAt0);
        EXPECT_FLOAT_EQ(out.eye_left[11].x, 100.f + c.eyeAt11);
        EXPECT_FLOAT_EQ(out.eye_right[0].x, 200.f + c.eyeAt0);
        EXPECT_FLOAT_EQ(out.lips[0].x, 500.f + c.lipAt0);
        EXPECT_FLOAT_EQ(out.lips[1].x, 500.f + c.lipAt1);
        // Brows and irises keep the detector's order in every profile.
        EXPECT_FLOAT_EQ(out.brow_right[12].x, 412.f);
        EXPECT_FLOAT_EQ(out.iris_left[19].x, 719.f);
    }
}

TEST(FaceBaseV2Param, MissingOrNegativeGroupsKeepTheOldPoints) {
    const AIFaceInfoExtra full = numberedExtra(2, 2, 1, 2);
    face_extra_info out;
    FaceBaseV2Param::convertFaceExtra(0, &full, &out);
    const struct {
        int eyes, brows, lips, irises;
    } cases[] = {{0, 0, 0, 0}, {-1, -1, -1, -1}, {1, 1, 2, 1}};
    for (const auto& c : cases) {
        AIFaceInfoExtra none = numberedExtra(c.eyes, c.brows, c.lips, c.irises);
        for (AIPoint& p : none.lips) p = AIPoint{-5, -5};
        for (AIPoint& p : none.eye_left) p = AIPoint{-5, -5};
        face_extra_info copy = out;
        FaceBaseV2Param::convertFaceExtra(0, &none, &copy);
        EXPECT_EQ(copy.eye_state, -1);
        EXPECT_EQ(copy.brow_state, -1);
        EXPECT_EQ(copy.lips_state, -1);
        EXPECT_EQ(copy.iris_state, -1);
        EXPECT_FLOAT_EQ(copy.lips[0].x, 560.f);
        EXPECT_FLOAT_EQ(copy.eye_left[0].x, 121.f);
    }
}

TEST(FaceBaseV2Param, ConvertMouthExtra) {
    face_extra_info out;
    auto mask = std::make_unique<algorithm_face_mask_entry_st>();
    mask->face_mask_size = 256;
    for (int i = 0; i < 6; ++i) mask->warp_mat[i] = 0.5f * static_cast<float>(i + 1);
    FaceBaseV2Param::convertMouthExtra(0, mask.get(), &out);
    EXPECT_EQ(out.mouth_mask, mask->mask);
    EXPECT_EQ(out.mouth_mask_width, 256);
    EXPECT_EQ(out.mouth_mask_height, 256);
    EXPECT_EQ(out.has_mouth_mask, 1);
    EXPECT_DOUBLE_EQ(out.mouth_warp_mat[5], 3.0);
    // No mask, or a side the record cannot hold: every mouth field zero.
    for (int side : {0, 257, -4}) {
        mask->face_mask_size = side;
        face_extra_info o = out;
        FaceBaseV2Param::convertMouthExtra(0, side == 0 ? nullptr : mask.get(), &o);
        EXPECT_EQ(o.mouth_mask, nullptr) << side;
        EXPECT_EQ(o.mouth_mask_width, 0);
        EXPECT_EQ(o.mouth_mask_height, 0);
        EXPECT_EQ(o.has_mouth_mask, 0);
        for (double v : o.mouth_warp_mat) EXPECT_EQ(v, 0.0);
    }
}

TEST(FaceBaseV2Param, EnablePartByNameAndByFlags) {
    VQE::FaceParamV2ST106 m;
    m.enablePart("pupil_pomel");
    m.enablePart("no_such_part");
    m.enablePart("");
    for (int i = 0; i < VQE::MAKEUP_PART_COUNT; ++i) EXPECT_EQ(m.isPartEnabled(i), i == 27) << i;
    bool flags[VQE::MAKEUP_PART_COUNT] = {};
    flags[3] = flags[9] = true;
    m.enablePart(flags, -3);
    for (int i = 0; i < VQE::MAKEUP_PART_COUNT; ++i) EXPECT_EQ(m.isPartEnabled(i), i == 27) << i;
    m.enablePart(flags, VQE::MAKEUP_PART_COUNT);
    for (int i = 0; i < VQE::MAKEUP_PART_COUNT; ++i) EXPECT_EQ(m.isPartEnabled(i), i == 3 || i == 9) << i;
    EXPECT_EQ(VQE::makeupPartTypeOf("lips_seg"), VQE::MAKEUP_PART_LIPS_SEG);
    EXPECT_EQ(VQE::makeupPartTypeOf("brow_liquify"), VQE::MAKEUP_PART_BROW_LIQUIFY);
}

TEST(FaceBaseV2Param, BaseOperationsGiveSharedEmptyVectors) {
    VQE::FaceParamV2ST106 a, b;
    EXPECT_TRUE(a.getDenseEyePartVertex()->empty());
    EXPECT_TRUE(a.getUVDataByType(1)->empty());
    EXPECT_TRUE(a.getIndexDataByType(0)->empty());
    EXPECT_EQ(a.getDenseEyePartTriangle(), b.getDenseEyePartTriangle());
    EXPECT_EQ(a.getVertexDataByType(0), b.getVertexDataByType(3));
}

TEST(FaceBaseV2Param, MouthHistoryDecidesInstantlyThenByTheWeightedGap) {
    FaceBaseV2Param::MouthHistory h;
    // First 10 entries: the current frame alone (gap against 0.75 upper).
    for (int i = 0; i < 10; ++i) EXPECT_EQ(h.decide(i % 2 ? 10.f : 0.f, 10.f, 30.f), i % 2 == 1) << i;
    // Ten open frames, then a closed one: the weighted gap 10 * 36 / 45 = 8
    // still beats 0.75 * 10.
    h.clear();
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(h.decide(10.f, 10.f, 30.f));
    EXPECT_TRUE(h.decide(0.f, 10.f, 30.f));
    EXPECT_EQ(h.gaps.size(), 10u);
    // A second closed frame: 10 * 28 / 45 = 6.2 is closed.
    EXPECT_FALSE(h.decide(0.f, 10.f, 30.f));
    // Lower lip: the mean thickness counts, 2/3 of it.
    h.clear();
    for (int i = 0; i < 11; ++i) h.decide(5.f, 100.f, 6.f);
    EXPECT_TRUE(h.decide(5.f, 100.f, 6.f));
}

// Landmarks with the inner lip middles gap apart and lips 10 thick.
AIFaceInfoBase mouthFace(float gap, int id) {
    makeup_test::AstronautFixture a;
    EXPECT_TRUE(makeup_test::loadAstronaut(a));
    AIFaceInfoBase f = param_test::faceRecord(a.landmarks, id);
    f.points_array[87] = AIPoint{220, 130};
    f.points_array[98] = AIPoint{220, 140};
    f.points_array[102] = AIPoint{220, 140 + gap};
    f.points_array[93] = AIPoint{220, 150 + gap};
    return f;
}

TEST(FaceBaseV2Param, AnotherFaceInTheSlotRestartsTheMouthHistory) {
    VQE::FaceParamV2ST106 m;
    for (int i = 0; i < 11; ++i) {
        const AIFaceInfoBase a = mouthFace(0.f, 1);
        ASSERT_EQ(m.update(&a, 512, 512, 512, 512, nullptr), 1);
        EXPECT_FALSE(m.isMouthOpen());
    }
    // Face 2 opens by 8 (over 0.75 of 10): on its own history it is open at
    // once; face 1's closed frames must not hold it shut.
    const AIFaceInfoBase b = mouthFace(8.f, 2);
    ASSERT_EQ(m.update(&b, 512, 512, 512, 512, nullptr), 1);
    EXPECT_TRUE(m.isMouthOpen());
    // The same face again keeps its history: two frames later still open.
    ASSERT_EQ(m.update(&b, 512, 512, 512, 512, nullptr), 1);
    EXPECT_TRUE(m.isMouthOpen());
    EXPECT_EQ(m.update(static_cast<const AIFaceInfoBase*>(nullptr), 1, 1, 1, 1, nullptr), 0);
}

}  // namespace
