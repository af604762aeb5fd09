#pragma once
// Advances every rotate, scale, move and alpha animation of the scene with
// the scene clock, kind by kind.

#include "curve_engine/src/foundation2D/System2D.h"

namespace CurveEngine {

class AnimSystem : public System2D {
    CURVE_CLASS_NAMES("AnimSystem", "System2D")

public:
    void onUpdate(unsigned layer, double time) override;
};

}  // namespace CurveEngine
