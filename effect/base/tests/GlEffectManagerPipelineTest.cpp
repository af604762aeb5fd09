// The pipeline processor inside a whole effect manager on a real context:
// the stage thread detects on the algorithm render engine's shared context
// (a fake detection task samples the frame texture there), frame N renders
// with frame N-1's detection, switching off returns to the direct path, and
// the clean-up operations.  Also the source's conversion into "src_texture"
// when the host's and the effect's colour spaces differ.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <array>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/base/EffectManager.h"
#include "effect/base/EffectProcessor.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEController.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace {

constexpr unsigned W = em_test::GlEffectManagerFixture::W;
constexpr unsigned H = em_test::GlEffectManagerFixture::H;

// A detection side whose task writes the frame's sequence into the frame's
// bundle and samples the centre pixel of the task's texture on the calling
// (stage) thread's context.
struct PipelineLog {
    std::mutex mutex;
    std::vector<std::array<unsigned char, 4>> sampled;
    std::vector<int64_t> sequences;
    int refreshes = 0;
    // The graph's requests (built with each frame) and preparations (on the stage).
    struct Request {
        std::thread::id thread;
        VqeRequirement requirement;
    };
    struct Preparation {
        std::thread::id thread;
        VqeRequirement requirement;
        int32_t pipeline = -1;
        int64_t sequence = 0;
    };
    std::vector<Request> requests;
    std::vector<Preparation> preparations;
    std::vector<std::pair<int32_t, bool>> resets;
    bool activated = false;
};

class SamplingSide : public em_test::RecordingSide {
public:
    SamplingSide(em_test::SideLog* side, PipelineLog* log) : RecordingSide(side), m_log(log) {}
    // Called by the frame thread while the stage thread records: kept out of the shared log.
    void setRenderManager(VQE::RenderManager*) override {}
    int refreshAlgorithm(const VqeRequirement&) override {
        std::lock_guard<std::mutex> lock(m_log->mutex);
        ++m_log->refreshes;
        return 0;
    }
    // Every call the two threads make is logged under the lock.
    bool graphActivated() override {
        std::lock_guard<std::mutex> lock(m_log->mutex);
        return m_log->activated;
    }
    void setAppTimestamp(double) override {}
    void checkEnvContext() override {}
    void beginFrame() override {}
    void releaseFrameTask() override {}
    void cleanUnusedHandle() override {}
    VQE::GraphProcessInfo getProcessInfo(const VqeRequirement& r) override {
        std::lock_guard<std::mutex> lock(m_log->mutex);
        m_log->requests.push_back({std::this_thread::get_id(), r});
        VQE::GraphProcessInfo info;
        info.requirement = r;
        return info;
    }
    int prepareGraph(const VQE::GraphProcessInfo& info, const VQE::GraphRuntimeInfo& rt) override {
        std::lock_guard<std::mutex> lock(m_log->mutex);
        m_log->preparations.push_back({std::this_thread::get_id(), info.requirement, rt.pipelineIndex, rt.frameSequence});
        return 0;
    }
    int executeGraph(const VQE::GraphProcessInfo&, const VQE::GraphRuntimeInfo&) override { return 0; }
    void graphResetPipeline(int32_t pipeline, bool serves) override {
        std::lock_guard<std::mutex> lock(m_log->mutex);
        m_log->resets.emplace_back(pipeline, serves);
    }
    int createFrameTask(const VQE::FrameTaskInfo& task) override {
        std::array<unsigned char, 4> pixel{0, 0, 0, 0};
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, task.textureId, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
            glReadPixels(W / 2, H / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        if (task.bundle) task.bundle->SetInt("pipeline_seq", static_cast<int32_t>(task.frameSequence));
        std::lock_guard<std::mutex> lock(m_log->mutex);
        m_log->sampled.push_back(pixel);
        m_log->sequences.push_back(task.frameSequence);
        return 0;
    }

private:
    PipelineLog* m_log;
};

// Sees the bundle each rendered frame is drawn with.
class BundleObserver : public VQE::VQEController {
public:
    double updateAlgorithmResult(VRC::CBundle& bundle, double time) override {
        seen.push_back(bundle.ContainsKey("pipeline_seq") ? bundle.GetInt("pipeline_seq") : -1);
        return time;
    }
    std::vector<int> seen;
};

class GlEffectManagerPipeline : public rm_test::GlFrameTest<W, H> {
protected:
    void SetUp() override {
        GlFrameTest::SetUp();
        rm_test::registerRenderTestTypes();
        manager = std::make_unique<VQE::EffectManager>();
        manager->setAlgorithmSystemFactory(
            [this] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new SamplingSide(&side, &log)); });
        manager->setRenderApi(1);
        manager->setDisplayMetric(W, H);
        ASSERT_EQ(manager->init(nullptr, &em_test::noFinder, "gl", nullptr), 0);
        // The app's own requirement: the (empty) effect chain of the first frame leaves it alone.
        manager->setExternalAlgorithm(em_test::req({0}));
        manager->setAssociatedVQEController(&observer);
    }
    void TearDown() override {
        manager->setAssociatedVQEController(nullptr);
        manager.reset();
        GlFrameTest::TearDown();
    }
    // Fills the caller's source with one colour, as a host draws its frame.
    void paintSource(const std::array<unsigned char, 4>& c) {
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
    std::array<unsigned char, 4> outputCentre() {
        auto out = output();
        const size_t at = (static_cast<size_t>(H / 2) * W + W / 2) * 4;
        return {out[at], out[at + 1], out[at + 2], out[at + 3]};
    }

    em_test::SideLog side;
    PipelineLog log;
    BundleObserver observer;
    std::unique_ptr<VQE::EffectManager> manager;
};

