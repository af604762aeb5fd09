// The head mask example through the whole host path on live detection: the
// demo's model folder finds the face and segments the head, the package's
// grab feature asks for the mask record, and the package's own hook reads it
// back and says so.  Needs the model folder and photo scripts/demo makes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/hostsim/HostRun.h"
#include "tools/hostsim/tests/HostsimTestSupport.h"

namespace {

std::string cacheDir() {
    if (const char* c = std::getenv("CALV_CACHE_DIR")) return c;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.cache/calvorine";
}

bool exists(const std::string& path) {
    struct stat s;
    return ::stat(path.c_str(), &s) == 0;
}

class GlHostsimHeadMask : public hostsim_test::GlHostRunTest {};

TEST_F(GlHostsimHeadMask, TheScriptsHookReadsTheLiveHeadMask) {
    const std::string models = cacheDir() + "/model-folder";
    const std::string photo = cacheDir() + "/photos/astronaut.png";
    if (!exists(models + "/headsegmodel") || !exists(photo))
        GTEST_SKIP() << "no demo photo or model folder (run scripts/demo once)";
    const std::string dir = hostsim_test::outDir("head_mask");
    const std::string package = std::string(CALV_SOURCE_DIR) + "/effect/Features/GeneralEffect/resources/head_mask";
    const std::string command = std::string(HOSTSIM_PATH) + " --in " + photo + " --frames 6 --out " + dir +
                                " --no-progress --engine-log 4 --prop 'vqe_effect_ai_init={\"strModelDir\": \"" +
                                models + "\", \"deviceName\": \"hostsim\"}' --prop 'vqe_effect_ai_set_effect={\"strPath\": \"" +
                                package + "\"}' >" + dir + "/hostsim.log 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == hostsim::kExitOk) << "see " << dir << "/hostsim.log";

    std::ifstream file(dir + "/hostsim.log");
    std::stringstream text;
    text << file.rdbuf();
    const std::string log = text.str();
    const std::string found = "head_mask: head found, mask box ";
    const size_t at = log.find(found);
    ASSERT_NE(at, std::string::npos) << "see " << dir << "/hostsim.log";
    EXPECT_EQ(log.find(found, at + 1), std::string::npos) << "the head stays";
    EXPECT_EQ(log.find("head_mask: head gone"), std::string::npos);
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + at + found.size(), "%f %f %f %f of %dx%d", &x0, &y0, &x1, &y1, &w, &h), 6);
    // The head record's mask is 128 x 128; the head fills a good part of it.
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
    EXPECT_GT(x1 - x0, 0.25f);
    EXPECT_GT(y1 - y0, 0.25f);
}

}  // namespace
