#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "inference/core/tests/KernelForms.h"
#include "vision/imgproc/Nv12Convert.h"

namespace {

using brevalto::testing::KernelFormTest;

int Clamp(int v) { return std::min(255, std::max(0, v)); }

// The conversion written out plainly, pixel by pixel.
std::vector<unsigned char> Reference(const std::vector<unsigned char>& y, int y_stride,
                                     const std::vector<unsigned char>& uv, int uv_stride, int w, int h, bool rgba) {
    std::vector<unsigned char> out(static_cast<size_t>(w) * h * 4);
    for (int i = 0; i < h; ++i)
        for (int x = 0; x < w; ++x) {
            const int Y = y[i * y_stride + x];
            const int U = uv[(i / 2) * uv_stride + (x / 2) * 2], V = uv[(i / 2) * uv_stride + (x / 2) * 2 + 1];
            const long long y1 = (static_cast<long long>(Y) * 4194240) >> 16;
            const int B = Clamp(static_cast<int>((y1 + 111 * U - 14176) >> 6));
            const int G = Clamp(static_cast<int>((y1 - 22 * U - 45 * V + 8608) >> 6));
            const int R = Clamp(static_cast<int>((y1 + 88 * V - 11232) >> 6));
            unsigned char* p = &out[(static_cast<size_t>(i) * w + x) * 4];
            p[0] = static_cast<unsigned char>(rgba ? R : B);
            p[1] = static_cast<unsigned char>(G);
            p[2] = static_cast<unsigned char>(rgba ? B : R);
            p[3] = 255;
        }
    return out;
}

class Nv12ConvertTest : public KernelFormTest {};

TEST_P(Nv12ConvertTest, KnownColours) {
    const struct {
        int Y, U, V, R, G, B;
    } cases[] = {
        {0, 128, 128, 0, 0, 0},     {128, 128, 128, 128, 128, 128}, {255, 128, 128, 255, 255, 255},
        {81, 90, 240, 235, 15, 15}, {100, 50, 200, 199, 76, 0},
    };
    for (const auto& c : cases) {
        // A 2 x 2 frame of one colour: four luma bytes, one chroma pair.
        const unsigned char src[6] = {static_cast<unsigned char>(c.Y), static_cast<unsigned char>(c.Y),
                                      static_cast<unsigned char>(c.Y), static_cast<unsigned char>(c.Y),
                                      static_cast<unsigned char>(c.U), static_cast<unsigned char>(c.V)};
        unsigned char bgra[16], rgba[16];
        ASSERT_EQ(cv::nv12_to_bgra(src, bgra, 2, 2), 0);
        ASSERT_EQ(cv::nv12_to_rgba(src, rgba, 2, 2), 0);
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(bgra[4 * p + 0], c.B) << c.Y;
            EXPECT_EQ(bgra[4 * p + 1], c.G) << c.Y;
            EXPECT_EQ(bgra[4 * p + 2], c.R) << c.Y;
            EXPECT_EQ(bgra[4 * p + 3], 255);
            EXPECT_EQ(rgba[4 * p + 0], c.R);
            EXPECT_EQ(rgba[4 * p + 1], c.G);
            EXPECT_EQ(rgba[4 * p + 2], c.B);
        }
    }
}

TEST_P(Nv12ConvertTest, EveryWidthAndHeightMatchesThePlainLoop) {
    std::mt19937 rng(45);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<int> widths;
    for (int w = 1; w <= 17; ++w) widths.push_back(w);
    for (int w : {31, 32, 33, 47, 64, 100}) widths.push_back(w);
    for (int w : widths)
        for (int h : {1, 2, 3, 5}) {
            SCOPED_TRACE(::testing::Message() << w << " x " << h);
            const int cw = (w + 1) / 2 * 2, ch = (h + 1) / 2;
            std::vector<unsigned char> packed(static_cast<size_t>(w) * h + static_cast<size_t>(cw) * ch);
            for (auto& b : packed) b = static_cast<unsigned char>(byte(rng));
            const std::vector<unsigned char> y(packed.begin(), packed.begin() + w * h);
            const std::vector<unsigned char> uv(packed.begin() + w * h, packed.end());
            for (bool rgba : {false, true}) {
                std::vector<unsigned char> got(static_cast<size_t>(w) * h * 4, 0xEE);
                ASSERT_EQ(rgba ? cv::nv12_to_rgba(packed.data(), got.data(), w, h)
                               : cv::nv12_to_bgra(packed.data(), got.data(), w, h),
                          0);
                EXPECT_EQ(got, Reference(y, w, uv, cw, w, h, rgba)) << (rgba ? "rgba" : "bgra");
            }
        }
}

TEST_P(Nv12ConvertTest, FullFormsHonourEveryStrideAndNv21SwapsThePairs) {
    const int w = 37, h = 7, ys = 48, uvs = 44, ds = 4 * w + 12;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<unsigned char> y(ys * h), uv(uvs * 4), vu(uvs * 4);
    for (auto& b : y) b = static_cast<unsigned char>(byte(rng));
    for (auto& b : uv) b = static_cast<unsigned char>(byte(rng));
    for (size_t i = 0; i + 1 < uv.size(); i += 2) {
        vu[i] = uv[i + 1];
        vu[i + 1] = uv[i];
    }
    std::vector<unsigned char> dst(ds * h, 0xEE), nv21(ds * h, 0xEE);
    ASSERT_EQ(cv::nv12_to_bgra(y.data(), ys, uv.data(), uvs, dst.data(), ds, w, h), 0);
    ASSERT_EQ(cv::nv21_12_to_bgra(y.data(), ys, vu.data(), uvs, nv21.data(), ds, w, h, true), 0);
    const std::vector<unsigned char> want = Reference(y, ys, uv, uvs, w, h, false);
    for (int i = 0; i < h; ++i) {
        EXPECT_TRUE(std::equal(want.begin() + i * w * 4, want.begin() + (i + 1) * w * 4, dst.begin() + i * ds)) << i;
        EXPECT_TRUE(std::all_of(dst.begin() + i * ds + 4 * w, dst.begin() + (i + 1) * ds,
                                [](unsigned char b) { return b == 0xEE; }))
            << "row padding written at " << i;
    }
    EXPECT_EQ(nv21, dst);
}

TEST_P(Nv12ConvertTest, EmptySizesAreRefusedWithoutWriting) {
    unsigned char src[64] = {};
    unsigned char dst[64];
    std::fill(std::begin(dst), std::end(dst), 0xEE);
    EXPECT_EQ(cv::nv12_to_bgra(src, dst, 0, 4), -1);
    EXPECT_EQ(cv::nv12_to_rgba(src, dst, 4, 0), -1);
    EXPECT_EQ(cv::nv12_to_bgra(src, 4, src, 4, dst, 16, -3, 2), -1);
    EXPECT_TRUE(std::all_of(std::begin(dst), std::end(dst), [](unsigned char b) { return b == 0xEE; }));
}

CALV_KERNEL_FORMS(Nv12ConvertTest);

}  // namespace
