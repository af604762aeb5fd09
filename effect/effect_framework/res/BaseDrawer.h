#pragma once
// Small objects that draw one thing of their own beside a feature's main
// pass (a face crop, a blurred mask, a quad with a texture): each owns a
// render state, a mesh and an optional pipeline on the render engine and
// pushes one render command per draw.
//
// Not owned: the engine and the textures given to a drawer.  A drawer is
// initialised once (init or attach) before it draws; without an engine, or
// before init, it logs and draws nothing.  Frame thread only, with the
// engine's GL context current.

#include <string>
#include <vector>

#include "render_core/core/RenderEnums.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Viewport.h"

namespace VRC {
class Program;
class RenderEngine;
class RenderObject;
class RenderPipelineSingleAtt;
class RenderState;
class RenderTarget;
class Texture;
class TextureState;
class Uniform;
class Vec2;
class Vec3;
}  // namespace VRC

namespace VQE {

class BaseDrawer {
public:
    BaseDrawer(const std::string& name, VRC::RenderEngine* engine);
    virtual ~BaseDrawer();
    BaseDrawer(const BaseDrawer&) = delete;
    BaseDrawer& operator=(const BaseDrawer&) = delete;

    virtual void draw();
    virtual void init();
    virtual void configurePipeline();
    virtual void configureRenderState();

    void attach(VRC::RenderEngine* engine);
    bool isReady() const;
    bool isInitialized() const { return m_initialized; }
    void setProgram(VRC::Program* program);
    VRC::Program* getProgram() const { return m_program.get(); }
    void setViewport(const VRC::Viewport& viewport) { m_viewport = viewport; }
    VRC::RenderState* getRenderState() const { return m_renderState.get(); }
    VRC::RenderObject* getRenderObject() const { return m_renderObject.get(); }
    VRC::RenderTarget* getRenderTarget() const { return m_renderTarget.get(); }
    VRC::RenderPipelineSingleAtt* getPipeline() const { return m_pipeline.get(); }
    // A texture target named after the drawer over `texture`, cleared once to
    // transparent black; replaces the previous target.
    void setRenderTarget(VRC::Texture* texture);
    void setRenderTarget(VRC::RenderTarget* target);
    void setVertexPos(const std::vector<VRC::Vec3>& positions);
    void setVertexUV(const std::vector<VRC::Vec2>& uvs);
    void setVertexIndex(const std::vector<unsigned short>& indices);
    void setBeginMode(VRC::BeginMode mode);
    void addUniform(VRC::Uniform* uniform);
    VRC::TextureState* getTextureState(const std::string& name) const;
    void applyRenderPipeLine();

protected:
    // Binds `texture` to the sampler `name` of the render state.
    void bindTexture(const char* name, VRC::Texture* texture);
    // Creates the drawer's program from two sources, kept (null on failure).
    void createProgram(const char* vertexSource, const char* fragmentSource);

    std::string m_name;
    VRC::SharePtr<VRC::Program> m_program;
    VRC::SharePtr<VRC::RenderState> m_renderState;
    bool m_initialized = false;
    VRC::SharePtr<VRC::RenderObject> m_renderObject;
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> m_pipeline;
    VRC::Viewport m_viewport;
    VRC::SharePtr<VRC::RenderTarget> m_renderTarget;
    VRC::RenderEngine* m_engine;
};

// Draws one texture with a fixed pass-through program: attributes
// "attPosition" (3) and "attUV" (2), varying "textureCoords", sampler
// "textureSampler", to which setTexture's texture is bound at every draw.
class TextureDrawer : public BaseDrawer {
public:
    using BaseDrawer::BaseDrawer;
    void init() override;
    void configureRenderState() override;
    void setTexture(VRC::Texture* texture) { m_texture = texture; }

protected:
    VRC::Texture* m_texture = nullptr;
};

// A texture drawer with the index and UV data of a quad; positions are the user's.
class QuadTextureDrawer : public TextureDrawer {
public:
    using TextureDrawer::TextureDrawer;
    void init() override;
};

}  // namespace VQE
