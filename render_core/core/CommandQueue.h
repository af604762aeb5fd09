#pragma once
// FIFO of commands executed by the device in push order.  The engine has four
// (background, opaque, transparent, overlay) and runs them in that order.
//
// A pushed render command is stored as the queue's own copy.  Copies are
// pooled: once executed, a copy that nobody else holds drops every reference
// it took (state, geometry, pipeline, uniform snapshots) and waits in the
// pool for the next push, so a steady frame loop allocates no commands.
#include <vector>

#include "render_core/core/Command.h"

namespace VRC {

class RenderDevice;

struct RenderQueueTypes {
    enum RenderType : int32_t {
        RT_BACKGROUND = 1,
        RT_OPAQUE = 2,
        RT_TRANSPARENT = 3,
        RT_OVERLAY = 4,
    };
};

class CommandQueue : public RenderQueueTypes {
public:
    CommandQueue(RenderDevice* device, RenderType type) : m_device(device), m_renderType(type) {}
    virtual ~CommandQueue() = default;
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    virtual void render();
    // Stores a copy (render) or clone (blit); false when nothing was stored.
    bool pushCommand(Command* command);
    // Commands pushed and not yet executed.
    size_t size() const { return m_commands.size() - m_next; }
    RenderType getRenderType() const { return m_renderType; }
    // Executed render-command copies kept for reuse; each holds no references.
    size_t pooledCount() const { return m_pool.size(); }

    // Copies kept at most; a burst beyond it frees the rest.
    static constexpr size_t kMaxPooled = 256;

protected:
    // Pending commands are m_commands[m_next ..]; the list is emptied (its
    // capacity kept) when render() has executed them all.
    std::vector<SharePtr<Command>> m_commands;
    size_t m_next = 0;
    std::vector<SharePtr<RenderCommand>> m_pool;
    RenderDevice* m_device;
    RenderType m_renderType;

private:
    SharePtr<RenderCommand> takeRenderCommand();
    void recycle(SharePtr<Command>& command);
};

class RenderCommandQueue : public CommandQueue {
public:
    using CommandQueue::CommandQueue;
};
class CommandQueueBackground : public RenderCommandQueue {
public:
    explicit CommandQueueBackground(RenderDevice* d) : RenderCommandQueue(d, RT_BACKGROUND) {}
};
class CommandQueueOpaque : public RenderCommandQueue {
public:
    explicit CommandQueueOpaque(RenderDevice* d) : RenderCommandQueue(d, RT_OPAQUE) {}
};
class CommandQueueTransparent : public RenderCommandQueue {
public:
    explicit CommandQueueTransparent(RenderDevice* d) : RenderCommandQueue(d, RT_TRANSPARENT) {}
};
class CommandQueueOverlay : public RenderCommandQueue {
public:
    explicit CommandQueueOverlay(RenderDevice* d) : RenderCommandQueue(d, RT_OVERLAY) {}
};

}  // namespace VRC
