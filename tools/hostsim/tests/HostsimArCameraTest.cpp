// hostsim's scripted AR camera of the host.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/hostsim/HostRun.h"
#include "tools/hostsim/tests/HostsimTestSupport.h"

using hostsim_test::kFixture;
using hostsim_test::outDir;

TEST(HostsimArCamera, ScriptIsRegisteredOrTheRunStopsWithItsExitCode) {
    const std::string dir = outDir("ar_camera");
    const std::string good = dir + "/camera.json";
    const std::string bad = dir + "/bad.json";
    std::ofstream(good) << R"({"states": [2], "poses": [{"translation": [0, 0, 1]}],
        "configuration": {"kind": 1, "planeDetection": true}})";
    std::ofstream(bad) << "[2]";
    auto run = [&](const std::string& args) {
        const std::string command = std::string(HOSTSIM_PATH) + " --in " + kFixture + " --out " + dir + " " + args +
                                    " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("--ar-camera " + good), hostsim::kExitOk);
    EXPECT_EQ(run("--ar-camera " + bad), hostsim::kExitUsage);
    EXPECT_EQ(run("--ar-camera " + dir + "/missing.json"), hostsim::kExitIo);
}
