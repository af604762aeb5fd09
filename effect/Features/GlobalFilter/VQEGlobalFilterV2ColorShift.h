#pragma once
// Colour filter that splits the colour channels horizontally (kind 3): red is
// read 3.5 % towards the left edge, blue 3.5 % towards the right.  Its images
// are loaded and bound like the other kinds' but do not change the result.

#include "effect/Features/GlobalFilter/VQEGlobalFilterBase.h"

namespace VQE {

class VQEGlobalFilterV2ColorShift : public VQEGlobalFilterBase {
public:
    VQEGlobalFilterV2ColorShift();
    const char* getClassName() const override { return "VQEGlobalFilterV2ColorShift"; }

protected:
    bool sideReadsImage(bool) const override { return false; }
};

}  // namespace VQE
