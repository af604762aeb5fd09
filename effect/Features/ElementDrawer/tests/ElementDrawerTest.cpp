// The element drawer without GL: spline and ribbon geometry, the line edits,
// the parser and the script class.
#include <gtest/gtest.h>
#include <cjson/cJSON.h>
#include <lua.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/ElementDrawer/ElementDrawerFeature.h"
#include "effect/Features/ElementDrawer/filter/ElementDrawerFilter.h"
#include "effect/Features/ElementDrawer/parser/ElementDrawerParser.h"
#include "effect/base/EffectScriptInfos.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "render_core/core/Viewport.h"

namespace {

using VQE::ElementDrawerFilter;
using VRC::Vec2;

using Lines = std::unordered_map<std::string, VQE::vqe_element_drawer_line_param_st>;

Lines oneLine(std::vector<Vec2> points, float width, int type = 0, int samples = 0) {
    Lines lines;
    auto& line = lines["a"];
    line.points = std::move(points);
    line.width = width;
    line.interpolateType = static_cast<VQE::ElementDrawerInterpolateType>(type);
    line.samples = samples;
    return lines;
}

TEST(ElementDrawerGeometry, AThreePointPolylineIsTwoSegmentsAndTheirJoint) {
    std::vector<VRC::Vec3> vertices;
    std::vector<Vec2> uvs;
    ElementDrawerFilter::generateVertexSource(oneLine({Vec2(0.1f, 0.1f), Vec2(0.5f, 0.1f), Vec2(0.5f, 0.6f)}, 0.05f),
                                              1.f, vertices, uvs);
    ASSERT_EQ(vertices.size(), 18u);
    ASSERT_EQ(uvs.size(), 18u);
    for (size_t i = 0; i < 18; ++i) {
        EXPECT_FLOAT_EQ(vertices[i].x, 2.f * uvs[i].x - 1.f);
        EXPECT_FLOAT_EQ(vertices[i].y, 2.f * uvs[i].y - 1.f);
        EXPECT_EQ(vertices[i].z, 0.f);
    }
    // First quad: the horizontal segment, 0.05 either side of y = 0.1 (the
    // normal of P - Q = (-0.4, 0) points to -y).
    EXPECT_NEAR(uvs[0].y, 0.05f, 1e-6f);
    EXPECT_NEAR(uvs[1].y, 0.15f, 1e-6f);
    // The joint quad runs from the first segment's end corners to the second's start.
    EXPECT_NEAR(uvs[6].x, 0.5f, 1e-6f);
    EXPECT_NEAR(uvs[6].y, 0.05f, 1e-6f);
    EXPECT_NEAR(uvs[8].x, 0.55f, 1e-6f);
    EXPECT_NEAR(uvs[8].y, 0.1f, 1e-6f);
}

TEST(ElementDrawerGeometry, LinesWithFewerThanTwoCentrePointsAddNothing) {
    std::vector<VRC::Vec3> vertices;
    std::vector<Vec2> uvs;
    ElementDrawerFilter::generateVertexSource(oneLine({Vec2(0.5f, 0.5f)}, 0.1f), 1.f, vertices, uvs);
    ElementDrawerFilter::generateVertexSource(oneLine({}, 0.1f, 1, 8), 1.f, vertices, uvs);
    EXPECT_TRUE(vertices.empty());
    EXPECT_TRUE(uvs.empty());
}

TEST(ElementDrawerGeometry, BSplineCountsAndClampedEnds) {
    const std::vector<Vec2> four = {Vec2(0.1f, 0.1f), Vec2(0.3f, 0.8f), Vec2(0.6f, 0.2f), Vec2(0.9f, 0.7f)};
    struct Case {
        std::vector<Vec2> points;
        int samples;
        size_t expected;
    };
    const Case cases[] = {
        {four, 4, 5},
        // Ten float steps of 0.1 sum past 1, so t = 1 is never reached.
        {four, 10, 10},
        {std::vector<Vec2>(four.begin(), four.begin() + 3), 10, 3},
        // A count below 1 would never end the walk: the points are drawn.
        {four, 0, 4},
        {four, -3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        const auto out = ElementDrawerFilter::generateBSpline(c.points, c.samples, 3);
        ASSERT_EQ(out.size(), c.expected);
        EXPECT_NEAR(out.front().x, c.points.front().x, 1e-6f);
        EXPECT_NEAR(out.front().y, c.points.front().y, 1e-6f);
    }
    // Clamped: the curve ends on the last point; with four points it is the
    // Bezier curve of those points.
    const auto out = ElementDrawerFilter::generateBSpline(four, 4, 3);
    EXPECT_NEAR(out.back().x, 0.9f, 1e-5f);
    EXPECT_NEAR(out.back().y, 0.7f, 1e-5f);
    const float t = 0.25f, s = 1.f - t;
    const float bx = s * s * s * 0.1f + 3 * s * s * t * 0.3f + 3 * s * t * t * 0.6f + t * t * t * 0.9f;
    const float by = s * s * s * 0.1f + 3 * s * s * t * 0.8f + 3 * s * t * t * 0.2f + t * t * t * 0.7f;
    EXPECT_NEAR(out[1].x, bx, 1e-5f);
    EXPECT_NEAR(out[1].y, by, 1e-5f);
}

// Cox-de Boor basis function i of degree p at u.
double basis(int i, int p, double u, const std::vector<double>& k, bool last) {
    if (p == 0) {
        if (last) return (u >= k[i] && u <= k[i + 1] && k[i] < k[i + 1] && k[i + 1] == k.back()) ? 1.0 : 0.0;
        return (u >= k[i] && u < k[i + 1]) ? 1.0 : 0.0;
    }
    double a = 0.0, b = 0.0;
    if (k[i + p] > k[i]) a = (u - k[i]) / (k[i + p] - k[i]) * basis(i, p - 1, u, k, last);
    if (k[i + p + 1] > k[i + 1]) b = (k[i + p + 1] - u) / (k[i + p + 1] - k[i + 1]) * basis(i + 1, p - 1, u, k, last);
    return a + b;
}

TEST(ElementDrawerGeometry, BSplineMatchesTheBasisFunctionSumAcrossKnotSpans) {
    std::vector<Vec2> points;
    for (int i = 0; i < 7; ++i) points.emplace_back(0.1f * i, (i % 2) ? 0.8f : 0.2f);
    const std::vector<double> knots = {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4};
    const auto out = ElementDrawerFilter::generateBSpline(points, 8, 3);
    ASSERT_EQ(out.size(), 9u);
    for (size_t j = 0; j < out.size(); ++j) {
        const double u = 4.0 * j / 8.0;
        double x = 0, y = 0;
        for (int i = 0; i < 7; ++i) {
            const double n = basis(i, 3, u, knots, j + 1 == out.size());
            x += n * points[i].x;
            y += n * points[i].y;
        }
        EXPECT_NEAR(out[j].x, x, 1e-5) << j;
        EXPECT_NEAR(out[j].y, y, 1e-5) << j;
    }
}

TEST(ElementDrawerGeometry, RibbonKeepsItsScreenWidthOnATallFrame) {
    // Height twice the width: aspect 2.
    Vec2 h[4], v[4];
    ElementDrawerFilter::generateRectForTwoPoints(Vec2(0.2f, 0.5f), Vec2(0.8f, 0.5f), 0.1f, 2.f, h);
    ElementDrawerFilter::generateRectForTwoPoints(Vec2(0.5f, 0.2f), Vec2(0.5f, 0.8f), 0.1f, 2.f, v);
    // Horizontal: w / 2 in normalised y, which is w frame widths on screen.
    EXPECT_NEAR(std::fabs(h[0].y - 0.5f), 0.05f, 1e-6f);
    EXPECT_NEAR(std::fabs(h[1].y - 0.5f), 0.05f, 1e-6f);
    EXPECT_NEAR(h[0].x, 0.2f, 1e-6f);
    // Vertical: w sideways.
    EXPECT_NEAR(std::fabs(v[0].x - 0.5f), 0.1f, 1e-6f);
    EXPECT_NEAR(v[0].y, 0.2f, 1e-6f);
    EXPECT_NEAR(v[3].y, 0.8f, 1e-6f);
}

TEST(ElementDrawerFilterTest, SetLinePointGrowsTheLineAndRefusesBadIndices) {
    ElementDrawerFilter filter;
    EXPECT_TRUE(filter.setLinePoint("a", 0.3f, 0.4f, 5));
    const auto& points = filter.lines().at("a").points;
    ASSERT_EQ(points.size(), 6u);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(points[i].x == 0.f && points[i].y == 0.f) << i;
    EXPECT_FLOAT_EQ(points[5].x, 0.3f);
    EXPECT_FALSE(filter.setLinePoint("a", 1.f, 1.f, -1));
    EXPECT_FALSE(filter.setLinePoint("a", 1.f, 1.f, ElementDrawerFilter::kMaxPointIndex + 1));
    EXPECT_EQ(filter.lines().at("a").points.size(), 6u);
    EXPECT_TRUE(filter.setLinePoint("b", 1.f, 1.f, ElementDrawerFilter::kMaxPointIndex));
    // addLine replaces a line with an empty one; removeLine drops it.
    filter.addLine("a", 0.2f, 1, 8);
    EXPECT_TRUE(filter.lines().at("a").points.empty());
    EXPECT_EQ(filter.lines().at("a").samples, 8);
    filter.removeLine("b");
    EXPECT_EQ(filter.lines().count("b"), 0u);
}

TEST(ElementDrawerFilterTest, FormLinesSwitchesBetweenRibbonsAndPassThrough) {
    ElementDrawerFilter filter;
    filter.setViewport(VRC::Viewport(0, 0, 64, 128));
    filter.formLines();
    EXPECT_EQ(filter.hasElement(), 0);
    filter.addLine("a", 0.1f, 0, 0);
    filter.setLinePoint("a", 0.2f, 0.5f, 0);
    filter.formLines();
    EXPECT_EQ(filter.hasElement(), 0);
    filter.setLinePoint("a", 0.8f, 0.5f, 1);
    // Nothing changes until the lines are formed again.
    EXPECT_TRUE(filter.vertices().empty());
    filter.formLines();
    EXPECT_EQ(filter.hasElement(), 1);
    ASSERT_EQ(filter.uvs().size(), 6u);
    // The filter's own aspect (128 / 64) is used.
    EXPECT_NEAR(std::fabs(filter.uvs()[0].y - 0.5f), 0.05f, 1e-6f);
    filter.removeLine("a");
    filter.formLines();
    EXPECT_EQ(filter.hasElement(), 0);
    EXPECT_TRUE(filter.vertices().empty());
}

TEST(ElementDrawerParserTest, OnlyTheElementDrawerTypeIsAccepted) {
    struct Case {
        const char* json;
        bool ok;
    };
    const Case cases[] = {
        {R"({"type":"ElementDrawer"})", true},
        {R"({"type":"Snow"})", false},
        {R"({"type":3})", false},
        {R"({})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        VQE::ElementDrawerParser parser;
        parser.setResourceDir("/pkg/drawer/");
        std::unique_ptr<VQE::vqe_protocol_param_st> record(parser.createProtocol());
        cJSON* json = cJSON_Parse(c.json);
        EXPECT_EQ(parser.parseContent(json, record.get()), c.ok);
        cJSON_Delete(json);
        auto* base = dynamic_cast<VQE::vqe_base_filter_st*>(record.get());
        ASSERT_NE(base, nullptr);
        if (c.ok) {
            EXPECT_EQ(base->resourceDir, "/pkg/drawer/");
            EXPECT_EQ(base->filterType, "ElementDrawer");
        }
    }
    VQE::ElementDrawerParser parser;
    EXPECT_FALSE(parser.parseContent(nullptr, nullptr));
}

class ElementDrawerScript : public calv_lua_test::LuaStateTest<> {
protected:
    static void SetUpTestSuite() {
        VQE::registerEffectScriptClasses();
        VQE::ElementDrawerFeature::registerScriptClass();
    }
};

TEST_F(ElementDrawerScript, ScriptsEditTheLinesOfTheFeaturesFilter) {
    VQE::ElementDrawerFeature feature;
    auto* filter = new ElementDrawerFilter();
    feature.attachProtocol(filter);
    VQE::script::pushInstance(L, VQE::script::scriptClassOf<VQE::ElementDrawerFeature>(), &feature, false);
    lua_setglobal(L, "drawer");
    const char* code = R"(
        drawer:addLine("l", 0.02, 0, 0)
        drawer:setLinePoint("l", 0.1, 0.2, 0)
        drawer:setLinePoint("l", 0.9, 0.2, 1)
        drawer:setLinePoint("gone", 0.5, 0.5, 0)
        drawer:removeLine("gone")
        drawer:setColor(1, 0, 0, 0.5)
        drawer:formLines()
        return tostring(Calvorine.castElementDrawerFeature(drawer)):match('^%S+'))";
    EXPECT_EQ(calv_lua_test::run(L, code), "ElementDrawerFeature");
    EXPECT_EQ(filter->lines().size(), 1u);
    EXPECT_EQ(filter->lines().at("l").points.size(), 2u);
    EXPECT_EQ(filter->hasElement(), 1);
    EXPECT_FLOAT_EQ(filter->color().w, 0.5f);
    EXPECT_EQ(calv_lua_test::run(L, "return select(2, pcall(function() drawer:setLinePoint(1, 0, 0, 0) end)) ~= nil"),
              "true");
    EXPECT_EQ(calv_lua_test::run(L, "return select(2, pcall(function() drawer:formLines(1) end)) ~= nil"), "true");
}

TEST(ElementDrawerFeatureTest, OperationsWithoutTheFilterDoNothing) {
    VQE::ElementDrawerFeature feature;
    feature.addLine("a", 0.1f, 0, 0);
    feature.setLinePoint("a", 0.f, 0.f, 1);
    feature.removeLine("a");
    feature.formLines();
    feature.setColor(1, 1, 1, 1);
    EXPECT_EQ(feature.getRenderProtocol(), nullptr);
    EXPECT_STREQ(feature.getType().c_str(), "ElementDrawer");
}

}  // namespace
