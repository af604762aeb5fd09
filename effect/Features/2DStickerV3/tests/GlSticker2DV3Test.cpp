// The 2D sticker V3 filter drawing on a real context: clips placed by
// pinning, by four face landmarks (perspective) and from the render cache,
// compared with CPU composites of the same quads; blended clips, the
// lost-target pause and event, and the messages to the app.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/2DStickerV3/Sticker2DV3Feature.h"
#include "effect/Features/2DStickerV3/filter/Sticker2DV3Filter.h"
#include "effect/Features/2DSticker/tests/StickerGlSupport.h"
#include "effect/Features/2DStickerV3/tests/StickerV3TestSupport.h"
#include "effect/Features/Base/ImageBaseProcessor.h"
#include "effect/Features/Base/tests/BlendReference.h"
#include "effect/Features/FaceMakeupV2/tests/AstronautFixture.h"
#include "effect/base/Image2DManager.h"
#include "effect/base/ImageManager.h"
#include "effect/base/RCResultTexture.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/algorithm/AlgorithmResultArScan.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/util/image/Image.h"
#include "render_core/util/message/MessageCenter.h"

namespace VQE {
namespace {

using sticker_v3_test::clipOf;
using sticker_v3_test::pointOf;
using sticker_v3_test::setPosition;

constexpr int kClipW = 64, kClipH = 32;

// The clip image: red ramps across, green down, opaque.
std::vector<unsigned char> clipImage() {
    std::vector<unsigned char> p(kClipW * kClipH * 4);
    for (int y = 0; y < kClipH; ++y)
        for (int x = 0; x < kClipW; ++x) {
            unsigned char* px = &p[(y * kClipW + x) * 4];
            px[0] = static_cast<unsigned char>(x * 4);
            px[1] = static_cast<unsigned char>(y * 8);
            px[2] = 128;
            px[3] = 255;
        }
    return p;
}

class FakeEffect : public EffectInterface {
public:
    RenderCache* getRenderCache() override { return &cache; }
    ImageManager* getImageManager() override { return &images; }
    RenderCache cache;
    ImageManager images;
};

// Records the events the filter sends instead of putting them on a bus.
class RecordingFilter : public Sticker2DV3Filter {
public:
    std::vector<int> codes;

protected:
    void sendAnimaionEvent(const std::string&, const std::string&, int code) override { codes.push_back(code); }
};

class PostedMessages : public VRC::MessageSender {
public:
    struct Post {
        int id;
        long first;
        std::string text;
    };
    static std::vector<Post>& posts() {
        static std::vector<Post> p;
        return p;
    }
    bool postMsg(int id, long first, long, const char* text) override {
        posts().push_back({id, first, text ? text : ""});
        return true;
    }
};

// Bilinear sample (clamped) of an RGBA image at texture coordinates.
void sample(const std::vector<unsigned char>& img, int w, int h, float s, float t, float out[4]) {
    const float x = s * w - 0.5f, y = t * h - 0.5f;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    const auto at = [&](int xi, int yi, int c) {
        xi = std::min(std::max(xi, 0), w - 1);
        yi = std::min(std::max(yi, 0), h - 1);
        return static_cast<float>(img[(yi * w + xi) * 4 + c]);
    };
    for (int c = 0; c < 4; ++c)
        out[c] = (at(x0, y0, c) * (1 - fx) + at(x0 + 1, y0, c) * fx) * (1 - fy) +
                 (at(x0, y0 + 1, c) * (1 - fx) + at(x0 + 1, y0 + 1, c) * fx) * fy;
}

// The CPU composite: every output pixel whose centre the quad (device
// coordinates, perspective) covers shows the clip, the rest the background.
std::vector<unsigned char> composite(const std::vector<unsigned char>& background, int w, int h,
                                     const std::vector<VRC::Vec2>& quad, const std::vector<unsigned char>& clip,
                                     int cw, int ch) {
    const VRC::Vec2 corners[4] = {quad[0], quad[1], quad[2], quad[3]};
    const VRC::Vec2 tex[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    float m[9];
    std::vector<unsigned char> out = background;
    if (!Sticker2DV3Filter::getPerspectiveTransformLU(corners, tex, m)) return out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = (x + 0.5f) / w * 2.f - 1.f, dy = (y + 0.5f) / h * 2.f - 1.f;
            const float wq = m[6] * dx + m[7] * dy + m[8];
            const float s = (m[0] * dx + m[1] * dy + m[2]) / wq, t = (m[3] * dx + m[4] * dy + m[5]) / wq;
            if (s < 0.f || s > 1.f || t < 0.f || t > 1.f) continue;
            float c[4];
            sample(clip, cw, ch, s, t, c);
            unsigned char* px = &out[(y * w + x) * 4];
            for (int k = 0; k < 4; ++k)
                px[k] = static_cast<unsigned char>(std::lround(c[k] + px[k] * (1.f - c[3] / 255.f)));
        }
    return out;
}

class GlSticker2DV3Test : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        chain_test::GlEngineTest::SetUp();
        m_effect = std::make_unique<FakeEffect>();
        m_effect->images.setTextureManager(m_engine->getTextureManager());
        m_dir = platform::testing::scratchDir("sticker_v3", ::testing::UnitTest::GetInstance()->current_test_info()->name());
        const auto img = clipImage();
        ASSERT_TRUE(platform::testing::writePng(m_dir + "/clip.png", img.data(), kClipW, kClipH));
    }
    void TearDown() override {
        m_filter.reset();
        m_manager.reset();
        m_input.reset();
        m_effect.reset();  // its image cache and render cache hold textures
        chain_test::GlEngineTest::TearDown();
    }
    // A filter over the given clips on a w×h output.
    void makeFilter(std::vector<vqe_2dsticker_v3_clip_st> clips, int w, int h) {
        m_filter.reset();  // it removes its processors from the manager
        m_manager = std::make_unique<Image2DManager>(m_effect.get());
        m_filter = std::make_unique<RecordingFilter>();
        auto* param = new vqe_filter_2dsticker_v3_st();
        param->texturefiles = {m_dir + "/clip.png"};
        for (auto& clip : clips) {
            if (clip.type.empty()) {
                clip.type = "image";
                clip.idx = {0};
            }
            param->parts["e"].clips[clip.name] = clip;
        }
        prepare(*m_filter, "sticker", w, h);
        m_filter->setEffectInterface(m_effect.get());
        m_filter->setImage2DManager(m_manager.get());
        m_filter->setParam(param);
        m_filter->buildParam();
        playAll();
    }
    // Sequences start hidden until played (the package's script plays them).
    void playAll() {
        for (const auto& entry : static_cast<vqe_filter_2dsticker_v3_st*>(m_filter->getParam())->parts["e"].clips)
            m_filter->animationPlay("e", entry.first.c_str(), 0, 0.f);
    }
    std::vector<unsigned char> run(const std::vector<unsigned char>& background, int w, int h) {
        m_input = upload(background, w, h);
        m_filter->setInputTexture(m_input.get(), 0);
        m_filter->processNewFrame(m_bundle, 0);
        EXPECT_NE(m_filter->getOutputTexture(), nullptr);
        if (!m_filter->getOutputTexture()) return {};
        return read(m_filter->getOutputTexture());
    }
    // Within 2/255 everywhere but along the quad's edges (a few pixels whose
    // centres lie on an edge may fall either way).
    void expectNear(const std::vector<unsigned char>& actual, const std::vector<unsigned char>& expected, int w,
                    int h, const std::string& name) {
        ASSERT_EQ(actual.size(), expected.size());
        int bad = 0, worst = 0;
        for (size_t i = 0; i < actual.size(); ++i) {
            const int d = std::abs(int(actual[i]) - int(expected[i]));
            if (d > 2) ++bad;
            worst = std::max(worst, d);
        }
        const int allowed = 2 * (w + h) * 4;
        if (bad > allowed) {
            platform::testing::writePng(platform::testing::testOutputDir() + "/" + name + "_actual.png", actual.data(),
                                        w, h);
            platform::testing::writePng(platform::testing::testOutputDir() + "/" + name + "_expected.png",
                                        expected.data(), w, h);
        }
        EXPECT_LE(bad, allowed) << name << ": worst " << worst;
    }

