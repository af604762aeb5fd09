// The pixel-loop filter's mesh from a mask: command checks, the all-zero
// mask, contour and interior points with their weights, the flow turned by
// the frame orientation, triangle coverage, the script mask operator and the
// coarser step of inputs too large for 16-bit indices.

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "effect/Features/FaceDistortionV6/DeformationV6.h"
#include "effect/Features/FaceDistortionV6/FaceDeformationIndices.h"
#include "effect/Features/GeneralEffect/GrabPixloopFilter.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/effect_framework/luasystem/LuaEventBase.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "render_core/framework/geometry/Delaunay.h"
#include "render_core/testing/TriangulationCheck.h"

using namespace VQE;

namespace {

std::map<std::string, std::string> meshParams(const std::string& grid = "4") {
    return {{"maskAlgorithm", "matting"}, {"attPos", "mesh"}, {"inputTexture", "in"}, {"resultTexture", "mask"},
            {"gridSize", grid},           {"flowX", "1"},     {"flowY", "0"}};
}

struct Mesh {
    std::vector<float> positions, flow;
    std::vector<uint16_t> indices;
};

class GrabPixloopMesh : public ::testing::Test {
protected:
    // A w x h RGBA mask: grey from `grey` (rows x cols CV_8U), alpha 255.
    void setMask(const cv::Mat& grey, const cv::Mat& alpha = cv::Mat()) {
        GrabCpuImage image;
        image.width = grey.cols;
        image.height = grey.rows;
        image.pixels.resize(static_cast<size_t>(grey.total()) * 4);
        for (int y = 0; y < grey.rows; ++y)
            for (int x = 0; x < grey.cols; ++x) {
                uint8_t* p = &image.pixels[(static_cast<size_t>(y) * grey.cols + x) * 4];
                p[0] = p[1] = p[2] = grey.at<uint8_t>(y, x);
                p[3] = alpha.empty() ? 255 : alpha.at<uint8_t>(y, x);
            }
        filter.setMaskImage(image);
        filter.setViewport(VRC::Viewport(0, 0, static_cast<unsigned>(grey.cols), static_cast<unsigned>(grey.rows)));
    }
    Mesh mesh(const std::string& grid = "4") {
        Mesh m;
        GFCommandCPUAlgorithm command(meshParams(grid), VqeAlgorithmArrayExtParam());
        EXPECT_TRUE(filter.calcVertexPoints(&command, m.positions, m.flow, m.indices));
        return m;
    }
    // Flow x of the point at pixel (x, y), or -1 when the point is absent.
    static float flowAt(const Mesh& m, int x, int y, float W, float H) {
        for (size_t i = 0; i < m.positions.size() / 3; ++i)
            if (std::fabs(m.positions[3 * i] * W - x) < 1e-3f && std::fabs(m.positions[3 * i + 1] * H - y) < 1e-3f &&
                i >= 4)
                return m.flow[2 * i];
        return -1.f;
    }

