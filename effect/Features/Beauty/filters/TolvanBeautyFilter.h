#pragma once
// The Tolvane-profile beauty filter of the type "BeautyTypeTolvane": six
// passes, the local variance in a texture of its own.

#include "effect/Features/Beauty/filters/TolvaneBeautyFilterBase.h"

namespace VQE {

class TolvanBeautyFilter : public TolvaneBeautyFilterBase {
public:
    TolvanBeautyFilter();

protected:
    bool createPasses() override;
    void bindInput(VRC::Texture* input) override;
};

}  // namespace VQE
