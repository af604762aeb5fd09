#pragma once
// OpenGL ES 3 frame buffers and targets.  A frame buffer attaches its render
// pass on bind (up to eight colour targets); multisampling draws into a
// 4-sample buffer resolved by a blit.  GL thread only.
#include <string>

#include "render_core/render/internal/GLFrameBufferCommon.h"

namespace VRC {

class FrameBufferGLES30 : public GLFrameBufferCommon {
public:
    // own: create a GL frame buffer (else wrap the one bound now).
    FrameBufferGLES30(bool own, bool multisample) : GLFrameBufferCommon(own, multisample, true) {}
};

class RenderBufferTargetGLES30 : public GLRenderBufferTargetCommon {
public:
    RenderBufferTargetGLES30(const std::string& name, bool ownRenderBuffer)
        : GLRenderBufferTargetCommon(name, ownRenderBuffer, true) {}
};

class TextureTargetGLES30 : public TextureTarget {
public:
    explicit TextureTargetGLES30(const std::string& name) : TextureTarget(name) {}
};

}  // namespace VRC
