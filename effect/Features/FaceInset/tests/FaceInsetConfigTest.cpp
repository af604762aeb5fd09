// Inset geometry on hand-placed faces: point resolution, the outline fan, the
// feathered rim, the turned crop rectangle and the placement matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "effect/Features/FaceInset/FaceInsetConfig.h"
#include "effect/Features/FaceInset/parser/FaceInsetParser.h"

namespace {

using VQE::FaceInsetConfig;
using VQE::vqe_face_inset_info_st;
using VQE::vqe_face_inset_mix_point_st;
using VQE::vqe_face_inset_point_st;
using VQE::vqe_filter_face_inset_st;
using VRC::Vec2;
using VRC::Vec3;

constexpr float kPi = 3.14159265f;

vqe_face_inset_mix_point_st mixOf(const std::string& type, const std::string& idx, float weight = 1.f) {
    vqe_face_inset_point_st p;
    p.relationType = type;
    p.idx = idx;
    p.weight = weight;
    vqe_face_inset_mix_point_st m;
    m.points.push_back(p);
    m.valid = true;
    return m;
}

class FaceInsetGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        m_face = AIFaceInfoBase{};
        set(104, 100, 100), set(0, 100, 100), set(105, 200, 100), set(32, 200, 100);
        set(43, 150, 150), set(46, 150, 170), set(6, 110, 150);
        set(73, 120, 300), set(76, 140, 300);  // eye distance 20
        // A square, clockwise on the screen (y down).
        set(10, 100, 100), set(11, 200, 100), set(12, 200, 200), set(13, 100, 200);
        m_face.rect = AIRect{90, 80, 210, 220};
        m_config.setFace(m_face);
        m_config.setFaceResult(nullptr, 400, 400);
        m_config.setConfig(&m_record);
    }
    void set(int i, float x, float y) {
        m_face.points_array[i].x = x;
        m_face.points_array[i].y = y;
    }
    vqe_face_inset_info_st squareInset(const std::vector<int>& order, float paddingScale = 0.5f) {
        vqe_face_inset_info_st inset;
        inset.keyname = "square";
        VQE::vqe_face_inset_position_st pos;
        pos.point = mixOf("face106", "10");
        pos.valid = true;
        inset.positions.push_back(pos);
        for (int i : order) inset.srcPoints.push_back(mixOf("face106", std::to_string(i)));
        inset.paddingScale = paddingScale;
        inset.valid = true;
        return inset;
    }
    // Runs inset 0 of the record.
    bool run(const vqe_face_inset_info_st& inset) {
        m_record.insets = {inset};
        m_v.clear(), m_uv.clear(), m_a.clear(), m_i.clear();
        return m_config.updateSingleInset(0, m_v, m_uv, m_a, m_i, m_mvp, m_info);
    }

    AIFaceInfoBase m_face{};
    FaceInsetConfig m_config;
    vqe_filter_face_inset_st m_record;
    std::vector<Vec3> m_v;
    std::vector<Vec2> m_uv;
    std::vector<float> m_a;
    std::vector<uint16_t> m_i;
    VRC::Mat4 m_mvp, m_info;
};

