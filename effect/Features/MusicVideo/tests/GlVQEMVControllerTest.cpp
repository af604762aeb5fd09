// The music-video controller on a real effect manager and a real context:
// the example template loaded through the effect manager's controller,
// seeked across its time ranges into an app texture and compared with a CPU
// reference of its lookup tables; rebuilds, failures, sizes and the effect
// manager's music-video hooks.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/GlobalFilter/tests/ColourFilterReference.h"
#include "effect/Features/GlobalFilter/tests/TestFrames.h"
#include "effect/Features/MusicVideo/VQEMVController.h"
#include "effect/Features/MusicVideo/filter/VQEMVFilter.h"
#include "effect/Features/MusicVideo/preprocessor/VQEMVExternalResults.h"
#include "effect/Features/MusicVideo/preprocessor/VQEMVPreprocManager.h"
#include "effect/Features/MusicVideo/preprocessor/VQEMVPreprocessors.h"
#include "effect/Features/MusicVideo/tests/MVTestSupport.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_effect_mv_api.h"
#include "effect/base/EffectABConfig.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RenderCache.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEEffect.h"
#include "effect/base/tests/GlFrameTestSupport.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/testing/LogCapture.h"

namespace {

using VQE::VQEMVController;

constexpr unsigned W = 48;
constexpr unsigned H = 32;
constexpr int kTolerance = 3;

char* noFinder(void*, const char*, const char*) { return nullptr; }

std::vector<unsigned char> lut(const std::vector<unsigned char>& in, const char* name) {
    calv_test::ColourFilterParams p;
    const auto t = calv_test::FloatImage::load(mv_test::exampleTemplate() + "/" + name + "/" + name + "/" + name +
                                               ".png");
    return calv_test::renderReference(p, calv_test::FloatImage::fromRgba8(in.data(), W, H), t, t);
}

class GlMVControllerTest : public rm_test::GlFrameTest<W, H> {
protected:
    GlMVControllerTest() : GlFrameTest(calv_test::makeTestFrame(W, H, 11)) {}

    void SetUp() override {
        GlFrameTest::SetUp();
        second = makeTarget(W, H);
        upload(second, picture2);
        manager = std::make_unique<VQE::EffectManager>();
        manager->setRenderApi(1);
        manager->setDisplayMetric(W, H);
        ASSERT_EQ(manager->init(nullptr, &noFinder, "gl", nullptr), 0);
        controller = manager->getMVController();
        ASSERT_NE(controller, nullptr);
        controller->setLoadResourceTimeoutUs(2000000);
        inputs = {{1, src.texture, int(W), int(H)}, {2, second.texture, int(W), int(H)}};
    }
    void TearDown() override {
        manager.reset();
        destroyTarget(second);
        VQE::EffectABConfig::resetForTesting();
        GlFrameTest::TearDown();
    }
    int load(const std::string& path = mv_test::exampleTemplate()) {
        return controller->setTemplatePathAndResources(path.c_str(), material.data(), int(material.size()));
    }
    int seek(double t) { return controller->seekMV(t, inputs.data(), int(inputs.size()), dst.texture); }
    void expectImage(const std::vector<unsigned char>& want, const std::string& name) {
        const auto r = platform::testing::compareRgba(output(), want, W, H, kTolerance, name.c_str());
        EXPECT_TRUE(r.match) << name << ": max diff " << r.maxDiff << "; " << r.actualPath;
    }

    // The template's package (the first table) and, in "pkg", a sticker
    // package of its own inside the template (the mono table).
    static void writeStickerPackages(const mv_test::ScratchFolder& scratch) {
        std::filesystem::copy(mv_test::exampleTemplate() + "/lut_a", scratch.dir() + "/lut_a",
                              std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(scratch.dir() + "/pkg/lut_b");
        std::filesystem::copy(mv_test::exampleTemplate() + "/lut_b", scratch.dir() + "/pkg/lut_b",
                              std::filesystem::copy_options::recursive);
        scratch.write("config.json", R"({"version": "9.6.0", "name": "mv", "effect": {"Link": [
            {"type": "Filter", "path": "lut_a", "zorder": 10}]}})");
        scratch.write("pkg/config.json", R"({"version": "9.6.0", "name": "sticker", "effect": {"Link": [
            {"type": "Filter", "path": "lut_b", "zorder": 10}]}})");
    }
    // The pixels of a texture of the engine.
    std::vector<unsigned char> readTexture(unsigned texture) {
        Target view;
        view.texture = texture;
        glGenFramebuffers(1, &view.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, view.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, view.texture, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        auto pixels = read(view);
        glDeleteFramebuffers(1, &view.framebuffer);
        return pixels;
    }

    const std::vector<unsigned char> picture2 = calv_test::makeTestFrame(W, H, 23);
    const std::vector<vqe_mv_resource_base_info_st> material = {
        {const_cast<char*>("/app/1.png"), const_cast<char*>("img"), 0},
        {const_cast<char*>("/app/2.png"), const_cast<char*>("img"), 0}};
    Target second;
    std::unique_ptr<VQE::EffectManager> manager;
    VQEMVController* controller = nullptr;
    std::vector<vqe_mv_input_resource_st> inputs;
};

