#pragma once
// One direction of a separable blur over a packed-depth shadow map.  Each
// process() draws a full-screen quad into the blur's own output texture and
// returns it, so a chain alternates two blurs and never feeds one its own
// output.  Everything is created by the first process().  GL thread only.

#include "render_core/core/Referenced.h"
#include "render_core/core/SharePtr.h"

namespace VRC {
class Program;
class RenderPipelineSingleAtt;
class RenderObject;
class RenderState;
class Texture;
class TextureState;
}  // namespace VRC

namespace QuorEngine {

struct RenderContext;

// The program's registered name: its own, since other blurs use other shaders.
extern const char* const kShadowBlurProgramName;

class ShadowBlur : public VRC::Referenced {
public:
    ShadowBlur(bool horizontal, float radius);
    ~ShadowBlur() override;

    void setHorizontal(bool horizontal);
    void setRadius(float radius);
    void setEsm(float esm);
    bool isHorizontal() const { return m_horizontal; }
    float getRadius() const { return m_radius; }
    float getEsm() const { return m_esm; }

    // Queues one blur pass of `input` at width x height; the output texture,
    // or null when the GL objects cannot be made.
    VRC::Texture* process(const RenderContext& context, VRC::Texture* input, unsigned width,
                          unsigned height);

    VRC::RenderState* getRenderState() const { return m_renderState.get(); }
    VRC::Texture* getOutputTexture() const { return m_output.get(); }
    VRC::RenderPipelineSingleAtt* getPipeline() const { return m_pipeline.get(); }

private:
    VRC::SharePtr<VRC::Program> m_program;
    bool m_horizontal;
    float m_radius;
    float m_esm = 100.0f;
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> m_pipeline;
    VRC::SharePtr<VRC::Texture> m_output;
    VRC::SharePtr<VRC::RenderState> m_renderState;
    VRC::SharePtr<VRC::RenderObject> m_quad;
    VRC::SharePtr<VRC::TextureState> m_input;
};

}  // namespace QuorEngine