TEST_F(FaceInsetGeometry, ForeheadAndBorderPointsResolveToHandValues) {
    struct Case {
        const char* type;
        const char* idx;
        bool ok;
        float x, y;
    } cases[] = {
        {"forehead", "5", true, 150.f, 15.f},          // L + 0.5 a - 0.85 perp
        {"forehead", "0", true, 216.f, 61.75f},        // the R side
        {"forehead", "11", false, 0.f, 0.f},
        {"faceBorder", "3", true, 94.f, 146.f},        // 1.4 P6 - 0.4 (P43 + P46) / 2
        {"faceBorder", "27", true, 57.6f, 26.45f},     // 1.4 forehead 10 - 0.4 P43
        {"faceBorder", "28", false, 0.f, 0.f},
        {"face106", "105", true, 200.f, 100.f},
        {"face106", "106", false, 0.f, 0.f},
        {"face106", "x", false, 0.f, 0.f},
        {"face106", "topright", true, 210.f, 80.f},
        {"faceBorder", "bottomleft", true, 90.f, 220.f},
        {"somewhere", "3", true, 0.f, 0.f},
    };
    for (const Case& c : cases) {
        Vec2 p;
        EXPECT_EQ(m_config.getPointFromRef(mixOf(c.type, c.idx), p), c.ok) << c.type << " " << c.idx;
        if (!c.ok) continue;
        EXPECT_NEAR(p.x, c.x, 1e-3) << c.type << " " << c.idx;
        EXPECT_NEAR(p.y, c.y, 1e-3) << c.type << " " << c.idx;
    }
    // A weighted mix; an out-of-range point stops the walk with the sum so far.
    vqe_face_inset_mix_point_st mix = mixOf("face106", "104", 0.25f);
    mix.points.push_back(mixOf("face106", "105", 0.75f).points[0]);
    Vec2 p;
    ASSERT_TRUE(m_config.getPointFromRef(mix, p));
    EXPECT_NEAR(p.x, 175.f, 1e-4);
    mix.points.push_back(mixOf("forehead", "12").points[0]);
    EXPECT_FALSE(m_config.getPointFromRef(mix, p));
    EXPECT_NEAR(p.x, 175.f, 1e-4);
    mix.valid = false;
    EXPECT_FALSE(m_config.getPointFromRef(mix, p));
}

TEST_F(FaceInsetGeometry, OutlineFanFromTheCentroid) {
    ASSERT_TRUE(run(squareInset({10, 11, 12, 13})));
    ASSERT_GE(m_v.size(), 5u);
    EXPECT_FLOAT_EQ(m_v[0].x, 150.f);
    EXPECT_FLOAT_EQ(m_v[0].y, 150.f);
    EXPECT_FLOAT_EQ(m_a[0], 1.f);
    EXPECT_FLOAT_EQ(m_uv[2].x, 200.f / 400.f);
    const std::vector<uint16_t> fan = {1, 0, 2, 2, 0, 3, 3, 0, 4, 4, 0, 1};
    ASSERT_GE(m_i.size(), fan.size());
    EXPECT_EQ(std::vector<uint16_t>(m_i.begin(), m_i.begin() + 12), fan);
    for (size_t k = 5; k < m_v.size(); ++k) EXPECT_FLOAT_EQ(m_a[k], 0.f) << "rim vertex " << k;
}

// Rim vertices and the band: which side of the square, how far, and closed.
void expectRim(const std::vector<Vec3>& v, const std::vector<uint16_t>& idx, bool outside, const char* name) {
    ASSERT_GT(v.size(), 5u) << name;
    for (size_t k = 5; k < v.size(); ++k) {
        const bool in = v[k].x > 100.f + 1e-3f && v[k].x < 200.f - 1e-3f && v[k].y > 100.f + 1e-3f &&
                        v[k].y < 200.f - 1e-3f;
        EXPECT_EQ(!in, outside) << name << ": rim vertex " << k << " at " << v[k].x << ", " << v[k].y;
    }
    // Every outline edge, N-1 included, borders a band triangle with a rim vertex.
    for (int k = 1; k <= 4; ++k) {
        const int a = k, b = k % 4 + 1;
        bool found = false;
        for (size_t t = 12; t + 2 < idx.size(); t += 3) {
            std::set<int> tri = {idx[t], idx[t + 1], idx[t + 2]};
            if (tri.count(a) && tri.count(b) && *tri.rbegin() >= 5) found = true;
        }
        EXPECT_TRUE(found) << name << ": no band over the edge " << a << "-" << b;
    }
    for (uint16_t i : idx) EXPECT_LT(i, v.size()) << name;
}

