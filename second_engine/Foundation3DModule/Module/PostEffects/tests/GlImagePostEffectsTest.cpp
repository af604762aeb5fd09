// Each post effect against a CPU form of its fragment on small test images,
// the template effect built from a JSON material, and the HDR chain's stages.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "render_core/core/Material.h"
#include "render_core/core/Program.h"
#include "render_core/testing/LogCapture.h"
#include "second_engine/AssetModule/Config/Material/MaterialConfig.h"
#include "second_engine/AssetModule/Config/Material/MaterialFactory.h"
#include "second_engine/Foundation3DModule/Module/PostEffects/HDRPostEffect.h"
#include "second_engine/Foundation3DModule/Module/PostEffects/ImagePostEffects.h"
#include "second_engine/Foundation3DModule/Module/PostEffects/tests/PostEffectTestSupport.h"

namespace {

using namespace QuorEngine;
using pe_test::Image;
using pe_test::maxDifference;
using pe_test::Rgba;
using pe_test::cpuBlur;
using pe_test::cpuBright;

constexpr float kByte = 1.0f / 255.0f;

Image pattern(int w, int h) {
    return Image::make(w, h, [](int x, int y) {
        return Rgba{((x * 37 + y * 11) % 256) / 255.0f, ((x * 7 + y * 53) % 256) / 255.0f,
                    (((x ^ y) * 16) % 256) / 255.0f, 1.0f};
    });
}

Image cpuFxaa(const Image& in) {
    auto luma = [](const Rgba& c) { return c[1] * (0.587f / 0.299f) + c[0]; };
    return Image::make(in.w, in.h, [&](int x, int y) {
        const float u = (x + 0.5f) / in.w, v = (y + 0.5f) / in.h, iw = 1.0f / in.w, ih = 1.0f / in.h;
        const Rgba m = in.sample(u, v);
        const float nw = luma(in.sample(u - iw, v - ih)), ne = luma(in.sample(u + iw, v - ih));
        const float sw = luma(in.sample(u - iw, v + ih)), se = luma(in.sample(u + iw, v + ih));
        const float lm = luma(m);
        const float lo = std::min(lm, std::min(std::min(nw, ne), std::min(sw, se)));
        const float hi = std::max(lm, std::max(std::max(nw, ne), std::max(sw, se)));
        float dx = -((nw + ne) - (sw + se)), dy = (nw + sw) - (ne + se);
        const float reduce = std::max((nw + ne + sw + se) * 0.25f * (1.0f / 8.0f), 1.0f / 128.0f);
        const float scale = 1.0f / (std::min(std::fabs(dx), std::fabs(dy)) + reduce);
        dx = std::min(8.0f, std::max(-8.0f, dx * scale)) * iw;
        dy = std::min(8.0f, std::max(-8.0f, dy * scale)) * ih;
        auto at = [&](float t) { return in.sample(u + dx * t, v + dy * t); };
        Rgba a{}, b{};
        const Rgba a1 = at(1.0f / 3.0f - 0.5f), a2 = at(2.0f / 3.0f - 0.5f), b1 = at(-0.5f), b2 = at(0.5f);
        for (int k = 0; k < 3; ++k) {
            a[k] = 0.5f * (a1[k] + a2[k]);
            b[k] = a[k] * 0.5f + 0.25f * (b1[k] + b2[k]);
        }
        const float lb = luma(b);
        Rgba out = (lb < lo || lb > hi) ? a : b;
        out[3] = m[3];
        return out;
    });
}

// RE8 as the HDR shaders store a luminance in 8-bit RGBA.
float decodeRE8(const Rgba& v) { return v[0] * std::exp2(std::round(v[3] * 255.0f) - 128.0f); }

class GlImagePostEffects : public pe_test::GlPostEffectTest {};

TEST_F(GlImagePostEffects, BlurMatchesItsNineTaps) {
    const Image in = pattern(16, 16);
    VRC::Texture* input = upload(in);
    for (bool horizontal : {true, false}) {
        VRC::SharePtr<BlurPostEffect> blur(new BlurPostEffect(horizontal, 1.0f));
        const Image out = run(blur.get(), input, 16, 16);
        EXPECT_LE(maxDifference(out, cpuBlur(in, horizontal, 1.0f)), 2 * kByte) << horizontal;
    }
    VRC::SharePtr<BlurPostEffect> wide(new BlurPostEffect(true, 1.0f));
    run(wide.get(), input, 16, 16);
    wide->setRadius(2.0f);
    EXPECT_LE(maxDifference(run(wide.get(), input, 16, 16), cpuBlur(in, true, 2.0f)), 2 * kByte)
        << "the radius reaches the shader after the first frame";
}

TEST_F(GlImagePostEffects, BrightPassKeepsOnlyWhatIsStrictlyAboveTheThreshold) {
    // Pure green has brightness 0.7152 exactly; one step of red puts it above.
    const Image in = Image::make(8, 8, [](int x, int y) {
        if (x < 4) return Rgba{0.0f, 1.0f, 0.0f, y / 7.0f};
        return x < 6 ? Rgba{1.0f / 255.0f, 1.0f, 0.0f, 1.0f} : Rgba{0.5f, 0.5f, 0.5f, 1.0f};
    });
    VRC::SharePtr<ExtractBrightPostEffect> bright(new ExtractBrightPostEffect(0.7152f));
    const Image out = run(bright.get(), upload(in), 8, 8);
    EXPECT_LE(maxDifference(out, cpuBright(in, 0.7152f)), kByte);
    EXPECT_EQ(out.at(1, 7)[1], 0.0f) << "equal to the threshold is dropped";
    EXPECT_FLOAT_EQ(out.at(1, 7)[3], 1.0f) << "keeping its alpha";
    EXPECT_EQ(out.at(4, 0)[1], 1.0f);
    bright->setThreshold(0.4f);
    EXPECT_LE(maxDifference(run(bright.get(), upload(in), 8, 8), cpuBright(in, 0.4f)), kByte);
}

TEST_F(GlImagePostEffects, FxaaSoftensAHardDiagonalEdgeAsItsCpuForm) {
    const Image in = Image::make(16, 16, [](int x, int y) {
        return x > y ? Rgba{1.0f, 1.0f, 1.0f, 1.0f} : Rgba{0.0f, 0.0f, 0.0f, 1.0f};
    });
    VRC::SharePtr<FxaaPostEffect> fxaa(new FxaaPostEffect());
    const Image out = run(fxaa.get(), upload(in), 16, 16);
    const Image expected = cpuFxaa(in);
    EXPECT_LE(maxDifference(out, expected), 3 * kByte);
    EXPECT_GT(maxDifference(out, in), 0.1f) << "the edge changed";
}

TEST_F(GlImagePostEffects, ColourGradingAtItsDefaultsAndItsTransparentTexels) {
    const Image in = pattern(8, 8);
    VRC::SharePtr<ColorGrading> grading(new ColorGrading("look"));
    const Image first = run(grading.get(), upload(in), 8, 8);
    const Image expected = Image::make(8, 8, [&](int x, int y) {
        Rgba c = in.at(x, y);
        for (int k = 0; k < 3; ++k) c[k] = std::pow(std::pow(c[k], 0.4545f), 2.2f);
        return c;
    });
    EXPECT_LE(maxDifference(first, expected), 2 * kByte);

    // The next frame is transparent on its left half: no trail of the opaque frame.
    const Image holes = Image::make(8, 8, [&](int x, int y) {
        Rgba c = in.at(x, y);
        if (x < 4) c[3] = 0.04f;
        return c;
    });
    const Image second = run(grading.get(), upload(holes), 8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            for (int k = 0; k < 4; ++k) ASSERT_EQ(second.at(x, y)[k], 0.0f) << x << "," << y;
    EXPECT_LE(maxDifference(second, expected, [](int x, int) { return x >= 4; }), 2 * kByte);

    VRC::SharePtr<ColorGrading> tinted(new ColorGrading("look"));
    tinted->m_vec4Overrides = {{"u_ColorGain", VRC::Vec4(0.5f, 0.5f, 0.5f, 1.0f)}, {"u_Unknown", VRC::Vec4()}};
    tinted->m_realOverrides = {{"u_ColorCorrectionShadowsMax", 0.2f}};
    const Image dimmer = run(tinted.get(), upload(in), 8, 8);
    EXPECT_LT(dimmer.at(3, 3)[0], first.at(3, 3)[0]);
    std::unique_ptr<PostEffect> copy(tinted->clone());
    EXPECT_EQ(static_cast<ColorGrading*>(copy.get())->getText(), "look");
    EXPECT_TRUE(static_cast<ColorGrading*>(copy.get())->m_vec4Overrides.empty());
}

TEST_F(GlImagePostEffects, BloomRunsItsPassesAtTheDownSampledSize) {
    VRC::Texture* input = upload(pattern(16, 16));
    const struct {
        int downSample;
        unsigned w, h;
    } cases[] = {{4, 320, 180}, {3, 426, 240}, {0, 1280, 720}};
    for (const auto& c : cases) {
        VRC::SharePtr<BloomPostEffect> bloom(new BloomPostEffect());
        bloom->setDownSampleCount(c.downSample);
        bloom->setBlurCount(1);
        run(bloom.get(), input, 1280, 720);
        ASSERT_TRUE(bloom->m_extractBright);
        EXPECT_EQ(bloom->m_extractBright->getRenderTexture()->getWidth(), c.w) << c.downSample;
        EXPECT_EQ(bloom->m_extractBright->getRenderTexture()->getHeight(), c.h) << c.downSample;
        EXPECT_EQ(bloom->m_verticalBlur->getRenderTexture()->getWidth(), c.w);
        EXPECT_EQ(bloom->m_horizontalBlur->getRenderTexture(), bloom->m_extractBright->getRenderTexture())
            << "the horizontal blur writes back into the bright texture";
        EXPECT_EQ(bloom->getRenderTexture()->getWidth(), 1280u);
    }
}

TEST_F(GlImagePostEffects, BloomWithoutBlurCompositesTheBrightPass) {
    const Image in = pattern(16, 16);
    VRC::SharePtr<BloomPostEffect> bloom(new BloomPostEffect());
    bloom->setDownSampleCount(1);
    bloom->setBlurCount(0);
    bloom->setBloomColor(VRC::Vec3(1.0f, 0.5f, 2.0f));
    const Image out = run(bloom.get(), upload(in), 16, 16);
    const Image bright = cpuBright(in, 0.6f);
    const float colour[3] = {1.0f, 0.5f, 2.0f};
    auto composite = [&](float exposure) {
        return Image::make(16, 16, [&](int x, int y) {
            const Rgba s = in.at(x, y), b = bright.at(x, y);
            Rgba r{0, 0, 0, s[3]};
            for (int k = 0; k < 3; ++k) r[k] = 1.0f - std::exp(-(std::pow(s[k], 2.2f) + b[k] * colour[k]) * exposure);
            return r;
        });
    };
    // A texel whose brightness is the threshold within rounding may fall on either side.
    auto clearOfThreshold = [&](int x, int y) {
        const Rgba c = in.at(x, y);
        return std::fabs(c[0] * 0.2126f + c[1] * 0.7152f + c[2] * 0.0722f - 0.6f) > 0.002f;
    };
    EXPECT_LE(maxDifference(out, composite(0.5f), clearOfThreshold), 2 * kByte);
    bloom->setExposure(1.5f);
    EXPECT_LE(maxDifference(run(bloom.get(), upload(in), 16, 16), composite(1.5f), clearOfThreshold), 2 * kByte)
        << "exposure reaches the composite, and the composite follows a new input";
    std::unique_ptr<PostEffect> copy(bloom->clone());
    EXPECT_EQ(static_cast<BloomPostEffect*>(copy.get())->m_blurCount, 5) << "a clone starts from the defaults";
}

TEST_F(GlImagePostEffects, BloomBlurRoundsPingPongThroughTheBrightTexture) {
    // Every texel clearly above or below the threshold.
    const Image in = Image::make(16, 16, [](int x, int y) {
        return (x * 3 + y * 5) % 7 < 2 ? Rgba{0.9f, 0.8f, 0.9f, 1.0f} : Rgba{0.1f, 0.3f, 0.2f, 1.0f};
    });
    VRC::SharePtr<BloomPostEffect> bloom(new BloomPostEffect());
    bloom->setDownSampleCount(1);
    bloom->setBlurCount(2);
    bloom->setBlurRadius(1.0f);
    const Image out = run(bloom.get(), upload(in), 16, 16);
    Image blurred = cpuBright(in, 0.6f);
    for (int round = 0; round < 2; ++round) blurred = cpuBlur(cpuBlur(blurred, false, 1.0f), true, 1.0f);
    const Image expected = Image::make(16, 16, [&](int x, int y) {
        const Rgba s = in.at(x, y), b = blurred.at(x, y);
        Rgba r{0, 0, 0, s[3]};
        for (int k = 0; k < 3; ++k) r[k] = 1.0f - std::exp(-(std::pow(s[k], 2.2f) + b[k]) * 0.5f);
        return r;
    });
    // Four 8-bit blur passes round their results: allow a few steps.
    EXPECT_LE(maxDifference(out, expected), 4 * kByte);
    EXPECT_LE(maxDifference(run(bloom.get(), upload(in), 16, 16), expected), 4 * kByte) << "and again next frame";
}

TEST_F(GlImagePostEffects, AnEmptySizeReturnsTheInputAndDrawsNothing) {
    VRC::Texture* input = upload(pattern(4, 4));
    VRC::SharePtr<BlurPostEffect> blur(new BlurPostEffect(true, 1.0f));
    PostEffectContext context;
    context.renderEngine = m_engine.get();
    context.input = input;
    EXPECT_EQ(blur->process(context, 0, 16), input);
    EXPECT_FALSE(blur->getRenderTexture());
    EXPECT_FALSE(blur->isInitialized());
    VRC::SharePtr<BloomPostEffect> bloom(new BloomPostEffect());
    bloom->setBlurCount(100);
    run(bloom.get(), input, 2, 2);
    EXPECT_EQ(bloom->m_extractBright->getRenderTexture()->getWidth(), 1u) << "at least one texel";
}

// ------------------------------------------------------------ template effect

TEST_F(GlImagePostEffects, ATemplateEffectDrawsWithItsJsonMaterial) {
    const char* text = R"({"version": "1", "materials": [{"name": "invert", "techniques": [{"name": "t", "passes": [
        {"name": "p", "uniforms": {"u_gain": 1.0, "u_width": "BT_RENDER_WIDTH"},
         "shaders": [
          {"type": "VERTEX_SHADER", "defination": [], "source":
           "attribute vec3 attPosition;\nattribute vec2 attUV;\nvarying vec2 v_uv;\nvoid main() { v_uv = attUV; gl_Position = vec4(attPosition, 1.0); }\n"},
          {"type": "FRAGMENT_SHADER", "defination": [], "source":
           "precision mediump float;\nvarying vec2 v_uv;\nuniform sampler2D u_latestEffectTexture;\nuniform float u_gain;\nuniform float u_width;\nvoid main() { vec4 c = texture2D(u_latestEffectTexture, v_uv); gl_FragColor = vec4((1.0 - c.rgb) * u_gain * u_width / 8.0, c.a); }\n"}]}]}]}]})";
    std::unique_ptr<MaterialStoreConfig> config(MaterialParser::parse(text));
    ASSERT_TRUE(config);
    ResourceMap resources;
    auto store = MaterialFactory::createMaterialStore("invert", config.get(), m_engine.get(), resources);
    ASSERT_TRUE(store);
    const Image in = pattern(8, 8);
    VRC::SharePtr<TmplPostEffect> effect(new TmplPostEffect());
    effect->m_materialStore = store.get();
    const Image out = run(effect.get(), upload(in), 8, 8);
    const Image inverted = Image::make(8, 8, [&](int x, int y) {
        Rgba c = in.at(x, y);
        for (int k = 0; k < 3; ++k) c[k] = 1.0f - c[k];
        return c;
    });
    EXPECT_LE(maxDifference(out, inverted), kByte);
    effect->setParameter("u_gain", 0.5f);
    const Image half = run(effect.get(), upload(in), 8, 8);
    EXPECT_NEAR(half.at(2, 3)[0], inverted.at(2, 3)[0] * 0.5f, 1.5f * kByte) << "setParameter reaches the pass uniform";
    EXPECT_EQ(effect->clone(), nullptr);
}

