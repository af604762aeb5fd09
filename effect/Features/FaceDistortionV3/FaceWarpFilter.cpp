#include "effect/Features/FaceDistortionV3/FaceWarpFilter.h"

#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderState.h"

namespace VQE {

FaceWarpFilter::FaceWarpFilter(const char* const (&textureNames)[2], const char* const (&targetNames)[2],
                               const char* owner)
    : m_pingPong(textureNames, targetNames, owner) {}

FaceWarpFilter::~FaceWarpFilter() { releaseGlObjects(); }

void FaceWarpFilter::releaseGlObjects() {
    m_mesh.reset();
    m_warpState.reset();
    m_pingPong.release(m_renderEngine);
    m_ready = false;
}

void FaceWarpFilter::setViewport(const VRC::Viewport& viewport) {
    VQEImageProcessFilter::setViewport(viewport);
    m_width = static_cast<int>(viewport.m_width);
    m_height = static_cast<int>(viewport.m_height);
}

void FaceWarpFilter::initialize() {
    if (!m_renderEngine) return;
    // The copy of frames without faces: the base filter's own quad and program.
    VQEImageProcessFilter::initialize();
    const bool ready = createGlObjects();
    loadFiles();
    m_initWidth = m_width;
    m_initHeight = m_height;
    m_ready = ready;
}

bool FaceWarpFilter::rebuildIfNeeded() {
    if (!m_renderEngine) return false;
    if (m_width != m_initWidth || m_height != m_initHeight) m_ready = false;
    if (!m_ready) {
        initialize();
        // A rebuilt filter gets its settings back.
        replayParameters();
    }
    return true;
}

}  // namespace VQE
