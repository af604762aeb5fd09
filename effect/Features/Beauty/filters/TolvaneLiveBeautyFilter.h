#pragma once
// The Tolvane-profile beauty filter of the type "BeautyTypeTolvaneLive": five
// passes, the local variance kept in the alpha of the mean image.

#include "effect/Features/Beauty/filters/TolvaneBeautyFilterBase.h"

namespace VQE {

class TolvaneLiveBeautyFilter : public TolvaneBeautyFilterBase {
public:
    TolvaneLiveBeautyFilter();

protected:
    bool createPasses() override;
    void bindInput(VRC::Texture* input) override;
};

}  // namespace VQE
