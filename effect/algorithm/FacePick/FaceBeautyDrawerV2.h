#pragma once
// A texture drawer that smooths skin with an edge-preserving five-tap blur
// and brightens it through a 512x512 colour lookup ("colorcard/lookup.png"
// from the package's finder).  The face picker draws faces through it.
// Frame thread only, with the engine's context current.

#include "effect/effect_framework/res/BaseDrawer.h"
#include "render_core/core/SharePtr.h"

class ResourceFinder;

namespace VQE {

class FaceBeautyDrawerV2 : public TextureDrawer {
public:
    FaceBeautyDrawerV2(const std::string& name, VRC::RenderEngine* engine, ResourceFinder* finder);
    ~FaceBeautyDrawerV2() override;

    void init() override;
    // The first configuration of a new drawer adds both uniforms at 1.0;
    // later ones take the fields.
    void configureRenderState() override;

    void setSmooth(float v) { m_smooth = v; }
    void setBrighten(float v) { m_brighten = v; }
    float getSmooth() const { return m_smooth; }
    float getBrighten() const { return m_brighten; }
    VRC::Texture* getColorCard() const { return m_colorCard.get(); }
    // Replaces the colour card (tests and callers with their own lookup).
    void setColorCard(VRC::Texture* texture) { m_colorCard = texture; }

    static const char* vertexSource();
    static const char* fragmentSource();

private:
    ResourceFinder* m_finder;
    float m_smooth = 0.7f;
    float m_brighten = 0.7f;
    VRC::SharePtr<VRC::Texture> m_colorCard;
};

}  // namespace VQE
