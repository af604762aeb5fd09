#include "effect/Features/FaceMakeupV2/algorithm/MakeupGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "effect/algorithm/FaceMesh/FaceZV106.h"

namespace MV = VQE::MakeupV2;
using VRC::Vec2;

namespace {

// The standard face in a 512-pixel frame: a plausible, asymmetric-free face.
std::vector<Vec2> face106() {
    const Vec2* s = VQE::FaceZV106::stdFace106();
    std::vector<Vec2> out;
    for (int i = 0; i < 106; ++i) out.emplace_back(s[i].x * 512.0f, s[i].y * 512.0f);
    return out;
}

// Eyes opened wider or narrower than the standard face by moving the lids
// away from or towards the eye's axis.
std::vector<Vec2> eyesWithOpening(float factor) {
    std::vector<Vec2> eyes = MV::cvtEye106to240(face106());
    for (int e = 0; e < 2; ++e) {
        Vec2* E = eyes.data() + 22 * e;
        const Vec2 a = E[0], b = E[11];
        const Vec2 d = MV::normalize(b - a);
        for (int i = 0; i < 22; ++i) {
            const Vec2 r = E[i] - a;
            const float along = r.x * d.x + r.y * d.y;
            const Vec2 foot = a + d * along;
            E[i] = foot + (E[i] - foot) * factor;
        }
        // Fully closed: the lid middles meet.
        if (factor == 0.0f) {
            E[16] = E[6];
            E[17] = E[5];
        }
    }
    return eyes;
}

void expectNear(const Vec2& a, const Vec2& b, float tol, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
}

bool allFinite(const std::vector<Vec2>& v) {
    for (const Vec2& p : v)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

// Runs f and returns the OpenCV error it raised (code and message).
bool raisesAssertion(const std::function<void()>& f, const std::string& text) {
    try {
        f();
    } catch (const cv::Exception& e) {
        EXPECT_EQ(e.code, cv::Error::StsAssert);
        EXPECT_EQ(e.code, -215);
        EXPECT_NE(e.err.find(text), std::string::npos) << e.err;
        EXPECT_EQ(e.file, "Dudaza180");
        return true;
    }
    return false;
}

TEST(MakeupGeometryPrimitives, NormalizeKeepsTheZeroVector) {
    const Vec2 z = MV::normalize(Vec2(0, 0));
    EXPECT_EQ(z.x, 0.0f);
    EXPECT_EQ(z.y, 0.0f);
    const Vec2 n = MV::normalize(Vec2(3, 4));
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, 0.8f);
}

TEST(MakeupGeometryPrimitives, PointAsAxisUnitCoordinates) {
    const Vec2 o(2, 3), p(5, 7);
    expectNear(MV::pointAsAxis(o, p, 1, 0), p, 1e-6f, "(1, 0) is p");
    // (0, 1): p - o = (3, 4) turned a quarter gives (-4, 3).
    expectNear(MV::pointAsAxis(o, p, 0, 1), Vec2(-2, 6), 1e-6f, "(0, 1) is o plus the turned axis");
}

TEST(MakeupGeometryPrimitives, InterPointScalesAndFlips) {
    const Vec2 a(0, 0), b(10, 0);
    // squint 0.4: k = 1.0 for interPoint, 1.0 for interPoint2; 90 degrees.
    const Vec2 up = MV::interPoint(a, b, 1.0f, 90, false, 0.4f);
    const Vec2 down = MV::interPoint(a, b, 1.0f, 90, true, 0.4f);
    EXPECT_NEAR(up.y, 10.0f, 1e-3f);
    EXPECT_NEAR(down.y, -10.0f, 1e-3f);
    EXPECT_NEAR(up.x, 10.0f * std::cos(90 * 0.01745f), 1e-5f);
    // k = 1.2 - 0.5 * 0 and 1.1 - 0.25 * 0 at squint 0, angle 0.
    EXPECT_NEAR(MV::interPoint(a, b, 1.0f, 0, false, 0.0f).x, 12.0f, 1e-5f);
    EXPECT_NEAR(MV::interPoint2(a, b, 1.0f, 0, false, 0.0f).x, 11.0f, 1e-5f);
    // The factor 0.01745 per degree, not pi / 180.
    const Vec2 at180 = MV::interPoint2(a, b, 1.0f, 180, false, 0.4f);
    EXPECT_NEAR(at180.y, 10.0f * std::sin(180 * 0.01745f), 1e-5f);
}

TEST(MakeupGeometryPrimitives, SubArraySkipsIndicesOutsideAndRectTruncates) {
    const std::vector<Vec2> face = face106();
    const std::vector<Vec2> sub = MV::getSubArray(face, {3, 500, 7});
    ASSERT_EQ(sub.size(), 2u);
    EXPECT_EQ(sub[0], face[3]);
    EXPECT_EQ(sub[1], face[7]);
    const vqe_rect_t r = MV::boundingRect({Vec2(1.9f, 5.5f), Vec2(-2.7f, 8.2f), Vec2(100, 100)}, 2);
    EXPECT_EQ(r.left, -2);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 1);
    EXPECT_EQ(r.bottom, 8);
    const vqe_rect_t one = MV::boundingRect({Vec2(4.5f, 6.5f), Vec2(9, 9)}, -3);
    EXPECT_EQ(one.left, 4);
    EXPECT_EQ(one.right, 4);
    const vqe_rect_t none = MV::boundingRect({}, 5);
    EXPECT_EQ(none.right, 0);
}

