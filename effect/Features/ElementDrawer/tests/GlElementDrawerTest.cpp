// The element drawer on a real context: the ribbons it draws against a CPU
// rasterisation of the same triangle list, over a patterned frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "effect/Features/ElementDrawer/filter/ElementDrawerFilter.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"

namespace {

using VRC::Vec2;

// Signed area test of point p against edge (a, b).
float edge(const Vec2& a, const Vec2& b, const Vec2& p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

float distanceToSegment(const Vec2& a, const Vec2& b, const Vec2& p) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    float t = len2 > 0.f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.f;
    t = std::clamp(t, 0.f, 1.f);
    const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

struct Coverage {
    std::vector<unsigned char> inside;  // pixel centre in some triangle
    std::vector<unsigned char> unsure;  // within a pixel of a triangle edge
};

// Rasterises the triangle list (uvs, in pixels) at pixel centres.
Coverage rasterise(const std::vector<Vec2>& uvs, unsigned w, unsigned h) {
    Coverage c{std::vector<unsigned char>(w * h, 0), std::vector<unsigned char>(w * h, 0)};
    for (size_t t = 0; t + 2 < uvs.size(); t += 3) {
        const Vec2 a(uvs[t].x * w, uvs[t].y * h), b(uvs[t + 1].x * w, uvs[t + 1].y * h),
            d(uvs[t + 2].x * w, uvs[t + 2].y * h);
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                const Vec2 p(x + 0.5f, y + 0.5f);
                const float e0 = edge(a, b, p), e1 = edge(b, d, p), e2 = edge(d, a, p);
                if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) c.inside[y * w + x] = 1;
                if (std::min({distanceToSegment(a, b, p), distanceToSegment(b, d, p), distanceToSegment(d, a, p)}) < 1.f)
                    c.unsure[y * w + x] = 1;
            }
    }
    return c;
}

class GlElementDrawerTest : public chain_test::GlEngineTest {};

TEST_F(GlElementDrawerTest, RibbonsMatchACpuRasterisationOverThePassedFrame) {
    constexpr unsigned kW = 96, kH = 64;
    auto filter = std::make_unique<VQE::ElementDrawerFilter>();
    prepare(*filter, "drawer", kW, kH);
    const auto input = chain_test::pattern(kW, kH);
    auto texture = upload(input, kW, kH);

    auto frame = [&]() {
        filter->setInputTexture(texture.get(), 0);
        VRC::CBundle bundle;
        filter->processNewFrame(bundle, 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return read(filter->getOutputTexture());
    };

    // No lines: the frame passes through.
    expectImage(frame(), input, kW, kH, 1, "element_drawer_empty");

    filter->addLine("zigzag", 0.04f, VQE::ELEMENT_DRAWER_POLYLINE, 0);
    filter->setLinePoint("zigzag", 0.1f, 0.2f, 0);
    filter->setLinePoint("zigzag", 0.45f, 0.8f, 1);
    filter->setLinePoint("zigzag", 0.9f, 0.3f, 2);
    filter->addLine("curve", 0.03f, VQE::ELEMENT_DRAWER_BSPLINE, 16);
    const Vec2 controls[] = {Vec2(0.05f, 0.9f), Vec2(0.3f, 0.4f), Vec2(0.6f, 0.95f), Vec2(0.95f, 0.6f)};
    for (int i = 0; i < 4; ++i) filter->setLinePoint("curve", controls[i].x, controls[i].y, i);
    filter->setColor(1.f, 0.f, 0.f, 1.f);
    // Unformed lines change nothing.
    expectImage(frame(), input, kW, kH, 1, "element_drawer_unformed");
    filter->formLines();
    const auto out = frame();

    const Coverage cover = rasterise(filter->uvs(), kW, kH);
    size_t red = 0, checked = 0, wrong = 0;
    for (unsigned i = 0; i < kW * kH; ++i) {
        if (cover.unsure[i]) continue;
        ++checked;
        const unsigned char* px = &out[i * 4];
        if (cover.inside[i]) {
            ++red;
            wrong += !(px[0] == 255 && px[1] == 0 && px[2] == 0 && px[3] == 255);
        } else {
            wrong += !(std::abs(px[0] - input[i * 4]) <= 1 && std::abs(px[1] - input[i * 4 + 1]) <= 1 &&
                       std::abs(px[2] - input[i * 4 + 2]) <= 1 && std::abs(px[3] - input[i * 4 + 3]) <= 1);
        }
    }
    EXPECT_GT(red, 200u);
    EXPECT_GT(checked, kW * kH / 2);
    EXPECT_EQ(wrong, 0u);

    // Removing every line brings the frame back.
    filter->removeLine("zigzag");
    filter->removeLine("curve");
    filter->formLines();
    expectImage(frame(), input, kW, kH, 1, "element_drawer_removed");
}

}  // namespace
