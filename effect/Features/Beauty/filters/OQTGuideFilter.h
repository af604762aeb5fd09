#pragma once
// Skin smoothing, local contrast ("vivid") and brightening of the beauty type
// "BeautyTypeOQTBeauty": a guided filter computed on a small guide grid.
//
// Five passes on the guide grid (256 x 256 at the first frame, whatever its
// size) make the local mean (two separable five-tap box passes) and the
// blurred local variance; the last pass, at frame size, pulls skin towards
// its mean where the variance is low (a flat area) and keeps edges, adds the
// vivid term and brightens through a 512 x 512 look-up image.  A look-up
// image that cannot be loaded is logged once and brightening is left out.
// After a frame-size change the grid follows the change from the first
// frame's size (256 x frame / first frame, at least 1).

#include <cstdint>
#include <string>

#include "effect/Features/Base/VQEImageProcessFilterV2.h"
#include "effect/Features/Beauty/VQEBeautyFilterInterface.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Viewport.h"

namespace VRC {
class RenderCommand;
class Texture;
class VertexIndexSource;
}  // namespace VRC

namespace VQE {

class OQTGuideFilter : public VQEImageProcessFilterV2, public VQEBeautyFilterInterface {
public:
    static constexpr unsigned kGuideSize = 256;

    static const char* const kBoxBlurVertexShader;
    static const char* const kBoxBlurFragmentShader;
    static const char* const kVarianceFragmentShader;
    static const char* const kSmoothFragmentShader;

    OQTGuideFilter();
    ~OQTGuideFilter() override;

    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;
    // Rebuilds the passes for the current viewport (the frame was old size before).
    void refreshRenderParam(uint32_t oldWidth, uint32_t oldHeight);

    void setSmoothIntensity(float value) override;
    void setBrightenIntensity(float value) override;
    void setVividIntensity(float value) override;
    void switchLUT(const std::string& path) override;

    float getSmooth() const { return m_smoothIntensity; }
    float getBrighten() const { return m_brightenIntensity; }
    float getVivid() const { return m_vividIntensity; }
    const std::string& getLookupPath() const { return m_lookupPath; }
    const VRC::Viewport& getGuideViewport() const { return m_guideViewport; }
    bool hasLookup() const { return m_lookupTexture.valid(); }
    // Work textures, for tests: the local mean and the blurred variance.
    VRC::Texture* getMeanTexture() const { return m_meanTexture.get(); }
    VRC::Texture* getVarianceTexture() const { return m_varianceTexture.get(); }

private:
    void createPasses();
    void releasePasses();
    void bindInput();

    VRC::SharePtr<VRC::VertexIndexSource> m_quad;
    VRC::SharePtr<VRC::RenderCommand> m_boxBlur[4];
    VRC::SharePtr<VRC::RenderCommand> m_varianceCmd;
    VRC::SharePtr<VRC::RenderCommand> m_smoothCmd;
    VRC::SharePtr<VRC::Texture> m_textureA;
    VRC::SharePtr<VRC::Texture> m_meanTexture;
    VRC::SharePtr<VRC::Texture> m_lookupTexture;
    VRC::SharePtr<VRC::Texture> m_varianceTexture;
    VRC::SharePtr<VRC::Texture> m_outputTexture;
    float m_smoothIntensity = 0.f;
    float m_brightenIntensity = 0.f;
    float m_vividIntensity = 0.f;
    std::string m_lookupPath;
    VRC::Viewport m_guideViewport{0, 0, kGuideSize, kGuideSize};
    // The first frame's size, which the guide grid's later sizes follow.
    uint32_t m_firstWidth = 0;
    uint32_t m_firstHeight = 0;
    uint32_t m_passWidth = 0;
    uint32_t m_passHeight = 0;
    VRC::Texture* m_boundInput = nullptr;
};

}  // namespace VQE
