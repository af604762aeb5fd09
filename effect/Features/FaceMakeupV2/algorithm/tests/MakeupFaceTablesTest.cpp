#include "effect/Features/FaceMakeupV2/algorithm/MakeupFaceTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/algorithm/MakeupGeometry.h"
#include "effect/Features/FaceMakeupV2/algorithm/MakeupUtils.h"
#include "effect/Features/FaceMakeupV2/algorithm/tests/MeshCheck.h"
#include "effect/algorithm/FaceMesh/FaceZV106.h"
#include "effect/algorithm/FaceMesh/FaceZV295.h"

namespace EM = LustrinEngine::EffectMakeupV2;
namespace MV = VQE::MakeupV2;
using makeup_test::Tri;
using VRC::Vec2;

namespace {

std::vector<Vec2> std106() {
    const Vec2* s = VQE::FaceZV106::stdFace106();
    return std::vector<Vec2>(s, s + 106);
}

TEST(MakeupFaceTables, SizesOfTheFixedTables) {
    const struct {
        const char* name;
        size_t size;
        size_t want;
    } cases[] = {
        {"gFaceTriangles", EM::gFaceTriangles.size(), 489},
        {"gFaceTrianglesWithForehead", EM::gFaceTrianglesWithForehead.size(), 552},
        {"gFaceTrianglesWithForeheadBorder", EM::gFaceTrianglesWithForeheadBorder.size(), 768},
        {"gBrowPartTriangles", EM::gBrowPartTriangles.size(), 354},
        {"kTriangleIndexBE180BrowInterpolation", EM::kTriangleIndexBE180BrowInterpolation.size(), 354},
        {"gStandPupilTriangle", EM::gStandPupilTriangle.size(), 342},
        {"Pomel_PupilIndex", EM::Pomel_PupilIndex.size(), 342},
        {"gEyePartRectTriangle", EM::gEyePartRectTriangle.size(), 12},
        {"gBrowPartRectTriangle", EM::gBrowPartRectTriangle.size(), 24},
        {"kTriangleIndexBE180FaceInterpolation", EM::kTriangleIndexBE180FaceInterpolation.size(), 1656},
        {"kMouthIndex", EM::kMouthIndex.size(), 99},
        {"gStandPupilPoints", EM::gStandPupilPoints.size(), 40},
        {"gFaceIndexForMls", EM::gFaceIndexForMls.size(), 92},
        {"gFaceIndexForMlsWeight", EM::gFaceIndexForMlsWeight.size(), 92},
        {"kLipv4SampleIndex", EM::kLipv4SampleIndex.size(), 22},
        {"EXTENDPOINTINDEXES", EM::EXTENDPOINTINDEXES.size(), 8},
        {"PomelPupilUV", EM::PomelPupilUV.size(), 234},
        {"Pomelcv2stLipsMap", EM::Pomelcv2stLipsMap.size(), 64},
        {"Pomelcv2stEyeMap", EM::Pomelcv2stEyeMap.size(), 22},
        {"cv2stLipsMap", EM::cv2stLipsMap.size(), 64},
        {"cv2stEyeMap", EM::cv2stEyeMap.size(), 22},
        {"st2cvEyeMap", EM::st2cvEyeMap.size(), 22},
        {"cv2cvLipsMap", EM::cv2cvLipsMap.size(), 64},
        {"cv2cvEyeMap", EM::cv2cvEyeMap.size(), 22},
    };
    for (const auto& c : cases) EXPECT_EQ(c.size, c.want) << c.name;
}

TEST(MakeupFaceTables, FaceTablesArePrefixesThatPartitionTheFaceMesh) {
    using makeup_test::startsWith;
    EXPECT_TRUE(startsWith(EM::gFaceTriangles, {52, 0, 33, 0, 52, 1, 6, 84, 7}));
    EXPECT_TRUE(startsWith(EM::gFaceTrianglesWithForehead, EM::gFaceTriangles));
    EXPECT_TRUE(startsWith(EM::gFaceTrianglesWithForeheadBorder, EM::gFaceTrianglesWithForehead));
    const auto maxOf = [](const Tri& t) { return std::max({t[0], t[1], t[2]}); };
    for (const Tri& t : makeup_test::triangles(EM::gFaceTriangles)) EXPECT_LT(maxOf(t), 106);
    const auto withForehead = makeup_test::triangles(EM::gFaceTrianglesWithForehead);
    for (size_t i = 163; i < withForehead.size(); ++i) {
        EXPECT_GE(maxOf(withForehead[i]), 106);
        EXPECT_LT(maxOf(withForehead[i]), 117);
    }
    const auto all = makeup_test::triangles(EM::gFaceTrianglesWithForeheadBorder);
    for (size_t i = 184; i < all.size(); ++i) EXPECT_GE(maxOf(all[i]), 117);
    // The same triangles as the face mesh, as a set.
    std::multiset<Tri> a(all.begin(), all.end());
    const auto mesh = makeup_test::triangles(VQE::FaceZV106::face106Indices());
    std::multiset<Tri> b(mesh.begin(), mesh.end());
    EXPECT_EQ(a, b);
    makeup_test::expectTriangulation("face", EM::gFaceTrianglesWithForeheadBorder,
                                     VQE::FaceZV106::stdFaceTexUV106(), 1e-6);
}

TEST(MakeupFaceTables, BrowTableIsTheFirstBrowTwice) {
    const auto& t = EM::gBrowPartTriangles;
    EXPECT_TRUE(makeup_test::startsWith(t, {3, 11, 2, 11, 3, 10, 7, 21, 8}));
    EXPECT_TRUE(makeup_test::endsWith(t, {27 + 34, 13 + 34, 33 + 34, 27 + 34, 33 + 34, 31 + 34}));
    for (size_t i = 0; i < 177; ++i) {
        EXPECT_LT(t[i], 34);
        EXPECT_EQ(t[177 + i], t[i] + 34);
    }
    EXPECT_EQ(EM::kTriangleIndexBE180BrowInterpolation, t);
    for (uint16_t i : t) EXPECT_LT(i, 68);
}

TEST(MakeupFaceTables, PupilTableAndTexturesFollowTheStandardIris) {
    const auto& t = EM::gStandPupilTriangle;
    EXPECT_TRUE(makeup_test::startsWith(t, {19, 37, 38, 0, 4, 5}));
    EXPECT_TRUE(makeup_test::endsWith(t, {51, 70, 71}));
    for (size_t i = 0; i < 171; ++i) EXPECT_EQ(t[171 + i], t[i] + 39);
    EXPECT_EQ(EM::Pomel_PupilIndex, t);
    const auto& uv = EM::PomelPupilUV;
    std::vector<Vec2> layout;
    for (size_t r = 0; r < 78; ++r) layout.emplace_back(uv[3 * r], uv[3 * r + 1]);
    for (size_t r = 0; r < 39; ++r) {
        EXPECT_EQ(uv[3 * r + 2], r < 20 ? 1.0f : 0.0f) << r;
        EXPECT_EQ(layout[r], layout[39 + r]) << r;
    }
    EXPECT_EQ(layout[0], Vec2(0.5f, 0.5f));
    EXPECT_EQ(layout[6], Vec2(0.144444f, 0.564444f));
    // Feather point 19 + k lies 10 % beyond outline point k.
    EXPECT_NEAR(layout[20].x, 0.471111f + (0.471111f - 0.5f) * 0.1f, 1e-6f);
    // The triangles tile the feather disc of one eye: their areas add up to
    // the area of the feather ring's polygon.
    const std::vector<uint16_t> first(t.begin(), t.begin() + 171);
    makeup_test::expectTriangulation("pupil", first, layout, 1e-7);
    double sum = 0.0;
    for (const Tri& tri : makeup_test::triangles(first)) sum += std::fabs(makeup_test::area2(layout, tri)) / 2;
    double ring = 0.0;
    for (size_t k = 20; k <= 38; ++k) {
        const Vec2& a = layout[k];
        const Vec2& b = layout[k == 38 ? 20 : k + 1];
        ring += (static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y) / 2;
    }
    EXPECT_NEAR(sum, std::fabs(ring), 1e-6);
}

TEST(MakeupFaceTables, AnchorsMapsAndSmallTables) {
    const auto& a = EM::gFaceIndexForMls;
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[16], 32);
    EXPECT_EQ(a[17], 33);
    EXPECT_EQ(a[30], 46);
    EXPECT_EQ(a.back(), 185);
    for (int i : a) EXPECT_LT(i, 295);
    for (size_t i = 0; i < 92; ++i) EXPECT_EQ(EM::gFaceIndexForMlsWeight[i], i >= 17 && i <= 29 ? 3.0f : 1.0f) << i;
    EXPECT_EQ(EM::kLipv4SampleIndex.front(), 148);
    EXPECT_EQ(EM::kLipv4SampleIndex[10], 158);
    EXPECT_EQ(EM::kLipv4SampleIndex[11], 163);
    EXPECT_EQ(EM::kLipv4SampleIndex.back(), 173);
    EXPECT_EQ(EM::EXTENDPOINTINDEXES, (std::vector<int>{34, 6, 12, 16, 20, 26, 41, 43}));
    EXPECT_EQ(EM::cv2stLipsMap[0], 60);
    EXPECT_EQ(EM::cv2stLipsMap[16], 61);
    EXPECT_EQ(EM::cv2stLipsMap[17], 62);
    EXPECT_EQ(EM::cv2stLipsMap[33], 63);
    EXPECT_EQ(EM::cv2stLipsMap[63], 59);
    EXPECT_EQ(EM::Pomelcv2stLipsMap, EM::cv2stLipsMap);
    EXPECT_EQ(EM::cv2stEyeMap, (std::vector<int>{21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(EM::Pomelcv2stEyeMap, EM::cv2stEyeMap);
    // The two eye maps undo each other.
    for (int i = 0; i < 22; ++i) EXPECT_EQ(EM::cv2stEyeMap[static_cast<size_t>(EM::st2cvEyeMap[static_cast<size_t>(i)])], i);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(EM::cv2cvLipsMap[static_cast<size_t>(i)], i);
    // kMouthIndex: 33 triangles over 30 local vertices.
    for (uint16_t i : EM::kMouthIndex) EXPECT_LT(i, 30);
    EXPECT_TRUE(makeup_test::startsWith(EM::kMouthIndex, {0, 16, 15, 16, 0, 1}));
    EXPECT_TRUE(makeup_test::endsWith(EM::kMouthIndex, {28, 14, 29}));
    EXPECT_EQ(EM::kTriangleIndexBE180FaceInterpolation, VQE::FaceZV295::face240Indices());
}

TEST(MakeupUtils, SplitToBuf) {
    const struct {
        const char* text;
        int n;
        int bufferSize;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a+b+c", 5, 128, {"a", "b", "c"}},
        {"a++b", 5, 128, {"a", "b"}},
        {"a+b+", 5, 128, {"a", "b"}},
        {"+a", 5, 128, {"", "a"}},
        {"", 5, 128, {}},
        {"a+b+c+d", 2, 128, {"a", "b+c+d"}},
        {"abc+def", 5, 6, {"abc", "d"}},
        {"abc+def", 5, 5, {"abc"}},
        {"lips+eye", 0, 128, {}},
    };
    for (const auto& c : cases) {
        const char* pieces[5] = {};
        char buffer[128];
        std::memset(buffer, 'x', sizeof buffer);
        const int n = EM::split_to_buf(c.text, '+', pieces, c.n, buffer, c.bufferSize);
        ASSERT_EQ(n, static_cast<int>(c.pieces.size())) << c.text;
        for (int i = 0; i < n; ++i) EXPECT_EQ(pieces[i], c.pieces[static_cast<size_t>(i)]) << c.text << " " << i;
        EXPECT_LT(std::strlen(buffer), static_cast<size_t>(c.bufferSize)) << c.text;
    }
    char small[4];
    EXPECT_EQ(EM::split_to_buf(nullptr, '+', nullptr, 5, small, 4), 0);
    EXPECT_EQ(small[0], '\0');
}

TEST(MakeupUtils, PointTemplates) {
    const Vec2 a(1, 2), b(4, 6);
    EXPECT_FLOAT_EQ(EM::distance(a, b), 5.0f);
    Vec2 out;
    const Vec2& r = EM::midPoint(a, b, out);
    EXPECT_EQ(&r, &out);
    EXPECT_EQ(out, Vec2(2.5f, 4.0f));
}

}  // namespace

namespace {

std::vector<Vec2> layoutOf(const std::vector<float>& uv) {
    std::vector<Vec2> p;
    for (size_t i = 0; i + 1 < uv.size(); i += 2) p.emplace_back(uv[i], uv[i + 1]);
    return p;
}

double hullArea(std::vector<Vec2> p) {
    std::sort(p.begin(), p.end(), [](const Vec2& a, const Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    const auto cross = [](const Vec2& o, const Vec2& a, const Vec2& b) {
        return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
               (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
    };
    std::vector<Vec2> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    double a = 0;
    for (size_t i = 0; i + 1 < k; ++i) a += (static_cast<double>(h[i].x) * h[i + 1].y - static_cast<double>(h[i + 1].x) * h[i].y) / 2;
    return std::fabs(a);
}

double areaSum(const std::vector<uint16_t>& t, const std::vector<Vec2>& layout) {
    double s = 0;
    for (const Tri& tri : makeup_test::triangles(t)) s += std::fabs(makeup_test::area2(layout, tri)) / 2;
    return s;
}

TEST(MakeupFaceTables, PomelMeshCoversTheStandardFaceWithAndWithoutTheMouthOpening) {
    const auto& open = EM::Pomel_MouthOpenIndices;
    const auto& closed = EM::Pomel_MouthCloseIndices;
    ASSERT_EQ(open.size(), 1023u);
    ASSERT_EQ(closed.size(), 1113u);
    ASSERT_EQ(EM::PomelMeshUV.size(), 496u);
    EXPECT_TRUE(makeup_test::startsWith(open, {183, 172, 171, 236, 235, 13}));
    EXPECT_TRUE(makeup_test::endsWith(open, {247, 232, 246}));
    EXPECT_TRUE(makeup_test::startsWith(closed, open));
    EXPECT_TRUE(makeup_test::endsWith(closed, {216, 217, 232}));
    // The 30 extra triangles lie in the mouth opening: inner lip points only.
    for (size_t i = open.size(); i < closed.size(); ++i) {
        EXPECT_GE(closed[i], 201);
        EXPECT_LE(closed[i], 232);
    }
    const std::vector<Vec2> layout = layoutOf(EM::PomelMeshUV);
    makeup_test::expectTriangulation("pomel closed", closed, layout, 1e-7);
    // No gap and no overlap: the areas add up to the covered (convex) area.
    std::set<int> used(closed.begin(), closed.end());
    std::vector<Vec2> usedPoints;
    for (int i : used) usedPoints.push_back(layout[static_cast<size_t>(i)]);
    EXPECT_NEAR(areaSum(closed, layout), hullArea(usedPoints), 1e-6);
    // The texture layout is the makeup layout of the standard face itself.
    const std::vector<Vec2> s = std106();
    for (size_t i = 0; i < 106; ++i) EXPECT_EQ(layout[i], s[i]) << i;
    const std::vector<Vec2> lips = MV::cvtMouth106to240(s);
    // Eyes in the detector's order: contour point i is its point st2cvEyeMap[i].
    const std::vector<Vec2> eyes = MV::cvtEye106to240(s);
    for (size_t e = 0; e < 2; ++e)
        for (size_t i = 0; i < 22; ++i) {
            const Vec2& p = layout[140 + 22 * e + static_cast<size_t>(EM::st2cvEyeMap[i])];
            EXPECT_NEAR(p.x, eyes[22 * e + i].x, 1e-6f) << e << " " << i;
            EXPECT_NEAR(p.y, eyes[22 * e + i].y, 1e-6f) << e << " " << i;
        }
    // Written with six decimals.
    for (size_t i = 0; i < 64; ++i) {
        EXPECT_NEAR(layout[184 + i].x, lips[static_cast<size_t>(EM::Pomelcv2stLipsMap[i])].x, 1e-6f) << i;
        EXPECT_NEAR(layout[184 + i].y, lips[static_cast<size_t>(EM::Pomelcv2stLipsMap[i])].y, 1e-6f) << i;
    }
}

}  // namespace

namespace {

// Triangles that join the ring's two coinciding vertices.
bool viaSeam(const Tri& t) {
    const auto has = [&](int v) { return std::find(t.begin(), t.end(), v) != t.end(); };
    return (has(22) && has(47)) || (has(104) && has(129)) || (has(109) && has(134)) || (has(116) && has(141));
}

TEST(MakeupFaceTables, EyePartIsOneRingMeshPerEye) {
    const auto& t = EM::gEyePartTriangles;
    ASSERT_EQ(t.size(), 942u);
    EXPECT_EQ(EM::kTriangleIndexBE180EyeInterpolation, t);
    EXPECT_TRUE(makeup_test::startsWith(t, {4, 18, 3, 18, 4, 17, 21, 46, 0}));
    // Second half: the first moved by 82 with each triangle's order reversed.
    std::multiset<Tri> first, second;
    for (size_t i = 0; i < 471; i += 3) {
        EXPECT_LT(std::max({t[i], t[i + 1], t[i + 2]}), 82);
        first.insert({t[i + 2] + 82, t[i + 1] + 82, t[i] + 82});
        second.insert({t[471 + i], t[471 + i + 1], t[471 + i + 2]});
    }
    EXPECT_EQ(first, second);
    std::set<int> used(t.begin(), t.end());
    EXPECT_EQ(used.size(), 164u) << "every ring point, both seam copies included";
    const Vec2* s = VQE::FaceZV106::stdFace106();
    const std::vector<Vec2> ring = MV::calEyeOuterContour(MV::cvtEye106to240(std::vector<Vec2>(s, s + 106)));
    makeup_test::expectTriangulation("eye part", t, ring, 1e-7, viaSeam);
    for (int half = 0; half < 2; ++half) {
        const std::vector<uint16_t> part(t.begin() + 471 * half, t.begin() + 471 * (half + 1));
        // The ring mesh fills the eye's rectangle (corners 77 to 80).
        const size_t o = 82 * static_cast<size_t>(half);
        const std::vector<Vec2> corners = {ring[o + 77], ring[o + 78], ring[o + 79], ring[o + 80]};
        EXPECT_NEAR(areaSum(part, ring), hullArea(corners), 1e-7) << half;
    }
}

}  // namespace

namespace {

TEST(MakeupFaceTables, PomelEyeMeshAlternatesTheEyesOverItsTexture) {
    const auto& t = EM::PomelEyeIndices;
    ASSERT_EQ(t.size(), 1002u);
    ASSERT_EQ(EM::PomelEyeUV.size(), 348u);
    EXPECT_TRUE(makeup_test::startsWith(t, {5, 16, 17, 92, 103, 104, 16, 5, 6, 103, 92, 93}));
    EXPECT_TRUE(makeup_test::endsWith(t, {173, 153, 171}));
    const auto tris = makeup_test::triangles(t);
    for (size_t i = 0; i < tris.size(); i += 2) {
        EXPECT_LT(std::max({tris[i][0], tris[i][1], tris[i][2]}), 87);
        EXPECT_EQ(tris[i + 1], (Tri{tris[i][0] + 87, tris[i][1] + 87, tris[i][2] + 87}));
    }
    const std::vector<Vec2> uv = layoutOf(EM::PomelEyeUV);
    // The texture is the Pomel ring of each standard eye.
    const std::vector<Vec2> eyes = MV::cvtEye106to240(std106());
    const std::vector<Vec2> left = MV::calEyeOuterContourPomel(eyes, true);
    const std::vector<Vec2> right = MV::calEyeOuterContourPomel(eyes, false);
    for (size_t i = 0; i < 87; ++i) {
        EXPECT_NEAR(uv[i].x, left[i].x, 1e-6f);
        EXPECT_NEAR(uv[i].y, left[i].y, 1e-6f);
        EXPECT_NEAR(uv[87 + i].x, right[i].x, 1e-6f);
        EXPECT_NEAR(uv[87 + i].y, right[i].y, 1e-6f);
    }
    makeup_test::expectTriangulation("pomel eye", t, uv, 1e-7, viaSeam);
    for (int half = 0; half < 2; ++half) {
        std::vector<uint16_t> part;
        for (size_t i = static_cast<size_t>(half); i < tris.size(); i += 2) part.insert(part.end(), tris[i].begin(), tris[i].end());
        const size_t o = 87 * static_cast<size_t>(half);
        const std::vector<Vec2> corners = {uv[o + 82], uv[o + 83], uv[o + 84], uv[o + 85]};
        EXPECT_NEAR(areaSum(part, uv), hullArea(corners), 1e-7) << half;
    }
}

}  // namespace

namespace {

TEST(MakeupFaceTables, DenseEyeSharesItsStartWithTheEyePartAndSplitsOneQuadPerEye) {
    const auto& t = EM::kTriangleIndexDenseBE180EyeInterpolation;
    ASSERT_EQ(t.size(), 1086u);
    EXPECT_TRUE(std::equal(t.begin(), t.begin() + 162, EM::gEyePartTriangles.begin()));
    const auto tris = makeup_test::triangles(t);
    std::multiset<Tri> firstMoved, second;
    for (size_t i = 0; i < 181; ++i) {
        EXPECT_LT(std::max({tris[i][0], tris[i][1], tris[i][2]}), 94);
        Tri m = {tris[i][2] + 94, tris[i][1] + 94, tris[i][0] + 94};
        std::sort(m.begin(), m.end());
        firstMoved.insert(m);
        Tri s2 = tris[181 + i];
        std::sort(s2.begin(), s2.end());
        second.insert(s2);
    }
    // The quadrilateral 75, 84, 87, 85: along 75-87 first, along 84-85 second.
    const auto sortedTri = [](Tri x) {
        std::sort(x.begin(), x.end());
        return x;
    };
    for (const Tri& q : {Tri{75, 84, 87}, Tri{75, 85, 87}}) {
        EXPECT_EQ(firstMoved.count(sortedTri({q[0] + 94, q[1] + 94, q[2] + 94})), 1u);
        EXPECT_EQ(second.count(sortedTri({q[0] + 94, q[1] + 94, q[2] + 94})), 0u);
        firstMoved.erase(sortedTri({q[0] + 94, q[1] + 94, q[2] + 94}));
    }
    for (const Tri& q : {Tri{84, 85, 75}, Tri{84, 85, 87}}) {
        EXPECT_EQ(second.count(sortedTri({q[0] + 94, q[1] + 94, q[2] + 94})), 1u);
        second.erase(sortedTri({q[0] + 94, q[1] + 94, q[2] + 94}));
    }
    EXPECT_EQ(firstMoved, second);
    const std::vector<Vec2> dense = MV::calDenseEyeOuterContour(MV::cvtEye106to240(std106()));
    makeup_test::expectTriangulation("dense eye", t, dense, 1e-7, viaSeam);
    for (int half = 0; half < 2; ++half) {
        const std::vector<uint16_t> part(t.begin() + 543 * half, t.begin() + 543 * (half + 1));
        const size_t o = 94 * static_cast<size_t>(half);
        const std::vector<Vec2> corners = {dense[o + 89], dense[o + 90], dense[o + 91], dense[o + 92]};
        EXPECT_NEAR(areaSum(part, dense), hullArea(corners), 1e-7) << half;
    }
}

}  // namespace

namespace {

// The mouth-part layout: outer upper lip, inner upper lip, inner and outer
// lower lip (chordal splines through the lip landmarks), the jaw below and
// the nose bottom above.
std::vector<Vec2> mouthPart89(const std::vector<Vec2>& lm) {
    const auto spline = [&](std::vector<int> idx, std::vector<int> counts) {
        std::vector<Vec2> pts;
        for (int i : idx) pts.push_back(lm[static_cast<size_t>(i)]);
        return MV::catmullromInterpolate(pts, counts, MV::CHORDAL, false);
    };
    std::vector<Vec2> out = spline({84, 85, 86, 87, 88, 89, 90}, {3, 3, 2, 2, 3, 3});
    const auto b = spline({96, 97, 98, 99, 100}, {4, 4, 4, 4});
    out.insert(out.end(), b.begin(), b.end());
    const auto c = spline({96, 103, 102, 101, 100}, {4, 4, 4, 4});
    out.insert(out.end(), c.begin() + 1, c.begin() + 16);
    const auto d = spline({84, 95, 94, 93, 92, 91, 90}, {2, 3, 3, 3, 3, 2});
    out.insert(out.end(), d.begin() + 1, d.begin() + 16);
    for (int i : {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 47, 48, 49, 50, 51, 82, 83})
        out.push_back(lm[static_cast<size_t>(i)]);
    return out;
}

TEST(MakeupFaceTables, MouthPartTilesTheMouthRegion) {
    const auto& t = EM::gMouthPartTriangle;
    ASSERT_EQ(t.size(), 468u);
    EXPECT_TRUE(makeup_test::startsWith(t, {86, 85, 88, 15, 86, 88}));
    const std::vector<Vec2> layout = mouthPart89(std106());
    ASSERT_EQ(layout.size(), 89u);
    makeup_test::expectTriangulation("mouth part", t, layout, 1e-7);
    EXPECT_EQ(std::set<int>(t.begin(), t.end()).size(), 89u);
    EXPECT_NEAR(areaSum(t, layout), hullArea(layout), 1e-7);
}

}  // namespace

namespace {

TEST(MakeupFaceTables, CV295TextureIsTheStandardWholeFace) {
    ASSERT_EQ(EM::PomelCV295UV.size(), 590u);
    const std::vector<Vec2> uv = layoutOf(EM::PomelCV295UV);
    VQE::FaceZV295 mesh;
    const std::vector<Vec2>& face = mesh.getStdUV();
    ASSERT_EQ(face.size(), 295u);
    for (size_t i = 0; i < 295; ++i) {
        EXPECT_NEAR(uv[i].x, face[i].x, 1e-6f) << i;
        EXPECT_NEAR(uv[i].y, face[i].y, 1e-6f) << i;
        EXPECT_TRUE(uv[i].x >= 0 && uv[i].x <= 1 && uv[i].y >= 0 && uv[i].y <= 1) << i;
    }
    // The whole-face mesh tiles it, and the mouth-region mesh a part of it.
    makeup_test::expectTriangulation("whole face", EM::kTriangleIndexBE180FaceInterpolation, uv, 1e-7);
    const auto& mouth = EM::gStandMouthTriangle;
    ASSERT_EQ(mouth.size(), 588u);
    EXPECT_TRUE(makeup_test::startsWith(mouth, {133, 148, 132, 148, 133, 149}));
    EXPECT_TRUE(makeup_test::endsWith(mouth, {278, 292, 285}));
    for (uint16_t i : mouth) {
        EXPECT_GE(i, 9);
        EXPECT_LE(i, 292);
    }
    makeup_test::expectTriangulation("stand mouth", mouth, uv, 1e-7);
    // The mouth opening is covered: the lip centres' midpoint lies in a triangle.
    const Vec2 c = MV::midPoint(uv[116 + 22], uv[116 + 37]);
    bool covered = false;
    for (const Tri& t : makeup_test::triangles(mouth)) {
        const auto side = [&](int a, int b) {
            return (uv[static_cast<size_t>(b)].x - uv[static_cast<size_t>(a)].x) * (c.y - uv[static_cast<size_t>(a)].y) -
                   (uv[static_cast<size_t>(b)].y - uv[static_cast<size_t>(a)].y) * (c.x - uv[static_cast<size_t>(a)].x);
        };
        const float s0 = side(t[0], t[1]), s1 = side(t[1], t[2]), s2 = side(t[2], t[0]);
        covered = covered || (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
    }
    EXPECT_TRUE(covered);
}

}  // namespace

namespace {

std::vector<Vec2> readStandardFace(const std::string& name) {
    std::ifstream in(std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/" + name);
    size_t n = 0;
    in >> n;
    std::vector<Vec2> out;
    float x, y;
    while (out.size() < n && in >> x >> y) out.emplace_back(x, y);
    return out;
}

void expectNearAll(const std::vector<Vec2>& a, const std::vector<Vec2>& b, const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, 1e-6f) << what << " " << i;
        EXPECT_NEAR(a[i].y, b[i].y, 1e-6f) << what << " " << i;
    }
}

TEST(MakeupFaceTables, StandardFaceFilesAgreeWithTheTables) {
    const std::vector<Vec2> s106 = readStandardFace("standface106.txt");
    expectNearAll(s106, std106(), "106");
    const std::vector<Vec2> s240 = readStandardFace("standface240.txt");
    ASSERT_EQ(s240.size(), 240u);
    expectNearAll(std::vector<Vec2>(s240.begin(), s240.begin() + 106), std106(), "240 landmarks");
    expectNearAll(std::vector<Vec2>(s240.begin() + 106, s240.begin() + 132), MV::cvtBrow106to240(std106()), "240 brows");
    const std::vector<Vec2> eyes = MV::cvtEye106to240(std106());
    const std::vector<Vec2> lips = MV::cvtMouth106to240(std106());
    for (size_t i = 0; i < 22; ++i) {
        EXPECT_NEAR(s240[132 + static_cast<size_t>(EM::st2cvEyeMap[i])].x, eyes[i].x, 1e-6f) << i;
        EXPECT_NEAR(s240[154 + static_cast<size_t>(EM::st2cvEyeMap[i])].y, eyes[22 + i].y, 1e-6f) << i;
    }
    for (size_t i = 0; i < 64; ++i)
        EXPECT_NEAR(s240[176 + i].x, lips[static_cast<size_t>(EM::cv2stLipsMap[i])].x, 1e-6f) << i;
    const std::vector<Vec2> s287 = readStandardFace("standface287.txt");
    ASSERT_EQ(s287.size(), 287u);
    expectNearAll(std::vector<Vec2>(s287.begin(), s287.begin() + 248), layoutOf(EM::PomelMeshUV), "287 mesh");
    // The iris and its ring are stored upside down.
    for (size_t r = 0; r < 39; ++r) {
        EXPECT_NEAR(s287[248 + r].x, EM::PomelPupilUV[3 * r], 1e-6f) << r;
        EXPECT_NEAR(1.0f - s287[248 + r].y, EM::PomelPupilUV[3 * r + 1], 1e-6f) << r;
    }
}

}  // namespace
