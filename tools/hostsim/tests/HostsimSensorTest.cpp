// hostsim's scripted motion sensors: the script reaches the loaded engine's
// built-in sensor service and its rotation reaches the frames.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/hostsim/HostRun.h"
#include "tools/hostsim/tests/HostsimTestSupport.h"

namespace {

using hostsim_test::outDir;

struct HostsimRun {
    int code = -1;
    std::string err;
};

// A run of the pattern through an initialised engine (frames reach the
// algorithm pass, where the device rotation joins the frame bundle), with the
// engine's info lines on stderr. Frames are not paced, so the run is long
// enough for the sensor's delivery thread to tick even on a loaded machine.
HostsimRun runHostsim(const std::string& dir, const std::string& args) {
    const std::string command = std::string(HOSTSIM_PATH) + " --size 64x48 --frames 200 --no-progress --out " + dir +
                                " --engine-log 4 --prop 'vqe_effect_ai_init={\"strModelDir\": \"" + dir +
                                "\", \"deviceName\": \"hostsim\"}' " + args + " >" + dir + "/stdout 2>" + dir + "/stderr";
    const int status = std::system(command.c_str());
    HostsimRun run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(dir + "/stderr");
    run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return run;
}

// A script of one held attitude: whichever record is due, the frames see it.
TEST(HostsimSensor, TheScriptedRotationReachesTheFrames) {
    const std::string dir = outDir("sensor-script");
    const std::string script = dir + "/held.jsonl";
    {
        std::ofstream out(script);
        for (int i = 0; i <= 100; ++i)
            out << "{\"t\": " << i * 0.05 << ", \"quaternion\": [0.0, 0.0, 0.6, 0.8]}\n";
    }
    const HostsimRun run = runHostsim(dir, "--sensor-script " + script);
    ASSERT_EQ(run.code, hostsim::kExitOk) << run.err;
    EXPECT_NE(run.err.find("built-in rotation sensor enabled (0), available 1"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("first built-in rotation 0.000 0.000 0.600 0.800 (x y z w)"), std::string::npos)
        << run.err;
}

// Without a script the switch alone finds no hardware; a bad script is
// reported and leaves none; a missing one stops the run before it starts.
TEST(HostsimSensor, BadOrMissingScriptsLeaveNoHardware) {
    const std::string dir = outDir("sensor-script-bad");
    const std::string bad = dir + "/bad.jsonl";
    std::ofstream(bad) << "{\"quaternion\": [0, 0, 0, 1]}\n";
    const HostsimRun badRun = runHostsim(dir, "--sensor-script " + bad);
    ASSERT_EQ(badRun.code, hostsim::kExitOk) << badRun.err;
    EXPECT_NE(badRun.err.find("CALV_MOTION_SCRIPT ignored, no motion hardware: " + bad + ": line 1"),
              std::string::npos)
        << badRun.err;
    EXPECT_NE(badRun.err.find("built-in rotation sensor enabled (0), available 0"), std::string::npos) << badRun.err;
    EXPECT_EQ(badRun.err.find("first built-in rotation"), std::string::npos) << badRun.err;

    EXPECT_EQ(runHostsim(dir, "--sensor-script " + dir + "/missing.jsonl").code, hostsim::kExitIo);
}

// The example script shipped beside the program is a valid one.
TEST(HostsimSensor, TheExampleScriptPlays) {
    const std::string dir = outDir("sensor-script-example");
    const HostsimRun run =
        runHostsim(dir, "--sensor-script " + std::string(CALV_SOURCE_DIR) + "/tools/hostsim/slow_rotation.jsonl");
    ASSERT_EQ(run.code, hostsim::kExitOk) << run.err;
    EXPECT_NE(run.err.find("first built-in rotation 0.000 0.000 "), std::string::npos) << run.err;
}

}  // namespace
