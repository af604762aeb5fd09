#pragma once
// A filter that builds self-contained render commands (own target texture,
// pipeline, program and samplers) for multi-pass drawing.  No input check and
// no blend pass: without a main input the frame is skipped.

#include <string>

#include "effect/effect_framework/protocol/VQEFilter.h"

namespace VRC {
class RenderCommand;
class RenderEngine;
class Viewport;
}  // namespace VRC

namespace VQE {

class VQEImageProcessFilterV2 : public VQEFilter {
public:
    VQEImageProcessFilterV2();

    // Sets up the passes; called every frame, so it must be harmless to repeat.
    virtual void initialize() = 0;

    void processNewFrame(VRC::CBundle& bundle, int32_t index) override;

    // A 2D RGBA texture without data, owned by the texture manager's caller
    // (count 0); null without an engine.
    VRC::Texture* createEmptyTexture(int32_t width, int32_t height, const std::string& name);
    // A command drawing `source` with the two shaders into `target` (made as
    // name + "_texture" of the viewport's size when empty).  Caller owns it.
    VRC::RenderCommand* createRenderCmd(const VRC::Viewport& viewport, const std::string& name,
                                        VRC::SharePtr<VRC::Texture>& target, VRC::VertexIndexSource* source,
                                        const std::string& vertexShader, const std::string& fragmentShader);
    // As createRenderCmd, but the target keeps what is in it and the pass is
    // blended over it (premultiplied: one, one minus source alpha).
    VRC::RenderCommand* createRenderCmdWithBlend(const VRC::Viewport& viewport, const std::string& name,
                                                 VRC::SharePtr<VRC::Texture>& target, VRC::VertexIndexSource* source,
                                                 const std::string& vertexShader, const std::string& fragmentShader);
    // The command builder for passes that belong to no filter: as
    // createRenderCmd (or, with `blend`, createRenderCmdWithBlend) on `engine`.
    static VRC::RenderCommand* makePassCommand(VRC::RenderEngine* engine, const VRC::Viewport& viewport,
                                               const std::string& name, VRC::SharePtr<VRC::Texture>& target,
                                               VRC::VertexIndexSource* source, const std::string& vertexShader,
                                               const std::string& fragmentShader, bool blend);
    static void addSampler(VRC::RenderCommand* command, const std::string& name, VRC::Texture* texture);
    // Sets the command's float uniform `name`, adding it the first time.
    static void addUniform(VRC::RenderCommand* command, const std::string& name, float value);
};

}  // namespace VQE
