// The grab filter on a real engine: grabs, snapshots and the pixel download.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/GeneralEffect/GrabFrameFilter.h"
#include "effect/Features/GeneralEffect/RCResultAlgorithm.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "effect/effect_framework/protocol/tests/ProtocolTestSupport.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/TextureManager.h"

using namespace VQE;

namespace {

constexpr unsigned W = 64;
constexpr unsigned H = 48;

class GlGrabFrameFilter : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        GlEngineTest::SetUp();
        if (IsSkipped()) return;
        m_filter = std::make_unique<GrabFrameFilter>();
        m_filter->setTag("grab");
        m_filter->attachRenderEngine(m_engine.get());
        m_filter->setEffectInterface(&m_effect);
        m_filter->setParam(new vqe_protocol_param_st());
        m_filter->setTextureSize(W, H);
        m_filter->addTarget(&m_next, 0);
        m_frameBytes = chain_test::pattern(W, H);
        m_frame = upload(m_frameBytes, W, H, "frame");
        m_filter->setInputTexture(m_frame.get(), 0);
        m_bundle.SetInt("display_width", W);
        m_bundle.SetInt("display_height", H);
    }
    void TearDown() override {
        m_filter.reset();
        m_next.setInputTexture(nullptr, 0);
        m_frame = nullptr;
        GlEngineTest::TearDown();
    }

    void frame() { m_filter->processNewFrame(m_bundle, 0); }

    void grab(const std::string& name, vqe_rectf_t rect, float scale) {
        m_filter->pushCommand(new GFCommandGrab(name, rect, scale, scale, VRC::PF_RGBA8));
    }

    RCResultTexture* textureRecord(const std::string& name) {
        return dynamic_cast<RCResultTexture*>(m_effect.cache.getRenderResult(name).get());
    }

    // Bilinear sample of the frame at texture coordinates (u, v), like GL_LINEAR.
    std::vector<unsigned char> cropReference(vqe_rectf_t r, unsigned w, unsigned h) {
        std::vector<unsigned char> out(w * h * 4);
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                const float u = r.x + (r.width - r.x) * (x + 0.5f) / w;
                const float v = r.y + (r.height - r.y) * (y + 0.5f) / h;
                const float sx = u * W - 0.5f, sy = v * H - 0.5f;
                const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
                const float fx = sx - x0, fy = sy - y0;
                for (int c = 0; c < 4; ++c) {
                    auto at = [&](int xx, int yy) {
                        xx = std::min(std::max(xx, 0), static_cast<int>(W) - 1);
                        yy = std::min(std::max(yy, 0), static_cast<int>(H) - 1);
                        return static_cast<float>(m_frameBytes[(yy * W + xx) * 4 + c]);
                    };
                    const float top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
                    const float bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
                    out[(y * w + x) * 4 + c] = static_cast<unsigned char>(std::lround(top * (1 - fy) + bottom * fy));
                }
            }
        return out;
    }

    std::vector<std::string> m_journal;
    protocol_test::ProbeNode m_next{"next", &m_journal};
    protocol_test::FakeEffect m_effect;
    std::unique_ptr<GrabFrameFilter> m_filter;
    std::vector<unsigned char> m_frameBytes;
    VRC::SharePtr<VRC::Texture> m_frame;
    VRC::CBundle m_bundle;
};

TEST_F(GlGrabFrameFilter, GrabsAScaledRectangle) {
    const vqe_rectf_t rect{0.25f, 0.25f, 0.75f, 0.75f};
    grab("crop", rect, 0.5f);
    frame();
    RCResultTexture* record = textureRecord("crop");
    ASSERT_NE(record, nullptr);
    VRC::SharePtr<VRC::Texture> texture = record->getTexturePtr();
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->getWidth(), W / 2);
    ASSERT_EQ(texture->getHeight(), H / 2);
    expectImage(read(texture.get()), cropReference(rect, W / 2, H / 2), W / 2, H / 2, 2, "grab_crop");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The frame itself went on unchanged.
    EXPECT_EQ(m_journal.front(), "next input 0 frame");
}

