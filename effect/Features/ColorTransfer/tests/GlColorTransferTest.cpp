// Colour transfer on a real context against a CPU reference: the module's
// transform (from its scripted double) applied to the demo photo and mixed
// with it by the strength; the reference, option and records the module gets.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/ColorTransfer/filter/ColorTransferFilter.h"
#include "effect/Features/ColorTransfer/parser/ColorTransferParser.h"
#include "effect/ZaskAlgorithm/tests/TempFolder.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEEffect.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/image/Image.h"
#include "vision/api/testing/ScriptedColorTransferModule.h"

namespace {

using vision::testing::ScriptedColorTransferModule;

// Nine values in the module's (GL's, column by column) order.
constexpr float kTransform[9] = {0.6f, 0.1f, 0.2f, 0.3f, 0.7f, 0.0f, -0.1f, 0.2f, 0.9f};
constexpr float kTargetMean[3] = {0.4f, 0.3f, 0.5f};
constexpr float kSourceMean[3] = {0.5f, 0.45f, 0.35f};

vision::ColorTransferResult fixedResult() {
    vision::ColorTransferResult r{};
    r.valid = 1;
    std::copy(kTransform, kTransform + 9, r.transform);
    std::copy(kTargetMean, kTargetMean + 3, r.target_mean);
    std::copy(kSourceMean, kSourceMean + 3, r.source_mean);
    return r;
}

unsigned char toByte(float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

// o = M (c - target) + source with M(r, k) = t[3k + r]; out = mix(c, (o, 1), s).
std::vector<unsigned char> reference(const std::vector<unsigned char>& in, float strength) {
    std::vector<unsigned char> out(in.size());
    for (size_t i = 0; i < in.size(); i += 4) {
        float c[4];
        for (int k = 0; k < 4; ++k) c[k] = in[i + k] / 255.f;
        for (int r = 0; r < 3; ++r) {
            float o = kSourceMean[r];
            for (int k = 0; k < 3; ++k) o += kTransform[3 * k + r] * (c[k] - kTargetMean[k]);
            out[i + r] = toByte(c[r] + (o - c[r]) * strength);
        }
        out[i + 3] = toByte(c[3] + (1.f - c[3]) * strength);
    }
    return out;
}

// The module got an RGBA mask of w x h read within its own rows, with these bytes.
void expectRgbaMask(const ScriptedColorTransferModule& module, int32_t w, int32_t h, uint64_t sum) {
    ASSERT_TRUE(module.lastHadMask);
    EXPECT_EQ(module.lastMask.width, w);
    EXPECT_EQ(module.lastMask.height, h);
    EXPECT_EQ(module.lastMask.channels, 4);
    EXPECT_EQ(module.lastMask.bytes_per_row, static_cast<int64_t>(w) * 4);
    EXPECT_EQ(module.lastMaskSum, sum);
}

std::string astronautPath() {
    const char* cache = std::getenv("CALV_CACHE_DIR");
    const char* home = std::getenv("HOME");
    return (cache ? std::string(cache) : std::string(home ? home : "") + "/.cache/calvorine") + "/photos/astronaut.png";
}

class GlColorTransferTest : public chain_test::GlEngineTest {
protected:
    std::unique_ptr<VQE::ColorTransferFilter> makeFilter(VQE::vqe_colortransfer_protocol_param_st* record, unsigned w,
                                                         unsigned h, const std::string& root = std::string()) {
        auto filter = std::make_unique<VQE::ColorTransferFilter>();
        filter->setParam(record);
        filter->setRootDir(root);
        prepare(*filter, "color_transfer", w, h);
        return filter;
    }
    std::vector<unsigned char> run(VQE::ColorTransferFilter& filter, VRC::Texture* input) {
        filter.setInputTexture(input, 0);
        VRC::CBundle bundle;
        filter.processNewFrame(bundle, 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return read(filter.getOutputTexture());
    }
    ScriptedColorTransferModule module;
};

TEST_F(GlColorTransferTest, TheStrengthMixesTheTransformedPhotoWithTheFrame) {
    std::unique_ptr<VRC::Image> image = VRC::Image::loadFile(astronautPath(), 0);
    if (!image) GTEST_SKIP() << "no demo photo at " << astronautPath();
    const int channels = image->getPixelFormat() == VRC::PF_RGBA8 ? 4 : 3;
    ASSERT_TRUE(channels == 4 || image->getPixelFormat() == VRC::PF_RGB8);
    const unsigned w = image->getWidth(), h = image->getHeight();
    // A half-transparent frame shows that the transformed colour has alpha 1.
    std::vector<unsigned char> frame(w * h * 4, 128);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
        std::copy(image->getData() + i * channels, image->getData() + i * channels + 3, &frame[i * 4]);
    auto input = upload(frame, w, h);
    module.result = fixedResult();

    for (float strength : {0.f, 0.5f, 1.f}) {
        auto* record = new VQE::vqe_colortransfer_protocol_param_st();
        record->strength = strength;
        // Blending (the common default) would lay the half-transparent
        // result over the target; the formula alone is checked here.
        record->needblend = false;
        auto filter = makeFilter(record, w, h);
        const auto out = run(*filter, input.get());
        expectImage(out, reference(frame, strength), w, h, 2, "color_transfer_" + std::to_string(strength));
        // The module saw the whole frame as tightly packed RGBA.
        EXPECT_EQ(module.lastFrame.width, static_cast<int32_t>(w));
        EXPECT_EQ(module.lastFrame.height, static_cast<int32_t>(h));
        EXPECT_EQ(module.lastFrame.channels, 4);
        EXPECT_EQ(module.lastFrame.bytes_per_row, static_cast<int64_t>(w) * 4);
        EXPECT_FALSE(module.lastHadMask);
        EXPECT_EQ(module.lastUseMask, 0);
    }
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.badReleases(), 0);
}

TEST_F(GlColorTransferTest, AnInvalidResultKeepsThePreviousTransform) {
    constexpr unsigned kW = 64, kH = 32;
    const auto frame = chain_test::pattern(kW, kH);
    auto input = upload(frame, kW, kH);
    auto* record = new VQE::vqe_colortransfer_protocol_param_st();
    auto filter = makeFilter(record, kW, kH);

    // Before any valid result the output is the frame.
    module.result.valid = 0;
    expectImage(run(*filter, input.get()), frame, kW, kH, 1, "color_transfer_before");
    module.result = fixedResult();
    const auto transformed = reference(frame, 1.f);
    expectImage(run(*filter, input.get()), transformed, kW, kH, 2, "color_transfer_valid");
    module.result.valid = 0;
    module.result.transform[0] = 5.f;
    expectImage(run(*filter, input.get()), transformed, kW, kH, 2, "color_transfer_kept");
    EXPECT_EQ(module.count("ColorTransfer_CalcColorTransfer"), 3);
    EXPECT_EQ(module.count("ColorTransfer_CreateHandle"), 1);
}

TEST_F(GlColorTransferTest, TheModuleGetsTheContentsCovarianceTransposed) {
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> json(
        cJSON_Parse(R"({"target": {"mean": [0.1, 0.2, 0.3], "cov": [1, 2, 3, 4, 5, 6, 7, 8, 9]}})"), &cJSON_Delete);
    VQE::ColorTransferParser parser;
    auto* record = new VQE::vqe_colortransfer_protocol_param_st();
    ASSERT_TRUE(parser.parseContent(json.get(), record));
    auto input = upload(chain_test::pattern(16, 16), 16, 16);
    auto filter = makeFilter(record, 16, 16);
    run(*filter, input.get());
    const float transposed[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(module.lastRefFeature.cov[i], transposed[i]) << i;
    EXPECT_FLOAT_EQ(module.lastRefFeature.mean[1], 0.2f);
    EXPECT_EQ(module.count("ColorTransfer_CalcImageFeature"), 0);
}

TEST_F(GlColorTransferTest, TheReferenceImageAndASmallMaskAreReadAsTheyAre) {
    calv_test::TempFolder folder("color_transfer");
    ASSERT_FALSE(folder.path().empty());
    // A mask smaller than the frame: it is read within its own rows.
    constexpr int kMaskW = 8, kMaskH = 4;
    std::vector<unsigned char> mask(kMaskW * kMaskH * 4);
    uint64_t maskSum = 0;
    for (size_t i = 0; i < mask.size(); ++i) maskSum += mask[i] = static_cast<unsigned char>(i % 4 == 3 ? 255 : i);
    ASSERT_TRUE(platform::testing::writePng(folder.path() + "/mask.png", mask.data(), kMaskW, kMaskH));
    std::vector<unsigned char> target(6 * 5 * 4, 200);
    ASSERT_TRUE(platform::testing::writePng(folder.path() + "/ref.png", target.data(), 6, 5));

    module.imageFeature.mean[0] = 0.25f;
    module.imageFeature.cov[4] = 0.5f;
    auto* record = new VQE::vqe_colortransfer_protocol_param_st();
    record->resourceDir = folder.path() + "/";
    record->targetPath = "ref.png";
    record->maskPath = "mask.png";
    record->mean[0] = 9.f;  // not used: the image gives the reference
    constexpr unsigned kW = 64, kH = 32;
    auto input = upload(chain_test::pattern(kW, kH), kW, kH);
    auto filter = makeFilter(record, kW, kH, folder.path() + "/");
    run(*filter, input.get());

    EXPECT_TRUE(filter->hasMask());
    EXPECT_EQ(module.lastUseMask, 1);
    EXPECT_EQ(module.last("ColorTransfer_CalcImageFeature"),
              "ColorTransfer_CalcImageFeature(handle=h1, image=6x5x4 stride 24)");
    EXPECT_EQ(module.lastRefFeature.mean[0], 0.25f);
    EXPECT_EQ(module.lastRefFeature.cov[4], 0.5f);
    expectRgbaMask(module, kMaskW, kMaskH, maskSum);

    // A mask that cannot be loaded leaves the option off.
    auto* missing = new VQE::vqe_colortransfer_protocol_param_st();
    missing->maskPath = "absent.png";
    auto second = makeFilter(missing, kW, kH, folder.path() + "/");
    run(*second, input.get());
    EXPECT_FALSE(second->hasMask());
    EXPECT_EQ(module.lastUseMask, 0);
    EXPECT_FALSE(module.lastHadMask);
}

// The frame is read from a copy of the input made by a plain filter; the copy
// follows the input when its size changes, and the read stays inside both the
// copy and the viewport.
TEST_F(GlColorTransferTest, TheFrameIsReadFromACopyThatFollowsTheInputSize) {
    constexpr unsigned kW = 64, kH = 32;
    auto* record = new VQE::vqe_colortransfer_protocol_param_st();
    auto filter = makeFilter(record, kW, kH);
    struct Case {
        unsigned w, h;
        int32_t readW, readH;
    };
    for (const Case& c : {Case{kW, kH, 64, 32}, Case{32, 16, 32, 16}, Case{96, 48, 64, 32}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const auto frame = chain_test::pattern(c.w, c.h);
        auto input = upload(frame, c.w, c.h);
        run(*filter, input.get());
        ASSERT_NE(filter->scaleFilter(), nullptr);
        EXPECT_EQ(filter->scaleFilter()->getTag(), "dst_scale_texture_target_color_transfer");
        const VRC::Viewport copyViewport = filter->scaleFilter()->getViewport();
        EXPECT_EQ(copyViewport.m_width, c.w);
        EXPECT_EQ(copyViewport.m_height, c.h);
        EXPECT_EQ(module.lastFrame.width, c.readW);
        EXPECT_EQ(module.lastFrame.height, c.readH);
        EXPECT_EQ(module.lastFrame.bytes_per_row, static_cast<int64_t>(c.readW) * 4);
        // The bytes are the input's own, over the rectangle read.
        uint64_t sum = 0;
        for (int32_t y = 0; y < c.readH; ++y)
            for (int32_t x = 0; x < c.readW * 4; ++x) sum += frame[static_cast<size_t>(y) * c.w * 4 + x];
        EXPECT_EQ(module.lastFrameSum, sum);
    }
}

class GlColorTransferPackageTest : public em_test::GlEffectManagerFixture {
protected:
    // Sets the package and renders the two frames that build and run it;
    // answers its colour-transfer filter, null (with a failure) when missing.
    VQE::ColorTransferFilter* start(const std::string& package) {
        module.result = fixedResult();
        if (manager->renderManager()->setEffect(package, 0, 1, false, "", nullptr) != 1) {
            ADD_FAILURE() << "package not set: " << package;
            return nullptr;
        }
        // The effect is built on the frame that follows.
        for (int i = 1; i <= 2; ++i)
            EXPECT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 0.04 * i), 0);
        VQE::VQEEffect* effect = manager->renderManager()->getActiveEffect();
        VQE::VQEBaseFeature* feature = effect ? effect->getFeatureByType("ColorTransfer") : nullptr;
        auto* filter = feature ? dynamic_cast<VQE::ColorTransferFilter*>(feature->getRenderProtocol()) : nullptr;
        if (!filter) ADD_FAILURE() << "no colour-transfer filter in " << package;
        return filter;
    }
    ScriptedColorTransferModule module;
};

TEST_F(GlColorTransferPackageTest, TheExamplePackageRecoloursFramesTowardsItsReferencePicture) {
    const std::string package =
        std::string(CALV_SOURCE_DIR) + "/effect/Features/ColorTransfer/resources/color_transfer";
    ASSERT_NE(start(package), nullptr);
    // The reference picture of the package went through the module.
    EXPECT_EQ(module.count("ColorTransfer_CalcImageFeature"), 1);
    EXPECT_NE(module.last("ColorTransfer_CalcImageFeature").find("image=32x32x4 stride 128"), std::string::npos);
    const std::vector<unsigned char> out = output();
    const std::vector<unsigned char> expected = reference(input, 0.8f);
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], expected[i], 2) << i;
    manager->renderManager()->setEffect("", 0, 1, false, "", nullptr);
}

