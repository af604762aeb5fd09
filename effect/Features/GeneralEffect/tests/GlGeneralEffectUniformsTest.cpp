// General-effect uniforms on a real engine: the previous-frame copy, default
// values without detection results, render-cache textures, key frames, lazy
// image sequences and the matting mask; the setters on records of every kind.

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/GeneralEffect/GeneralEffectFilter.h"
#include "effect/base/Image2DManager.h"
#include "effect/base/RCResultTexture.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHairColor.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHeadSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "effect/effect_framework/protocol/tests/ProtocolTestSupport.h"
#include "render_core/core/CBundle.h"

using namespace VQE;

namespace {

const std::string kDir = std::string(CALV_SOURCE_DIR) + "/effect/Features/GeneralEffect/tests/data/ge_filter/";
constexpr unsigned W = 16;
constexpr unsigned H = 8;

template <class T = vqe_general_effect_base_st>
std::shared_ptr<T> uniform(const char* name, int32_t type) {
    auto u = std::make_shared<T>();
    u->name = name;
    u->type = type;
    return u;
}

std::shared_ptr<vqe_general_effect_info_st> pass(const std::string& fragment, GeneralUniformList uniforms) {
    auto p = std::make_shared<vqe_general_effect_info_st>();
    p->directory = kDir;
    p->name = "p";
    p->vertexShader = "quad.vsh";
    p->fragmentShader = fragment;
    p->uniforms = std::move(uniforms);
    return p;
}

class GlGeneralEffectUniforms : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        GlEngineTest::SetUp();
        if (IsSkipped()) return;
        m_src = chain_test::pattern(W, H);
        m_input = upload(m_src, W, H, "frame");
    }
    void TearDown() override {
        m_filter.reset();
        m_input = nullptr;
        m_effect.cache.removeRenderResult("cached");
        GlEngineTest::TearDown();
    }
    void make(std::shared_ptr<vqe_general_effect_info_st> p) {
        m_filter = std::make_unique<GeneralEffectFilter>();
        // Each effect of a test is a package of its own: its programs are its own.
        const std::string tag = "ge_uniforms" + std::to_string(m_made++);
        prepare(*m_filter, tag.c_str(), W, H);
        m_filter->setEffectInterface(&m_effect);
        auto* config = new vqe_general_effect_st();
        config->passes = {std::move(p)};
        config->needblend = false;
        m_filter->setParam(config);
    }
    std::vector<unsigned char> frame(double t = 0.0) {
        m_bundle.SetDouble("effect_frame_time_stamp", t);
        m_bundle.SetDouble("delta_frame_time_stamp", 0.033);
        m_filter->setInputTexture(m_input.get(), 0);
        m_filter->processNewFrame(m_bundle, 0);
        return read(m_filter->getOutputTexture());
    }
    static std::vector<unsigned char> flat(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
        std::vector<unsigned char> out(W * H * 4);
        for (size_t i = 0; i < out.size(); i += 4) {
            out[i] = r;
            out[i + 1] = g;
            out[i + 2] = b;
            out[i + 3] = a;
        }
        return out;
    }

    protocol_test::FakeEffect m_effect;
    std::unique_ptr<GeneralEffectFilter> m_filter;
    std::vector<unsigned char> m_src;
    VRC::SharePtr<VRC::Texture> m_input;
    VRC::CBundle m_bundle;
    int m_made = 0;
};

