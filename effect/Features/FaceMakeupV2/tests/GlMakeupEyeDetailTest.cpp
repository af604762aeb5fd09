// Eye-detail retouching through the makeup filter on the demo photo with a
// region mask of one colour, and the second generation's blur sizing rules.

#include <gtest/gtest.h>

#include "effect/Features/FaceMakeupV2/filter/FaceEyeDetailsV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/FaceEyeDetailsV3Filter.h"
#include "effect/Features/FaceMakeupV2/tests/LipTestSupport.h"

namespace {

using makeup_test::makeImage;

struct Effects {
    float eye, pouch, folds;
};

class GlMakeupEyeDetailTest : public makeup_test::GlLipPartBase {
protected:
    void SetUp() override {
        makeup_test::GlLipPartBase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        VQE::MakeupV2::registerMakeupPart(VQE::MAKEUP_PART_EYE_DETAIL, [] { return new VQE::FaceEyeDetailsV2Filter(); });
        VQE::MakeupV2::registerMakeupPart(VQE::MAKEUP_PART_EYE_DETAIL_POMEL,
                                          [] { return new VQE::FaceEyeDetailsV3Filter(); });
    }
    // An "eye_detail" part whose region mask is one colour everywhere.
    void loadEyeDetail(const std::string& name, const unsigned char mask[3], const Effects& e) {
        char part[512];
        std::snprintf(part, sizeof part,
                      R"({"filterType": "eye_detail", "zPosition": 6, "intensity": 1.0,
                          "rect": {"x": 0, "y": 0, "width": 512, "height": 512}, "mask_resources": %s,
                          "FaceBeautyParam": {"eyeDetailIntensity": %g, "removePouchIntensity": %g,
                                              "removeNasolabialFoldsIntensity": %g}})",
                      res("region").c_str(), e.eye, e.pouch, e.folds);
        const auto image = makeImage(16, 16, [&](int, int, unsigned char* o) {
            o[0] = mask[0], o[1] = mask[1], o[2] = mask[2], o[3] = 255;
        });
        loadLips(name, {part}, 0, {{"region000.png", image}});
    }
    VQE::FaceEyeDetailsV2Filter* eyeDetail() const {
        return dynamic_cast<VQE::FaceEyeDetailsV2Filter*>(firstPart());
    }
    // The smallest and largest change of any channel against the photo.
    std::pair<int, int> changeRange(const std::vector<unsigned char>& out) const {
        int lo = 0, hi = 0;
        for (size_t i = 0; i < out.size(); i += 4)
            for (int k = 0; k < 3; ++k) {
                const int d = int(out[i + k]) - int(photo[i + k]);
                lo = std::min(lo, d), hi = std::max(hi, d);
            }
        return {lo, hi};
    }
};

