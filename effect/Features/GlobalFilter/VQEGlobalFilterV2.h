#pragma once
// Colour filter through a 512 x 512 lookup table (kind 1).  The frame colour
// is un-premultiplied, looked up in the table of its side (blended between
// the two nearest blue tiles) and mixed with the frame by the side's
// intensity, inside the active area.

#include "effect/Features/GlobalFilter/VQEGlobalFilterBase.h"

namespace VQE {

class VQEGlobalFilterV2 : public VQEGlobalFilterBase {
public:
    VQEGlobalFilterV2();
    const char* getClassName() const override { return "VQEGlobalFilterV2"; }

protected:
    int loaderHdrType(bool left) const override { return left ? m_leftHdrType : m_rightHdrType; }
};

}  // namespace VQE
