#pragma once
// A GL frame buffer holding a render pass, optionally drawing through a
// 4-sample buffer that is resolved into the targets.  The GL classes create
// and attach; the device caches frame buffers per viewport.  GL thread only.
#include "render_core/core/Referenced.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/Viewport.h"

namespace VRC {

class FrameBuffer : public Referenced {
public:
    FrameBuffer(bool offscreen, bool multisample)
        : m_offscreen(offscreen), m_multisample(multisample) {}

    virtual void makeCurrent() = 0;
    // Binds and attaches the pass; false when a colour target cannot be attached.
    virtual bool bind(unsigned previousFramebufferId) = 0;
    virtual bool resolveMultisampleIfNeeded() = 0;
    virtual bool unbind() = 0;
    virtual void setEnableMultisample(bool enable) { m_multisample = enable; }
    virtual bool getEnableMultisample() const { return m_multisample; }
    // Index 8 is the depth-stencil target, 0 to 7 the colour targets.
    virtual void attach(unsigned index, SharePtr<RenderTarget> target);
    virtual void detach(unsigned index);
    virtual unsigned getId() const = 0;

    bool applyRenderPass(const RenderPass& pass, unsigned previousFramebufferId);
    RenderTarget* getAttachedTarget(unsigned index) const;
    const RenderPass& getRenderPass() const { return m_renderPass; }

    Viewport m_viewport;
    bool m_offscreen;
    bool m_dirty = false;

protected:
    RenderPass m_renderPass;
    bool m_multisample;
};

}  // namespace VRC