    std::unique_ptr<FakeEffect> m_effect;
    std::unique_ptr<Image2DManager> m_manager;
    std::unique_ptr<RecordingFilter> m_filter;
    VRC::SharePtr<VRC::Texture> m_input;
    VRC::CBundle m_bundle;
    std::string m_dir;
};

vqe_2dsticker_v3_clip_st pinned(std::vector<int32_t> modes, const char* name = "c") {
    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FOREGROUND, 1);
    c.name = name;
    c.width = kClipW;
    c.height = kClipH;
    c.multiResolutionAdaption = std::move(modes);
    for (int k = 0; k < 2; ++k) {
        setPosition(c, k, pointOf("foreground", 0, "topleft", 0.5f), {float(k), 0.5f});
        c.transformParams.position[k].points.push_back(pointOf("foreground", 0, "bottomright", 0.5f));
    }
    return c;
}

TEST_F(GlSticker2DV3Test, ForegroundClipPinnedToTheScreen) {
    struct Row {
        const char* name;
        int w, h;
        std::vector<int32_t> modes;
    } rows[] = {
        {"Portrait_mode0", 720, 1280, {0, 0}},
        {"Square_mode0", 1080, 1080, {0, 0}},
        {"Portrait_topEdge", 720, 1280, {3, 3}},
        {"Square_bottomEdge", 1080, 1080, {4, 4}},
    };
    const auto clip = clipImage();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        makeFilter({pinned(row.modes)}, row.w, row.h);
        const auto background = chain_test::pattern(row.w, row.h);
        const auto actual = run(background, row.w, row.h);
        // The same quad the filter computed, through the placement alone.
        vqe_2dsticker_v3_clip_st copy = pinned(row.modes);
        std::vector<VRC::Vec2> quad;
        ASSERT_TRUE(m_filter->calculateVertices("e", copy, 0, 0, 0, quad, 0));
        expectNear(actual, composite(background, row.w, row.h, quad, clip, kClipW, kClipH), row.w, row.h,
                   std::string("sticker_v3_") + row.name);
        CALV_EXPECT_NO_GL_ERROR();
    }
}