TEST_F(GlMVControllerTest, SeeksRenderEachRangeAndRebuildOnlyAtBoundaries) {
    EXPECT_EQ(seek(1.0), -1004);  // no template yet
    calv_test::LogCapture log(0);
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(controller->currentTimeRangeIndex(), -1);
    ASSERT_EQ(seek(1.0), 0);
    expectImage(lut(lut(input, "lut_a"), "post"), "mvc_range_a");
    EXPECT_EQ(controller->rebuildCount(), 1);
    ASSERT_EQ(seek(1.5), 0);
    EXPECT_EQ(controller->rebuildCount(), 1);  // same range: render only
    ASSERT_EQ(seek(3.0), 0);
    expectImage(lut(lut(picture2, "lut_b"), "post"), "mvc_range_b");
    EXPECT_EQ(controller->rebuildCount(), 2);
    const double duration = controller->descriptor()->duration;
    ASSERT_EQ(seek(duration), 0);  // the end lies inside the last range
    expectImage(lut(lut(picture2, "lut_b"), "post"), "mvc_end");
    EXPECT_EQ(controller->rebuildCount(), 2);
    EXPECT_EQ(seek(duration + 0.01), -1006);
    EXPECT_TRUE(log.contains("is greater then")) << log.text();
    // The first frame's cost is logged once per load.
    EXPECT_EQ(log.count("MV first frame cost time ms : "), 1);
    ASSERT_EQ(load(), 0);
    ASSERT_EQ(seek(0.5), 0);
    EXPECT_EQ(log.count("MV first frame cost time ms : "), 1);  // same folder: not parsed again
    expectImage(lut(lut(input, "lut_a"), "post"), "mvc_range_a_again");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlMVControllerTest, EmptyPathUnloadsTheEffect) {
    ASSERT_EQ(load(), 0);
    ASSERT_EQ(seek(1.0), 0);
    ASSERT_NE(manager->renderManager()->getActiveEffect(), nullptr);
    EXPECT_EQ(controller->setTemplatePathAndResources("", nullptr, 0), -1001);
    // The switch to no effect happens at the next frame.
    ASSERT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 0.0), 0);
    EXPECT_EQ(manager->renderManager()->getActiveEffect(), nullptr);
    EXPECT_EQ(controller->descriptor(), nullptr);
    EXPECT_EQ(seek(1.0), -1004);
}

TEST_F(GlMVControllerTest, AFailingStepIsRepeatedByTheRetry) {
    // The clip's feature is not a feature of the package: the range's features fail.
    mv_test::ScratchFolder scratch;
    scratch.writeTemplate(R"({"version": "1.0", "fps": 30, "resolution": {"w": 48, "h": 32},
      "resources": [{"rid": 1, "type": "img", "from": "user", "ts": {"dest_in": 0, "dest_out": 2}}],
      "effects": [{"eid": 5, "type": "Filter", "path": "missing",
                   "clips": [{"cid": 1, "in_ts": 0, "out_ts": 2, "inputs": [1]}]}]})");
    ASSERT_EQ(load(scratch.dir()), 0);
    EXPECT_EQ(seek(1.0), -1005);
    EXPECT_EQ(controller->currentTimeRangeIndex(), -1);
    EXPECT_EQ(controller->rebuildCount(), 1);
    EXPECT_EQ(seek(1.0), -1005);
    EXPECT_EQ(controller->rebuildCount(), 2);  // the retry does the work again
}