TEST(MakeupGeometrySpline, CountsAndBadInput) {
    const std::vector<Vec2> pts = {Vec2(0, 0), Vec2(1, 2), Vec2(3, 1)};
    std::vector<Vec2> out;
    EXPECT_EQ(MV::catmullromInterpolate(pts, {2, 2}, MV::CHORDAL, false, out), 0);
    EXPECT_EQ(out.size(), 5u);

    const std::vector<Vec2> before = {Vec2(9, 9)};
    struct Case {
        std::vector<Vec2> points;
        std::vector<int> counts;
    } bad[] = {{pts, {2, 0}}, {pts, {2}}, {{Vec2(0, 0), Vec2(1, 1)}, {2}}, {pts, {-1, 2}}};
    for (const Case& c : bad) {
        std::vector<Vec2> kept = before;
        EXPECT_EQ(MV::catmullromInterpolate(c.points, c.counts, MV::UNIFORM, false, kept), -1);
        EXPECT_EQ(kept, before);
        EXPECT_EQ(MV::catmullromInterpolate(c.points, c.counts, MV::UNIFORM, false), c.points);
    }
}

TEST(MakeupGeometrySpline, EverySegmentStartsOnItsInputPoint) {
    const std::vector<Vec2> pts = {Vec2(0, 0), Vec2(4, 3), Vec2(9, 1), Vec2(12, 8), Vec2(15, 2)};
    const std::vector<int> counts = {3, 1, 4, 2};
    for (int type : {MV::UNIFORM, MV::CENTRIPETAL, MV::CHORDAL}) {
        const std::vector<Vec2> out = MV::catmullromInterpolate(pts, counts, type, false);
        ASSERT_EQ(out.size(), 11u);
        size_t at = 0;
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            expectNear(out[at], pts[i], 1e-5f, "segment start");
            at += static_cast<size_t>(counts[i]);
        }
        expectNear(out.back(), pts.back(), 0.0f, "last");
        EXPECT_TRUE(allFinite(out));
    }
    // Coinciding control points: knots never collapse.
    const std::vector<Vec2> same = {Vec2(1, 1), Vec2(1, 1), Vec2(1, 1)};
    EXPECT_TRUE(allFinite(MV::catmullromInterpolate(same, {3, 3}, MV::CHORDAL, false)));
}

