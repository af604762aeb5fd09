#pragma once
// A chain node that redraws the frame face after face through one mesh and
// one render state, chaining the faces through a ping-pong pair of work
// textures.  It owns the size the GL objects were made for: a new viewport
// size rebuilds them on the next draw, and the subclass's kept settings are
// replayed then.  The package files are read by the first initialisation
// only.  Frame thread only; no locks.

#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "effect/Features/FaceDistortionV3/FaceWarpPingPong.h"

namespace VQE {

class FaceWarpFilter : public VQEImageProcessFilter {
public:
    ~FaceWarpFilter() override;

    void initialize() override;
    void setViewport(const VRC::Viewport& viewport) override;

    bool isReady() const { return m_ready; }

protected:
    // The names the work textures and targets are made under; `owner`
    // begins the log lines.
    FaceWarpFilter(const char* const (&textureNames)[2], const char* const (&targetNames)[2], const char* owner);

    // Makes the mesh, the state and the work textures for the viewport size;
    // false when the filter cannot draw faces.
    virtual bool createGlObjects() = 0;
    // Reads the package's files once; every initialisation calls it.
    virtual void loadFiles() = 0;
    // Hands the kept settings to the rebuilt filter.
    virtual void replayParameters() = 0;

    // Drops the mesh, the state and the work textures.
    void releaseGlObjects();
    // Rebuilds after a size change or a failed build; false without an engine.
    bool rebuildIfNeeded();

    FaceWarpPingPong m_pingPong;
    VRC::SharePtr<VRC::RenderState> m_warpState;
    VRC::SharePtr<VRC::RenderObject> m_mesh;
    bool m_ready = false;
    bool m_filesLoaded = false;
    int m_width = 0;
    int m_height = 0;
    int m_initWidth = 0;
    int m_initHeight = 0;
};

}  // namespace VQE