TEST_F(GlSticker2DV3Test, FourPointFaceClipOnTheAstronaut) {
    makeup_test::AstronautFixture fixture;
    ASSERT_TRUE(makeup_test::loadAstronaut(fixture));
    // The photo is RGB: widened to RGBA rather than read as if it had four channels.
    const std::string photo = sticker_test::astronautPath();
    int w = 0, h = 0;
    std::vector<unsigned char> background = sticker_test::loadRgba(photo, w, h);
    if (background.empty()) GTEST_SKIP() << "no demo photo at " << photo;

    algorithm_result_face_st faces;
    faces.face_info.face_count = 1;
    for (int n = 0; n < 106; ++n)
        faces.face_info.base_infos[0].points_array[n] = {fixture.landmarks[n].x, fixture.landmarks[n].y};
    m_bundle.SetHandle("facedetect", &faces);
    m_bundle.SetInt("display_width", fixture.width);
    m_bundle.SetInt("display_height", fixture.height);

    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FACE106, 1);
    c.width = kClipW;
    c.height = kClipH;
    c.transformParams.stretchType = 1;
    // Brow outer ends above, mouth corners below.
    setPosition(c, 0, pointOf("face106", 0, "33"), {0, 0});
    setPosition(c, 1, pointOf("face106", 0, "42"), {1, 0});
    setPosition(c, 2, pointOf("face106", 0, "84"), {0, 1});
    setPosition(c, 3, pointOf("face106", 0, "90"), {1, 1});
    makeFilter({c}, w, h);
    const auto actual = run(background, w, h);

    // The quad is the anchors' homography onto the landmarks.
    std::vector<VRC::Vec2> quad;
    const int idx[4] = {33, 42, 84, 90};
    for (int k = 0; k < 4; ++k) {
        const VRC::Vec2 p = fixture.landmarks[idx[k]];
        quad.emplace_back(p.x / fixture.width * 2.f - 1.f, p.y / fixture.height * 2.f - 1.f);
    }
    expectNear(actual, composite(background, w, h, quad, clipImage(), kClipW, kClipH), w, h, "sticker_v3_astronaut");
    const auto stored = m_filter->getVerticesByIndex("e", "c", 0);
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_NEAR(stored[3].x, fixture.landmarks[90].x / fixture.width, 1e-4f);
    CALV_EXPECT_NO_GL_ERROR();
}