TEST_F(GlMVControllerTest, ResolutionForms) {
    EXPECT_EQ(controller->setResolution(VQE::MVResolutionSt{48, 32}), -1004);
    ASSERT_EQ(load(), 0);
    ASSERT_EQ(seek(1.0), 0);
    const int index = controller->currentTimeRangeIndex();
    EXPECT_EQ(controller->setResolution(VQE::MVResolutionSt{48, 32}), 0);  // the current size
    EXPECT_EQ(controller->currentTimeRangeIndex(), index);
    EXPECT_EQ(controller->setResolution(VQE::MVResolutionSt{24, 16}), 0);
    EXPECT_EQ(controller->currentTimeRangeIndex(), -1);
    EXPECT_EQ(controller->builtTimeRangeIndex(), -1);
    EXPECT_EQ(controller->descriptor()->resolution.w, 24);
    const int rebuilds = controller->rebuildCount();
    seek(1.0);
    EXPECT_EQ(controller->rebuildCount(), rebuilds + 1);
}

TEST_F(GlMVControllerTest, RequestedSizeAppliesToScalableTemplates) {
    mv_test::ScratchFolder scratch;
    scratch.writeTemplate(R"({"version": "1.0", "fps": 30, "resolution": {"w": 48, "h": 32},
      "resolution_scale": true,
      "resources": [{"rid": 1, "type": "img", "from": "user", "ts": {"dest_in": 0, "dest_out": 2}}]})");
    controller->setResolution(96, 64);
    ASSERT_EQ(load(scratch.dir()), 0);
    EXPECT_EQ(controller->descriptor()->resolution.w, 96);
    EXPECT_EQ(controller->descriptor()->resolution.h, 64);
    // The example does not scale.
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(controller->descriptor()->resolution.w, 48);
}

TEST_F(GlMVControllerTest, ClipIndexAndInputTextures) {
    EXPECT_EQ(controller->getCurrentClipIndex(nullptr), -1);
    ASSERT_EQ(load(), 0);
    ASSERT_EQ(seek(1.0), 0);
    VQE::VQEEffect* effect = manager->renderManager()->getActiveEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(controller->getCurrentClipIndex(effect->getFeature("lut_a")), 0);
    EXPECT_EQ(controller->getCurrentClipIndex(effect->getFeature("lut_b")), -1);
    EXPECT_EQ(manager->getCurrentClipIndex(effect->getFeature("lut_a")), 0);
    EXPECT_NE(controller->getMultiInputTexture(1), nullptr);
    EXPECT_EQ(controller->getMultiInputTexture(99), nullptr);
}

TEST_F(GlMVControllerTest, AVideoResultStandsInForItsResourceAtTheNextLoad) {
    mv_test::ScratchFolder scratch;
    // A template-level server algorithm whose answer is a video for resource 2.
    scratch.writeTemplate(R"({"version": "1.0", "fps": 30, "resolution": {"w": 48, "h": 32},
      "resources": [{"rid": 1, "type": "img", "from": "user", "ts": {"dest_in": 0, "dest_out": 2}},
                    {"rid": 2, "type": "img", "from": "none", "ts": {"dest_in": 0, "dest_out": 2}}]})",
                          R"({"algorithms": [{"rid": 1, "outRid": 2, "startTime": 0, "endTime": 2,
                                              "algorithmName": "matting", "resultType": 1}]})");
    const std::vector<vqe_mv_resource_base_info_st> one = {
        {const_cast<char*>("/app/1.png"), const_cast<char*>("img"), 0}};
    ASSERT_EQ(controller->setTemplatePathAndResources(scratch.dir().c_str(), one.data(), 1), 0);
    const int outRid = 2;
    auto video = std::make_shared<vqe_external_video_algorithm_result>();
    video->resourcePath = "/app/1.png";
    video->algorithmName = "matting";
    video->key = "1-matting-1";
    video->payload = "/app/server.mp4";
    controller->setExternalAlgorithmResult(video);
    const auto resourceOf = [&](int rid) {
        for (const auto& r : controller->descriptor()->resources)
            if (r.rid == rid) return r;
        return VQE::MVResourceSt();
    };
    EXPECT_NE(resourceOf(outRid).content, "/app/server.mp4");  // acts at the next load
    ASSERT_EQ(controller->setTemplatePathAndResources(scratch.dir().c_str(), one.data(), 1), 0);
    EXPECT_EQ(resourceOf(outRid).content, "/app/server.mp4");
    EXPECT_EQ(resourceOf(outRid).type, "video");
    EXPECT_EQ(controller->preprocManager()->externalResultCount(), 1u);
}

// ---- preprocessing: server results become clip inputs

