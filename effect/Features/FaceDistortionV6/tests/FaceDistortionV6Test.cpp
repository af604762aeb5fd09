// The V6 distortion without a GL context: the action placement and side
// damping, the dense mesh, the gains by key, the parameter file and the
// choice of faces.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "effect/Features/FaceDistortionV6/DeformationV6.h"
#include "effect/Features/FaceDistortionV6/FaceDeformationIndices.h"
#include "effect/Features/FaceDistortionV6/FaceDistortionV6Feature.h"
#include "effect/Features/FaceDistortionV6/FaceDistortionV6Filter.h"
#include "effect/Features/FaceDistortionV6/parser/FaceDistortionV6Parser.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "render_core/testing/LogCapture.h"

namespace VQE {
namespace {

using namespace namespace_pomelold;

std::vector<VPoint2f_> face(float roll = 0.f) {
    const FixedFace f = FixedFaceSource::syntheticFace(720, 1280, 200.f, VRC::Vec2(360.f, 560.f), roll);
    std::vector<VPoint2f_> out;
    for (const auto& p : f.points) out.push_back({p.x, p.y});
    return out;
}

LmRepresentParam_st action(int anchor, int type = 1, float intensity = 0.5f) {
    return LmRepresentParam_st{type, 0, 0.5f, -0.25f, 1.f, 0.5f, anchor, 0.4f, intensity};
}

std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + "dsv6_" + std::to_string(::getpid()) + "_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
    std::ofstream(path) << text;
    return path;
}

TEST(DeformationV6, ActionsArePlacedInTheFaceFrame) {
    const auto p = face();
    std::vector<LmAction_st> out;
    calcDeformationV6({action(46, 0, 0.7f)}, p.data(), 0.f, out);
    ASSERT_EQ(out.size(), 1u);
    const float g = 1.f / 1.001f;
    const VPoint2f_ c = (p[77] - p[74]) * 0.25f * g;
    const VPoint2f_ n{c.y, -c.x};
    const VPoint2f_ start = p[46] + 0.5f * c - 0.25f * n;
    const VPoint2f_ end = start + 1.f * c + 0.5f * n;
    EXPECT_NEAR(out[0].start.x, start.x, 1e-3f);
    EXPECT_NEAR(out[0].start.y, start.y, 1e-3f);
    EXPECT_NEAR(out[0].end.x, end.x, 1e-3f);
    EXPECT_NEAR(out[0].end.y, end.y, 1e-3f);
    EXPECT_NEAR(out[0].radius, 1.001f * 200.f * 0.4f, 1e-2f);
    EXPECT_FLOAT_EQ(out[0].intensity, 0.7f);
    EXPECT_EQ(out[0].type, LM_ACTION_STRETCH);
}

TEST(DeformationV6, TheSideTurnedAwayIsDampedFromTwentyDegrees) {
    const auto p = face();
    // The synthetic face is upright: its nose-to-chin line is vertical.
    const std::vector<LmRepresentParam_st> actions = {action(74), action(77)};
    const bool firstIsLeft = p[74].x < p[77].x;
    const float damped = 0.5f * (1.f - std::pow(25.f / 70.f, 0.3f));
    struct Case {
        float yaw;
        float left, right;
    } cases[] = {{0.f, 0.5f, 0.5f}, {10.f, 0.5f, 0.5f}, {20.f, 0.5f, 0.5f}, {45.f, damped, 0.5f}, {-45.f, 0.5f, damped}};
    for (const Case& c : cases) {
        std::vector<LmAction_st> out;
        calcDeformationV6(actions, p.data(), c.yaw, out);
        ASSERT_EQ(out.size(), 2u);
        const float left = firstIsLeft ? out[0].intensity : out[1].intensity;
        const float right = firstIsLeft ? out[1].intensity : out[0].intensity;
        EXPECT_NEAR(left, c.left, 1e-5f) << c.yaw;
        EXPECT_NEAR(right, c.right, 1e-5f) << c.yaw;
    }
    EXPECT_NEAR(damped / 0.5f, 0.266f, 1e-3f);
}

TEST(DeformationV6, ATiltedLineSplitsTheSidesAsTheSlopeFormDoes) {
    for (float roll : {-20.f, 12.f, 35.f}) {
        const auto p = face(roll);
        std::vector<LmRepresentParam_st> actions;
        for (int anchor : {0, 8, 24, 32, 52, 61, 74, 77, 84, 90}) actions.push_back(action(anchor));
        std::vector<LmAction_st> out;
        calcDeformationV6(actions, p.data(), 45.f, out);
        // The slope form, fitted the same way, with k = vy / vx.
        double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
        const int line[] = {43, 49, 87, 93, 16};
        for (int i : line) {
            sx += p[i].x, sy += p[i].y;
        }
        const double mx = sx / 5, my = sy / 5;
        for (int i : line) {
            sxx += (p[i].x - mx) * (p[i].x - mx), sxy += (p[i].x - mx) * (p[i].y - my),
                syy += (p[i].y - my) * (p[i].y - my);
        }
        const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
        const double k = std::tan(angle);
        const auto dist = [&](VPoint2f_ q) { return (my + k * (q.x - mx) - q.y) / std::sqrt(k * k + 1); };
        const float damped = 0.5f * (1.f - std::pow(25.f / 70.f, 0.3f));
        for (const LmAction_st& a : out) {
            const double sum = dist(a.start) + dist(a.end);
            const bool toV = sum < 0 ? !(k < 0) : (k < 0);
            EXPECT_NEAR(a.intensity, toV ? damped : 0.5f, 1e-5f) << roll;
        }
    }
}

TEST(DeformationV6, MeshPointsAndRings) {
    auto p = face();
    for (VPoint2f_& q : p) q = {q.x / 720.f, q.y / 1280.f};
    std::vector<VPoint2f_> mesh(kMeshPoints);
    lm_compute_interpolation_points(p.data(), mesh.data(), 0.f);
    const VPoint2f_ c = (p[45] + p[49] + p[80] + p[81] + p[82] + p[83]) / 6.f;
    EXPECT_FLOAT_EQ(mesh[46].x, c.x);
    EXPECT_FLOAT_EQ(mesh[10].x, p[10].x);
    EXPECT_NEAR(mesh[104].x, (2.f * p[0].x + p[1].x) / 3.f, 1e-6f);
    EXPECT_NEAR(mesh[172].y, c.y + 2.9f * (p[43].y - c.y), 1e-6f);
    EXPECT_NEAR(mesh[175].x, (p[52].x + p[53].x) / 2.f, 1e-6f);
    const uint16_t* t = LustrinEngine::indices_inner.data();
    EXPECT_NEAR(mesh[209].x, (mesh[t[0]].x + mesh[t[1]].x + mesh[t[2]].x) / 3.f, 1e-6f);
    // Ring r lies its reach beyond its source point, on the ray from c.
    const float eyes = distance(p[74], p[77]);
    for (int r = 0; r < kRings; ++r) {
        const float want = r == 7 ? 1.4142135f : eyes * 3.5f * std::pow((r + 1) * 0.125f, 1.35f);
        EXPECT_FLOAT_EQ(ringReach(r, eyes), want);
        const int base = kRingFirst + r * kRingPoints;
        const VPoint2f_ sources[3] = {mesh[0], mesh[104], mesh[174]};
        const int offsets[3] = {0, 33, 101};
        for (int s = 0; s < 3; ++s) {
            const VPoint2f_ q = mesh[base + offsets[s]];
            EXPECT_NEAR(distance(q, sources[s]), want, 1e-5f) << r;
            EXPECT_NEAR(distance(q, c), distance(sources[s], c) + want, 1e-5f) << r;
        }
    }
    EXPECT_EQ(kRingFirst + kRings * kRingPoints, 2270);
}

// A filter with its record and files read.
struct Rig {
    FaceDistortionV6Feature feature;
    FaceDistortionV6Filter* filter = new FaceDistortionV6Filter();
    explicit Rig(const std::string& paramFile = "") {
        auto* config = new vqe_filter_face_distortion_V6_st();
        config->paramFile = paramFile;
        filter->setParam(config);
        feature.attachProtocol(filter);
    }
};

TEST(FaceDistortionV6Gains, KeysScaleTheActionsOfTheirLandmarks) {
    const std::string path = writeFile("params.txt",
                                       "1,0,0,0,0,0,74,0.3,0.5\n1,1,0,0,0,0,77,0.3,0.5\n0,2,0,0,1,0,46,0.5,0.4\n"
                                       "2,3,0,0,0,0,3,0.4,0.2\n");
    Rig rig(path);
    std::vector<LmRepresentParam_st> actions;
    ASSERT_TRUE(FaceDistortionV6Filter::readParamFile(path, actions));
    ASSERT_EQ(actions.size(), 4u);
    EXPECT_EQ(rig.feature.setIntensity("DISTORTION_V6_ZOOM_EYE", 0.f), 0);
    float v = -1.f;
    EXPECT_EQ(rig.feature.getIntensity("DISTORTION_V6_ZOOM_EYE", v), 0);
    EXPECT_FLOAT_EQ(v, 0.f);
    for (int i = 0; i < 106; ++i) EXPECT_FLOAT_EQ(rig.filter->getGain(i), (i == 74 || i == 77) ? 0.f : 1.f) << i;
    rig.feature.setIntensity("DISTORTION_V6_ZOOM_FACE", 0.5f);
    EXPECT_FLOAT_EQ(rig.filter->getGain(3), 0.5f);
    EXPECT_FLOAT_EQ(rig.filter->getGain(46), 1.f);
    rig.feature.setIntensity(0.25f);  // "DISTORTION_V6_ALL"
    for (int i = 0; i < 106; ++i) EXPECT_FLOAT_EQ(rig.filter->getGain(i), 0.25f) << i;
    EXPECT_EQ(rig.filter->setIntensity("NO_SUCH_KEY", 1.f), -1);
    EXPECT_EQ(rig.filter->getIntensity("NO_SUCH_KEY", v), -1);
    EXPECT_EQ(rig.feature.getIntensity("NO_SUCH_KEY", v), -1);
    std::remove(path.c_str());
}

TEST(FaceDistortionV6Gains, ZoomEyeZeroMutesExactlyTheEyeActions) {
    const std::string path = writeFile("params.txt",
                                       "1,0,0,0,0,0,74,0.3,0.5\n1,1,0,0,0,0,77,0.3,0.5\n0,2,0,0,1,0,46,0.5,0.4\n"
                                       "1,3,0,0,0,0,73,0.3,0.5\n");
    Rig rig(path);
    rig.filter->loadFiles();
    ASSERT_EQ(rig.filter->getActions().size(), 4u);
    AIFaceInfoBase info{};
    const auto p = face();
    for (int i = 0; i < 106; ++i) info.points_array[i] = {p[static_cast<size_t>(i)].x, p[static_cast<size_t>(i)].y};
    rig.feature.setIntensity("DISTORTION_V6_ZOOM_EYE", 0.f);
    ASSERT_TRUE(rig.filter->updateVertex(info, 720, 1280));
    const auto& out = rig.filter->getLastActions();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_FLOAT_EQ(out[0].intensity, 0.f);
    EXPECT_FLOAT_EQ(out[1].intensity, 0.f);
    EXPECT_FLOAT_EQ(out[2].intensity, 0.4f);
    EXPECT_FLOAT_EQ(out[3].intensity, 0.5f);  // landmark 73 is no eye centre
    rig.feature.setIntensity("DISTORTION_V6_ALL", 2.f);
    ASSERT_TRUE(rig.filter->updateVertex(info, 720, 1280));
    for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i].intensity, i == 2 ? 0.8f : 1.f) << i;
    EXPECT_EQ(rig.filter->getMeshPoints().size(), 2270u);
    std::remove(path.c_str());
}