    GrabPixloopFilter filter;
};

TEST(GrabPixloopCommand, RequiredKeysAndGridSize) {
    struct Case {
        const char* drop;   // key removed, or null
        const char* grid;
        bool valid;
    } cases[] = {
        {nullptr, "4", true},  {nullptr, "1", true},    {nullptr, "0", false},  {nullptr, "-3", false},
        {nullptr, "x", false}, {nullptr, "", false},    {"attPos", "4", false}, {"flowY", "4", false},
        {"maskAlgorithm", "4", false}, {"resultTexture", "4", false},
    };
    for (const Case& c : cases) {
        auto params = meshParams(c.grid);
        if (c.drop) params.erase(c.drop);
        GFCommandCPUAlgorithm command(params, VqeAlgorithmArrayExtParam());
        EXPECT_EQ(GrabPixloopFilter::validCommand(command), c.valid) << (c.drop ? c.drop : "-") << " " << c.grid;
    }
}

TEST_F(GrabPixloopMesh, AnAllZeroMaskFollowsTheLetterboxBorder) {
    // 64 x 64 with the rows outside 16..47 transparent (the letterbox).
    cv::Mat grey = cv::Mat::zeros(64, 64, CV_8U);
    cv::Mat alpha = cv::Mat::zeros(64, 64, CV_8U);
    alpha.rowRange(16, 48).setTo(255);
    setMask(grey, alpha);
    const Mesh m = mesh("2");
    ASSERT_GT(m.positions.size(), 12u);
    for (size_t i = 4; i < m.positions.size() / 3; ++i) {
        const float x = m.positions[3 * i] * 64.f, y = m.positions[3 * i + 1] * 64.f;
        EXPECT_GE(y, 16.f - 1e-3f);
        EXPECT_LE(y, 47.f + 1e-3f);
    }
    // Interior points cover the content area.
    EXPECT_GE(flowAt(m, 32, 32, 64.f, 64.f), 0.f);
}

TEST_F(GrabPixloopMesh, ContourPointsAreSkippedAndWeightsShrinkNearContours) {
    cv::Mat grey = cv::Mat::zeros(64, 64, CV_8U);
    grey(cv::Rect(6, 8, 52, 50)).setTo(255);  // x 6..57, y 8..57
    setMask(grey);
    const Mesh m = mesh("4");  // g 4, step 8
    EXPECT_LT(flowAt(m, 8, 8, 64.f, 64.f), 0.f);            // on the top contour
    EXPECT_FLOAT_EQ(flowAt(m, 8, 32, 64.f, 64.f), 0.5f);    // 2 = 0.5 g from the left contour
    EXPECT_FLOAT_EQ(flowAt(m, 16, 16, 64.f, 64.f), 1.f);    // 8 = 2 g from the top contour
    EXPECT_LT(flowAt(m, 0, 0, 64.f, 64.f), 0.f);            // outside
    // The four corners lead, with no flow.
    const float corners[12] = {0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(m.positions[static_cast<size_t>(i)], corners[i]);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m.flow[static_cast<size_t>(i)], 0.f);
    EXPECT_EQ(m.flow.size() * 3, m.positions.size() * 2);
}

TEST_F(GrabPixloopMesh, FrameOrientTurnsTheFlow) {
    cv::Mat grey = cv::Mat::zeros(64, 64, CV_8U);
    grey(cv::Rect(6, 8, 52, 50)).setTo(255);
    setMask(grey);
    filter.setFrameOrient(1);
    const Mesh m = mesh("4");
    for (size_t i = 4; i < m.positions.size() / 3; ++i) {
        if (std::fabs(m.positions[3 * i] * 64.f - 16.f) < 1e-3f && std::fabs(m.positions[3 * i + 1] * 64.f - 16.f) < 1e-3f) {
            EXPECT_NEAR(m.flow[2 * i], 0.f, 1e-6f);
            EXPECT_NEAR(m.flow[2 * i + 1], -1.f, 1e-6f);
            return;
        }
    }
    FAIL() << "no interior point at (16, 16)";
}

TEST_F(GrabPixloopMesh, TrianglesCoverADisc) {
    constexpr int size = 160, radius = 60;
    cv::Mat grey = cv::Mat::zeros(size, size, CV_8U);
    cv::circle(grey, cv::Point(80, 80), radius, cv::Scalar(255), cv::FILLED);
    setMask(grey);
    const Mesh m = mesh("2");
    ASSERT_EQ(m.indices.size() % 3, 0u);
    const size_t points = m.positions.size() / 3;
    double area = 0.0;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        double px[3], py[3];
        for (int k = 0; k < 3; ++k) {
            ASSERT_LT(m.indices[t + k], points);
            px[k] = m.positions[3 * m.indices[t + k]] * size;
            py[k] = m.positions[3 * m.indices[t + k] + 1] * size;
        }
        const int cx = static_cast<int>((px[0] + px[1] + px[2]) / 3), cy = static_cast<int>((py[0] + py[1] + py[2]) / 3);
        if (grey.at<uint8_t>(cy, cx) == 0) continue;
        area += std::fabs((px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0])) / 2;
    }
    const double disc = M_PI * radius * radius;
    EXPECT_NEAR(area, disc, disc * 0.02);
}

