// Lips inside the detector's lip mask: the lookup-table part "lips_seg" and
// the lipstick "lips_v2" through the makeup filter on the demo photo, the
// lipstick against a CPU evaluation of its fragment stage.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effect/Features/FaceMakeupV2/filter/FaceLipSegmentFilter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceLipsV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupLipSupport.h"
#include "effect/Features/FaceMakeupV2/tests/LipTestSupport.h"

namespace {

using makeup_test::makeImage;
using VRC::Vec4;

struct LipstickCase {
    const char* name;
    bool lightMode, shimmerMode, smoothMode;
    float metallic, mouthAlpha;
    int glitter;  // red of the solid glitter image
};

// The fragment stage on the CPU, for a source colour whose mask coordinate
// lies inside the window and where the mask is full.
struct Lipstick {
    Vec4 mouth{0.8f, 0.1f, 0.2f, 0.9f}, light{1.f, 0.9f, 0.8f, 1.f};
    float scale = 0.5f, shift = 0.29411766f, shrink = 0.5f, threshold = 0.6f, gloss = 0.6f, metallic = 1.f;
    bool smooth = true, lightMode = false, shimmer = true;
    float glitter = 0.f;
    std::array<uint8_t, 256> w1 = VQE::FaceLipsV2Filter::weightTable(1), w2 = VQE::FaceLipsV2Filter::weightTable(2);

    static float curve(const std::array<uint8_t, 256>& t, float x) {
        const float p = x * 256.f - 0.5f;
        const int i0 = static_cast<int>(std::floor(p));
        const float f = p - static_cast<float>(i0);
        const auto at = [&](int i) { return t[static_cast<size_t>(std::clamp(i, 0, 255))] / 255.f; };
        return at(i0) * (1.f - f) + at(i0 + 1) * f;
    }
    static float overlay(float b, float l) { return b < 0.5f ? 2.f * b * l : 1.f - 2.f * (1.f - b) * (1.f - l); }
    static void toHsl(const float c[3], float hsl[3]) {
        const float e = 0.001f;
        float p[4], q[4];
        if (c[1] < c[2]) p[0] = c[2], p[1] = c[1], p[2] = -1.f, p[3] = 2.f / 3.f;
        else p[0] = c[1], p[1] = c[2], p[2] = 0.f, p[3] = -1.f / 3.f;
        if (c[0] < p[0]) q[0] = p[0], q[1] = p[1], q[2] = p[3], q[3] = c[0];
        else q[0] = c[0], q[1] = p[1], q[2] = p[2], q[3] = p[0];
        const float chroma = q[0] - std::min(q[3], q[1]);
        const float h = std::fabs((q[3] - q[1]) / (6.f * chroma + e) + q[2]);
        const float l = q[0] - chroma * 0.5f;
        hsl[0] = h, hsl[1] = chroma / (1.f - std::fabs(l * 2.f - 1.f) + e), hsl[2] = l;
    }
    static void fromHsl(const float hsl[3], float c[3]) {
        const float h = hsl[0];
        const float rgb[3] = {std::clamp(std::fabs(h * 6.f - 3.f) - 1.f, 0.f, 1.f),
                              std::clamp(2.f - std::fabs(h * 6.f - 2.f), 0.f, 1.f),
                              std::clamp(2.f - std::fabs(h * 6.f - 4.f), 0.f, 1.f)};
        const float chroma = (1.f - std::fabs(2.f * hsl[2] - 1.f)) * hsl[1];
        for (int k = 0; k < 3; ++k) c[k] = (rgb[k] - 0.5f) * chroma + hsl[2];
    }

