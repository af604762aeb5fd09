// YUV conversion of the GLES2 device on a real context: NV21 and 4:2:0
// bi-planar raw data in every colour space, against a CPU reference of the
// same formula (bilinear chroma, clamped to the edge).

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graphics_device/RenderLib/GLES2/tests/RendererFixture.h"
#include "graphics_device/RenderLib/GraphicDevice/HALColorSpace.h"

namespace {

using namespace LustrinEngine;
using gles_testing::GlRendererFixture;
using gles_testing::nameOf;

// One frame as planes: Y (w × h) and U, V (w/2 × h/2), rows bottom first.
struct Yuv {
    int w = 0, h = 0;
    std::vector<unsigned char> y, u, v;
    std::vector<unsigned char> nv21() const {  // Y then V, U pairs
        std::vector<unsigned char> out = y;
        for (size_t i = 0; i < u.size(); ++i) out.push_back(v[i]), out.push_back(u[i]);
        return out;
    }
    std::vector<unsigned char> nv12() const {  // Y then U, V pairs
        std::vector<unsigned char> out = y;
        for (size_t i = 0; i < u.size(); ++i) out.push_back(u[i]), out.push_back(v[i]);
        return out;
    }
};

Yuv generated(int w, int h, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    Yuv f;
    f.w = w, f.h = h;
    for (int i = 0; i < w * h; ++i) f.y.push_back(static_cast<unsigned char>(byte(random)));
    for (int i = 0; i < w * h / 4; ++i) {
        f.u.push_back(static_cast<unsigned char>(byte(random)));
        f.v.push_back(static_cast<unsigned char>(byte(random)));
    }
    return f;
}

// The chroma plane sampled linearly at the centre of output pixel (x, y).
float chroma(const std::vector<unsigned char>& plane, int cw, int ch, int x, int y) {
    auto sample = [&](int i, int j) {
        i = std::clamp(i, 0, cw - 1);
        j = std::clamp(j, 0, ch - 1);
        return plane[j * cw + i] / 255.0f;
    };
    const float u = (x + 0.5f) / 2.0f - 0.5f;
    const float v = (y + 0.5f) / 2.0f - 0.5f;
    const int i0 = static_cast<int>(std::floor(u));
    const int j0 = static_cast<int>(std::floor(v));
    const float fu = u - i0, fv = v - j0;
    return (1 - fv) * ((1 - fu) * sample(i0, j0) + fu * sample(i0 + 1, j0)) +
           fv * ((1 - fu) * sample(i0, j0 + 1) + fu * sample(i0 + 1, j0 + 1));
}

std::vector<unsigned char> reference(const Yuv& f, HALColorSpace space) {
    const HALColorSpaceCoefficients& k = *getHALColorSpaceCoefficients(space);
    std::vector<unsigned char> out(static_cast<size_t>(f.w) * f.h * 4);
    auto unorm = [](float c) { return static_cast<unsigned char>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) {
            const float Y = f.y[y * f.w + x] / 255.0f - k.yOffset;
            const float U = chroma(f.u, f.w / 2, f.h / 2, x, y) - 0.5f;
            const float V = chroma(f.v, f.w / 2, f.h / 2, x, y) - 0.5f;
            unsigned char* p = &out[(y * f.w + x) * 4];
            p[0] = unorm(k.a * Y + k.b * V);
            p[1] = unorm(k.a * Y + k.c * U + k.d * V);
            p[2] = unorm(k.a * Y + k.e * U);
            p[3] = 255;
        }
    return out;
}

// The texture unit filters the half-size chroma in 8 bits; the blue and red
// coefficients (about 2 and 1.6) turn that half step into up to 2 steps of the
// output, so the comparison allows 2.
void expectNear(const std::vector<unsigned char>& got, const std::vector<unsigned char>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_LE(std::abs(int(got[i]) - int(want[i])), 2) << what << ": pixel " << i / 4 << " channel " << i % 4;
}

class GlRendererYuv : public GlRendererFixture {
protected:
    std::vector<unsigned char> readBack(DeviceTexture texture, int w, int h) {
        std::vector<unsigned char> pixels = readColor(GL_TEXTURE_2D, nameOf(texture), 0, w, h);
        device->destroyTexture(texture);
        return pixels;
    }
    // Raw bi-planar data; vFirst stores the chroma pairs V, U.
    DeviceTexture fromRaw(const Yuv& f, HALColorSpace space, bool vFirst, const std::vector<unsigned char>& data) {
        raw_image_info image;
        image.format = static_cast<int>(LTGPixelFormat::YUV420BiPlanar);
        image.colorSpace = space;
        const unsigned char* chromaStart = data.data() + f.w * f.h;
        image.planes[0] = {f.w, 1, data.data()};
        image.planes[1] = {f.w / 2, 2, vFirst ? chromaStart + 1 : chromaStart};
        image.planes[2] = {f.w / 2, 2, vFirst ? chromaStart : chromaStart + 1};
        texture_convert_info info;
        info.srcWidth = info.dstWidth = f.w;
        info.srcHeight = info.dstHeight = f.h;
        info.dstFormat = LTGPixelFormat::RGBA8Unorm;
        info.image = &image;
        return device->createTextureFromRawData(&info);
    }
};

TEST_F(GlRendererYuv, Nv21MatchesTheReferenceInColourSpaceOne) {
    Yuv small;
    small.w = 4, small.h = 2;
    small.y = {16, 60, 120, 235, 40, 90, 180, 250};
    small.u = {90, 200};
    small.v = {240, 30};
    const Yuv large = generated(16, 16, 7);
    for (const Yuv* f : std::vector<const Yuv*>{&small, &large}) {
        const std::vector<unsigned char> data = f->nv21();
        const DeviceTexture texture = device->createTextureFromNv21Data(
            f->w, f->h, data.data(), FlipMode::None, RotateMode::None, LTGPixelFormat::RGBA8Unorm, "nv21");
        ASSERT_FALSE(texture.isNull());
        expectNear(readBack(texture, f->w, f->h), reference(*f, HALColorSpace::HALCOLORSPACE_BT601_VIDEO),
                   "nv21 " + std::to_string(f->w));
    }
    CALV_EXPECT_NO_GL_ERROR();
    EXPECT_EQ(device->textureCount(), 0u);  // the plane textures are gone
}

TEST_F(GlRendererYuv, RawDataInEverySpaceAndEitherChromaOrderMatchesTheReference) {
    const Yuv f = generated(16, 16, 11);
    for (int space = 1; space <= 6; ++space) {
        const auto s = static_cast<HALColorSpace>(space);
        const std::vector<unsigned char> want = reference(f, s);
        expectNear(readBack(fromRaw(f, s, true, f.nv21()), 16, 16), want, "V first, space " + std::to_string(space));
        expectNear(readBack(fromRaw(f, s, false, f.nv12()), 16, 16), want, "U first, space " + std::to_string(space));
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRendererYuv, FlipOneTurnsTheImageUpsideDown) {
    const Yuv f = generated(16, 16, 3);
    const std::vector<unsigned char> data = f.nv21();
    const DeviceTexture texture = device->createTextureFromNv21Data(16, 16, data.data(), FlipMode::Vertical,
                                                                    RotateMode::None, LTGPixelFormat::RGBA8Unorm, "");
    const std::vector<unsigned char> upright = reference(f, HALColorSpace::HALCOLORSPACE_BT601_VIDEO);
    std::vector<unsigned char> want(upright.size());
    for (int y = 0; y < 16; ++y) std::memcpy(&want[y * 64], &upright[(15 - y) * 64], 64);
    expectNear(readBack(texture, 16, 16), want, "flipped");
}

TEST(YuvConstants, SwapExchangesTheChromaInputsOfEveryColumn) {
    float offset[3], matrix[9];
    ASSERT_TRUE(RendererGLES2::yuvConstants(HALColorSpace::HALCOLORSPACE_BT601_VIDEO, true, offset, matrix));
    const float swapped[9] = {1.164f, 1.596f, 0.0f, 1.164f, -0.813f, -0.392f, 1.164f, 0.0f, 2.017f};
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(matrix[i], swapped[i]) << i;
    EXPECT_NEAR(offset[0], -0.0627451f, 1e-6f);
    EXPECT_EQ(offset[1], -0.5f);
    ASSERT_TRUE(RendererGLES2::yuvConstants(HALColorSpace::HALCOLORSPACE_BT709_FULL, false, offset, matrix));
    const float plain[9] = {1.0f, 0.0f, 1.569f, 1.0f, -0.186f, -0.466f, 1.0f, 1.848f, 0.0f};
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(matrix[i], plain[i]) << i;
    EXPECT_EQ(offset[0], 0.0f);
    EXPECT_FALSE(RendererGLES2::yuvConstants(HALColorSpace::HALCOLORSPACE_UNKNOWN, false, offset, matrix));
    EXPECT_FALSE(RendererGLES2::yuvConstants(static_cast<HALColorSpace>(7), false, offset, matrix));
}

}  // namespace