TEST_F(FaceInsetGeometry, RimLiesOutsideAClockwiseOutlineAndInsideACounterClockwiseOne) {
    ASSERT_TRUE(run(squareInset({10, 11, 12, 13})));
    expectRim(m_v, m_i, true, "clockwise");
    // Convex corners round off at the rim width W = 0.5 x eye distance.
    for (size_t k = 5; k < m_v.size(); ++k) {
        float nearest = 1e9f;
        for (int c = 1; c <= 4; ++c) nearest = std::min(nearest, std::hypot(m_v[k].x - m_v[c].x, m_v[k].y - m_v[c].y));
        EXPECT_NEAR(nearest, 10.f, 1e-3) << "rim vertex " << k;
    }
    ASSERT_TRUE(run(squareInset({13, 12, 11, 10})));
    expectRim(m_v, m_i, false, "counter-clockwise");
    EXPECT_EQ(m_v.size(), 9u) << "one rim vertex per concave corner";
}

TEST_F(FaceInsetGeometry, CoincidingOutlinePointsGetNoRimOfTheirOwn) {
    set(14, 200, 100);  // on top of 11
    m_config.setFace(m_face);
    ASSERT_TRUE(run(squareInset({10, 11, 14, 12, 13})));
    for (size_t k = 0; k < m_v.size(); ++k) {
        EXPECT_TRUE(std::isfinite(m_v[k].x) && std::isfinite(m_v[k].y)) << "vertex " << k;
        EXPECT_TRUE(std::isfinite(m_uv[k].x) && std::isfinite(m_uv[k].y)) << "vertex " << k;
    }
    for (uint16_t i : m_i) EXPECT_LT(i, m_v.size());
}

TEST_F(FaceInsetGeometry, AnOutlinePointOffTheDisplayFails) {
    set(12, 200, 401);
    m_config.setFace(m_face);
    EXPECT_FALSE(run(squareInset({10, 11, 12, 13})));
    EXPECT_TRUE(m_v.empty());
}

TEST_F(FaceInsetGeometry, MinRectOfATurnedBox) {
    // A 100 x 40 box turned by 30 degrees about (150, 150).
    const float a = 30.f * kPi / 180.f, c = std::cos(a), s = std::sin(a);
    std::vector<Vec3> box;
    for (Vec2 p : {Vec2(-50, -20), Vec2(50, -20), Vec2(50, 20), Vec2(-50, 20)})
        box.emplace_back(150.f + c * p.x - s * p.y, 150.f + s * p.x + c * p.y, 0.f);
    const VQE::FaceInsetRect upright = m_config.getMinRect(box, -a);
    EXPECT_NEAR(upright.w, 100.f, 1e-3);
    EXPECT_NEAR(upright.h, 40.f, 1e-3);
    EXPECT_NEAR(upright.x, 100.f, 1e-3);
    EXPECT_NEAR(upright.y, 130.f, 1e-3);
    const VQE::FaceInsetRect plain = m_config.getMinRect(box, 0.f);
    EXPECT_NEAR(plain.w, 100.f * c + 40.f * s, 1e-3);
    EXPECT_NEAR(plain.h, 100.f * s + 40.f * c, 1e-3);
}

