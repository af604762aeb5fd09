// The AR scan through the whole host path: arscanmodel's model pair in the
// model folder, its front-camera picture as the camera, and the sticker_arscan
// package as the effect.  The AR-scan task finds and tracks the target
// "poster" and the 2D sticker V3 stretches its four-quadrant cover over the
// target's corners, which arscanmodel states in arscan_scene.json.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <stb_image.h>

#include "tools/hostsim/HostRun.h"
#include "tools/hostsim/tests/HostsimTestSupport.h"

using namespace hostsim;

namespace {

struct Point {
    float x = 0.f, y = 0.f;
};

// The four corners of arscan_scene.json, in the order written.
bool readCorners(const std::string& path, std::array<Point, 4>& corners) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    size_t at = s.find("\"corners\"");
    if (at == std::string::npos) return false;
    for (Point& p : corners) {
        at = s.find('[', at + 1);
        if (at == std::string::npos) return false;
        if (s.compare(at, 2, "[[") == 0) ++at;
        if (std::sscanf(s.c_str() + at, "[%f, %f]", &p.x, &p.y) != 2) return false;
    }
    return true;
}

// The point at (u, v) of the quad, bilinear in its corners (top-left,
// top-right, bottom-left, bottom-right); u and v outside 0..1 lie outside it.
Point at(const std::array<Point, 4>& q, float u, float v) {
    const auto mix = [](const Point& a, const Point& b, float t) {
        return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    };
    return mix(mix(q[0], q[1], u), mix(q[2], q[3], u), v);
}

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    std::array<int, 3> pixel(const Point& p) const {
        const int x = std::clamp(int(p.x + 0.5f), 0, width - 1), y = std::clamp(int(p.y + 0.5f), 0, height - 1);
        const unsigned char* c = &rgb[(size_t(y) * width + x) * 3];
        return {c[0], c[1], c[2]};
    }
};

bool readPicture(const std::string& path, Picture& out) {
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &out.width, &out.height, &channels, 3);
    if (!data) return false;
    out.rgb.assign(data, data + size_t(out.width) * out.height * 3);
    stbi_image_free(data);
    return true;
}

// The cover's quadrant colours (stickergen's palette entries 0..3): red top
// left, green top right, blue bottom left, yellow bottom right.
const int kQuadrant[4][3] = {{230, 30, 30}, {30, 200, 40}, {40, 60, 220}, {240, 220, 30}};

// Which quadrant colour the pixel shows (within the round trip through the
// host's I420), or -1: the scene itself is grey.
int quadrantOf(const std::array<int, 3>& c) {
    for (int q = 0; q < 4; ++q) {
        bool near = true;
        for (int k = 0; k < 3; ++k) near = near && std::abs(c[k] - kQuadrant[q][k]) <= 40;
        if (near) return q;
    }
    return -1;
}

// The program itself runs, as a user runs it: it loads the engine's shared
// library, whose vision modules (the AR scan's among them) register when it
// loads.
int runHostsim(const std::string& args, const std::string& log) {
    const int status = std::system((std::string(HOSTSIM_PATH) + " " + args + " >" + log + " 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class GlHostsimArScan : public hostsim_test::GlHostRunTest {};

TEST_F(GlHostsimArScan, TheStickerCoversTheTrackedTargetsCorners) {
    const std::string dir = hostsim_test::outDir("ar_scan");
    const std::string models = dir + "/models";
    const int status = std::system((std::string(ARSCANMODEL_PATH) + " " + models + " >/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::array<Point, 4> corners;
    ASSERT_TRUE(readCorners(models + "/arscan_scene.json", corners));

    const std::string package = std::string(CALV_SOURCE_DIR) + "/effect/Features/2DStickerV3/resources/sticker_arscan";
    const std::string args = "--in " + models + "/arscan_scene.png --frames 12 --out " + dir +
                             " --no-progress --engine-log 4 --prop 'vqe_effect_ai_init={\"strModelDir\": \"" + models +
                             "\", \"deviceName\": \"hostsim\"}' --prop 'vqe_effect_ai_set_effect={\"strPath\": \"" +
                             package + "\"}'";
    ASSERT_EQ(runHostsim(args, dir + "/hostsim.log"), kExitOk) << "see " << dir << "/hostsim.log";

    Picture scene, out;
    ASSERT_TRUE(readPicture(models + "/arscan_scene.png", scene));
    ASSERT_TRUE(readPicture(dir + "/output.png", out));
    ASSERT_EQ(out.width, scene.width);
    ASSERT_EQ(out.height, scene.height);

    // Each quadrant's middle shows its colour: the cover is stretched over
    // the target with its top-left on the target's own top-left corner.
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        const Point p = at(corners, q % 2 ? 0.75f : 0.25f, q / 2 ? 0.75f : 0.25f);
        EXPECT_EQ(quadrantOf(scene.pixel(p)), -1);
        EXPECT_EQ(quadrantOf(out.pixel(p)), q);
    }
    // Its edges lie on the target's outline: 6 pixels inside each corner the
    // cover shows, 6 pixels outside the scene is left as it was.
    const float du = 6.f / std::abs(corners[1].x - corners[0].x), dv = 6.f / std::abs(corners[2].y - corners[0].y);
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        const float u = q % 2 ? 1.f : 0.f, v = q / 2 ? 1.f : 0.f;
        const float su = q % 2 ? -1.f : 1.f, sv = q / 2 ? -1.f : 1.f;
        EXPECT_EQ(quadrantOf(out.pixel(at(corners, u + su * du, v + sv * dv))), q);
        const Point outside = at(corners, u - su * du, v - sv * dv);
        const auto before = scene.pixel(outside), after = out.pixel(outside);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(after[k], before[k], 12);
    }

    // The package's script hears the scan: the poster found once, at its
    // top-left corner (a fraction of the frame), and never lost on the still
    // picture.
    std::ifstream logFile(dir + "/hostsim.log");
    std::stringstream logText;
    logText << logFile.rdbuf();
    const std::string log = logText.str();
    const std::string found = "sticker_arscan: found poster at (";
    const size_t at = log.find(found);
    ASSERT_NE(at, std::string::npos) << "see " << dir << "/hostsim.log";
    EXPECT_EQ(log.find(found, at + 1), std::string::npos) << "reported once";
    EXPECT_EQ(log.find("sticker_arscan: lost"), std::string::npos);
    Point first;
    ASSERT_EQ(std::sscanf(log.c_str() + at + found.size(), "%f, %f)", &first.x, &first.y), 2);
    EXPECT_NEAR(first.x * scene.width, corners[0].x, 3.f);
    EXPECT_NEAR(first.y * scene.height, corners[0].y, 3.f);
}

}  // namespace
