// The keypoint mesh filter and the face morph on a real context.  The mesh
// output is compared with the CPU reference of the vertex stage at every
// grid vertex followed by the mesh probe; the morph with a per-pixel CPU
// copy of its shader.  Frames it must not distort come back unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/FaceDistortion/CatFaceDistortionFilter.h"
#include "effect/Features/FaceDistortion/FaceDistortionFilter.h"
#include "effect/Features/FaceDistortion/FaceMorphFilter.h"
#include "effect/Features/FaceDistortion/tests/FaceDistortionTestSupport.h"
#include "effect/Features/FaceDistortionV3/tests/UniformLimitsSupport.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"

namespace {

using VQE::FaceDistortionFilter;
using VQE::FixedFace;
using VQE::FixedFaceSource;
using VQE::vqe_face_distortion_item_st;
using VQE::vqe_filter_face_distortion_st;
using VRC::Vec2;

vqe_face_distortion_item_st item(int type, int pos, float scale, float rx, float ry, int angle = 0, float ox = 0.f,
                                 float oy = 0.f) {
    vqe_face_distortion_item_st it;
    it.type = type;
    it.pos = pos;
    it.scale = scale;
    it.radiusX = rx;
    it.radiusY = ry;
    it.angle = angle;
    it.offsetX = ox;
    it.offsetY = oy;
    return it;
}

// Eight items over eyes, cheeks, jaw, nose and mouth.
std::vector<vqe_face_distortion_item_st> eightItems() {
    return {item(1, 74, 6.f, 2.6f, 2.6f),       item(1, 77, 6.f, 2.6f, 2.6f),
            item(2, 4, 1.2f, 4.f, 4.f, 0),      item(2, 28, 1.2f, 4.f, 4.f, 180),
            item(2, 16, 0.8f, 4.f, 3.f, -90),   item(1, 46, -4.f, 2.f, 2.f, 0, 0.2f, 0.3f),
            item(2, 93, 0.6f, 3.f, 2.f, 90, 0.f, 0.5f), item(1, 55, 3.f, 1.5f, 2.5f, 0, -0.3f, 0.f)};
}

class GlFaceDistortionFilter : public chain_test::GlEngineTest {
protected:
    std::unique_ptr<FaceDistortionFilter> makeFilter(int w, int h, std::vector<vqe_face_distortion_item_st> items,
                                                     bool lock = false, const VQE::vqe_ft_trigger_st* trigger = nullptr) {
        std::unique_ptr<FaceDistortionFilter> f(new FaceDistortionFilter());
        prepare(*f, "fd", static_cast<unsigned>(w), static_cast<unsigned>(h));
        auto* record = new vqe_filter_face_distortion_st();
        record->items = std::move(items);
        record->lockPortrait = lock;
        if (trigger) record->trigger.reset(new VQE::vqe_ft_trigger_st(*trigger));
        f->setParam(record);
        return f;
    }

    template <class F>
    std::vector<unsigned char> drawFrame(F& filter, const std::vector<unsigned char>& frame, int w, int h,
                                         const std::vector<FixedFace>& faces, uint32_t actions = 0) {
        auto input = upload(frame, static_cast<unsigned>(w), static_cast<unsigned>(h), "fd_input");
        filter.setInputTexture(input.get(), 0);
        auto result = fd_test::faceResult(faces, w, h, actions);
        VRC::CBundle bundle;
        bundle.SetHandle("facedetect", result.get());
        bundle.SetInt("display_width", w);
        bundle.SetInt("display_height", h);
        filter.processNewFrame(bundle, 0);
        std::vector<unsigned char> out;
        EXPECT_NE(filter.getOutputTexture(), nullptr);
        if (filter.getOutputTexture()) out = read(filter.getOutputTexture());
        CALV_EXPECT_NO_GL_ERROR();
        return out;
    }

