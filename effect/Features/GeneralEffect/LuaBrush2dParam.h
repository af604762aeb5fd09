#pragma once
// The brush parameter record as package scripts build it ("LuaBrush2dParam"
// of module "Calvorine"): made zero-filled, each setter writes one field and
// leaves validMask alone; "getAllParams" marks the parameter fields (bits
// 0 to 10) meant and hands the holder on to setBrush2DParameters.

#include "effect/api/vqe_effect_composer_api.h"

namespace VQE {

struct LuaBrush2dParam {
    vqe_brush2d_param_st record{};
};

// Binds the class for package scripts; once per process.
void registerLuaBrush2dParamScriptClass();

}  // namespace VQE
