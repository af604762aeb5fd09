#pragma once
// Render pieces shared by the first- and second-generation sticker filters:
// the blend program of a mode, a part's render state and a quad's mesh.

#include <string>
#include <vector>

#include "effect/Features/Base/2DBase/StickerUtil/DetectPointAlgorithmUtil.h"
#include "render_core/core/SharePtr.h"

namespace VRC {
class Program;
class RenderEngine;
class RenderState;
class Texture;
class VertexBuffer;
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

// The quad meshes of one sticker filter, kept across frames: each quad drawn
// since rewind() gets a mesh of its own (queued commands point at theirs until
// the engine renders), made the first time and afterwards refilled in place,
// so a steady frame makes no meshes or GL buffers.
class StickerQuadMeshes {
public:
    StickerQuadMeshes();
    ~StickerQuadMeshes();
    StickerQuadMeshes(const StickerQuadMeshes&) = delete;
    StickerQuadMeshes& operator=(const StickerQuadMeshes&) = delete;

    // Called once the previous frame's commands are rendered.
    void rewind() { m_used = 0; }
    // The next mesh of this frame, holding `quad`; null without a mesh manager.
    VRC::VertexIndexSource* next(VRC::RenderEngine* engine, const StickerQuad& quad);

private:
    struct Slot {
        VRC::SharePtr<VRC::VertexIndexSource> mesh;
        VRC::VertexBuffer* positions = nullptr;  // owned by `mesh`
    };
    std::vector<Slot> m_slots;
    size_t m_used = 0;
};

}  // namespace VQE