// A clip pinned by its four corners to the four corners of a scanned target
// is stretched over the target's outline in perspective; a target of another
// name places nothing.
TEST_F(GlSticker2DV3Test, ArScanClipCoversTheTargetsOutline) {
    const int w = 96, h = 128;
    // A target seen at an angle: top-left, top-right, bottom-left,
    // bottom-right, normalised.  Not a parallelogram, so a clip interpolated
    // linearly over the quad's two triangles differs from the perspective map.
    const VRC::Vec2 corners[4] = {{0.20f, 0.25f}, {0.80f, 0.30f}, {0.15f, 0.70f}, {0.85f, 0.75f}};
    algorithm_result_arscan_st scan;
    scan.count = 1;
    std::strcpy(scan.names[0], "poster");
    for (int k = 0; k < 4; ++k) scan.corners[0][k] = {corners[k].x, corners[k].y};
    m_bundle.SetHandle("arscan", &scan);

    const auto background = chain_test::pattern(w, h);
    for (const char* target : {"poster", "other"}) {
        SCOPED_TRACE(target);
        vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_ARSCAN, 1);
        c.width = kClipW;
        c.height = kClipH;
        c.transformParams.arscanType = target;
        c.transformParams.stretchType = 1;
        const VRC::Vec2 anchors[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int k = 0; k < 4; ++k) setPosition(c, k, pointOf("arscan", 0, std::to_string(k).c_str()), anchors[k]);
        makeFilter({c}, w, h);
        const auto actual = run(background, w, h);
        if (std::string(target) == "other") {
            expectNear(actual, background, w, h, "sticker_v3_arscan_other");
            continue;
        }
        std::vector<VRC::Vec2> quad;
        for (const VRC::Vec2& p : corners) quad.emplace_back(p.x * 2.f - 1.f, p.y * 2.f - 1.f);
        expectNear(actual, composite(background, w, h, quad, clipImage(), kClipW, kClipH), w, h,
                   "sticker_v3_arscan");
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlSticker2DV3Test, TextureClipShowsTheRenderCacheTexture) {
    const int w = 48, h = 32;
    const auto published = chain_test::pattern(w, h);
    auto texture = upload(published, w, h);
    VRC::SharePtr<RCResultBase> result(new RCResultTexture("shared", vqe_rectf_t{0, 0, 1, 1}, w, h));
    static_cast<RCResultTexture*>(result.get())->setTexture(texture.get(), VRC::PF_RGBA8);
    m_effect->cache.setRenderResult("shared", result);

    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FOREGROUND, 1);
    c.type = "texture";
    c.renderCacheKey = "shared";
    const char* corners[4] = {"topleft", "topright", "bottomleft", "bottomright"};
    const VRC::Vec2 anchors[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k) setPosition(c, k, pointOf("foreground", 0, corners[k]), anchors[k]);
    makeFilter({c}, w, h);
    std::vector<unsigned char> black(w * h * 4, 0);
    expectImage(run(black, w, h), published, w, h, 1, "sticker_v3_texture_clip");
}

