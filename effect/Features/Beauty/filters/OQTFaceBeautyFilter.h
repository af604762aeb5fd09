#pragma once
// Single-pass skin smoothing of the beauty type "BeautyTypeNature".
//
// One full-frame draw: an edge-preserving blur of the green channel over two
// fixed rings of taps, a five-fold high pass that finds blemishes, a lift of
// the colour by the blur, and a final power 0.96 on every channel (so even
// smooth 0 brightens a little).  The brighten value is kept but not drawn.

#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "effect/Features/Beauty/VQEBeautyFilterInterface.h"

namespace VQE {

extern const char* const kUniformNameSmooth;
extern const char* const kUniformNameBrighten;

class OQTFaceBeautyFilter : public VQEImageProcessFilter, public VQEBeautyFilterInterface {
public:
    static const char* const kFragmentShader;

    OQTFaceBeautyFilter();

    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;

    void setSmooth(float value) override;
    void setBrighten(float value) override;
    float getSmooth() const { return m_smooth; }
    float getBrighten() const { return m_brighten; }

private:
    float m_smooth = 1.f;
    float m_brighten = 1.f;
};

}  // namespace VQE
