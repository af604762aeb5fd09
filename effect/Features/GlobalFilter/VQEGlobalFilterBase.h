#pragma once
// Common body of the colour filters: one full-frame pass over the frame
// (input 0) with a left image (input 1) and a right image (input 2) that the
// filter loads itself from files.  Pixels left of the dividing line take the
// left filter, the others the right one.  The kinds differ in their shader
// and in which settings they take (blend modes, active area).
//
// A side whose image could not be loaded passes the frame through instead of
// filtering with an empty texture; a filter without any image path draws the
// frame unchanged, so the chain never receives an undrawn texture.
//
// Each draw uses the shader specialised on what is constant for the frame
// (see VQEGlobalFilterShaders::variantFor): one side when the split is
// outside the frame or both sides are the same, no active-area test when the
// area is the whole frame.  The variant programs are shared by name through
// the engine's program manager, and the render state carries only the
// uniforms the current variant reads.
// Frame thread only; drawing holds the filter's mutex.

#include <string>
#include <vector>

#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "effect/Features/GlobalFilter/VQEGlobalFilterShaders.h"
#include "effect/Features/GlobalFilter/VQEGlobalFilterV2Interface.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec4.h"

namespace VQE {

class VQEGlobalFilterBase : public VQEImageProcessThreeInputFilter, public VQEGlobalFilterV2Interface {
public:
    ~VQEGlobalFilterBase() override;

    // VQEGlobalFilterV2Interface.
    void setIntensity(const float& value) override;
    void setLeftIntensity(float value) override;
    void setRightIntensity(float value) override;
    void setHdrType(int type) override;
    void setLeftHdrType(int type) override;
    void setRightHdrType(int type) override;
    void loadInitHdrFilterPath(const std::string& path) override;
    void updateDividedPosition(float position) override;
    void loadInitFilterPath(const std::string& path) override;
    void loadTwoFilterPath(const std::string& left, const std::string& right, float position) override;
    void setActiveArea(const VRC::Vec4& area) override;

    // Two-colour blend modes (1..14); truncated to int.  Ignored by kinds
    // without blend modes.
    void setBlendMode(float mode);
    void setLeftBlendMode(float mode);
    void setRightBlendMode(float mode);

    // Filter overrides.
    using VQEImageProcessFilter::initialize;
    bool draw(VRC::CBundle& bundle) override;
    void processNewFrame(VRC::CBundle& bundle, int32_t index) override;
    void loadResource() override;

    const std::string& getLeftImagePath() const { return m_leftImagePath; }
    const std::string& getRightImagePath() const { return m_rightImagePath; }
    float getLeftIntensity() const { return m_leftIntensity; }
    float getRightIntensity() const { return m_rightIntensity; }
    float getDividedPosition() const { return m_position; }
    int getLeftBlendMode() const { return m_leftBlendMode; }
    int getRightBlendMode() const { return m_rightBlendMode; }
    int getLeftHdrType() const { return m_leftHdrType; }
    int getRightHdrType() const { return m_rightHdrType; }
    const VRC::Vec4& getActiveArea() const { return m_activeArea; }
    bool hasBlendModes() const { return m_hasBlendModes; }
    bool hasActiveArea() const { return m_hasActiveArea; }
    // The shader variant of the last draw (the general one before any).
    const VQEGlobalFilterShaders::Variant& getShaderVariant() const { return m_variant; }

protected:
    // shaderCode: a kind (1..3) for a single-kind filter, a pair code
    // (VQEGlobalFilterShaders::pairShader) for the pair filter.  A code
    // without a shader draws the frame unchanged.
    VQEGlobalFilterBase(const char* className, int shaderCode, bool hasBlendModes, bool hasActiveArea);

    // The HDR transfer type passed to the texture loader for a side.
    virtual int loaderHdrType(bool /*left*/) const { return 0; }
    // Whether the kind on a side reads its image (the colour shift does not).
    virtual bool sideReadsImage(bool /*left*/) const { return true; }
    // The blend-mode uniform to send for a side whose image is missing: a
    // mode outside 1..14 leaves the frame as it is.
    static constexpr int PASS_THROUGH_MODE = 0;

    void loadImages();
    // Sends the uniforms the current shader variant reads from the fields and
    // drops the others (no-op before the program exists).
    void pushUniforms();
    bool sideUsable(bool left) const;
    // The shader of the filter's code specialised to a variant.
    VQEGlobalFilterShaders::Built buildShader(const VQEGlobalFilterShaders::Variant& variant) const;
    // Whether every pixel gets the same colour from either side this frame.
    bool sidesSame(const VRC::Texture* frame) const;
    // Puts the program of this frame's variant into the render state.
    void useFrameVariant(const VRC::Texture* frame);
    bool reads(const char* uniform) const;
    // updateSampler for a sampler the variant reads; otherwise drops it.
    void bindSampler(const char* name, VRC::Texture* texture, bool& added);

    std::string m_leftImagePath;
    std::string m_rightImagePath;
    std::string m_leftHdrImagePath;
    std::string m_rightHdrImagePath;
    int m_leftHdrType = 0;
    int m_rightHdrType = 0;
    bool m_imagesChanged = false;
    float m_position = 0.f;
    float m_shaderPosition = 0.f;  // what "mposition" holds
    float m_leftIntensity = 1.f;
    float m_rightIntensity = 1.f;
    int m_leftBlendMode = 1;
    int m_rightBlendMode = 1;
    VRC::Vec4 m_activeArea{0.f, 1.f, 0.f, 1.f};
    VRC::SharePtr<VRC::Texture> m_leftImage;
    VRC::SharePtr<VRC::Texture> m_rightImage;
    bool m_leftSamplerAdded = false;
    bool m_rightSamplerAdded = false;
    bool m_hasBlendModes;
    bool m_hasActiveArea;
    int m_shaderCode;
    bool m_pair;
    // The variant in the render state, its program and the uniforms it reads.
    VQEGlobalFilterShaders::Variant m_variant;
    VRC::SharePtr<VRC::Program> m_variantProgram;
    std::vector<std::string> m_reads;
};

}  // namespace VQE