TEST_F(GlImagePostEffects, ATemplateEffectWithoutMaterialLogsOnceAndOutputsTransparentBlack) {
    calv_test::LogCapture log;
    VRC::SharePtr<TmplPostEffect> effect(new TmplPostEffect());
    VRC::Texture* input = upload(pattern(8, 8));
    run(effect.get(), input, 8, 8);
    const Image out = run(effect.get(), input, 8, 8);
    EXPECT_EQ(log.count("Use TmplPostEffect, But Material is NULL !!!"), 1) << log.text();
    EXPECT_EQ(log.levelOf("Use TmplPostEffect"), VQEBasic::VQELog::callbackLevel(3));
    EXPECT_EQ(maxDifference(out, Image(8, 8)), 0.0f);
    effect->setParameter("missing", 1.0f);  // no such uniform: ignored
}

// ------------------------------------------------------------------ HDR chain

TEST(HDRTaps, ScaleOneDistributionThreeGivesTheEightPairs) {
    float h[16], v[16], w[8];
    texBlurGaussian(100, 50, 1.0f, 3.0f, h, v, w);
    const float offsets[8] = {-7.303f, -5.352f, -3.404f, -1.458f, 0.486f, 2.431f, 4.378f, 6.327f};
    const float weights[8] = {0.0126f, 0.0516f, 0.1365f, 0.2342f, 0.2609f, 0.1887f, 0.0886f, 0.0270f};
    for (int j = 0; j < 8; ++j) {
        EXPECT_NEAR(h[2 * j] * 100.0f, offsets[j], 1e-3f) << j;
        EXPECT_EQ(h[2 * j + 1], 0.0f);
        EXPECT_NEAR(v[2 * j + 1] * 50.0f, offsets[j], 1e-3f) << j;
        EXPECT_NEAR(w[j], weights[j], 1e-3f) << j;
    }
    texBlurGaussian(100, 50, 1.5f, 3.0f, h, v, w);
    EXPECT_NEAR(w[4], 0.2609f * 1.5f, 1e-3f);
    texBlurGaussian(100, 50, 2.0f, 0.0f, h, v, w);
    for (int j = 0; j < 8; ++j) EXPECT_EQ(w[j], j == 4 ? 2.0f : 0.0f) << "no spread: one centre tap";
    EXPECT_EQ(h[8], 0.0f);
}

