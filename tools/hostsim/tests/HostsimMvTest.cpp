// hostsim --mv: the example music-video template played through the engine
// library with two pictures; each written frame equals the CPU reference of
// the clip active at its time.

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "effect/Features/GlobalFilter/tests/ColourFilterReference.h"
#include "tools/hostsim/MvRun.h"
#include "tools/hostsim/tests/HostsimTestSupport.h"

namespace {

namespace fs = std::filesystem;
using hostsim_test::outDir;

const std::string kTemplate = std::string(CALV_SOURCE_DIR) + "/effect/Features/MusicVideo/tests/data/mv_template";
constexpr int W = 48;
constexpr int H = 32;

// A smooth picture the template's tables move far from itself.
std::vector<unsigned char> picture(int seed) {
    std::vector<unsigned char> rgba(static_cast<size_t>(W) * H * 4);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            unsigned char* p = &rgba[(static_cast<size_t>(y) * W + x) * 4];
            p[0] = static_cast<unsigned char>((x * 5 + seed * 40) % 256);
            p[1] = static_cast<unsigned char>((y * 7 + seed * 20) % 256);
            p[2] = static_cast<unsigned char>((x + y) * 2 % 256);
            p[3] = 255;
        }
    return rgba;
}

std::vector<unsigned char> lut(const std::vector<unsigned char>& in, const char* name) {
    calv_test::ColourFilterParams p;
    const auto t = calv_test::FloatImage::load(kTemplate + "/" + name + "/" + name + "/" + name + ".png");
    return calv_test::renderReference(p, calv_test::FloatImage::fromRgba8(in.data(), W, H), t, t);
}

std::vector<unsigned char> readPng(const std::string& path) {
    int w = 0, h = 0, c = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &c, 4);
    if (!data || w != W || h != H) {
        if (data) stbi_image_free(data);
        return {};
    }
    std::vector<unsigned char> out(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return out;
}

int maxDiff(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

TEST(HostsimMv, WritesTheSeekedFramesOfTheExampleTemplate) {
    const std::string dir = outDir("mv");
    const std::vector<unsigned char> first = picture(1), second = picture(2);
    ASSERT_TRUE(stbi_write_png((dir + "/one.png").c_str(), W, H, 4, first.data(), W * 4));
    ASSERT_TRUE(stbi_write_png((dir + "/two.png").c_str(), W, H, 4, second.data(), W * 4));
    const std::string command = std::string(HOSTSIM_PATH) + " --mv " + kTemplate + "," + dir + "/one.png," + dir +
                                "/two.png --frames 5 --out " + dir + "/frames >" + dir + "/stdout 2>" + dir +
                                "/stderr";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    std::ifstream err(dir + "/stderr");
    const std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    ASSERT_EQ(WEXITSTATUS(status), 0) << text;
    // Seeks at 0, 1, 2, 3 and 4: the first clip until 2, the second from 2 to the end.
    const std::vector<unsigned char> a = lut(lut(first, "lut_a"), "post");
    const std::vector<unsigned char> b = lut(lut(second, "lut_b"), "post");
    ASSERT_GT(maxDiff(a, b), 20);
    const std::vector<unsigned char>* want[] = {&a, &a, &b, &b, &b};
    for (int i = 0; i < 5; ++i) {
        const std::string path = dir + "/frames/mv_00" + std::to_string(i) + ".png";
        const std::vector<unsigned char> got = readPng(path);
        ASSERT_FALSE(got.empty()) << path;
        EXPECT_LE(maxDiff(got, *want[i]), 3) << path;
    }
}

TEST(HostsimMv, BadTemplatesAndFlags) {
    const std::string dir = outDir("mv-bad");
    std::string error;
    hostsim::MvOptions o;
    EXPECT_FALSE(hostsim::parseMvFlag("", o, error));
    EXPECT_FALSE(hostsim::parseMvFlag("tpl,,x.png", o, error));
    ASSERT_TRUE(hostsim::parseMvFlag("tpl,a.png,b.png", o, error));
    EXPECT_EQ(o.folder, "tpl");
    EXPECT_EQ(o.pictures, (std::vector<std::string>{"a.png", "b.png"}));
    const auto run = [&](const std::string& args) {
        const int status = std::system((std::string(HOSTSIM_PATH) + " " + args + " >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("--mv ''"), hostsim::kExitUsage);
    EXPECT_EQ(run("--mv " + dir + "/absent --out " + dir), hostsim::kExitCallFailed);
    EXPECT_EQ(run("--mv " + kTemplate + "," + dir + "/missing.png --out " + dir), hostsim::kExitIo);
}

}  // namespace