TEST_F(GlMVControllerTest, ServerResultsBecomeTexturesBoxesAndJson) {
    mv_test::ScratchFolder scratch;
    scratch.writeTemplate(R"({"version": "1.0", "fps": 30, "resolution": {"w": 48, "h": 32},
      "resources": [{"rid": 1, "type": "img", "from": "user", "ts": {"dest_in": 0, "dest_out": 6}}],
      "effects": [{"eid": 5, "type": "Filter", "path": "fx", "clips": [{"cid": 1, "in_ts": 0, "out_ts": 6,
        "inputs": [1], "algorithms": [
          {"rid": 1, "algorithmName": "matting", "resultType": 2, "needCalculateBox": true,
           "maskMergeMode": "replace"},
          {"rid": 1, "algorithmName": "nomask", "resultType": 0}]}]}]})",
                          R"({"algorithms": [{"rid": 1, "outRid": 30, "startTime": 2, "endTime": 4,
                                              "algorithmName": "seg", "resultType": 0}]})");
    // The app's picture and the server's masks.
    std::vector<unsigned char> picture(48 * 32 * 4, 120), mask(48 * 32 * 4, 0);
    for (int y = 8; y < 24; ++y)
        for (int x = 12; x < 36; ++x) mask[(y * 48 + x) * 4] = mask[(y * 48 + x) * 4 + 3] = 255;
    const std::string user = scratch.dir() + "/../user.png", maskFile = scratch.dir() + "/../mask.png";
    ASSERT_TRUE(platform::testing::writePng(user, picture.data(), 48, 32));
    ASSERT_TRUE(platform::testing::writePng(maskFile, mask.data(), 48, 32));
    const auto result = [&](std::shared_ptr<vqe_external_algorithm_result> r, const char* name, const char* key,
                            const std::string& payload) {
        r->resourcePath = user;
        r->algorithmName = name;
        r->key = key;
        r->payload = payload;
        controller->setExternalAlgorithmResult(r);
    };
    result(std::make_shared<vqe_external_images_algorithm_result>(), "matting", "m", maskFile);
    result(std::make_shared<vqe_external_json_algorithm_result>(), "matting", "j", R"({"score": 3})");
    result(std::make_shared<vqe_external_images_algorithm_result>(), "seg", "s", maskFile);
    const std::vector<vqe_mv_resource_base_info_st> one = {
        {const_cast<char*>(user.c_str()), const_cast<char*>("img"), 0}};
    ASSERT_EQ(controller->setTemplatePathAndResources(scratch.dir().c_str(), one.data(), 1), 0);
    const int outRid = controller->descriptor()->processors[0].algorithms[0].outRid;

    calv_test::LogCapture log;
    seek(3.0);  // the clip's feature is not in the package; the preprocessing has run
    VRC::TextureManager* textures = manager->renderManager()->getRenderEngine()->getTextureManager();
    VRC::Texture* merged = textures->getTexture(VQE::VQEMVFilter::generateInputTextureName(outRid));
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->getWidth(), 48u);
    ASSERT_NE(textures->getTexture(VQE::VQEMVFilter::generateInputTextureName(30)), nullptr);
    VQE::RenderCache* cache = manager->getRenderCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_FLOAT_EQ(cache->getGeneralData<float>("1-matting-1-anchor-x"), 0.5f);
    EXPECT_FLOAT_EQ(cache->getGeneralData<float>("1-matting-1-anchor-y"), 0.5f);
    EXPECT_FLOAT_EQ(cache->getGeneralData<float>("1-matting-1-scale-x"), 23.f / 48.f);
    EXPECT_FLOAT_EQ(cache->getGeneralData<float>("1-matting-1-scale-y"), 15.f / 32.f);
    EXPECT_EQ(cache->getGeneralData<std::string>("1-matting-1"), R"({"score": 3})");
    EXPECT_TRUE(log.contains("VQEMVServerAlgoPreprocessor::process  read mask image failed")) << log.text();
    // The produced textures join the clip's inputs.
    const auto& produced = controller->preprocManager()->producedInputs();
    ASSERT_EQ(produced.size(), 2u);
    EXPECT_EQ(produced[0].rid, outRid);
    EXPECT_EQ(produced[0].texture, merged->getTextureId());
    // The template-level window [2, 4] expires at 5; the clip's texture stays.
    ASSERT_EQ(controller->preprocManager()->textureWindows().size(), 1u);
    seek(5.0);
    EXPECT_EQ(textures->getTexture(VQE::VQEMVFilter::generateInputTextureName(30)), nullptr);
    EXPECT_TRUE(controller->preprocManager()->textureWindows().empty());
    EXPECT_NE(textures->getTexture(VQE::VQEMVFilter::generateInputTextureName(outRid)), nullptr);
}

