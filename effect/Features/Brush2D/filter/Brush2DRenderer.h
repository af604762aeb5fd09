#pragma once
// The base of the brush canvases: named textures of the viewport's size
// ("stroke", and for compositing "history" and "output"), one texture
// render target that is pointed at whichever of them is drawn into, and the
// full-screen composite of "stroke" over "history" with the program of the
// current brush type.  The "stroke" texture is "brush2d_strokeTexture", one
// texture shared by every canvas of an engine.  Frame thread, GL context
// current.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "render_core/core/SharePtr.h"
#include "render_core/core/Viewport.h"

namespace VRC {
class RenderEngine;
class RenderObject;
class RenderPipelineSingleAtt;
class RenderState;
class Program;
class Texture;
class TextureTarget;
}  // namespace VRC

namespace VQE {

struct BrushRenderContext {
    VRC::RenderEngine* engine = nullptr;
    VRC::RenderPipelineSingleAtt* pipeline = nullptr;
};

class Brush2DRenderer {
public:
    static constexpr const char* STROKE = "stroke";
    static constexpr const char* HISTORY = "history";
    static constexpr const char* OUTPUT = "output";
    static constexpr const char* SHARED_STROKE_TEXTURE = "brush2d_strokeTexture";

    Brush2DRenderer();
    virtual ~Brush2DRenderer();
    Brush2DRenderer(const Brush2DRenderer&) = delete;
    Brush2DRenderer& operator=(const Brush2DRenderer&) = delete;

    virtual void attachRenderEngine(VRC::RenderEngine* engine) { m_renderEngine = engine; }
    virtual void setViewport(const VRC::Viewport& viewport);
    virtual const VRC::Viewport& getViewport() const { return m_viewport; }
    virtual void setBrushType(int32_t type) { m_brushType = type; }
    virtual int32_t getBrushType() const { return m_brushType; }
    virtual void setOutputTexture(VRC::Texture* texture);
    virtual VRC::Texture* getOutputTexture() const;
    virtual void setTextureSize(int32_t width, int32_t height);
    virtual void initRender();
    // Composites "stroke" over "history" into the current colour target.
    virtual bool render();
    virtual bool checkRenderEnv();

    std::string generateUniqueStringTag(const std::string& name, int32_t width, int32_t height) const;
    void recreateTexture();
    bool setColorTarget(const std::string& name);
    bool exchangeTexture(const std::string& a, const std::string& b);
    void clearTextureBuffer(const std::string& name);
    VRC::Texture* getTexture(const std::string& name) const;
    const std::vector<std::string>& getTargetNames() const { return m_targetNames; }
    const std::string& getName() const { return m_name; }

protected:
    // Adds or removes a target name (its texture is made by the next recreation).
    void addTargetName(const std::string& name);
    void removeTargetName(const std::string& name);
    void releaseTextures();

    std::string m_name;
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> m_pipeline;
    VRC::RenderEngine* m_renderEngine = nullptr;
    VRC::SharePtr<VRC::RenderState> m_compositeState;
    VRC::SharePtr<VRC::RenderObject> m_quad;
    VRC::SharePtr<VRC::Program> m_compositeProgram;
    VRC::Viewport m_viewport;
    int32_t m_textureWidth = 0;
    int32_t m_textureHeight = 0;
    VRC::SharePtr<VRC::TextureTarget> m_outputTarget;
    std::map<std::string, VRC::SharePtr<VRC::Texture>> m_textures;
    std::vector<std::string> m_targetNames;
    int32_t m_brushType = 0;
};

}  // namespace VQE
