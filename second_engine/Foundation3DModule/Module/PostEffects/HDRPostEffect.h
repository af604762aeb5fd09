#pragma once
// The HDR chain: a post effect that tone-maps the image with an eye-adapted
// average luminance and, optionally, adds a three-level bloom.  Its stages
// are plain classes that draw quads into small textures of their own; values
// above 1 survive the 8-bit textures through shared-exponent encodings
// (RE8 for a luminance, RGBE8 for a colour) unless float textures are asked for.

#include <string>
#include <vector>

#include "second_engine/Foundation3DModule/Module/PostEffects/PostEffect.h"

namespace QuorEngine {

// The shader pieces every HDR pass is built from.
const std::string& makeSimpleQuadVertexShader();
const std::string& makeHDRFargmentFloatTextureSupport();
const std::string& makeHDRFragmentShaderHeader();

// Eight bilinear taps of a Gaussian over texels -8..+7: (u, v) offsets along
// x and along y (four vec4 each) and eight weights (two vec4), scaled by `scale`.
// A distribution of 0 or less gives one centre tap of weight `scale`.
void texBlurGaussian(unsigned width, unsigned height, float scale, float distribution, float horizontal[16],
                     float vertical[16], float weights[8]);

// One render-to-texture pass of the chain: a texture, its pipeline and state.
struct HDRPass {
    VRC::SharePtr<VRC::Texture> texture;
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline;
    VRC::SharePtr<VRC::RenderState> state;
    // The texture (8-bit RGBA, cleared to transparent) and its pipeline; false when the size is empty.
    bool create(VRC::RenderEngine* engine, const std::string& textureName, const std::string& targetName,
                unsigned width, unsigned height, VRC::Program* program);
    void push(VRC::RenderEngine* engine, VRC::RenderObject* quad) const;
    void reset();
};

class HDRGaussBlur {
public:
    bool create(VRC::RenderEngine* engine, VRC::Texture* input, uint16_t width, uint16_t height, float scale,
                float distribution, bool floatTextures);
    void render(VRC::RenderEngine* engine);
    void destroy();
    VRC::Texture* getResult() const { return m_result.texture.get(); }
    float getScale() const { return m_scale; }
    void setScale(float scale);
    float getDistribution() const { return m_distribution; }
    void setDistribution(float distribution);
    bool isCreated() const { return m_created; }
    uint16_t getWidth() const { return m_width; }
    uint16_t getHeight() const { return m_height; }
    VRC::Program* getProgram() const { return m_program.get(); }

private:
    void writeTaps();

    float m_horizontal[16] = {};
    float m_vertical[16] = {};
    float m_weights[8] = {};
    HDRPass m_middle, m_result;
    VRC::SharePtr<VRC::RenderObject> m_quad;
    VRC::SharePtr<VRC::Program> m_program;
    float m_scale = 1.0f;
    float m_distribution = 0.0f;
    uint16_t m_width = 0, m_height = 0;
    bool m_created = false;
};

class HDRMLBloom {
public:
    bool create(VRC::RenderEngine* engine, VRC::Texture* input, uint16_t width, uint16_t height, bool floatTextures);
    void render(VRC::RenderEngine* engine);
    void destroy();
    // The three levels' results, level 1 first.
    std::vector<VRC::Texture*> getResult() const;
    void setInput(VRC::Texture* input);
    float getExposureScale() const { return m_exposureScale; }
    void setExposureScale(float value);
    float getLumFloor() const { return m_lumFloor; }
    void setLumFloor(float value);
    float getLumCeiling() const { return m_lumCeiling; }
    void setLumCeiling(float value);
    HDRGaussBlur& getLevel(int i) { return m_levels[i]; }
    const HDRGaussBlur& getLevel(int i) const { return m_levels[i]; }
    VRC::Texture* getBrightTexture() const { return m_bright.texture.get(); }
    bool isCreated() const { return m_created; }

private:
    void writeSetting();

