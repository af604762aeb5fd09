#include "effect/Features/BodyDistortion/tests/BodySkeletonFixture.h"

#include <algorithm>
#include <cmath>

namespace body_test {

namespace {

// Distance from p to the segment a-b.
float segmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float vx = bx - ax, vy = by - ay;
    const float len2 = vx * vx + vy * vy;
    float t = len2 > 0 ? ((px - ax) * vx + (py - ay) * vy) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float dx = px - (ax + t * vx), dy = py - (ay + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

std::vector<unsigned char> stickFigureImage(int width, int height) {
    static const int kLimbs[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {1, 5}, {5, 6}, {6, 7}, {2, 8},
                                    {5, 11}, {8, 11}, {8, 9}, {9, 10}, {11, 12}, {12, 13}};
    const auto& p = stickFigurePoints();
    const float sx = static_cast<float>(width) / kFrameWidth;
    const float sy = static_cast<float>(height) / kFrameHeight;
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* px = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            // A smooth background gradient with grid lines every 40 pixels.
            unsigned char r = static_cast<unsigned char>(40 + 150 * x / std::max(width - 1, 1));
            unsigned char g = static_cast<unsigned char>(40 + 150 * y / std::max(height - 1, 1));
            unsigned char b = 90;
            if (x % 40 < 3 || y % 40 < 3) r = g = b = 230;
            const float fx = x / sx, fy = y / sy;
            float d = 1e9f;
            for (const auto& limb : kLimbs) {
                d = std::min(d, segmentDistance(fx, fy, p[limb[0]][0], p[limb[0]][1], p[limb[1]][0], p[limb[1]][1]));
            }
            const float head = std::hypot(fx - p[0][0], fy - p[0][1]);
            if (d < 12.0f || head < 45.0f) {
                r = 20;
                g = 20;
                b = 200;
            }
            px[0] = r;
            px[1] = g;
            px[2] = b;
            px[3] = 255;
        }
    }
    return rgba;
}

std::vector<unsigned char> softened(std::vector<unsigned char> img, int width, int height, int r) {
    std::vector<unsigned char> tmp(img.size());
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int k = -r; k <= r; ++k) {
                        const int xx = pass == 0 ? std::clamp(x + k, 0, width - 1) : x;
                        const int yy = pass == 1 ? std::clamp(y + k, 0, height - 1) : y;
                        sum += img[(static_cast<size_t>(yy) * width + xx) * 4 + c];
                    }
                    tmp[(static_cast<size_t>(y) * width + x) * 4 + c] = static_cast<unsigned char>((sum + r) / (2 * r + 1));
                }
            }
        }
        img.swap(tmp);
    }
    return img;
}

}  // namespace body_test