TEST(MakeupGeometryConverters, LipsAndEyeLayouts) {
    const std::vector<Vec2> face = face106();
    const std::vector<Vec2> lips = MV::cvtMouth106to240(face);
    ASSERT_EQ(lips.size(), 64u);
    EXPECT_EQ(lips[60], face[84]);
    EXPECT_EQ(lips[61], face[90]);
    EXPECT_EQ(lips[62], face[96]);
    EXPECT_EQ(lips[63], face[100]);
    const std::vector<Vec2> eyes = MV::cvtEye106to240(face);
    ASSERT_EQ(eyes.size(), 44u);
    EXPECT_EQ(eyes[0], face[52]);
    EXPECT_EQ(eyes[11], face[55]);
    EXPECT_EQ(eyes[22], face[61]);
    EXPECT_EQ(eyes[33], face[58]);
    const std::vector<Vec2> brows = MV::cvtBrow106to240(face);
    ASSERT_EQ(brows.size(), 26u);
    EXPECT_EQ(brows[0], face[33]);
    EXPECT_EQ(brows[13], face[42]);
}

TEST(MakeupGeometryConverters, BE180AndItsInterpolation) {
    const std::vector<Vec2> face = face106();
    std::vector<Vec2> be;
    MV::convertToBE180Interpolation(face, false, false, false, be);
    ASSERT_EQ(be.size(), 295u);
    EXPECT_EQ(be[33], face[43]);
    EXPECT_EQ(be[45], face[83]);
    const Vec2 cl = MV::centroid(std::vector<Vec2>(be.begin() + 46, be.begin() + 68));
    const Vec2 cr = MV::centroid(std::vector<Vec2>(be.begin() + 68, be.begin() + 90));
    expectNear(be[293], cl, 1e-4f, "293 is the first eye's centroid");
    expectNear(be[294], cr, 1e-4f, "294 is the second eye's centroid");

    // 240 points with flagged groups take those groups as given.
    std::vector<Vec2> p240(240, Vec2(7, 7));
    std::copy(face.begin(), face.end(), p240.begin());
    std::vector<Vec2> b180;
    MV::convertToBE180(p240, b180, true, false, true);
    ASSERT_EQ(b180.size(), 180u);
    EXPECT_EQ(b180[46], Vec2(7, 7));
    EXPECT_EQ(b180[90], MV::cvtBrow106to240(face)[0]);
    EXPECT_EQ(b180[179], Vec2(7, 7));
}

TEST(MakeupGeometryConverters, SizeViolationsRaiseTheAssertionError) {
    const std::vector<Vec2> face = face106();
    std::vector<Vec2> out;
    const std::string be180Text =
        "(landmarks.size() == 106 && !eye_lv2 && !brow_lv2 && !mouth_lv2) || landmarks.size() == 240 || "
        "landmarks.size() == 280";
    EXPECT_TRUE(raisesAssertion([&] { MV::convertToBE180(face, out, true, false, false); }, be180Text));
    EXPECT_TRUE(raisesAssertion([&] { MV::convertToBE180(std::vector<Vec2>(107), out, false, false, false); },
                                be180Text));
    EXPECT_TRUE(out.empty());
    std::vector<Vec2> short180(179);
    EXPECT_TRUE(raisesAssertion([&] { MV::interpolateBE180(short180); }, "landmarks.size() == 180"));
    EXPECT_TRUE(raisesAssertion([&] { MV::cvtMouth106to240(std::vector<Vec2>(50)); }, "cnt == 64"));
    std::vector<Vec2> brows68(67);
    EXPECT_TRUE(raisesAssertion([&] { MV::calBrowOuterContour(std::vector<Vec2>(26), brows68); },
                                "brows.size() == 26 && browLandmark.size() == 68"));
    EXPECT_TRUE(raisesAssertion([&] { MV::calcEyeInterpolationFromBE180(std::vector<Vec2>(179), out); },
                                "landmarks.size() >= 180"));
    EXPECT_TRUE(raisesAssertion([&] { MV::calcBrowInterpolationFromWholeFace(std::vector<Vec2>(100), out); },
                                "wholeLandmarks.size() >= 180"));
    // 180 points would be read at 199.
    EXPECT_TRUE(raisesAssertion([&] { MV::calcBrowInterpolationFromWholeFace(std::vector<Vec2>(180), out); },
                                "wholeLandmarks.size() >= 200"));
}