    HDRGaussBlur m_levels[3];
    HDRPass m_bright;
    VRC::SharePtr<VRC::TextureState> m_colorTex;
    VRC::SharePtr<VRC::RenderObject> m_quad;
    VRC::SharePtr<VRC::Program> m_program;
    float m_exposureScale = 1.0f;
    float m_lumFloor = 0.7f;
    float m_lumCeiling = 3.0f;
    uint16_t m_width = 0, m_height = 0;
    bool m_created = false;
};

class HDRLuminance {
public:
    static constexpr int kLevels = 5;
    bool create(VRC::RenderEngine* engine, VRC::Texture* input, bool floatTextures);
    void render(VRC::RenderEngine* engine);
    void destroy();
    VRC::Texture* getResult() const { return m_levels[kLevels - 1].texture.get(); }
    VRC::Texture* getLevelTexture(int i) const { return m_levels[i].texture.get(); }
    void setInput(VRC::Texture* input);
    float getExposureScale() const { return m_exposureScale; }
    void setExposureScale(float value);
    bool isCreated() const { return m_created; }

private:
    HDRPass m_levels[kLevels];
    VRC::SharePtr<VRC::TextureState> m_input;
    VRC::SharePtr<VRC::RenderObject> m_quad;
    VRC::SharePtr<VRC::Program> m_program, m_avgProgram;
    float m_exposureScale = 1.0f;
    bool m_created = false;
};

class HDREyeAdapter {
public:
    bool create(VRC::RenderEngine* engine, VRC::Texture* luminance, bool floatTextures);
    void render(VRC::RenderEngine* engine, float deltaTime);
    void destroy();
    VRC::Texture* getResult() const { return m_slots[m_currentSlot].texture.get(); }
    VRC::Texture* getSlotTexture(int slot) const { return m_slots[slot].texture.get(); }
    int getCurrentSlot() const { return m_currentSlot; }
    float getEyeLumSpeed() const { return m_speed; }
    void setEyeLumSpeed(float value) { m_speed = value; }
    float getEyeLumMax() const { return m_max; }
    void setEyeLumMax(float value) { m_max = value; }
    float getEyeLumMin() const { return m_min; }
    void setEyeLumMin(float value) { m_min = value; }
    bool isCreated() const { return m_created; }

private:
    HDRPass m_slots[2];
    VRC::SharePtr<VRC::RenderObject> m_quad;
    VRC::SharePtr<VRC::Program> m_program;
    int m_currentSlot = 0;
    float m_speed = 1.0f;
    float m_max = 3.0f;
    float m_min = 0.5f;
    bool m_firstFrame = true;
    bool m_created = false;
};

class HDRFinalScene : public PostEffect {
public:
    HDRFinalScene(bool useBloom, bool useGamma, bool floatTextures);
    ~HDRFinalScene() override;
    PostEffect* clone() override { return new HDRFinalScene(true, true, false); }

    float getGaussLevel1_Scale() const { return m_bloom.getLevel(0).getScale(); }
    void setGaussLevel1_Scale(float v) { m_bloom.getLevel(0).setScale(v); }
    float getGaussLevel2_Scale() const { return m_bloom.getLevel(1).getScale(); }
    void setGaussLevel2_Scale(float v) { m_bloom.getLevel(1).setScale(v); }
    float getGaussLevel3_Scale() const { return m_bloom.getLevel(2).getScale(); }
    void setGaussLevel3_Scale(float v) { m_bloom.getLevel(2).setScale(v); }
    float getGaussLevel1_Distribution() const { return m_bloom.getLevel(0).getDistribution(); }
    void setGaussLevel1_Distribution(float v) { m_bloom.getLevel(0).setDistribution(v); }
    float getGaussLevel2_Distribution() const { return m_bloom.getLevel(1).getDistribution(); }
    void setGaussLevel2_Distribution(float v) { m_bloom.getLevel(1).setDistribution(v); }
    float getGaussLevel3_Distribution() const { return m_bloom.getLevel(2).getDistribution(); }
    void setGaussLevel3_Distribution(float v) { m_bloom.getLevel(2).setDistribution(v); }
    float getBloomRatio() const { return m_bloomRatio; }
    void setBloomRatio(float v);
    float getWhite() const { return m_white; }
    void setWhite(float v);
    float getBloomFilterFloor() const { return m_bloom.getLumFloor(); }
    void setBloomFilterFloor(float v) { m_bloom.setLumFloor(v); }
    float getBloomFilterCeiling() const { return m_bloom.getLumCeiling(); }
    void setBloomFilterCeiling(float v) { m_bloom.setLumCeiling(v); }
    float getExposureScale() const { return m_bloom.getExposureScale(); }
    void setExposureScale(float v);
    float getEyeLumSpeed() const { return m_eyeAdapter.getEyeLumSpeed(); }
    void setEyeLumSpeed(float v) { m_eyeAdapter.setEyeLumSpeed(v); }
    float getEyeLumMax() const { return m_eyeAdapter.getEyeLumMax(); }
    void setEyeLumMax(float v) { m_eyeAdapter.setEyeLumMax(v); }
    float getEyeLumMin() const { return m_eyeAdapter.getEyeLumMin(); }
    void setEyeLumMin(float v) { m_eyeAdapter.setEyeLumMin(v); }

    HDRMLBloom& getBloom() { return m_bloom; }
    HDRLuminance& getLuminance() { return m_luminance; }
    HDREyeAdapter& getEyeAdapter() { return m_eyeAdapter; }
    VRC::Program* getProgram() const { return m_program.get(); }

    HDRMLBloom m_bloom;
    HDRLuminance m_luminance;
    HDREyeAdapter m_eyeAdapter;
    VRC::SharePtr<VRC::TextureState> m_colorTex, m_lumTex, m_blur2Tex, m_blur4Tex, m_blur8Tex;
    VRC::SharePtr<VRC::ShaderUniform> m_hdrSetting;
    VRC::SharePtr<VRC::Program> m_program;
    float m_bloomRatio = 0.15f;
    float m_white = 1.72f;
    bool m_useBloom;
    bool m_useGamma;
    bool m_floatTextures;

protected:
    void onInit(const PostEffectContext& context) override;
    void onProcess(const PostEffectContext& context) override;

private:
    void writeSetting();
};

}  // namespace QuorEngine
