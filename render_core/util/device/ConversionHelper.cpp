#include "render_core/util/device/ConversionHelper.h"

#include <cstdlib>

namespace VRC {

bool ConversionHelper::str2color(const std::string& text, Color& out) {
    const char* begin = text.c_str();
    if (*begin == '#') ++begin;
    char* end = nullptr;
    const long value = std::strtol(begin, &end, 16);
    out.r = static_cast<float>(value >> 16) / 255.0f;
    out.g = static_cast<float>((value >> 8) & 0xFF) / 255.0f;
    out.b = static_cast<float>(value & 0xFF) / 255.0f;
    out.a = 1.0f;
    return end != begin;
}

}  // namespace VRC