// Whatever the mask, the mesh covers the frame once: no triangle overlaps
// another and none is missing (the four corners make the hull the frame).
TEST_F(GrabPixloopMesh, TrianglesCoverTheFrameOnceWithoutOverlap) {
    cv::Mat grey = cv::Mat::zeros(120, 90, CV_8U);
    cv::circle(grey, cv::Point(45, 60), 30, cv::Scalar(255), cv::FILLED);
    cv::rectangle(grey, cv::Rect(10, 5, 30, 20), cv::Scalar(255), cv::FILLED);
    setMask(grey);
    for (const char* grid : {"1", "2", "4"}) {
        SCOPED_TRACE(grid);
        const Mesh m = mesh(grid);
        std::vector<calv_testing::TriPoint> pts;
        for (size_t i = 0; i + 2 < m.positions.size(); i += 3) pts.push_back({m.positions[i], m.positions[i + 1]});
        std::vector<std::array<int, 3>> tris;
        for (size_t t = 0; t + 2 < m.indices.size(); t += 3) tris.push_back({m.indices[t], m.indices[t + 1], m.indices[t + 2]});
        calv_testing::expectTriangulation(pts, tris, true);
        EXPECT_NEAR(calv_testing::hullArea(pts), 1.0, 1e-9);
    }
}

// The triangulation the pixel loop shares, on the dense 2,270-point face set
// (the V6 mesh at rest on the standard face, in frame pixels) and on 5,000
// random points.
TEST(GrabPixloopTriangulation, DenseFaceSetAndRandomPointsAreTriangulatedOnce) {
    const FixedFace face = FixedFaceSource::syntheticFace(720, 1280, 200.f, VRC::Vec2(360.f, 560.f));
    std::vector<namespace_pomelold::VPoint2f_> landmarks;
    for (const VRC::Vec2& p : face.points) landmarks.push_back({p.x / 720.f, p.y / 1280.f});
    std::vector<namespace_pomelold::VPoint2f_> dense(namespace_pomelold::kMeshPoints);
    namespace_pomelold::lm_compute_interpolation_points(landmarks.data(), dense.data(), 0.f);
    std::vector<VRC::Vec2> sets[2];
    for (const auto& p : dense) sets[0].emplace_back(p.x * 720.f, p.y * 1280.f);
    ASSERT_EQ(sets[0].size(), 2270u);
    std::mt19937 rng(5000);
    std::uniform_real_distribution<float> u(0.f, 1.f);
    for (int i = 0; i < 5000; ++i) sets[1].emplace_back(u(rng) * 720.f, u(rng) * 1280.f);
    for (const auto& set : sets) {
        SCOPED_TRACE(set.size());
        VRC::Delaunay d;
        d.triangulate(set);
        std::vector<calv_testing::TriPoint> pts;
        for (const VRC::Vec2& p : set) pts.push_back({p.x, p.y});
        std::vector<std::array<int, 3>> tris;
        for (const VRC::Triangle& t : d.getTriangles()) tris.push_back({t.m_p1->m_index, t.m_p2->m_index, t.m_p3->m_index});
        calv_testing::expectTriangulation(pts, tris, true);
        if (set.size() != 2270u) continue;
        // The dense face mesh's committed triangles are this triangulation.
        auto canonical = [](std::array<int, 3> t) {
            std::sort(t.begin(), t.end());
            return t;
        };
        std::set<std::array<int, 3>> mine, table;
        for (const auto& t : tris) mine.insert(canonical(t));
        const std::vector<uint16_t>& committed = LustrinEngine::s_faceDeformationIndex;
        for (size_t i = 0; i + 2 < committed.size(); i += 3)
            table.insert(canonical({committed[i], committed[i + 1], committed[i + 2]}));
        std::vector<std::array<int, 3>> onlyOne;
        std::set_symmetric_difference(mine.begin(), mine.end(), table.begin(), table.end(), std::back_inserter(onlyOne));
        EXPECT_EQ(mine.size(), table.size());
        EXPECT_TRUE(onlyOne.empty()) << onlyOne.size() << " triangles in only one of the two";
    }
}