    void eval(const float src[3], float sx, float out[3]) const {
        const float m = 1.f;
        const float alpha = m * mouth.w, cm = m * metallic, ga = gloss * m;
        float gray = 0.299f * src[0] + 0.587f * src[1] + 0.114f * src[2];
        float contrast = std::clamp((gray * scale + shift) * cm + 0.5f * (1.f - cm), 0.f, 1.f);
        if (contrast < 0.5f) contrast = 0.5f - (0.5f - contrast) * shrink;
        if (smooth) gray += 0.2f;
        const float bw = curve(w1, gray), lw = curve(w2, gray) * alpha;
        const float mc[3] = {mouth.x, mouth.y, mouth.z}, lc[3] = {light.x, light.y, light.z};
        float t[3];
        for (int k = 0; k < 3; ++k) {
            const float colour = mc[k] * src[k] + (mc[k] - mc[k] * src[k]) * bw;
            t[k] = src[k] + (colour - src[k]) * lw;
        }
        const float diff = std::max(gray - threshold, 0.f) * alpha;
        for (float& v : t) v = 1.f - (1.f - v) * (1.f - diff);
        if (lightMode) {
            float f = contrast < 0.5f ? std::max(0.f, contrast - 0.1f) : contrast;
            f *= m;
            if (metallic > 0.001f)
                for (int k = 0; k < 3; ++k) t[k] = t[k] + (overlay(t[k], lc[k] * contrast) - t[k]) * f;
        } else if (mouth.w > 0.001f) {
            for (float& v : t) v = overlay(v, contrast);
        }
        const float tr = (std::clamp(std::fabs(sx - 0.5f), 0.083f, 0.5f) - 0.083f) / 0.417f;
        float s = glitter * (1.f - 0.3f * tr) * gray * 3.f;
        if (shimmer) {
            if (s > 0.001f) {
                const float f = contrast < 0.6f ? contrast * 0.6f : std::min(1.f, contrast * 1.2f);
                for (int k = 0; k < 3; ++k) t[k] = t[k] + (lc[k] - t[k]) * f * ga * s;
            }
        } else {
            s *= ga;
            if (s > 0.001f) {
                float hsl[3];
                toHsl(t, hsl);
                hsl[2] = std::min(hsl[2] + s, 1.f);
                fromHsl(hsl, t);
            }
        }
        for (int k = 0; k < 3; ++k) out[k] = t[k];
    }
};

class GlMakeupLipsSegV2Test : public makeup_test::GlLipPartBase {
protected:
    std::string lipsV2(const Lipstick& l, const std::string& colours, const std::string& extra = "") {
        char buf[1024];
        std::snprintf(buf, sizeof buf,
                      R"({"filterType": "lips_v2", "zPosition": 5, "intensity": 1.0, %s
                          "blend_resources": %s,
                          "lipV2Param": {"uMouthColor": %s, "uLightColor": [%g, %g, %g, %g],
                          "uThreshold": %g, "uShift": %g, "uShimmerMode": %s, "uShrink": %g,
                          "uSmoothMode": %s, "uGlossAlpha": %g, "uMetallightAlpha": %g, "uScale": %g,
                          "uLightMode": %s}})",
                      extra.c_str(), res("glitter").c_str(), colours.c_str(), l.light.x, l.light.y, l.light.z,
                      l.light.w, l.threshold, l.shift, l.shimmer ? "true" : "false", l.shrink,
                      l.smooth ? "true" : "false", l.gloss, l.metallic, l.scale, l.lightMode ? "true" : "false");
        return buf;
    }
    static std::vector<unsigned char> solid(int red) {
        return makeImage(16, 16, [red](int, int, unsigned char* o) {
            o[0] = static_cast<unsigned char>(red), o[1] = o[2] = 0, o[3] = 255;
        });
    }
    VQE::FaceLipsV2Filter* lips() const { return dynamic_cast<VQE::FaceLipsV2Filter*>(firstPart()); }
};