TEST_F(GlGeneralEffectUniforms, PreviousOutputShowsTheInputFirstThenTheLastFrame) {
    auto tint = uniform<vqe_general_effect_Vec4_st>("uTint", GENERAL_UNIFORM_VEC4);
    tint->data = {VRC::Vec4(1, 1, 1, 1)};
    make(pass("tint.fsh", {uniform("inputImageTexture", GENERAL_UNIFORM_PREVIOUS_OUTPUT), tint}));
    expectImage(frame(), m_src, W, H, 1, "ge_prev_first");
    EXPECT_TRUE(m_filter->copyStageEnabled());
    const std::vector<unsigned char> first = m_src;
    m_src = flat(10, 20, 30, 255);
    m_input = upload(m_src, W, H, "frame2");
    expectImage(frame(), first, W, H, 1, "ge_prev_second");  // last frame's output
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlGeneralEffectUniforms, DefaultsWithoutDetectionResults) {
    make(pass("vec4out.fsh", {uniform("uValue", GENERAL_UNIFORM_HAIR_RECT)}));
    expectImage(frame(), flat(255, 0, 0, 255), W, H, 1, "ge_hair_rect");
    make(pass("vec2out.fsh", {uniform("uValue", GENERAL_UNIFORM_HEAD_VECTOR)}));
    expectImage(frame(), flat(255, 255, 0, 255), W, H, 1, "ge_head_vector");
}

TEST_F(GlGeneralEffectUniforms, RenderCacheTextureOrTheZeroPlaceholder) {
    auto tint = uniform<vqe_general_effect_Vec4_st>("uTint", GENERAL_UNIFORM_VEC4);
    tint->data = {VRC::Vec4(1, 1, 1, 1)};
    auto cached = uniform<vqe_general_effect_render_cache_texture_st>("inputImageTexture",
                                                                      GENERAL_UNIFORM_RENDER_CACHE_TEXTURE);
    cached->renderCacheKey = "cached";
    make(pass("tint.fsh", {cached, tint}));
    expectImage(frame(), flat(0, 0, 0, 0), W, H, 0, "ge_cache_missing");
    VRC::SharePtr<RCResultTexture> record(new RCResultTexture("cached", vqe_rectf_t{0, 0, 1, 1}, 1.f, 1.f));
    record->setTexture(m_input.get(), VRC::PF_RGBA8);
    m_effect.cache.setRenderResult("cached", VRC::SharePtr<RCResultBase>(record.get()));
    expectImage(frame(), m_src, W, H, 1, "ge_cache_present");
}

