// The image cache on a real GL context: uploads, background loads, eviction.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "effect/base/ImageManager.h"
#include "effect/effect_framework/res/tests/AssetTestSupport.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/render/gles30/TextureGLES30.h"

using namespace VQE;
using assettest::Latch;

namespace {

class GlImageManager : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        m_dir = assettest::scratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_textures = std::make_unique<VRC::TextureManagerGLES30>(false);
    }
    void TearDown() override {
        m_manager.reset();
        m_textures.reset();
        GlTest::TearDown();
    }
    void makeManager(ImageDecoder decoder = nullptr) {
        m_manager = std::make_unique<ImageManager>(std::move(decoder));
        m_manager->setTextureManager(m_textures.get());
    }
    std::string png(const std::string& name, int w, int h, int seed) {
        const std::string path = m_dir + "/" + name;
        m_pixels[path] = assettest::writePatternPng(path, w, h, seed);
        return path;
    }
    // Reads a 2D texture back through a framebuffer (rows in upload order).
    std::vector<unsigned char> readTexture(VRC::Texture* texture, int w, int h) {
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getTextureId(), 0);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        std::vector<unsigned char> out = readPixels(w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        return out;
    }

    std::string m_dir;
    std::map<std::string, std::vector<unsigned char>> m_pixels;
    std::unique_ptr<VRC::TextureManagerGLES30> m_textures;
    std::unique_ptr<ImageManager> m_manager;
};

// Counts decodes and can hold the first decode of one path until the frame
// thread starts waiting for it.
struct HoldingDecoder {
    std::string heldPath;
    Latch entered, release;
    std::atomic<int> decodes{0};
    std::atomic<bool> held{false};
    ImageDecoder function() {
        return [this](const std::string& path, bool premultiply) {
            ++decodes;
            if (path == heldPath && !held.exchange(true)) {
                entered.open();
                release.wait();
            }
            return ImageLoadingTask::decodeFile(path, premultiply);
        };
    }
};

}  // namespace

TEST_F(GlImageManager, UploadedPixelsMatchTheDecodedPng) {
    makeManager();
    const std::string path = png("a.png", 5, 3, 4);
    VRC::Texture* texture = m_manager->getTexture2D(path, false, true);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getWidth(), 5u);
    EXPECT_EQ(texture->getHeight(), 3u);
    auto result = platform::testing::compareRgba(readTexture(texture, 5, 3), m_pixels[path], 5, 3, 0, "image-cache-2d");
    EXPECT_TRUE(result.match) << result.actualPath;
    EXPECT_EQ(m_manager->getMemoryUsed(), 5 * 3 * 4);
    EXPECT_EQ(m_manager->getTexture2D(path, false, true), texture);  // cached
    EXPECT_EQ(m_manager->getTexture2D(m_dir + "/missing.png", false, true), nullptr);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlImageManager, BackgroundLoadBecomesACacheEntryWithoutMipmaps) {
    makeManager();
    const std::string path = png("bg.png", 4, 4, 9);
    auto task = m_manager->add2DTask(path, true);
    m_manager->waitForIdle();
    EXPECT_EQ(task->getStatus(), ImageLoadingTask::STATUS_DECODED);
    EXPECT_FALSE(m_manager->hasTexture2D(path));
    m_manager->convertImageToTexture();
    ASSERT_TRUE(m_manager->hasTexture2D(path));
    VRC::Texture* texture = m_manager->getTexture2D(path, true, true);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(task->getTexture(), texture);
    EXPECT_FALSE(texture->isMipmapped());
    EXPECT_TRUE(task->get().empty());  // the images went into the texture
    auto result = platform::testing::compareRgba(readTexture(texture, 4, 4), m_pixels[path], 4, 4, 0, "image-cache-bg");
    EXPECT_TRUE(result.match) << result.actualPath;

    // A cached path gives a decoded task at once and queues nothing.
    auto again = m_manager->add2DTask(path, true);
    EXPECT_EQ(again->getStatus(), ImageLoadingTask::STATUS_DECODED);
    EXPECT_EQ(again->getTexture(), texture);
    EXPECT_EQ(m_manager->getQueuedCount(), 0u);
}

TEST_F(GlImageManager, SyncLookupWaitsForTheDecodeInFlight) {
    HoldingDecoder decoder;
    makeManager(decoder.function());
    const std::string path = png("slow.png", 3, 3, 2);
    decoder.heldPath = path;
    // The frame thread releases the held decode only once it has decided to wait for it.
    m_manager->setSyncWaitHook([&] { decoder.release.open(); });
    m_manager->add2DTask(path, true);
    decoder.entered.wait();
    VRC::Texture* texture = m_manager->getTexture2D(path, false, true);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(decoder.decodes.load(), 1);
    auto result = platform::testing::compareRgba(readTexture(texture, 3, 3), m_pixels[path], 3, 3, 0, "image-cache-sync");
    EXPECT_TRUE(result.match) << result.actualPath;
    m_manager->waitForIdle();
    m_manager->convertImageToTexture();  // the finished task finds the path cached
    EXPECT_EQ(m_manager->getTexture2D(path, false, true), texture);
    EXPECT_EQ(m_manager->getMemoryUsed(), 3 * 3 * 4);
}

