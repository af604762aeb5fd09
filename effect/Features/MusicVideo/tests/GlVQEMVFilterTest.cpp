// The music-video filter on a real effect manager and a real context: the
// example template's time ranges drawn into an app texture and compared with
// a CPU reference of its lookup tables; chain shapes, inputs, the sticker
// clips of an animation and the audio event of a seek.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/2DStickerV3/Sticker2DV3Feature.h"
#include "effect/Features/GlobalFilter/tests/ColourFilterReference.h"
#include "effect/Features/GlobalFilter/tests/TestFrames.h"
#include "effect/Features/MusicVideo/filter/VQEMVFilter.h"
#include "effect/Features/MusicVideo/filter/VQEMVResourceLoader.h"
#include "effect/Features/MusicVideo/parser/VQEMVParser.h"
#include "effect/Features/MusicVideo/tests/MVTestSupport.h"
#include "effect/base/EffectABConfig.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEEffect.h"
#include "effect/base/tests/GlFrameTestSupport.h"
#include "effect/base/tests/RenderManagerTestSupport.h"
#include "effect/effect_framework/algorithm/AudioResults.h"
#include "effect/effect_framework/event/IEventConsumer.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/TextureManager.h"
#include "render_core/testing/LogCapture.h"

namespace {

using VQE::MVDescriptor;
using VQE::VQEMVFilter;
using VQE::VQEMVParser;

constexpr unsigned W = 48;
constexpr unsigned H = 32;
constexpr int kTolerance = 3;

char* noFinder(void*, const char*, const char*) { return nullptr; }

calv_test::FloatImage table(const char* name) {
    return calv_test::FloatImage::load(mv_test::exampleTemplate() + "/" + name + "/" + name + "/" + name + ".png");
}

// One lookup table pass of the colour filter at intensity 1.
std::vector<unsigned char> lut(const std::vector<unsigned char>& in, const char* name) {
    calv_test::ColourFilterParams p;
    const calv_test::FloatImage t = table(name);
    return calv_test::renderReference(p, calv_test::FloatImage::fromRgba8(in.data(), W, H), t, t);
}

// What the controller hands the filter for one time: the processors, their
// features and the postprocessors active at t (postprocessor ranges current).
MVDescriptor rangeAt(const MVDescriptor& full, double t) {
    MVDescriptor d = full;
    d.processors.clear();
    d.features.clear();
    d.postprocessors.clear();
    for (const VQE::MVProcessorSt& p : full.processors) {
        if (!(p.in_ts <= t && p.out_ts > t)) continue;
        d.processors.push_back(p);
        for (const VQE::MVFeatureSt& f : full.features)
            if (f.eid == p.featureId) d.features.push_back(f);
    }
    for (VQE::MVFilter post : full.postprocessors) {
        for (const VQE::MVTimeRangeSt& c : post.clips) {
            if (!VQE::timeRangeContainsTime(c, t)) continue;
            post.currentStart = c.start;
            post.currentEnd = c.end;
            d.postprocessors.push_back(post);
            break;
        }
    }
    return d;
}

class GlMVFilterTest : public rm_test::GlFrameTest<W, H> {
protected:
    GlMVFilterTest() : GlFrameTest(calv_test::makeTestFrame(W, H, 11)) {}

    void SetUp() override {
        GlFrameTest::SetUp();
        second = makeTarget(W, H);
        upload(second, picture2);
        makeManager();
        VQE::MVTemplateSt t;
        t.templatePath = mv_test::exampleTemplate();
        ASSERT_TRUE(VQEMVParser::parseTemplateWithPath(t.templatePath, &t));
        const std::vector<vqe_mv_resource_base_info_st> material = {
            {const_cast<char*>("/app/1.png"), const_cast<char*>("img"), 0},
            {const_cast<char*>("/app/2.png"), const_cast<char*>("img"), 0}};
        VQEMVParser::generateMVDescriptorWithResource(t, material.data(), 2, full);
        inputs = {{1, src.texture, int(W), int(H)}, {2, second.texture, int(W), int(H)}};
    }
    virtual void makeManager() {
        manager = std::make_unique<VQE::EffectManager>();
        manager->setRenderApi(1);
        manager->setDisplayMetric(W, H);
        ASSERT_EQ(manager->init(nullptr, &noFinder, "gl", nullptr), 0);
        ASSERT_EQ(manager->renderManager()->setEffect(package(), 0, 1, false, "", nullptr), 1);
        filter = std::make_unique<VQEMVFilter>(manager.get());
        loader = std::make_unique<VQE::VQEMVResourceLoader>(manager.get());
    }
    virtual std::string package() { return mv_test::exampleTemplate(); }
    void TearDown() override {
        filter.reset();
        loader.reset();
        manager.reset();
        destroyTarget(second);
        VQE::EffectABConfig::resetForTesting();
        GlFrameTest::TearDown();
    }