struct MaskScriptHost : LuaEventBase {
    const char* getClassName() const override { return "MaskScriptHost"; }
};

class GrabPixloopScript : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        script::ClassBuilder<GrabPixloopFilter>("Test::GrabPixloopFilter", "GrabPixloopFilter")
            .base<LuaEventBase>()
            .done();
    }
    void SetUp() override {
        host.scriptsMgr().Init();
        folder = std::filesystem::temp_directory_path() / ("pixloop_script_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    void load(GrabPixloopFilter& filter, const std::string& text) {
        std::ofstream(folder / "event.lua") << text;
        filter.initWithlua(&host, folder.string() + "/");
        ASSERT_TRUE(filter.hasScript());
    }
    MaskScriptHost host;
    std::filesystem::path folder;
};

TEST_F(GrabPixloopScript, OperatorRewritesClampsAndStopsAtAnError) {
    struct Case {
        const char* body;
        std::vector<uint8_t> in, out;
    } cases[] = {
        {"return 255 - v", {0, 10, 255, 128}, {255, 245, 0, 127}},
        {"return v * 2", {0, 100, 200, 255}, {0, 200, 255, 255}},
        {"return v - 50", {0, 40, 60, 255}, {0, 0, 10, 205}},
        {"if v == 255 then error('bad pixel') end return 255 - v", {0, 10, 255, 20}, {255, 245, 255, 20}},
        {"return 'text'", {1, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        GrabPixloopFilter filter;
        load(filter, std::string("EventHandles = { maskOperator = function(self, v) ") + c.body + " end }");
        std::vector<uint8_t> bytes = c.in;
        filter.applyMaskOperator(bytes.data(), bytes.size());
        EXPECT_EQ(bytes, c.out) << c.body;
    }
}

TEST_F(GrabPixloopScript, AnInvertingOperatorMeshesTheOutside) {
    GrabPixloopFilter filter;
    load(filter, "EventHandles = { maskOperator = function(self, v) return 255 - v end }");
    cv::Mat grey = cv::Mat::zeros(64, 64, CV_8U);
    grey(cv::Rect(16, 16, 32, 32)).setTo(255);
    GrabCpuImage image;
    image.width = image.height = 64;
    image.pixels.assign(64 * 64 * 4, 255);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c) image.pixels[(y * 64 + x) * 4 + c] = grey.at<uint8_t>(y, x);
    filter.setMaskImage(image);
    filter.setViewport(VRC::Viewport(0, 0, 64, 64));
    GFCommandCPUAlgorithm command(meshParams("2"), VqeAlgorithmArrayExtParam());
    Mesh m;
    ASSERT_TRUE(filter.calcVertexPoints(&command, m.positions, m.flow, m.indices));
    bool centre = false, ring = false;
    for (size_t i = 4; i < m.positions.size() / 3; ++i) {
        const float x = m.positions[3 * i] * 64, y = m.positions[3 * i + 1] * 64;
        if (x == 32 && y == 32) centre = true;
        if (x == 8 && y == 32) ring = true;
    }
    EXPECT_FALSE(centre);
    EXPECT_TRUE(ring);
}

// Inputs of more than 65,535 points: the step doubles until the mesh fits
// 16-bit indices (the triangulation of the remaining points is slow).
class SlowGrabPixloopMesh : public GrabPixloopMesh {};

TEST_F(SlowGrabPixloopMesh, TooManyPointsGetACoarserStep) {
    cv::Mat grey(600, 600, CV_8U, cv::Scalar(255));
    setMask(grey);
    const Mesh m = mesh("1");  // step 2: about 90,000 points
    EXPECT_EQ(filter.lastStep(), 4);
    const size_t points = m.positions.size() / 3;
    EXPECT_LE(points, GrabPixloopFilter::kMaxVertices);
    EXPECT_GT(points, 16000u);
    for (uint16_t index : m.indices) ASSERT_LT(index, points);
    EXPECT_FALSE(m.indices.empty());
}

}  // namespace
