// The brow-liquify part: its stretch on the CPU, then the part through the
// makeup filter on the astronaut's face (240-point CV model) over stripes,
// against a CPU reference of the thinning warp.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/FaceBrowLiquifyFilter.h"
#include "effect/Features/FaceMakeupV2/param/tests/ParamTestSupport.h"
#include "effect/Features/FaceDistortionV3/tests/UniformLimitsSupport.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupPartTestSupport.h"

namespace {

using makeup_test::PackageImage;
using VQE::FaceBrowLiquifyFilter;

TEST(MakeupBrowLiquifyStretchTest, StretchCases) {
    const VRC::Vec2 c(0.5f, 0.5f), target(0.5f, 0.6f), radius(0.1f, 0.2f);
    // Outside the ellipse and on its rim nothing moves.
    for (const VRC::Vec2 p : {VRC::Vec2(0.7f, 0.5f), VRC::Vec2(0.5f, 0.75f), VRC::Vec2(0.6f, 0.5f)}) {
        const VRC::Vec2 q = FaceBrowLiquifyFilter::stretch(p, c, target, 0.5f, radius);
        EXPECT_NEAR(q.x, p.x, 1e-5) << p.x << "," << p.y;
        EXPECT_NEAR(q.y, p.y, 1e-5) << p.x << "," << p.y;
    }
    // Inside, a point on the axis reads from elsewhere on the axis.
    const VRC::Vec2 q = FaceBrowLiquifyFilter::stretch(VRC::Vec2(0.5f, 0.58f), c, target, 0.5f, radius);
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
    EXPECT_NEAR(q.x, 0.5f, 1e-5);
    EXPECT_GT(std::fabs(q.y - 0.58f), 1e-3f);
    // Where d equals t the ray degenerates: the point stays, no NaN.
    const VRC::Vec2 same = FaceBrowLiquifyFilter::stretch(VRC::Vec2(0.5f, 0.55f), c, target, 0.5f, radius);
    const VRC::Vec2 degenerate = FaceBrowLiquifyFilter::stretch(VRC::Vec2(0.5f, 0.55f), c, VRC::Vec2(0.5f, 0.6f), 0.5f,
                                                                radius);
    EXPECT_EQ(same.y, degenerate.y);
    const VRC::Vec2 at = FaceBrowLiquifyFilter::stretch(VRC::Vec2(0.5f, 0.55f), c, VRC::Vec2(0.5f, 0.6f), 0.5f, radius);
    EXPECT_TRUE(std::isfinite(at.x));
    const VRC::Vec2 onTarget = FaceBrowLiquifyFilter::stretch(VRC::Vec2(0.5f, 0.525f), c, VRC::Vec2(0.5f, 0.55f), 1.f,
                                                              radius);
    EXPECT_TRUE(std::isfinite(onTarget.x) && std::isfinite(onTarget.y));
}

constexpr int kSize = 512;

class GlMakeupBrowLiquifyTest : public makeup_test::GlMakeupPartTest {
protected:
    // sdkType 2 (CV240) or 0 (ST106); `points` numbers per brow outline.
    void loadLiquify(const std::string& name, int sdkType, float thin, unsigned char mask, size_t points = 13,
                     std::vector<VRC::Vec2> outline = {}) {
        frameRgba = photo.empty() ? makeup_test::stripes(kSize, kSize, 10.0) : photo;
        makeup_test::PackageSpec spec = makeup_test::standardSpec(sdkType == 2 ? "standface240.txt" : "standface106.txt");
        spec.sdkType = sdkType;
        const std::vector<float> standard = param_test::readStandardFloats(sdkType == 2 ? "standface240.txt" : "standface106.txt");
        std::string left, right;
        // The given outline (left brow then right brow), or stand-ins.
        for (size_t i = 0; i < points; ++i) {
            const VRC::Vec2 l = i < outline.size() ? outline[i] : VRC::Vec2(standard[66], standard[67]);
            const VRC::Vec2 r = 13 + i < outline.size() ? outline[13 + i] : VRC::Vec2(standard[76], standard[77]);
            left += (i ? ", " : "") + std::to_string(l.x) + ", " + std::to_string(l.y);
            right += (i ? ", " : "") + std::to_string(r.x) + ", " + std::to_string(r.y);
        }
        spec.parts = {R"({"filterType": "brow_liquify", "zPosition": 4, "intensity": 1, "blendMode": 0, )"
                      R"("rect": {"x": 0, "y": 0, "width": 1, "height": 1}, )" +
                      makeup_test::imageEntry("blend_resources", "brow/", "brow") + ", " +
                      makeup_test::imageEntry("mask_resources", "brow/", "mask") +
                      R"(, "browV2Param": {"thinIntensity": )" + std::to_string(thin) + R"(, "leftPoints": [)" + left +
                      R"(], "rightPoints": [)" + right + "]}}"};
        loadWithImages(name, spec,
                       {PackageImage{"brow/brow000.png", 8, 8, makeup_test::solid(8, 8, {0, 0, 0, 0})},
                        PackageImage{"brow/mask000.png", 8, 8, makeup_test::solid(8, 8, {mask, mask, mask, 255})}},
                       kSize, kSize, frameRgba);
        makeup_test::AstronautFixture fixture;
        makeup_test::loadAstronaut(fixture);
        detections.reset(new makeup_test::Detections(fixture.landmarks, 1, kSize, kSize));
        detections->faces.face_info.extra_infos[0] = param_test::extraRecord(fixture);
    }
    // The standard face's own brow outlines (kind-3 points 90 to 115), raised by `lift`.
    std::vector<VRC::Vec2> standardOutline(float lift) {
        loadLiquify("probe", 2, 0.f, 0);
        frame(1);
        const auto* s = filter->getStandardFace()->getFaceVertex(3);
        std::vector<VRC::Vec2> out;
        for (int i = 90; i <= 115; ++i) out.emplace_back((*s)[static_cast<size_t>(i)].x, (*s)[static_cast<size_t>(i)].y - lift);
        return out;
    }
    FaceBrowLiquifyFilter* part() const { return dynamic_cast<FaceBrowLiquifyFilter*>(filter->getParts().at(0).get()); }

