#include "render_core/core/CommandQueue.h"

#include "render_core/core/RenderDevice.h"

namespace VRC {

bool CommandQueue::pushCommand(Command* command) {
    if (!command) return false;
    if (command->getType() == CMD_BLIT) {
        m_commands.emplace_back(static_cast<BlitCommand*>(command)->clone());
        return true;
    }
    if (command->getType() != CMD_RENDER) return false;
    auto* source = static_cast<RenderCommand*>(command);
    SharePtr<RenderCommand> copy(new RenderCommand());
    copy->m_renderState = source->m_renderState;
    copy->m_renderObject = source->m_renderObject;
    copy->m_vertexIndexSource = source->m_vertexIndexSource;
    copy->m_pipeline = source->m_pipeline;
    if (!copy->checkValid()) return false;
    m_commands.emplace_back(copy);
    return true;
}

void CommandQueue::render() {
    while (!m_commands.empty()) {
        SharePtr<Command> command = m_commands.front();
        if (command->getType() == CMD_BLIT) {
            m_device->excuteBlitCommand(static_cast<BlitCommand*>(command.get()));
        } else if (command->getType() == CMD_RENDER) {
            m_device->excuteRenderCommand(static_cast<RenderCommand*>(command.get()));
        }
        m_commands.pop_front();
        if (m_device->m_flushEachCommand) m_device->flush();
    }
}

}  // namespace VRC
