#include "render_core/core/CommandQueue.h"

#include "render_core/core/RenderDevice.h"

namespace VRC {

SharePtr<RenderCommand> CommandQueue::takeRenderCommand() {
    if (m_pool.empty()) return SharePtr<RenderCommand>(new RenderCommand());
    SharePtr<RenderCommand> command = std::move(m_pool.back());
    m_pool.pop_back();
    return command;
}

void CommandQueue::recycle(SharePtr<Command>& command) {
    // Only a copy that no one else holds can be reused; the others simply go
    // when their last holder lets them go.
    if (command && command->getType() == CMD_RENDER && command->getRefCount() == 1 && m_pool.size() < kMaxPooled) {
        auto* render = static_cast<RenderCommand*>(command.get());
        render->releaseReferences();
        m_pool.emplace_back(render);
    }
    command.reset();
}

bool CommandQueue::pushCommand(Command* command) {
    if (!command) return false;
    if (command->getType() == CMD_BLIT) {
        m_commands.emplace_back(static_cast<BlitCommand*>(command)->clone());
        return true;
    }
    if (command->getType() != CMD_RENDER) return false;
    auto* source = static_cast<RenderCommand*>(command);
    SharePtr<RenderCommand> copy = takeRenderCommand();
    copy->m_renderState = source->m_renderState;
    copy->m_renderObject = source->m_renderObject;
    copy->m_vertexIndexSource = source->m_vertexIndexSource;
    copy->m_pipeline = source->m_pipeline;
    if (!copy->checkValid()) {
        SharePtr<Command> refused(copy.get());
        copy.reset();
        recycle(refused);
        return false;
    }
    m_commands.emplace_back(std::move(copy));
    return true;
}

void CommandQueue::render() {
    // Indexed rather than iterated: executing a command may push more, which
    // run in this same pass.
    while (m_next < m_commands.size()) {
        SharePtr<Command> command = std::move(m_commands[m_next]);
        ++m_next;
        if (command->getType() == CMD_BLIT) {
            m_device->excuteBlitCommand(static_cast<BlitCommand*>(command.get()));
        } else if (command->getType() == CMD_RENDER) {
            m_device->excuteRenderCommand(static_cast<RenderCommand*>(command.get()));
        }
        recycle(command);
        if (m_device->m_flushEachCommand) m_device->flush();
    }
    m_commands.clear();
    m_next = 0;
}

}  // namespace VRC
