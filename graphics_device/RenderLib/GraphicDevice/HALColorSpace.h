#pragma once
// The one table of YUV to RGB coefficients; every back end derives its offsets
// and matrices from it.  R = a*Y + b*V, G = a*Y + c*U + d*V, B = a*Y + e*U,
// after subtracting (yOffset, 0.5, 0.5) from (Y, U, V).

#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"

namespace LustrinEngine {

struct HALColorSpaceCoefficients {
    float a, b, c, d, e;
    float yOffset;  // 16/255 for video range, 0 for full range
};

// Null for HALCOLORSPACE_UNKNOWN and values outside the enumeration.
const HALColorSpaceCoefficients* getHALColorSpaceCoefficients(HALColorSpace colorSpace);

}  // namespace LustrinEngine