TEST_F(GlImageManager, CubeLookupWaitsForAllSixFaces) {
    HoldingDecoder decoder;
    makeManager(decoder.function());
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) paths.push_back(png("face" + std::to_string(i) + ".png", 2, 2, i));
    decoder.heldPath = paths[3];
    m_manager->setSyncWaitHook([&] { decoder.release.open(); });
    m_manager->addCubeTask(paths, true);
    decoder.entered.wait();  // faces 0 to 2 decoded, face 3 in progress
    VRC::Texture* cube = m_manager->getTextureCube(paths, true);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(decoder.decodes.load(), 6);
    EXPECT_TRUE(m_manager->hasTextureCube(paths[0]));
    EXPECT_EQ(m_manager->getMemoryUsed(), 6 * 2 * 2 * 4);
    EXPECT_EQ(m_manager->getTextureCube(paths, true), cube);

    std::vector<std::string> broken = paths;
    broken[2] = m_dir + "/missing.png";
    broken[0] = m_dir + "/other-first.png";
    m_manager->addCubeTask(broken, true);
    m_manager->waitForIdle();
    m_manager->convertImageToTexture();
    EXPECT_FALSE(m_manager->hasTextureCube(broken[0]));
    EXPECT_EQ(m_manager->getTextureCube(broken, true), nullptr);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlImageManager, FrameEndEvictsUnusedEntriesOnceTheLimitIsReached) {
    makeManager();
    const std::string a = png("a.png", 2, 2, 1), b = png("b.png", 2, 2, 2), c = png("c.png", 2, 2, 3);
    struct Case {
        const char* name;
        int limitMb;  // -1: never set (0)
        bool aSurvivesSecondFrame;
        bool bSurvivesSecondFrame;
    } cases[] = {
        // With a limit of 0 only used or outside-held entries survive a frame end.
        {"no limit set", -1, true, false},
        // Below the limit nothing is evicted, marks are only reset.
        {"limit not reached", 1, true, true},
    };
    for (const auto& c0 : cases) {
        makeManager();
        if (c0.limitMb >= 0) m_manager->setMemoryLimit(c0.limitMb);
        ASSERT_NE(m_manager->getTexture2D(a, false, true), nullptr);
        ASSERT_NE(m_manager->getTexture2D(b, false, true), nullptr);
        VRC::SharePtr<VRC::Texture> held(m_manager->getTexture2D(c, false, true));
        // Frame 1: all three were used in this frame and survive.
        m_manager->doFrameEndCleanUp();
        EXPECT_TRUE(m_manager->hasTexture2D(a) && m_manager->hasTexture2D(b) && m_manager->hasTexture2D(c));
        EXPECT_EQ(m_manager->getEntry2D(a)->used, 0);
        // Frame 2: only a is used; c is held outside the cache.
        m_manager->getTexture2D(a, false, true);
        m_manager->doFrameEndCleanUp();
        EXPECT_EQ(m_manager->hasTexture2D(a), c0.aSurvivesSecondFrame) << c0.name;
        EXPECT_EQ(m_manager->hasTexture2D(b), c0.bSurvivesSecondFrame) << c0.name;
        EXPECT_TRUE(m_manager->hasTexture2D(c)) << c0.name;
        const int64_t expected = (c0.bSurvivesSecondFrame ? 3 : 2) * 16;
        EXPECT_EQ(m_manager->getMemoryUsed(), expected) << c0.name;
        held.reset();
    }
}

TEST_F(GlImageManager, ReachedLimitEvictsEveryUnusedEntryEvenWhenTheCountFallsBelow) {
    makeManager();
    m_manager->setMemoryLimit(1);  // 1 MiB
    // Two 512x256 images (512 KiB each) fill the limit exactly.
    const std::string a = png("a.png", 512, 256, 1), b = png("b.png", 512, 256, 2);
    ASSERT_NE(m_manager->getTexture2D(a, false, true), nullptr);
    ASSERT_NE(m_manager->getTexture2D(b, false, true), nullptr);
    EXPECT_EQ(m_manager->getMemoryUsed(), 1 << 20);
    m_manager->doFrameEndCleanUp();  // both used in this frame
    EXPECT_TRUE(m_manager->hasTexture2D(a) && m_manager->hasTexture2D(b));
    m_manager->doFrameEndCleanUp();  // neither used: both go, not only the first
    EXPECT_FALSE(m_manager->hasTexture2D(a));
    EXPECT_FALSE(m_manager->hasTexture2D(b));
    EXPECT_EQ(m_manager->getMemoryUsed(), 0);
}

TEST_F(GlImageManager, ForceCleanUpKeepsOnlyTexturesHeldElsewhere) {
    makeManager();
    const std::string a = png("a.png", 2, 2, 1), b = png("b.png", 2, 2, 2), q = png("q.png", 2, 2, 3);
    VRC::SharePtr<VRC::Texture> held(m_manager->getTexture2D(a, false, true));
    m_manager->getTexture2D(b, false, true);
    m_manager->forceCleanUp();
    EXPECT_TRUE(m_manager->hasTexture2D(a));
    EXPECT_FALSE(m_manager->hasTexture2D(b));
    EXPECT_EQ(m_manager->getMemoryUsed(), 16);

    // Queued and finished tasks are dropped; queued ones are marked cancelled.
    auto finished = m_manager->add2DTask(q, true);
    m_manager->waitForIdle();
    m_manager->forceCleanUp();
    m_manager->convertImageToTexture();
    EXPECT_FALSE(m_manager->hasTexture2D(q));
    held.reset();
}
