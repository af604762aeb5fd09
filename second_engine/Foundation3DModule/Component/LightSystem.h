#pragma once
// Turns a scene's lights, per layer and frame, into the shared uniforms every
// material sees, and renders the shadow map of each layer's first directional
// light (blurred on request).
//
// Design rules: per-layer settings are made on a layer's first light and kept;
// uniform arrays only grow, and a removed light leaves zeros.  A light is
// removed from whichever layer lists it.  Shadow casters are gathered each
// frame; a layer with lights but no caster has its shadow switched off for
// that frame.  Frame thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "render_core/core/Mat4.h"
#include "render_core/core/SharePtr.h"
#include "render_core/framework/spatial/Frustum.h"
#include "second_engine/System.h"

namespace VRC {
class Program;
class RenderPipelineSingleAtt;
class RenderState;
class RenderTarget;
class ShaderUniform;
class Texture;
class TextureState;
class Uniform;
}  // namespace VRC

namespace QuorEngine {

class Light;
class DirectionalLight;
class Mesh;
class RenderableComponent;
class ShadowBlur;
class MaterialSystem;

class LightSystem : public RenderSystem {
    QUOR_CLASS_NAMES("LightSystem", "RenderSystem")

public:
    // Blur rounds above this count as this: two full-map passes a round, every frame.
    static constexpr int kMaxShadowBlurCount = 16;

    struct LightSettings {
        std::vector<Light*> directionalLights, pointLights, spotLights;
        uint16_t maxDirectional = 0, maxPoint = 0, maxSpot = 0;
        VRC::Frustum shadowFrustum;
        std::vector<RenderableComponent*> staticCasters;
        std::vector<Mesh*> skinnedCasters;
        std::vector<VRC::SharePtr<VRC::RenderState>> staticStates, skinnedStates;
        std::unordered_map<std::string, VRC::SharePtr<VRC::Uniform>> uniforms;
        VRC::SharePtr<VRC::Texture> shadowMap;
        VRC::SharePtr<VRC::RenderPipelineSingleAtt> shadowPipeline;
        VRC::SharePtr<VRC::RenderTarget> depthTarget;
        bool shadowActive = false;  // the first light casts a shadow this frame
        int blurRounds = 0;         // rounds run by the last shadow pass
    };

    LightSystem();
    ~LightSystem() override;

    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;
    void setMaxDirectionalLightCount(unsigned int layer, uint16_t count);
    void setMaxPointLightCount(unsigned int layer, uint16_t count);
    void setMaxSpotLightCount(unsigned int layer, uint16_t count);

    void onUpdate(unsigned int layer, double deltaTime) override;
    void onBeforeRender(unsigned int layer, const RenderContext& context) override;
    void onRender(unsigned int layer, const RenderContext& context) override {
        (void)layer;
        (void)context;
    }
    void onShadowing(unsigned int layer, const RenderContext& context);

    // Null when the layer has no settings.
    LightSettings* getSettings(unsigned int layer);
    VRC::Program* getStaticShadowProgram() const { return m_staticProgram.get(); }
    VRC::Program* getSkinnedShadowProgram() const { return m_skinnedProgram.get(); }
    ShadowBlur* getHorizontalBlur() const { return m_horizontalBlur.get(); }
    ShadowBlur* getVerticalBlur() const { return m_verticalBlur.get(); }

    // Clip space to texture space.
    static const VRC::Mat4& biasMatrix();

private:
    MaterialSystem* materialSystem() const;
    void updateShadow(LightSettings& settings, DirectionalLight* light);
    void gatherCasters(unsigned int layer, LightSettings& settings);
    bool prepareShadowMap(LightSettings& settings, DirectionalLight* light, const RenderContext& context);
    bool preparePrograms(const RenderContext& context);

    VRC::SharePtr<VRC::Program> m_staticProgram, m_skinnedProgram;
    std::unordered_map<unsigned int, std::unique_ptr<LightSettings>> m_settings;
    VRC::SharePtr<ShadowBlur> m_horizontalBlur, m_verticalBlur;
};

}  // namespace QuorEngine