// Array uniforms reach every element of the shader's array, and each frame
// shows the next array of the list.
TEST_F(GlGeneralEffectUniforms, ArrayUniformsOfEveryKind) {
    auto frames = [](auto record, double frequency) {
        record->dataRefreshFrequency = frequency;  // one array a frame at a delta of 0.033 s
        return record;
    };
    auto ints = uniform<vqe_general_effect_IntegerArray_st>("uValue", GENERAL_UNIFORM_INT_ARRAY);
    ints->data = {{51, 102}, {204, 0}};
    auto floats = uniform<vqe_general_effect_FloatArray_st>("uValue", GENERAL_UNIFORM_FLOAT_ARRAY);
    floats->data = {{0.2f, 0.4f, 0.6f}, {1.f, 0.f, 0.2f}};
    auto vec2s = uniform<vqe_general_effect_Vec2Array_st>("uValue", GENERAL_UNIFORM_VEC2_ARRAY);
    vec2s->data = {{VRC::Vec2(0.2f, 0.4f), VRC::Vec2(0.6f, 0.8f)}, {VRC::Vec2(1.f, 0.f), VRC::Vec2(0.f, 1.f)}};
    auto vec3s = uniform<vqe_general_effect_Vec3Array_st>("uValue", GENERAL_UNIFORM_VEC3_ARRAY);
    vec3s->data = {{VRC::Vec3(0.2f, 0.f, 0.f), VRC::Vec3(0.4f, 0.6f, 0.8f)},
                   {VRC::Vec3(1.f, 0.f, 0.f), VRC::Vec3(0.f, 0.2f, 1.f)}};
    auto vec4s = uniform<vqe_general_effect_Vec4Array_st>("uValue", GENERAL_UNIFORM_VEC4_ARRAY);
    vec4s->data = {{VRC::Vec4(0.f, 0.f, 0.f, 0.f), VRC::Vec4(0.2f, 0.4f, 0.6f, 0.8f)},
                   {VRC::Vec4(1.f, 1.f, 1.f, 1.f), VRC::Vec4(0.8f, 0.6f, 0.4f, 1.f)}};
    auto vecN = uniform<vqe_general_effect_VecNArray_st>("uValue", GENERAL_UNIFORM_VECN_ARRAY);
    vecN->arraySize = 2;
    vecN->arrayCount = 2;
    vecN->data = {{0.2f, 0.4f, 0.6f, 0.8f}, {1.f, 0.f, 0.f, 1.f}};
    struct Case {
        const char* shader;
        std::shared_ptr<vqe_general_effect_base_st> record;
        std::vector<unsigned char> first, second;
    };
    const Case cases[] = {
        {"arr_int.fsh", frames(ints, 40.0), flat(51, 102, 0, 255), flat(204, 0, 0, 255)},
        {"arr_float.fsh", frames(floats, 40.0), flat(51, 102, 153, 255), flat(255, 0, 51, 255)},
        {"arr_vec2.fsh", frames(vec2s, 40.0), flat(51, 102, 153, 204), flat(255, 0, 0, 255)},
        {"arr_vec3.fsh", frames(vec3s, 40.0), flat(102, 153, 204, 51), flat(0, 51, 255, 255)},
        {"arr_vec4.fsh", frames(vec4s, 40.0), flat(51, 102, 153, 204), flat(204, 153, 102, 255)},
        {"arr_vecn.fsh", frames(vecN, 40.0), flat(51, 102, 153, 204), flat(255, 0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shader);
        make(pass(c.shader, {c.record}));
        expectImage(frame(), c.first, W, H, 1, "ge_array_first");
        expectImage(frame(), c.second, W, H, 1, "ge_array_second");
    }
    CALV_EXPECT_NO_GL_ERROR();
}

// Image buffers named by a uniform's key: read from the frame when the entry
// there is tagged as an image buffer, else from the render cache's tagged
// general data; an untagged pointer is never taken for one.
TEST_F(GlGeneralEffectUniforms, AlgorithmImageBuffersAndTheirSize) {
    auto image = [](const char* key, int32_t type) {
        auto u = uniform<vqe_general_effect_algorithm_result_buffer>(type == GENERAL_UNIFORM_ALGORITHM_IMAGE
                                                                          ? "inputImageTexture"
                                                                          : "uValue",
                                                                      type);
        u->resultKey = key;
        return u;
    };
    auto tint = uniform<vqe_general_effect_Vec4_st>("uTint", GENERAL_UNIFORM_VEC4);
    tint->data = {VRC::Vec4(1, 1, 1, 1)};
    // A whole-frame RGBA image and a one-channel one (layout 4) read through alpha.
    algorithm_image_result_buffer rgba;
    rgba.width = W;
    rgba.height = H;
    rgba.data = chain_test::pattern(W, H);
    algorithm_image_result_buffer alpha;
    alpha.width = W;
    alpha.height = H;
    alpha.pixel_format = 4;
    alpha.data.assign(W * H, 90);
    int notARecord = 0;

    // Tagged in the frame.
    m_bundle.SetHandle("img", &rgba, algorithm_image_result_buffer::kTypeTag);
    make(pass("tint.fsh", {image("img", GENERAL_UNIFORM_ALGORITHM_IMAGE), tint}));
    expectImage(frame(), rgba.data, W, H, 1, "ge_image_frame");
    make(pass("size.fsh",
              {image("img", GENERAL_UNIFORM_ALGORITHM_IMAGE), image("img", GENERAL_UNIFORM_ALGORITHM_IMAGE_SIZE)}));
    expectImage(frame(), flat(W, H, 0, 255), W, H, 1, "ge_image_size");

    // Another kind in the frame: the cache's tagged buffer is used.
    m_bundle.SetHandle("mask", &notARecord);
    m_effect.cache.setGeneralData("mask", &alpha, algorithm_image_result_buffer::kTypeTag);
    make(pass("alpha.fsh", {image("mask", GENERAL_UNIFORM_ALGORITHM_IMAGE)}));
    expectImage(frame(), flat(90, 90, 90, 90), W, H, 1, "ge_image_cache");

    // Untagged in both places: nothing is read and the size stays (0, 0).
    m_bundle.SetHandle("raw", &notARecord);
    m_effect.cache.setGeneralData("raw", static_cast<void*>(&notARecord));
    make(pass("size.fsh",
              {image("raw", GENERAL_UNIFORM_ALGORITHM_IMAGE), image("raw", GENERAL_UNIFORM_ALGORITHM_IMAGE_SIZE)}));
    expectImage(frame(), flat(0, 0, 0, 255), W, H, 1, "ge_image_raw_size");
    {
        auto shortRows = alpha;
        shortRows.data.resize(W * H - 1);  // a byte short of the image it claims
        m_bundle.SetHandle("short", &shortRows, algorithm_image_result_buffer::kTypeTag);
        make(pass("size.fsh", {image("short", GENERAL_UNIFORM_ALGORITHM_IMAGE),
                               image("short", GENERAL_UNIFORM_ALGORITHM_IMAGE_SIZE)}));
        expectImage(frame(), flat(0, 0, 0, 255), W, H, 1, "ge_image_short");
    }
    for (const char* key : {"img", "mask", "raw", "short"}) m_bundle.Remove(key);
    m_effect.cache.removeGeneralData("mask");
    m_effect.cache.removeGeneralData("raw");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlGeneralEffectUniforms, KeyFramesWithThreeValues) {
    auto frames = uniform<vqe_general_effect_keyframes_param_st>("uValue", GENERAL_UNIFORM_KEYFRAMES);
    frames->valueCount = 3;
    frames->timeType = 1;  // the raw time stamp
    frames->animation.addKeyframe(0.f, {0.f, 1.f, 0.f}, 0);
    frames->animation.addKeyframe(1.f, {1.f, 0.f, 1.f}, 0);
    make(pass("vec3out.fsh", {frames}));
    const std::vector<float> mid = frames->animation.valuesAtTime(0.5f);
    ASSERT_EQ(mid.size(), 3u);
    auto byte = [](float v) { return static_cast<unsigned char>(std::lround(v * 255.f)); };
    expectImage(frame(0.5), flat(byte(mid[0]), byte(mid[1]), byte(mid[2]), 255), W, H, 1, "ge_keyframes");
}

TEST_F(GlGeneralEffectUniforms, KeyFrameTimeRelativeToTheFilter) {
    struct Case {
        int timeType;
        double length;
        float t;  // expected curve time at stamp 1.5 with start 1.0
    } cases[] = {{0, 0.0, 0.5f}, {2, 2.0, 0.25f}, {2, 0.0, 0.5f}, {2, -1.0, 0.5f}, {1, 2.0, 1.5f}};
    for (const Case& c : cases) {
        auto frames = uniform<vqe_general_effect_keyframes_param_st>("uValue", GENERAL_UNIFORM_KEYFRAMES);
        frames->valueCount = 3;
        frames->timeType = c.timeType;
        frames->animation.addKeyframe(0.f, {0.f, 0.f, 0.f}, 0);
        frames->animation.addKeyframe(2.f, {1.f, 1.f, 1.f}, 0);
        make(pass("vec3out.fsh", {frames}));
        m_filter->setStartTime(1.0);
        m_filter->setActiveTimeLength(c.length);
        const std::vector<float> want = frames->animation.valuesAtTime(c.t);
        ASSERT_EQ(want.size(), 3u);
        const auto v = static_cast<unsigned char>(std::lround(want[0] * 255.f));
        expectImage(frame(1.5), flat(v, v, v, 255), W, H, 1, "ge_keyframe_time");
    }
}

TEST_F(GlGeneralEffectUniforms, ImageSequencesLoadLazilyAndRetryFailures) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ge_uniform_images";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto images = uniform<vqe_general_effect_texture_st>("inputImageTexture", GENERAL_UNIFORM_TEXTURE);
    images->paths = {(dir / "a.png").string(), (dir / "b.png").string()};
    images->textures.assign(2, nullptr);
    images->loadFlags.assign(2, true);
    images->dataRefreshFrequency = 0;  // one image a frame
    auto tint = uniform<vqe_general_effect_Vec4_st>("uTint", GENERAL_UNIFORM_VEC4);
    tint->data = {VRC::Vec4(1, 1, 1, 1)};
    make(pass("tint.fsh", {images, tint}));
    frame();  // a.png is missing: nothing loads, the index stays
    EXPECT_TRUE(images->loadFlags[0]);
    EXPECT_EQ(images->currentIndex, 0.0);
    cv::imwrite((dir / "a.png").string(), cv::Mat(H, W, CV_8UC3, cv::Scalar(0, 0, 255)));  // red
    cv::imwrite((dir / "b.png").string(), cv::Mat(H, W, CV_8UC3, cv::Scalar(255, 0, 0)));  // blue
    expectImage(frame(), flat(255, 0, 0, 255), W, H, 1, "ge_images_a");
    EXPECT_FALSE(images->loadFlags[0]);
    EXPECT_TRUE(images->loadFlags[1]);  // not reached yet
    expectImage(frame(), flat(0, 0, 255, 255), W, H, 1, "ge_images_b");
    EXPECT_FALSE(images->loadFlags[1]);
    std::filesystem::remove_all(dir);
}

