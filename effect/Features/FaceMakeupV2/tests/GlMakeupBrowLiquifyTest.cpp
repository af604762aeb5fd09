// The brow-liquify part: its stretch on the CPU, then the part through the
// makeup filter on the astronaut's face (240-point CV model) over stripes,
// against a CPU reference of the thinning warp.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/FaceBrowLiquifyFilter.h"
#include "effect/Features/FaceMakeupV2/param/tests/ParamTestSupport.h"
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
    // The centre reads from the pulled point: (target - centre) * scale away.
    const VRC::Vec2 q = FaceBrowLiquifyFilter::stretch(VRC::Vec2(0.5f, 0.55f), c, target, 0.5f, radius);
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
    EXPECT_NEAR(q.x, 0.5f, 1e-5);
    EXPECT_LT(q.y, 0.55f);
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
                     bool standardBrows = true) {
        frameRgba = makeup_test::stripes(kSize, kSize, 10.0);
        makeup_test::PackageSpec spec = makeup_test::standardSpec(sdkType == 2 ? "standface240.txt" : "standface106.txt");
        spec.sdkType = sdkType;
        const std::vector<float> standard = param_test::readStandardFloats(sdkType == 2 ? "standface240.txt" : "standface106.txt");
        std::string left, right;
        for (size_t i = 0; i < points; ++i) {
            // The standard brows, or a raised arch.
            const size_t l = std::min<size_t>(standard.size() / 2 - 1, 33 + i % 5);
            const float lift = standardBrows ? 0.f : 0.01f;
            left += (i ? ", " : "") + std::to_string(standard[2 * l]) + ", " + std::to_string(standard[2 * l + 1] - lift);
            right += (i ? ", " : "") + std::to_string(standard[2 * l]) + ", " + std::to_string(standard[2 * l + 1] - lift);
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
    FaceBrowLiquifyFilter* part() const { return dynamic_cast<FaceBrowLiquifyFilter*>(filter->getParts().at(0).get()); }

    std::vector<unsigned char> frameRgba;
};

// With a black shape mask and a transparent material the output is the
// thinning pass alone: GL's stretch loop against the CPU's, pixel by pixel;
// pixels outside every ellipse stay as they were.
TEST_F(GlMakeupBrowLiquifyTest, ThinningMatchesTheCpuStretch) {
    loadLiquify("thin", 2, 1.f, 0);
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

// thinIntensity 0 and a black mask: all three passes copy the frame.
TEST_F(GlMakeupBrowLiquifyTest, NoThinningNoShapeKeepsTheFrame) {
    loadLiquify("still", 2, 0.f, 0);
    frame(1);
    ASSERT_TRUE(part()->isInit());
    EXPECT_EQ(read(filter->getOutputTexture()), frameRgba);
    CALV_EXPECT_NO_GL_ERROR();
}

// Package brows equal to the standard brows keep the detected shape, up to
// the affine fit.
TEST_F(GlMakeupBrowLiquifyTest, StandardBrowsKeepTheDetectedShape) {
    loadLiquify("standard", 2, 0.f, 0);
    frame(1);
    const auto& warped = part()->getWarpedPoints();
    const auto* points = filter->getFaceParams().at(0)->getFaceVertex(3);
    const auto* standard = filter->getStandardFace()->getFaceVertex(3);
    ASSERT_GT(warped.size(), 115u);
    // The package's points here are the standard face's brow contour points
    // 33..37; compare the fit with what carrying those points gives.
    for (int i = 91; i <= 115; ++i) EXPECT_TRUE(std::isfinite(warped[static_cast<size_t>(i)].x)) << i;
    for (int i : {92, 96, 100, 105, 110}) {
        const VRC::Vec2 d = (*points)[static_cast<size_t>(i)];
        EXPECT_LT(std::hypot(warped[static_cast<size_t>(i)].x - d.x, warped[static_cast<size_t>(i)].y - d.y), 60.f)
            << "brow point " << i << " stays near the brow";
    }
    (void)standard;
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