    // The controller's steps for one range: features, loading, chain, seek.
    int seek(const MVDescriptor& d, double t, const VQE::MVSeekAudioInfoST& audio = VQE::MVSeekAudioInfoST()) {
        EXPECT_TRUE(loader->loadResources(features, &d, 2000000));
        EXPECT_EQ(filter->refreshFeatures(features, &d), 0);
        EXPECT_TRUE(loader->loadResources(features, &d, 2000000));
        if (!filter->buildProcessorChainIfNeeded(features, &d, inputs.data(), int(inputs.size()), dst.texture))
            return -1008;
        return filter->seekMV(t, inputs.data(), int(inputs.size()), dst.texture, &d, audio);
    }
    void expectImage(const std::vector<unsigned char>& want, const std::string& name) {
        const auto r = platform::testing::compareRgba(output(), want, W, H, kTolerance, name.c_str());
        EXPECT_TRUE(r.match) << name << ": max diff " << r.maxDiff << "; " << r.actualPath;
    }
    VRC::TextureManager* textures() { return manager->renderManager()->getRenderEngine()->getTextureManager(); }

    const std::vector<unsigned char> picture2 = calv_test::makeTestFrame(W, H, 23);
    Target second;
    std::unique_ptr<VQE::EffectManager> manager;
    std::unique_ptr<VQEMVFilter> filter;
    std::unique_ptr<VQE::VQEMVResourceLoader> loader;
    VQEMVFilter::FeatureMap features;
    MVDescriptor full;
    std::vector<vqe_mv_input_resource_st> inputs;
};

// Each time range renders its clip's table over its picture, then the
// postprocessor's identity table, with and without texture reuse.
class GlMVFilterRanges : public GlMVFilterTest, public ::testing::WithParamInterface<bool> {
protected:
    void makeManager() override {
        const bool on = GetParam();
        VQE::EffectABConfig::configABValue("enable_mv_rt_reuse", &on, VQE::EffectABConfig::AB_BOOL);
        GlMVFilterTest::makeManager();
    }
};

TEST_P(GlMVFilterRanges, EachRangeRendersItsChain) {
    EXPECT_EQ(filter->rtReuseEnabled(), GetParam());
    const std::vector<unsigned char> first = lut(lut(input, "lut_a"), "post");
    const std::vector<unsigned char> secondRange = lut(lut(picture2, "lut_b"), "post");
    // The two ranges and the plain picture are far apart, so a wrong chain shows.
    const auto maxDiff = [](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        int most = 0;
        for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
        return most;
    };
    ASSERT_GT(maxDiff(first, input), 20);
    ASSERT_GT(maxDiff(first, lut(input, "lut_b")), 20);
    ASSERT_EQ(seek(rangeAt(full, 1.0), 1.0), 0);
    expectImage(first, GetParam() ? "mv_range_a_reuse" : "mv_range_a");
    // With reuse the clip's output is lent by the chain's pool; without, it keeps its own target.
    EXPECT_EQ(filter->chainManager().pool().entries().size(), GetParam() ? 1u : 0u);
    ASSERT_EQ(seek(rangeAt(full, 3.0), 3.0), 0);
    expectImage(secondRange, GetParam() ? "mv_range_b_reuse" : "mv_range_b");
    // lut_a left the effect with its range: only lut_b and the postprocessor keep nodes.
    EXPECT_EQ(filter->renderingNodeCount(), 2u);
    EXPECT_EQ(filter->imageNodeCount(), 2u);
    // The end of the MV lies inside the last range.
    ASSERT_EQ(seek(rangeAt(full, full.duration), full.duration), 0);
    expectImage(secondRange, "mv_range_end");
    // Back to the first range after the second.
    ASSERT_EQ(seek(rangeAt(full, 0.5), 0.5), 0);
    expectImage(first, "mv_range_a_again");
    CALV_EXPECT_NO_GL_ERROR();
}

INSTANTIATE_TEST_SUITE_P(Reuse, GlMVFilterRanges, ::testing::Bool());

TEST_F(GlMVFilterTest, ConstructorLogsTheReuseSwitch) {
    calv_test::LogCapture log;
    VQEMVFilter other(manager.get());
    EXPECT_TRUE(log.contains("VQEMVFilter  enable_mv_rt_reuse:  false")) << log.text();
    EXPECT_EQ(log.levelOf("enable_mv_rt_reuse"), VQEBasic::VQELog::callbackLevel(8));
}

TEST_F(GlMVFilterTest, InputNamingAnotherFeatureChainsTheTwo) {
    MVDescriptor d = rangeAt(full, 1.0);
    d.features = full.features;
    VQE::MVProcessorSt second = d.processors[0];
    second.featureId = 12;
    second.inputs = {11};
    d.processors.push_back(second);
    ASSERT_EQ(seek(d, 1.0), 0);
    // lut_a feeds lut_b directly, so only lut_b reaches the postprocessor.
    expectImage(lut(lut(lut(input, "lut_a"), "lut_b"), "post"), "mv_feature_input");
}

TEST_F(GlMVFilterTest, TwoPostprocessorsFollowEachOther) {
    MVDescriptor d = rangeAt(full, 1.0);
    VQE::MVFilter second = d.postprocessors[0];
    second.path = "lut_b";
    d.postprocessors.push_back(second);
    ASSERT_EQ(seek(d, 1.0), 0);
    expectImage(lut(lut(lut(input, "lut_a"), "post"), "lut_b"), "mv_two_posts");
}

TEST_F(GlMVFilterTest, PreprocessorsRunOverEachPictureBeforeTheChain) {
    MVDescriptor d = rangeAt(full, 1.0);
    VQE::MVFilter pre;
    pre.type = "Filter";
    pre.path = "lut_b";
    pre.kind = VQE::MV_FILTER_PREPROCESSOR;
    d.preprocessors.push_back(pre);
    ASSERT_EQ(seek(d, 1.0), 0);
    // The clip reads the preprocessed picture.
    expectImage(lut(lut(lut(input, "lut_b"), "lut_a"), "post"), "mv_preprocessed");
    ASSERT_NE(textures()->getTexture("mvUserInput_2_pre"), nullptr);  // every picture is preprocessed
}

TEST_F(GlMVFilterTest, RefreshReportsTheFeatureThatCannotBeAdded) {
    ASSERT_TRUE(loader->loadResources(features, &full, 2000000));
    const struct {
        int which;  // 0 feature, 1 preprocessor, 2 postprocessor
        int code;
    } cases[] = {{0, -2}, {1, -3}, {2, -4}};
    for (const auto& c : cases) {
        MVDescriptor d = rangeAt(full, 1.0);
        VQE::MVFilter unknown;
        unknown.path = "not_a_link";
        if (c.which == 0) d.features.push_back(VQE::MVFeatureSt{40, "Filter", "not_a_link"});
        if (c.which == 1) d.preprocessors.push_back(unknown);
        if (c.which == 2) d.postprocessors.push_back(unknown);
        EXPECT_EQ(filter->refreshFeatures(features, &d), c.code) << c.which;
    }
    // Features of the range get its times; the others leave the effect.
    const MVDescriptor d = rangeAt(full, 3.0);
    ASSERT_EQ(filter->refreshFeatures(features, &d), 0);
    ASSERT_EQ(features.size(), 1u);
    ASSERT_EQ(features.count(12), 1u);
    VQE::VQEEffect* effect = manager->renderManager()->getActiveEffect();
    ASSERT_NE(effect->getFeature("lut_a"), nullptr);
    EXPECT_NE(effect->getFeature("lut_a")->getFeatureStatus() & VQE::VQE_FEATURE_STATUS_DESTROYED, 0u);
    EXPECT_EQ(effect->getFeature("lut_b")->getFeatureStatus() & VQE::VQE_FEATURE_STATUS_DESTROYED, 0u);

    VQEMVFilter scriptFilter;
    EXPECT_EQ(scriptFilter.refreshFeatures(features, &d), -1);
}

TEST_F(GlMVFilterTest, WithoutProcessorsTheFirstResourceIsCopied) {
    MVDescriptor d = rangeAt(full, 1.0);
    d.processors.clear();
    d.features.clear();
    d.postprocessors.clear();
    ASSERT_EQ(seek(d, 1.0), 0);
    expectImage(input, "mv_plain_copy");

    // Its input missing, or no resource at all: the build fails.
    calv_test::LogCapture log;
    d.resources.front().rid = 9;
    EXPECT_FALSE(filter->buildProcessorChainIfNeeded(features, &d, inputs.data(), 2, dst.texture));
    EXPECT_TRUE(log.contains("VQEMVFilter[Error]: buildProcessorChainIfNeeded cannot find input element 9")) << log.text();
    d.resources.clear();
    EXPECT_FALSE(filter->buildProcessorChainIfNeeded(features, &d, inputs.data(), 2, dst.texture));
}

TEST_F(GlMVFilterTest, InvalidInputsFailTheBuild) {
    const MVDescriptor d = rangeAt(full, 1.0);
    ASSERT_EQ(filter->refreshFeatures(features, &d), 0);
    calv_test::LogCapture log;
    inputs[0].width = 0;
    EXPECT_FALSE(filter->buildProcessorChainIfNeeded(features, &d, inputs.data(), 2, dst.texture));
    EXPECT_EQ(log.levelOf("VQEMVFilter[Error]: getTextureWithRid input element 1 is invalid (w=0,h=32) for feature"),
              VQEBasic::VQELog::callbackLevel(6))
        << log.text();
    EXPECT_EQ(filter->getTextureWithRid(7, inputs.data(), 2), nullptr);
    EXPECT_TRUE(log.contains("VQEMVFilter[Error]: getTextureWithRid cannot find input element 7"));
    EXPECT_FALSE(filter->buildProcessorChainIfNeeded(features, nullptr, inputs.data(), 2, dst.texture));
    EXPECT_TRUE(log.contains("VQEMVFilter[Error]: buildProcessorChainIfNeeded descriptor is null!"));
    EXPECT_FALSE(filter->buildProcessorChainIfNeeded(features, &d, nullptr, 0, dst.texture));
    EXPECT_TRUE(log.contains("buildProcessorChainIfNeeded resources = (nil) resources_count = 0")) << log.text();
}

TEST_F(GlMVFilterTest, CycleFailsTheBuildWithItsLine) {
    MVDescriptor d = rangeAt(full, 1.0);
    d.features = full.features;
    d.processors[0].inputs = {12};
    VQE::MVProcessorSt second = d.processors[0];
    second.featureId = 12;
    second.inputs = {11};
    d.processors.push_back(second);
    calv_test::LogCapture log;
    EXPECT_EQ(seek(d, 1.0), -1008);
    EXPECT_EQ(log.levelOf("VQEMVFilter[Error]: buildProcessorChainIfNeeded the chain has a cycle"),
              VQEBasic::VQELog::callbackLevel(6))
        << log.text();
}

TEST_F(GlMVFilterTest, InputTexturesLiveUntilTheirRidLeaves) {
    MVDescriptor d = rangeAt(full, 1.0);
    d.preprocessors.push_back(d.postprocessors[0]);  // makes the chain read preprocessed inputs
    d.preprocessors.back().kind = VQE::MV_FILTER_PREPROCESSOR;
    d.processors[0].inputs = {1, 2};
    ASSERT_EQ(seek(d, 1.0), 0);
    VRC::Texture* one = textures()->getTexture("mvUserInput_1");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->getTextureId(), src.texture);
    ASSERT_EQ(filter->seekMV(1.5, inputs.data(), 2, dst.texture, &d, {}), 0);
    EXPECT_EQ(textures()->getTexture("mvUserInput_1"), one);  // same inputs: the same wrapper
    ASSERT_NE(textures()->getTexture("mvUserInput_2"), nullptr);
    ASSERT_NE(textures()->getTexture("mvUserInput_2_pre"), nullptr);
    EXPECT_EQ(filter->getInputTexture(2), textures()->getTexture("mvUserInput_2"));

