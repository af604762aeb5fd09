#include "effect/effect_framework/res/tests/AssetTestSupport.h"

#include <filesystem>
#include <fstream>

#include "platform/gl/testing/ImageCompare.h"

namespace assettest {

std::string scratchDir(const std::string& name) { return platform::testing::scratchDir("res", name); }

std::vector<unsigned char> writePatternPng(const std::string& path, int w, int h, int seed) {
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<unsigned char>(x * 37 + seed * 11);
            p[1] = static_cast<unsigned char>(y * 53 + seed * 7);
            p[2] = static_cast<unsigned char>((x ^ y) * 19 + seed);
            p[3] = 255;
        }
    }
    platform::testing::writePng(path, pixels.data(), w, h);
    return pixels;
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace assettest
