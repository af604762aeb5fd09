// The script itself: what it refuses, with non-zero exits.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace visionmodels {
namespace {

int RunScript(const std::string& args) {
    const std::string cmd = std::string(VISION_MODELS_SCRIPT) + " " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(VisionModelsScriptTest, MissingModelsOrArgumentsExitNonZero) {
    const std::string dir = std::string(CALV_TEST_OUTPUT_DIR) + "/vision-models-script";
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "/empty'").c_str()), 0);
    const std::string tools = std::string("--nnconvert ") + NNCONVERT_PATH + " --vpack " + VPACK_PATH;
    // A folder without the models: a failure, never an empty success.
    EXPECT_EQ(RunScript(tools + " --out " + dir + "/out --models " + dir + "/empty"), 1);
    EXPECT_EQ(RunScript(tools), 2);
    EXPECT_EQ(RunScript(tools + " --out"), 2);
    EXPECT_EQ(RunScript(tools + " --out " + dir + "/out --unknown"), 2);
}

}  // namespace
}  // namespace visionmodels