// Grey PNGs come from the loader as L8 (the mask) and LA8 (the reference);
// the module gets both as RGBA, grey in every colour channel.
TEST_F(GlColorTransferPackageTest, GreyMaskAndReferencePicturesReachTheModuleAsRgba) {
    calv_test::TempFolder folder("color_transfer_grey");
    ASSERT_FALSE(folder.path().empty());
    const std::string root = folder.path() + "/";
    ASSERT_TRUE(std::ofstream(root + "config.json")
                << R"({"version": "1.0", "name": "grey", "effect": {"Link": [{"type": "ColorTransfer", )"
                   R"("path": "transfer", "zorder": 10}]}})");
    ASSERT_TRUE(std::filesystem::create_directories(root + "transfer"));
    ASSERT_TRUE(std::ofstream(root + "transfer/content.json")
                << R"({"tag": "transfer", "content": {"strength": 0.8, "mask": "mask.png", )"
                   R"("target": {"path": "ref.png"}}})");
    constexpr int kMaskW = 8, kMaskH = 4, kRefW = 6, kRefH = 5;
    std::vector<unsigned char> mask(kMaskW * kMaskH);
    uint64_t maskSum = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        mask[i] = static_cast<unsigned char>(7 * i);
        maskSum += 3u * mask[i] + 255u;
    }
    // The mask is found from the package folder, the reference beside the content.
    ASSERT_NE(stbi_write_png((root + "mask.png").c_str(), kMaskW, kMaskH, 1, mask.data(), kMaskW), 0);
    std::vector<unsigned char> ref(kRefW * kRefH * 2);
    for (size_t i = 0; i < ref.size(); ++i) ref[i] = static_cast<unsigned char>(i % 2 ? 128 : 10 * i);
    ASSERT_NE(stbi_write_png((root + "transfer/ref.png").c_str(), kRefW, kRefH, 2, ref.data(), kRefW * 2), 0);
    {
        std::unique_ptr<VRC::Image> m = VRC::Image::loadFile(root + "mask.png", 0);
        std::unique_ptr<VRC::Image> r = VRC::Image::loadFile(root + "transfer/ref.png", 0);
        ASSERT_TRUE(m && r);
        ASSERT_EQ(m->getPixelFormat(), VRC::PF_L8);
        ASSERT_EQ(r->getPixelFormat(), VRC::PF_LA8);
    }

    VQE::ColorTransferFilter* filter = start(root);
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->hasMask());
    EXPECT_EQ(module.lastUseMask, 1);
    EXPECT_EQ(module.last("ColorTransfer_CalcImageFeature"),
              "ColorTransfer_CalcImageFeature(handle=h1, image=6x5x4 stride 24)");
    expectRgbaMask(module, kMaskW, kMaskH, maskSum);
    manager->renderManager()->setEffect("", 0, 1, false, "", nullptr);
}

}  // namespace