// Every pixel is the photo's or the CPU lipstick's (±2/255); enough of the
// second kind must exist.  Pixels near the window's edges are the sampler's.
TEST_F(GlMakeupLipsSegV2Test, FragmentMatchesTheCpuEvaluation) {
    const LipstickCase cases[] = {
        {"overlay_shimmer", false, true, true, 1.f, 0.9f, 0},
        {"light_glitter", true, true, true, 0.8f, 0.9f, 120},
        {"hsl_glitter", false, false, false, 1.f, 0.9f, 120},
        {"light_metallic_zero", true, true, true, 0.f, 0.9f, 0},
        {"no_light_alpha_zero", false, true, true, 1.f, 0.f, 0},
    };
    const std::vector<uint8_t> full(256 * 256, 255);
    for (const LipstickCase& c : cases) {
        Lipstick l;
        l.lightMode = c.lightMode, l.shimmer = c.shimmerMode, l.smooth = c.smoothMode, l.metallic = c.metallic;
        l.mouth.w = c.mouthAlpha;
        l.glitter = c.glitter / 255.f;
        char colour[128];
        std::snprintf(colour, sizeof colour, "[%g, %g, %g, %g]", l.mouth.x, l.mouth.y, l.mouth.z, l.mouth.w);
        loadLips(c.name, {lipsV2(l, colour)}, 0, {{"glitter000.png", solid(c.glitter)}});
        const std::vector<unsigned char> out = drawFace(full, 256);
        ASSERT_TRUE(lips()) << c.name;
        const VRC::Mat4 st = lips()->getStMatrix();
        long lipstick = 0, wrong = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                const float sx = st.get(0, 0) * px + st.get(0, 1) * py + st.get(0, 3);
                const float sy = st.get(1, 0) * px + st.get(1, 1) * py + st.get(1, 3);
                if (sx < 0.01f || sx > 0.99f || sy < 0.01f || sy > 0.99f) continue;
                const size_t i = static_cast<size_t>((y * kSize + x) * 4);
                const float src[3] = {photo[i] / 255.f, photo[i + 1] / 255.f, photo[i + 2] / 255.f};
                float want[3];
                l.eval(src, sx, want);
                bool isPhoto = true, isLip = true;
                for (int k = 0; k < 3; ++k) {
                    isPhoto = isPhoto && std::abs(int(out[i + k]) - int(photo[i + k])) <= 2;
                    isLip = isLip && std::abs(int(out[i + k]) - int(std::lround(std::clamp(want[k], 0.f, 1.f) * 255.f))) <= 2;
                }
                lipstick += isLip && !isPhoto;
                wrong += !isLip && !isPhoto;
            }
        EXPECT_EQ(wrong, 0) << c.name;
        if (c.mouthAlpha > 0.f) EXPECT_GT(lipstick, 1000) << c.name;
        else EXPECT_EQ(changedPixels(out, photo), 0) << c.name << ": no colour and no overlay";
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlMakeupLipsSegV2Test, WeightCurvesFollowTheirTables) {
    const std::array<uint8_t, 256> w1 = VQE::FaceLipsV2Filter::weightTable(1);
    const std::array<uint8_t, 256> w2 = VQE::FaceLipsV2Filter::weightTable(2);
    const int head[] = {0, 0, 0, 0, 1, 1, 1, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 16, 17, 19, 21, 23, 25,
                        27, 29, 31, 33, 36, 38, 40, 43, 46, 48, 51, 54, 57, 60, 63, 66, 70, 73, 76, 80, 81, 83,
                        85, 87, 89, 90, 92, 94, 96, 97, 99, 101, 103, 105, 106, 108, 110, 112, 113, 115, 117,
                        119, 121, 122, 124, 126, 128, 129, 131, 133, 135, 137, 138, 140, 142, 144, 145, 147,
                        149, 151, 153, 154, 156, 158, 160, 161, 163, 165, 167, 169, 170, 172, 174, 176, 178};
    for (int i = 0; i < 256; ++i) {
        const int want1 = i <= 100 ? head[i] : 178 + (i - 101) / 2;
        EXPECT_EQ(w1[static_cast<size_t>(i)], want1) << "weight1 " << i;
    }
    EXPECT_EQ(w1[255], 255);
    const struct {
        int from, to, value;
    } steps[] = {{0, 104, 194},   {105, 110, 192}, {111, 117, 191}, {118, 124, 189}, {125, 131, 187},
                 {132, 138, 186}, {139, 145, 184}, {146, 152, 183}, {153, 159, 181}, {160, 166, 179},
                 {167, 173, 178}, {174, 180, 176}, {181, 186, 174}, {187, 193, 173}, {194, 200, 171},
                 {201, 207, 170}, {208, 214, 168}, {215, 221, 166}, {222, 228, 165}, {229, 235, 163},
                 {236, 242, 162}, {243, 249, 160}, {250, 255, 158}};
    for (const auto& s : steps)
        for (int i = s.from; i <= s.to; ++i) EXPECT_EQ(w2[static_cast<size_t>(i)], s.value) << "weight2 " << i;
}