TEST(FaceDistortionV6Files, ParameterFileLimitsAndRefusals) {
    std::string text;
    for (int i = 0; i < 45; ++i) text += "1, " + std::to_string(i) + ", 0, 0, 0, 0, 74, 0.3, 0.5\n";
    const std::string many = writeFile("many.txt", text);
    calv_test::LogCapture log;
    std::vector<LmRepresentParam_st> out;
    ASSERT_TRUE(FaceDistortionV6Filter::readParamFile(many, out));
    ASSERT_EQ(out.size(), 40u);
    EXPECT_EQ(out.back().id, 39);
    const std::string bad = writeFile("bad.txt", "1,0,0,0,0,0,106,0.3,0.5\n1,1,0,0,0,0,-1,0.3,0.5\n2,2,0.5,0,0,0,3,0.3,0.5\n1,3,0");
    out.clear();
    ASSERT_TRUE(FaceDistortionV6Filter::readParamFile(bad, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].id, 2);
    EXPECT_EQ(out[0].actionType, 2);
    EXPECT_FLOAT_EQ(out[0].startAlong, 0.5f);
    EXPECT_FALSE(FaceDistortionV6Filter::readParamFile("/no/such/file", out));
    std::remove(many.c_str());
    std::remove(bad.c_str());
}

