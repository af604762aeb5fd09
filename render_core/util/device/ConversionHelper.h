#pragma once
// Small text-to-value conversions.

#include <string>

#include "render_core/core/Color.h"

namespace VRC {

class ConversionHelper {
public:
    // Reads "RRGGBB" as a hexadecimal number (an optional "0x" or "#" prefix is
    // accepted; the first non-hex character ends it) into an opaque colour:
    // red = value >> 16, green = bits 8..15, blue = bits 0..7, each / 255.
    // Red is not masked, so values above FFFFFF give red above 1.  Text with no
    // hex digits gives opaque black and returns false.
    static bool str2color(const std::string& text, Color& out);
};

}  // namespace VRC
