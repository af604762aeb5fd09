#pragma once
// Shared pieces of the hostsim tests: the fixture clip, a fresh output folder
// per test, whole clips read back, property flags and quiet runs over the
// fixture.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gl/GLContext.h"
#include "tools/hostsim/FrameIO.h"
#include "tools/hostsim/HostRun.h"
#include "tools/hostsim/PropertyScript.h"

namespace hostsim_test {

// Three 64x48 frames.
inline const std::string kFixture = std::string(CALV_SOURCE_DIR) + "/tools/hostsim/tests/data/gradient_64x48.y4m";

// An empty folder of the test output named `name`.
inline std::string outDir(const std::string& name) {
    const std::string dir = std::string(CALV_TEST_OUTPUT_DIR) + "/hostsim/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Every frame of a Y4M file; a file that does not read through fails the test.
inline std::vector<hostsim::I420Frame> readAll(const std::string& path) {
    std::string error;
    auto source = hostsim::openY4m(path, error);
    EXPECT_TRUE(source) << error;
    std::vector<hostsim::I420Frame> frames;
    hostsim::I420Frame f;
    while (source && source->next(f)) frames.push_back(f);
    if (source) {
        EXPECT_EQ(source->error(), "");
    }
    return frames;
}

// A property command as --prop takes it ("key=json").
inline hostsim::PropertyCommand property(const std::string& flag) {
    hostsim::PropertyCommand c;
    std::string error;
    EXPECT_TRUE(hostsim::parsePropertyFlag(flag, c, error)) << error;
    return c;
}

// A run over the fixture into outDir(name), without progress or host log on
// the console.
inline hostsim::Options quietRun(const std::string& name) {
    hostsim::Options o;
    o.input = kFixture;
    o.outDir = outDir(name);
    o.progress = false;
    o.echoHostLog = false;
    return o;
}

// Runs that draw: skipped on a machine without an EGL display; the context a
// run leaves current on the test's thread is let go afterwards.
class GlHostRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::glAvailable()) GTEST_SKIP() << "no EGL display on this machine";
    }
    void TearDown() override { platform::GLContext::setCurrent(nullptr); }
};

}  // namespace hostsim_test
