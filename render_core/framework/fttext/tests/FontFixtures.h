#pragma once
// System fonts installed by scripts/setup-deps, used as test fixtures.

namespace calv_test_fonts {

// TrueType (quadratic outlines); lacks Devanagari.
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// OpenType with CFF (cubic outlines).
constexpr const char* kFreeSansCff = "/usr/share/fonts/opentype/freefont/FreeSans.otf";
// OpenType with CFF, covering Devanagari.
constexpr const char* kFreeSerifCff = "/usr/share/fonts/opentype/freefont/FreeSerif.otf";

}  // namespace calv_test_fonts