TEST_F(GlGrabFrameFilter, SameSizeReusesTheRecordANewSizeReplacesIt) {
    grab("g", vqe_rectf_t{0.f, 0.f, 1.f, 1.f}, 0.5f);
    frame();
    VRC::SharePtr<RCResultBase> first = m_effect.cache.getRenderResult("g");
    VRC::SharePtr<VRC::Texture> firstTexture = textureRecord("g")->getTexturePtr();
    grab("g", vqe_rectf_t{0.5f, 0.5f, 1.f, 1.f}, 0.5f);
    frame();
    EXPECT_EQ(m_effect.cache.getRenderResult("g").get(), first.get());
    EXPECT_EQ(textureRecord("g")->getTexturePtr().get(), firstTexture.get());
    EXPECT_FLOAT_EQ(textureRecord("g")->getRegion().x, 0.f);  // keeps its first rectangle
    // The new rectangle was drawn.
    expectImage(read(firstTexture.get()), cropReference({0.5f, 0.5f, 1.f, 1.f}, W / 2, H / 2), W / 2, H / 2, 2,
                "grab_redrawn");

    grab("g", vqe_rectf_t{0.f, 0.f, 1.f, 1.f}, 0.25f);
    frame();
    RCResultTexture* second = textureRecord("g");
    ASSERT_NE(second, first.get());
    EXPECT_EQ(second->getTexturePtr()->getWidth(), W / 4);
    EXPECT_EQ(m_filter->ownedResults().at("g").get(), second);
}

TEST_F(GlGrabFrameFilter, RefusedSizesGrabNothing) {
    for (float scale : {0.f, -1.f, 1000.f}) {
        grab("bad", vqe_rectf_t{0.f, 0.f, 1.f, 1.f}, scale);
        frame();
        EXPECT_FALSE(m_effect.cache.hasRenderCache("bad")) << scale;
    }
}

TEST_F(GlGrabFrameFilter, MoveAndRemove) {
    grab("a", vqe_rectf_t{0.f, 0.f, 1.f, 1.f}, 0.5f);
    m_filter->pushCommand(new GFCommandMove("a", "b"));
    m_filter->pushCommand(new GFCommandMove("a", "a"));
    m_filter->pushCommand(new GFCommandMove("nothing", "c"));
    frame();
    EXPECT_FALSE(m_effect.cache.hasRenderCache("c"));
    EXPECT_EQ(m_effect.cache.getRenderResult("b").get(), m_effect.cache.getRenderResult("a").get());
    m_filter->pushCommand(new GFCommandRemove("a"));
    frame();
    EXPECT_FALSE(m_effect.cache.hasRenderCache("a"));
    EXPECT_TRUE(m_effect.cache.hasRenderCache("b"));
    m_filter.reset();  // the filter takes every name it stored with it
    EXPECT_FALSE(m_effect.cache.hasRenderCache("b"));
}

TEST_F(GlGrabFrameFilter, PooledInputIsHeldForTheFrame) {
    m_frame->setTag(VRC::TextureManager::kPoolTag);
    m_filter->setRTTextureFlag(true);
    frame();
    EXPECT_EQ(m_frame->getTag(), VRC::TextureManager::kGrabFrameTag);
    EXPECT_GE(m_frame->occupyCount(), 1);
    EXPECT_EQ(m_next.processed, 1);
}

TEST_F(GlGrabFrameFilter, PixelColourOfTheQuarterDownload) {
    // 4 x 4 blocks of one colour, so the quarter-size copy is exact.
    std::vector<unsigned char> blocks(W * H * 4);
    for (unsigned y = 0; y < H; ++y)
        for (unsigned x = 0; x < W; ++x) {
            unsigned char* p = &blocks[(y * W + x) * 4];
            p[0] = static_cast<unsigned char>(x / 4 * 15);
            p[1] = static_cast<unsigned char>(y / 4 * 20);
            p[2] = 77;
            p[3] = 255;
        }
    VRC::SharePtr<VRC::Texture> input = upload(blocks, W, H, "blocks");
    m_filter->setInputTexture(input.get(), 0);
    EXPECT_FLOAT_EQ(m_filter->getPixelColor(0, 0).x, 0.f);
    EXPECT_FLOAT_EQ(m_filter->getPixelColor(0, 0).w, 0.f);  // nothing downloaded yet
    ASSERT_TRUE(m_filter->downloadInputTexData());
    EXPECT_EQ(m_filter->getDownloadWidth(), 16);
    EXPECT_EQ(m_filter->getDownloadHeight(), 12);
    const VRC::Vec4 c = m_filter->getPixelColor(2, 1);
    EXPECT_FLOAT_EQ(c.x, 30.f);
    EXPECT_FLOAT_EQ(c.y, 20.f);
    EXPECT_FLOAT_EQ(c.z, 77.f);
    EXPECT_FLOAT_EQ(c.w, 255.f);
    for (auto xy : {std::pair<int, int>{-1, 0}, {0, -1}, {16, 0}, {0, 12}}) {
        const VRC::Vec4 out = m_filter->getPixelColor(xy.first, xy.second);
        EXPECT_EQ(out.x + out.y + out.z + out.w, 0.f);
    }
}