    inputs.pop_back();
    d.processors[0].inputs = {1};
    ASSERT_TRUE(filter->buildProcessorChainIfNeeded(features, &d, inputs.data(), 1, dst.texture));
    EXPECT_EQ(textures()->getTexture("mvUserInput_2"), nullptr);
    EXPECT_EQ(textures()->getTexture("mvUserInput_2_pre"), nullptr);
    EXPECT_NE(textures()->getTexture("mvUserInput_1"), nullptr);
    filter.reset();  // the destructor lets go of the rest
    EXPECT_EQ(textures()->getTexture("mvUserInput_1"), nullptr);
}

TEST_F(GlMVFilterTest, SeekWithoutEffectManagerAndPreprocessInputs) {
    VQEMVFilter scriptFilter;
    calv_test::LogCapture log;
    EXPECT_EQ(scriptFilter.seekMV(0, inputs.data(), 2, dst.texture, &full, {}), VQE::VQE_MV_ERROR_NO_EFFECT_MANAGER);
    EXPECT_TRUE(log.contains("VQEMVFilter[Error]: seekMV m_effectManager = (nil)")) << log.text();
    EXPECT_EQ(scriptFilter.getInputTexture(1), nullptr);

    // A preprocessed resource without its input.
    MVDescriptor d = rangeAt(full, 1.0);
    d.preprocessors.push_back(d.postprocessors[0]);
    ASSERT_TRUE(loader->loadResources(features, &d, 2000000));
    ASSERT_EQ(filter->refreshFeatures(features, &d), 0);
    EXPECT_EQ(filter->seekMV(1.0, inputs.data(), 1, dst.texture, &d, {}), VQE::VQE_MV_ERROR_PREPROCESS_INPUT);
}