TEST_F(GlGeneralEffectUniforms, MattingMaskFromTheFrameRecord) {
    auto matting = std::make_unique<algorithm_result_matting_st>();
    matting->mask_width = static_cast<int32_t>(W);
    matting->mask_height = static_cast<int32_t>(H);
    for (unsigned y = 0; y < H; ++y)
        for (unsigned x = 0; x < W / 2; ++x) matting->mask[y * W + x] = 255;
    m_bundle.SetHandle("matting", matting.get());
    make(pass("alpha.fsh", {uniform<vqe_general_effect_algorithm_result_mask_texture_st>(
                               "inputImageTexture", GENERAL_UNIFORM_MATTING_MASK)}));
    const std::vector<unsigned char> out = frame();
    for (unsigned y = 0; y < H; ++y)
        for (unsigned x = 0; x < W; ++x) ASSERT_EQ(out[(y * W + x) * 4], x < W / 2 ? 255 : 0) << x << "," << y;
    m_bundle.SetHandle("matting", nullptr);
}

TEST_F(GlGeneralEffectUniforms, ImageSequenceOfAProcessor) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ge_uniform_processor";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    cv::imwrite((dir / "green.png").string(), cv::Mat(H, W, CV_8UC3, cv::Scalar(0, 255, 0)));
    auto images = uniform<vqe_general_effect_texture_st>("inputImageTexture", GENERAL_UNIFORM_TEXTURE);
    images->processorName = "seq";
    images->loadFlags = {true};
    auto tint = uniform<vqe_general_effect_Vec4_st>("uTint", GENERAL_UNIFORM_VEC4);
    tint->data = {VRC::Vec4(1, 1, 1, 1)};
    make(pass("tint.fsh", {images, tint}));
    auto* config = dynamic_cast<vqe_general_effect_st*>(m_filter->getParam());
    vqe_processor_info_st info;
    info.processorName = "seq";
    info.textures = {(dir / "green.png").string()};
    info.fps = 30.f;
    config->processors["seq"] = info;
    // Without an image manager there is nothing to build and nothing to show.
    m_filter->buildParam();
    expectImage(frame(), flat(0, 0, 0, 0), W, H, 0, "ge_processor_none");
    // With one, the processor is made under the filter's tag; while it has
    // no frame to show (no image cache here) the empty texture is bound.
    Image2DManager manager(&m_effect);
    m_filter->setImage2DManager(&manager);
    m_filter->buildParam();
    EXPECT_NE(manager.getProcessor(m_filter->getTag(), "seq"), nullptr);
    expectImage(frame(), flat(0, 0, 0, 0), W, H, 0, "ge_processor_empty");
    m_filter.reset();
    std::filesystem::remove_all(dir);
}