    std::vector<unsigned char> frameRgba;
    std::vector<unsigned char> photo;  // the frame in place of the stripes when set
};

// With a black shape mask and a transparent material the output is the
// thinning pass alone: GL's stretch loop against the CPU's, pixel by pixel;
// pixels outside every ellipse stay as they were.
TEST_F(GlMakeupBrowLiquifyTest, ThinningMatchesTheCpuStretch) {
    loadLiquify("thin", 2, 1.f, 0, 13, standardOutline(0.f));
    frame(1);
    const std::vector<unsigned char> out = read(filter->getOutputTexture());
    VQE::FaceBaseV2Param* face = filter->getFaceParams().at(0).get();
    ASSERT_TRUE(part()->isInit());
    const auto& src = part()->getThinSrc();
    const auto& dst = part()->getThinDst();
    const auto& radius = part()->getThinRadius();
    makeup_test::Raster r;
    r.width = r.height = kSize;
    r.rgba = frameRgba;
    long moved = 0;
    makeup_test::rasterise(r, *face->getFaceVertex(3), *face->getFaceTriangle(3),
                           [&](uint16_t, uint16_t, uint16_t, double, double, double, unsigned char* px) {
                               const size_t at = static_cast<size_t>(px - r.rgba.data()) / 4;
                               VRC::Vec2 curr((at % kSize + 0.5f) / kSize, (at / kSize + 0.5f) / kSize);
                               const VRC::Vec2 start = curr;
                               for (size_t i = 0; i < src.size(); ++i) {
                                   curr = FaceBrowLiquifyFilter::stretch(curr, src[i], dst[i], 0.15f, radius[i]);
                                   curr = FaceBrowLiquifyFilter::stretch(curr, dst[i], src[i], 0.12f, radius[i]);
                               }
                               moved += std::hypot(curr.x - start.x, curr.y - start.y) * kSize > 0.5;
                               for (int c = 0; c < 4; ++c)
                                   px[c] = makeup_test::toByte(mesh_probe::bilinear(frameRgba, kSize, kSize, curr.x, curr.y, c));
                           });
    std::vector<unsigned char> want = r.rgba;
    makeup_test::takeUndecided(r, out, want);
    EXPECT_GT(moved, 100);
    expectImage(out, want, kSize, kSize, 2, "liquify_thin");
    CALV_EXPECT_NO_GL_ERROR();
}

// The thinning's fragment stage declares 47 vectors, beyond the 16 every
// GLES 2 device offers: under those limits the part thins on the CPU at the
// mesh vertices, its programs fit, and the photo comes out as it does from
// the fragment stage of an unlimited device.
TEST_F(GlMakeupBrowLiquifyTest, UnderTheGles2MinimumsTheThinningRunsOnTheCpuAndDrawsTheSame) {
    photo = beauty_test::demoFrame(kSize, kSize);
    std::vector<unsigned char> outs[2];
    for (const bool capped : {true, false}) {
        std::unique_ptr<limits_test::Gles2MinimumLimits> limits;
        if (capped) limits.reset(new limits_test::Gles2MinimumLimits(*m_engine));
        loadLiquify(capped ? "thin_capped" : "thin_free", 2, 1.f, 0, 13, standardOutline(0.f));
        frame(1);
        ASSERT_TRUE(part()->isInit());
        EXPECT_EQ(part()->thinsOnCpu(), capped);
        outs[capped] = read(filter->getOutputTexture());
        if (capped) EXPECT_GE(limits_test::expectLiveProgramsWithinGles2Minimums("brow liquify"), 3u);
    }
    EXPECT_GT(beauty_test::countOver(outs[0], frameRgba, 4), 50) << "the thinning moved too little";
    // The thinning is evaluated at finely split mesh vertices instead of at
    // every pixel: the two agree within 2/255 except at a few pixels along
    // the seams where the liquify's chosen root jumps (under 0.05% of them).
    long over = 0;
    for (size_t i = 0; i + 3 < outs[0].size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(outs[0][i + c]) - int(outs[1][i + c])));
        over += worst > 2;
    }
    EXPECT_LE(over, kSize * kSize / 2000) << "pixels beyond 2/255";
    if (over > kSize * kSize / 2000) expectImage(outs[1], outs[0], kSize, kSize, 2, "liquify_thin_cpu");
    CALV_EXPECT_NO_GL_ERROR();
}