TEST_F(GlImagePostEffects, HdrStagesTakeTheirSizes) {
    VRC::SharePtr<HDRFinalScene> hdr(new HDRFinalScene(true, true, false));
    hdr->setGaussLevel1_Distribution(7.0f);
    hdr->setGaussLevel2_Scale(1.5f);
    run(hdr.get(), upload(pattern(16, 16)), 1280, 720);
    HDRMLBloom& bloom = hdr->getBloom();
    EXPECT_EQ(bloom.getBrightTexture()->getWidth(), 640u);
    EXPECT_EQ(bloom.getBrightTexture()->getHeight(), 360u);
    const unsigned sizes[3][2] = {{640, 360}, {320, 180}, {160, 90}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bloom.getResult()[i]->getWidth(), sizes[i][0]) << i;
        EXPECT_EQ(bloom.getResult()[i]->getHeight(), sizes[i][1]) << i;
    }
    EXPECT_EQ(hdr->getGaussLevel1_Distribution(), 3.0f) << "set before the first frame: ignored";
    EXPECT_EQ(hdr->getGaussLevel2_Scale(), 1.5f);
    EXPECT_EQ(hdr->getGaussLevel3_Distribution(), 9.0f);
    hdr->setGaussLevel1_Distribution(4.0f);
    EXPECT_EQ(hdr->getGaussLevel1_Distribution(), 4.0f);
    EXPECT_EQ(hdr->getLuminance().getResult()->getWidth(), 1u);
    EXPECT_EQ(hdr->getLuminance().getLevelTexture(0)->getWidth(), 128u);
}

