#pragma once
// Reading the files a package holds under fixed names ("content.json",
// "config.json", "extra.json", "effect.event", "beauty.json").
//
// The name is ours, but the file is the package's: it may be a link to a file
// anywhere.  Each is read through PackagePath::readInside, confined to the
// package root the caller names (or, without one, to the folder holding the
// file), so a link leaving it is refused with a level-6 line.

#include <string>

namespace VQEBasic {

// The whole file `path`, which must lie inside the real path of `root`; an
// empty `root`, or one `path` is not under, means the folder holding `path`.
// False (logged) when it is refused or cannot be read; `out` is untouched then.
bool readPackageText(const std::string& root, const std::string& path, std::string& out);

}  // namespace VQEBasic
