#include "platform/metal/CommandBuffer.h"

#include <GLES3/gl32.h>

#include <cstdio>

#include "platform/metal/Buffer.h"
#include "platform/metal/Device.h"

namespace platform::mtl {

CommandQueue::CommandQueue(Device* device) : m_device(device) { m_device->retain(); }

CommandQueue::~CommandQueue() { m_device->release(); }

CommandBuffer* CommandQueue::commandBuffer() { return autoreleased(new CommandBuffer(m_device)); }

CommandBuffer::CommandBuffer(Device* device) : m_device(device) { m_device->retain(); }

CommandBuffer::~CommandBuffer() {
    // The worker wakes waiters under the lock after it gave up its reference,
    // so a holder that never waited can drop the last one meanwhile: let the
    // worker finish with the mutex and the condition before they die.
    { std::lock_guard<std::mutex> quiesce(m_mutex); }
    for (Buffer* buffer : m_buffers) buffer->release();
    m_device->release();
}

void CommandBuffer::addScheduledHandler(Handler handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_status >= CommandBufferStatus::Committed) {
        std::fprintf(stderr, "[mtl] addScheduledHandler after commit refused\n");
        return;
    }
    m_scheduled.push_back(std::move(handler));
}

void CommandBuffer::addCompletedHandler(Handler handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_status >= CommandBufferStatus::Committed) {
        std::fprintf(stderr, "[mtl] addCompletedHandler after commit refused\n");
        return;
    }
    m_completed.push_back(std::move(handler));
}

bool CommandBuffer::record(std::function<void()> command) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_status >= CommandBufferStatus::Committed) {
        std::fprintf(stderr, "[mtl] encoding into a committed command buffer refused\n");
        return false;
    }
    m_commands.push_back(std::move(command));
    return true;
}

void CommandBuffer::writesBuffer(Buffer* buffer) {
    if (!buffer) return;
    useBuffer(buffer);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Buffer* b : m_writtenBuffers)
        if (b == buffer) return;
    m_writtenBuffers.push_back(buffer);
}

void CommandBuffer::useBuffer(Buffer* buffer) {
    if (!buffer) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Buffer* b : m_buffers)
        if (b == buffer) return;
    buffer->retain();
    m_buffers.push_back(buffer);
}

void CommandBuffer::commit() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_status >= CommandBufferStatus::Committed) {
            std::fprintf(stderr, "[mtl] command buffer committed twice: refused\n");
            return;
        }
        if (m_encoderOpen) std::fprintf(stderr, "[mtl] commit with an encoder still open\n");
        m_status = CommandBufferStatus::Committed;
    }
    retain();  // held by the worker until the completed handlers ran
    m_device->post([this] { execute(); });
}

void CommandBuffer::execute() {
    std::vector<Handler> scheduled;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status = CommandBufferStatus::Scheduled;
        scheduled.swap(m_scheduled);
    }
    m_cond.notify_all();
    for (Handler& handler : scheduled) handler(this);

    // Shared memory reaches GL before any command reads it.
    for (Buffer* buffer : m_buffers) buffer->uploadToGl();
    for (auto& command : m_commands) command();
    m_commands.clear();
    if (!m_writtenBuffers.empty()) {
        glMemoryBarrier(GL_ALL_BARRIER_BITS);
        for (Buffer* buffer : m_writtenBuffers) buffer->downloadFromGl();
    }

    GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    bool failed = !sync;
    if (sync) {
        GLenum result;
        do {
            result = glClientWaitSync(sync, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
        } while (result == GL_TIMEOUT_EXPIRED);
        failed = result == GL_WAIT_FAILED;
        glDeleteSync(sync);
    }
    if (failed) std::fprintf(stderr, "[mtl] GL fence of a command buffer failed\n");

    std::vector<Handler> completed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status = failed ? CommandBufferStatus::Error : CommandBufferStatus::Completed;
        completed.swap(m_completed);
    }
    for (Handler& handler : completed) handler(this);
    // Waiters wake after the handlers, so work they did is visible to them,
    // and after the worker gave up its reference: a waiter holds one of its
    // own, so the buffer outlives this, and once waitUntilCompleted returns
    // the last release (with the device's, which the buffer holds) is the
    // caller's. Dropped on the worker, the device's last reference would end
    // its thread behind the caller's back, racing the driver at process exit.
    std::unique_lock<std::mutex> lock(m_mutex);
    m_handlersDone = true;
    if (dropReference()) {
        lock.unlock();
        delete this;
        return;
    }
    m_cond.notify_all();
}

void CommandBuffer::waitUntilScheduled() {
    if (m_device->onWorker()) return;  // cannot wait for the thread we are on
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_status < CommandBufferStatus::Committed) {
        std::fprintf(stderr, "[mtl] waitUntilScheduled on an uncommitted command buffer\n");
        return;
    }
    m_cond.wait(lock, [this] { return m_status >= CommandBufferStatus::Scheduled; });
}

void CommandBuffer::waitUntilCompleted() {
    if (m_device->onWorker()) return;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_status < CommandBufferStatus::Committed) {
        std::fprintf(stderr, "[mtl] waitUntilCompleted on an uncommitted command buffer\n");
        return;
    }
    m_cond.wait(lock, [this] { return m_handlersDone; });
}

CommandBufferStatus CommandBuffer::status() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

}  // namespace platform::mtl