// Two full-screen clips: a plain red one under a grey multiply one.
TEST_F(GlSticker2DV3Test, BlendedClipSeesWhatWasDrawnBefore) {
    const int w = 32, h = 16;
    const char* corners[4] = {"topleft", "topright", "bottomleft", "bottomright"};
    const VRC::Vec2 anchors[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const auto fullScreen = [&](const char* name, int z, int blend, const char* file) {
        vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FOREGROUND, 1);
        c.name = name;
        c.zorder = z;
        c.blendMode = blend;
        c.type = "image";
        c.idx = {file[0] == 'r' ? 1 : 2};
        for (int k = 0; k < 4; ++k) setPosition(c, k, pointOf("foreground", 0, corners[k]), anchors[k]);
        return c;
    };
    const std::vector<unsigned char> red = {255, 0, 0, 255}, grey = {128, 128, 128, 255};
    ASSERT_TRUE(platform::testing::writePng(m_dir + "/red.png", red.data(), 1, 1));
    ASSERT_TRUE(platform::testing::writePng(m_dir + "/grey.png", grey.data(), 1, 1));
    const auto background = chain_test::pattern(w, h);
    for (bool withRed : {true, false}) {
        SCOPED_TRACE(withRed);
        std::vector<vqe_2dsticker_v3_clip_st> clips = {fullScreen("multiply", 1, 15, "grey")};
        if (withRed) clips.push_back(fullScreen("red", 0, 0, "red"));
        makeFilter(clips, w, h);
        auto* param = static_cast<vqe_filter_2dsticker_v3_st*>(m_filter->getParam());
        param->texturefiles = {m_dir + "/clip.png", m_dir + "/red.png", m_dir + "/grey.png"};
        m_filter->buildParam();
        playAll();
        const auto actual = run(background, w, h);
        std::vector<unsigned char> expected(background.size());
        for (size_t i = 0; i < expected.size(); i += 4) {
            for (int k = 0; k < 3; ++k) {
                const int under = withRed ? red[k] : background[i + k];
                expected[i + k] = static_cast<unsigned char>(std::lround(under * 128 / 255.0));
            }
            expected[i + 3] = 255;
        }
        expectImage(actual, expected, w, h, 2, withRed ? "sticker_v3_multiply_over_red" : "sticker_v3_multiply");
    }
}

// A linear-mix clip in add mode 1001 blends in the engine's gamut (3: HLG,
// through linear light); without linearMix it adds the coded values.
TEST_F(GlSticker2DV3Test, LinearMixClipBlendsInTheEnginesGamut) {
    const int w = 16, h = 8;
    const char* corners[4] = {"topleft", "topright", "bottomleft", "bottomright"};
    const VRC::Vec2 anchors[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const std::vector<unsigned char> colour = {128, 64, 192, 255};
    ASSERT_TRUE(platform::testing::writePng(m_dir + "/colour.png", colour.data(), 1, 1));
    const auto background = chain_test::pattern(w, h);
    m_engine->setColorSpace(3);
    for (bool linearMix : {true, false}) {
        SCOPED_TRACE(linearMix);
        vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FOREGROUND, 1);
        c.blendMode = 1001;
        c.linearMix = linearMix;
        c.type = "image";
        c.idx = {1};
        for (int k = 0; k < 4; ++k) setPosition(c, k, pointOf("foreground", 0, corners[k]), anchors[k]);
        makeFilter({c}, w, h);
        auto* param = static_cast<vqe_filter_2dsticker_v3_st*>(m_filter->getParam());
        param->texturefiles = {m_dir + "/clip.png", m_dir + "/colour.png"};
        m_filter->buildParam();
        playAll();
        const auto actual = run(background, w, h);
        std::vector<unsigned char> expected(background.size());
        const blend_ref::Rgba sticker = {colour[0] / 255.f, colour[1] / 255.f, colour[2] / 255.f, 1.f};
        for (size_t i = 0; i < expected.size(); i += 4) {
            const blend_ref::Rgba base = {background[i] / 255.f, background[i + 1] / 255.f,
                                          background[i + 2] / 255.f, 1.f};
            const blend_ref::Rgba out = blend_ref::blend(1001, sticker, base, 1.f, linearMix ? 3 : 0);
            for (int k = 0; k < 4; ++k) expected[i + k] = static_cast<unsigned char>(std::lround(out[k] * 255.f));
        }
        expectImage(actual, expected, w, h, 2, linearMix ? "sticker_v3_linear_mix_hlg" : "sticker_v3_plain_add");
    }
    m_engine->setColorSpace(VRC::COLOR_SPACE_UNSET);
}