// thinIntensity 0 and a black mask: all three passes copy the frame.
TEST_F(GlMakeupBrowLiquifyTest, NoThinningNoShapeKeepsTheFrame) {
    loadLiquify("still", 2, 0.f, 0);
    frame(1);
    ASSERT_TRUE(part()->isInit());
    EXPECT_EQ(read(filter->getOutputTexture()), frameRgba);
    CALV_EXPECT_NO_GL_ERROR();
}

// Package brows equal to the standard brows keep the detected shape, up to
// the affine fit; a raised arch moves the brow points up.
TEST_F(GlMakeupBrowLiquifyTest, StandardBrowsKeepTheDetectedShape) {
    for (const bool raised : {false, true}) {
        std::vector<VRC::Vec2> outline = standardOutline(0.f);
        // A higher arch: the brows raised by their own height.
        const float lift = raised ? std::fabs(outline[1].y - outline[7].y) : 0.f;
        for (VRC::Vec2& p : outline) p.y -= lift;
        loadLiquify(raised ? "raised" : "standard", 2, 0.f, 0, 13, outline);
        frame(1);
        const auto& warped = part()->getWarpedPoints();
        const auto* points = filter->getFaceParams().at(0)->getFaceVertex(3);
        ASSERT_GT(warped.size(), 115u);
        for (int i = 91; i <= 115; ++i) {
            if (i == 103) continue;  // the outlines' first points are not fitted anchors
            const VRC::Vec2 d = (*points)[static_cast<size_t>(i)], w = warped[static_cast<size_t>(i)];
            if (!raised) {
                EXPECT_LT(std::hypot(w.x - d.x, w.y - d.y), 3.f) << "brow point " << i;
            } else {
                EXPECT_GT(std::hypot(w.x - d.x, w.y - d.y), 0.5f) << "brow point " << i << " moved";
            }
        }
    }
    CALV_EXPECT_NO_GL_ERROR();
}

// The 106-point model draws nothing; short point lists refuse the part.
TEST_F(GlMakeupBrowLiquifyTest, OtherModelsAndShortListsDrawNothing) {
    loadLiquify("st106", 0, 1.f, 255);
    frame(1);
    EXPECT_TRUE(part()->isInit());
    EXPECT_EQ(read(filter->getOutputTexture()), frameRgba);

    loadLiquify("short", 2, 1.f, 255, 5);
    frame(1);
    EXPECT_TRUE(part()->isRefused());
    EXPECT_FALSE(part()->isInit());
    EXPECT_EQ(read(filter->getOutputTexture()), frameRgba);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
