// The engine generators' offset tables: which landmarks each profile's table
// names and in what order, the tables made from others by rule, the values
// that carry a seventh digit, the near-mirror contour rows, and that a
// name shared with the face-distortion generators is the same data.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "effect/Features/LustrinFaceDistortion/LustrinFaceOffsetTables.h"

namespace {

using VQE::face_mesh_ops::OffsetRow;
namespace tv = LustrinEngine::namespace_tolvane;
namespace tn = LustrinEngine::namespace_tolvane_new;
namespace pm = LustrinEngine::namespace_pomel;
namespace sv = LustrinEngine::namespace_sevik;

struct TableView {
    const OffsetRow* rows;
    size_t count;
};
template <size_t N>
TableView view(const OffsetRow (&rows)[N]) {
    return {rows, N};
}

std::vector<int> indices(TableView t) {
    std::vector<int> out;
    for (size_t k = 0; k < t.count; ++k) out.push_back(static_cast<int>(t.rows[k].index));
    return out;
}

std::vector<int> range(int first, int last) {
    std::vector<int> out;
    for (int i = first; i <= last; ++i) out.push_back(i);
    return out;
}

std::vector<int> join(std::vector<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const OffsetRow* find(TableView t, int index) {
    for (size_t k = 0; k < t.count; ++k)
        if (static_cast<int>(t.rows[k].index) == index) return &t.rows[k];
    return nullptr;
}

struct ListCase {
    const char* name;
    TableView table;
    std::vector<int> landmarks;
};

TEST(LustrinFaceOffsetTables, EveryTableNamesItsLandmarksInStoredOrder) {
    const std::vector<int> eyes18 = join({range(52, 63), range(72, 77)});
    const std::vector<int> eyes16 = join({range(52, 63), {72, 74, 75, 77}});
    const std::vector<int> shapeTwo = {52, 53, 72, 54, 55, 56, 73, 57, 104, 58, 59, 75, 60, 61, 62, 76, 63, 105};
    const std::vector<ListCase> cases = {
        {"tolvane cutface", view(tv::s_cutface_offset), range(0, 32)},
        {"tolvane cheekbone 1", view(tv::s_cheekbone_zoom_offset_1), join({range(0, 6), range(26, 32)})},
        {"tolvane cheekbone 2", view(tv::s_cheekbone_zoom_offset_2), join({range(0, 6), range(26, 32)})},
        {"tolvane jawbone 1", view(tv::s_jawbone_zoom_offset_1), join({range(3, 12), range(20, 29)})},
        {"tolvane jawbone 2", view(tv::s_jawbone_zoom_offset_2), join({range(5, 13), range(19, 27)})},
        {"tolvane facesmooth", view(tv::s_facesmooth_offset), join({range(1, 9), range(23, 31)})},
        {"tolvane lips drag", view(tv::s_lips_drag_offset), range(84, 103)},
        {"tolvane lipenhance", view(tv::s_lipenhance_offset), join({range(85, 89), range(91, 95)})},
        {"tolvane eye shape two", view(tv::s_eye_shapetwo_offset), shapeTwo},
        {"tolvane eye shape three", view(tv::s_eye_shapethree_offset), eyes18},
        {"tolvane eye shape five", view(tv::s_eye_shapefive_offset), join({range(52, 63), {72, 74, 75, 77, 73, 76}})},
        {"tolvane eye zoom three", view(tv::s_eye_zoomthree_offset), eyes18},
        {"tolvane eye zoom four", view(tv::s_eye_zoomfour_offset), eyes18},
        {"tolvane eye zoom five", view(tv::s_eye_zoomfive_offset), eyes18},
        {"tolvane_new vface", view(tn::s_vface_offset), join({range(7, 15), range(17, 25)})},
        {"tolvane_new movchin", view(tn::s_movchin_offset), range(8, 24)},
        {"tolvane_new chin one", view(tn::s_chinone_offset), join({range(12, 15), range(17, 20)})},
        {"tolvane_new chin two", view(tn::s_chintwo_offset), range(14, 18)},
        {"tolvane_new eye shape three", view(tn::s_eye_shapethree_offset), eyes18},
        {"pomel cheekbone", view(pm::s_cheekbone_zoom_offset), join({range(0, 6), range(26, 32)})},
        {"pomel jawbone", view(pm::s_jawbone_zoom_offset), join({range(3, 12), range(20, 29)})},
        {"pomel eye shape three", view(pm::s_eye_shapethree_offset), eyes16},
        {"pomel eye shape six", view(pm::s_eye_shapesix_offset), eyes16},
        {"pomel eye zoom six", view(pm::s_eye_zoomsix_offset), eyes18},
        {"sevik cheekbone", view(sv::s_cheekbone_zoom_offset), join({range(0, 7), range(25, 32)})},
        {"sevik jawbone", view(sv::s_jawbone_zoom_offset), join({range(4, 13), range(19, 28), {84, 90, 96, 100}})},
        {"sevik eye shape three", view(sv::s_eye_shapethree_offset), eyes16},
        {"sevik eye shape five", view(sv::s_eye_shapefive_offset), join({range(52, 63), {72, 74, 75, 77, 73, 76}})},
    };
    for (const ListCase& c : cases) EXPECT_EQ(indices(c.table), c.landmarks) << c.name;
}

void expectSameRow(const OffsetRow& a, const OffsetRow& b, const std::string& what) {
    EXPECT_EQ(a.index, b.index) << what;
    EXPECT_EQ(a.a, b.a) << what;
    EXPECT_EQ(a.b, b.b) << what;
}

TEST(LustrinFaceOffsetTables, ShorterEyeShapeThreeIsTheLongOneWithout73And76) {
    const TableView full = view(tv::s_eye_shapethree_offset);
    std::vector<OffsetRow> kept;
    for (size_t k = 0; k < full.count; ++k) {
        const int i = static_cast<int>(full.rows[k].index);
        if (i != 73 && i != 76) kept.push_back(full.rows[k]);
    }
    for (TableView shorter : {view(pm::s_eye_shapethree_offset), view(sv::s_eye_shapethree_offset)}) {
        ASSERT_EQ(shorter.count, kept.size());
        for (size_t k = 0; k < kept.size(); ++k) expectSameRow(shorter.rows[k], kept[k], "row " + std::to_string(k));
    }
}

TEST(LustrinFaceOffsetTables, EyeShapeFiveHoldsShapeThreeRowsReordered) {
    const TableView three = view(tv::s_eye_shapethree_offset);
    const TableView five = view(tv::s_eye_shapefive_offset);
    for (size_t k = 0; k < five.count; ++k) {
        const OffsetRow* r = find(three, static_cast<int>(five.rows[k].index));
        ASSERT_NE(r, nullptr);
        expectSameRow(five.rows[k], *r, "landmark " + std::to_string(static_cast<int>(r->index)));
    }
}

TEST(LustrinFaceOffsetTables, EyeShapeSixIsPomelShapeThreeWithoutCornerAlongTerms) {
    const TableView three = view(pm::s_eye_shapethree_offset);
    const TableView six = view(pm::s_eye_shapesix_offset);
    ASSERT_EQ(six.count, three.count);
    for (size_t k = 0; k < six.count; ++k) {
        const int i = static_cast<int>(three.rows[k].index);
        OffsetRow want = three.rows[k];
        if (i == 52 || i == 61) want.a = 0.f;
        expectSameRow(six.rows[k], want, "landmark " + std::to_string(i));
    }
}

TEST(LustrinFaceOffsetTables, EyeZoomFourReplacesLowerLidRowsOfZoomThree) {
    const TableView three = view(tv::s_eye_zoomthree_offset);
    const TableView four = view(tv::s_eye_zoomfour_offset);
    const TableView shape = view(tv::s_eye_shapethree_offset);
    ASSERT_EQ(four.count, three.count);
    for (size_t k = 0; k < four.count; ++k) {
        const int i = static_cast<int>(three.rows[k].index);
        const std::string what = "landmark " + std::to_string(i);
        if (i == 56 || i == 57 || i == 62 || i == 63) {
            expectSameRow(four.rows[k], *find(shape, i), what);
        } else if (i == 73) {
            expectSameRow(four.rows[k], OffsetRow{73.f, -0.0404823f, -0.036843f}, what);
        } else if (i == 76) {
            expectSameRow(four.rows[k], OffsetRow{76.f, 0.0404511f, -0.0369624f}, what);
        } else {
            expectSameRow(four.rows[k], three.rows[k], what);
        }
    }
}

TEST(LustrinFaceOffsetTables, EyeZoomFiveDoublesZoomThreeAcrossTermsButCentresAndCorners) {
    const TableView three = view(tv::s_eye_zoomthree_offset);
    const TableView five = view(tv::s_eye_zoomfive_offset);
    ASSERT_EQ(five.count, three.count);
    for (size_t k = 0; k < five.count; ++k) {
        const int i = static_cast<int>(three.rows[k].index);
        const bool kept = i == 52 || i == 55 || i == 58 || i == 61 || i == 74 || i == 77;
        EXPECT_EQ(five.rows[k].index, three.rows[k].index);
        EXPECT_EQ(five.rows[k].a, three.rows[k].a) << i;
        EXPECT_NEAR(five.rows[k].b, kept ? three.rows[k].b : 2.f * three.rows[k].b, 1e-6) << i;
    }
}

// The rows whose authored values carry a seventh significant digit, against
// those values.
TEST(LustrinFaceOffsetTables, RoundedRowsStayWithinAMillionthOfTheirAuthoredValues) {
    struct Row {
        TableView table;
        int index;
        double a, b;
    };
    const Row rows[] = {
        {view(tv::s_lips_drag_offset), 84, 0.1787265, -0.1912935},
        {view(tv::s_lips_drag_offset), 89, -0.003541905, -0.1077552},
        {view(tv::s_eye_zoomthree_offset), 54, -0.0448737, -0.05395256},
        {view(tv::s_eye_zoomthree_offset), 58, 0.1142286, 0.000288671},
        {view(tv::s_eye_zoomthree_offset), 59, 0.0448726, -0.05395248},
        {view(tv::s_eye_zoomfour_offset), 58, 0.1142286, 0.000288671},
        {view(tv::s_eye_zoomfive_offset), 54, -0.0448737, 2 * -0.05395256},
        {view(tv::s_eye_zoomfive_offset), 59, 0.0448726, 2 * -0.05395248},
        {view(tv::s_eye_shapetwo_offset), 72, -0.0071638, 0.005374905},
        {view(tv::s_eye_shapetwo_offset), 75, 0.00321132, 0.003356115},
    };
    for (const Row& r : rows) {
        const OffsetRow* got = find(r.table, r.index);
        ASSERT_NE(got, nullptr) << r.index;
        EXPECT_NEAR(got->a, r.a, 1e-6) << r.index;
        EXPECT_NEAR(got->b, r.b, 1e-6) << r.index;
    }
}

TEST(LustrinFaceOffsetTables, ContourEndsAreStoredNotMirrored) {
    expectSameRow(tv::s_cutface_offset[0], OffsetRow{0.f, -0.234247f, -0.0214033f}, "point 0");
    expectSameRow(tv::s_cutface_offset[32], OffsetRow{32.f, 0.234181f, -0.0213929f}, "point 32");
    EXPECT_NE(-tv::s_cutface_offset[0].a, tv::s_cutface_offset[32].a);
    expectSameRow(tv::s_cutface_offset[8], OffsetRow{8.f, -0.407218f, -0.0849739f}, "point 8");
}

TEST(LustrinFaceOffsetTables, SharedNamesAreTheFaceDistortionTablesThemselves) {
    namespace ops = VQE::face_mesh_ops;
    EXPECT_EQ(&tv::s_cutface_offset[0], &ops::kCutFace[0]);
    EXPECT_EQ(&tn::s_cutface_offset[0], &ops::kCutFace[0]);
    EXPECT_EQ(&pm::s_cutface_offset[0], &ops::kCutFace[0]);
    EXPECT_EQ(&sv::s_cutface_offset[0], &ops::kCutFace[0]);
    EXPECT_EQ(&pm::s_cheekbone_zoom_offset[0], &tv::s_cheekbone_zoom_offset_1[0]);
    EXPECT_EQ(&pm::s_jawbone_zoom_offset[0], &tv::s_jawbone_zoom_offset_1[0]);
    EXPECT_EQ(&sv::s_cheekbone_zoom_offset[0], &ops::kZoomCheekBone[0]);
    EXPECT_EQ(&sv::s_jawbone_zoom_offset[0], &ops::kZoomJawBone[0]);
    EXPECT_EQ(&tn::s_movchin_offset[0], &ops::kMoveChin[0]);
    EXPECT_EQ(&pm::s_eye_shapethree_offset[0], &sv::s_eye_shapethree_offset[0]);
    // pomel's eye type 4 has its own zoom, not the landed Pomel profile's.
    EXPECT_NE(pm::s_eye_zoomsix_offset[0].b, tv::s_eye_zoomfive_offset[0].b);
}

TEST(LustrinFacePointTypes, DirectionConstantsOfTheFourProfiles) {
    EXPECT_EQ(tv::tolvane_direc, -1.f);
    EXPECT_EQ(tn::tolvane_direc, 1.f);
    EXPECT_EQ(pm::direc_pomel, -1.f);
    EXPECT_EQ(sv::direc, -1.f);
    // Organ records address their floats by position in the profile's order.
    pm::Lmfiveorgan pomel;
    pomel.setAllToValue(0.f);
    pomel.shrinkchin = 2.f;
    EXPECT_EQ(pomel.data()[19], 2.f);
    tn::LmfiveorganNew tolvaneNew;
    tolvaneNew.setAllToValue(0.f);
    tolvaneNew.vface = 3.f;
    EXPECT_EQ(tolvaneNew.data()[19], 3.f);
}

}  // namespace
