#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tools/vpack/PackageWriter.h"
#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::string kData = VPACK_TESTDATA;

TEST(VpackTool, EveryEntryAndSettingReadsBackUnchanged) {
    const std::string out = std::string(CALV_TEST_OUTPUT_DIR) + "/vpack_two_models.pkg";
    std::remove(out.c_str());
    const std::string cmd = std::string(VPACK_PATH) + " --desc " + kData + "/two_models.txt --key hand.kp3d --out " +
                            out + " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    vpack::PackageSpec spec;
    std::string error;
    ASSERT_TRUE(vpack::readDescription(kData + "/two_models.txt", spec, &error)) << error;
    ASSERT_EQ(spec.models.size(), 2u);

    vorpa::package::ModelPackage pkg(vorpa::package::packageKey("hand.kp3d"));
    ASSERT_EQ(pkg.InitFromPath(out), 0);
    std::string version;
    pkg.GetVersion(version);
    EXPECT_EQ(version, "2.0.1 test build");
    const std::map<std::string, std::string> files = {{"det", "det"}, {"kp", "kp"}};
    for (const auto& f : files) {
        std::map<std::string, std::string> entry;
        ASSERT_EQ(pkg.Extract(f.first, entry), 0);
        EXPECT_EQ(entry["config"], readAll(kData + "/" + f.second + ".txt"));
        EXPECT_EQ(entry["weight"], readAll(kData + "/" + f.second + ".bin"));
    }
    std::map<std::string, float> floats;
    std::map<std::string, int> ints;
    pkg.Extract(floats);
    pkg.Extract(ints);
    EXPECT_EQ(floats, (std::map<std::string, float>{{"CropMarginv2", 0.125f}, {"threshold", -1.5f}}));
    EXPECT_EQ(ints, (std::map<std::string, int>{{"CropTypev2", 3}, {"kp_input_w", 96}}));

    // Fresh model keys each time, unless seeded: then byte for byte the same.
    const std::string seeded = out + ".seeded";
    const std::string again = std::string(VPACK_PATH) + " --desc " + kData + "/two_models.txt --key hand.kp3d --seed 9 --out ";
    ASSERT_EQ(std::system((again + seeded + " > /dev/null").c_str()), 0);
    ASSERT_EQ(std::system((again + seeded + "2 > /dev/null").c_str()), 0);
    EXPECT_EQ(readAll(seeded), readAll(seeded + "2"));
    EXPECT_NE(readAll(seeded), readAll(out));
}

TEST(VpackTool, DescriptionErrorsAreReported) {
    const std::string dir = std::string(CALV_TEST_OUTPUT_DIR);
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"model only_name\n", "model <name> <config> <weight>"},
        {"model x missing.txt missing.bin\n", "cannot read missing.txt"},
        {"float f notanumber\n", "float <name> <value>"},
        {"colour blue\n", "unknown directive colour"},
        {"tag v3 extra\n", "unexpected extra"},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/vpack_bad.txt";
        std::ofstream(path) << c.text;
        vpack::PackageSpec spec;
        std::string error;
        EXPECT_FALSE(vpack::readDescription(path, spec, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    vpack::PackageSpec spec;
    vpack::ModelSpec empty;
    empty.name = "e";
    spec.models = {empty};
    std::string out, error;
    EXPECT_FALSE(vpack::writePackageForRow(spec, "hand.detect", out, &error));
    EXPECT_FALSE(vpack::writePackageForRow(spec, "no.such.row", out, &error));
    EXPECT_NE(error.find("no.such.row"), std::string::npos);
}

}  // namespace