TEST(FaceDistortionV6Faces, TheFaceIndexListChoosesTheFaces) {
    struct Case {
        std::vector<int32_t> list;
        int n;
        std::vector<int> want;
    } cases[] = {{{}, 3, {0, 1, 2}},
                 {{}, 8, {0, 1, 2, 3, 4}},
                 {{0, 1, 2, 3, 4, 5}, 8, {0, 1, 2, 3, 4}},  // six entries: the default five
                 {{4, 1}, 8, {4, 1}},
                 {{2, 7}, 3, {2}}};
    for (const Case& c : cases) {
        FaceDistortionV6Filter filter;
        filter.setFaceIndex(c.list);
        EXPECT_EQ(filter.facesToDraw(c.n), c.want);
    }
}

TEST(FaceDistortionV6Parser, FillsKeysAndRefusesMissingInputs) {
    FaceDistortionV6Parser parser;
    parser.setResourceDir("/pkg");
    std::unique_ptr<vqe_protocol_param_st> param(parser.createProtocol());
    auto* config = dynamic_cast<vqe_filter_face_distortion_V6_st*>(param.get());
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->filterType, "FaceDistortionV6");
    EXPECT_EQ(config->maxFaceNum, 5);
    std::shared_ptr<cJSON> tree(
        cJSON_Parse(R"({"paramFile":"a.txt","organsFile":"o.txt","maxFaceNum":2,"reshapeType":3,"rtReuseFlag":true})"),
        cJSON_Delete);
    ASSERT_TRUE(parser.parseContent(tree.get(), config));
    EXPECT_EQ(config->paramFile, "/pkg/a.txt");
    EXPECT_EQ(config->organsFile, "/pkg/o.txt");
    EXPECT_EQ(config->maxFaceNum, 2);
    EXPECT_EQ(config->reshapeType, 3);
    EXPECT_TRUE(config->rtReuseFlag);
    vqe_base_filter_st other;
    EXPECT_FALSE(parser.parseContent(nullptr, config));
    EXPECT_FALSE(parser.parseContent(tree.get(), &other));
}

}  // namespace
}  // namespace VQE
