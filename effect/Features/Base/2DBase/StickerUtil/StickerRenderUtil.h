#pragma once
// Render pieces shared by the first- and second-generation sticker filters:
// the blend program of a mode, a part's render state and a quad's mesh.

#include <string>

#include "effect/Features/Base/2DBase/StickerUtil/DetectPointAlgorithmUtil.h"
#include "render_core/core/SharePtr.h"

namespace VRC {
class Program;
class RenderEngine;
class RenderState;
class Texture;
class VertexIndexSource;
}  // namespace VRC

namespace VQE {

class StickerRenderUtil {
public:
    // The program "<prefix><mode>" of the engine, compiled from the blend
    // shaders of the mode when the engine has none of that name.
    static VRC::SharePtr<VRC::Program> blendProgram(VRC::RenderEngine* engine, const std::string& prefix, int mode);
    // A part's state: "alphaFactor" (negative taken as 0), the part image
    // "inputImageTexture2", with `withBackground` the background
    // "inputImageTexture1" and "bgResolution", and premultiplied "over"
    // blending when `blend` is set.
    static VRC::SharePtr<VRC::RenderState> partState(const VRC::SharePtr<VRC::Program>& program, float alphaFactor,
                                                     bool withBackground, VRC::Texture* background, bool blend);
    // Binds this frame's part image and, with a background, the background and its size.
    static void bindPart(VRC::RenderState& state, VRC::Texture* image, VRC::Texture* background, float width,
                         float height);
    // A triangle strip over the quad with texture coordinates (0,0), (1,0), (0,1), (1,1).
    static VRC::SharePtr<VRC::VertexIndexSource> quadMesh(VRC::RenderEngine* engine, const StickerQuad& quad);
};

}  // namespace VQE
