// Sequences and fences of the GLES2 renderer on real contexts: the ready-flag
// hand-over between threads, submission through the state cache, fences
// placed after earlier work, and the dynamic state draws take.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GLES2/CommandBufferGLES2.h"
#include "graphics_device/RenderLib/GLES2/GLDevice.h"
#include "graphics_device/RenderLib/GLES2/GLES2Objects.h"
#include "graphics_device/RenderLib/GLES2/tests/RecordDecoder.h"
#include "graphics_device/RenderLib/GLES2/tests/RecordingGL.h"
#include "graphics_device/RenderLib/GLES2/tests/RendererFixture.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceCreators.h"
#include "graphics_device/RenderLib/RendererDevice/ThreadContext.h"

namespace {

using namespace LustrinEngine;
using calv_testing::EngineLogCapture;
using gles_testing::GlRendererFixture;
using gles_testing::GlRendererSinkFixture;

class GlRendererSequences : public GlRendererFixture {
protected:
    // Records a clear of the test's target into the sequence's commands.
    void recordClear(handle_DeviceSequence_t* handle, const Target& target, float red) {
        CommandBufferGLES2& commands = *GL::sequenceOf(handle)->commandBuffer;
        commands.logger_glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        commands.logger_glViewport(0, 0, target.width, target.height);
        commands.logger_glClearColor(red, 0.0f, 1.0f, 1.0f);
        commands.logger_glColorMask(1, 1, 1, 1);
        commands.logger_glDisable(GL_SCISSOR_TEST);
        commands.logger_glClear(GL_COLOR_BUFFER_BIT);
    }
    std::vector<unsigned char> readTarget(const Target& target) {
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        return readPixels(target.width, target.height);
    }
};

TEST_F(GlRendererSequences, NewSequencesAreReadyWithTheirDefaultDynamicState) {
    handle_DeviceSequence_t* handle = device->createSequence();
    ASSERT_NE(handle, nullptr);
    GL::Sequence* sequence = GL::sequenceOf(handle);
    EXPECT_TRUE(sequence->ready);
    EXPECT_EQ(sequence->framebuffer, nullptr);
    const SequenceDynamicState& state = sequence->dynamicState;
    ASSERT_TRUE(state.viewport && state.scissor && state.depthstencil && state.rasterization && state.colorBlend);
    EXPECT_EQ(state.viewport->width, 0.0f);
    EXPECT_EQ(state.viewport->far, 1.0f);
    EXPECT_EQ(state.scissor->width, 1.0f);
    EXPECT_FALSE(state.depthstencil->depthTestEnable);
    EXPECT_TRUE(state.depthstencil->depthWriteEnable);
    EXPECT_EQ(state.depthstencil->depthCompareOp, LTGCompareOp::LESS);
    EXPECT_EQ(state.colorBlend->attachments.size(), 1u);
    device->destroySequence(handle);
}

TEST_F(GlRendererSequences, SubmitReplaysTheRecordingThroughTheStateCacheAndReturnsItsFence) {
    Target target = makeTarget(4, 4);
    handle_DeviceSequence_t* sequence = device->createSequence();
    device->beginSequence(sequence);
    EXPECT_EQ(getCurrentSequence(), sequence);
    recordClear(sequence, target, 1.0f);
    device->endSequence(sequence);
    EXPECT_EQ(getCurrentSequence(), nullptr);
    handle_DeviceFence_t* fence = device->submit(sequence);
    ASSERT_NE(fence, nullptr);
    EXPECT_EQ(GL::sequenceOf(sequence)->commandBuffer->size(), 0u);  // back to its start
    device->wait(fence);
    EXPECT_TRUE(GL::fenceOf(fence)->done());
    const std::vector<unsigned char> pixels = readTarget(target);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[2], 255);

    // Recorded again after the replay: the sequence is ready again.
    device->beginSequence(sequence, false);
    recordClear(sequence, target, 0.0f);
    device->endSequence(sequence);
    EXPECT_EQ(device->submit(sequence), nullptr);  // begun without a fence
    EXPECT_EQ(readTarget(target)[0], 0);
    device->destroySequence(sequence);
    destroyTarget(target);
}