TEST_F(GlMakeupEyeDetailTest, MaskChannelsSelectTheEffects) {
    const struct {
        const char* name;
        unsigned char mask[3];
        Effects effects;
        int minChange, maxChange;  // per channel, in 1/255
        bool changes;
    } cases[] = {
        // Blue and red together: neither brightening nor pouch removal.
        {"blue_red", {255, 0, 255}, {1.f, 1.f, 0.f}, 0, 0, false},
        // Pouch removal only lifts, by at most 0.2.
        {"pouch", {255, 0, 0}, {0.f, 1.f, 0.f}, 0, 52, true},
        // Fold removal by at most 0.3, whatever red and blue say.
        {"folds", {255, 255, 255}, {0.f, 0.f, 1.f}, 0, 77, true},
        // Brightening below 0.01 is off.
        {"eye_off", {0, 0, 255}, {0.009f, 0.f, 0.f}, 0, 0, false},
        // At 0.01 the mix weight is 0.005: within rounding of the photo.
        {"eye_faint", {0, 0, 255}, {0.01f, 0.f, 0.f}, 0, 2, false},
        // Brightening never darkens.
        {"eye_full", {0, 0, 255}, {1.f, 0.f, 0.f}, 0, 128, true},
    };
    for (const auto& c : cases) {
        loadEyeDetail(c.name, c.mask, c.effects);
        const std::vector<unsigned char> out = drawFace();
        const auto range = changeRange(out);
        EXPECT_GE(range.first, c.minChange - 1) << c.name;
        EXPECT_LE(range.second, c.maxChange + 1) << c.name;
        if (c.changes) EXPECT_GT(changedPixels(out, photo), 500) << c.name;
        else EXPECT_EQ(changedPixels(out, photo), 0) << c.name;
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlMakeupEyeDetailTest, BlurPassesOnlyWhenPouchOrFoldsAreAskedFor) {
    const unsigned char red[3] = {255, 0, 0};
    loadEyeDetail("noblur", red, {1.f, 0.f, 0.f});
    drawFace();
    ASSERT_TRUE(eyeDetail());
    EXPECT_EQ(eyeDetail()->getBlurPassCount(), 0);
    // The decision created the entries it looked up.
    EXPECT_EQ(eyeDetail()->getActiveIntensityMap().count("removePouchIntensity6"), 1u);
    loadEyeDetail("blur", red, {0.f, 0.5f, 0.f});
    drawFace();
    EXPECT_EQ(eyeDetail()->getBlurPassCount(), 2);
}

TEST_F(GlMakeupEyeDetailTest, TheActiveOverallKeyScalesTheRetouch) {
    const unsigned char red[3] = {255, 0, 0};
    loadEyeDetail("overall", red, {0.f, 1.f, 0.f});
    const std::vector<unsigned char> full = drawFace();
    firstPart()->setActiveIntensity("EyeDetailsIntensity6", 0.f);
    // The makeup filter skips a part at zero; drawn anyway, it leaves the photo.
    EXPECT_TRUE(firstPart()->getIntensityIsZeroFlag(6, 1));
    firstPart()->setActiveIntensity("EyeDetailsIntensity6", 0.5f);
    const std::vector<unsigned char> half = drawFace();
    EXPECT_FLOAT_EQ(firstPart()->getFloat("intensity"), 0.5f);
    long fullSum = 0, halfSum = 0;
    for (size_t i = 0; i < full.size(); i += 4) {
        fullSum += int(full[i]) - int(photo[i]);
        halfSum += int(half[i]) - int(photo[i]);
    }
    ASSERT_GT(fullSum, 1000);
    EXPECT_NEAR(static_cast<double>(halfSum) / fullSum, 0.5, 0.05);
    CALV_EXPECT_NO_GL_ERROR();
}

// The Pomel generation on its own layout: pouch lifting through the scaled
// copy, at 80 % of the asked strength.
TEST_F(GlMakeupEyeDetailTest, PomelLiftsThroughItsScaledCopy) {
    const auto red = makeImage(16, 16, [](int, int, unsigned char* o) { o[0] = 255, o[1] = o[2] = 0, o[3] = 255; });
    loadLips("pomel",
             {R"({"filterType": "eye_detail_pomel", "zPosition": 6, "intensity": 1.0, "mask_resources": )" +
              res("region") +
              R"(, "FaceBeautyParam": {"eyeDetailIntensity": 0, "removePouchIntensity": 1, )"
              R"("removeNasolabialFoldsIntensity": 0}})"},
             3, {{"region000.png", red}});
    const std::vector<unsigned char> out = drawFace();
    auto* part = dynamic_cast<VQE::FaceEyeDetailsV3Filter*>(firstPart());
    ASSERT_TRUE(part);
    EXPECT_EQ(part->getBlurPassCount(), 3) << "scale, blur1, blur2";
    EXPECT_EQ(part->getScaledViewport().m_width, 360u) << "a square frame";
    EXPECT_FLOAT_EQ(part->getFloat("removePouchIntensity"), 0.8f);
    const auto range = changeRange(out);
    EXPECT_GE(range.first, -1);
    EXPECT_LE(range.second, 42) << "at most 0.2 at 80 %";
    EXPECT_GT(changedPixels(out, photo), 500);
    CALV_EXPECT_NO_GL_ERROR();
}

class GlMakeupEyeDetailV3Test : public chain_test::GlEngineTest {};

TEST_F(GlMakeupEyeDetailV3Test, ScaledCopyFollowsTheAspectRatio) {
    VQE::FaceEyeDetailsV3Filter part;
    part.attachMakeupSharedObject(m_engine.get(), nullptr, "", nullptr);
    const struct {
        unsigned w, h, sw, sh;
    } cases[] = {{720, 1280, 324, 576}, {720, 1080, 360, 480}, {1080, 1080, 360, 360}, {1280, 720, 360, 360}};
    for (const auto& c : cases) {
        part.refreshRenderParam(c.w, c.h);
        EXPECT_EQ(part.getScaledViewport().m_width, c.sw) << c.w << "x" << c.h;
        EXPECT_EQ(part.getScaledViewport().m_height, c.sh) << c.w << "x" << c.h;
    }
}

TEST_F(GlMakeupEyeDetailV3Test, BlurStepFollowsTheFaceSizes) {
    // Image 300 x 400: diagonal 500.
    const struct {
        std::vector<int> diagonals;  // face rectangle diagonals in pixels (3-4-5 rectangles)
        float step;
    } cases[] = {{{150, 250}, 3.4f}, {{50, 100}, 0.68f}, {{15}, 0.1f}, {{}, 3.4f}, {{100}, 1.36f}};
    VQE::FaceEyeDetailsV3Filter part;
    for (const auto& c : cases) {
        algorithm_result_face_st faces;
        faces.image_width = 300, faces.image_height = 400;
        faces.face_info.face_count = static_cast<int>(c.diagonals.size());
        for (size_t i = 0; i < c.diagonals.size(); ++i) {
            AIRect& r = faces.face_info.base_infos[i].rect;
            r.left = 10, r.top = 20;
            r.right = 10 + c.diagonals[i] * 3 / 5, r.bottom = 20 + c.diagonals[i] * 4 / 5;
        }
        VRC::CBundle bundle;
        bundle.SetHandle("facedetect", &faces);
        part.updateBlurPixelStep(bundle);
        EXPECT_NEAR(part.getBlurStep(), c.step, 1e-4f) << c.diagonals.size();
    }
    EXPECT_FALSE(part.isDetectSizeChanged()) << "the size changed only at the first result";
}

TEST_F(GlMakeupEyeDetailV3Test, ZeroFlagNeedsThePouchEntry) {
    VQE::FaceEyeDetailsV3Filter part;
    EXPECT_FALSE(part.getIntensityIsZeroFlag(2, 1)) << "nothing set";
    part.setActiveIntensity("eyeDetailIntensity2", 0.f);
    EXPECT_FALSE(part.getIntensityIsZeroFlag(2, 1)) << "eye detail alone";
    EXPECT_TRUE(part.getIntensityIsZeroFlag(2, 0)) << "no faces";
    part.setActiveIntensity("removePouchIntensity2", 0.f);
    EXPECT_TRUE(part.getIntensityIsZeroFlag(2, 1));
    part.setActiveIntensity("removeNasolabialFoldsIntensity2", 0.3f);
    EXPECT_FALSE(part.getIntensityIsZeroFlag(2, 1));
}

}  // namespace