TEST_F(GlImagePostEffects, AConstantImageReducesToItsLuminance) {
    const Image grey = Image::make(16, 16, [](int, int) { return Rgba{0.2f, 0.6f, 0.4f, 1.0f}; });
    const float lum = grey.at(0, 0)[0] * 0.3f + grey.at(0, 0)[1] * 0.59f + grey.at(0, 0)[2] * 0.11f;
    HDRLuminance luminance;
    ASSERT_TRUE(luminance.create(m_engine.get(), upload(grey), false));
    for (float exposure : {1.0f, 6.0f}) {
        luminance.setExposureScale(exposure);
        m_engine->getRenderDevice()->prepare();
        luminance.render(m_engine.get());
        m_engine->render();
        const float measured = decodeRE8(readImage(luminance.getResult()).at(0, 0));
        EXPECT_NEAR(measured, lum * exposure, 0.01f * lum * exposure) << exposure;
    }
    luminance.destroy();
    EXPECT_FALSE(luminance.isCreated());
    luminance.destroy();
}

TEST_F(GlImagePostEffects, TheEyeAdaptsWithinItsLimits) {
    const Image grey = Image::make(8, 8, [](int, int) { return Rgba{0.8f, 0.8f, 0.8f, 1.0f}; });
    HDRLuminance luminance;
    HDREyeAdapter eye;
    ASSERT_TRUE(luminance.create(m_engine.get(), upload(grey), false));
    ASSERT_TRUE(eye.create(m_engine.get(), luminance.getResult(), false));
    eye.setEyeLumSpeed(60.0f);  // half the way each frame
    auto frame = [&] {
        m_engine->getRenderDevice()->prepare();
        luminance.render(m_engine.get());
        eye.render(m_engine.get(), 1.0f / 60.0f);
        m_engine->render();
        return decodeRE8(readImage(eye.getSlotTexture(1 - eye.getCurrentSlot())).at(0, 0));
    };
    EXPECT_NEAR(frame(), 0.8f, 0.01f) << "the first frame shows the measured luminance";
    luminance.setExposureScale(12.5f);  // measured 10
    float last = 0.8f;
    for (int i = 0; i < 12; ++i) {
        const float adapted = frame();
        EXPECT_GE(adapted, last - 0.01f) << i;
        EXPECT_LE(adapted, 3.0f) << i;
        last = adapted;
    }
    EXPECT_NEAR(last, 3.0f, 0.03f);

    HDRLuminance dim;
    HDREyeAdapter clamped;
    ASSERT_TRUE(dim.create(m_engine.get(), upload(Image::make(8, 8, [](int, int) { return Rgba{0.1f, 0.1f, 0.1f, 1.0f}; })),
                           false));
    ASSERT_TRUE(clamped.create(m_engine.get(), dim.getResult(), false));
    m_engine->getRenderDevice()->prepare();
    dim.render(m_engine.get());
    clamped.render(m_engine.get(), 1.0f / 60.0f);
    m_engine->render();
    EXPECT_NEAR(decodeRE8(readImage(clamped.getSlotTexture(0)).at(0, 0)), 0.5f, 0.005f) << "raised to the minimum";
}

