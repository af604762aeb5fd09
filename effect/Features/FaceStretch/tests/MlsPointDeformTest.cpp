// The cached moving-least-squares deformation against a plain per-point
// implementation (no caches, double precision), and the control-point
// selection of FaceControl.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "effect/Features/FaceStretch/FaceControl.h"
#include "effect/Features/FaceStretch/MLS_point_deform.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultPetFace.h"

namespace {

using VRC::Vec2;

// One deformed point by the textbook formulas.
Vec2 plainMls(const std::vector<Vec2>& p, const std::vector<Vec2>& q, Vec2 v, double alpha, int mode) {
    const size_t n = p.size();
    std::vector<double> w(n);
    double ws = 0, psx = 0, psy = 0, qsx = 0, qsy = 0;
    for (size_t i = 0; i < n; ++i) {
        const double dx = double(p[i].x) - v.x, dy = double(p[i].y) - v.y;
        w[i] = 1.0 / (std::pow(dx * dx + dy * dy, alpha) + 1e-5);
        ws += w[i];
        psx += w[i] * p[i].x;
        psy += w[i] * p[i].y;
        qsx += w[i] * q[i].x;
        qsy += w[i] * q[i].y;
    }
    psx /= ws, psy /= ws, qsx /= ws, qsy /= ws;
    if (mode == 3) return Vec2(float(qsx), float(qsy));
    const double dx = v.x - psx, dy = v.y - psy;
    if (mode == 0) {
        double a = 0, b = 0, c = 0, e = 0, f = 0, g = 0, h = 0;  // M = [a b; b c], N = sum w p^T q^
        for (size_t i = 0; i < n; ++i) {
            const double px = p[i].x - psx, py = p[i].y - psy, qx = q[i].x - qsx, qy = q[i].y - qsy;
            a += w[i] * px * px, b += w[i] * px * py, c += w[i] * py * py;
            e += w[i] * px * qx, f += w[i] * px * qy, g += w[i] * py * qx, h += w[i] * py * qy;
        }
        const double det = a * c - b * b;
        const double ia = c / det, ib = -b / det, ic = a / det;
        const double ex = dx * ia + dy * ib, ey = dx * ib + dy * ic;
        return Vec2(float(ex * e + ey * g + qsx), float(ex * f + ey * h + qsy));
    }
    double rx = 0, ry = 0, mu = 0;
    for (size_t i = 0; i < n; ++i) {
        const double px = p[i].x - psx, py = p[i].y - psy, qx = q[i].x - qsx, qy = q[i].y - qsy;
        // q^ [p^; -p^perp] [d; -d perp]^T
        const double a = px * dx + py * dy, b = px * dy - py * dx, c = py * dx - px * dy, d = py * dy + px * dx;
        rx += w[i] * (qx * a + qy * c);
        ry += w[i] * (qx * b + qy * d);
        mu += w[i] * (px * px + py * py);
    }
    if (mode == 1) return Vec2(float(rx / mu + qsx), float(ry / mu + qsy));
    const double len = std::hypot(rx, ry), dist = std::hypot(dx, dy);
    return Vec2(float(rx / len * dist + qsx), float(ry / len * dist + qsy));
}

std::vector<Vec2> randomPoints(std::mt19937& rng, size_t n, float lo, float hi) {
    std::uniform_real_distribution<float> u(lo, hi);
    std::vector<Vec2> out;
    for (size_t i = 0; i < n; ++i) out.emplace_back(u(rng), u(rng));
    return out;
}

TEST(MlsPointDeform, EveryModeMatchesThePlainImplementation) {
    std::mt19937 rng(1234);
    const std::vector<Vec2> p = randomPoints(rng, 24, 0.1f, 0.9f);
    const std::vector<Vec2> v = randomPoints(rng, 40, 0.f, 1.f);
    std::vector<Vec2> q = p;
    std::normal_distribution<float> jitter(0.f, 0.03f);
    for (Vec2& x : q) x = Vec2(x.x * 1.1f + 0.02f + jitter(rng), x.y * 0.95f - 0.01f + jitter(rng));
    for (int mode = 0; mode < 4; ++mode) {
        for (float alpha : {1.0f, 1.5f}) {
            MLS_point_deform mls;
            mls.set_ref_points(p);
            mls.set_src_points(v);
            mls.calc_cache(alpha, mode);
            const std::vector<Vec2> out = mls.calc_with_ctrl_points(q);
            ASSERT_EQ(out.size(), v.size()) << "mode " << mode;
            for (size_t j = 0; j < v.size(); ++j) {
                const Vec2 e = plainMls(p, q, v[j], alpha, mode);
                EXPECT_NEAR(out[j].x, e.x, 1e-4) << "mode " << mode << " alpha " << alpha << " point " << j;
                EXPECT_NEAR(out[j].y, e.y, 1e-4) << "mode " << mode << " alpha " << alpha << " point " << j;
            }
            // A second placement reuses the cache.
            const std::vector<Vec2> again = mls.calc_with_ctrl_points(p);
            ASSERT_EQ(again.size(), v.size());
        }
    }
}

TEST(MlsPointDeform, ControlsInPlaceLeaveThePointsAndAPointOnAControlFollowsIt) {
    std::mt19937 rng(7);
    const std::vector<Vec2> p = randomPoints(rng, 12, 0.1f, 0.9f);
    std::vector<Vec2> v = randomPoints(rng, 10, 0.f, 1.f);
    v.push_back(p[3]);
    std::vector<Vec2> q = p;
    q[3] = Vec2(p[3].x + 0.05f, p[3].y - 0.04f);
    for (int mode = 0; mode < 4; ++mode) {
        MLS_point_deform mls;
        mls.set_ref_points(p);
        mls.set_src_points(v);
        mls.calc_cache(1.f, mode);
        const std::vector<Vec2> same = mls.calc_with_ctrl_points(p);
        ASSERT_EQ(same.size(), v.size());
        // The simple mode averages the controls: only the coinciding point stays.
        if (mode != 3) {
            for (size_t j = 0; j < v.size(); ++j) {
                EXPECT_NEAR(same[j].x, v[j].x, 1e-4) << "mode " << mode;
                EXPECT_NEAR(same[j].y, v[j].y, 1e-4) << "mode " << mode;
            }
        }
        const std::vector<Vec2> moved = mls.calc_with_ctrl_points(q);
        EXPECT_NEAR(moved.back().x, q[3].x, 1e-3) << "mode " << mode;
        EXPECT_NEAR(moved.back().y, q[3].y, 1e-3) << "mode " << mode;
    }
}

TEST(MlsPointDeform, ACountMismatchAnswersAnEmptyList) {
    MLS_point_deform mls;
    mls.set_ref_points({Vec2(0, 0), Vec2(1, 0), Vec2(0, 1)});
    mls.set_src_points({Vec2(0.5f, 0.5f)});
    EXPECT_TRUE(mls.calc_with_ctrl_points({Vec2(0, 0), Vec2(1, 0), Vec2(0, 1)}).empty()) << "no cache yet";
    mls.calc_cache(1.f, MLS_AFFINE);
    EXPECT_TRUE(mls.calc_with_ctrl_points({Vec2(0, 0), Vec2(1, 0)}).empty());
    EXPECT_EQ(mls.calc_with_ctrl_points({Vec2(0, 0), Vec2(1, 0), Vec2(0, 1)}).size(), 1u);
    mls.calc_cache(1.f, 7);
    EXPECT_TRUE(mls.calc_with_ctrl_points({Vec2(0, 0), Vec2(1, 0), Vec2(0, 1)}).empty()) << "unknown mode";
}

TEST(MlsPointDeform, CollinearControlsLeaveAffinePointsUnchanged) {
    const std::vector<Vec2> p = {Vec2(0, 0), Vec2(1, 1), Vec2(2, 2), Vec2(3, 3)};
    const std::vector<Vec2> v = {Vec2(0.5f, 2.f), Vec2(3.f, 0.f)};
    MLS_point_deform mls;
    mls.set_ref_points(p);
    mls.set_src_points(v);
    mls.calc_cache(1.f, MLS_AFFINE);
    const std::vector<Vec2> out = mls.calc_with_ctrl_points({Vec2(5, 0), Vec2(6, 1), Vec2(7, 2), Vec2(8, 3)});
    ASSERT_EQ(out.size(), 2u);
    for (size_t j = 0; j < v.size(); ++j) {
        EXPECT_TRUE(std::isfinite(out[j].x) && std::isfinite(out[j].y));
        EXPECT_FLOAT_EQ(out[j].x, v[j].x);
        EXPECT_FLOAT_EQ(out[j].y, v[j].y);
    }
}

TEST(FaceControlTables, ControlsAreChosenByCount) {
    EXPECT_EQ(FaceControl::kFaceIndex_106_no_eye_border().size(), 60u);
    EXPECT_EQ(FaceControl::kFaceIndex_106_no_eye().size(), 92u);
    EXPECT_EQ(FaceControl::kFaceIndex_295_no_eye().size(), 255u);
    EXPECT_EQ(FaceControl::kFaceIndex_76_no_eye_border().size(), 46u);
    // Points carry their own index in x.
    const auto indexed = [](size_t n) {
        std::vector<Vec2> out;
        for (size_t i = 0; i < n; ++i) out.emplace_back(float(i), 0.f);
        return out;
    };
    const std::vector<Vec2> c106 = FaceControl::selectControls(indexed(106));
    ASSERT_EQ(c106.size(), 60u);
    std::vector<bool> used(106, false);
    for (const Vec2& c : c106) used[size_t(c.x)] = true;
    for (int i = 0; i < 106; ++i) {
        const bool excluded = (i <= 15) || (i >= 17 && i <= 32) || i == 53 || i == 54 || i == 56 || i == 57 ||
                              i == 59 || i == 60 || i == 62 || i == 63 || (i >= 72 && i <= 77);
        EXPECT_EQ(used[size_t(i)], !excluded) << "landmark " << i;
    }
    EXPECT_EQ(FaceControl::selectControls(indexed(80)).size(), 80u);
    EXPECT_EQ(FaceControl::selectControls(indexed(295)).size(), 255u);
    EXPECT_EQ(FaceControl::selectControls(indexed(76)).size(), 46u);
    EXPECT_EQ(FaceControl::selectControls(indexed(76))[40].x, 74.f);
}

TEST(FaceControl, TemplateStretchPointsFollowTheLiveFace) {
    std::mt19937 rng(3);
    std::vector<Vec2> templ = randomPoints(rng, 106, 0.2f, 0.8f);
    const std::vector<Vec2> a = {Vec2(0.4f, 0.6f), Vec2(0.6f, 0.6f)};
    const std::vector<Vec2> b = {Vec2(0.38f, 0.55f), Vec2(0.62f, 0.55f)};
    FaceControl control;
    control.init_template(templ, a, b);
    // The live face is the template moved and scaled: so are the points.
    std::vector<Vec2> live;
    for (const Vec2& p : templ) live.emplace_back(p.x * 2.f + 0.5f, p.y * 2.f - 0.25f);
    control.update_face(live);
    ASSERT_EQ(control.getDeformedPoints().size(), 4u);
    EXPECT_NEAR(control.getDeformedPoints()[0].x, 1.3f, 1e-3);
    EXPECT_NEAR(control.getDeformedPoints()[3].y, 0.85f, 1e-3);
    EXPECT_EQ(control.getLast106().size(), 106u);
    // A face of another count has other controls: nothing.
    control.update_face(std::vector<Vec2>(live.begin(), live.begin() + 80));
    EXPECT_TRUE(control.getDeformedPoints().empty());
    control.update_template({Vec2(0.5f, 0.5f)}, {});
    control.update_face(live);
    ASSERT_EQ(control.getDeformedPoints().size(), 1u);
    EXPECT_NEAR(control.getDeformedPoints()[0].x, 1.5f, 1e-3);
    EXPECT_EQ(FaceControl::getInstance().get(), FaceControl::getInstance().get());
}

TEST(FaceControl, LayoutConversionsUseTheMakeupConverters) {
    std::mt19937 rng(5);
    const std::vector<Vec2> p106 = randomPoints(rng, 106, 0.f, 1.f);
    EXPECT_EQ(FaceControl::gen_106_to_295_points(p106).size(), 295u);
    EXPECT_TRUE(FaceControl::gen_106_to_295_points(randomPoints(rng, 105, 0.f, 1.f)).empty());
    const std::vector<Vec2> p180 = randomPoints(rng, 180, 0.f, 1.f);
    const std::vector<Vec2> p295 = FaceControl::gen_180_to_295_points(p180);
    ASSERT_EQ(p295.size(), 295u);
    EXPECT_EQ(p295[179].x, p180[179].x);
    EXPECT_TRUE(FaceControl::gen_180_to_295_points(p106).empty());
}

TEST(FaceControl, LiveListsFromTheResultRecords) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(100.f, 400.f);
    algorithm_result_face_st faces;
    faces.face_info.face_count = 1;
    for (auto& p : faces.face_info.base_infos[0].points_array) p = AIPoint{u(rng), u(rng)};
    const std::vector<Vec2> p106 = FaceControl::gen_106_points(faces.face_info, 0, 2.f, 4.f);
    ASSERT_EQ(p106.size(), 106u);
    EXPECT_FLOAT_EQ(p106[5].x, faces.face_info.base_infos[0].points_array[5].x / 2.f);
    EXPECT_FLOAT_EQ(p106[5].y, faces.face_info.base_infos[0].points_array[5].y / 4.f);
    EXPECT_TRUE(FaceControl::gen_106_points(faces.face_info, 1, 1.f, 1.f).empty());
    // Without extra contours the dense layout comes from the 106 landmarks.
    faces.face_info.extra_infos[0].eye_count = -1;
    faces.face_info.extra_infos[0].eyebrow_count = -1;
    faces.face_info.extra_infos[0].lips_count = -1;
    const std::vector<Vec2> plain = FaceControl::gen_295_points(faces.face_info, 0, 1.f, 1.f);
    ASSERT_EQ(plain.size(), 295u);
    EXPECT_EQ(plain[100].x, FaceControl::gen_106_to_295_points(FaceControl::gen_106_points(faces.face_info, 0, 1.f, 1.f))[100].x);
    // The detector's lip contour replaces the converted one.
    faces.face_info.extra_infos[0].lips_count = 64;
    for (auto& p : faces.face_info.extra_infos[0].lips) p = AIPoint{7.f, 9.f};
    const std::vector<Vec2> withLips = FaceControl::gen_295_points(faces.face_info, 0, 1.f, 1.f);
    ASSERT_EQ(withLips.size(), 295u);
    EXPECT_NE(withLips, plain);
    EXPECT_EQ(std::count(withLips.begin(), withLips.begin() + 180, Vec2(7.f, 9.f)), 64);

    algorithm_result_pet_face_st pets;
    pets.face_count = 1;
    pets.faces[0].points_array[75] = AIPoint{10.f, 20.f};
    const std::vector<Vec2> dog = FaceControl::gen_pet_dog_points(pets, 0, 10.f, 10.f);
    ASSERT_EQ(dog.size(), 76u);
    EXPECT_FLOAT_EQ(dog[75].y, 2.f);
    EXPECT_TRUE(FaceControl::gen_pet_dog_points(pets, 1, 1.f, 1.f).empty());
}

}  // namespace
