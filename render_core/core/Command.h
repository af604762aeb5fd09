#pragma once
// Draw and blit commands that features push into the engine's queues.  The
// queue stores its own copy; a render command snapshots the render state's
// dynamic uniforms when it is queued so each draw keeps the values current at
// its push.  Reference counted; GL thread only.
#include <map>
#include <string>

#include "render_core/core/Color.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/VertexIndexSource.h"

namespace VRC {

enum CommandType : int32_t { CMD_NONE = 0, CMD_RENDER = 1, CMD_BLIT = 3 };
enum BlitType : int32_t { BLIT_NONE = 0, BLIT_BUFFER_CLEAR = 1 };

class Command : public Referenced {
public:
    CommandType getType() const { return m_type; }
    CommandType m_type = CMD_NONE;
};

class RenderCommand : public Command {
public:
    RenderCommand() { m_type = CMD_RENDER; }
    RenderCommand(RenderState* state, RenderObject* object, RenderPipeline* pipeline);
    RenderCommand(RenderState* state, VertexIndexSource* source, RenderPipeline* pipeline);

    // False (logged) without a program or without geometry; caches the dynamic uniforms.
    bool checkValid();
    void cacheDynamicUniform();
    // Drops every reference the command holds (state, geometry, pipeline and
    // the uniform snapshots), so that a pooled command keeps nothing alive.
    void releaseReferences();

    SharePtr<RenderState> m_renderState;
    SharePtr<RenderObject> m_renderObject;
    SharePtr<VertexIndexSource> m_vertexIndexSource;
    SharePtr<RenderPipeline> m_pipeline;
    std::map<std::string, SharePtr<Uniform>> m_dynamicUniforms;
};

class BlitCommand : public Command {
public:
    BlitCommand() { m_type = CMD_BLIT; }
    virtual BlitCommand* clone() = 0;
    BlitType m_blitType = BLIT_NONE;
};

class BufferClearCommand : public BlitCommand {
public:
    // mask: bit 0 colour, bit 1 depth, bit 2 stencil.
    BufferClearCommand(unsigned mask, RenderPipeline* pipeline);
    BlitCommand* clone() override;
    // Sets the clear colour of a single-attachment pipeline's colour target.
    bool setClearColor(const Color& color);

    unsigned m_clearMask;
    SharePtr<RenderPipeline> m_pipeline;
};

}  // namespace VRC
