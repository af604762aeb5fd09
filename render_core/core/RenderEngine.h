#pragma once
// The drawing model of the older features: a feature builds commands (render
// state + geometry + pipeline), pushes them into one of four queues and asks
// the engine to render; the engine's device executes them.
//
// Design rules: an engine is made uninitialised by the render factory, owned
// by exactly one owner and used only on the thread whose GL context is current
// for it.  init() creates the configuration, device, managers and queues of
// the engine's GL version.  Names are accepted as std::string and C strings.
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "render_core/core/CommandQueue.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/TextureManager.h"

namespace VRC {

class RenderDevice;
class ProgramManager;
class VertexIndexSourceManager;
class GraphicsConfiguration;

enum RenderApi : int32_t { ER_GLES20 = 0, ER_GLES30 = 1, ER_AUTO = 2 };

struct TargetSetting {
    unsigned width = 0;
    unsigned height = 0;
    unsigned reserved = 0;
    unsigned colorFormat = PF_RGBA8;
    unsigned depthFormat = DEPTH_NONE;
};

class RenderEngine : public TextureManagerHost {
public:
    RenderEngine();
    ~RenderEngine() override;
    RenderEngine(const RenderEngine&) = delete;
    RenderEngine& operator=(const RenderEngine&) = delete;

    virtual bool init(bool isMainEngine) = 0;
    virtual RenderTarget* createTextureTarget(const std::string& name, Texture* texture,
                                              bool clear, const Color& clearColor) = 0;
    virtual RenderTarget* createRenderTarget(const std::string& name,
                                             const TargetSetting& setting) = 0;
    virtual RenderTarget* createDepthStencilTarget(const std::string& name,
                                                   const TargetSetting& setting) = 0;

    bool isInitialized() const { return m_initialized; }
    RenderDevice* getRenderDevice() const { return m_renderDevice.get(); }
    TextureManager* getTextureManager() const { return m_textureManager.get(); }
    ProgramManager* getProgramManager() const { return m_programManager.get(); }
    VertexIndexSourceManager* getVertexIndexSourceManager() const {
        return m_vertexIndexSourceManager.get();
    }
    GraphicsConfiguration* getConfiguration() const { return m_configuration.get(); }
    RenderPipelineManager* getRenderPipelineManager() const {
        return m_renderPipelineManager.get();
    }

    // Queues a copy; the caller keeps its own command.  Types outside 1..4 are ignored.
    void pushCommand(Command* command, RenderCommandQueue::RenderType type);
    // Runs what was pushed since the last render(), in queue order.
    void render();
    bool applyRenderPipeline(RenderPipeline* pipeline);
    void addRenderTarget(RenderTarget* target);
    RenderTarget* getRenderTarget(const std::string& name) const;
    RenderTarget* getRenderTarget(const char* name) const {
        return getRenderTarget(std::string(name ? name : ""));
    }
    void removeRenderTarget(const std::string& name);
    RenderTarget* fetchDepthStencilTargetFromPool(const TargetSetting& setting);
    void clearDepthStencilTargetPoll() { m_depthStencilPool.clear(); }
    void reset(bool deleteFramebuffer);
    void setColorSpace(ColorSpace colorSpace);
    ColorSpace getColorSpace() const { return m_colorSpace; }
    std::unique_ptr<RenderCommandQueue> createRenderCommandQueue(
        RenderCommandQueue::RenderType type);
    bool isRendered() const { return m_rendered; }
    size_t queuedCommandCount() const;

    // TextureManagerHost: a colour clear of the texture at the next render.
    void clearTextureAtNextRender(Texture* texture) override;

protected:
    bool m_initialized = false;
    std::unordered_map<std::string, SharePtr<RenderTarget>> m_renderTargets;
    std::list<SharePtr<RenderTarget>> m_depthStencilPool;
    std::unique_ptr<RenderDevice> m_renderDevice;
    std::unique_ptr<TextureManager> m_textureManager;
    std::unique_ptr<ProgramManager> m_programManager;
    std::unique_ptr<VertexIndexSourceManager> m_vertexIndexSourceManager;
    std::unique_ptr<GraphicsConfiguration> m_configuration;
    std::unique_ptr<RenderPipelineManager> m_renderPipelineManager;
    std::unique_ptr<RenderCommandQueue> m_opaqueQueue;
    std::unique_ptr<RenderCommandQueue> m_transparentQueue;
    std::unique_ptr<RenderCommandQueue> m_overlayQueue;
    std::unique_ptr<RenderCommandQueue> m_backgroundQueue;
    bool m_rendered = false;
    ColorSpace m_colorSpace = COLOR_SPACE_UNSET;
    bool m_enableNativeBuffer = false;
};

}  // namespace VRC