TEST_F(GlSticker2DV3Test, LostFaceSendsOneEventAndPausesUntilItReturns) {
    const int w = 32, h = 32;
    algorithm_result_face_st faces;
    faces.face_info.face_count = 1;
    for (int n = 0; n < 106; ++n) faces.face_info.base_infos[0].points_array[n] = {float(n % 32), 16.f};
    m_bundle.SetInt("display_width", w);
    m_bundle.SetInt("display_height", h);
    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FACE106, 1);
    c.width = kClipW;
    c.height = kClipH;
    setPosition(c, 0, pointOf("face106", 0, "0"), {0, 0.5f});
    setPosition(c, 1, pointOf("face106", 0, "31"), {1, 0.5f});
    makeFilter({c}, w, h);
    const auto background = chain_test::pattern(w, h);
    const auto paused = [&] {
        return m_manager->getProcessor("sticker:e", "c")->getPauseMask() & Sticker2DV3Filter::REASON_TARGETS;
    };
    ASSERT_NE(m_manager->getProcessor("sticker:e", "c"), nullptr);

    // Never seen: lost from the start, but no event (the clip starts as lost).
    run(background, w, h);
    EXPECT_TRUE(m_filter->codes.empty());
    EXPECT_TRUE(paused());
    m_bundle.SetHandle("facedetect", &faces);
    run(background, w, h);
    EXPECT_FALSE(paused());
    m_bundle.SetHandle("facedetect", nullptr);
    run(background, w, h);
    run(background, w, h);
    EXPECT_EQ(m_filter->codes, std::vector<int>{3});
    EXPECT_TRUE(paused());
    m_bundle.SetHandle("facedetect", &faces);
    run(background, w, h);
    EXPECT_FALSE(paused());
    EXPECT_EQ(m_filter->codes.size(), 1u);
}

