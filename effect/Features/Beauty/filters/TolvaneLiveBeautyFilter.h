#pragma once
// The Tolvane-profile beauty filter of the type "BeautyTypeTolvaneLive": five
// passes, the local variance kept in the alpha of the mean image.

#include <string>

#include "effect/Features/Beauty/filters/TolvaneBeautyFilterBase.h"

namespace VQE {

class TolvaneLiveBeautyFilter : public TolvaneBeautyFilterBase {
public:
    TolvaneLiveBeautyFilter();

    // Fragment programs of the "var_live" pass and of the "box2_live" and
    // "box3_live" passes (shared with the benchmark's raw GL run).
    static std::string varianceFragmentShader();
    static std::string alphaBoxFragmentShader();

protected:
    bool createPasses() override;
    void bindInput(VRC::Texture* input) override;
};

}  // namespace VQE