TEST_F(GlRendererSequences, ASecondThreadBeginsOnlyAfterTheFirstRecordingWasSubmittedAndReplayed) {
    Target target = makeTarget(2, 2);
    handle_DeviceSequence_t* sequence = device->createSequence();
    device->beginSequence(sequence);
    recordClear(sequence, target, 1.0f);

    std::atomic<bool> begun{false};
    std::atomic<uint32_t> recordedWhenBegun{~0u};
    std::thread second([&] {
        auto own = platform::GLContext::create(platform::GLApi::ES3);
        platform::GLContext::setCurrent(own.get());
        device->beginSequence(sequence, false);
        recordedWhenBegun = GL::sequenceOf(sequence)->commandBuffer->size();
        begun = true;
        device->endSequence(sequence);
        device->submit(sequence);  // nothing recorded: replays nothing
        platform::GLContext::setCurrent(nullptr);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(begun.load());
    EXPECT_FALSE(GL::sequenceOf(sequence)->ready);
    device->endSequence(sequence);
    device->submit(sequence);
    second.join();
    EXPECT_TRUE(begun.load());
    EXPECT_EQ(recordedWhenBegun.load(), 0u);  // the first recording had been played and reset
    EXPECT_EQ(readTarget(target)[0], 255);
    device->destroySequence(sequence);
    destroyTarget(target);
}

TEST_F(GlRendererSequences, BeginningTwiceOnOneThreadLogsInsteadOfBlocking) {
    handle_DeviceSequence_t* sequence = device->createSequence();
    device->beginSequence(sequence);
    EngineLogCapture log;
    device->beginSequence(sequence);  // would wait for ever for its own submit
    EXPECT_EQ(log.count("begun on this thread and not submitted"), 1);
    device->endSequence(sequence);
    device->submit(sequence);
    device->destroySequence(sequence);
}

TEST_F(GlRendererSequences, DestroyingABegunUnsubmittedSequenceReturns) {
    handle_DeviceSequence_t* sequence = device->createSequence();
    device->beginSequence(sequence, true);
    ASSERT_NE(GL::sequenceOf(sequence)->fence, nullptr);
    // Its fence was never placed; waiting on it would never end.
    device->destroySequence(sequence);
    EXPECT_EQ(getCurrentSequence(), nullptr);
}

TEST_F(GlRendererSequences, WaitWithoutAFenceFinishesAndObtainedFencesFollowEarlierWork) {
    {
        gles_testing::RecordingGL::Scope recording;
        device->wait(nullptr);
        EXPECT_EQ(gles_testing::RecordingGL::named("glFinish(").size(), 1u);
    }
    Target target = makeTarget(2, 2);
    handle_DeviceSequence_t* sequence = device->createSequence();
    device->beginSequence(sequence, false);
    recordClear(sequence, target, 1.0f);
    device->endSequence(sequence);
    device->submit(sequence);
    handle_DeviceFence_t* fence = device->obtainFence();
    ASSERT_NE(fence, nullptr);
    device->wait(fence);
    EXPECT_TRUE(GL::fenceOf(fence)->done());
    device->releaseFence(fence);
    device->destroySequence(sequence);
    destroyTarget(target);
}

TEST_F(GlRendererSequences, ViewportAndScissorGoToTheGivenOrCurrentSequence) {
    handle_DeviceSequence_t* sequence = device->createSequence();
    device->setViewport(1, 2, 30, 40, sequence);
    GL::Sequence* s = GL::sequenceOf(sequence);
    EXPECT_EQ(s->dynamicState.viewport->x, 1.0f);
    EXPECT_EQ(s->dynamicState.viewport->height, 40.0f);
    EXPECT_EQ(s->dynamicState.viewport->far, 1.0f);  // depth range kept

    device->beginSequence(sequence, false);
    device->setScissor(0, 0, 0, 0, nullptr);  // the current sequence
    PipelineRenderState pass;
    pass.dynamic = PipelineRenderState::kDynamicScissor;
    CommandBufferGLES2 draw;
    GL::Framebuffer framebuffer;
    framebuffer.width = framebuffer.height = 8;
    draw.buildDynamicRenderStateCommands(&pass, &s->dynamicState, framebuffer);
    const auto records = gles_testing::decode(draw.data(), draw.size());
    ASSERT_EQ(gles_testing::codesOf(records).back(), static_cast<uint32_t>(CMD_DISABLE));
    EXPECT_EQ(records.back().u(0), static_cast<uint32_t>(GL_SCISSOR_TEST));

    device->setScissor(2, 3, 4, 5, nullptr);
    CommandBufferGLES2 second;
    second.buildDynamicRenderStateCommands(&pass, &s->dynamicState, framebuffer);
    const auto again = gles_testing::decode(second.data(), second.size());
    EXPECT_EQ(again.back().code, static_cast<uint32_t>(CMD_SCISSOR));
    device->endSequence(sequence);
    device->submit(sequence);
    device->destroySequence(sequence);
}

class GlRendererNoFences : public GlRendererFixture {
protected:
    unsigned flags() const override { return kGLFlagNoFences; }
};

TEST_F(GlRendererNoFences, FlagBitFourLeavesSequencesWithoutFencesAndSubmitGivesNull) {
    EXPECT_FALSE(device->fencesEnabled());
    handle_DeviceSequence_t* sequence = device->createSequence();
    device->beginSequence(sequence, true);
    EXPECT_EQ(GL::sequenceOf(sequence)->fence, nullptr);
    device->endSequence(sequence);
    EXPECT_EQ(device->submit(sequence), nullptr);
    device->destroySequence(sequence);
}

// With the process-wide context-sink switch the replay runs on the shared
// main context and the thread's last fence is what obtainFence hands out.
class GlRendererContextSink : public GlRendererSinkFixture {};

TEST_F(GlRendererContextSink, SubmitReplaysOnTheSharedMainContextAndTheLastFenceIsObtained) {
    ASSERT_TRUE(device->isContextSink());
    GL::Device& shared = GL::Device::getInstance();
    EXPECT_EQ(device->getStubContext(), shared.getStubContext());
    handle_DeviceSequence_t* sequence = device->createSequence();
    platform::GLContext* replayedOn = nullptr;
    struct Probe : InlineCommand {
        platform::GLContext** seen = nullptr;
        void execute() override { *seen = platform::GLContext::current(); }
    };
    device->bind(false);
    EXPECT_EQ(platform::GLContext::current(), shared.pooledContext(0));
    device->beginSequence(sequence, true);
    // An inline command reports the context the replay runs on.
    Probe probe;
    probe.seen = &replayedOn;
    CommandBufferGLES2& commands = *GL::sequenceOf(sequence)->commandBuffer;
    commands.alloc(4 + 4 + static_cast<int>(sizeof(Probe)));
    const uint32_t code = CMD_INLINE, size = sizeof(Probe);
    const uint32_t at = commands.size();
    std::vector<uint8_t> bytes(8 + sizeof(Probe));
    std::memcpy(bytes.data(), &code, 4);
    std::memcpy(bytes.data() + 4, &size, 4);
    std::memcpy(bytes.data() + 8, static_cast<const void*>(&probe), sizeof(Probe));
    std::memcpy(const_cast<uint8_t*>(commands.data()) + at, bytes.data(), bytes.size());
    commands.setCursorOffset(at + static_cast<uint32_t>(bytes.size()));
    device->endSequence(sequence);
    handle_DeviceFence_t* submitted = device->submit(sequence);
    ASSERT_NE(submitted, nullptr);
    EXPECT_EQ(replayedOn, shared.mainContext());
    EXPECT_EQ(platform::GLContext::current(), shared.pooledContext(0));  // the caller's context is back

    handle_DeviceFence_t* obtained = device->obtainFence();
    EXPECT_EQ(obtained, submitted);
    device->wait(obtained);
    device->releaseFence(obtained);
    device->destroySequence(sequence);
    device->unbind(false);
    EXPECT_EQ(platform::GLContext::current(), m_context.get());
}

}  // namespace