TEST_F(GlSticker2DV3Test, LocationAndPetMessages) {
    PostedMessages::posts().clear();
    VRC::MessageCenter::setSender(new PostedMessages());
    const int w = 200, h = 100;
    algorithm_result_cat_face_st cats;
    cats.face_count = 1;
    cats.faces[0].points_array[0] = {50.f, 50.f};
    cats.faces[0].points_array[1] = {150.f, 50.f};
    m_bundle.SetHandle("catfacedetect", &cats);
    m_bundle.SetInt("display_width", w);
    m_bundle.SetInt("display_height", h);
    const auto twoPoint = [](const char* name, const char* type, int kind, bool report) {
        vqe_2dsticker_v3_clip_st c = clipOf(kind, 1);
        c.name = name;
        c.width = kClipW;
        c.height = kClipH;
        c.sendLocationInfo = report;
        setPosition(c, 0, pointOf(type, 0, kind == STICKER_V3_CAT ? "0" : "topleft"), {0, 0});
        setPosition(c, 1, pointOf(type, 0, kind == STICKER_V3_CAT ? "1" : "topright"), {1, 0});
        return c;
    };
    const auto background = chain_test::pattern(w, h);
    const auto count = [](int id) {
        int n = 0;
        for (const auto& p : PostedMessages::posts()) n += p.id == id;
        return n;
    };
    // A screen clip that reports its quad: no pet message.
    makeFilter({twoPoint("screen", "foreground", STICKER_V3_FOREGROUND, true)}, w, h);
    run(background, w, h);
    EXPECT_EQ(count(Sticker2DV3Filter::MSG_PET_FOLLOW), 0);
    ASSERT_EQ(count(Sticker2DV3Filter::MSG_LOCATIONS), 1);
    // The clip spans the top edge: 200 px wide, 100 px (32/64 of it) high, hanging down.
    EXPECT_EQ(PostedMessages::posts().back().text,
              "{\"locations\":[{\"x\":0.5,\"y\":0.5,\"w\":1,\"h\":1,\"r\":0}]}");
    // A cat clip: the pet message with 8; it reports nothing but the empty list is still sent by the other.
    PostedMessages::posts().clear();
    makeFilter({twoPoint("cat", "cat", STICKER_V3_CAT, false), twoPoint("screen", "foreground", STICKER_V3_FOREGROUND, true)},
               w, h);
    run(background, w, h);
    ASSERT_EQ(count(Sticker2DV3Filter::MSG_PET_FOLLOW), 1);
    for (const auto& p : PostedMessages::posts())
        if (p.id == Sticker2DV3Filter::MSG_PET_FOLLOW) EXPECT_EQ(p.first, 8);
    VRC::MessageCenter::setSender(new VRC::MessageSender());
}

// Two faces, one clip instance each: showing instance 1 by index on a hidden
// sequence hides instance 0; a play afterwards shows both again.
TEST_F(GlSticker2DV3Test, AppearByIndexChoosesTheInstance) {
    const int w = 64, h = 32;
    algorithm_result_face_st faces;
    faces.face_info.face_count = 2;
    for (int f = 0; f < 2; ++f)
        for (int n = 0; n < 106; ++n) faces.face_info.base_infos[f].points_array[n] = {32.f * f, 0.f};
    for (int f = 0; f < 2; ++f) faces.face_info.base_infos[f].points_array[1] = {32.f * f + 32.f, 0.f};
    m_bundle.SetHandle("facedetect", &faces);
    m_bundle.SetInt("display_width", w);
    m_bundle.SetInt("display_height", h);
    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FACE106, 1, {0, 1});
    c.width = kClipW;
    c.height = kClipH;
    setPosition(c, 0, pointOf("face106", 0, "0"), {0, 0});
    setPosition(c, 1, pointOf("face106", 0, "1"), {1, 0});
    makeFilter({c}, w, h);
    m_filter->animationAppear("e", "c", false);
    m_filter->animationAppearByIndex("e", "c", 1, true);
    std::vector<unsigned char> black(w * h * 4, 0);
    auto out = run(black, w, h);
    // Each instance covers its half: 32 × 16 pixels from the top.
    const auto drawn = [&](int x) { return out[(4 * w + x) * 4 + 3] != 0; };
    EXPECT_FALSE(drawn(8));
    EXPECT_TRUE(drawn(40));
    EXPECT_TRUE(m_filter->getVerticesByIndex("e", "c", 0).empty());
    ASSERT_EQ(m_filter->getVerticesByIndex("e", "c", 1).size(), 4u);
    EXPECT_NEAR(m_filter->getVerticesByIndex("e", "c", 1)[0].x, 0.5f, 1e-5f);
    m_filter->animationPlay("e", "c", 0, 0.f);
    out = run(black, w, h);
    EXPECT_TRUE(drawn(8));
    EXPECT_TRUE(drawn(40));
}