    // Compared pixels within 4/255 of the reference; at least `minProbes`
    // of them, and `minMoved` pixels the distortion changed.
    void expectReference(const std::vector<unsigned char>& out, const std::vector<unsigned char>& frame, int w, int h,
                         const VQE::FaceDistortionUniforms& u, long minMoved, const std::string& name) {
        const fd_test::Expected e = fd_test::meshReference(frame, w, h, u);
        ASSERT_EQ(out.size(), e.rgba.size());
        long probes = 0, over = 0;
        std::vector<unsigned char> expected = e.rgba;
        for (size_t i = 0; i < e.compare.size(); ++i) {
            if (!e.compare[i]) {
                std::copy(&out[i * 4], &out[i * 4 + 4], &expected[i * 4]);
                continue;
            }
            ++probes;
            for (int k = 0; k < 4; ++k)
                if (std::abs(int(out[i * 4 + k]) - int(e.rgba[i * 4 + k])) > 4) {
                    ++over;
                    break;
                }
        }
        EXPECT_GE(probes, 500) << name;
        EXPECT_EQ(over, 0) << name;
        EXPECT_GE(beauty_test::countOver(e.rgba, frame, 8), minMoved) << name << ": the reference moved too little";
        if (over) expectImage(out, expected, static_cast<unsigned>(w), static_cast<unsigned>(h), 4, name);
    }
};

TEST_F(GlFaceDistortionFilter, EachItemTypeAndAPackageOfEightMatchTheReference) {
    const int w = 720, h = 1280;
    const std::vector<unsigned char> frame = fd_test::checker(w, h);
    const std::vector<FixedFace> faces = {FixedFaceSource::syntheticFace(w, h, 160.f, Vec2(360.f, 500.f), 8.f)};
    struct Case {
        const char* name;
        std::vector<vqe_face_distortion_item_st> items;
        long minMoved;
    };
    const Case cases[] = {
        {"fd_scale", {item(1, 74, 6.f, 2.6f, 2.6f, 0, 0.3f, -0.2f)}, 200},
        {"fd_shift", {item(2, 4, 1.2f, 4.f, 3.f, 30)}, 200},
        {"fd_eight", eightItems(), 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto filter = makeFilter(w, h, c.items);
        const std::vector<unsigned char> out = drawFrame(*filter, frame, w, h, faces);
        ASSERT_TRUE(filter->lastDrew());
        expectReference(out, frame, w, h, filter->getLastUniforms(), c.minMoved, c.name);
    }
    // Type 3 is kept but moves nothing.
    auto filter = makeFilter(w, h, {item(3, 74, 6.f, 2.6f, 2.6f)});
    EXPECT_EQ(beauty_test::countOver(drawFrame(*filter, frame, w, h, faces), frame, 1), 0);
}

TEST_F(GlFaceDistortionFilter, TwoSyntheticFacesAndThePhotoMatchTheReference) {
    {
        const int w = 720, h = 1280;
        const std::vector<unsigned char> frame = fd_test::checker(w, h);
        const std::vector<FixedFace> faces = {FixedFaceSource::syntheticFace(w, h, 140.f, Vec2(250.f, 400.f)),
                                              FixedFaceSource::syntheticFace(w, h, 120.f, Vec2(480.f, 900.f), -12.f)};
        auto filter = makeFilter(w, h, eightItems());
        const std::vector<unsigned char> out = drawFrame(*filter, frame, w, h, faces);
        EXPECT_EQ(filter->getLastUniforms().counts[1], 20);
        expectReference(out, frame, w, h, filter->getLastUniforms(), 3000, "fd_two_faces");
    }
    {
        FixedFace face;
        ASSERT_TRUE(FixedFaceSource::loadFaceFile(
            std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", face));
        const std::vector<unsigned char> frame = beauty_test::demoFrame(512, 512);
        auto filter = makeFilter(512, 512, eightItems());
        const std::vector<unsigned char> out = drawFrame(*filter, frame, 512, 512, {face});
        expectReference(out, frame, 512, 512, filter->getLastUniforms(), 500, "fd_photo");
    }
}

// The mesh stage packs its forty slots: on an engine limited to what every
// GLES 2 device offers, its programs declare at most 128 vertex and 16
// fragment vectors, and the photo with two faces matches the reference.
TEST_F(GlFaceDistortionFilter, TheMeshProgramFitsTheGles2MinimumsOnThePhotoWithTwoFaces) {
    const limits_test::TwoFacePhoto photo = limits_test::twoFacePhoto();
    limits_test::Gles2MinimumLimits limits(*m_engine);
    auto filter = makeFilter(photo.width, photo.height, eightItems());
    const std::vector<unsigned char> out = drawFrame(*filter, photo.rgba, photo.width, photo.height, photo.faces);
    ASSERT_TRUE(filter->lastDrew());
    EXPECT_EQ(filter->getLastUniforms().counts[1], 20);
    expectReference(out, photo.rgba, photo.width, photo.height, filter->getLastUniforms(), 1000, "fd_two_photo");
    EXPECT_GE(limits_test::expectLiveProgramsWithinGles2Minimums("mesh distortion"), 1u);
}

TEST_F(GlFaceDistortionFilter, RollLockAndFaceListLeaveTheInput) {
    const int w = 360, h = 640;
    const std::vector<unsigned char> frame = fd_test::checker(w, h);
    const std::vector<FixedFace> rolled = {FixedFaceSource::syntheticFace(w, h, 90.f, Vec2(180.f, 300.f), 31.f)};
    auto locked = makeFilter(w, h, eightItems(), true);
    EXPECT_EQ(drawFrame(*locked, frame, w, h, rolled), frame);
    EXPECT_FALSE(locked->lastDrew());
    auto free = makeFilter(w, h, eightItems(), false);
    EXPECT_GT(beauty_test::countOver(drawFrame(*free, frame, w, h, rolled), frame, 8), 200);

    // Only face 3 listed, two detected: nothing to distort.
    const std::vector<FixedFace> two = {FixedFaceSource::syntheticFace(w, h, 80.f, Vec2(120.f, 200.f)),
                                        FixedFaceSource::syntheticFace(w, h, 80.f, Vec2(240.f, 450.f))};
    auto listed = makeFilter(w, h, eightItems());
    listed->setFaceIndex({3});
    EXPECT_EQ(drawFrame(*listed, frame, w, h, two), frame);
    // Listing face 1 distorts only that one: the first face's area stays.
    listed->setFaceIndex({1});
    const std::vector<unsigned char> out = drawFrame(*listed, frame, w, h, two);
    EXPECT_EQ(listed->getLastUniforms().counts[1], 0);
    expectReference(out, frame, w, h, listed->getLastUniforms(), 200, "fd_listed");

    // No face at all.
    EXPECT_EQ(drawFrame(*free, frame, w, h, {}), frame);
}

TEST_F(GlFaceDistortionFilter, TriggerAnimationScalesTheDistortion) {
    const int w = 360, h = 640;
    const std::vector<unsigned char> frame = fd_test::checker(w, h);
    const std::vector<FixedFace> faces = {FixedFaceSource::syntheticFace(w, h, 100.f, Vec2(180.f, 300.f))};
    VQE::vqe_ft_trigger_st trigger;
    trigger.actionMask = 0x20;
    trigger.keep = true;
    trigger.animation = true;
    trigger.animationLength = 4;
    trigger.keyValues = {0.0, 1.0};
    trigger.keyTimes = {0.0, 4.0};
    auto filter = makeFilter(w, h, {item(1, 74, 6.f, 2.6f, 2.6f), item(2, 4, 1.2f, 4.f, 4.f)}, false, &trigger);
    filter->setIntensity(VQE::VQE_FACE_PART_LEFT_EYE, 0.8f);
    // Without the action the trigger waits at the curve's start: nothing moves.
    EXPECT_EQ(drawFrame(*filter, frame, w, h, faces, 0), frame);
    EXPECT_TRUE(filter->hasTrigger());
    EXPECT_FLOAT_EQ(filter->getAnimationValue(), 0.f);
    // The action fades it in a quarter per frame.
    const float expected[] = {0.25f, 0.5f, 0.75f};
    for (float value : expected) {
        SCOPED_TRACE(value);
        const std::vector<unsigned char> out = drawFrame(*filter, frame, w, h, faces, 0x20);
        EXPECT_FLOAT_EQ(filter->getAnimationValue(), value);
        EXPECT_FLOAT_EQ(filter->getLastUniforms().intensitys[0], 0.8f * value);
        EXPECT_FLOAT_EQ(filter->getLastUniforms().intensitys[1], value);
        expectReference(out, frame, w, h, filter->getLastUniforms(), 20, "fd_trigger");
    }
    // Deactivation starts the trigger over.
    filter->active(false);
    filter->active(true);
    drawFrame(*filter, frame, w, h, faces, 0);
    EXPECT_FLOAT_EQ(filter->getAnimationValue(), 0.f);
}

TEST_F(GlFaceDistortionFilter, PackageInitialIntensityUnlessTheAppSetOneFirst) {
    const int w = 180, h = 320;
    const std::vector<unsigned char> frame = fd_test::checker(w, h);
    const std::vector<FixedFace> faces = {FixedFaceSource::syntheticFace(w, h, 60.f, Vec2(90.f, 150.f))};
    for (bool early : {false, true}) {
        SCOPED_TRACE(early);
        auto filter = makeFilter(w, h, {item(1, 74, 6.f, 2.6f, 2.6f)});
        dynamic_cast<vqe_filter_face_distortion_st*>(filter->getParam())->intensityInitialValue = 0.6f;
        if (early) filter->setTransitionIntensity(0.5f);
        drawFrame(*filter, frame, w, h, faces);
        EXPECT_FLOAT_EQ(filter->getLastUniforms().intensitys[0], early ? 0.5f : 0.6f);
    }
}

TEST_F(GlFaceDistortionFilter, CatFilterDistortsCatFacesOnly) {
    const int w = 360, h = 640;
    const std::vector<unsigned char> frame = fd_test::checker(w, h);
    algorithm_result_cat_face_st cats;
    cats.face_count = 1;
    for (int i = 0; i < 82; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / 82.0;
        cats.faces[0].points_array[i] = Vec2(180.f + 70.f * static_cast<float>(std::cos(a)),
                                             320.f + 90.f * static_cast<float>(std::sin(a)));
    }
    cats.faces[0].points_array[80] = Vec2(150.f, 300.f);
    cats.faces[0].points_array[81] = Vec2(215.f, 300.f);
    cats.faces[0].extra[1] = 6.f;
    VQE::CatFaceDistortionFilter filter;
    prepare(filter, "cat", w, h);
    auto* record = new vqe_filter_face_distortion_st();
    record->filterType = VQE::CatFaceDistortionFilter::TYPE_NAME;
    record->items = {item(1, 80, 6.f, 2.6f, 2.6f), item(1, 81, 6.f, 2.6f, 2.6f), item(2, 3, 1.2f, 4.f, 4.f)};
    filter.setParam(record);
    filter.setIntensity(VQE::VQE_FACE_PART_LEFT_EYE, 0.5f);
    auto input = upload(frame, w, h, "cat_input");
    const auto drawWith = [&](const char* key, void* result) {
        filter.setInputTexture(input.get(), 0);
        VRC::CBundle bundle;
        bundle.SetHandle(key, result);
        bundle.SetInt("display_width", w);
        bundle.SetInt("display_height", h);
        filter.processNewFrame(bundle, 0);
        std::vector<unsigned char> out = read(filter.getOutputTexture());
        CALV_EXPECT_NO_GL_ERROR();
        return out;
    };
    const std::vector<unsigned char> out = drawWith("catfacedetect", &cats);
    ASSERT_TRUE(filter.lastDrew());
    EXPECT_FLOAT_EQ(filter.getLastUniforms().intensitys[0], 0.5f);
    EXPECT_FLOAT_EQ(filter.getLastUniforms().intensitys[1], 1.f);
    expectReference(out, frame, w, h, filter.getLastUniforms(), 100, "fd_cat");
    // Human faces do not drive it.
    auto humans = fd_test::faceResult({FixedFaceSource::syntheticFace(w, h, 80.f, Vec2(180.f, 300.f))}, w, h);
    EXPECT_EQ(drawWith("facedetect", humans.get()), frame);
    EXPECT_FALSE(filter.lastDrew());
}

// ---- face morph ---------------------------------------------------------------------

const float kS[2] = {0.72f, 1.28f};

struct P {
    double x, y;
};
P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P operator*(P a, double k) { return {a.x * k, a.y * k}; }
double dist(P a, P b) { return std::hypot(a.x - b.x, a.y - b.y); }

P enlarge(P c, P centre, double R, double s) {
    const double q = dist(c, centre) / R;
    const double w = std::clamp(1.0 - s * (1.0 - q * q), 0.0, 1.0);
    return centre + (c - centre) * w;
}
P narrow(P c, P centre, double R, double s) {
    const double q = dist(c, centre) / R;
    const double w = std::clamp(1.0 - s * (1.0 - q * q), 0.0001, 1.0);
    return centre + (c - centre) * (1.0 / w);
}
P stretch(P c, P src, P dst, double R) { return c - (dst - src) * std::clamp(1.0 - dist(c, src) / R, 0.0, 1.0); }

// The morph shader for the pixel at texture position tc; points normalised.
P morph(P tc, const std::vector<P>& loc, double intensity) {
    if (!(loc[3].x > 0.03 && loc[3].y > 0.03)) return tc;
    auto s = [&](int i) { return P{loc[static_cast<size_t>(i)].x * kS[0], loc[static_cast<size_t>(i)].y * kS[1]}; };
    const P p98 = s(0), p102 = s(1), p16 = s(2), p46 = s(3), p74 = s(4), p77 = s(5), p43 = s(6), p82 = s(7),
            p83 = s(8), p84 = s(9), p90 = s(10), p6 = s(11), p26 = s(12), p8 = s(13), p24 = s(14), p11 = s(15),
            p21 = s(16), p45 = s(17);
    const double L = dist(p74, p77);
    const P start{tc.x * kS[0], tc.y * kS[1]};
    P c = start;
    c = narrow(c, p74, 0.45 * L, 0.28);
    c = narrow(c, p77, 0.45 * L, 0.28);
    c = enlarge(c, p43, 1.5 * L, 0.12);
    c = stretch(c, p82, p82 + (p82 - p83) * 0.215, 0.35 * L);
    c = stretch(c, p83, p83 + (p83 - p82) * 0.215, 0.35 * L);
    c = enlarge(c, p46, 0.5 * L, 0.12);
    const P v = (p16 - p46) * (1.0 / dist(p46, p16));
    c = enlarge(c, (p98 + p102) * 0.5 + v * (L * 0.041), 1.2 * L, 0.234);
    c = stretch(c, p84, p84 + (p84 - p90) * 0.25, 0.4 * L);
    c = stretch(c, p90, p90 + (p90 - p84) * 0.25, 0.4 * L);
    c = enlarge(c, p6 + (p46 - p6) * 0.2, 0.75 * L, 0.24);
    c = enlarge(c, p26 + (p46 - p26) * 0.2, 0.75 * L, 0.24);
    for (const auto& pr : {std::make_pair(p8, 0.105), std::make_pair(p24, 0.105)}) {
        const P src = pr.first + (pr.first - p45) * 0.105;
        c = stretch(c, src, src + (src - p45) * pr.second, 1.1 * L);
    }
    for (const P& p : {p11, p21}) {
        const P src = p + (p - p46) * 0.105;
        c = stretch(c, src, src + (src - p46) * 0.1051, 1.1 * L);
    }
    c = start + (c - start) * intensity;
    return {c.x / kS[0], c.y / kS[1]};
}

std::vector<unsigned char> morphReference(const std::vector<unsigned char>& frame, int w, int h, const FixedFace& face,
                                          double intensity) {
    std::vector<P> loc;
    for (int i = 0; i < VQE::FaceMorphFilter::kLocations; ++i) {
        const Vec2& p = face.points[static_cast<size_t>(VQE::FaceMorphFilter::kLandmarks[i])];
        loc.push_back({static_cast<float>(p.x / w), static_cast<float>(p.y / h)});
    }
    std::vector<unsigned char> out(frame.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const P c = morph({(x + 0.5) / w, (y + 0.5) / h}, loc, intensity);
            for (int k = 0; k < 4; ++k)
                out[static_cast<size_t>((y * w + x) * 4 + k)] = static_cast<unsigned char>(
                    std::lround(std::clamp(mesh_probe::bilinear(frame, w, h, c.x, c.y, k), 0.0, 1.0) * 255.0));
        }
    return out;
}

TEST_F(GlFaceDistortionFilter, MorphMatchesItsShaderOnTheFirstFaceOnly) {
    FixedFace face;
    ASSERT_TRUE(FixedFaceSource::loadFaceFile(
        std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", face));
    const int w = 512, h = 512;
    const std::vector<unsigned char> frame = beauty_test::demoFrame(w, h);
    VQE::FaceMorphFilter morph;
    prepare(morph, "morph", w, h);
    // A second face elsewhere changes nothing.
    FixedFace other = FixedFaceSource::syntheticFace(w, h, 60.f, Vec2(420.f, 420.f));
    const std::vector<unsigned char> out = drawFrame(morph, frame, w, h, {face, other});
    ASSERT_TRUE(morph.lastDrew());
    const std::vector<unsigned char> expected = morphReference(frame, w, h, face, 1.0);
    EXPECT_GT(beauty_test::countOver(expected, frame, 8), 500);
    expectImage(out, expected, w, h, 3, "morph_photo");

    morph.setIntensity(0.5f);
    expectImage(drawFrame(morph, frame, w, h, {face}), morphReference(frame, w, h, face, 0.5), w, h, 3, "morph_half");
    morph.setIntensity(0.f);
    EXPECT_EQ(beauty_test::countOver(drawFrame(morph, frame, w, h, {face}), frame, 1), 0);
    morph.setIntensity(1.f);
    FixedFace low = face;
    low.points[46] = Vec2(0.02f * w, low.points[46].y);
    EXPECT_EQ(beauty_test::countOver(drawFrame(morph, frame, w, h, {low}), frame, 1), 0);
    EXPECT_EQ(drawFrame(morph, frame, w, h, {}), frame);
    EXPECT_FALSE(morph.lastDrew());
}

}  // namespace
