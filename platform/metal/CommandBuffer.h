#pragma once
// Command queues and command buffers.
//
// Design rules:
//  - A command buffer records closures (through its encoders) and, once
//    committed, runs them on its device's worker in commit order.
//  - Scheduled handlers run on the worker when its turn starts; then every
//    shared buffer it uses is copied to GL, the commands run, a GL fence is
//    inserted and waited for, and the completed handlers run on the worker.
//  - A buffer is committed once; committing again, or encoding after commit,
//    is refused with a log line.  The worker holds a reference until the
//    completed handlers have run.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/metal/Object.h"

namespace platform::mtl {

class Buffer;
class CommandBuffer;
class Device;
class Drawable;
class RenderCommandEncoder;
class BlitCommandEncoder;
class ComputeCommandEncoder;
struct RenderPassDescriptor;

enum class CommandBufferStatus { NotEnqueued = 0, Enqueued = 1, Committed = 2, Scheduled = 3, Completed = 4, Error = 5 };

class CommandQueue : public Object {
public:
    explicit CommandQueue(Device* device);
    // A new command buffer, autoreleased as the platform hands it out.
    CommandBuffer* commandBuffer();
    Device* device() const { return m_device; }

protected:
    ~CommandQueue() override;

private:
    Device* m_device;
};

class CommandBuffer : public Object {
public:
    using Handler = std::function<void(CommandBuffer*)>;

    explicit CommandBuffer(Device* device);

    void addScheduledHandler(Handler handler);
    void addCompletedHandler(Handler handler);
    void commit();
    void waitUntilScheduled();
    void waitUntilCompleted();
    CommandBufferStatus status() const;
    Device* device() const { return m_device; }

    // Encoders, autoreleased; null after commit or while another encoder is open.
    RenderCommandEncoder* renderCommandEncoder(const RenderPassDescriptor& descriptor);
    BlitCommandEncoder* blitCommandEncoder();
    ComputeCommandEncoder* computeCommandEncoder();
    // The drawable's texture is shown on its layer once the commands before it ran.
    void presentDrawable(Drawable* drawable);

    // For encoders: append a command run on the worker, and note a shared
    // buffer to copy to GL before the commands run (retained until completion).
    bool record(std::function<void()> command);
    void useBuffer(Buffer* buffer);
    // A buffer the GPU may write: its contents follow the GPU at completion.
    void writesBuffer(Buffer* buffer);
    void encoderEnded() { m_encoderOpen = false; }

protected:
    ~CommandBuffer() override;

private:
    void execute();

    Device* m_device;
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    CommandBufferStatus m_status = CommandBufferStatus::NotEnqueued;
    std::vector<Handler> m_scheduled;
    std::vector<Handler> m_completed;
    std::vector<std::function<void()>> m_commands;
    std::vector<Buffer*> m_buffers;
    std::vector<Buffer*> m_writtenBuffers;  // a subset of m_buffers
    bool m_encoderOpen = false;
    bool m_handlersDone = false;
};

}  // namespace platform::mtl