// The example package on the demo photo: the mask follows the face by four
// landmarks and the banner is pinned to the top edge; the hand clip has no
// hands and the texture clip no published texture, so neither draws.
TEST_F(GlSticker2DV3Test, ExamplePackageOnTheAstronaut) {
    makeup_test::AstronautFixture fixture;
    ASSERT_TRUE(makeup_test::loadAstronaut(fixture));
    const std::string photo = sticker_test::astronautPath();
    int w = 0, h = 0;
    const std::vector<unsigned char> background = sticker_test::loadRgba(photo, w, h);
    if (background.empty()) GTEST_SKIP() << "no demo photo at " << photo;
    algorithm_result_face_st faces;
    faces.face_info.face_count = 1;
    for (int n = 0; n < 106; ++n)
        faces.face_info.base_infos[0].points_array[n] = {fixture.landmarks[n].x, fixture.landmarks[n].y};
    m_bundle.SetHandle("facedetect", &faces);
    m_bundle.SetInt("display_width", fixture.width);
    m_bundle.SetInt("display_height", fixture.height);

    Sticker2DV3Feature::registerFeature();
    const std::string dir = std::string(CALV_SOURCE_DIR) + "/effect/Features/2DStickerV3/resources/sticker_v3/sticker/";
    Sticker2DV3Feature feature;
    feature.setEffectInterface(m_effect.get());
    ASSERT_EQ(feature.initWithFile(dir), 0);
    auto* filter = dynamic_cast<Sticker2DV3Filter*>(feature.getRenderProtocol());
    ASSERT_NE(filter, nullptr);
    prepare(*filter, "sticker_v3", w, h);
    for (auto [entity, clip] : {std::make_pair("screen", "banner"), std::make_pair("screen", "shared"),
                                std::make_pair("face", "mask"), std::make_pair("hands", "ribbon")})
        feature.playClip(entity, clip, 0, 0.f);
    m_input = upload(background, w, h);
    filter->setInputTexture(m_input.get(), 0);
    filter->processNewFrame(m_bundle, 0);
    ASSERT_NE(filter->getOutputTexture(), nullptr);
    const auto actual = read(filter->getOutputTexture());

    const auto load = [&](const char* name, int& iw, int& ih) {
        std::unique_ptr<VRC::Image> img = VRC::Image::loadFile(dir + name, 1);
        iw = img ? img->getWidth() : 0;
        ih = img ? img->getHeight() : 0;
        return img ? std::vector<unsigned char>(img->getData(), img->getData() + iw * ih * 4)
                   : std::vector<unsigned char>();
    };
    int mw = 0, mh = 0, bw = 0, bh = 0;
    const auto mask = load("mask.png", mw, mh);
    const auto banner = load("banner.png", bw, bh);
    ASSERT_FALSE(mask.empty());
    ASSERT_FALSE(banner.empty());
    std::vector<VRC::Vec2> maskQuad;
    const int idx[4] = {33, 42, 84, 90};
    for (int k = 0; k < 4; ++k)
        maskQuad.emplace_back(fixture.landmarks[idx[k]].x / fixture.width * 2.f - 1.f,
                              fixture.landmarks[idx[k]].y / fixture.height * 2.f - 1.f);
    auto* param = static_cast<vqe_filter_2dsticker_v3_st*>(filter->getParam());
    vqe_2dsticker_v3_clip_st bannerClip = *param->findClip("screen", "banner");
    std::vector<VRC::Vec2> bannerQuad;
    ASSERT_TRUE(filter->calculateVertices("screen", bannerClip, 0, 0, 0, bannerQuad, 0));
    // Pinned to the top edge across the whole width.
    EXPECT_NEAR(bannerQuad[0].x, -1.f, 1e-5f);
    EXPECT_NEAR(bannerQuad[1].x, 1.f, 1e-5f);
    EXPECT_NEAR(bannerQuad[0].y, -1.f, 1e-5f);
    const auto expected = composite(composite(background, w, h, maskQuad, mask, mw, mh), w, h, bannerQuad, banner, bw, bh);
    expectNear(actual, expected, w, h, "sticker_v3_package_astronaut");
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
}  // namespace VQE
