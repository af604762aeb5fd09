#pragma once
// FIFO of commands executed by the device in push order.  The engine has four
// (background, opaque, transparent, overlay) and runs them in that order.
#include <deque>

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
    size_t size() const { return m_commands.size(); }
    RenderType getRenderType() const { return m_renderType; }

protected:
    std::deque<SharePtr<Command>> m_commands;
    RenderDevice* m_device;
    RenderType m_renderType;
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