// An effect played against a fixed time domain stretches a duration-mode
// sequence over that domain; otherwise the package's rate stays.
TEST_F(GlGeneralEffectUniforms, SynchronisedEffectsStretchSequencesOverTheirTimeDomain) {
    struct TimedEffect : protocol_test::FakeEffect {
        bool isSyncEffect() override { return synced; }
        double getEffectStartTime() override { return 1.0; }
        double getEffectEndTime() const override { return end; }
        bool synced = true;
        double end = 3.0;
    };
    struct Case {
        bool synced;
        double end;
        int32_t stretchMode;
        float fps;
    } cases[] = {{true, 3.0, 1, 2.f}, {false, 3.0, 1, 30.f}, {true, 1.0, 1, 30.f}, {true, 3.0, 0, 30.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.synced << " " << c.end << " " << c.stretchMode);
        make(pass("tint.fsh", {}));
        TimedEffect effect;
        effect.synced = c.synced;
        effect.end = c.end;
        m_filter->setEffectInterface(&effect);
        auto* config = dynamic_cast<vqe_general_effect_st*>(m_filter->getParam());
        vqe_processor_info_st info;
        info.processorName = "seq";
        info.textures = {"a.png", "b.png", "c.png", "d.png"};
        info.fps = 30.f;
        info.stretchMode = c.stretchMode;
        config->processors["seq"] = info;
        Image2DManager manager(&effect);
        m_filter->setImage2DManager(&manager);
        m_filter->buildParam();
        auto* processor = manager.getProcessor(m_filter->getTag(), "seq");
        ASSERT_NE(processor, nullptr);
        EXPECT_FLOAT_EQ(processor->getFps(), c.fps);  // four frames over two seconds: 2 a second
        m_filter.reset();
    }
}

