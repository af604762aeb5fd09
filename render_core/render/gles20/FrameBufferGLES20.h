#pragma once
// OpenGL ES 2 frame buffers and targets.  A frame buffer attaches its render
// pass on bind (colour target 0 only); multisampling draws into a
// 4-sample buffer resolved by a blit.  GL thread only.
#include <string>

#include "render_core/render/internal/GLFrameBufferCommon.h"

namespace VRC {

class FrameBufferGLES20 : public GLFrameBufferCommon {
public:
    // own: create a GL frame buffer (else wrap the one bound now).
    FrameBufferGLES20(bool own, bool multisample) : GLFrameBufferCommon(own, multisample, false) {}
};

class RenderBufferTargetGLES20 : public GLRenderBufferTargetCommon {
public:
    RenderBufferTargetGLES20(const std::string& name, bool ownRenderBuffer)
        : GLRenderBufferTargetCommon(name, ownRenderBuffer, false) {}
};

class TextureTargetGLES20 : public TextureTarget {
public:
    explicit TextureTargetGLES20(const std::string& name) : TextureTarget(name) {}
};

}  // namespace VRC
