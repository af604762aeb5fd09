// The detection stage of the pipeline processor with the framework's own
// algorithm system: each pipeline runs its own frame task on the stage
// thread, reading the frame back on the stage's shared context, and the
// rendered frame carries the results in its pipeline's bundle.  Also the
// auxiliary video sources a pipeline frame takes along.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "effect/base/EffectManager.h"
#include "effect/base/EffectProcessor.h"
#include "effect/base/ProcessInfo.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEController.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "effect/effect_framework/algorithm/AlgorithmFactory.h"
#include "effect/effect_framework/algorithm/AlgorithmSystem.h"
#include "effect/effect_framework/algorithm/tests/ScriptedWrapper.h"
#include "platform/corevideo/PixelBuffer.h"

namespace {

using VQE::testing_support::ScriptedWrapper;

constexpr int kBit = 5;

// Records the picture and the thread of every task it makes.
struct SeenLog {
    std::mutex mutex;
    std::vector<std::array<uint8_t, 4>> firstPixels;
    std::vector<std::thread::id> threads;
    std::vector<int> sizes;
};
SeenLog* g_seen = nullptr;

class ColourWrapper : public ScriptedWrapper {
public:
    ColourWrapper() : ScriptedWrapper(kBit, "w5") {}
    VQE::AlgorithmTask* generateTask(const uint8_t* data, int32_t w, int32_t h, int32_t orientation,
                                     VRC::CBundle& bundle, double ts, float sx, float sy) override {
        if (g_seen && data && w > 0 && h > 0) {
            std::lock_guard<std::mutex> lock(g_seen->mutex);
            g_seen->firstPixels.push_back({data[0], data[1], data[2], data[3]});
            g_seen->threads.push_back(std::this_thread::get_id());
            g_seen->sizes.push_back(w * h);
        }
        return ScriptedWrapper::generateTask(data, w, h, orientation, bundle, ts, sx, sy);
    }
};

// The wrapper's result each rendered frame's bundle held (the task number
// that made it; -1 for none).
class ResultObserver : public VQE::VQEController {
public:
    double updateAlgorithmResult(VRC::CBundle& bundle, double time) override {
        auto* record = static_cast<VQE::testing_support::CountRecord*>(bundle.GetHandle("w5"));
        results.push_back(record ? record->value : -1);
        return time;
    }
    std::vector<int> results;
};

class GlPipelineFrameTasks : public em_test::GlEffectManagerFixture {
protected:
    void SetUp() override {
        em_test::GlEffectManagerFixture::SetUp();
        g_seen = &seen;
        VQE::AlgorithmFactory::registerAlgorithm(VQE::AlgorithmBits().set(kBit), [] { return new ColourWrapper; });
        manager->renderManager()->initRenderEngine();
        // The app's own requirement: the (empty) chain the first frame builds leaves it alone.
        VqeRequirement requirement;
        requirement.setAlgorithm(kBit);
        manager->setExternalAlgorithm(requirement);
        manager->setAssociatedVQEController(&observer);
    }
    void TearDown() override {
        manager->setAssociatedVQEController(nullptr);
        manager->release();
        g_seen = nullptr;
        VQE::AlgorithmFactory::clearForTesting();
        em_test::GlEffectManagerFixture::TearDown();
    }
    void paintSource(const std::array<uint8_t, 4>& c) {
        glBindFramebuffer(GL_FRAMEBUFFER, src.framebuffer);
        glViewport(0, 0, W, H);
        glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    int detect(int64_t sequence) {
        VQE::vqe_src_texture_st source{src.texture, static_cast<int32_t>(W), static_cast<int32_t>(H)};
        VQE::vqe_algorithm_param_st param;
        param.time = 0.1 * static_cast<double>(sequence);
        param.frameSequence = sequence;
        return manager->algorithmMultiTexture(&source, 1, param);
    }
    int render(int64_t sequence) {
        return manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 0.1 * static_cast<double>(sequence));
    }