// Collects the audio-volume notifications of the bus.
class VolumeEvents : public VQS::IEventConsumer {
public:
    explicit VolumeEvents(VQS::VqeEventSystem* bus) {
        InitEventSystem(bus);
        addConsumerFunc(&VolumeEvents::onVolume);
    }
    ~VolumeEvents() override { InitEventSystem(nullptr); }
    std::vector<algorithm_result_audio_volume_st> seen;
    std::vector<int> layers;

private:
    bool onVolume(const VQS::NtfEvent<algorithm_result_audio_volume_st>* e) {
        seen.push_back(e->data());
        layers.push_back(e->m_layer);
        return true;
    }
};

TEST_F(GlMVFilterTest, AudioTypeTwoPostsTheVolumeEvent) {
    VolumeEvents events(manager->getEventSystem());
    VQE::MVSeekAudioInfoST audio;
    audio.audioType = 2;
    audio.firstCurveValue = 0.25f;
    audio.secondCurveValue = 0.75f;
    ASSERT_EQ(seek(rangeAt(full, 1.0), 1.25, audio), 0);
    ASSERT_EQ(events.seen.size(), 1u);
    EXPECT_FLOAT_EQ(events.seen[0].time, 1.25f);
    EXPECT_FLOAT_EQ(events.seen[0].volume, 0.25f);
    EXPECT_FLOAT_EQ(events.seen[0].peak, 0.75f);
    EXPECT_EQ(events.layers[0], 3);
    audio.audioType = 1;
    ASSERT_EQ(filter->seekMV(1.5, inputs.data(), 2, dst.texture, &full, audio), 0);
    EXPECT_EQ(events.seen.size(), 1u);
}