TEST_F(FaceInsetGeometry, RolledFaceGivesAnUprightCropAndTheInfoRows) {
    // The square turned by 30 degrees about its centre, on a face rolled by
    // 30 degrees: the crop turns it back, and the square fills the texture.
    const float a = 30.f * kPi / 180.f, c = std::cos(a), s = std::sin(a);
    const Vec2 corners[4] = {Vec2(-50, -50), Vec2(50, -50), Vec2(50, 50), Vec2(-50, 50)};
    for (int k = 0; k < 4; ++k)
        set(10 + k, 180.f + c * corners[k].x - s * corners[k].y, 160.f + s * corners[k].x + c * corners[k].y);
    m_face.roll = 30.f;
    m_face.pitch = 2.f;
    m_face.yaw = -3.f;
    m_config.setFace(m_face);
    vqe_face_inset_info_st inset = squareInset({10, 11, 12, 13}, 0.f);
    for (const float angle : {-30.f, 30.f}) {
        // The crop turns by the roll: the square comes out upright only with
        // the face's own sense of the roll; the rectangle holds the region either way.
        m_face.roll = angle;
        for (int k = 0; k < 4; ++k) {
            const float ca = std::cos(angle * kPi / 180.f), sa = std::sin(angle * kPi / 180.f);
            set(10 + k, 180.f + ca * corners[k].x + sa * corners[k].y, 160.f - sa * corners[k].x + ca * corners[k].y);
        }
        m_config.setFace(m_face);
        ASSERT_TRUE(run(inset));
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        for (const Vec3& v : m_v) {
            const VRC::Vec4 clip = m_mvp * VRC::Vec4(v.x, v.y, 0.f, 1.f);
            lo[0] = std::min(lo[0], clip.x), hi[0] = std::max(hi[0], clip.x);
            lo[1] = std::min(lo[1], clip.y), hi[1] = std::max(hi[1], clip.y);
        }
        for (int d = 0; d < 2; ++d) {
            EXPECT_NEAR(lo[d], -1.f, 1e-4) << "roll " << angle;
            EXPECT_NEAR(hi[d], 1.f, 1e-4) << "roll " << angle;
        }
        // Upright: one side of the square runs along a texture axis, so the
        // rectangle is the square itself.
        EXPECT_NEAR(m_config.getLastRect().w, 100.f, 1e-2) << "roll " << angle;
        EXPECT_NEAR(m_config.getLastRect().h, 100.f, 1e-2) << "roll " << angle;
        EXPECT_NEAR(m_info.get(1, 2), angle * kPi / 180.f, 1e-4);
        EXPECT_NEAR(m_info.get(1, 0), 100.f / 400.f, 1e-4);
        EXPECT_NEAR(m_info.get(2, 0), angle, 1e-5);
        EXPECT_NEAR(m_info.get(2, 1), 2.f, 1e-5);
        EXPECT_NEAR(m_info.get(2, 2), -3.f, 1e-5);
        EXPECT_NEAR(m_info.get(3, 0), 20.f, 1e-4);
        // point0 is corner 10 of the square: a corner of the crop.
        const float px = m_info.get(0, 0), py = m_info.get(0, 1);
        EXPECT_TRUE((std::fabs(px) < 1e-3f || std::fabs(px - 1.f) < 1e-3f) &&
                    (std::fabs(py) < 1e-3f || std::fabs(py - 1.f) < 1e-3f))
            << px << ", " << py;
        EXPECT_FLOAT_EQ(m_info.get(0, 2), 0.f);
    }
    EXPECT_NEAR(30.f * kPi / 180.f, 0.5236f, 1e-4);
}

TEST_F(FaceInsetGeometry, FaceIdBeyondTheResultFails) {
    algorithm_result_face_st faces;
    faces.face_info.face_count = 1;
    faces.face_info.base_infos[0] = m_face;
    m_config.setFaceResult(&faces, 400, 400);
    vqe_face_inset_info_st inset = squareInset({10, 11, 12, 13});
    EXPECT_TRUE(run(inset));
    inset.faceID = 1;
    EXPECT_FALSE(run(inset));
    EXPECT_TRUE(m_v.empty());
}

TEST_F(FaceInsetGeometry, CustomPaddingUsesThePackageTriangles) {
    vqe_face_inset_info_st inset = squareInset({10, 11, 12, 13});
    for (int i : {104, 105, 46}) inset.paddingPoints.push_back(mixOf("face106", std::to_string(i)));
    inset.paddingPoints[2].alpha = 0.25f;
    inset.indexList = {0, 1, 5, 1, 2, 6, 2, 3};
    ASSERT_TRUE(run(inset));
    EXPECT_EQ(m_v.size(), 8u);
    EXPECT_FLOAT_EQ(m_a[7], 0.25f);
    EXPECT_EQ(m_i, (std::vector<uint16_t>{0, 1, 5, 1, 2, 6}));
    inset.indexList = {0, 1, 8};
    EXPECT_FALSE(run(inset)) << "an index beyond the vertices";
}

}  // namespace
