// The snow simulation on edge images it is given (no GL): spawning by mass
// and carry, the flake cap, lifetime and melting, drifting and falling per
// orientation, landing on strong edges, piling up and falling again.

#include <gtest/gtest.h>
#include <cjson/cJSON.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Snow/SnowFilter.h"
#include "effect/Features/Snow/SnowParser.h"

namespace {

std::unique_ptr<VQE::vqe_filter_snow_st> parse(const char* json) {
    VQE::SnowParser parser;
    parser.setResourceDir("/pkg/");
    auto record = std::make_unique<VQE::vqe_filter_snow_st>();
    cJSON* content = json ? cJSON_Parse(json) : nullptr;
    const bool ok = parser.parseContent(content, record.get());
    cJSON_Delete(content);
    return ok ? std::move(record) : nullptr;
}

TEST(SnowParser, ReadsTheRecordWithItsDefaults) {
    auto r = parse(R"({"snowImage": "flake.png", "velocityY": 300, "mass": 2, "melt": 3, "fallType": 1})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->snowImage, "/pkg/flake.png");
    EXPECT_FLOAT_EQ(r->velocityX, 400.f);
    EXPECT_FLOAT_EQ(r->velocityRX, 200.f);
    EXPECT_FLOAT_EQ(r->velocityY, 300.f);
    EXPECT_FLOAT_EQ(r->velocityRY, 0.f);
    EXPECT_FLOAT_EQ(r->mass, 2.f);
    EXPECT_FLOAT_EQ(r->melt, 3.f);
    EXPECT_EQ(r->fallType, 1);
    EXPECT_FALSE(parse(R"({"mass": 2})")) << "no flake image";
    EXPECT_FALSE(parse(R"({"snowImage": "../../flake.png"})")) << "an image outside the package";
    EXPECT_FALSE(parse(nullptr));
}

class SnowSimulationTest : public ::testing::Test {
protected:
    void configure(const char* json, int w = 720, int h = 1280) {
        filter.setParam(parse(json).release());
        filter.flakes().clear();
        filter.setUpSimulation(w, h);
        filter.seed(12345);
    }
    // A P x Q edge image whose red and green bytes are all `value`.
    void uniformEdges(uint8_t red, uint8_t green = 128) {
        std::vector<uint8_t> e(static_cast<size_t>(filter.edgeWidth()) * filter.edgeHeight() * 4, 0);
        for (size_t i = 0; i < e.size(); i += 4) e[i] = red, e[i + 1] = green, e[i + 3] = 255;
        filter.setEdgeImage(e);
    }
    VQE::SnowFilter filter;
};

TEST_F(SnowSimulationTest, SpawnsByMassAlongTheSpawningEdgeAndCarriesTheFraction) {
    configure(R"({"snowImage": "f.png", "mass": 4, "melt": 100})");
    // 4 flakes per 100 pixels of a 720 wide edge: 28.8 per second.
    filter.step(1.f, 0);
    EXPECT_EQ(filter.flakes().size(), 28u);
    EXPECT_NEAR(filter.carry(), 0.8f, 1e-4);
    filter.step(1.f, 0);
    EXPECT_EQ(filter.flakes().size(), 57u);
    EXPECT_NEAR(filter.carry(), 0.6f, 1e-4);
    for (int i = 0; i < 10; ++i) filter.step(0.01f, 0);  // 0.6 + 10 x 0.288 = 3.48
    EXPECT_EQ(filter.flakes().size(), 60u);
    EXPECT_EQ(filter.positions().size(), 6 * filter.flakes().size());
    // Orientation 1 spawns along the 1280 high edge.
    configure(R"({"snowImage": "f.png", "mass": 4, "melt": 100})");
    filter.step(1.f, 1);
    EXPECT_EQ(filter.flakes().size(), 51u);
}

TEST_F(SnowSimulationTest, SpawningStopsAtEighteenHundredFlakes) {
    configure(R"({"snowImage": "f.png", "mass": 1000, "melt": 100})");
    filter.step(1.f, 0);
    EXPECT_EQ(filter.flakes().size(), 1800u);
    filter.step(1.f, 0);
    EXPECT_EQ(filter.flakes().size(), 1800u);
    filter.flakes().pop_front();
    filter.step(0.001f, 0);
    EXPECT_EQ(filter.flakes().size(), 1800u) << "room for one is filled again";
}

TEST_F(SnowSimulationTest, AFlakeLivesMeltSecondsAndFadesInItsLast) {
    configure(R"({"snowImage": "f.png", "mass": 0, "melt": 5})");
    filter.flakes().push_back(filter.createSnowFlake(0));
    EXPECT_FLOAT_EQ(filter.flakes().front().life, 5.f);
    const struct {
        float dt, melt;
        size_t count;
    } steps[] = {{3.f, 0.f, 1}, {1.f, 0.f, 1}, {0.5f, 0.5f, 1}, {0.25f, 0.75f, 1}, {0.25f, 0.f, 0}};
    for (const auto& s : steps) {
        filter.step(s.dt, 0);
        ASSERT_EQ(filter.flakes().size(), s.count);
        if (s.count) {
            for (const VRC::Vec3& p : filter.positions()) EXPECT_NEAR(p.z, s.melt, 1e-5);
        }
    }
}

TEST_F(SnowSimulationTest, FlakesEnterFromTheEdgeTheyFallFromWithSidewaysSpeed) {
    configure(R"({"snowImage": "f.png", "velocityX": 400, "velocityRX": 0, "melt": 100})");
    const struct {
        int o;
        bool xOutside;  // starts outside along x (else along y)
        float below;    // which side: -1 before 0, +1 after 1
    } cases[] = {{0, false, -1}, {1, true, -1}, {2, false, 1}, {3, true, 1}};
    for (const auto& c : cases) {
        const VQE::SnowFlake_st f = filter.createSnowFlake(c.o);
        EXPECT_GT(f.scale, 0.3f);
        EXPECT_LT(f.scale, 1.3f);
        EXPECT_FLOAT_EQ(f.width, 30.f * f.scale / 720.f);
        EXPECT_FLOAT_EQ(f.height, 20.f * f.scale / 1280.f);
        const float along = c.xOutside ? f.x : f.y;
        const float across = c.xOutside ? f.y : f.x;
        if (c.below < 0)
            EXPECT_LT(along, 0.f) << c.o;
        else
            EXPECT_GT(along, 1.f) << c.o;
        EXPECT_GE(across, 0.f);
        EXPECT_LE(across, 1.f);
        // The sideways speed goes across the fall, over that side's size.
        EXPECT_FLOAT_EQ(c.xOutside ? f.vy : f.vx, c.xOutside ? 400.f / 1280.f : 400.f / 720.f) << c.o;
        EXPECT_EQ(c.xOutside ? f.vx : f.vy, 0.f) << c.o;
    }
    // Orientation 1 from the left edge: x starts before 0 and falls towards +x.
    configure(R"({"snowImage": "f.png", "velocityY": 720, "mass": 0, "melt": 100})");
    filter.flakes().push_back(filter.createSnowFlake(1));
    const float x0 = filter.flakes().front().x;
    for (int i = 0; i < 10; ++i) filter.step(0.1f, 1);
    EXPECT_GT(filter.flakes().front().x, x0 + 0.1f);
    EXPECT_GT(filter.flakes().front().vx, 0.f);
}

TEST_F(SnowSimulationTest, WithoutATerminalSpeedFlakesOnlyDrift) {
    configure(R"({"snowImage": "f.png", "velocityX": 72, "velocityRX": 0, "mass": 0, "melt": 100})");
    filter.flakes().push_back(filter.createSnowFlake(0));
    VQE::SnowFlake_st& f = filter.flakes().front();
    f.x = 0.5f;
    const float y = f.y;
    for (int i = 0; i < 5; ++i) filter.step(0.1f, 0);
    EXPECT_FLOAT_EQ(f.y, y);
    EXPECT_EQ(f.vy, 0.f);
    EXPECT_NEAR(f.x, 0.5f + 0.5f * 72.f / 720.f, 1e-5);
    // Past the right border it wraps to the left.
    f.x = 0.999f;
    filter.step(0.1f, 0);
    EXPECT_LT(f.x, 0.f);
}

TEST_F(SnowSimulationTest, FallingFlakesLandOnStrongEdgesPileUpAndFallAgain) {
    configure(R"({"snowImage": "f.png", "velocityY": 1280, "mass": 0, "melt": 100})", 80, 80);
    uniformEdges(128);
    // A strong edge across row 10 of the 20 x 20 map: +r for o = 0.
    std::vector<uint8_t> edges = filter.edgeImage();
    for (int x = 0; x < 20; ++x) edges[(10 * 20 + x) * 4] = 255;
    filter.setEdgeImage(edges);
    for (int i = 0; i < 3; ++i) filter.flakes().push_back(filter.createSnowFlake(0));
    int k = 0;
    for (VQE::SnowFlake_st& f : filter.flakes()) f.x = 0.3f + 0.2f * k++, f.vx = 0.f;
    long before = 0;
    for (size_t i = 0; i < filter.edgeImage().size(); i += 4) before += filter.edgeImage()[i];
    for (int i = 0; i < 200; ++i) filter.step(0.02f, 0);
    for (const VQE::SnowFlake_st& f : filter.flakes()) {
        // The centre cell, or the cell before it when the flake's lower cell reaches the edge.
        const int cy = static_cast<int>((f.y + f.height / 2) * 20);
        EXPECT_TRUE(cy == 10 || cy == 9) << "stopped on the edge, at cell row " << cy;
        EXPECT_EQ(f.vy, 0.f);
    }
    // Landed flakes deposit on the map around the cell behind them.
    long after = 0;
    for (size_t i = 0; i < filter.edgeImage().size(); i += 4) after += filter.edgeImage()[i];
    EXPECT_GT(after, before);
    // Flakes dropped one after another in one column pile up: each lands on
    // the deposits of those before it, so the pile grows against the fall.
    std::vector<int> rows;
    for (int n = 0; n < 12; ++n) {
        filter.flakes().push_back(filter.createSnowFlake(0));
        VQE::SnowFlake_st& f = filter.flakes().back();
        f.x = 0.5f - f.width / 2;
        f.vx = 0.f;
        for (int i = 0; i < 200; ++i) filter.step(0.02f, 0);
        ASSERT_EQ(f.vy, 0.f);
        rows.push_back(static_cast<int>((f.y + f.height / 2) * 20));
    }
    EXPECT_LT(rows.back(), rows.front()) << "the pile grew";

    // The edge disappears: the settled flakes fall again from rest.
    uniformEdges(128);
    filter.step(0.02f, 0);
    for (const VQE::SnowFlake_st& f : filter.flakes()) {
        EXPECT_GT(f.vy, 0.f);
        EXPECT_LE(f.vy, 4.f * 0.02f + 1e-6f);
    }
}

TEST_F(SnowSimulationTest, EdgeValuesAndDepositsFollowTheOrientation) {
    configure(R"({"snowImage": "f.png"})", 40, 40);
    uniformEdges(200, 60);
    const struct {
        int o, value;
    } cases[] = {{0, 435}, {1, -405}, {2, -435}, {3, 405}};
    for (const auto& c : cases) {
        EXPECT_EQ(filter.getEdgeValue(3, 3, c.o), c.value) << c.o;
        EXPECT_EQ(filter.getEdgeValue(-5, 99, c.o), c.value) << "clamped into the map";
    }
    filter.setEdgeValue(2, 2, 0, 100);
    EXPECT_EQ(filter.edgeImage()[(2 * 10 + 2) * 4], 255) << "clamped at 255";
    filter.setEdgeValue(2, 2, 3, 100);
    EXPECT_EQ(filter.edgeImage()[(2 * 10 + 2) * 4 + 1], 0) << "o = 3 subtracts from green, clamped at 0";
    // A small flake deposits on the plus, a large one on 13 cells.
    uniformEdges(100);
    filter.additionEdge(5, 5, 0.5f, 0);
    int touched = 0;
    for (size_t i = 0; i < filter.edgeImage().size(); i += 4) touched += filter.edgeImage()[i] != 100;
    EXPECT_EQ(touched, 5);
    EXPECT_EQ(filter.edgeImage()[(5 * 10 + 5) * 4], 100 + int(0.5f * 102 / 6));
    uniformEdges(100);
    filter.additionEdge(5, 5, 1.25f, 0);
    touched = 0;
    for (size_t i = 0; i < filter.edgeImage().size(); i += 4) touched += filter.edgeImage()[i] != 100;
    EXPECT_EQ(touched, 13);
}

}  // namespace
