#pragma once
// The two work textures through which a face filter chains its faces: each
// face draws into the front texture and the pair swaps, so the next face
// reads what this one drew (from the back texture).  The textures are the
// filter's own, or lent by the shared pool for a frame when the chain reuses
// render textures.  Owned by one filter; frame thread only.

#include "render_core/core/SharePtr.h"

namespace VRC {
class RenderEngine;
class RenderObject;
class RenderPipelineSingleAtt;
class RenderState;
class RenderTarget;
class Texture;
}  // namespace VRC

namespace VQE {

class FaceWarpPingPong {
public:
    // The names the textures and their targets are made under; `owner`
    // begins the log lines.
    FaceWarpPingPong(const char* const (&textureNames)[2], const char* const (&targetNames)[2], const char* owner);
    ~FaceWarpPingPong();

    // Two w x h textures with their targets and a pipeline drawing into the
    // front one; false (and whatever was made kept) when one cannot be made.
    bool create(VRC::RenderEngine* engine, int width, int height);
    // Takes the targets off the engine and drops everything.
    void release(VRC::RenderEngine* engine);

    // Swaps in two w x h textures from the shared pool, distinct from each
    // other and from `output`; false (logged when the pool fails) when the
    // own textures stay.
    bool takeFromPool(VRC::RenderEngine* engine, VRC::Texture* output, int width, int height);

    // Points the pipeline at the front target.
    void bindFront(VRC::RenderEngine* engine);
    // Draws the mesh into the bound target now, then swaps the pair.
    void drawAndSwap(VRC::RenderEngine* engine, VRC::RenderState* state, VRC::RenderObject* mesh);

    // 0 is the front (drawn into next), 1 the back (drawn last).
    VRC::Texture* texture(int i) const;

private:
    const char* const (&m_textureNames)[2];
    const char* const (&m_targetNames)[2];
    const char* m_owner;
    VRC::SharePtr<VRC::Texture> m_textures[2];
    VRC::SharePtr<VRC::RenderTarget> m_targets[2];
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> m_pipeline;
};

}  // namespace VQE