TEST_F(GlMVControllerTest, AStickerRendersItsPackageOverTheClipInput) {
    mv_test::ScratchFolder scratch;
    scratch.writeTemplate(R"({"version": "1.0", "fps": 30, "resolution": {"w": 48, "h": 32},
      "resources": [{"rid": 1, "type": "img", "from": "user", "ts": {"dest_in": 0, "dest_out": 4}}],
      "effects": [{"eid": 5, "type": "Filter", "path": "lut_a", "clips": [{"cid": 1, "in_ts": 0, "out_ts": 4,
        "inputs": [1]}]}]})",
                          R"({"stickers": [{"clip": "5#1", "rid": 1, "outRid": 21, "path": "pkg",
                                            "excuteContinuously": true, "excuteTimes": 3}]})");
    writeStickerPackages(scratch);
    const std::vector<vqe_mv_resource_base_info_st> one = {
        {const_cast<char*>("/app/1.png"), const_cast<char*>("img"), 0}};
    ASSERT_EQ(controller->setTemplatePathAndResources(scratch.dir().c_str(), one.data(), 1), 0);
    calv_test::LogCapture log(0);
    EXPECT_EQ(seek(1.0), 0);
    const auto& stickers = controller->preprocManager()->videoProcessors();
    ASSERT_EQ(stickers.size(), 1u);
    const auto* sticker = dynamic_cast<const VQE::VQEMVStickerPreprocessor*>(stickers[0].get());
    ASSERT_NE(sticker, nullptr);
    EXPECT_EQ(sticker->lastRenderCount(), 4);  // 1 + excuteTimes on the first run
    VRC::TextureManager* textures = manager->renderManager()->getRenderEngine()->getTextureManager();
    VRC::Texture* out = textures->getTexture(VQE::VQEMVFilter::generateInputTextureName(21));
    ASSERT_NE(out, nullptr);
    // The sticker's picture: the package's table over the clip's input.
    const auto r = platform::testing::compareRgba(readTexture(out->getTextureId()), lut(input, "lut_b"), W, H,
                                                  kTolerance, "mvc_sticker");
    EXPECT_TRUE(r.match) << "max diff " << r.maxDiff << "; " << r.actualPath;
    // A later seek in the range renders twice.
    EXPECT_EQ(seek(2.0), 0);
    EXPECT_EQ(sticker->lastRenderCount(), 2);

    // A sticker package too new for this engine fails the run with its line.
    scratch.write("pkg2/config.json", R"({"version": "99.0.0", "name": "sticker2", "effect": {"Link": [
        {"type": "Filter", "path": "lut_b", "zorder": 10}]}})");
    scratch.write("preprocess.json", R"({"stickers": [{"clip": "5#1", "rid": 1, "outRid": 21, "path": "pkg2"}]})");
    ASSERT_EQ(controller->setTemplatePathAndResources("", nullptr, 0), -1001);  // parsed again at the next load
    ASSERT_EQ(controller->setTemplatePathAndResources(scratch.dir().c_str(), one.data(), 1), 0);
    log.clear();
    seek(1.0);
    EXPECT_TRUE(log.contains("VQEMVStickerPreprocessor::process  setEffect failed")) << log.text();
    EXPECT_TRUE(controller->preprocManager()->producedInputs().empty());
}

