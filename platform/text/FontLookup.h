#pragma once
// Font files of the platform text layout, found through fontconfig among the
// installed fonts.  Nothing here opens a file named by outside input: a caller
// that takes a path from a package confines it to the package first.

#include <string>

namespace platform::text {

// The system font: DejaVu Sans, or DejaVu Sans Oblique for the slanted form.
// Looked up once per process; empty when neither fontconfig nor the Debian
// path has it.
const std::string& systemFontPath(bool oblique);

// The file of the installed font whose family, PostScript name or full name
// is `name` (regular upright style preferred); empty when no installed font
// has that name.  Names are matched, never used as paths.
std::string findInstalledFont(const std::string& name);

}  // namespace platform::text