// ---- an animation's 2D sticker -------------------------------------------------------------

struct ClipCalls {
    std::vector<std::string> calls;
};
ClipCalls* g_clipCalls = nullptr;

// The 2D sticker V3 feature with its clip control recorded.
class RecordingSticker : public VQE::Sticker2DV3Feature {
public:
    void resetClip(const char* entity, const char* clip) override { record("reset " + key(entity, clip)); }
    bool setClipStartPlayTimestamp(const char* entity, const char* clip, double seconds) override {
        record("start " + key(entity, clip) + " " + std::to_string(seconds));
        return true;
    }
    void playClip(const char* entity, const char* clip, int speed, float loops) override {
        record("play " + key(entity, clip) + " " + std::to_string(speed) + " " + std::to_string(loops));
    }

private:
    static std::string key(const char* e, const char* c) { return std::string(e) + "/" + c; }
    static void record(const std::string& s) {
        if (g_clipCalls) g_clipCalls->calls.push_back(s);
    }
};

class GlMVFilterAnimation : public GlMVFilterTest {
protected:
    void makeManager() override {
        rm_test::registerRenderTestTypes();
        VQE::FeatureRegisterConfig::registerFeatures();
        m_feature = VQE::VQEFeatureFactory::replaceFeature("2DStickerV3", [] { return new RecordingSticker(); });
        m_parser = VQE::ParserFactory::replaceParser("2DStickerV3", [] { return new rm_test::TypedParser("TestTintRedFilter"); });
        // The example template with one more link: the animation's sticker.
        std::filesystem::copy(mv_test::exampleTemplate(), scratch.dir(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        scratch.write("config.json", R"({"version": "9.6.0", "name": "mv_anim", "effect": {"Link": [
            {"type": "Filter", "path": "lut_a", "zorder": 10}, {"type": "Filter", "path": "lut_b", "zorder": 20},
            {"type": "Filter", "path": "post", "zorder": 30}, {"type": "2DStickerV3", "path": "anim", "zorder": 40}]}})");
        scratch.write("anim/content.json", R"({"tag": "mv_anim", "content": {}})");
        g_clipCalls = &calls;
        GlMVFilterTest::makeManager();
    }
    void TearDown() override {
        GlMVFilterTest::TearDown();
        VQE::VQEFeatureFactory::replaceFeature("2DStickerV3", std::move(m_feature));
        VQE::ParserFactory::replaceParser("2DStickerV3", std::move(m_parser));
        g_clipCalls = nullptr;
    }
    std::string package() override { return scratch.dir(); }

    mv_test::ScratchFolder scratch;
    ClipCalls calls;
    VQE::VQEFeatureFactory::Creator m_feature;
    VQE::ParserFactory::Constructor m_parser;
};

