#pragma once
// Frames for the colour filter tests.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace calv_test {

inline std::string colourFilterResources() {
    return std::string(CALV_SOURCE_DIR) + "/effect/Features/GlobalFilter/resources/";
}

// A w x h RGBA8 frame (row 0 first): smooth ramps in the top half, seeded
// random colours below, and the bottom quarter premultiplied with partial
// alpha (a few pixels fully transparent).
inline std::vector<unsigned char> makeTestFrame(int w, int h, uint32_t seed = 7) {
    std::vector<unsigned char> f(static_cast<size_t>(w) * h * 4);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &f[(static_cast<size_t>(y) * w + x) * 4];
            if (y < h / 2) {
                p[0] = static_cast<unsigned char>(255 * x / (w - 1));
                p[1] = static_cast<unsigned char>(255 * y / (h / 2 - 1));
                p[2] = static_cast<unsigned char>(255 - 255 * x / (w - 1));
                p[3] = 255;
            } else {
                p[0] = static_cast<unsigned char>(byte(rng));
                p[1] = static_cast<unsigned char>(byte(rng));
                p[2] = static_cast<unsigned char>(byte(rng));
                p[3] = 255;
                if (y >= h * 3 / 4) {
                    const int a = (x % 5 == 0) ? 0 : byte(rng);
                    for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>(p[c] * a / 255);
                    p[3] = static_cast<unsigned char>(a);
                }
            }
        }
    }
    return f;
}

}  // namespace calv_test