TEST_F(GlGrabFrameFilter, FaceSnapshotFollowsTheFrames) {
    m_filter->pushCommand(new GFCommandGrabAlgorithm("faces", GF_ALGORITHM_FACE, 7, 8));
    frame();  // no result at all
    auto* record = dynamic_cast<RCResultFacePoints*>(m_effect.cache.getRenderResult("faces").get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getData(), nullptr);

    algorithm_result_face_st none;
    m_bundle.SetHandle("facedetect", &none);
    m_filter->pushCommand(new GFCommandGrabAlgorithm("faces", GF_ALGORITHM_FACE, 1, 1));
    frame();
    EXPECT_EQ(m_effect.cache.getRenderResult("faces").get(), record);
    EXPECT_EQ(record->getData(), nullptr);

    algorithm_result_face_st one;
    one.face_info.face_count = 1;
    uint8_t pixels[4] = {};
    one.image_data = pixels;
    m_bundle.SetHandle("facedetect", &one);
    m_filter->pushCommand(new GFCommandGrabAlgorithm("faces", GF_ALGORITHM_FACE, 1, 1));
    frame();
    ASSERT_NE(record->getData(), nullptr);
    EXPECT_EQ(record->getData()->face_info.face_count, 1);
    EXPECT_EQ(record->getData()->image_data, nullptr);
    EXPECT_EQ(record->getParam1(), 7);  // kept from the first command
}

TEST_F(GlGrabFrameFilter, HandSnapshotOwnsItsMasks) {
    auto source = std::make_unique<algorithm_result_hand_st>();
    source->hand_count = 1;
    source->resizeSegment(1, 3, 3)[4] = 99;
    m_bundle.SetHandle("handdetect", source.get());
    m_filter->pushCommand(new GFCommandGrabAlgorithm("hands", GF_ALGORITHM_HAND, 0, 0));
    frame();
    source.reset();
    m_bundle.SetHandle("handdetect", nullptr);
    auto* record = dynamic_cast<RCResultHandPoints*>(m_effect.cache.getRenderResult("hands").get());
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->getData(), nullptr);
    EXPECT_EQ(record->getData()->hands[1].segment_data[4], 99);
}

TEST_F(GlGrabFrameFilter, MattingSnapshotBlendsTheMaskAsAlpha) {
    auto matting = std::make_unique<algorithm_result_matting_st>();
    matting->mask_width = W;
    matting->mask_height = H;
    for (unsigned y = 0; y < H; ++y)
        for (unsigned x = 0; x < W; ++x) matting->mask[y * W + x] = static_cast<uint8_t>((x * 4 + y) & 0xff);
    m_bundle.SetHandle("matting", matting.get());

    m_filter->pushCommand(new GFCommandGrabAlgorithm("body", GF_ALGORITHM_MATTING, 1, 0));
    frame();
    auto* record = dynamic_cast<RCResultMattingBody*>(m_effect.cache.getRenderResult("body").get());
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->getData(), nullptr);
    VRC::SharePtr<VRC::Texture> blended = record->getTexturePtr();
    ASSERT_TRUE(blended);
    std::vector<unsigned char> expected = m_frameBytes;
    for (unsigned i = 0; i < W * H; ++i) expected[i * 4 + 3] = matting->mask[i];
    expectImage(read(blended.get()), expected, W, H, 1, "grab_matting");

    m_filter->pushCommand(new GFCommandGrabAlgorithm("plain", GF_ALGORITHM_MATTING, 0, 0));
    frame();
    auto* plain = dynamic_cast<RCResultMattingBody*>(m_effect.cache.getRenderResult("plain").get());
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain->getData(), nullptr);
    EXPECT_FALSE(plain->getTexturePtr());
}

}  // namespace
