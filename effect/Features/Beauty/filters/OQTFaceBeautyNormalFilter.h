#pragma once
// Single-pass skin smoothing of the beauty type "BeautyTypeNormal".
//
// Five taps (the pixel and four fixed diagonal neighbours) are averaged with
// weights that fall off with their grey difference to the pixel, so edges
// keep their contrast; "smooth" mixes the average over the input (0 returns
// the input).  The brighten value is kept but not drawn.

#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "effect/Features/Beauty/VQEBeautyFilterInterface.h"

namespace VQE {

class OQTFaceBeautyNormalFilter : public VQEImageProcessFilter, public VQEBeautyFilterInterface {
public:
    static const char* const kVertexShader;
    static const char* const kFragmentShader;

    OQTFaceBeautyNormalFilter();

    void initializeExtraConfiguration() override;
    bool draw(VRC::CBundle& bundle) override;

    void setSmoothIntensity(float value) override;
    void setBrightenIntensity(float value) override;
    float getSmooth() const { return m_smooth; }
    float getBrighten() const { return m_brighten; }

private:
    float m_smooth = 1.f;
    float m_brighten = 1.f;
};

}  // namespace VQE