TEST(MakeupGeometryEyes, ContoursKeepTheirSizesForClosedAndWideEyes) {
    for (float factor : {0.0f, 1.0f, 4.0f}) {
        const std::vector<Vec2> eyes = eyesWithOpening(factor);
        const float d = MV::getEyeOpenDegree240(eyes, 0);
        if (factor == 0.0f) EXPECT_FLOAT_EQ(d, 0.0f);
        if (factor == 4.0f) EXPECT_GT(d, 0.4f);
        const std::vector<Vec2> c = MV::calEyeOuterContour(eyes);
        EXPECT_EQ(c.size(), 164u);
        EXPECT_TRUE(allFinite(c)) << factor;
        EXPECT_EQ(MV::calDenseEyeOuterContour(eyes).size(), 188u);
        EXPECT_EQ(MV::calEyeOuterContourPomel(eyes, true).size(), 87u);
        EXPECT_EQ(MV::calEyeOuterContourPomel(eyes, false).size(), 87u);
        // The ring closes: O22 and O47 are the same point by construction.
        EXPECT_EQ(c[22], c[47]);
        EXPECT_EQ(c[82 + 22], c[82 + 47]);
    }
}

TEST(MakeupGeometryEyes, OpenDegreeAndItsWidth) {
    const std::vector<Vec2> eyes = MV::cvtEye106to240(face106());
    float w = -1;
    const float d = MV::getEyeOpenDegree240(eyes, 1, &w);
    EXPECT_NEAR(w, MV::distance(eyes[22], eyes[33]), 1e-5f);
    EXPECT_NEAR(d, MV::distance(MV::midPoint(eyes[27], eyes[28]), MV::midPoint(eyes[38], eyes[39])) / w, 1e-6f);
    EXPECT_EQ(MV::getEyeOpenDegree240(eyes, 2), 0.0f);
    EXPECT_EQ(MV::getEyeOpenDegreePomel(eyes, 1), d);
    std::vector<Vec2> collapsed(44, Vec2(3, 3));
    EXPECT_EQ(MV::getEyeOpenDegree240(collapsed, 0), 0.0f);
}

TEST(MakeupGeometryEyes, LeftAndRightEyesAreMirrorImagesOnAMirroredFace) {
    // The standard face is symmetric about x = 256: the second eye's ring is
    // the mirror of the first's.
    const std::vector<Vec2> eyes = MV::cvtEye106to240(face106());
    const std::vector<Vec2> c = MV::calEyeOuterContour(eyes);
    for (int i = 0; i < 82; ++i) {
        EXPECT_NEAR(c[static_cast<size_t>(i)].x, 512.0f - c[static_cast<size_t>(82 + i)].x, 0.05f) << i;
        EXPECT_NEAR(c[static_cast<size_t>(i)].y, c[static_cast<size_t>(82 + i)].y, 0.05f) << i;
    }
}

TEST(MakeupGeometryBrows, OuterContourSharesItsMiddleAndBoxPoints) {
    const std::vector<Vec2> brows = MV::cvtBrow106to240(face106());
    std::vector<Vec2> out(68);
    MV::calBrowOuterContour(brows, out);
    EXPECT_TRUE(allFinite(out));
    EXPECT_EQ(out[26], out[60]);
    EXPECT_EQ(out[30], out[64]);
    EXPECT_EQ(out[32], out[66]);
    // The rings start on the brow points.
    EXPECT_EQ(out[0], brows[0]);
    EXPECT_EQ(out[7], brows[12]);
    EXPECT_EQ(out[34], brows[13]);
    // The outer ring lies outside the brow: further from its centre.
    const Vec2 c = MV::centroid(std::vector<Vec2>(out.begin(), out.begin() + 13));
    for (int j = 0; j < 13; ++j) {
        if (j == 6 || j == 7) continue;  // moved towards the middle of the face
        EXPECT_GT(MV::distance(out[static_cast<size_t>(13 + j)], c), MV::distance(out[static_cast<size_t>(j)], c))
            << j;
    }
    std::vector<Vec2> be;
    MV::convertToBE180Interpolation(face106(), false, false, false, be);
    std::vector<Vec2> whole;
    MV::calcBrowInterpolationFromWholeFace(be, whole);
    ASSERT_EQ(whole.size(), 68u);
    EXPECT_EQ(whole[30], be[199]);
    EXPECT_EQ(whole[64], be[199]);
    EXPECT_EQ(whole[32], be[33]);
    EXPECT_EQ(whole[66], be[33]);
}

