// hostsim --scene-engine: an instance's whole life through the library's
// scene-engine C interface, in both modes (each run is its own process, as
// the mode latches per process).
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/hostsim/HostRun.h"
#include "tools/hostsim/tests/HostsimTestSupport.h"

namespace {

int runHostsim(const std::string& args, const std::string& log) {
    const int status = std::system((std::string(HOSTSIM_PATH) + " " + args + " >" + log + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class GlHostsimSceneEngine : public ::testing::TestWithParam<const char*> {};

TEST_P(GlHostsimSceneEngine, DrivesAnInstanceFromCreateToDestroy) {
    const std::string mode = GetParam();
    const std::string dir = hostsim_test::outDir("scene_engine_" + mode);
    ASSERT_EQ(runHostsim("--scene-engine " + mode + " --frames 2 --out " + dir, dir + "/log"), hostsim::kExitOk);
    const std::string log = readAll(dir + "/log");
    EXPECT_NE(log.find("scene engine 10.57.0, " + mode + " mode"), std::string::npos) << log;
    EXPECT_NE(log.find("lustrinef_effect_init: 0"), std::string::npos) << log;
    EXPECT_NE(log.find("frame 1: lustrinef_effect_process_texture"), std::string::npos) << log;
    EXPECT_NE(log.find("after destroy: lustrinef_effect_set_width_height -5"), std::string::npos) << log;
    EXPECT_TRUE(std::ifstream(dir + "/scene_001.png").good());
}

// The engine renders on hostsim's own context: with no scene loaded every
// written frame is the input picture, pixel for pixel.
TEST_P(GlHostsimSceneEngine, WrittenFramesCarryTheInputPicture) {
    const std::string mode = GetParam();
    const std::string dir = hostsim_test::outDir("scene_engine_pixels_" + mode);
    const int w = 24, h = 16;
    std::vector<unsigned char> picture(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &picture[(size_t(y) * w + x) * 4];
            p[0] = static_cast<unsigned char>(x * 10), p[1] = static_cast<unsigned char>(y * 15);
            p[2] = static_cast<unsigned char>(200 - x * 3), p[3] = 255;
        }
    }
    ASSERT_TRUE(stbi_write_png((dir + "/in.png").c_str(), w, h, 4, picture.data(), w * 4));
    ASSERT_EQ(runHostsim("--scene-engine " + mode + " --frames 2 --in " + dir + "/in.png --out " + dir, dir + "/log"),
              hostsim::kExitOk);
    for (const char* frame : {"/scene_000.png", "/scene_001.png"}) {
        int fw = 0, fh = 0, channels = 0;
        unsigned char* data = stbi_load((dir + frame).c_str(), &fw, &fh, &channels, 4);
        ASSERT_NE(data, nullptr) << frame;
        const std::vector<unsigned char> written(data, data + size_t(fw) * fh * 4);
        stbi_image_free(data);
        ASSERT_EQ(fw, w);
        ASSERT_EQ(fh, h);
        EXPECT_EQ(written, picture) << frame << "\n" << readAll(dir + "/log");
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, GlHostsimSceneEngine, ::testing::Values("direct", "message"));

TEST(HostsimSceneEngine, UnknownModeIsAUsageError) {
    const std::string dir = hostsim_test::outDir("scene_engine_usage");
    EXPECT_EQ(runHostsim("--scene-engine sideways --out " + dir, "/dev/null"), hostsim::kExitUsage);
}

}  // namespace
