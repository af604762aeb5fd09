#include "platform/gl/testing/ImageCompare.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <stb_image_write.h>

namespace platform::testing {

std::string testOutputDir() {
    std::string dir = CALV_TEST_OUTPUT_DIR;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

std::string scratchDir(const std::string& area, const std::string& name) {
    std::string owner = "no_test";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
        owner = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : owner)
            if (c == '/') c = '_';
    }
    const std::filesystem::path dir = std::filesystem::path(testOutputDir()) / area / owner / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

bool writePng(const std::string& path, const unsigned char* rgba, int width, int height, bool flipY) {
    stbi_flip_vertically_on_write(flipY ? 1 : 0);
    int ok = stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4);
    stbi_flip_vertically_on_write(0);
    return ok != 0;
}

CompareResult compareRgba(const std::vector<unsigned char>& actual,
                          const std::vector<unsigned char>& expected, int width, int height,
                          int tolerance, const std::string& name) {
    CompareResult r;
    const size_t n = static_cast<size_t>(width) * height * 4;
    if (actual.size() < n || expected.size() < n) {
        r.match = false;
        r.mismatched = -1;
        return r;
    }
    std::vector<unsigned char> diff(n, 0);
    for (size_t p = 0; p < n; p += 4) {
        int worst = 0;
        for (int c = 0; c < 4; ++c) {
            int d = std::abs(int(actual[p + c]) - int(expected[p + c]));
            if (d > worst) worst = d;
        }
        if (worst > r.maxDiff) r.maxDiff = worst;
        if (worst > tolerance) {
            ++r.mismatched;
            diff[p] = 255;
        }
        diff[p + 3] = 255;
    }
    r.match = r.mismatched == 0;
    if (!r.match) {
        std::string dir = testOutputDir();
        r.actualPath = dir + "/" + name + ".actual.png";
        r.diffPath = dir + "/" + name + ".diff.png";
        writePng(r.actualPath, actual.data(), width, height);
        writePng(r.diffPath, diff.data(), width, height);
    }
    return r;
}

}  // namespace platform::testing
