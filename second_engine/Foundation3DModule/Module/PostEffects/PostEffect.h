#pragma once
// Full-screen image effects over what a layer drew.  A PostEffectHandler
// component carries an ordered list of effects; the PostEffectSystem redirects
// the layer's drawing into an off-screen texture, passes it through every
// effect of every handler (one chain, handler after handler) and copies the
// chain's output into the view's pipeline.  Each effect draws one quad into a
// render texture of its own and hands that texture on.
//
// Design rules: effects are reference counted and create their GL objects
// lazily in their first process(); every process() rebinds what the effect
// samples of its input, so enabling, disabling, adding or removing effects
// between frames keeps the chain connected.  Frame thread only.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "render_core/core/Name.h"
#include "render_core/core/Referenced.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"
#include "second_engine/Component.h"
#include "second_engine/System.h"

namespace VRC {
class MaterialStore;
class Program;
class RenderEngine;
class RenderObject;
class RenderPipeline;
class RenderPipelineSingleAtt;
class RenderState;
class ShaderUniform;
class Texture;
class TextureState;
}  // namespace VRC

namespace QuorEngine {

class AutoLinkUniformConfig;
class UniformAutoBinding;

struct PostEffectContext {
    VRC::RenderEngine* renderEngine = nullptr;
    VRC::Texture* input = nullptr;  // the previous effect's output, or the scene texture
};

// The full-screen quad every effect draws: clip-space corners, their UVs and
// two triangles.
extern const std::vector<VRC::Vec3> vertexList;
extern const std::vector<VRC::Vec2> uvList;
extern const std::vector<unsigned short> indexList;
// The sampler through which an effect reads its input.
extern const char* const LATEST_EFFECT_TEXTURE;

// A new quad render object from the lists above (reference count 0).
VRC::RenderObject* makeQuad();

template <class T>
class IClone {
public:
    virtual ~IClone() = default;
    virtual T* clone() = 0;
};

class PostEffect : public VRC::Referenced, public IClone<PostEffect> {
public:
    PostEffect();
    ~PostEffect() override;

    // The effect's result at that size: its render texture, or the input
    // itself when the effect is disabled or the size is empty.
    VRC::Texture* process(const PostEffectContext& context, unsigned width, unsigned height);

    // Sets the named uniform of the render state; nothing when either is missing.
    void setParameter(const std::string& name, bool value);
    void setParameter(const std::string& name, int value);
    void setParameter(const std::string& name, float value);
    void setParameter(const std::string& name, const VRC::Vec2& value);
    void setParameter(const std::string& name, const VRC::Vec3& value);

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    bool isInitialized() const { return m_initialized; }
    const VRC::Name& getName() const { return m_name; }
    void setName(const VRC::Name& name) { m_name = name; }
    VRC::Texture* getRenderTexture() const { return m_renderTexture.get(); }
    VRC::RenderPipelineSingleAtt* getRenderPipeline() const { return m_renderPipeline.get(); }
    VRC::RenderState* getRenderState() const { return m_renderState.get(); }

    VRC::Name m_name;
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> m_renderPipeline;
    VRC::SharePtr<VRC::Texture> m_renderTexture;
    VRC::SharePtr<VRC::RenderState> m_renderState;
    VRC::SharePtr<VRC::RenderObject> m_quad;
    bool m_enabled = true;
    bool m_initialized = false;

protected:
    // The base body: the quad, and a render state sampling the input as
    // "u_latestEffectTexture".  Most effects call it first.
    virtual void onInit(const PostEffectContext& context) = 0;
    virtual void onProcess(const PostEffectContext& context) = 0;
    // Pushes one draw of the render state over the quad into the pipeline.
    void pushDraw(VRC::RenderEngine* engine);

private:
    template <class T>
    void setValue(const std::string& name, const T& value);

    VRC::SharePtr<VRC::TextureState> m_latestEffectTexture;  // rebound to the input on every process
};

// An effect whose program and uniforms come from a material: technique 0,
// pass 0 of material 0 of the store, plus the owner's own values.
class TmplPostEffect : public PostEffect {
public:
    TmplPostEffect();
    ~TmplPostEffect() override;

    PostEffect* clone() override { return nullptr; }

    void setUniformList(const std::vector<std::pair<std::string, VRC::Vec2>>& list) { m_vec2Uniforms = list; }
    void setUniformList(const std::vector<std::pair<std::string, VRC::Vec3>>& list) { m_vec3Uniforms = list; }

    VRC::MaterialStore* m_materialStore = nullptr;  // not owned
    std::vector<std::pair<std::string, VRC::Vec4>> m_vec4Uniforms;
    std::vector<std::pair<std::string, VRC::Vec3>> m_vec3Uniforms;
    std::vector<std::pair<std::string, VRC::Vec2>> m_vec2Uniforms;
    std::vector<std::pair<std::string, float>> m_floatUniforms;
    std::vector<std::pair<std::string, std::shared_ptr<AutoLinkUniformConfig>>> m_autoLinkUniforms;
    std::vector<std::pair<std::string, std::shared_ptr<AutoLinkUniformConfig>>> m_unusedAutoLinkUniforms;

protected:
    void onInit(const PostEffectContext& context) override;
    void onProcess(const PostEffectContext& context) override;

private:
    std::vector<VRC::SharePtr<UniformAutoBinding>> m_bindings;  // bound before each draw
};

class PostEffectHandler : public Component {
    QUOR_CLASS_NAMES("PostEffectHandler", "Component")

public:
    // Appends the effect, holding a reference; null is ignored.
    void addPostEffect(PostEffect* effect);
    // Removes the first effect of that name; false when none has it.
    bool removePostEffectBy(const VRC::Name& name);
    // A new handler with the clones of the effects (template effects, whose
    // clone is null, are left out).
    Component* clone() override;

    const std::vector<VRC::SharePtr<PostEffect>>& getPostEffects() const { return m_postEffects; }

    std::vector<VRC::SharePtr<PostEffect>> m_postEffects;
};

class PostEffectSystem : public RenderSystem {
    QUOR_CLASS_NAMES("PostEffectSystem", "RenderSystem")

public:
    PostEffectSystem();
    ~PostEffectSystem() override;

    void setEnableMSAA(bool enabled);
    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;
    void onUpdate(unsigned int layer, double deltaTime) override;
    void onBeforeRender(unsigned int layer, const RenderContext& context) override;
    void onRender(unsigned int layer, const RenderContext& context) override;
    void onAfterRender(unsigned int layer, const RenderContext& context) override;

    const std::vector<PostEffectHandler*>& getHandlers() const { return m_handlers; }
    VRC::Texture* getOffscreenTexture() const { return m_offscreenTexture.get(); }

private:
    bool active() const;

    VRC::SharePtr<VRC::RenderPipeline> m_savedPipeline;
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> m_offscreenPipeline;
    VRC::SharePtr<VRC::RenderObject> m_quad;
    VRC::SharePtr<VRC::RenderState> m_blitState;
    VRC::SharePtr<VRC::Texture> m_offscreenTexture;
    std::vector<PostEffectHandler*> m_handlers;
    bool m_redirected = false;  // this layer's drawing goes into the off-screen texture
};

}  // namespace QuorEngine