const std::array<std::array<unsigned char, 4>, 4> kColours{{
    {{255, 0, 0, 255}}, {{0, 255, 0, 255}}, {{0, 0, 255, 255}}, {{255, 255, 0, 255}}}};

TEST_F(GlEffectManagerPipeline, FrameRendersWithThePreviousFramesDetection) {
    ASSERT_EQ(manager->usePipelineProcessor(true), 0);
    EXPECT_EQ(manager->getUsePipelineProcessor(), 1);
    ASSERT_EQ(detect(1), 0);
    EXPECT_EQ(render(1), 1);  // nothing detected yet: nothing drawn
    EXPECT_TRUE(observer.seen.empty());
    for (int64_t n = 2; n <= 4; ++n) {
        ASSERT_EQ(detect(n), 0);
        ASSERT_EQ(render(n), 0);
    }
    EXPECT_EQ(observer.seen, (std::vector<int>{1, 2, 3}));
    ASSERT_NE(manager->pipelineProcessor(), nullptr);
    EXPECT_EQ(manager->pipelineProcessor()->getCurrentPipelineIndex(), -1);  // every rendered frame was given back

    // Off again: the frame is detected and drawn in the same call.
    ASSERT_EQ(manager->usePipelineProcessor(false), 0);
    observer.seen.clear();
    ASSERT_EQ(detect(5), 0);
    ASSERT_EQ(render(5), 0);
    EXPECT_EQ(observer.seen, (std::vector<int>{5}));
    EXPECT_EQ(manager->pipelineProcessor()->getUnusedResultCount(), 0);
}

TEST_F(GlEffectManagerPipeline, StageSamplesTheFrameTheCallerDrewBeforeItsNextFrame) {
    // With the fence switch the stage's context waits on the caller's fence;
    // the caller repaints its texture right after each call, so only a
    // pipeline copy ordered by the fence holds the right colour.
    manager->setGLFence(true);
    ASSERT_EQ(manager->usePipelineProcessor(true), 0);
    for (size_t n = 0; n < kColours.size(); ++n) {
        paintSource(kColours[n]);
        ASSERT_EQ(detect(static_cast<int64_t>(n + 1)), 0);
        const int drawn = render(static_cast<int64_t>(n + 1));
        if (n == 0) {
            EXPECT_EQ(drawn, 1);
        } else {
            ASSERT_EQ(drawn, 0);
            // The previous frame's own picture is drawn, not the caller's current texture.
            EXPECT_EQ(outputCentre(), kColours[n - 1]) << "frame " << n;
        }
    }
    manager->cleanPipelineProcessorTask(true);
    std::lock_guard<std::mutex> lock(log.mutex);
    ASSERT_EQ(log.sampled.size(), kColours.size());
    for (size_t n = 0; n < kColours.size(); ++n) EXPECT_EQ(log.sampled[n], kColours[n]) << "frame " << n;
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlEffectManagerPipeline, EachFrameCarriesTheGraphRequestBuiltWithItOnTheFrameThread) {
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        log.activated = true;
    }
    ASSERT_EQ(manager->usePipelineProcessor(true), 0);
    {
        // Only the frames of the pipeline mode count.
        std::lock_guard<std::mutex> lock(log.mutex);
        log.requests.clear();
    }
    const int frames = 5;
    std::vector<int32_t> drawnPipelines;  // the pipeline each drawn frame came from
    for (int64_t n = 1; n <= frames; ++n) {
        // Odd frames ask for the face alone, even ones for face and hand.
        manager->setExternalAlgorithm(n % 2 ? em_test::req({0}) : em_test::req({0, 10}));
        ASSERT_EQ(detect(n), 0);
        if (render(n) == 0) {
            drawnPipelines.push_back(manager->currentPipelineIndex());
            ASSERT_NE(manager->getAlgorithmManager(), nullptr);
            EXPECT_EQ(manager->getAlgorithmManager()->getCurrentPipelineIndex(), drawnPipelines.back());
        }
    }
    manager->cleanPipelineProcessorTask(true);
    std::lock_guard<std::mutex> lock(log.mutex);
    ASSERT_EQ(log.requests.size(), static_cast<size_t>(frames));
    ASSERT_EQ(log.preparations.size(), static_cast<size_t>(frames));
    ASSERT_EQ(log.resets.size(), static_cast<size_t>(frames));
    for (size_t k = 0; k < log.preparations.size(); ++k) {
        const auto& request = log.requests[k];
        const auto& prepared = log.preparations[k];
        EXPECT_EQ(request.thread, std::this_thread::get_id()) << "request " << k << " was not built with its frame";
        EXPECT_NE(prepared.thread, std::this_thread::get_id()) << "frame " << k << " was prepared on the frame thread";
        // The stage prepares each frame with the request made for that frame.
        EXPECT_EQ(prepared.sequence, static_cast<int64_t>(k + 1));
        EXPECT_EQ(prepared.requirement.algorithmReq, request.requirement.algorithmReq) << "frame " << k;
        EXPECT_EQ(prepared.requirement.hasAlgorithm(10), prepared.sequence % 2 == 0) << "frame " << k;
        // The pipeline's own results are reset first, under its own number.
        EXPECT_GE(prepared.pipeline, 0);
        EXPECT_LT(prepared.pipeline, VQE::EffectProcessor::kPipelineCount);
        EXPECT_EQ(log.resets[k].first, prepared.pipeline) << "frame " << k;
        EXPECT_FALSE(log.resets[k].second);  // the graph served none: its results go too
    }
    // Frame n draws frame n-1's detection, and the result readers follow its pipeline.
    ASSERT_EQ(drawnPipelines.size(), static_cast<size_t>(frames - 1));
    for (size_t k = 0; k < drawnPipelines.size(); ++k)
        EXPECT_EQ(drawnPipelines[k], log.preparations[k].pipeline) << "drawn frame " << k + 1;
}