TEST_F(GlMVControllerTest, AStickerOnAServerOutRidRendersOverTheNewTexture) {
    mv_test::ScratchFolder scratch;
    // The server's picture becomes rid 30; the sticker renders its package over rid 30.
    scratch.writeTemplate(R"({"version": "1.0", "fps": 30, "resolution": {"w": 48, "h": 32},
      "resources": [{"rid": 1, "type": "img", "from": "user", "ts": {"dest_in": 0, "dest_out": 4}}],
      "effects": [{"eid": 5, "type": "Filter", "path": "lut_a", "clips": [{"cid": 1, "in_ts": 0, "out_ts": 4,
        "inputs": [1]}]}]})",
                          R"({"algorithms": [{"rid": 1, "outRid": 30, "startTime": 0, "endTime": 4,
                                              "algorithmName": "seg", "resultType": 0}],
                              "stickers": [{"clip": "5#1", "rid": 30, "outRid": 21, "path": "pkg"}]})");
    writeStickerPackages(scratch);
    // The server's answer: a picture unlike the clip's input, published as it stands.
    const std::vector<unsigned char> served = calv_test::makeTestFrame(W, H, 47);
    const std::string user = scratch.dir() + "/../user.png", servedFile = scratch.dir() + "/../served.png";
    ASSERT_TRUE(platform::testing::writePng(user, input.data(), W, H));
    ASSERT_TRUE(platform::testing::writePng(servedFile, served.data(), W, H));
    auto result = std::make_shared<vqe_external_images_algorithm_result>();
    result->resourcePath = user;
    result->algorithmName = "seg";
    result->key = "s";
    result->payload = servedFile;
    controller->setExternalAlgorithmResult(result);
    const std::vector<vqe_mv_resource_base_info_st> one = {
        {const_cast<char*>(user.c_str()), const_cast<char*>("img"), 0}};
    ASSERT_EQ(controller->setTemplatePathAndResources(scratch.dir().c_str(), one.data(), 1), 0);
    EXPECT_EQ(seek(1.0), 0);

    VRC::TextureManager* textures = manager->renderManager()->getRenderEngine()->getTextureManager();
    VRC::Texture* server = textures->getTexture(VQE::VQEMVFilter::generateInputTextureName(30));
    VRC::Texture* out = textures->getTexture(VQE::VQEMVFilter::generateInputTextureName(21));
    ASSERT_NE(server, nullptr);
    ASSERT_NE(out, nullptr);
    // The server's texture holds the served picture, the sticker's the package over it.
    const auto servedPixels = readTexture(server->getTextureId());
    const auto s = platform::testing::compareRgba(servedPixels, served, W, H, kTolerance, "mvc_server_on_rid");
    EXPECT_TRUE(s.match) << "max diff " << s.maxDiff << "; " << s.actualPath;
    const auto r = platform::testing::compareRgba(readTexture(out->getTextureId()), lut(servedPixels, "lut_b"), W, H, kTolerance,
                                                  "mvc_sticker_on_server");
    EXPECT_TRUE(r.match) << "max diff " << r.maxDiff << "; " << r.actualPath;
    const auto& produced = controller->preprocManager()->producedInputs();
    ASSERT_EQ(produced.size(), 2u);
    EXPECT_EQ(produced[1].rid, 21);
}

// ---- the effect manager's hooks

TEST_F(GlMVControllerTest, EffectManagerMakesOneControllerAndForwardsToIt) {
    EXPECT_EQ(manager->getMVController(), controller);
    EXPECT_EQ(manager->getCurrentClipIndex(nullptr), -1);  // a controller without a template
    EXPECT_EQ(manager->getMVAlgorithmResultKey(1, "faceDetect"), "NULL");
    EXPECT_EQ(manager->getAlgorithmResultFromRenderCache("faceDetect", 1), nullptr);
    EXPECT_EQ(manager->getMVRenderCacheLuaFaceInfo(1), nullptr);
}

// ---- the C functions

TEST_F(GlMVControllerTest, CFunctionsRenderWhatTheControllerRenders) {
    // The C++ path first, on the fixture's effect manager.
    ASSERT_EQ(load(), 0);
    ASSERT_EQ(seek(3.0), 0);
    const std::vector<unsigned char> direct = output();
    upload(dst, std::vector<unsigned char>(W * H * 4, 77));

    vqe_effect_handle_t handle = nullptr;
    ASSERT_EQ(vqe_effect_create(&handle), 0);
    ASSERT_EQ(vqe_effect_init(handle, W, H, CALV_SOURCE_DIR, "test"), 0);
    ASSERT_EQ(vqe_effect_mv_set_load_resource_timeout(handle, 2000000), 0);
    ASSERT_EQ(vqe_effect_mv_set_template(handle, mv_test::exampleTemplate().c_str(), material.data(), 2), 0);
    ASSERT_EQ(vqe_effect_mv_seek(handle, 3.0, inputs.data(), int(inputs.size()), dst.texture), 0);
    const std::vector<unsigned char> viaC = output();
    EXPECT_EQ(vqe_effect_mv_seek(handle, 100.0, inputs.data(), int(inputs.size()), dst.texture), -1006);
    vqe_effect_destroy(handle);
    const auto r = platform::testing::compareRgba(viaC, direct, W, H, 0, "mvc_c_functions");
    EXPECT_TRUE(r.match) << "max diff " << r.maxDiff << "; " << r.actualPath;
    expectImage(lut(lut(picture2, "lut_b"), "post"), "mvc_c_reference");
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