TEST_F(GlMakeupLipsSegV2Test, WithoutAMaskTheFaceIsSkippedAndNothingSwaps) {
    Lipstick l;
    loadLips("nomask", {lipsV2(l, "[0.8, 0.1, 0.2, 0.9]")}, 0, {{"glitter000.png", solid(0)}});
    const std::vector<unsigned char> out = drawFace();
    EXPECT_EQ(filter->getOutputTexture(), input.get()) << "the frame stays in the input";
    EXPECT_EQ(changedPixels(out, photo, 0), 0);
    // Sides the record cannot hold, or none, count as no mask.
    for (int side : {300, 0}) {
        drawFace(makeup_test::lipRing(256), side);
        EXPECT_EQ(filter->getOutputTexture(), input.get()) << side;
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlMakeupLipsSegV2Test, ASmallMaskIsEnlargedBeforeTheWindowIsCut) {
    Lipstick l;
    loadLips("small", {lipsV2(l, "[0.8, 0.1, 0.2, 0.9]")}, 0, {{"glitter000.png", solid(0)}});
    float warp[6];
    makeup_test::lipWarp(warp);
    drawFace(makeup_test::lipRing(128), 128);
    ASSERT_TRUE(lips());
    EXPECT_NEAR(lips()->getStMatrix().get(0, 0), 2.f * warp[0] / 128.f, 1e-5f);
    EXPECT_NEAR(lips()->getStMatrix().get(0, 3), (2.f * warp[2] - 73.f) / 128.f, 1e-4f);
    EXPECT_NEAR(lips()->getStMatrix().get(1, 3), (2.f * warp[5] - 112.f) / 128.f, 1e-4f);
    drawFace(makeup_test::lipRing(256), 256);
    EXPECT_NEAR(lips()->getStMatrix().get(0, 0), warp[0] / 128.f, 1e-5f);
    EXPECT_NE(filter->getOutputTexture(), input.get());
}

TEST_F(GlMakeupLipsSegV2Test, ColoursCycleOverTwoHundredDraws) {
    Lipstick l;
    const struct {
        const char* colours;
        Vec4 at50, at100;
    } cases[] = {
        {"[0.8, 0.1, 0.2, 0.9]", {0.8f, 0.1f, 0.2f, 0.9f}, {0.8f, 0.1f, 0.2f, 0.9f}},
        // Trailing numbers that make no quadruple are dropped.
        {"[1, 0, 0, 1, 0, 0, 1, 0.5, 0.3]", {0.5f, 0.f, 0.5f, 0.75f}, {0.f, 0.f, 1.f, 0.5f}},
    };
    for (const auto& c : cases) {
        loadLips("cycle", {lipsV2(l, c.colours)}, 0, {{"glitter000.png", solid(0)}});
        drawFace(makeup_test::lipRing(256), 256);  // the first face: phase 0.005
        auto* part = lips();
        ASSERT_TRUE(part);
        VQE::FaceBaseV2Param* face = filter->getFaceParams().at(0).get();
        VRC::CBundle bundle;
        const auto expectColour = [&](const Vec4& want, int draws) {
            const Vec4& got = part->getMouthColor();
            EXPECT_NEAR(got.x, want.x, 1e-3f) << c.colours << " after " << draws;
            EXPECT_NEAR(got.y, want.y, 1e-3f);
            EXPECT_NEAR(got.z, want.z, 1e-3f);
            EXPECT_NEAR(got.w, want.w, 1e-3f);
        };
        const Vec4 first = part->getColorList().front();
        for (int draws = 2; draws <= 200; ++draws) {
            ASSERT_TRUE(part->updateTexture(bundle, nullptr, face));
            if (draws == 50) expectColour(c.at50, draws);
            if (draws == 100) expectColour(c.at100, draws);
        }
        expectColour(first, 200);
    }
}

TEST_F(GlMakeupLipsSegV2Test, TooFewMouthColourNumbersRefuseTheDraw) {
    Lipstick l;
    loadLips("fewcolours", {lipsV2(l, "[0.8, 0.1, 0.2]")}, 0, {{"glitter000.png", solid(0)}});
    drawFace(makeup_test::lipRing(256), 256);
    EXPECT_FALSE(firstPart()->isInit());
    EXPECT_EQ(filter->getOutputTexture(), input.get());
}

TEST_F(GlMakeupLipsSegV2Test, LipSegmentColoursOnlyInsideTheMask) {
    const std::vector<unsigned char> table = makeup_test::lookupTable([](float* c) {
        for (int k = 0; k < 3; ++k) c[k] = 1.f - c[k];
    });
    loadLips("seg", {R"({"filterType": "lips_seg", "zPosition": 1, "intensity": 1.0, "lookup_resources": )" +
                     res("lut") + "}"},
             0, {{"lut000.png", table}});
    const std::vector<uint8_t> ring = makeup_test::lipRing(256);
    const std::vector<unsigned char> out = drawFace(ring, 256);
    auto* part = dynamic_cast<VQE::FaceLipSegmentFilter*>(firstPart());
    ASSERT_TRUE(part);
    const VRC::Mat4 st = part->getStMatrix();
    long inside = 0, outside = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const size_t i = static_cast<size_t>((y * kSize + x) * 4);
            const float px = x + 0.5f, py = y + 0.5f;
            const float mx = (st.get(0, 0) * px + st.get(0, 1) * py + st.get(0, 3)) * 256.f;
            const float my = (st.get(1, 0) * px + st.get(1, 1) * py + st.get(1, 3)) * 256.f;
            bool nearRing = false, deepInRing = true;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) {
                    const int sx = static_cast<int>(std::floor(mx)) + dx, sy = static_cast<int>(std::floor(my)) + dy;
                    const bool on = sx >= 0 && sy >= 0 && sx < 256 && sy < 256 && ring[static_cast<size_t>(sy * 256 + sx)];
                    nearRing = nearRing || on;
                    deepInRing = deepInRing && on;
                }
            const bool changed = std::abs(int(out[i]) - int(photo[i])) > 2 || std::abs(int(out[i + 1]) - int(photo[i + 1])) > 2 ||
                                 std::abs(int(out[i + 2]) - int(photo[i + 2])) > 2;
            if (changed && !nearRing) ++outside;
            if (deepInRing) {
                const Vec4 want = VQE::MakeupV2::addLipColor(
                    table.data(), Vec4(photo[i] / 255.f, photo[i + 1] / 255.f, photo[i + 2] / 255.f, 1.f));
                EXPECT_NEAR(out[i], want.x * 255.f, 2.5f) << x << "," << y;
                ++inside;
            }
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 150);
    // A frame that reports no mask drops the texture.
    drawFace({}, 0);
    EXPECT_EQ(part->getMaskTexture(), nullptr);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
