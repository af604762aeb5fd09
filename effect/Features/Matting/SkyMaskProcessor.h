#pragma once
// Refines a sky mask against the camera frame with a guided filter on the
// GPU: two passes of seven-tap box means (horizontal, then vertical) at the
// processor's viewport, the local linear model a·I + b of the mask in the
// frame's grey, and a logistic sharpening.  The output holds the refined
// mask in all four channels.  Frame thread only, with the engine's context
// current; the engine is not owned.

#include <string>

#include "render_core/core/SharePtr.h"
#include "render_core/core/Viewport.h"

namespace VRC {
class RenderCommand;
class RenderEngine;
class Texture;
class VertexIndexSource;
}  // namespace VRC

namespace VQE {

class SkyMaskProcessor {
public:
    SkyMaskProcessor();
    ~SkyMaskProcessor();
    SkyMaskProcessor(const SkyMaskProcessor&) = delete;
    SkyMaskProcessor& operator=(const SkyMaskProcessor&) = delete;

    void attach(VRC::RenderEngine* engine) { m_engine = engine; }
    void setViewport(const VRC::Viewport& viewport) { m_viewport = viewport; }

    // The refined mask of `mask` (alpha, maskWidth × maskHeight) guided by
    // `camera`; null without an engine or when the passes cannot be built.
    VRC::Texture* handle2(VRC::Texture* mask, VRC::Texture* camera, int maskWidth, int maskHeight);

    VRC::RenderCommand* createRenderCmd(const VRC::Viewport& viewport, const std::string& name,
                                        VRC::SharePtr<VRC::Texture>& target, VRC::VertexIndexSource* source,
                                        const std::string& vertexShader, const std::string& fragmentShader);
    static void addSampler(VRC::RenderCommand* command, const std::string& name, VRC::Texture* texture);

    static const char* horizontalShader();
    static const char* verticalShader();

private:
    void setOffsets(int maskWidth, int maskHeight);

    VRC::RenderEngine* m_engine = nullptr;
    bool m_built = false;
    VRC::Viewport m_viewport;
    VRC::SharePtr<VRC::Texture> m_blurTexture1;
    VRC::SharePtr<VRC::Texture> m_blurTexture3;
    VRC::SharePtr<VRC::VertexIndexSource> m_quad;
    VRC::SharePtr<VRC::RenderCommand> m_pass0;
    VRC::SharePtr<VRC::RenderCommand> m_pass1;
};

}  // namespace VQE
