#pragma once
// A per-object drawer.  Render systems queue (renderer, pass) pairs in the
// forward render system, which calls render() in its own render phase.

namespace QuorEngine {

struct RenderContext;
class Pass;

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual Renderer* clone() = 0;
    // Draws the object with the pass (pushes commands to the context's engine).
    virtual void render(const RenderContext& context, Pass* pass) = 0;
};

}  // namespace QuorEngine
