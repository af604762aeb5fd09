// hostsim --scene-engine: an instance's whole life through the library's
// scene-engine C interface, in both modes (each run is its own process, as
// the mode latches per process).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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

INSTANTIATE_TEST_SUITE_P(Modes, GlHostsimSceneEngine, ::testing::Values("direct", "message"));

TEST(HostsimSceneEngine, UnknownModeIsAUsageError) {
    const std::string dir = hostsim_test::outDir("scene_engine_usage");
    EXPECT_EQ(runHostsim("--scene-engine sideways --out " + dir, "/dev/null"), hostsim::kExitUsage);
}

}  // namespace
