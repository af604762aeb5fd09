#pragma once
// GL frame buffers and render-buffer targets shared by the GLES 2 and GLES 3
// twins (internal to the back ends).  Multisampling renders into a 4-sample
// frame buffer that is resolved into the colour target by a blit.
#include "render_core/core/FrameBuffer.h"
#include "render_core/core/RenderTarget.h"

namespace VRC {

class GLFrameBufferCommon : public FrameBuffer {
public:
    GLFrameBufferCommon(bool own, bool multisample, bool gles3);
    ~GLFrameBufferCommon() override;

    void makeCurrent() override;
    bool bind(unsigned previousFramebufferId) override;
    bool resolveMultisampleIfNeeded() override;
    bool unbind() override;
    // Only index 0 and 8 reach a GL frame buffer one by one; further colour
    // targets come with a whole render pass.
    void attach(unsigned index, SharePtr<RenderTarget> target) override;
    void detach(unsigned index) override;
    unsigned getId() const override { return m_fbo; }
    virtual bool createMultisampleFBOIfNeeded();
    virtual bool deleteMultisampleFBOIfNeeded();

    unsigned getMultisampleId() const { return m_msaa_fbo; }

protected:
    unsigned m_msaa_fbo = 0;
    unsigned m_msaa_colorID = 0;
    unsigned m_msaa_depthID = 0;
    unsigned m_fbo = 0;
    bool m_own;
    bool m_gles3;
    unsigned m_attachedColorCount = 0;
};

class GLRenderBufferTargetCommon : public RenderBufferTarget {
public:
    GLRenderBufferTargetCommon(const std::string& name, bool own, bool gles3);
    ~GLRenderBufferTargetCommon() override;
    bool setRange(unsigned width, unsigned height) override;
    unsigned getBuffer() const override { return m_buffer; }
    bool setColorFormat(PixelFormat format) override;
    bool setDepthFormat(DepthFormat format) override;
    bool setStencilFormat(StencilFormat format) override;
    void StorageBuffer() override;
    unsigned getGLFormat() const { return m_format; }

protected:
    unsigned m_buffer = 0;
    unsigned m_format;
    bool m_gles3;
};

}  // namespace VRC
