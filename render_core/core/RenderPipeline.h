#pragma once
// Where a draw goes: the host's window, or one or more off-screen targets,
// with the viewport to use.  The device turns a pipeline into a bound frame
// buffer with a render pass; pipelines are shared objects, GL thread only.
#include <map>
#include <string>
#include <vector>

#include "render_core/core/RenderTarget.h"
#include "render_core/core/Viewport.h"

namespace VRC {

enum PipelineType : int32_t {
    PIPELINE_NONE = 0,
    PIPELINE_WINDOW = 1,
    PIPELINE_SINGLE_ATTACHMENT = 2,
    PIPELINE_MULTI_ATTACHMENT = 3,
};

constexpr unsigned NO_RENDER_BUFFER = 4294967295u;

// Colour targets (up to eight) and a depth-stencil target.
class RenderPass {
public:
    RenderPass() { m_colorTargets.reserve(8); }
    std::vector<SharePtr<RenderTarget>> m_colorTargets;
    SharePtr<RenderTarget> m_depthStencilTarget;
};

class RenderPipeline : public Resource {
public:
    enum EnAttachment : int32_t {
        ATTACHMENT_COLOR0 = 0,
        ATTACHMENT_COLOR1,
        ATTACHMENT_COLOR2,
        ATTACHMENT_COLOR3,
        ATTACHMENT_COLOR4,
        ATTACHMENT_COLOR5,
        ATTACHMENT_COLOR6,
        ATTACHMENT_COLOR7,
        ATTACHMENT_DEPTH_STENCIL = 8,
    };

    explicit RenderPipeline(const std::string& name = std::string()) : Resource(name) {}
    virtual Texture* getTexture(EnAttachment) const { return nullptr; }
    virtual void setTexture(Texture*, EnAttachment) {}
    virtual unsigned getRenderBuffer(EnAttachment) const { return NO_RENDER_BUFFER; }
    virtual bool isDirty() const { return false; }
    virtual void clearDirty() {}

    PipelineType getType() const { return m_type; }

    Viewport m_viewport;
    PipelineType m_type = PIPELINE_NONE;
    bool m_multisample = false;
};

class RenderPipelineWindow : public RenderPipeline {
public:
    explicit RenderPipelineWindow(const std::string& name = std::string()) : RenderPipeline(name) {
        m_type = PIPELINE_WINDOW;
    }
};

class RenderPipelineSingleAtt : public RenderPipeline {
public:
    explicit RenderPipelineSingleAtt(const std::string& name = std::string())
        : RenderPipeline(name) {
        m_type = PIPELINE_SINGLE_ATTACHMENT;
    }
    Texture* getTexture(EnAttachment a) const override;
    void setTexture(Texture* texture, EnAttachment a) override;
    unsigned getRenderBuffer(EnAttachment a) const override;
    bool isDirty() const override;
    void clearDirty() override;

    SharePtr<RenderTarget> m_colorTarget;
    SharePtr<RenderTarget> m_depthStencilTarget;

private:
    RenderTarget* target(EnAttachment a) const;
};

class RenderPipelineMultiAtt : public RenderPipeline {
public:
    explicit RenderPipelineMultiAtt(const std::string& name = std::string())
        : RenderPipeline(name) {
        m_type = PIPELINE_MULTI_ATTACHMENT;
    }
    Texture* getTexture(EnAttachment a) const override;
    void setTexture(Texture* texture, EnAttachment a) override;
    unsigned getRenderBuffer(EnAttachment a) const override;
    bool isDirty() const override;
    void clearDirty() override;

    RenderPass m_renderPass;

private:
    RenderTarget* target(EnAttachment a) const;
};

class RenderPipelineManager {
public:
    RenderPipelineManager() = default;
    virtual ~RenderPipelineManager() { clearRenderPipelines(); }
    RenderPipelineManager(const RenderPipelineManager&) = delete;
    RenderPipelineManager& operator=(const RenderPipelineManager&) = delete;

    // A single-attachment pipeline over `texture`, with a depth render buffer
    // of the texture's size when depthFormat is not 0.  Not registered.
    virtual RenderPipeline* createColorTexturePipeline(const std::string& name, Texture* texture,
                                                       DepthFormat depthFormat) = 0;

    RenderPipeline* createWindowPipeline() { return new RenderPipelineWindow(); }
    // Keeps an existing entry of the same name.
    bool addRenderPipeline(RenderPipeline* pipeline);
    RenderPipeline* getRenderPipeline(const std::string& name) const;
    void clearRenderPipelines() { m_pipelines.clear(); }

private:
    std::map<std::string, SharePtr<RenderPipeline>> m_pipelines;
};

}  // namespace VRC
