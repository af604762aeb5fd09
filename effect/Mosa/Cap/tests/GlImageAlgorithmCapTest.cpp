// Texture runs of the image algorithm capability on a real context: the GPU
// copy is compared with a CPU 2x2 average of the same pixels.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "effect/Mosa/Cap/ImageAlgorithmCap.h"
#include "effect/Mosa/Cap/RenderCacheCap.h"
#include "effect/api/ApiFrame.h"
#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/base/EffectManager.h"
#include "effect/base/VQEContext.h"

namespace {

struct Runs {
    int count = 0;
    int width = 0, height = 0;
    float scale = 0.0f;
};

class RecordingSystem : public VQE::AlgorithmSystemInterface {
public:
    explicit RecordingSystem(Runs* runs) : m_runs(runs) {}
    int init(ResourceFinder*, const std::string&, VQS::VqeEventSystem*) override { return 0; }
    int refreshAlgorithm(const VqeRequirement&) override { return 0; }
    int processWithBuffer(const uint8_t*, int32_t w, int32_t h, int32_t, int32_t, VRC::CBundle&, float s,
                          float) override {
        ++m_runs->count;
        m_runs->width = w;
        m_runs->height = h;
        m_runs->scale = s;
        return 0;
    }

private:
    Runs* m_runs;
};

class GlImageAlgorithmCap : public api_test::GlApiEngineTest<32, 32> {
protected:
    void SetUp() override {
        GlApiEngineTest::SetUp();
        auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(m_handle));
        m_manager = guard.get();
        ASSERT_NE(m_manager, nullptr);
        m_cap = m_manager->imageAlgorithmCap();
        ASSERT_NE(m_cap, nullptr);
        m_cap->setAlgorithmSystemFactory(
            [this] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new RecordingSystem(&m_runs)); });
        ASSERT_EQ(m_cap->init(""), 0);
    }
    // A texture of the size with a smooth pattern, registered in the render cache.
    VRC::Texture* makeSource(int w, int h, std::vector<uint8_t>& pixels) {
        pixels.resize(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = static_cast<uint8_t>(x * 255 / (w - 1));
                p[1] = static_cast<uint8_t>(y * 255 / (h - 1));
                p[2] = static_cast<uint8_t>((x + y) & 0xFF);
                p[3] = 255;
            }
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        VQE::RenderCacheCap* cache = m_manager->renderCacheCap();
        EXPECT_EQ(cache->addExternalTextureToRenderCache("source", m_texture, w, h), 0);
        return cache->getRenderCacheTexture("source");
    }
    void TearDown() override {
        if (m_texture) glDeleteTextures(1, &m_texture);
        GlApiEngineTest::TearDown();
    }

    VQE::EffectManager* m_manager = nullptr;
    VQE::ImageAlgorithmCap* m_cap = nullptr;
    Runs m_runs;
    GLuint m_texture = 0;
};

TEST_F(GlImageAlgorithmCap, HalfScaleCopyMatchesACpuAverage) {
    std::vector<uint8_t> pixels;
    VQE::VQEContextSetter context(m_manager->getContext());
    VRC::Texture* source = makeSource(720, 1280, pixels);
    ASSERT_NE(source, nullptr);
    m_cap->processTextureWithAlgorithm(source, "1", 0, 0, 0.5f, "t");
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_EQ(m_runs.count, 1);
    EXPECT_EQ(m_runs.width, 360);
    EXPECT_EQ(m_runs.height, 640);
    EXPECT_FLOAT_EQ(m_runs.scale, 0.5f);
    const VQE::CpuImageBuffer* copy = m_cap->scaleBuffer();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->width, 360);
    ASSERT_EQ(copy->height, 640);
    // Rows of the copy may come in either vertical order; the tolerance
    // (3 levels) covers the GPU's filtering against the CPU average.
    auto worstDifference = [&](bool flipped) {
        int worst = 0;
        for (int y = 0; y < 640; ++y)
            for (int x = 0; x < 360; ++x)
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            sum += pixels[((static_cast<size_t>(2 * y + dy)) * 720 + 2 * x + dx) * 4 + c];
                    const int row = flipped ? 639 - y : y;
                    const int got = copy->data[(static_cast<size_t>(row) * 360 + x) * 4 + c];
                    worst = std::max(worst, std::abs(got - (sum + 2) / 4));
                }
        return worst;
    };
    EXPECT_LE(std::min(worstDifference(false), worstDifference(true)), 3);
}

TEST_F(GlImageAlgorithmCap, VanishingNegativeOrMissingScalesDoNothing) {
    std::vector<uint8_t> pixels;
    VQE::VQEContextSetter context(m_manager->getContext());
    VRC::Texture* source = makeSource(64, 32, pixels);
    ASSERT_NE(source, nullptr);
    for (float scale : {0.005f, -0.5f, 0.0f, 0.01f})  // 0.01 of 32 rows is 0 rows
        m_cap->processTextureWithAlgorithm(source, "1", 0, 0, scale, "t");
    m_cap->processTextureWithAlgorithm(nullptr, "1", 0, 0, 0.5f, "t");
    EXPECT_EQ(m_runs.count, 0);
    EXPECT_EQ(m_cap->scaleBuffer(), nullptr);
    m_cap->processTextureWithPhotoAlgorithm("p", source, 0, 0.5f);
    EXPECT_EQ(m_runs.count, 1);
    EXPECT_EQ(m_runs.width, 32);
    EXPECT_EQ(m_runs.height, 16);
}


TEST_F(GlImageAlgorithmCap, RenderTargetCopyKeepsItsFirstSizeAndSwapsEveryCall) {
    std::vector<uint8_t> pixels;
    VQE::VQEContextSetter context(m_manager->getContext());
    ASSERT_NE(makeSource(64, 32, pixels), nullptr);
    EXPECT_FALSE(m_cap->getCpuImageBufferForRead());
    m_cap->convertRenderTargetToCpuImageBuffer("source", 32, 16, 0, 1);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    auto first = m_cap->getCpuImageBufferForRead();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 32);
    EXPECT_EQ(first->height, 16);
    EXPECT_EQ(first->orientation, 1);
    // The drawn copy is the source at half size: red rises along each row.
    const uint8_t* row = first->data + 8 * 32 * 4;
    EXPECT_LT(row[0], 20);
    EXPECT_GT(row[31 * 4], 235);
    EXPECT_EQ(row[3], 255);

    // Another size: the first is kept; the buffers swap.
    m_cap->convertRenderTargetToCpuImageBuffer("source", 100, 100, 0, 0);
    auto second = m_cap->getCpuImageBufferForRead();
    ASSERT_TRUE(second);
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(second->width, 32);
    EXPECT_EQ(second->height, 16);
    // No texture under the key: nothing drawn, still swapped.
    m_cap->convertRenderTargetToCpuImageBuffer("missing", 32, 16, 0, 0);
    EXPECT_EQ(m_cap->getCpuImageBufferForRead().get(), first.get());

    m_cap->clearAllocatedCpuImageBuffer();
    EXPECT_FALSE(m_cap->getCpuImageBufferForRead());
}

}  // namespace