TEST_F(GlImagePostEffects, WithoutBloomNoBloomPassIsDrawn) {
    const Image bright = Image::make(16, 16, [](int x, int) {
        return x < 8 ? Rgba{1.0f, 1.0f, 1.0f, 1.0f} : Rgba{0.1f, 0.1f, 0.1f, 1.0f};
    });
    VRC::Texture* input = upload(bright);
    for (bool useBloom : {false, true}) {
        VRC::SharePtr<HDRFinalScene> hdr(new HDRFinalScene(useBloom, true, false));
        hdr->setBloomFilterFloor(0.2f);
        run(hdr.get(), input, 64, 64);
        const Image out = run(hdr.get(), input, 64, 64);
        const Image brightPass = readImage(hdr->getBloom().getBrightTexture());
        EXPECT_EQ(maxDifference(brightPass, Image(32, 32)) > 0.0f, useBloom) << useBloom;
        EXPECT_GT(out.at(4, 4)[0], out.at(60, 4)[0]) << "the bright side stays brighter";
        EXPECT_FLOAT_EQ(out.at(4, 4)[3], 1.0f);
    }
}

TEST_F(GlImagePostEffects, HdrVariantsDrawWithTheirOwnPrograms) {
    VRC::Texture* input = upload(pattern(16, 16));
    const bool flags[4][3] = {{true, true, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    std::vector<VRC::SharePtr<HDRFinalScene>> effects;
    std::vector<Image> outputs;
    for (const auto& f : flags) {
        effects.emplace_back(new HDRFinalScene(f[0], f[1], f[2]));
        outputs.push_back(run(effects.back().get(), input, 32, 32));
    }
    for (size_t i = 0; i < effects.size(); ++i)
        for (size_t j = i + 1; j < effects.size(); ++j) {
            EXPECT_NE(effects[i]->getProgram(), effects[j]->getProgram()) << i << " " << j;
            EXPECT_NE(effects[i]->getProgram()->getName(), effects[j]->getProgram()->getName());
        }
    EXPECT_GT(maxDifference(outputs[0], outputs[2]), 0.05f) << "gamma changes the picture";
    std::unique_ptr<PostEffect> copy(effects[1]->clone());
    auto* hdrCopy = static_cast<HDRFinalScene*>(copy.get());
    EXPECT_TRUE(hdrCopy->m_useBloom && hdrCopy->m_useGamma && !hdrCopy->m_floatTextures);
    effects[0]->setWhite(3.0f);
    effects[0]->setBloomRatio(0.5f);
    EXPECT_EQ(effects[0]->getWhite(), 3.0f);
    effects[0]->setExposureScale(2.0f);
    EXPECT_EQ(effects[0]->getLuminance().getExposureScale(), 2.0f);
    EXPECT_EQ(effects[0]->getExposureScale(), 2.0f);
}

}  // namespace
