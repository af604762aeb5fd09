#pragma once
// Engine work shared by the GLES 2 and GLES 3 engines (internal to the back
// ends): init builds the object set of the version; the creators make targets
// of the version.
#include "render_core/core/GraphicsConfiguration.h"
#include "render_core/core/RenderEngine.h"

namespace VRC {

class GLConfigurationCommon : public GraphicsConfiguration {
public:
    explicit GLConfigurationCommon(bool gles3) : m_gles3(gles3) {}
    void init() override;

private:
    bool m_gles3;
    std::string m_extensionString;
};

class GLRenderPipelineManagerCommon : public RenderPipelineManager {
public:
    explicit GLRenderPipelineManagerCommon(bool gles3) : m_gles3(gles3) {}
    RenderPipeline* createColorTexturePipeline(const std::string& name, Texture* texture,
                                               DepthFormat depthFormat) override;

private:
    bool m_gles3;
};

class GLRenderEngineCommon : public RenderEngine {
public:
    ~GLRenderEngineCommon() override;
    bool init(bool isMainEngine) override;
    RenderTarget* createTextureTarget(const std::string& name, Texture* texture, bool clear,
                                      const Color& clearColor) override;
    RenderTarget* createRenderTarget(const std::string& name,
                                     const TargetSetting& setting) override;
    RenderTarget* createDepthStencilTarget(const std::string& name,
                                           const TargetSetting& setting) override;
    bool isGLES3() const { return m_gles3; }

protected:
    GLRenderEngineCommon(bool enableNativeBuffer, bool gles3);
    bool m_gles3;
};

}  // namespace VRC
