#pragma once
// The standard post effects: a one-direction Gaussian blur, a bright pass,
// FXAA, three-range colour grading, and a bloom that combines the first two
// with a tone-mapping composite.

#include <string>
#include <utility>
#include <vector>

#include "second_engine/Foundation3DModule/Module/PostEffects/PostEffect.h"

namespace QuorEngine {

// Nine taps along x (horizontal) or y, `radius` texels apart.
class BlurPostEffect : public PostEffect {
public:
    static constexpr const char* kProgramName = "bluePostEffect";
    BlurPostEffect(bool horizontal, float radius);
    PostEffect* clone() override { return new BlurPostEffect(m_horizontal, m_radius); }
    void setHorizontal(bool horizontal);
    void setRadius(float radius);
    bool getHorizontal() const { return m_horizontal; }
    float getRadius() const { return m_radius; }

    VRC::SharePtr<VRC::Program> m_program;
    bool m_horizontal;
    float m_radius;

protected:
    void onInit(const PostEffectContext& context) override;
    void onProcess(const PostEffectContext& context) override;
};

// Keeps texels whose brightness is strictly above the threshold; others
// become black with their alpha.
class ExtractBrightPostEffect : public PostEffect {
public:
    explicit ExtractBrightPostEffect(float threshold);
    PostEffect* clone() override { return new ExtractBrightPostEffect(m_threshold); }
    void setThreshold(float threshold);
    float getThreshold() const { return m_threshold; }

    VRC::SharePtr<VRC::Program> m_program;
    float m_threshold;

protected:
    void onInit(const PostEffectContext& context) override;
    void onProcess(const PostEffectContext& context) override { pushDraw(context.renderEngine); }
};

class FxaaPostEffect : public PostEffect {
public:
    FxaaPostEffect() = default;
    PostEffect* clone() override { return new FxaaPostEffect(); }

    VRC::SharePtr<VRC::Program> m_program;

protected:
    void onInit(const PostEffectContext& context) override;
    void onProcess(const PostEffectContext& context) override;
};

// Saturation, contrast, gamma, gain and offset, globally and for shadows,
// mid-tones and highlights.  Texels below alpha 0.05 come out transparent.
class ColorGrading : public PostEffect {
public:
    explicit ColorGrading(const std::string& text);
    PostEffect* clone() override { return new ColorGrading(m_text); }
    void updateVarVec4(const std::string& name, const VRC::Vec4& value);
    void updateVarReal(const std::string& name, float value);
    const std::string& getText() const { return m_text; }

    VRC::SharePtr<VRC::Program> m_program;
    std::string m_text;
    std::vector<std::pair<std::string, VRC::Vec4>> m_vec4Overrides;
    std::vector<std::pair<std::string, float>> m_realOverrides;

protected:
    void onInit(const PostEffectContext& context) override;
    void onProcess(const PostEffectContext& context) override;
};

// Bright pass and blur rounds at a reduced size, then a tone-mapping
// composite of the scene and the blurred bright parts.
class BloomPostEffect : public PostEffect {
public:
    static constexpr int kMaxBlurCount = 16;
    BloomPostEffect() = default;
    PostEffect* clone() override { return new BloomPostEffect(); }

    void setBlurCount(int count) { m_blurCount = count; }
    void setDownSampleCount(int count) { m_downSampleCount = count; }
    void setBlurRadius(float radius) { m_blurRadius = radius; }
    void setBrightThreshold(float threshold);
    void setExposure(float exposure);
    void setBloomColor(const VRC::Vec3& color) { m_bloomColor = color; }
    void initExtractLight();
    void initBlurHorizontal();
    void initBlurVertical();
    void initBloom() {}
    // The size the bright pass and the blurs run at for an effect of w x h.
    void bloomSize(unsigned width, unsigned height, unsigned& bloomWidth, unsigned& bloomHeight) const;

    VRC::SharePtr<BlurPostEffect> m_horizontalBlur;
    VRC::SharePtr<BlurPostEffect> m_verticalBlur;
    VRC::SharePtr<ExtractBrightPostEffect> m_extractBright;
    VRC::SharePtr<VRC::Program> m_program;
    float m_exposure = 0.5f;
    float m_blurRadius = 3.0f;
    float m_brightThreshold = 0.6f;
    VRC::Vec3 m_bloomColor{1.0f, 1.0f, 1.0f};
    int m_downSampleCount = 4;
    int m_blurCount = 5;
    bool m_gammaCorrection = false;

protected:
    void onInit(const PostEffectContext& context) override;
    void onProcess(const PostEffectContext& context) override;

private:
    VRC::SharePtr<VRC::TextureState> m_sceneTexture;  // rebound to the input every frame
};

}  // namespace QuorEngine
