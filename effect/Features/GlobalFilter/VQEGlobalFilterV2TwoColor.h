#pragma once
// Colour filter that blends a full-frame overlay image over the frame with one
// of 14 blend modes (kind 2): 1 screen (premultiplied), 2 soft light,
// 3 multiply, 4 overlay, 5 lighten, 6 darken, 7 colour burn, 8 colour dodge,
// 9 linear burn, 10 linear dodge, 11 pin light, 12 hard light, 13 subtract,
// 14 linear light.  The side's intensity scales the frame colour before the
// blend; any other mode leaves the frame as it is.

#include "effect/Features/GlobalFilter/VQEGlobalFilterBase.h"

namespace VQE {

class VQEGlobalFilterV2TwoColor : public VQEGlobalFilterBase {
public:
    VQEGlobalFilterV2TwoColor();
    const char* getClassName() const override { return "VQEGlobalFilterV2TwoColor"; }
};

}  // namespace VQE
