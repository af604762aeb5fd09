#pragma once
// Skin smoothing and brightening of the beauty type "BeautyTypeR375".
//
// Five passes, built once and re-run every frame: the frame is copied to half
// size ("scale"), skin is found by colour ("skin_detect"), the skin is blurred
// by two separable edge-preserving passes ("bilateral1", "bilateral2"), and
// "smooth" blends the blur back at frame size with a contrast-aware mix and
// brightens through a 512 x 512 look-up image.  Below smooth 0.01 only
// "smooth" runs.  A look-up image that cannot be loaded is logged once and
// brightening is left out (the colour stays as smoothed).  The passes are
// rebuilt when the frame size changes; the half passes take half the new size.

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

class OQTBeauty12OptimizeFilter : public VQEImageProcessFilterV2, public VQEBeautyFilterInterface {
public:
    // Below this smoothing the analysis passes are not run.
    static constexpr float kMinSmooth = 0.01f;

    static const char* const kCopyFragmentShader;
    static const char* const kSkinFragmentShader;
    static const char* const kBilateralVertexShader;
    static const char* const kBilateralFragmentShader;
    static const char* const kSmoothFragmentShader;

    OQTBeauty12OptimizeFilter();
    ~OQTBeauty12OptimizeFilter() override;

    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;
    // Rebuilds the passes for the current viewport (the frame was old size before).
    void refreshRenderParam(uint32_t oldWidth, uint32_t oldHeight);

    void setSmoothIntensity(float value) override;
    void setBrightenIntensity(float value) override;
    void switchLUT(const std::string& path) override;

    float getSmooth() const { return m_smoothIntensity; }
    float getBrighten() const { return m_brightenIntensity; }
    const std::string& getLookupPath() const { return m_lookupPath; }
    const VRC::Viewport& getHalfViewport() const { return m_halfViewport; }
    bool hasLookup() const { return m_lookupTexture.valid(); }
    // Passes queued by the last draw.
    int getLastPassCount() const { return m_lastPassCount; }
    // Work textures, for tests: the half-size blur result and skin mask.
    VRC::Texture* getScaledTexture() const { return m_scaledTexture.get(); }
    VRC::Texture* getSkinTexture() const { return m_skinTexture.get(); }

private:
    void createPasses();
    void releasePasses();
    void bindInput();
    void passThrough();

    VRC::SharePtr<VRC::VertexIndexSource> m_quad;
    VRC::SharePtr<VRC::Texture> m_scaledTexture;
    VRC::SharePtr<VRC::Texture> m_skinTexture;
    VRC::SharePtr<VRC::Texture> m_blurTexture;
    VRC::SharePtr<VRC::Texture> m_lookupTexture;
    VRC::SharePtr<VRC::Texture> m_outputTexture;
    VRC::SharePtr<VRC::RenderCommand> m_scaleCmd;
    VRC::SharePtr<VRC::RenderCommand> m_skinCmd;
    VRC::SharePtr<VRC::RenderCommand> m_bilateral1Cmd;
    VRC::SharePtr<VRC::RenderCommand> m_bilateral2Cmd;
    VRC::SharePtr<VRC::RenderCommand> m_smoothCmd;
    float m_brightenIntensity = 0.f;
    float m_smoothIntensity = 0.f;
    std::string m_lookupPath;
    VRC::Viewport m_halfViewport;
    uint32_t m_passWidth = 0;
    uint32_t m_passHeight = 0;
    VRC::Texture* m_boundInput = nullptr;
    int m_lastPassCount = 0;
};

}  // namespace VQE