    // Waits (watchdog 10 s) until the wrapper has run `count` tasks.
    bool waitExecuted(int count) {
        auto* system = dynamic_cast<VQE::AlgorithmSystem*>(manager->algorithmSystem());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            auto* wrapper = system ? static_cast<ScriptedWrapper*>(system->getAlgorithm(VQE::AlgorithmBits().set(kBit)))
                                   : nullptr;
            if (wrapper && wrapper->executed.load() >= count) return true;
            std::this_thread::yield();
        }
        return false;
    }

    SeenLog seen;
    ResultObserver observer;
};

TEST_F(GlPipelineFrameTasks, EachFrameIsReadBackAndDetectedOnTheStageThread) {
    const std::array<std::array<uint8_t, 4>, 3> colours{{{{200, 10, 10, 255}}, {{10, 200, 10, 255}},
                                                         {{10, 10, 200, 255}}}};
    ASSERT_EQ(manager->usePipelineProcessor(true), 0);
    for (size_t n = 0; n < colours.size(); ++n) {
        paintSource(colours[n]);
        ASSERT_EQ(detect(static_cast<int64_t>(n + 1)), 0);
        // The stage has detected this frame before the previous one is drawn,
        // so the wrapper's live result is already the newer one.
        ASSERT_TRUE(waitExecuted(static_cast<int>(n + 1)));
        const int drawn = render(static_cast<int64_t>(n + 1));
        EXPECT_EQ(drawn, n == 0 ? 1 : 0) << "frame " << n;
    }
    manager->cleanPipelineProcessorTask(true);

    std::lock_guard<std::mutex> lock(seen.mutex);
    ASSERT_EQ(seen.firstPixels.size(), colours.size());
    for (size_t n = 0; n < colours.size(); ++n) {
        EXPECT_NE(seen.threads[n], std::this_thread::get_id()) << "frame " << n << " was detected on the frame thread";
        EXPECT_GT(seen.sizes[n], 0);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(seen.firstPixels[n][c], colours[n][c], 2) << "frame " << n << " channel " << c;
    }
    // Frames 2 and 3 drew with frame 1's and 2's results: the pipeline's own
    // copies, whatever the stage did with the next frame meanwhile.
    EXPECT_EQ(observer.results, (std::vector<int>{1, 2}));
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlPipelineFrameTasks, VideoSourcesTravelAsTheFramesOwnCopies) {
    VqeRequirement requirement;
    requirement.setAlgorithm(kBit);
    requirement.setAlgorithm(82);
    manager->processRequirements(requirement, true);  // the source call checks the effect's requirement
    manager->setExternalAlgorithm(requirement);
    ASSERT_EQ(manager->usePipelineProcessor(true), 0);
    // One auxiliary source: a four-byte pixel buffer of one grey.
    platform::cv::PixelBuffer* buffer =
        platform::cv::PixelBuffer::create(W, H, platform::cv::kPixelFormat32BGRA);
    ASSERT_NE(buffer, nullptr);
    buffer->lock();
    auto* base = static_cast<uint8_t*>(buffer->baseAddress());
    for (unsigned y = 0; y < H; ++y) std::fill(base + y * buffer->bytesPerRow(), base + y * buffer->bytesPerRow() + W * 4, 90);
    buffer->unlock();
    VQE::vqe_src_texture_st aux{};
    aux.pixelFormat = 1;  // BGRA
    aux.pixelBuffer = buffer;
    ASSERT_EQ(manager->setAuxiliaryAlgorithmBuffer(&aux, 1, nullptr), 0);
    ASSERT_EQ(detect(1), 0);
    VQE::EffectProcessorInterface* processor = manager->pipelineProcessor();
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(processor->getFrameData(), nullptr);
    VQE::ProcessInfo* frame = processor->getFrameData();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->videoSources);
    ASSERT_EQ(frame->videoSources->size(), 1u);
    const VQE::CpuImageBuffer* copy = (*frame->videoSources)[0].get();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(frame->bundle.GetHandle("video_scaled_src_0"), copy);
    // The copy is the frame's own: the live source is not it.
    EXPECT_NE(copy, manager->getImageBuffer("video_scaled_src_0").get());
    ASSERT_NE(copy->data, nullptr);
    EXPECT_EQ(copy->data[0], 90);
    processor->freeFrameData();
    buffer->release();
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
