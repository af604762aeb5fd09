#pragma once
// Resolution of paths that come from package content (configuration files,
// event lists, model names, texture and shader names).
//
// Package content is outside input: a name in it must never reach a file
// outside the folder it was shipped in.  Every such name is joined to its root
// here, normalised lexically ("." and ".." components, repeated "/"), and
// refused when it is absolute or climbs above the root.  A refusal is logged
// once at level 6 and reported as false, so callers take their own failure
// path (usually: skip the item).
//
// The check is lexical; it does not follow symbolic links.

#include <string>

namespace VQEBasic {

class PackagePath {
public:
    // Lexical normal form: repeated "/" collapsed, "." dropped, "a/.." folded.
    // A leading "/" is kept; ".." that cannot fold stays at the front of a
    // relative path and is dropped at the front of an absolute one ("/.." is "/").
    // A trailing "/" of a non-empty path is kept.  "" stays "".
    static std::string normalize(const std::string& path);

    // True when `relative` is a relative path whose normal form stays inside
    // the root (it may name the root itself).
    static bool isContained(const std::string& relative);

    // Joins `relative` to `root` and writes the normal form to `out`.
    // Refused (false, a level-6 log line, `out` untouched) when `relative` is
    // absolute or leaves the root.  An empty `relative` names the root.
    static bool resolve(const std::string& root, const std::string& relative, std::string& out);

    // True when the absolute or relative `path`, once normalised, lies inside
    // `root` (also normalised); used for names that arrive already joined.
    static bool isInside(const std::string& root, const std::string& path);
};

}  // namespace VQEBasic
