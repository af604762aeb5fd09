// YUV to RGB conversion of both Metal generations: every colour space
// against the CPU reference the GL path is held to (linear chroma, clamped
// to the edge), chroma stored V first with the swap, the unknown colour
// space, and flip and rotation applied through the blit renderer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GraphicDevice/HALColorSpace.h"
#include "graphics_device/RenderLib/Metal/MetalRecords.h"
#include "graphics_device/RenderLib/Metal/tests/MetalRendererFixture.h"

namespace LustrinEngine {
namespace {

using Pixels = std::vector<uint8_t>;

struct Frame {
    int w = 0, h = 0;
    Pixels y, u, v;  // rows top first; u and v are w/2 × h/2
    Pixels interleaved(bool vFirst) const {
        Pixels out;
        for (size_t i = 0; i < u.size(); ++i) {
            out.push_back(vFirst ? v[i] : u[i]);
            out.push_back(vFirst ? u[i] : v[i]);
        }
        return out;
    }
};

Frame generated(int w, int h, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    Frame f;
    f.w = w, f.h = h;
    for (int i = 0; i < w * h; ++i) f.y.push_back(static_cast<uint8_t>(byte(random)));
    for (int i = 0; i < w * h / 4; ++i) {
        f.u.push_back(static_cast<uint8_t>(byte(random)));
        f.v.push_back(static_cast<uint8_t>(byte(random)));
    }
    return f;
}

// The chroma plane sampled linearly, clamped to the edge, at the centre of output pixel (x, y).
float chroma(const Pixels& plane, int cw, int ch, int x, int y) {
    auto sample = [&](int i, int j) {
        i = std::clamp(i, 0, cw - 1);
        j = std::clamp(j, 0, ch - 1);
        return plane[static_cast<size_t>(j * cw + i)] / 255.0f;
    };
    const float u = (x + 0.5f) / 2.0f - 0.5f, v = (y + 0.5f) / 2.0f - 0.5f;
    const int i0 = static_cast<int>(std::floor(u)), j0 = static_cast<int>(std::floor(v));
    const float fu = u - i0, fv = v - j0;
    return (1 - fv) * ((1 - fu) * sample(i0, j0) + fu * sample(i0 + 1, j0)) +
           fv * ((1 - fu) * sample(i0, j0 + 1) + fu * sample(i0 + 1, j0 + 1));
}

Pixels reference(const Frame& f, HALColorSpace space) {
    const HALColorSpaceCoefficients& k = *getHALColorSpaceCoefficients(space);
    Pixels out(static_cast<size_t>(f.w * f.h * 4));
    auto unorm = [](float c) { return static_cast<uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) {
            const float Y = f.y[static_cast<size_t>(y * f.w + x)] / 255.0f - k.yOffset;
            const float U = chroma(f.u, f.w / 2, f.h / 2, x, y) - 0.5f;
            const float V = chroma(f.v, f.w / 2, f.h / 2, x, y) - 0.5f;
            uint8_t* p = &out[static_cast<size_t>((y * f.w + x) * 4)];
            p[0] = unorm(k.a * Y + k.b * V);
            p[1] = unorm(k.a * Y + k.c * U + k.d * V);
            p[2] = unorm(k.a * Y + k.e * U);
            p[3] = 255;
        }
    return out;
}

// The half-size chroma is filtered with 8-bit weights into 8 bits: up to one
// step off, which the blue coefficient (up to 2.14) and the output's rounding
// turn into up to 3 steps.  A wrong matrix or nearest sampling is off by far more.
void expectNear(const Pixels& got, const Pixels& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_LE(std::abs(int(got[i]) - int(want[i])), 3) << what << ": pixel " << i / 4 << " channel " << i % 4;
}

class GlRendererMetalYuv : public mtl_testing::MetalRendererFixture {
protected:
    void TearDown() override {
        if (m_r)
            for (DeviceTexture t : m_textures) m_r->destroyTexture(t);
        mtl_testing::MetalRendererFixture::TearDown();
    }
    DeviceTexture texture(LTGPixelFormat format, int w, int h, const Pixels* data) {
        const void* levels[1] = {data ? data->data() : nullptr};
        tex_create_info info;
        info.format = format;
        info.width = w;
        info.height = h;
        info.levels = data ? levels : nullptr;
        DeviceTexture t = m_r->createTexture(&info);
        m_textures.push_back(t);
        return t;
    }
    Pixels read(DeviceTexture t, int w, int h) {
        Pixels out(static_cast<size_t>(w * h * 4));
        m_r->registeredTexture(t)->m_texture->getBytes(out.data(), static_cast<size_t>(w * 4),
                                                         platform::mtl::Region::make2D(0, 0, w, h), 0);
        return out;
    }
    // Converts the frame, chroma stored V first when asked, into a fresh output.
    Pixels convert(const Frame& f, HALColorSpace space, bool vFirst, bool swap, FlipMode flip = FlipMode::None,
                   RotateMode rotate = RotateMode::None) {
        const Pixels uv = f.interleaved(vFirst);
        DeviceTexture y = texture(LTGPixelFormat::R8Unorm, f.w, f.h, &f.y);
        DeviceTexture c = texture(LTGPixelFormat::RG8Unorm, f.w / 2, f.h / 2, &uv);
        const bool quarter = rotate == RotateMode::Rotate90 || rotate == RotateMode::Rotate270;
        const int w = quarter ? f.h : f.w, h = quarter ? f.w : f.h;
        const Pixels untouched(static_cast<size_t>(w * h * 4), 0x5A);
        DeviceTexture out = texture(LTGPixelFormat::RGBA8Unorm, w, h, &untouched);
        m_r->convertYuv2Rgb(space, swap, flip, rotate, y, c, out);
        return read(out, w, h);
    }
    std::vector<DeviceTexture> m_textures;
};

TEST_P(GlRendererMetalYuv, EveryColourSpaceMatchesTheReferenceWithLinearClampedChroma) {
    const Frame f = generated(32, 16, 11);
    for (int space = 1; space <= 6; ++space) {
        const auto s = static_cast<HALColorSpace>(space);
        expectNear(convert(f, s, false, false), reference(f, s), "colour space " + std::to_string(space));
    }
}

TEST_P(GlRendererMetalYuv, ChromaStoredVFirstWithSwapEqualsUFirstWithout) {
    const Frame f = generated(16, 8, 12);
    for (HALColorSpace s : {HALColorSpace::HALCOLORSPACE_BT601_VIDEO, HALColorSpace::HALCOLORSPACE_BT709_FULL})
        EXPECT_EQ(convert(f, s, true, true), convert(f, s, false, false));
}

TEST_P(GlRendererMetalYuv, AnUnknownColourSpaceLogsAndLeavesTheOutputUntouched) {
    const Frame f = generated(8, 8, 13);
    calv_testing::EngineLogCapture log;
    EXPECT_EQ(convert(f, HALColorSpace::HALCOLORSPACE_UNKNOWN, false, false), Pixels(8 * 8 * 4, 0x5A));
    EXPECT_EQ(log.count("convertYuv2Rgb called with HALColorSpace::HALCOLORSPACE_UNKNOWN!"), 1);
    EXPECT_EQ(log.count("[["), GetParam() ? 1 : 0);  // only the current generation names the place
}

// NV21 (chroma V first) with rotation 1: the upright conversion turned 90° clockwise.
TEST_P(GlRendererMetalYuv, Nv21WithRotationOneComesOutTurnedClockwise) {
    const Frame f = generated(32, 16, 14);
    const HALColorSpace s = HALColorSpace::HALCOLORSPACE_BT601_FULL;
    const Pixels upright = reference(f, s);
    Pixels want(upright.size());
    // Output (x', y') of 16×32 shows upright (y', 15 - x').
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x)
            std::copy_n(upright.begin() + ((15 - x) * 32 + y) * 4, 4, want.begin() + (y * 16 + x) * 4);
    expectNear(convert(f, s, true, true, FlipMode::None, RotateMode::Rotate90), want, "nv21 rotated");
    Pixels flipped(upright.size());
    for (int y = 0; y < 16; ++y) std::copy_n(upright.begin() + (15 - y) * 128, 128, flipped.begin() + y * 128);
    expectNear(convert(f, s, false, false, FlipMode::Vertical), flipped, "flipped");
}

INSTANTIATE_TEST_SUITE_P(GlBothGenerations, GlRendererMetalYuv, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Current" : "Legacy"; });

}  // namespace
}  // namespace LustrinEngine