TEST_F(GlMVFilterAnimation, ActiveClipIsResetTimedAndPlayedOnItsFeature) {
    MVDescriptor d = rangeAt(full, 1.0);
    VQE::MVAnimation animation;
    animation.type = "2DStickerV3";
    animation.path = "anim";
    VQE::MVClip clip;
    clip.entityName = "banner";
    clip.clipName = "wave";
    clip.speed = 2;
    clip.loopCount = 3;
    clip.startTime = 0.5;
    animation.activeClips.push_back(clip);
    d.animations.push_back(animation);
    VQE::MVAnimation missing = animation;
    missing.path = "nowhere";
    d.animations.push_back(missing);
    // The sticker is one of the range's features, so the range keeps it.
    d.features.push_back(VQE::MVFeatureSt{30, "2DStickerV3", "anim"});
    calv_test::LogCapture log;
    EXPECT_TRUE(loader->loadResources(features, &d, 2000000));
    ASSERT_EQ(filter->refreshFeatures(features, &d), 0);
    EXPECT_TRUE(loader->loadResources(features, &d, 2000000));
    ASSERT_TRUE(filter->buildProcessorChainIfNeeded(features, &d, inputs.data(), 2, dst.texture));
    ASSERT_EQ(filter->seekMV(1.0, inputs.data(), 2, dst.texture, &d, {}), 0);
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"reset banner/wave", "start banner/wave 0.500000",
                                                     "play banner/wave 2 3.000000"}));
    EXPECT_EQ(log.levelOf("VQEMVFilter: animation feature nowhere donot exist"), VQEBasic::VQELog::callbackLevel(6))
        << log.text();
}

}  // namespace