TEST_F(GlEffectManagerPipeline, RefreshInPipelineModeIsRefused) {
    EXPECT_EQ(manager->refreshAlgorithm(em_test::req({0}), false), 0);
    manager->usePipelineProcessor(true);
    EXPECT_EQ(manager->refreshAlgorithm(em_test::req({0}), false), -10);
    EXPECT_EQ(manager->_refreshAlgorithm(em_test::req({0}), false), -10);
}

TEST_F(GlEffectManagerPipeline, CleanTaskFreesTheTakenFrameThenDrains) {
    manager->usePipelineProcessor(true);
    ASSERT_EQ(detect(1), 0);
    ASSERT_EQ(detect(2), 0);
    VQE::EffectProcessorInterface* processor = manager->pipelineProcessor();
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(processor->getFrameData(), nullptr);
    ASSERT_NE(processor->getFrameData(), nullptr);
    EXPECT_GE(processor->getCurrentPipelineIndex(), 0);
    EXPECT_EQ(manager->cleanPipelineProcessorTask(true), 0);
    EXPECT_EQ(processor->getCurrentPipelineIndex(), -1);
    EXPECT_EQ(processor->getUnusedResultCount(), 0);
    // A camera change drains the frames queued for the other camera.
    ASSERT_EQ(detect(3), 0);
    manager->setCameraDevicePostion(1);
    EXPECT_EQ(processor->getUnusedResultCount(), 0);
    EXPECT_EQ(manager->setWaitResult(true), 0);
}

TEST_F(GlEffectManagerPipeline, ReleaseDeletesTheProcessorWithFramesInFlight) {
    manager->usePipelineProcessor(true);
    ASSERT_EQ(detect(1), 0);
    ASSERT_EQ(detect(2), 0);
    manager->release();
    EXPECT_EQ(manager->pipelineProcessor(), nullptr);
}

// ---------------------------------------------------------------- colour spaces

using GlEffectManagerColourSpace = em_test::GlEffectManagerFixture;

TEST_F(GlEffectManagerColourSpace, DifferentHostColourSpaceKeepsThePictureThroughSrcTexture) {
    manager->setWyColorSpace(0);  // effect colour space 1 with the linear switch off
    ASSERT_NE(manager->getWyColorSpace(), manager->getEffectColorSpace());
    ASSERT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, 0.5), 0);
    auto r = platform::testing::compareRgba(output(), input, W, H, 2, "em_colour_space_copy");
    EXPECT_TRUE(r.match) << "max diff " << r.maxDiff << "; " << r.actualPath;
    VRC::Texture* wrapped =
        manager->renderManager()->getRenderEngine()->getTextureManager()->getTexture(VQE::RenderManager::kSrcTextureName);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_NE(wrapped->getTextureId(), src.texture);  // the converted copy was drawn
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