TEST_F(GlGeneralEffectUniforms, HeadVectorFromTheResult) {
    auto head = std::make_unique<algorithm_result_head_seg_st>();
    head->head_count = 1;
    head->heads[0].scale[0] = 0.5;
    head->heads[0].scale[1] = 1.0;
    m_bundle.SetHandle("headSeg", head.get());
    make(pass("vec2out.fsh", {uniform("uValue", GENERAL_UNIFORM_HEAD_VECTOR)}));
    expectImage(frame(), flat(64, 128, 0, 255), W, H, 1, "ge_head_vector_result");
    m_bundle.SetHandle("headSeg", nullptr);
}

TEST_F(GlGeneralEffectUniforms, HairMaskSlotsAndRefusedIndices) {
    make(pass("alpha.fsh", {uniform("inputImageTexture", GENERAL_UNIFORM_HAIR_MASK)}));
    expectImage(frame(), flat(0, 0, 0, 0), W, H, 0, "ge_hair_blank");
    auto hair = std::make_unique<algorithm_result_hair_color_st>();
    hair->width = static_cast<int32_t>(W);
    hair->height = static_cast<int32_t>(H);
    for (unsigned y = 0; y < H; ++y)
        for (unsigned x = 0; x < W / 2; ++x) hair->mask[y * W + x] = 255;
    m_bundle.SetHandle("haircolor", hair.get());
    for (int refused : {2, -2, 7}) {
        hair->reserved = refused;
        expectImage(frame(), flat(0, 0, 0, 0), W, H, 0, "ge_hair_refused");
    }
    hair->reserved = -1;  // counts as slot 0
    const std::vector<unsigned char> out = frame();
    for (unsigned x = 0; x < W; ++x) ASSERT_EQ(out[(3 * W + x) * 4], x < W / 2 ? 255 : 0) << x;
    m_bundle.SetHandle("haircolor", nullptr);
}