// A similarity (rotation, uniform scale, translation) of the landmarks moves
// every builder's output by the same similarity.
TEST(MakeupGeometryCovariance, BuildersFollowASimilarityOfTheirInput) {
    const float angle = 0.37f, scale = 1.6f;
    const Vec2 shift(-41.0f, 93.0f);
    const auto sim = [&](const Vec2& p) {
        const float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
        return Vec2(c * p.x - s * p.y + shift.x, s * p.x + c * p.y + shift.y);
    };
    const auto simAll = [&](const std::vector<Vec2>& v) {
        std::vector<Vec2> o;
        for (const Vec2& p : v) o.push_back(sim(p));
        return o;
    };
    const std::vector<Vec2> face = face106();
    const std::vector<Vec2> moved = simAll(face);
    using Builder = std::function<std::vector<Vec2>(const std::vector<Vec2>&)>;
    const std::vector<std::pair<const char*, Builder>> builders = {
        {"eyes", [](const std::vector<Vec2>& f) { return MV::cvtEye106to240(f); }},
        {"brows", [](const std::vector<Vec2>& f) { return MV::cvtBrow106to240(f); }},
        {"lips", [](const std::vector<Vec2>& f) { return MV::cvtMouth106to240(f); }},
        {"be295",
         [](const std::vector<Vec2>& f) {
             std::vector<Vec2> o;
             MV::convertToBE180Interpolation(f, false, false, false, o);
             return o;
         }},
        {"eye contour", [](const std::vector<Vec2>& f) { return MV::calEyeOuterContour(MV::cvtEye106to240(f)); }},
        {"dense eye", [](const std::vector<Vec2>& f) { return MV::calDenseEyeOuterContour(MV::cvtEye106to240(f)); }},
        {"pomel first", [](const std::vector<Vec2>& f) { return MV::calEyeOuterContourPomel(MV::cvtEye106to240(f), true); }},
        {"pomel second",
         [](const std::vector<Vec2>& f) { return MV::calEyeOuterContourPomel(MV::cvtEye106to240(f), false); }},
        {"brow contour",
         [](const std::vector<Vec2>& f) {
             std::vector<Vec2> o(68);
             MV::calBrowOuterContour(MV::cvtBrow106to240(f), o);
             return o;
         }},
        {"brow from face",
         [](const std::vector<Vec2>& f) {
             std::vector<Vec2> be, o;
             MV::convertToBE180Interpolation(f, false, false, false, be);
             MV::calcBrowInterpolationFromWholeFace(be, o);
             return o;
         }},
    };
    for (const auto& b : builders) {
        const std::vector<Vec2> expected = simAll(b.second(face));
        const std::vector<Vec2> got = b.second(moved);
        ASSERT_EQ(got.size(), expected.size()) << b.first;
        for (size_t i = 0; i < got.size(); ++i) {
            // Relative to the face's size (about 300 pixels across).
            EXPECT_NEAR(got[i].x, expected[i].x, 1e-3f * 512.0f) << b.first << " " << i;
            EXPECT_NEAR(got[i].y, expected[i].y, 1e-3f * 512.0f) << b.first << " " << i;
        }
    }
}

}  // namespace
