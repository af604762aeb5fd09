#include "render_core/framework/fttext/Font.h"

namespace VRC {

Font::Font(const std::string&) {}

bool Font::isEqual(Font*) const { return false; }

void Font::generate_bitmap(const std::string&, unsigned char**, int&, int&, int) {}

void Font::generate_graymap(const std::string&, unsigned char**, int&, int&) {}

void Font::generate_outline(const std::string&) {}

}  // namespace VRC
