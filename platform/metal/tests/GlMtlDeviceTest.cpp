#include <GLES3/gl32.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/metal/Buffer.h"
#include "platform/metal/CommandBuffer.h"
#include "platform/metal/Texture.h"
#include "platform/metal/tests/MtlTestSupport.h"

namespace platform::mtl {
namespace {

using GlMtlDevice = testing::GlMtlTest;

TEST_F(GlMtlDevice, UsesTheUpperLeftOriginThroughClipControl) { EXPECT_TRUE(m_device->clipControl()); }

TEST_F(GlMtlDevice, CommandBuffersRunInCommitOrderWithHandlersOnTheWorker) {
    AutoreleasePool pool;
    CommandQueue* queue = m_device->newCommandQueue();
    std::mutex mutex;
    std::vector<std::string> events;
    std::atomic<int> offWorker{0};
    auto note = [&](std::string what) {
        if (!m_device->onWorker()) ++offWorker;
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(std::move(what));
    };
    CommandBuffer* a = queue->commandBuffer();
    CommandBuffer* b = queue->commandBuffer();
    for (auto [cb, name] : {std::pair{a, std::string("a")}, std::pair{b, std::string("b")}}) {
        cb->addScheduledHandler([=, &note](CommandBuffer* self) {
            EXPECT_EQ(self->status(), CommandBufferStatus::Scheduled);
            note(name + " scheduled");
        });
        cb->record([=, &note] { note(name + " runs"); });
        cb->addCompletedHandler([=, &note](CommandBuffer* self) {
            EXPECT_EQ(self->status(), CommandBufferStatus::Completed);
            note(name + " completed");
        });
    }
    // Committed b first: it runs first whatever the creation order.
    b->commit();
    a->commit();
    a->waitUntilCompleted();
    EXPECT_EQ(events, (std::vector<std::string>{"b scheduled", "b runs", "b completed", "a scheduled", "a runs",
                                                "a completed"}));
    EXPECT_EQ(offWorker.load(), 0);
    queue->release();
}

TEST_F(GlMtlDevice, CommitTwiceAndEncodingAfterCommitAreRefused) {
    AutoreleasePool pool;
    CommandQueue* queue = m_device->newCommandQueue();
    CommandBuffer* cb = queue->commandBuffer();
    int runs = 0;
    cb->record([&] { ++runs; });
    cb->commit();
    cb->commit();
    EXPECT_FALSE(cb->record([&] { ++runs; }));
    cb->waitUntilCompleted();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(cb->status(), CommandBufferStatus::Completed);
    queue->release();
}

TEST_F(GlMtlDevice, ACommandBufferReleasedRightAfterCommitStillRunsAndCompletes) {
    CommandQueue* queue = m_device->newCommandQueue();
    std::atomic<bool> completed{false};
    {
        AutoreleasePool pool;
        CommandBuffer* cb = queue->commandBuffer();
        cb->addCompletedHandler([&](CommandBuffer*) { completed = true; });
        cb->commit();
    }
    // A later buffer completing proves the earlier one has (commit order).
    AutoreleasePool pool;
    CommandBuffer* later = queue->commandBuffer();
    later->commit();
    later->waitUntilCompleted();
    EXPECT_TRUE(completed.load());
    queue->release();
}

TEST_F(GlMtlDevice, SharedBufferContentsReachGlBeforeTheCommandsRun) {
    AutoreleasePool pool;
    CommandQueue* queue = m_device->newCommandQueue();
    Buffer* buffer = m_device->newBuffer(16);
    ASSERT_NE(buffer, nullptr);
    std::vector<uint8_t> seen;
    for (uint8_t value : {uint8_t(7), uint8_t(42)}) {
        std::memset(buffer->contents(), value, 16);
        CommandBuffer* cb = queue->commandBuffer();
        cb->useBuffer(buffer);
        cb->record([&] {
            glBindBuffer(GL_COPY_READ_BUFFER, buffer->glName());
            auto* p = static_cast<const uint8_t*>(glMapBufferRange(GL_COPY_READ_BUFFER, 0, 16, GL_MAP_READ_BIT));
            seen.assign(p, p + 16);
            glUnmapBuffer(GL_COPY_READ_BUFFER);
            glBindBuffer(GL_COPY_READ_BUFFER, 0);
        });
        cb->commit();
        cb->waitUntilCompleted();
        EXPECT_EQ(seen, std::vector<uint8_t>(16, value));
    }
    buffer->release();
    queue->release();
}

TEST_F(GlMtlDevice, BuffersOfNoLengthAreRefused) {
    EXPECT_EQ(m_device->newBuffer(0), nullptr);
    uint8_t bytes[3] = {1, 2, 3};
    Buffer* b = m_device->newBuffer(bytes, 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(b->contents())[2], 3);
    b->release();
}

TEST_F(GlMtlDevice, AllocatedSizeCountsLiveBuffersAndTextures) {
    EXPECT_EQ(m_device->currentAllocatedSize(), 0);
    Buffer* b = m_device->newBuffer(100);
    Texture* t = m_device->newTexture(TextureDescriptor::texture2D(PixelFormatRGBA8Unorm, 4, 4, true));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(m_device->currentAllocatedSize(), 100 + (16 + 4 + 1) * 4);
    b->release();
    t->release();
    EXPECT_EQ(m_device->currentAllocatedSize(), 0);
}

TEST_F(GlMtlDevice, TheDefaultDeviceIsNeverFreedAndCanBeSwitchedOff) {
    Device* d = Device::systemDefault();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->retainCount(), Object::kNeverFreedCount);
    EXPECT_EQ(Device::systemDefault(), d);
    Device::setDefaultDeviceUnavailable(true);
    EXPECT_EQ(Device::systemDefault(), nullptr);
    Device::setDefaultDeviceUnavailable(false);
    EXPECT_EQ(Device::systemDefault(), d);
}

TEST_F(GlMtlDevice, ADeviceReleasedFromItsOwnWorkerStopsCleanly) {
    Device* other = Device::create();
    ASSERT_NE(other, nullptr);
    std::atomic<bool> ran{false};
    other->post([&, other] {
        ran = true;
        other->release();
    });
    // The worker finishes alone; wait for the task, then nothing must crash.
    while (!ran.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SUCCEED();
}

// The last reference of a device can go on its own worker (a command buffer
// completing after the app released everything): the worker cannot join
// itself, so it is kept to be joined rather than left running into exit.
TEST_F(GlMtlDevice, ADeviceReleasedOnItsOwnWorkerLeavesAThreadToJoin) {
    Device::joinReleasedWorkers();
    Device* device = Device::create();
    ASSERT_NE(device, nullptr);
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    {
        AutoreleasePool pool;
        CommandQueue* queue = device->newCommandQueue();
        CommandBuffer* cb = queue->commandBuffer();
        cb->record([opened] { opened.wait(); });
        cb->commit();
        queue->release();
        device->release();  // the committed command buffer now holds the last reference
    }
    gate.set_value();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Device::releasedWorkerCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(Device::releasedWorkerCount(), 1u);
    Device::joinReleasedWorkers();
    EXPECT_EQ(Device::releasedWorkerCount(), 0u);
}

}  // namespace
}  // namespace platform::mtl