TEST(GeneralEffectUniformSetters, KindsAreRespected) {
    GeneralEffectFilter filter;
    auto* config = new vqe_general_effect_st();
    config->resourceDir = "/pkg/";
    auto p = std::make_shared<vqe_general_effect_info_st>();
    p->name = "p";
    auto f = std::make_shared<vqe_general_effect_float_st>();
    f->name = "f";
    f->type = GENERAL_UNIFORM_FLOAT;
    f->valid = false;  // parsed without data
    auto v = std::make_shared<vqe_general_effect_Vec4_st>();
    v->name = "v";
    v->type = GENERAL_UNIFORM_VEC4;
    auto t = std::make_shared<vqe_general_effect_texture_st>();
    t->name = "t";
    t->type = GENERAL_UNIFORM_TEXTURE;
    auto c = std::make_shared<vqe_general_effect_render_cache_texture_st>();
    c->name = "c";
    c->type = GENERAL_UNIFORM_RENDER_CACHE_TEXTURE;
    p->uniforms = {f, v, t, c};
    config->passes = {p};
    filter.setParam(config);

    EXPECT_EQ(filter.getUniform("p", 1, "f"), f.get());
    EXPECT_EQ(filter.getUniform("p", 0, "f"), nullptr);  // the vertex list is empty
    EXPECT_FALSE(filter.setUniformFloat("p", 0, "f", {1.f}));
    float out = 0.f;
    EXPECT_FALSE(filter.getUniformFloat("p", 1, "f", out));  // no values yet
    EXPECT_TRUE(filter.setUniformFloat("p", 1, "f", {0.25f, 0.5f}));
    EXPECT_TRUE(f->valid);
    EXPECT_TRUE(filter.getUniformFloat("p", 1, "f", out));
    EXPECT_FLOAT_EQ(out, 0.25f);
    // A setter of another element kind writes nothing.
    EXPECT_FALSE(filter.setUniformFloat("p", 1, "v", {1.f}));
    EXPECT_FALSE(filter.setUniformVec2("p", 1, "f", {VRC::Vec2(1, 1)}));
    EXPECT_EQ(f->data.size(), 2u);
    EXPECT_FALSE(filter.setUniformImagePath("p", 1, "v", {"a.png"}));
    EXPECT_TRUE(filter.setUniformImagePath("p", 1, "t", {"a.png", "b.png", "../../etc/passwd"}));
    EXPECT_EQ(t->paths, (std::vector<std::string>{"/pkg/a.png", "/pkg/b.png"}));
    EXPECT_EQ(t->textures.size(), 2u);
    EXPECT_EQ(t->loadFlags, (std::vector<bool>{true, true}));
    EXPECT_TRUE(filter.setUniformRenderCache("p", 1, "c", "key"));
    EXPECT_EQ(c->renderCacheKey, "key");
    EXPECT_FALSE(filter.setUniformRenderCache("p", 1, "f", "key"));
    EXPECT_FALSE(filter.setUniformTextureStar("p", 1, "f", nullptr));
    EXPECT_TRUE(filter.setUniformInputEffectIndex("p", 1, "t", 2));
    EXPECT_EQ(t->type, GENERAL_UNIFORM_PASS_OUTPUT);
    EXPECT_EQ(t->inputEffectIndex, 2);

    struct Case {
        int32_t from, to;
        bool ok;
        int32_t after;
    } cases[] = {{3, 3, true, 3},     {3, 100, true, 100}, {1, 103, true, 103}, {1, 1000, true, 1000},
                 {1, 3012, true, 3012}, {100, 1, true, 1},  {1, 2, false, 1},   {1, 3000, false, 1}};
    for (const Case& k : cases) {
        vqe_general_effect_base_st u;
        u.type = k.from;
        EXPECT_EQ(GeneralEffectFilter::convertUniformTextureType(&u, k.to), k.ok) << k.from << "->" << k.to;
        EXPECT_EQ(u.type, k.after);
    }
    EXPECT_FALSE(GeneralEffectFilter::convertUniformTextureType(nullptr, 1));
}

}  // namespace
